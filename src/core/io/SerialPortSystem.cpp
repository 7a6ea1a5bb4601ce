/*
 * Thin wrappers over the Linux calls for a serial descriptor, adding only the non-blocking open,
 * the would-block handling in Read and Write, and a hang-up check in BytesWaiting.
 */
#include "core/io/SerialPortSystem.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

// O_NONBLOCK keeps the open and later reads and writes from waiting on the device.
int SerialPortSystem::Open(const char* path) { return ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }

int SerialPortSystem::Close(int fd) { return ::close(fd); }

int SerialPortSystem::GetAttributes(int fd, termios2* attributes) { return ::ioctl(fd, TCGETS2, attributes); }

int SerialPortSystem::SetAttributes(int fd, const termios2* attributes) { return ::ioctl(fd, TCSETS2, attributes); }

int SerialPortSystem::SetModemLines(int fd, int bits, bool on) { return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits); }

int SerialPortSystem::BytesWaiting(int fd, int* count) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) < 0) return -1;
  if (::ioctl(fd, FIONREAD, count) < 0) return -1;
  // A hang-up is reported only once nothing is left, so bytes that came before it can still be
  // read.
  if (*count == 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    errno = (p.revents & POLLNVAL) ? EBADF : EIO;
    return -1;
  }
  return 0;
}

ssize_t SerialPortSystem::Read(int fd, void* buffer, size_t count) {
  ssize_t got = ::read(fd, buffer, count);
  // Would-block means no data yet and becomes 0.
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return got;
}

ssize_t SerialPortSystem::Write(int fd, const void* buffer, size_t count, int milliseconds) {
  // One deadline for the whole call, so retries cannot stretch it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  const char* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // Would-block, interruption or a zero write wait for room with poll and then retry.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;  // time-out: what went out so far
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
  return static_cast<ssize_t>(done);
}

SerialPortSystem& SerialPortSystem::Real() {
  // Allocated once and never deleted, so it stays usable during static destruction.
  static SerialPortSystem* system = new SerialPortSystem;
  return *system;
}
