/*
 * Finds the home folder from JEX_HOME_PATH or the user's home directory, creates it and enters it.
 * It then keeps the folder's absolute path in a static string, which HomeFolder returns. Until
 * SetupHomeFolder succeeds, HomeFolder gives an empty string.
 */
#include "core/util/HomeFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace jex::home {

namespace {

// A function-local static exists from its first use, whatever order static objects are initialized
// in.
std::string& Stored() {
  static std::string folder;
  return folder;
}

// $HOME, or the password database's entry when HOME is not set.
std::string UserHomeDirectory() {
  // An empty HOME counts as unset and falls through to the password database.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) return entry->pw_dir;
  return "";
}

}  // namespace

std::string LocateHomeFolder(std::string* error) {
  if (const char* path = std::getenv("JEX_HOME_PATH"); path && *path) return path;
  const std::string user = UserHomeDirectory();
  if (user.empty()) {
    *error = "Neither JEX_HOME_PATH nor the user's home directory is known.";
    return "";
  }
  return (std::filesystem::path(user) / "Documents" / "JEX").string();
}

bool SetupHomeFolder(std::string* error) {
  namespace fs = std::filesystem;
  const std::string folder = LocateHomeFolder(error);
  if (folder.empty()) return false;
  std::error_code code;
  // The code is kept only for the message: an existing folder is no failure here, since the
  // directory test below decides.
  fs::create_directories(folder, code);
  std::error_code ignored;
  if (!fs::is_directory(folder, ignored)) {
    *error = "The home folder " + folder + " cannot be created" + (code ? ": " + code.message() : "") + ".";
    return false;
  }
  fs::current_path(folder, code);
  if (code) {
    *error = "The home folder " + folder + " cannot be entered: " + code.message() + ".";
    return false;
  }
  // Reading the path back stores a relative JEX_HOME_PATH as absolute; if that read fails, the
  // located folder is kept.
  Stored() = fs::current_path(code).string();
  if (code) Stored() = folder;
  return true;
}

const std::string& HomeFolder() { return Stored(); }

}  // namespace jex::home
