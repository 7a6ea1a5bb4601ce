// The run's log file, named as the application names its own,
// "<home>/<program>_<%Y_%m_%d__%H_%M_%S>.log", but a file of its own for
// every run (with "_2", "_3", ... before ".log" when that name is taken).
// The home folder and the end of the log are the core's (HomeFolder.h,
// RunLog.h).
#pragma once

#include <string>

namespace demo {

// Creates the log and gives it to the log writer; the path, or empty (with
// the reason in *error) when it cannot be made.
std::string OpenRunLog(const std::string& homeFolder, const std::string& programName, std::string* error);

}  // namespace demo
