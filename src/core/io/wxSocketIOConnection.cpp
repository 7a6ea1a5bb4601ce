/*
 * Runs a TCP link over non-blocking sockets, either as a client connected in Open or as a server
 * that listens and accepts one peer on first use. Every public call takes mutex_. server_ picks
 * whether data goes through socket_ or peer_ (DataSocket), and a server accepts a waiting peer
 * lazily in IsConnected, BytesAvailable, Read and Write. linkDown_ marks a peer that closed or
 * reset the link and stays set until the sockets close or a new peer is accepted. Open,
 * AttachSocket and Close wake inputWait_, so a thread blocked in WaitForInput returns.
 */
#include "core/io/wxSocketIOConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/io/SocketErrors.h"

namespace {

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The first IPv4 address of a host name or dotted address; the look-up's
// result (0 on success).
int Resolve(const std::string& host, uint16_t port, sockaddr_in* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Only AF_INET is asked for, so the first result is a sockaddr_in; no service is given, so the
  // port is set afterwards.
  int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (result != 0) return result;
  *address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  address->sin_port = htons(port);
  ::freeaddrinfo(found);
  return 0;
}

}  // namespace

wxSocketIOConnection::wxSocketIOConnection(const IOConnectionSettings* settings) : current_("", 0) {
  if (settings) Open(settings);
}

wxSocketIOConnection::~wxSocketIOConnection() {
  cpMutexLocker lock(mutex_);
  if (socket_ >= 0 || peer_ >= 0) Close();
}

bool wxSocketIOConnection::HasSocket() {
  // A listening server with no peer yet still counts as having a socket.
  if (DataSocket() >= 0 || (server_ && socket_ >= 0)) return true;
  SetError(kSocketNull);
  return false;
}

void wxSocketIOConnection::RecordErrno(int error) {
  int32_t code = TcpCodeFromErrno(error);
  SetError(code);
  if (code == kSocketWouldBlock) ClearError();  // nothing there yet is no failure
  // These errors mean the peer is gone, so IsConnected then answers false without polling.
  if (error == ECONNRESET || error == EPIPE || error == ENOTCONN) linkDown_ = true;
}

void wxSocketIOConnection::CloseSockets() {
  if (peer_ >= 0) ::close(peer_);
  if (socket_ >= 0) ::close(socket_);
  peer_ = socket_ = -1;
  linkDown_ = false;
  // Wakes a thread waiting in WaitForInput on the descriptor that was just closed.
  inputWait_.Wake();
}

bool wxSocketIOConnection::WaitForInput(std::chrono::milliseconds bound) {
  if (!inputWait_.IsUsable()) return false;
  int copy = -1;
  {
    cpMutexLocker lock(mutex_);
    // A link the peer closed stays readable: nothing more can come from it.
    const int fd = server_ && peer_ < 0 ? socket_ : DataSocket();
    if (!linkDown_) copy = DescriptorWait::Copy(fd);
  }
  // The wait runs outside mutex_, so Close or Open can take the lock meanwhile and wake it.
  inputWait_.Wait(copy, bound);
  return true;
}

bool wxSocketIOConnection::Open(const IOConnectionSettings* settings) {
  if (!settings || settings->GetType() != kSocketConnectionType) return false;
  auto* tcp = dynamic_cast<const wxSocketIOConnectionSettings*>(settings);
  // Bad settings are refused before anything is closed, so a link that is already open stays open.
  if (!tcp || tcp->host.empty() || tcp->port == 0) return false;
  wxSocketIOConnectionSettings wanted(*tcp);

  cpMutexLocker lock(mutex_);
  DescriptorWait::WakeOnExit wake(inputWait_);
  // Kept even when the open fails below, so Reopen tries the same settings again.
  current_ = wanted;
  KeepSettings(wanted);
  if (socket_ >= 0 || peer_ >= 0) Close();

  sockaddr_in address{};
  // A server listens on every local interface; the host is not used.
  if (server_) {
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(wanted.port);
  } else if (Resolve(wanted.host, wanted.port, &address) != 0) {
    SetError(kSocketNoHost);
    return false;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    RecordErrno(errno);
    return false;
  }
  socket_ = fd;
  connected_.store(true);

  if (server_) {
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    SetNonBlocking(fd);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 || ::listen(fd, 1) < 0) {
      RecordErrno(errno);
      return false;
    }
    // Returns true with no peer yet; the peer is accepted later by TakeWaitingPeer.
    return true;
  }

  // Because the socket is non-blocking, connect returns EINPROGRESS, and the wait below is bounded
  // by connectTimeout_ (10,000 ms by default).
  SetNonBlocking(fd);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
    if (errno != EINPROGRESS) {
      RecordErrno(errno);
      // The socket stays open, but with linkDown_ set, IsConnected answers false until Close or
      // Reopen.
      linkDown_ = true;
      return false;
    }
    pollfd p{fd, POLLOUT, 0};
    int ready = ::poll(&p, 1, connectTimeout_);
    int error = 0;
    socklen_t length = sizeof error;
    // A poll result of 0 means the time ran out; otherwise SO_ERROR holds the outcome of the
    // connect, which is 0 on success.
    if (ready == 0) {
      error = ETIMEDOUT;
    } else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) {
      error = errno;
    }
    if (error != 0) {
      RecordErrno(error);
      linkDown_ = true;
      return false;
    }
  }
  return true;
}

bool wxSocketIOConnection::PeerGone(int fd) {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  if (::poll(&p, 1, 0) < 0) return true;
  if (p.revents & (POLLERR | POLLNVAL)) return true;
  if (p.revents & (POLLHUP | POLLRDHUP)) {
    // Gone once everything it sent has been read.
    uint8_t byte;
    // A result above 0 means bytes are still unread, so the peer is not gone yet; 0 is the orderly
    // end, and below 0 is an error.
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
  }
  return false;
}

bool wxSocketIOConnection::TakeWaitingPeer() {
  if (!server_ || socket_ < 0 || peer_ >= 0) return peer_ >= 0;
  // The listening socket is non-blocking, so with nobody waiting this returns below 0 and no error
  // is recorded.
  int fd = ::accept4(socket_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return false;
  peer_ = fd;
  linkDown_ = false;
  return true;
}

bool wxSocketIOConnection::IsConnected() {
  cpMutexLocker lock(mutex_);
  if (server_) TakeWaitingPeer();
  int fd = DataSocket();
  if (fd < 0 || linkDown_) return false;
  if (PeerGone(fd)) {
    linkDown_ = true;
    return false;
  }
  return true;
}

uint32_t wxSocketIOConnection::BytesAvailable() {
  cpMutexLocker lock(mutex_);
  if (!HasSocket()) return 0;
  if (server_ && !TakeWaitingPeer()) return 0;
  // At most sizeof peek_ (1,024) bytes are peeked, so a larger queue still reports 1,024; the
  // bytes stay in place for Read.
  ssize_t n = ::recv(DataSocket(), peek_, sizeof peek_, MSG_PEEK | MSG_DONTWAIT);
  if (n < 0) {
    RecordErrno(errno);
    return 0;
  }
  // A stream recv of 0 is the peer's orderly shutdown; 0 is returned, as it is for no data.
  if (n == 0) linkDown_ = true;  // the peer closed the link
  return static_cast<uint32_t>(n);
}

int wxSocketIOConnection::Read(uint8_t* buffer, int count) {
  cpMutexLocker lock(mutex_);
  if (!HasSocket()) return 0;
  if (!buffer || count <= 0) return 0;
  if (server_ && !TakeWaitingPeer()) return 0;
  ssize_t n = ::recv(DataSocket(), buffer, static_cast<size_t>(count), MSG_DONTWAIT);
  if (n < 0) {
    RecordErrno(errno);
    return 0;
  }
  if (n == 0) linkDown_ = true;
  return static_cast<int>(n);
}

bool wxSocketIOConnection::IsOpen() { return IsConnected(); }

int wxSocketIOConnection::Write(const uint8_t* buffer, int count) {
  cpMutexLocker lock(mutex_);
  if (!HasSocket()) return 0;
  if (!buffer || count <= 0) return 0;
  if (server_ && !TakeWaitingPeer()) {
    SetError(kSocketInvalidOperation);  // nobody to send to yet
    return 0;
  }
  int fd = DataSocket();
  // One deadline covers the whole write: with 2,000 ms, a peer that reads nothing for 2 s ends the
  // loop with the bytes sent so far.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(writeTimeout_);
  int done = 0;
  while (done < count) {
    // MSG_NOSIGNAL turns a closed peer into EPIPE, which RecordErrno records, instead of a signal.
    ssize_t n = ::send(fd, buffer + done, static_cast<size_t>(count - done), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    // EAGAIN, EINTR or a send of 0 leads to a wait for room below; any other error returns the
    // count sent so far.
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      RecordErrno(errno);
      return done;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      SetError(kSocketTimedOut);
      break;
    }
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
  return done;
}

bool wxSocketIOConnection::Close() {
  cpMutexLocker lock(mutex_);
  // Having nothing open counts as a failure, so Reopen on a closed connection returns false
  // without opening.
  if (socket_ < 0 && peer_ < 0) {
    SetError(kSocketNull);
    return false;
  }
  CloseSockets();
  return true;
}

bool wxSocketIOConnection::Reopen() {
  cpMutexLocker lock(mutex_);
  wxSocketIOConnectionSettings settings = current_;
  return Close() && Open(&settings);
}

std::string wxSocketIOConnection::GetErrorText() {
  cpMutexLocker lock(mutex_);
  if (!HasError()) return "No Error";
  int32_t code = GetLastError();
  return "wxSocket " + current_.host + " " + std::to_string(current_.port) + ": Error #" + std::to_string(code) + ": " +
         TcpErrorText(code);
}

bool wxSocketIOConnection::AttachSocket(int socket, bool server) {
  if (socket < 0) return false;
  cpMutexLocker lock(mutex_);
  DescriptorWait::WakeOnExit wake(inputWait_);
  if (socket_ >= 0 || peer_ >= 0) Close();
  server_ = server;
  // Held as the data socket; a later Reopen listens again when `server` is set.
  if (server) {
    // socket_ stays -1, so there is no listening socket, and TakeWaitingPeer reports the held
    // peer.
    peer_ = socket;
  } else {
    socket_ = socket;
  }
  connected_.store(true);
  SetNonBlocking(socket);
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  // If the peer's address cannot be read, current_ keeps its earlier host and port.
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
    current_.host = dotted;
    current_.port = ntohs(peer.sin_port);
  }
  return true;
}

wxSocketIOConnectionSettings wxSocketIOConnection::GetCurrentSettings() const {
  cpMutexLocker lock(mutex_);
  return current_;
}

uint16_t wxSocketIOConnection::GetLocalPort() const {
  cpMutexLocker lock(mutex_);
  // The listening socket comes first, so a server gives its listening port.
  int fd = socket_ >= 0 ? socket_ : peer_;
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) < 0) return 0;
  return ntohs(local.sin_port);
}
