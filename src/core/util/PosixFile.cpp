#include "core/util/PosixFile.h"

#include <cerrno>
#include <unistd.h>

namespace jex::posix_file {
namespace {

// Moves all `size` bytes with pread or pwrite, retrying short and interrupted
// calls. A call that moves nothing ends it: `atEnd` is the code then.
template <typename Byte, typename Call>
bool TransferAllAt(Call call, int fd, Byte* bytes, size_t size, int64_t offset, int atEnd, int* code) {
  while (size > 0) {
    ssize_t done = call(fd, bytes, size, static_cast<off_t>(offset));
    if (done < 0) {
      if (errno == EINTR) continue;
      *code = errno;
      return false;
    }
    if (done == 0) {
      *code = atEnd;
      return false;
    }
    bytes += done;
    size -= static_cast<size_t>(done);
    offset += done;
  }
  return true;
}

}  // namespace

bool WriteAllAt(int fd, const void* data, size_t size, int64_t offset, int* code) {
  return TransferAllAt(::pwrite, fd, static_cast<const char*>(data), size, offset, EIO, code);
}

bool ReadAllAt(int fd, void* data, size_t size, int64_t offset, int* code) {
  return TransferAllAt(::pread, fd, static_cast<char*>(data), size, offset, 0, code);
}

}  // namespace jex::posix_file
