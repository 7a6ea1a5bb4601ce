// The epoch end's cost per sample at every epoch length a user can type.
#pragma once

// Prints "name: value unit" lines; --quick measures a few lengths once.
void SweepEpochLengths(bool quick);
