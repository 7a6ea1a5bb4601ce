// The run's home folder and log file, as the application names them: the
// home folder is JEX_HOME_PATH, or ~/Documents/JEX, created when missing;
// the log is "<home>/<program>_<%Y_%m_%d__%H_%M_%S>.log", opened for appending.
#pragma once

#include <string>

namespace demo {

// The home folder, created when missing and made the working folder; empty
// (with the reason in *error) when it cannot be made.
std::string SetUpHomeFolder(std::string* error);

// Opens the log for appending and gives it to the log writer; the path, or
// empty when it cannot be opened.
std::string OpenRunLog(const std::string& homeFolder, const std::string& programName);

// "Stopped Logging" and the file closed.
void StopLogging();

}  // namespace demo
