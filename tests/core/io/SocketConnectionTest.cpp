// TCP and UDP connections on the loopback network only. Broadcast is sent
// to 127.255.255.255 at most; the default broadcast and multicast are
// checked by their socket options and addresses, not by sending.
#include <gtest/gtest.h>

#include <filesystem>
#include <netdb.h>

#include "core/io/IoTestHelpers.h"
#include "core/io/SocketErrors.h"
#include "core/io/UDPIOConnection.h"
#include "core/io/wxSocketIOConnection.h"

namespace {

using jex::test::BoundLoopbackSocket;
using jex::test::LocalPort;
using jex::test::Loopback;

// A port on 127.0.0.1 where nobody listens.
uint16_t ClosedPort() {
  // The socket is bound on loopback and then closed, so its port is free and nothing listens
  // there.
  int fd = BoundLoopbackSocket(SOCK_STREAM);
  uint16_t port = LocalPort(fd);
  ::close(fd);
  return port;
}

// An empty host or port 0 makes Open fail without keeping the settings.
TEST(TcpConnection, UnusableSettingsLeaveItClosed) {
  wxSocketIOConnection connection;
  wxSocketIOConnectionSettings noHost("", 5000), noPort("127.0.0.1", 0);
  EXPECT_FALSE(connection.Open(&noHost));
  EXPECT_FALSE(connection.Open(&noPort));
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_EQ(connection.GetSettings(), nullptr);
}

// The constructor tries to connect at once. The refused connection maps to TCP code 2 (see
// TcpCodeFromErrno below), so the text reads "I/O error".
TEST(TcpConnection, NobodyListeningMeansOpenFailsButCanBeReopenedLater) {
  uint16_t port = ClosedPort();
  wxSocketIOConnectionSettings settings("127.0.0.1", port);
  wxSocketIOConnection connection(&settings);
  EXPECT_FALSE(connection.IsConnected());
  EXPECT_EQ(connection.GetErrorText(), "wxSocket 127.0.0.1 " + std::to_string(port) + ": Error #2: I/O error");
  // Someone starts listening there: the watchdog's Reopen now succeeds.
  int server = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address = Loopback(port);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::listen(server, 1);
  // Reopen retries with the settings given at construction.
  EXPECT_TRUE(connection.Reopen());
  EXPECT_TRUE(connection.IsConnected());
  ::close(server);
}

TEST(TcpConnection, UnknownHostIsNoCorrespondingHost) {
  wxSocketIOConnectionSettings settings("no-such-host.invalid", 5000);
  wxSocketIOConnection connection(&settings);
  EXPECT_FALSE(connection.IsConnected());
  // A host that does not resolve maps to TCP code 5.
  EXPECT_EQ(connection.GetErrorText(), "wxSocket no-such-host.invalid 5000: Error #5: No corressponding host");
}

TEST(TcpConnection, PeerClosingTheLinkIsSeenAsDisconnected) {
  int server = BoundLoopbackSocket(SOCK_STREAM);
  wxSocketIOConnectionSettings settings("127.0.0.1", LocalPort(server));
  wxSocketIOConnection connection(&settings);
  // The constructor has already connected, so accept finds the connection waiting in the backlog.
  int peer = ::accept(server, nullptr, nullptr);
  ASSERT_TRUE(connection.IsConnected());
  uint8_t last[] = {0xFF, 0x00};
  ::send(peer, last, 2, 0);
  ::close(peer);
  // What the peer sent before closing is still read.
  EXPECT_EQ(jex::test::ReadFor(connection, 2), std::vector<uint8_t>(last, last + 2));
  // The disconnection shows only once the buffered bytes are read, so it is awaited by polling.
  EXPECT_TRUE(jex::test::WaitUntil([&] { return !connection.IsConnected(); }));
  ::close(server);
}

TEST(TcpConnection, AttachedSocketTakesThePeersAddress) {
  int server = BoundLoopbackSocket(SOCK_STREAM);
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(LocalPort(server));
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int accepted = ::accept(server, nullptr, nullptr);
  wxSocketIOConnection connection;
  // A negative descriptor is refused.
  EXPECT_FALSE(connection.AttachSocket(-1, false));
  ASSERT_TRUE(connection.AttachSocket(accepted, false));
  // An attached socket's settings come from its peer, so the port is the client's local port.
  EXPECT_EQ(connection.GetCurrentSettings().host, "127.0.0.1");
  EXPECT_EQ(connection.GetCurrentSettings().port, LocalPort(client));
  EXPECT_TRUE(connection.WriteByte(0x33));
  uint8_t byte = 0;
  EXPECT_EQ(::recv(client, &byte, 1, 0), 1);
  EXPECT_EQ(byte, 0x33);
  ::close(client);
  ::close(server);
}

// Codes 0 to 9 have their own texts, and every other code, negative ones included, is "Unknown
// Error".
TEST(TcpConnection, ErrorTexts) {
  struct Row {
    int32_t code;
    const char* text;
  } rows[] = {{0, "NULL socket"},
              {1, "Invalid operation"},
              {2, "I/O error"},
              {3, "Invalid address"},
              {4, "Invalid socket (uninitialized)"},
              {5, "No corressponding host"},
              {6, "Invalid port"},
              {7, "Operation would block"},
              {8, "Operation timed out"},
              {9, "Memory exhausted"},
              {10, "Unknown Error"},
              {-3, "Unknown Error"}};
  for (const Row& row : rows) EXPECT_EQ(TcpErrorText(row.code), row.text) << row.code;
  EXPECT_EQ(TcpCodeFromErrno(EAGAIN), 7);
  EXPECT_EQ(TcpCodeFromErrno(ECONNREFUSED), 2);
}

// WinsockCodeFromErrno turns errno values into Windows socket numbers such as 10061 for
// ECONNREFUSED. EAGAIN and ETIMEDOUT both fall to 11, and ENOMEM gives 8.
TEST(UdpConnection, WindowsSocketNumbersAndTexts) {
  struct Row {
    int error;
    int32_t code;
    const char* text;
  } rows[] = {{ECONNREFUSED, 10061, "Connection refused"},  {EADDRINUSE, 10048, "Address already in use"},
              {EMSGSIZE, 10040, "Message too long"},        {EAGAIN, 11, "Undocumented Socket Error"},
              {ETIMEDOUT, 11, "Undocumented Socket Error"}, {EPIPE, 10058, "Cannot send afater socket shutdown"},
              {ENOMEM, 8, "Insufficient memory available"}, {EHOSTUNREACH, 10065, "Host unreachable"}};
  for (const Row& row : rows) {
    EXPECT_EQ(WinsockCodeFromErrno(row.error), row.code) << row.error;
    EXPECT_EQ(WinsockErrorText(row.code), row.text) << row.code;
  }
  // These numbers have texts even though no errno in the rows above maps to them.
  EXPECT_EQ(WinsockErrorText(10035), "Resource temporarily unavailable");
  EXPECT_EQ(WinsockErrorText(11004), "Valid name, no data record of requested type");
  EXPECT_EQ(WinsockErrorText(87), "One or more parameters are invalid");
  // The name-lookup failure EAI_NONAME maps to 11001, whose text "Host not found" appears in the
  // next test.
  EXPECT_EQ(WinsockCodeFromLookup(EAI_NONAME), 11001);
}

// A failed Open leaves the connection closed. Its text names the address, the port and the cast
// type by UdpCastTypeName.
TEST(UdpConnection, UnresolvableHostFailsTheOpen) {
  UDPIOConnectionSettings settings("no-such-host.invalid", 7000, kUdpUnicast, 0, false);
  UDPIOConnection connection;
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_FALSE(connection.Open(&settings));
  EXPECT_FALSE(connection.IsConnected());
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_EQ(connection.GetErrorText(),
            "Socket: Address = no-such-host.invalid, port = 7000, type = Unicast: Error #11001: Host not found");
  UDPIOConnectionSettings badCast("127.0.0.1", 7000, 5, 0, false);
  EXPECT_FALSE(connection.Open(&badCast));
  EXPECT_NE(connection.GetErrorText().find("type = Invalid Type #5"), std::string::npos);
}

// The connection takes datagrams only from its peer's address, so the stranger's byte is never
// read. 65507 is the largest IPv4 UDP payload: 65535 minus the 20-byte IP header and the 8-byte
// UDP header.
TEST(UdpConnection, AcceptsOnlyItsPeerAndReadsWholeDatagrams) {
  int peer = BoundLoopbackSocket(SOCK_DGRAM);
  int stranger = BoundLoopbackSocket(SOCK_DGRAM);
  UDPIOConnectionSettings settings("127.0.0.1", LocalPort(peer), kUdpUnicast, 0, false);
  UDPIOConnection connection(&settings);
  ASSERT_TRUE(connection.IsOpen());
  EXPECT_EQ(connection.BytesAvailable(), 0u);
  EXPECT_FALSE(connection.HasError());  // nothing to read is no error
  // Datagrams are sent to the connection's own port on 127.0.0.1.
  sockaddr_in to = Loopback(LocalPort(connection.GetSocket()));
  std::vector<uint8_t> big(65507, 0x5A);
  ::sendto(stranger, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  ::sendto(peer, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);  // an empty datagram blocks nothing
  ::sendto(peer, big.data(), big.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  ASSERT_TRUE(jex::test::WaitUntil([&] { return connection.BytesAvailable() > 0; }));
  // BytesAvailable reports the size of the whole pending datagram.
  EXPECT_EQ(connection.BytesAvailable(), big.size());
  std::vector<uint8_t> buffer(65536);
  EXPECT_EQ(connection.Read(buffer.data(), 65535), static_cast<int>(big.size()));
  // GetSource holds the sender of the last datagram read.
  EXPECT_EQ(ntohs(connection.GetSource().sin_port), LocalPort(peer));
  EXPECT_EQ(connection.BytesAvailable(), 0u);  // the stranger's datagram never came in
  ::close(peer);
  ::close(stranger);
}

// A datagram to a port nobody holds is accepted by Write, and the refusal surfaces on a later
// socket call.
TEST(UdpConnection, RefusedSendIsReportedWithItsNumber) {
  int gone = BoundLoopbackSocket(SOCK_DGRAM);
  uint16_t port = LocalPort(gone);
  ::close(gone);
  UDPIOConnectionSettings settings("127.0.0.1", port, kUdpUnicast, 0, false);
  UDPIOConnection connection(&settings);
  ASSERT_TRUE(connection.IsOpen());
  EXPECT_EQ(connection.Write(reinterpret_cast<const uint8_t*>("ping"), 4), 4);
  ASSERT_TRUE(jex::test::WaitUntil([&] {
    // Calling BytesAvailable each round gives the connection a socket operation through which the
    // refusal can appear.
    connection.BytesAvailable();
    return connection.HasError();
  }));
  EXPECT_EQ(connection.GetErrorText(), "Socket: Address = 127.0.0.1, port = " + std::to_string(port) +
                                           ", type = Unicast: Error #10061: Connection refused");
}

// Each Open on an open connection must close its previous socket, so the descriptor count stays
// the same over 20 opens. A second Close fails with -1, and Reopen after Close fails too.
TEST(UdpConnection, SecondOpenClosesTheFirstSocketAndCloseTwiceFails) {
  int peer = BoundLoopbackSocket(SOCK_DGRAM);
  UDPIOConnectionSettings settings("127.0.0.1", LocalPort(peer), kUdpUnicast, 0, false);
  UDPIOConnection connection(&settings);
  // The directory iterator holds its own descriptor while it counts, and it does so equally in
  // both counts.
  auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  auto before = openFiles();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(connection.Open(&settings));
  EXPECT_EQ(openFiles(), before);
  EXPECT_TRUE(connection.Close());
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_FALSE(connection.Close());
  EXPECT_EQ(connection.GetLastError(), -1);
  EXPECT_FALSE(connection.Reopen());
  ::close(peer);
}

TEST(UdpConnection, BroadcastGoesToTheSecondAddressOrToEveryone) {
  int listener = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  uint16_t port = LocalPort(listener);

  UDPIOConnectionSettings loopbackBroadcast("", port, kUdpBroadcast, 0x7FFFFFFF, false);
  UDPIOConnection connection(&loopbackBroadcast);
  ASSERT_TRUE(connection.IsOpen()) << connection.GetErrorText();
  int on = 0;
  socklen_t length = sizeof on;
  ::getsockopt(connection.GetSocket(), SOL_SOCKET, SO_BROADCAST, &on, &length);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(ntohl(connection.GetDestination().sin_addr.s_addr), 0x7FFFFFFFu);
  ASSERT_EQ(connection.Write(reinterpret_cast<const uint8_t*>("hello"), 5), 5);
  pollfd p{listener, POLLIN, 0};
  // The listener waits up to 2000 ms for the datagram.
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  char text[8] = {};
  EXPECT_EQ(::recv(listener, text, sizeof text, 0), 5);
  EXPECT_STREQ(text, "hello");

  // Second address 0: everyone on the network. Checked, never sent.
  UDPIOConnectionSettings everyone("", port, kUdpBroadcast, 0, false);
  // A second Open on the same object replaces the first socket. A second address of 0 selects
  // 255.255.255.255.
  ASSERT_TRUE(connection.Open(&everyone));
  EXPECT_EQ(connection.GetDestination().sin_addr.s_addr, htonl(INADDR_BROADCAST));
  EXPECT_EQ(ntohs(connection.GetDestination().sin_port), port);
  ::close(listener);
}

TEST(UdpConnection, MulticastJoinsTheGroupAndSendsToIt) {
  // The port of a just-closed loopback socket is used as a free port for the group.
  int probe = BoundLoopbackSocket(SOCK_DGRAM);
  uint16_t port = LocalPort(probe);
  ::close(probe);
  UDPIOConnectionSettings settings("239.255.42.99", port, kUdpMulticast, INADDR_LOOPBACK, false);
  UDPIOConnection connection(&settings);
  ASSERT_TRUE(connection.IsOpen()) << connection.GetErrorText();
  // inet_addr returns network byte order, the same as s_addr.
  EXPECT_EQ(connection.GetDestination().sin_addr.s_addr, inet_addr("239.255.42.99"));
  EXPECT_EQ(ntohs(connection.GetDestination().sin_port), port);
  EXPECT_EQ(LocalPort(connection.GetSocket()), port);  // bound to the group's port whatever the bind flag
  in_addr sendingInterface{};
  socklen_t length = sizeof sendingInterface;
  ::getsockopt(connection.GetSocket(), IPPROTO_IP, IP_MULTICAST_IF, &sendingInterface, &length);
  EXPECT_EQ(sendingInterface.s_addr, htonl(INADDR_LOOPBACK));
  UDPIOConnectionSettings notAGroup("pods.local", port, kUdpMulticast, INADDR_LOOPBACK, false);
  // A host that is not a multicast group address makes Open fail.
  EXPECT_FALSE(connection.Open(&notAGroup));
}

}  // namespace
