#include "demo/NewFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace demo {

std::string CreateNewFile(const std::string& path) {
  // O_EXCL: the check and the creation are one step, so no other run can
  // take the name in between.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return "";
}

std::string CreateFreshFile(const std::string& stem, const std::string& suffix, std::string* error) {
  for (int n = 1; n <= 1000; ++n) {
    const std::string path = stem + (n == 1 ? "" : "_" + std::to_string(n)) + suffix;
    const std::string reason = CreateNewFile(path);
    if (reason.empty()) return path;
    if (errno != EEXIST) {
      *error = path + " cannot be created: " + reason;
      return "";
    }
  }
  *error = "no free name for " + stem + suffix;
  return "";
}

}  // namespace demo
