#include "core/util/PosixFile.h"

#include <cerrno>
#include <unistd.h>

namespace jex::posix_file {

bool WriteAllAt(int fd, const void* data, size_t size, int64_t offset, int* code) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t done = pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (done < 0) {
      if (errno == EINTR) continue;
      *code = errno;
      return false;
    }
    if (done == 0) {
      *code = EIO;
      return false;
    }
    bytes += done;
    size -= static_cast<size_t>(done);
    offset += done;
  }
  return true;
}

bool ReadAllAt(int fd, void* data, size_t size, int64_t offset, int* code) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    ssize_t done = pread(fd, bytes, size, static_cast<off_t>(offset));
    if (done < 0) {
      if (errno == EINTR) continue;
      *code = errno;
      return false;
    }
    if (done == 0) {
      *code = 0;
      return false;
    }
    bytes += done;
    size -= static_cast<size_t>(done);
    offset += done;
  }
  return true;
}

}  // namespace jex::posix_file
