// Makes the streams' and controllers' GetPanel work: installs the factories
// of the parameters grid and of the controller panel. Every program that
// links this library has them installed before main (see
// StreamPanelsAutoInstall.cpp); calling it again does no harm.
#pragma once

void InstallStreamPanels();
