#include "storage/edf/recording_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace edf_lock {

Take TakeRecordingLock(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Take::kTaken;
  return errno == EWOULDBLOCK ? Take::kHeld : Take::kUnsupported;
}

bool IsBeingRecorded(const char* path) {
  // Only a regular file is ever recorded: nothing else is opened (a
  // device's open may act on it). A link is never a recording's own name.
  struct stat named {};
  if (lstat(path, &named) != 0 || !S_ISREG(named.st_mode)) return false;
  // Non-blocking so that a named pipe put there since cannot hang the look.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // A shared lock is refused only by a recording's exclusive one, and
  // goes again with this descriptor.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

bool IsFileAtPath(int fd, const char* path) {
  struct stat open {};
  struct stat named {};
  if (fstat(fd, &open) != 0 || lstat(path, &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::string BeingRecordedMessage(const std::string& path) {
  return "Another recording is writing " + path + ": it is not replaced. Choose another file.";
}

}  // namespace edf_lock
