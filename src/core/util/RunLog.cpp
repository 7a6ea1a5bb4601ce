/*
 * Builds the run log's path, stamped with the local start time, and hands the opened file to the
 * process-wide LogWriter. StopLogging writes a last line before closing the file.
 */
#include "core/util/RunLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/util/LogWriter.h"
#include "core/util/cpHighTime.h"

namespace jex::runlog {

std::string LogFilePath(const std::string& folder, const std::string& programName) {
  char stamp[64] = "";
  cpHighTime::Now().FormatLocal(stamp, sizeof stamp, "%Y_%m_%d__%H_%M_%S");
  return (std::filesystem::path(folder) / (programName + "_" + stamp + ".log")).string();
}

std::string OpenLogFile(const std::string& folder, const std::string& programName, std::string* error) {
  const std::string path = LogFilePath(folder, programName);
  FILE* file = std::fopen(path.c_str(), "a");
  // errno is saved before AttachFile, which may change it. The file is attached even when it is
  // null, so a failed open leaves the writer without a file.
  const int code = errno;
  LogWriter::Instance().AttachFile(file);
  if (!file) {
    *error = "The run log " + path + " cannot be opened: " + std::strerror(code) + ".";
    return "";
  }
  return path;
}

void StopLogging() {
  LogWriter::Instance().WriteLogLine("Stopped Logging");
  LogWriter::Instance().Close();
}

}  // namespace jex::runlog
