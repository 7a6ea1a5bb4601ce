/*
 * Reads and writes whole byte ranges at a given offset with pread and pwrite, so the descriptor's
 * own file position is never used or moved. Both go through one retry loop that differs only in
 * the call it makes and in the code it reports when a call moves nothing. DescribeIOFailure turns
 * that code into text, where 0 means the file ended. The open helpers check the path and give any
 * failure as text.
 */
#include "core/util/PositionalIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Repeats a transfer until size bytes are done; a transfer of 0 bytes ends
// it with end_code (EOF for a read, no room for a write).
template <class Transfer>
bool TransferFully(Transfer transfer, size_t size, int64_t offset, int end_code, int* code) {
  size_t done = 0;
  while (done < size) {
    // The offset moves forward with the bytes done. If a call transfers 100 of 300 bytes at offset
    // 1000, the next call asks for 200 bytes at 1100.
    const ssize_t n = transfer(done, size - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      // An interrupted call moved nothing, so it is retried with the same arguments.
      if (errno == EINTR) continue;
      *code = errno;
      return false;
    }
    if (n == 0) {
      *code = end_code;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ReadFully(int fd, void* data, size_t size, int64_t offset, int* code) {
  char* bytes = static_cast<char*>(data);
  return TransferFully([&](size_t at, size_t n, off_t where) { return pread(fd, bytes + at, n, where); }, size, offset,
                       0, code);
}

bool WriteFully(int fd, const void* data, size_t size, int64_t offset, int* code) {
  const char* bytes = static_cast<const char*>(data);
  // A write that moves nothing sets no errno, so EIO is reported in its place. A read that moves
  // nothing has reached the end of the file and reports code 0.
  return TransferFully([&](size_t at, size_t n, off_t where) { return pwrite(fd, bytes + at, n, where); }, size, offset,
                       EIO, code);
}

std::string DescribeIOFailure(const char* what, int code) {
  return std::string(what) + ": " + (code ? std::strerror(code) : "the file ends too soon");
}

int OpenRegularFileReadOnly(const char* path, int64_t* size, std::string* error) {
  if (!path || !*path) {
    *error = "no file name was given";
    return -1;
  }
  // O_NONBLOCK keeps the open from waiting for the other end of a named pipe. The fstat below then
  // refuses anything that is not a regular file.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = std::string("cannot open the file: ") + std::strerror(errno);
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = "it is not a regular file";
    close(fd);
    return -1;
  }
  *size = info.st_size;
  return fd;
}

int CreateNewFile(const char* path, std::string* error) {
  if (!path || !*path) {
    *error = "no file name was given";
    return -1;
  }
  // With O_CREAT, O_EXCL makes the open fail with EEXIST when the path exists, so an existing file
  // is not overwritten. The process umask reduces 0666.
  const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = errno == EEXIST ? std::string("a file of that name exists already and is not replaced")
                             : std::string("cannot create the file: ") + std::strerror(errno);
  }
  return fd;
}
