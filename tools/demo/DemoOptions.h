// The run command's options: parsed and checked before anything is opened
// or sent, so that a bad value ends the run at once with its reason.
#pragma once

#include <cstdint>
#include <string>

namespace demo {

struct Options {
  double epoch = 10.0;     // seconds
  int rate = 400;          // samples per second, one the 5730 takes
  // Absolute (a relative one is taken from the folder the run was started
  // in), as typed; the run names it by its folder's real path once it
  // starts. Empty: a new file in the home folder.
  std::string file;
  bool overwrite = false;  // --file may replace an existing file
  int64_t epochs = 0;      // 0: until stopped
  uint64_t seed = 1;
  bool help = false;
};

// False, with the reason in *error, for an unknown option, a missing or
// malformed value, or a value outside what the run can use.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

// The usage text: options, defaults and the valid rates.
std::string UsageText();

}  // namespace demo
