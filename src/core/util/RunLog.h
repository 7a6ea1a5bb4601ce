// The run's log file: "<folder>/<program>_<%Y_%m_%d__%H_%M_%S>.log", opened
// for appending, so that a second run started in the same second adds to the
// first one's log instead of erasing it. The process-wide LogWriter writes it.
#pragma once

#include <string>

namespace jex::runlog {

// The log's path for a run started now.
std::string LogFilePath(const std::string& folder, const std::string& programName);

// Opens the log and hands it to the log writer (a file it held before is
// closed). The path, or empty with the reason in *error; the writer then has
// no file and every log line is dropped.
std::string OpenLogFile(const std::string& folder, const std::string& programName, std::string* error);

// Writes "Stopped Logging" and closes the file.
void StopLogging();

}  // namespace jex::runlog
