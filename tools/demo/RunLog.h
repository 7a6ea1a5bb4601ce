// The run's home folder and log file, as the application names them: the
// home folder is JEX_HOME_PATH, or ~/Documents/JEX, created when missing;
// the log is "<home>/<program>_<%Y_%m_%d__%H_%M_%S>.log" (with "_2", "_3",
// ... before ".log" when that name is taken), opened for appending.
#pragma once

#include <string>

namespace demo {

// The home folder, created when missing and made the working folder; empty
// (with the reason in *error) when it cannot be made.
std::string SetUpHomeFolder(std::string* error);

// Creates the log and gives it to the log writer; the path, or empty (with
// the reason in *error) when it cannot be made.
std::string OpenRunLog(const std::string& homeFolder, const std::string& programName, std::string* error);

// "Stopped Logging" and the file closed.
void StopLogging();

}  // namespace demo
