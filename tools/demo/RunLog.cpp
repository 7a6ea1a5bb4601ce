/*
 * Creates a fresh, timestamped log file and attaches it to the shared log writer.
 */
#include "demo/RunLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/util/LogWriter.h"
#include "core/util/cpHighTime.h"
#include "demo/NewFiles.h"

namespace demo {

std::string OpenRunLog(const std::string& homeFolder, const std::string& programName, std::string* error) {
  char stamp[64];
  // A result of zero means the timestamp could not be formatted, and no name is made.
  if (cpHighTime::Now().FormatLocal(stamp, sizeof stamp, "%Y_%m_%d__%H_%M_%S") == 0) {
    *error = "the time cannot be written";
    return "";
  }
  // A log of its own even for a second run started in the same second.
  const std::string path =
      CreateFreshFile((std::filesystem::path(homeFolder) / (programName + "_" + stamp)).string(), ".log", error);
  if (path.empty()) return "";
  // Opening in append mode reuses the file just created instead of making another one.
  FILE* file = std::fopen(path.c_str(), "a");
  LogWriter::Instance().AttachFile(file);
  if (!file) {
    *error = path + " cannot be opened: " + std::strerror(errno);
    return "";
  }
  LogWriter::Instance().WriteLogLine("Started Logging");
  return path;
}

}  // namespace demo
