// The emulated units as kinds of emulated FTDI devices: "5730" (the
// acquisition unit, 250,000 baud) and "5790" (the deprivation unit, 19,200
// baud, its boot loader 9,600), for JEX_EMULATED_DEVICES such as
// "5730,5790,5790". The n-th 5730 made in a process records a mouse drawn
// from seed n.
#pragma once

namespace podsim {

void RegisterUnitKinds();

}  // namespace podsim
