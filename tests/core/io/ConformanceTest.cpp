// One suite run over every kind of connection: each kind is opened against a
// far end of its own (an emulated FTDI device, a pseudo-terminal, a loopback
// TCP server, a loopback UDP socket).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/io/FTDI_IOConnection.h"
#include "core/io/IoTestHelpers.h"
#include "core/io/SerialIOConnection.h"
#include "core/io/UDPIOConnection.h"
#include "core/io/wxSocketIOConnection.h"
#include "platform/ftdi/RecordingPeer.h"

namespace {

using jex::test::AllByteValues;
using jex::test::ReadFor;

// A connection of one kind with its far end.
class Link {
 public:
  virtual ~Link() = default;
  virtual std::unique_ptr<IOConnectionSettings> Settings() = 0;
  virtual std::unique_ptr<IOConnection> Make() = 0;  // not yet opened
  // After Open: anything the far end must do to finish the link.
  virtual void Accept() {}
  virtual void SendToConnection(const std::vector<uint8_t>& bytes) = 0;
  virtual std::vector<uint8_t> ReceiveFromConnection(size_t count) = 0;
  // The error text after an operation on the closed connection.
  virtual std::string ClosedErrorText() = 0;
  std::unique_ptr<IOConnectionSettings> OtherKind() {
    if (Settings()->GetType() == kFtdiConnectionType) return std::make_unique<UDPIOConnectionSettings>("127.0.0.1", 9);
    return std::make_unique<FTDI_ConnectionSettings>("*", "*");
  }
};

class FtdiLink : public Link {
 public:
  // Only the one emulated device exists while this link lives: real devices are hidden and earlier
  // emulated ones are removed. The destructor undoes both, so other suites see real devices again.
  FtdiLink() {
    jex::ftdi::SetRealDevicesEnabled(false);
    jex::ftdi::emulation::RemoveAllDevices();
    peer_ = std::make_shared<jex::test::RecordingPeer>(250000);
    jex::ftdi::emulation::AddDevice("Conformance", "C1", peer_);
  }
  ~FtdiLink() override {
    jex::ftdi::emulation::RemoveAllDevices();
    jex::ftdi::SetRealDevicesEnabled(true);
  }
  std::unique_ptr<IOConnectionSettings> Settings() override {
    // The description mask needs the trailing star because an emulated device reports its
    // description with a suffix. For example, "Pod A" fails against "Pod A (emulated)" in the FTDI
    // mask test.
    return std::make_unique<FTDI_ConnectionSettings>("Conformance*", "C1", 250000, 0);
  }
  std::unique_ptr<IOConnection> Make() override { return std::make_unique<FTDI_IOConnection>(); }
  void SendToConnection(const std::vector<uint8_t>& bytes) override { peer_->Send(bytes); }
  // Heard() holds every byte the device has ever received, and heardBefore_ marks how much of it
  // earlier calls already returned. For example, after a 256-byte call heardBefore_ is 256, so a
  // call for 1 byte waits until 257 have been heard and returns from index 256 onward. The result
  // can hold more than count bytes, or fewer if the wait gives up.
  std::vector<uint8_t> ReceiveFromConnection(size_t count) override {
    jex::test::WaitUntil([&] { return peer_->Heard().size() >= heardBefore_ + count; });
    auto heard = peer_->Heard();
    // heardBefore_ is cast because iterator arithmetic takes a signed difference.
    std::vector<uint8_t> fresh(heard.begin() + static_cast<long>(heardBefore_), heard.end());
    heardBefore_ = heard.size();
    return fresh;
  }
  std::string ClosedErrorText() override { return "FTDI [Conformance*:C1] Error #1: Invalid Handle"; }

 private:
  std::shared_ptr<jex::test::RecordingPeer> peer_;
  size_t heardBefore_ = 0;
};

class SerialLink : public Link {
 public:
  std::unique_ptr<IOConnectionSettings> Settings() override {
    // The connection opens the slave side of the pseudo-terminal, while this link reads and writes
    // the master side.
    return std::make_unique<SerialIOConnectionSettings>(pty_.path(), 250000, 8, 1, 1, 1, 100);
  }
  std::unique_ptr<IOConnection> Make() override { return std::make_unique<SerialIOConnection>(); }
  void SendToConnection(const std::vector<uint8_t>& bytes) override { pty_.Send(bytes); }
  std::vector<uint8_t> ReceiveFromConnection(size_t count) override { return pty_.Receive(count); }
  std::string ClosedErrorText() override { return "Serial Port " + pty_.path() + " has Error #-1: Invalid Handle"; }

 private:
  jex::test::PtyPair pty_;
};

class TcpLink : public Link {
 public:
  // port_ is read from server_ in the initializer list, which relies on server_ being declared
  // before port_. Swapping the two fields would query an uninitialised descriptor.
  TcpLink() : server_(jex::test::BoundLoopbackSocket(SOCK_STREAM)), port_(jex::test::LocalPort(server_)) {}
  ~TcpLink() override {
    if (peer_ >= 0) ::close(peer_);
    ::close(server_);
  }
  std::unique_ptr<IOConnectionSettings> Settings() override {
    return std::make_unique<wxSocketIOConnectionSettings>("127.0.0.1", port_);
  }
  std::unique_ptr<IOConnection> Make() override { return std::make_unique<wxSocketIOConnection>(); }
  // The connection dials the listening socket on every Open and Reopen, so the far end must accept
  // again after each one. Any earlier accepted socket is closed first so it does not leak. Because
  // Open has already queued the connect, accept returns at once instead of blocking.
  void Accept() override {
    if (peer_ >= 0) ::close(peer_);
    peer_ = ::accept(server_, nullptr, nullptr);
  }
  void SendToConnection(const std::vector<uint8_t>& bytes) override {
    ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  // TCP delivers a stream in arbitrary pieces, so chunks are gathered until count bytes arrive.
  // Gathering stops early after 2 s of silence or when the peer closes, so a short result means
  // the bytes did not come.
  std::vector<uint8_t> ReceiveFromConnection(size_t count) override {
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
      pollfd p{peer_, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      uint8_t chunk[1024];
      ssize_t n = ::recv(peer_, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
  }
  std::string ClosedErrorText() override {
    return "wxSocket 127.0.0.1 " + std::to_string(port_) + ": Error #0: NULL socket";
  }

 private:
  int server_;
  uint16_t port_;
  int peer_ = -1;
};

class UdpLink : public Link {
 public:
  // The same ordering rule as TcpLink applies: peer_ must be initialised before port_ reads its
  // bound port.
  UdpLink() : peer_(jex::test::BoundLoopbackSocket(SOCK_DGRAM)), port_(jex::test::LocalPort(peer_)) {}
  ~UdpLink() override { ::close(peer_); }
  std::unique_ptr<IOConnectionSettings> Settings() override {
    return std::make_unique<UDPIOConnectionSettings>("127.0.0.1", port_, kUdpUnicast, 0, false);
  }
  std::unique_ptr<IOConnection> Make() override {
    // udp_ is a non-owning pointer to the connection the fixture owns. SendToConnection needs it,
    // so Make must run first.
    auto connection = std::make_unique<UDPIOConnection>();
    udp_ = connection.get();
    return connection;
  }
  void SendToConnection(const std::vector<uint8_t>& bytes) override {
    // The connection's local port is looked up on every send rather than stored, so it follows
    // whatever socket the connection holds at that moment.
    sockaddr_in to = jex::test::Loopback(jex::test::LocalPort(udp_->GetSocket()));
    ::sendto(peer_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  std::vector<uint8_t> ReceiveFromConnection(size_t count) override {
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
      pollfd p{peer_, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      // Each recv on a datagram socket returns one whole datagram and drops any part that does not
      // fit. A 64 KiB buffer therefore avoids truncating the 256-byte test message.
      uint8_t chunk[65536];
      ssize_t n = ::recv(peer_, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
  }
  std::string ClosedErrorText() override {
    return "Socket: Address = 127.0.0.1, port = " + std::to_string(port_) +
           ", type = Unicast: Error #-1: Invalid Socket";
  }

 private:
  int peer_;
  uint16_t port_;
  UDPIOConnection* udp_ = nullptr;
};

struct Kind {
  const char* name;
  // make is called once per test, so each test gets a fresh far end and none shares ports, devices
  // or recorded bytes.
  std::function<std::unique_ptr<Link>()> make;
};

// Without this, gtest would print the parameter as raw bytes in failure messages.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

class Conformance : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    // The order matters: the link creates its far end (device, pseudo-terminal or bound socket)
    // before Open looks for it. Accept comes only after Open, because for TCP the connect is made
    // by Open.
    link_ = GetParam().make();
    connection_ = link_->Make();
    // The settings are kept so tests can open the connection again with them and compare them with
    // what the connection reports.
    settings_ = link_->Settings();
    ASSERT_TRUE(connection_->Open(settings_.get())) << connection_->GetErrorText();
    link_->Accept();
    ASSERT_TRUE(connection_->IsConnected());
  }

  std::unique_ptr<Link> link_;
  std::unique_ptr<IOConnection> connection_;
  std::unique_ptr<IOConnectionSettings> settings_;
};

TEST_P(Conformance, OpenWithAnotherKindsSettingsFailsAndChangesNothing) {
  // Both a foreign kind and nullptr must be refused while the open connection and its stored
  // settings stay untouched. The single byte read at the end shows the link still carries data.
  auto other = link_->OtherKind();
  EXPECT_FALSE(connection_->Open(other.get()));
  EXPECT_FALSE(connection_->Open(nullptr));
  EXPECT_TRUE(connection_->IsConnected());
  auto kept = connection_->GetSettings();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetType(), settings_->GetType());
  EXPECT_EQ(kept->GetDescription(), settings_->GetDescription());
  link_->SendToConnection({7});
  EXPECT_EQ(ReadFor(*connection_, 1), std::vector<uint8_t>{7});
}

TEST_P(Conformance, EveryByteValuePassesBothWaysUnchanged) {
  std::vector<uint8_t> all = AllByteValues();
  // All 256 values are sent so that no byte is dropped, escaped or translated on either side.
  ASSERT_EQ(connection_->Write(all.data(), static_cast<int>(all.size())), 256);
  EXPECT_EQ(link_->ReceiveFromConnection(256), all);
  link_->SendToConnection(all);
  EXPECT_EQ(ReadFor(*connection_, 256), all);
  ASSERT_TRUE(connection_->WriteByte(0xFF));
  EXPECT_EQ(link_->ReceiveFromConnection(1), std::vector<uint8_t>{0xFF});
  // 0xFF is chosen because ReadByte signals "nothing" with -1, so this byte must come back as 255
  // and not be mistaken for that signal.
  link_->SendToConnection({0xFF});
  // The wait is needed because ReadByte does not block when nothing is buffered, as the next test
  // checks.
  ASSERT_TRUE(jex::test::WaitUntil([&] { return connection_->BytesAvailable() > 0; }));
  EXPECT_EQ(connection_->ReadByte(), 255);
  EXPECT_FALSE(connection_->HasError()) << connection_->GetErrorText();
}

TEST_P(Conformance, ReadsDoNotWaitWhenNothingIsThere) {
  auto start = std::chrono::steady_clock::now();
  uint8_t buffer[16];
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(connection_->BytesAvailable(), 0u);
    EXPECT_EQ(connection_->ReadByte(), -1);
    EXPECT_EQ(connection_->Read(buffer, 15), 0);
  }
  // Sixty reads: one that waited even 50 ms for bytes would take 3 s in all.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(connection_->HasError()) << connection_->GetErrorText();
  EXPECT_TRUE(connection_->IsConnected());
}

TEST_P(Conformance, CloseThenOpenAgainAndReopen) {
  // After Close, a 4-byte write must send nothing and set an error whose text depends on the kind.
  EXPECT_TRUE(connection_->Close());
  EXPECT_FALSE(connection_->IsOpen());
  // The temporary vector lives until the end of the full expression, so its data pointer is still
  // valid during Write.
  EXPECT_EQ(connection_->Write(AllByteValues().data(), 4), 0);
  EXPECT_TRUE(connection_->HasError());
  EXPECT_EQ(connection_->GetErrorText(), link_->ClosedErrorText());

  ASSERT_TRUE(connection_->Open(settings_.get())) << connection_->GetErrorText();
  // Open on the same object must work again after Close, and so must Reopen, with a new accept
  // after each one for TCP.
  link_->Accept();
  EXPECT_TRUE(connection_->IsOpen());
  ASSERT_TRUE(connection_->Reopen()) << connection_->GetErrorText();
  link_->Accept();
  EXPECT_TRUE(connection_->IsConnected());
  auto kept = connection_->GetSettings();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetDescription(), settings_->GetDescription());
  // The first three of AllByteValues are 0, 1 and 2, which is what the far end must receive.
  ASSERT_EQ(connection_->Write(AllByteValues().data(), 3), 3);
  EXPECT_EQ(link_->ReceiveFromConnection(3), (std::vector<uint8_t>{0, 1, 2}));
  link_->SendToConnection({9, 8});
  EXPECT_EQ(ReadFor(*connection_, 2), (std::vector<uint8_t>{9, 8}));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, Conformance,
                         ::testing::Values(Kind{"EmulatedFtdi", [] { return std::make_unique<FtdiLink>(); }},
                                           Kind{"PtySerial", [] { return std::make_unique<SerialLink>(); }},
                                           Kind{"LoopbackTcp", [] { return std::make_unique<TcpLink>(); }},
                                           Kind{"LoopbackUdp", [] { return std::make_unique<UdpLink>(); }}),
                         [](const ::testing::TestParamInfo<Kind>& param) { return std::string(param.param.name); });

}  // namespace
