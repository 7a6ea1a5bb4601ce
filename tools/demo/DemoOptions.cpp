/*
 * Turns the run command's arguments into Options, checking each value as it is read and stopping
 * at the first bad one with its reason in *error. Numbers go through two helpers that accept only
 * text parsed to its end and in range. After the loop, the file is made absolute and the epoch
 * length and rate are checked together, so the order of options does not matter. UsageText builds
 * the help from the same limits and rate list that the checks use.
 */
#include "demo/DemoOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/engine/EngineDefaults.h"
#include "app/engine/EpochSettings.h"
#include "storage/edf/edf_file.h"
#include "units/Tamsel1740.h"

namespace demo {

namespace {

// strtoll skips leading spaces, but trailing text fails: " 12" gives 12, while "12x", an empty
// string and values beyond the long long range return false and leave *value untouched.
bool WholeLong(const char* text, long long* value) {
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text, &end, 10);
  if (!*text || *end || errno == ERANGE) return false;
  *value = parsed;
  return true;
}

// Also rejects non-finite results, so "inf" and "nan" fail; strtod may set ERANGE on underflow, so
// "1e-400" fails too.
bool WholeDouble(const char* text, double* value) {
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(text, &end);
  if (!*text || *end || errno == ERANGE || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // --help returns at once and skips the remaining arguments and the final checks.
    if (name == "--help" || name == "-h") {
      options->help = true;
      return true;
    }
    if (name == "--overwrite") {
      options->overwrite = true;
      continue;
    }
    // Apart from --help and --overwrite, only these five options are known, and each takes the
    // next argument as its value.
    if (name != "--epoch" && name != "--rate" && name != "--file" && name != "--epochs" && name != "--seed") {
      *error = "unknown option " + name;
      return false;
    }
    if (i + 1 >= argc) {
      *error = name + " needs a value";
      return false;
    }
    // The pre-increment consumes the value, so the loop resumes at the argument after it.
    const char* value = argv[++i];
    long long number = 0;
    if (name == "--file") {
      options->file = value;
      if (options->file.empty()) {
        *error = "--file needs a file name";
        return false;
      }
    } else if (name == "--epoch") {
      if (!WholeDouble(value, &options->epoch)) {
        *error = "--epoch " + std::string(value) + " is not a number of seconds";
        return false;
      }
    } else if (name == "--rate") {
      // Checked whole and against the unit's list: a value that does not
      // fit must never reach the unit as another rate.
      if (!WholeLong(value, &number) || !Tamsel1740::IsSampleRate(number)) {
        *error =
            "--rate " + std::string(value) + " is not a rate the 5730 takes: " + Tamsel1740::SampleRateList() + " Hz";
        return false;
      }
      options->rate = static_cast<int>(number);
    } else if (name == "--epochs") {
      // For example, "0" and "-3" fail, while 1 up to the EDF record limit are accepted.
      if (!WholeLong(value, &number) || number < 1 || number > kEdfMaxRecords) {
        *error =
            "--epochs " + std::string(value) + " is not a number of epochs from 1 to " + std::to_string(kEdfMaxRecords);
        return false;
      }
      options->epochs = number;
    } else if (name == "--seed") {
      // Values above the long long maximum fail as out of range, so the seed cannot reach the
      // upper half of the uint64_t range.
      if (!WholeLong(value, &number) || number < 0) {
        *error = "--seed " + std::string(value) + " is not a number from 0 up";
        return false;
      }
      options->seed = static_cast<uint64_t>(number);
    }
  }
  // Where the user is: the run enters its home folder before it makes the file.
  if (!options->file.empty()) {
    std::error_code code;
    // absolute joins a relative path onto the current folder without needing the file to exist;
    // code is set only when that join cannot be made.
    const std::filesystem::path absolute = std::filesystem::absolute(options->file, code);
    if (code) {
      *error = "--file " + options->file + " cannot be found from the folder the run was started from (" +
               code.message() + "): give its whole path";
      return false;
    }
    options->file = absolute.string();
  }
  std::string problem;
  // Runs last, after every option has been read, because the epoch length and the rate are judged
  // together.
  if (!ValidateEpochSettings(options->epoch, options->rate, &problem)) {
    *error = problem;
    return false;
  }
  return true;
}

std::string UsageText() {
  char epoch[32];
  // %g drops trailing zeros, so a default of 10.0 is printed as "10".
  std::snprintf(epoch, sizeof epoch, "%g", kDefaultEpochLength);
  return "usage: jex_demo [--epoch SECONDS] [--rate HZ] [--epochs N] [--file PATH [--overwrite]] [--seed N]\n"
         "Runs an experiment on a 5730 acquisition unit and a 5790 deprivation unit, recording every epoch.\n"
         "  --epoch SECONDS  epoch length, " +
         std::to_string(static_cast<int>(kMinEpochLength)) + " to " +
         std::to_string(static_cast<int>(kMaxEpochLength)) + " (default " + epoch +
         ")\n"
         "  --rate HZ        samples per second: " +
         Tamsel1740::SampleRateList() +
         " (default 400)\n"
         "  --epochs N       record N epochs, then end (default: until Ctrl-C)\n"
         "  --file PATH      the EDF file, a relative PATH from the folder the run is started in\n"
         "                   (default: a new demo_<date>__<time>.edf in the home folder);\n"
         "                   its folder must exist at the start, and the run names the file by\n"
         "                   that folder's real path (links followed) from then on, so a link to\n"
         "                   the folder pointed elsewhere later is not taken for a moved file;\n"
         "                   a link named as the file itself is not followed;\n"
         "                   an existing file is replaced only with --overwrite, and never while\n"
         "                   another recording writes it\n"
         "  --seed N         the emulated mouse's seed (default 1)\n"
         "Ctrl-C, SIGTERM or SIGHUP ends the experiment and leaves a complete file.\n"
         "Without units attached: JEX_EMULATED_DEVICES=5730,5790 bash scripts/run.sh\n";
}

}  // namespace demo
