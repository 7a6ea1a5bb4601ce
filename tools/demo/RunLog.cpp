#include "demo/RunLog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/util/LogWriter.h"
#include "core/util/cpHighTime.h"

namespace demo {

std::string SetUpHomeFolder(std::string* error) {
  namespace fs = std::filesystem;
  std::string home;
  if (const char* path = std::getenv("JEX_HOME_PATH"); path && *path) {
    home = path;
  } else if (const char* user = std::getenv("HOME"); user && *user) {
    home = (fs::path(user) / "Documents" / "JEX").string();
  } else {
    *error = "Neither JEX_HOME_PATH nor HOME is set.";
    return "";
  }
  std::error_code code;
  fs::create_directories(home, code);
  if (!fs::is_directory(home, code)) {
    *error = "The home folder " + home + " cannot be created.";
    return "";
  }
  fs::current_path(home, code);
  return home;
}

std::string OpenRunLog(const std::string& homeFolder, const std::string& programName) {
  char stamp[64];
  if (cpHighTime::Now().FormatLocal(stamp, sizeof stamp, "%Y_%m_%d__%H_%M_%S") == 0) return "";
  const std::string path = (std::filesystem::path(homeFolder) / (programName + "_" + stamp + ".log")).string();
  // Appending: a second run in the same second adds to the log, never erases it.
  FILE* file = std::fopen(path.c_str(), "a");
  LogWriter::Instance().AttachFile(file);
  if (!file) return "";
  LogWriter::Instance().WriteLogLine("Started Logging");
  return path;
}

void StopLogging() {
  LogWriter::Instance().WriteLogLine("Stopped Logging");
  LogWriter::Instance().Close();
}

}  // namespace demo
