#include "demo/NewFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "storage/edf/recording_lock.h"

namespace demo {

ReservedFile::~ReservedFile() { Close(); }

void ReservedFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string ReservedFile::Create(const std::string& path) {
  Close();
  // O_EXCL: the check and the creation are one step, so no other run can
  // take the name in between.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) return std::strerror(errno);
  path_ = path;
  return "";
}

bool ReservedFile::CreateFresh(const std::string& stem, const std::string& suffix, std::string* error) {
  for (int n = 1; n <= 1000; ++n) {
    const std::string path = stem + (n == 1 ? "" : "_" + std::to_string(n)) + suffix;
    const std::string reason = Create(path);
    if (reason.empty()) return true;
    if (errno != EEXIST) {
      *error = path + " cannot be created: " + reason;
      return false;
    }
  }
  *error = "no free name for " + stem + suffix;
  return false;
}

void ReservedFile::RemoveIfUnused() {
  if (fd_ < 0) return;
  // Another run may have replaced it with a file of its own, or the
  // experiment written it: only this run's own empty file goes. The lock
  // taken here is refused while a recording holds the file.
  struct stat own {};
  if (::fstat(fd_, &own) == 0 && own.st_size == 0 && edf_lock::TakeRecordingLock(fd_) != edf_lock::Take::kHeld &&
      edf_lock::IsFileAtPath(fd_, path_.c_str()))
    ::unlink(path_.c_str());
  Close();
}

std::string CreateFreshFile(const std::string& stem, const std::string& suffix, std::string* error) {
  ReservedFile file;
  return file.CreateFresh(stem, suffix, error) ? file.Path() : "";
}

}  // namespace demo
