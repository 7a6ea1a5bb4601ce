#include "core/util/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

std::string NotRegularFileReason(mode_t mode) {
  const char* kind = S_ISDIR(mode)                    ? "a folder"
                     : S_ISFIFO(mode)                 ? "a FIFO"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                     : S_ISSOCK(mode)                 ? "a socket"
                                                      : "something else";
  return std::string("it is ") + kind + ", not a regular file";
}

}  // namespace

bool WriteAllAt(int fd, const void* data, size_t size, int64_t offset, int* code) {
  return TransferAllAt(::pwrite, fd, static_cast<const char*>(data), size, offset, EIO, code);
}

bool ReadAllAt(int fd, void* data, size_t size, int64_t offset, int* code) {
  return TransferAllAt(::pread, fd, static_cast<char*>(data), size, offset, 0, code);
}

std::string DescribeFailure(const char* what, int code) {
  return std::string(what) + ": " + (code ? std::strerror(code) : "the file ends too soon");
}

int OpenRegularFile(const char* path, bool writable, int64_t* size, std::string* error) {
  if (!path || !*path) {
    *error = "no file name was given";
    return -1;
  }
  // Without O_NONBLOCK the open itself waits for a FIFO's other end.
  const int fd = open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat info {};
  if (fd < 0) {
    const int code = errno;
    // A folder or a socket fails the open itself: say what it is.
    *error = stat(path, &info) == 0 && !S_ISREG(info.st_mode)
                 ? NotRegularFileReason(info.st_mode)
                 : std::string("cannot open the file: ") + std::strerror(code);
    return -1;
  }
  if (fstat(fd, &info) != 0) {
    *error = std::string("cannot open the file: ") + std::strerror(errno);
    close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = NotRegularFileReason(info.st_mode);
    close(fd);
    return -1;
  }
  *size = info.st_size;
  return fd;
}

int OpenRegularFileReadOnly(const char* path, int64_t* size, std::string* error) {
  return OpenRegularFile(path, false, size, error);
}

bool NamesRegularFileOrNothing(const char* path, std::string* error) {
  struct stat info {};
  if (!path || stat(path, &info) != 0 || S_ISREG(info.st_mode)) return true;
  *error = NotRegularFileReason(info.st_mode);
  return false;
}

int CreateNewFile(const char* path, std::string* error) {
  if (!path || !*path) {
    *error = "no file name was given";
    return -1;
  }
  const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = errno == EEXIST ? std::string("a file of that name exists already and is not replaced")
                             : std::string("cannot create the file: ") + std::strerror(errno);
  }
  return fd;
}

}  // namespace jex::posix_file
