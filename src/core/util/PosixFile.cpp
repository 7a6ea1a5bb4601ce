/*
 * Performs whole-range positional reads and writes through one template that takes ::pread or
 * ::pwrite, and names what a path or descriptor refers to when it is not a regular file. That lets
 * every refusal use the same words, such as "it is a named pipe, not a regular file".
 * OpenRegularFile opens without blocking and then judges the kind with fstat on the descriptor it
 * holds. A file put at the path after an earlier lookup is therefore judged by what was actually
 * opened.
 */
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
    // Each partial transfer advances bytes, size and offset together, so the next call continues
    // where the last one stopped. An EINTR retry repeats the same call.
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

std::string KindOf(mode_t mode) {
  // A symbolic link counts as no other kind, so OtherKind, which uses lstat, leaves the decision
  // to the caller. Through stat or fstat a link never shows up here.
  if (S_ISREG(mode) || S_ISLNK(mode)) return "";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "a file of an unknown kind";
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

std::string OtherKind(const char* path) {
  struct stat named {};
  return path && lstat(path, &named) == 0 ? KindOf(named.st_mode) : "";
}

std::string OtherKindBehind(const char* path) {
  struct stat named {};
  return path && stat(path, &named) == 0 ? KindOf(named.st_mode) : "";
}

std::string OtherKindOpen(int fd) {
  struct stat open {};
  // When fstat fails, the result is a non-empty text, so the caller refuses the descriptor instead
  // of taking it as a regular file.
  return fstat(fd, &open) == 0 ? KindOf(open.st_mode) : "a file that cannot be looked at";
}

std::string NotRegularFile(const std::string& kind) { return "it is " + kind + ", not a regular file"; }

int OpenRegularFile(const char* path, bool writable, int64_t* size, std::string* error) {
  if (!path || !*path) {
    *error = "no file name was given";
    return -1;
  }
  // Without O_NONBLOCK the open itself waits for a named pipe's other end.
  const int fd = open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // errno is saved first because OtherKindBehind calls stat, which may overwrite it. When the
    // path cannot be looked up, the kind is empty and the saved open error is reported.
    const int code = errno;
    // A folder or a socket fails the open itself: say what it is.
    const std::string kind = OtherKindBehind(path);
    *error = kind.empty() ? std::string("cannot open the file: ") + std::strerror(code) : NotRegularFile(kind);
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    *error = std::string("cannot open the file: ") + std::strerror(errno);
    close(fd);
    return -1;
  }
  // The check runs on the open descriptor, not on the path. That catches a named pipe or device
  // that O_NONBLOCK let the open reach.
  if (!S_ISREG(info.st_mode)) {
    *error = NotRegularFile(KindOf(info.st_mode));
    close(fd);
    return -1;
  }
  *size = info.st_size;
  return fd;
}

int OpenRegularFileReadOnly(const char* path, int64_t* size, std::string* error) {
  return OpenRegularFile(path, false, size, error);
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
