/*
 * Runs an IPv4 datagram socket in unicast, broadcast or multicast mode. Open makes a new socket,
 * lets the matching SetUp method bind, connect or join a group and fill destination_, then makes
 * the socket non-blocking. BytesAvailable peeks at the next datagram, Read takes it, and Write
 * sends to the connected peer or to destination_. Errors are kept as Windows-socket numbers;
 * mutex_ guards the socket, settings and addresses.
 */
#include "core/io/UDPIOConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/io/SocketErrors.h"

namespace {

// Caps how many empty datagrams one BytesAvailable call discards before it reports 0.
constexpr int kMaxEmptyDatagrams = 64;

}  // namespace

UDPIOConnection::UDPIOConnection(const IOConnectionSettings* settings) : current_("", 0, 0, 0, true) {
  if (settings) Open(settings);
}

UDPIOConnection::~UDPIOConnection() {
  cpMutexLocker lock(mutex_);
  if (socket_ >= 0) Close();
}

// Must follow the failing call directly, before anything else changes errno.
void UDPIOConnection::RecordError() { SetError(socket_ < 0 ? kUdpNoSocket : WinsockCodeFromErrno(errno)); }

void UDPIOConnection::RecordTransferError() {
  RecordError();
  // Would-block and time-out map to kUdpNoData, so an empty non-blocking read or a full send
  // buffer is not kept as an error.
  if (GetLastError() == kUdpNoData) ClearError();
}

bool UDPIOConnection::HasSocket() {
  if (socket_ >= 0) return true;
  SetError(kUdpNoSocket);
  return false;
}

bool UDPIOConnection::Open(const IOConnectionSettings* settings) {
  if (!settings || settings->GetType() != kUdpConnectionType) return false;
  auto* udp = dynamic_cast<const UDPIOConnectionSettings*>(settings);
  if (!udp) return false;
  UDPIOConnectionSettings wanted(*udp);

  cpMutexLocker lock(mutex_);
  DescriptorWait::WakeOnExit wake(inputWait_);
  if (socket_ >= 0) Close();
  KeepSettings(wanted);
  current_ = wanted;
  destination_ = sockaddr_in{};
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) {
    RecordError();
    connected_.store(false);
    return false;
  }
  bool ready = false;
  switch (current_.castType) {
    case kUdpUnicast: ready = SetUpUnicast(); break;
    case kUdpBroadcast: ready = SetUpBroadcast(); break;
    case kUdpMulticast: ready = SetUpMulticast(); break;
    default: SetError(10022); break;  // invalid argument
  }
  // When set-up fails the socket stays open but not connected; IsOpen needs both, and the next
  // Open or Close closes it.
  connected_.store(ready);
  ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
  return ready;
}

bool UDPIOConnection::BindAnyLocal() {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(current_.port);
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) < 0) {
    RecordError();
    return false;
  }
  return true;
}

bool UDPIOConnection::SetUpUnicast() {
  int one = 1;
  ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // No address is reported as host not found (11001) without a look-up.
  if (current_.address.empty()) {
    SetError(11001);
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  int result = ::getaddrinfo(current_.address.c_str(), nullptr, &hints, &found);
  if (result != 0) {
    SetError(WinsockCodeFromLookup(result));
    return false;
  }
  // The first IPv4 result is used; the look-up had no service, so the port is set next.
  sockaddr_in peer = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  ::freeaddrinfo(found);
  peer.sin_port = htons(current_.port);
  // Bound before connect so the local port is the configured one; otherwise connect picks a free
  // local port.
  if (current_.bind && !BindAnyLocal()) return false;
  destination_ = peer;
  // Only the peer's datagrams are taken: the system drops everyone else's.
  if (::connect(socket_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) < 0) {
    RecordError();
    return false;
  }
  return true;
}

bool UDPIOConnection::SetUpBroadcast() {
  uint32_t target = current_.secondAddress != 0 ? current_.secondAddress : INADDR_BROADCAST;
  if (current_.bind && !BindAnyLocal()) return false;
  destination_.sin_family = AF_INET;
  destination_.sin_addr.s_addr = htonl(target);
  destination_.sin_port = htons(current_.port);
  int one = 1;
  // Without SO_BROADCAST the system refuses sends to a broadcast address.
  if (::setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) < 0) {
    RecordError();
    return false;
  }
  return true;
}

bool UDPIOConnection::SetUpMulticast() {
  int one = 1;
  if (::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) < 0) {
    RecordError();
    return false;
  }
  // Multicast always binds, whatever the bind setting, since group datagrams arrive only at a
  // bound port.
  if (!BindAnyLocal()) return false;
  ip_mreq membership{};
  // The group must be a dotted IPv4 literal; a name is not looked up and fails with 10022.
  if (::inet_pton(AF_INET, current_.address.c_str(), &membership.imr_multiaddr) != 1) {
    SetError(10022);
    return false;
  }
  membership.imr_interface.s_addr = htonl(current_.secondAddress);
  if (::setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) < 0) {
    RecordError();
    return false;
  }
  // Send on the interface the group was joined on.
  if (current_.secondAddress != 0 && ::setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_IF, &membership.imr_interface,
                                                  sizeof membership.imr_interface) < 0) {
    RecordError();
    return false;
  }
  destination_.sin_family = AF_INET;
  destination_.sin_addr = membership.imr_multiaddr;
  destination_.sin_port = htons(current_.port);
  return true;
}

bool UDPIOConnection::IsConnected() { return connected_.load(); }

uint32_t UDPIOConnection::BytesAvailable() {
  cpMutexLocker lock(mutex_);
  if (!HasSocket()) return 0;
  // E.g. a queue of two empty datagrams and one of 20 bytes: two are dropped and 20 is returned.
  for (int i = 0; i < kMaxEmptyDatagrams; ++i) {
    socklen_t length = sizeof source_;
    // MSG_TRUNC makes the result the datagram's full length even when it is larger than peek_, so
    // the count is that of the next datagram, not of all queued ones; source_ gets its sender.
    ssize_t n = ::recvfrom(socket_, peek_, sizeof peek_, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&source_), &length);
    if (n < 0) {
      RecordTransferError();
      return 0;
    }
    if (n > 0) return static_cast<uint32_t>(n);
    // An empty datagram would stand in front of the others for ever: drop it.
    ::recv(socket_, peek_, 0, MSG_DONTWAIT);
  }
  return 0;
}

int UDPIOConnection::Read(uint8_t* buffer, int count) {
  cpMutexLocker lock(mutex_);
  if (!HasSocket()) return 0;
  if (!buffer || count <= 0) return 0;
  socklen_t length = sizeof source_;
  // Takes one whole datagram; bytes beyond count are lost with it.
  ssize_t n = ::recvfrom(socket_, buffer, static_cast<size_t>(count), MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&source_), &length);
  if (n < 0) {
    RecordTransferError();
    return 0;
  }
  return static_cast<int>(n);
}

bool UDPIOConnection::IsOpen() {
  cpMutexLocker lock(mutex_);
  return socket_ >= 0 && connected_.load();
}

int UDPIOConnection::Write(const uint8_t* buffer, int count) {
  cpMutexLocker lock(mutex_);
  if (!HasSocket()) return 0;
  if (!buffer || count <= 0) return 0;
  // Unicast sends on the connected socket; the others name destination_. MSG_NOSIGNAL keeps a
  // failing send from raising SIGPIPE.
  ssize_t n = current_.castType == kUdpUnicast
                  ? ::send(socket_, buffer, static_cast<size_t>(count), MSG_DONTWAIT | MSG_NOSIGNAL)
                  : ::sendto(socket_, buffer, static_cast<size_t>(count), MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
  if (n < 0) {
    RecordTransferError();
    return 0;
  }
  return static_cast<int>(n);
}

bool UDPIOConnection::WaitForInput(std::chrono::milliseconds bound) {
  if (!inputWait_.IsUsable()) return false;
  int copy = -1;
  {
    cpMutexLocker lock(mutex_);
    // Taken under the lock and waited on after it is released, so Close can run and wake the wait
    // meanwhile.
    copy = DescriptorWait::Copy(socket_);
  }
  inputWait_.Wait(copy, bound);
  return true;
}

bool UDPIOConnection::Close() {
  cpMutexLocker lock(mutex_);
  inputWait_.Wake();
  // Either way socket_ ends at -1; no socket or a failing close records -1 and returns false.
  if (socket_ < 0 || ::close(socket_) < 0) {
    socket_ = -1;
    connected_.store(false);
    SetError(kUdpNoSocket);
    return false;
  }
  socket_ = -1;
  connected_.store(false);
  return true;
}

bool UDPIOConnection::Reopen() {
  cpMutexLocker lock(mutex_);
  UDPIOConnectionSettings settings = current_;
  // Close returns false with no socket, so Reopen of a closed connection opens nothing and returns
  // false.
  return Close() && Open(&settings);
}

std::string UDPIOConnection::GetErrorText() {
  cpMutexLocker lock(mutex_);
  int32_t code = GetLastError();
  std::string text = "Socket: Address = " + current_.address + ", port = " + std::to_string(current_.port) +
                     ", type = " + UdpCastTypeName(current_.castType) + ": Error #" + std::to_string(code) + ": ";
  return text + (socket_ < 0 ? "Invalid Socket" : WinsockErrorText(code));
}

sockaddr_in UDPIOConnection::GetDestination() const {
  cpMutexLocker lock(mutex_);
  return destination_;
}

sockaddr_in UDPIOConnection::GetSource() const {
  cpMutexLocker lock(mutex_);
  return source_;
}

int UDPIOConnection::GetSocket() const {
  cpMutexLocker lock(mutex_);
  return socket_;
}

UDPIOConnectionSettings UDPIOConnection::GetCurrentSettings() const {
  cpMutexLocker lock(mutex_);
  return current_;
}
