/*
 * Resolves a file path's folder to its real path and keeps the file's own name as given.
 */
#include "demo/RealFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace demo {

bool NameInRealFolder(const std::string& path, std::string* named, std::string* error) {
  const std::filesystem::path given(path);
  const std::filesystem::path name = given.filename();
  if (name.empty() || name == "." || name == "..") {
    *named = path;
    return true;
  }
  const std::string folder = given.parent_path().string();
  // When given nullptr, realpath allocates its result; the unique_ptr frees it. On failure, errno
  // holds the reason.
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(folder.c_str(), nullptr), &::free);
  if (!real) {
    *error = "its folder " + folder + " cannot be found (" + std::strerror(errno) + ")";
    return false;
  }
  *named = (std::filesystem::path(real.get()) / name).string();
  return true;
}

}  // namespace demo
