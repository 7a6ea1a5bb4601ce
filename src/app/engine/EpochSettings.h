// Checks of an experiment's epoch length against its channels' sample rate,
// made before anything is opened or created.
#pragma once

#include <string>

inline constexpr double kMinEpochLength = 1.0;     // seconds
inline constexpr double kMaxEpochLength = 3600.0;  // seconds

// Whole samples per epoch at the rate, as the file's records hold them.
long SamplesPerEpoch(double sampleRate, double epochLength);

// True when an epoch of `epochLength` seconds lies within 1 to 3600 s and
// holds at least one sample at `sampleRate`; otherwise false with a message
// the user can act on.
bool ValidateEpochSettings(double epochLength, double sampleRate, std::string* message);
