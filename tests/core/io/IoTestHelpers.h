// Small helpers shared by the connection tests: a pseudo-terminal pair as a
// serial line, loopback sockets, and reading with a deadline.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/io/IOConnection.h"
#include "support/Wait.h"

namespace jex::test {

// The master side of a pseudo-terminal; the connection opens the slave path.
class PtyPair {
 public:
  PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    path_ = ::ptsname(master_);
  }
  ~PtyPair() { ::close(master_); }
  const std::string& path() const { return path_; }
  int master() const { return master_; }
  void Send(const std::vector<uint8_t>& bytes) const {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    (void)n;
  }
  std::vector<uint8_t> Receive(size_t count, int milliseconds = 30000) const {
    std::vector<uint8_t> bytes;
    jex::test::WaitUntil(
        [&] {
          pollfd p{master_, POLLIN, 0};
          if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
            uint8_t chunk[1024];
            ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n > 0) bytes.insert(bytes.end(), chunk, chunk + n);
          }
          return bytes.size() >= count;
        },
        std::chrono::milliseconds(milliseconds));
    return bytes;
  }

 private:
  int master_ = -1;
  std::string path_;
};

inline sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

inline uint16_t LocalPort(int fd) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  return ntohs(local.sin_port);
}

// A socket bound to 127.0.0.1 on a free port (type SOCK_STREAM listens).
inline int BoundLoopbackSocket(int type) {
  int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (type == SOCK_STREAM) ::listen(fd, 4);
  return fd;
}

// Reads from the connection until `count` bytes came or the time is up.
inline std::vector<uint8_t> ReadFor(IOConnection& connection, size_t count, int milliseconds = 30000) {
  std::vector<uint8_t> bytes;
  jex::test::WaitUntil(
      [&] {
        if (const uint32_t waiting = connection.BytesAvailable()) {
          std::vector<uint8_t> chunk(waiting + 1);
          int got = connection.Read(chunk.data(), static_cast<int>(waiting));
          if (got > 0) bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
        }
        return bytes.size() >= count;
      },
      std::chrono::milliseconds(milliseconds));
  return bytes;
}

inline std::vector<uint8_t> AllByteValues() {
  std::vector<uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

}  // namespace jex::test
