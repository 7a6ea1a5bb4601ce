#include "core/io/DescriptorWait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

DescriptorWait::DescriptorWait() : wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

DescriptorWait::~DescriptorWait() {
  if (wake_ >= 0) ::close(wake_);
}

int DescriptorWait::Copy(int fd) { return fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1; }

void DescriptorWait::Wait(int copy, std::chrono::milliseconds bound) {
  pollfd fds[2] = {{wake_, POLLIN, 0}, {copy, POLLIN, 0}};
  const nfds_t count = copy >= 0 ? 2 : 1;
  int result;
  do {
    result = ::poll(fds, count, static_cast<int>(bound.count()));
  } while (result < 0 && errno == EINTR);
  if (fds[0].revents & POLLIN) {
    uint64_t value = 0;
    if (::read(wake_, &value, sizeof value) < 0) {
      // Already drained by nobody else (only the reader waits): nothing to do.
    }
  }
  if (copy >= 0) ::close(copy);
}

void DescriptorWait::Wake() {
  const uint64_t one = 1;
  if (wake_ >= 0 && ::write(wake_, &one, sizeof one) < 0) {
    // The counter is full: a wake is pending anyway.
  }
}
