// The serial connection: a pseudo-terminal carries the data, and a stand-in
// for the system calls shows what a pseudo-terminal cannot (parity, stop
// bits, flow control, modem lines) and makes calls fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <sys/ioctl.h>

#include "core/io/IoTestHelpers.h"
#include "core/io/SerialIOConnection.h"
#include "core/io/SerialPortSystem.h"

namespace {

// FakeLineSystem keeps each descriptor's line settings in a map, so what the connection writes
// with SetAttributes is exactly what it reads back next. The modem bits of every descriptor share
// one int. Each fail flag makes its call set errno and return -1 before touching any state.
class FakeLineSystem : public SerialPortSystem {
 public:
  int GetAttributes(int fd, termios2* attributes) override {
    if (failGet) {
      errno = EIO;
      return -1;
    }
    auto it = line.find(fd);
    // Until SetAttributes has stored settings for this descriptor, the pty's real attributes are
    // read, so OpenWith starts from what the terminal actually has.
    if (it == line.end()) return SerialPortSystem::GetAttributes(fd, attributes);
    *attributes = it->second;
    return 0;
  }
  int SetAttributes(int fd, const termios2* attributes) override {
    if (failSet) {
      errno = EIO;
      return -1;
    }
    line[fd] = *attributes;
    return 0;
  }
  int SetModemLines(int, int bits, bool on) override {
    if (failModem) {
      errno = ENOTTY;
      return -1;
    }
    // Turning lines on ORs the given bits in, and turning them off clears only those bits. For
    // example, modem 0 with DTR on gives DTR, then RTS on gives DTR|RTS, then DTR off leaves RTS.
    modem = on ? (modem | bits) : (modem & ~bits);
    return 0;
  }
  // This returns the settings of the lowest-numbered stored descriptor. The tests call it only
  // after OpenPort has stored one.
  const termios2& Line() const { return line.begin()->second; }

  std::map<int, termios2> line;
  int modem = 0;
  bool failGet = false, failSet = false, failModem = false;
};

class SerialConnection : public ::testing::Test {
 protected:
  // The port opens at 250000 baud with 8 data bits and a 500 ms read timeout, and code 1 is the
  // default for parity, stop bits and flow control. If the open fails, the connection's error text
  // is printed.
  void OpenPort(uint8_t parity = 1, uint8_t stop = 1, uint8_t flow = 1) {
    ASSERT_TRUE(connection.OpenWith(pty.path(), 250000, 8, stop, parity, flow, 500)) << connection.GetErrorText();
  }
  jex::test::PtyPair pty;
  FakeLineSystem system;
  // The connection gets no settings object and routes every line call through the fake. The fake
  // is declared first, so it is destroyed after the connection that points at it.
  SerialIOConnection connection{nullptr, &system};
};

TEST_F(SerialConnection, OpensAtTwoHundredFiftyThousandBaudInRawMode) {
  OpenPort();
  const termios2& t = system.Line();
  EXPECT_EQ(t.c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
  EXPECT_EQ(t.c_ospeed, 250000u);
  EXPECT_EQ(t.c_ispeed, 250000u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // Raw mode clears canonical input, echo and signal characters.
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  // 17 and 19 are the ASCII XON and XOFF characters.
  EXPECT_EQ(t.c_cc[VSTART], 17);
  EXPECT_EQ(t.c_cc[VSTOP], 19);
  // VTIME counts tenths of a second, so 500 ms / 100 gives 5.
  EXPECT_EQ(t.c_cc[VTIME], 5);  // 500 ms
  // Right after opening, DTR is low and RTS is high.
  EXPECT_EQ(system.modem & TIOCM_DTR, 0);
  EXPECT_EQ(system.modem & TIOCM_RTS, TIOCM_RTS);
  EXPECT_EQ(connection.GetBaudRate(), 250000);
}

TEST_F(SerialConnection, ParityStopBitsAndFlowControlReachTheLine) {
  OpenPort();
  ASSERT_TRUE(connection.SetParity(2));
  // Parity codes are 1 for none, 2 for odd and 3 for even. Odd sets both PARENB and PARODD, even
  // sets only PARENB, and INPCK follows whether any parity is on.
  EXPECT_EQ(system.Line().c_cflag & (PARENB | PARODD), static_cast<tcflag_t>(PARENB | PARODD));
  EXPECT_NE(system.Line().c_iflag & INPCK, 0u);  // odd parity is checked on input
  EXPECT_EQ(connection.GetParity(), 2);
  ASSERT_TRUE(connection.SetParity(3));
  EXPECT_EQ(system.Line().c_cflag & (PARENB | PARODD), static_cast<tcflag_t>(PARENB));
  EXPECT_NE(system.Line().c_iflag & INPCK, 0u);
  ASSERT_TRUE(connection.SetParity(1));
  EXPECT_EQ(system.Line().c_cflag & PARENB, 0u);
  EXPECT_EQ(system.Line().c_iflag & INPCK, 0u);

  ASSERT_TRUE(connection.SetStopBits(2));
  EXPECT_NE(system.Line().c_cflag & CSTOPB, 0u);
  ASSERT_TRUE(connection.SetStopBits(7));  // an unknown code leaves the line alone
  EXPECT_NE(system.Line().c_cflag & CSTOPB, 0u);
  ASSERT_TRUE(connection.SetStopBits(1));
  EXPECT_EQ(system.Line().c_cflag & CSTOPB, 0u);

  // Flow codes are 3 for RTS/CTS, 2 for XON/XOFF and 1 for none. Each code clears the other kind.
  ASSERT_TRUE(connection.SetFlowControl(3));
  EXPECT_NE(system.Line().c_cflag & CRTSCTS, 0u);
  ASSERT_TRUE(connection.SetFlowControl(1));
  EXPECT_EQ(system.Line().c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(system.Line().c_iflag & (IXON | IXOFF), 0u);
  ASSERT_TRUE(connection.SetFlowControl(2));
  EXPECT_EQ(system.Line().c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  EXPECT_EQ(connection.GetFlowControl(), 2);

  ASSERT_TRUE(connection.SetByteSize(7));
  EXPECT_EQ(system.Line().c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_EQ(connection.GetByteSize(), 7);
  ASSERT_TRUE(connection.SetBaudRate(19200));
  EXPECT_EQ(system.Line().c_ospeed, 19200u);
}

TEST_F(SerialConnection, ModemLines) {
  OpenPort();
  ASSERT_TRUE(connection.SetDTR(true));
  EXPECT_EQ(system.modem & TIOCM_DTR, TIOCM_DTR);
  ASSERT_TRUE(connection.SetRTS(false));
  EXPECT_EQ(system.modem & TIOCM_RTS, 0);
  system.failModem = true;
  EXPECT_FALSE(connection.SetDTR(false));  // a failing line call closes the port
  EXPECT_EQ(connection.GetLastError(), ENOTTY);
  EXPECT_FALSE(connection.IsOpen());
}

// SetParity stores its code before the line call, and SetBaudRate stores its value only once the
// call succeeds. Reopen reapplies what was stored, so parity reads back 3 but the baud rate stays
// 250000.
TEST_F(SerialConnection, FailedCallClosesThePortAndStoresOnlyWhatIsStoredFirst) {
  OpenPort();
  system.failSet = true;
  EXPECT_FALSE(connection.SetParity(3));  // stored before the call
  EXPECT_FALSE(connection.IsConnected());
  system.failSet = false;
  ASSERT_TRUE(connection.Reopen());
  EXPECT_EQ(connection.GetParity(), 3);
  system.failSet = true;
  EXPECT_FALSE(connection.SetBaudRate(9600));  // stored only after success
  system.failSet = false;
  ASSERT_TRUE(connection.Reopen());
  EXPECT_EQ(connection.GetBaudRate(), 250000);
  system.failGet = true;
  // A getter whose read fails returns 0, records errno and closes the port.
  EXPECT_EQ(connection.GetStopBits(), 0);
  EXPECT_EQ(connection.GetLastError(), EIO);
  EXPECT_FALSE(connection.IsOpen());
}

TEST_F(SerialConnection, ClosedPortSettersFailWithInvalidHandle) {
  EXPECT_FALSE(connection.SetBaudRate(9600));
  EXPECT_FALSE(connection.SetParity(2));
  EXPECT_FALSE(connection.SetRTS(true));
  EXPECT_EQ(connection.GetBaudRate(), 0);
  // -1 is the error recorded for using a port that is not open.
  EXPECT_EQ(connection.GetLastError(), -1);
  OpenPort();
  connection.Close();
  EXPECT_FALSE(connection.SetTimeout(10));
  EXPECT_EQ(connection.GetErrorText(), "Serial Port " + pty.path() + " has Error #-1: Invalid Handle");
}

TEST(SerialPort, MissingPortGivesTheSystemsMessage) {
  SerialIOConnection connection;
  EXPECT_FALSE(connection.OpenWith("/dev/jex-no-such-port", 9600, 8, 1, 1, 1, 0));
  EXPECT_FALSE(connection.IsConnected());
  EXPECT_EQ(connection.GetLastError(), ENOENT);
  // strerrordesc_np gives glibc's untranslated description for the code.
  EXPECT_EQ(connection.GetErrorText(),
            "Serial Port /dev/jex-no-such-port has Error #2: " + std::string(strerrordesc_np(ENOENT)));
}

TEST(SerialPort, ErrorTextForACodeWithoutSystemText) {
  // Only Open is overridden. 4242 has no system text, so the message takes the "Unknown Error #"
  // form.
  struct BadOpen : SerialPortSystem {
    int Open(const char*) override {
      errno = 4242;
      return -1;
    }
  } system;
  SerialIOConnection connection(nullptr, &system);
  EXPECT_FALSE(connection.OpenWith("/dev/x", 9600, 8, 1, 1, 1, 0));
  EXPECT_EQ(connection.GetErrorText(), "Serial Port /dev/x has Unknown Error #4242.");
}

TEST(SerialPort, HangUpOfTheFarEndIsAPortFailure) {
  auto pty = std::make_unique<jex::test::PtyPair>();
  SerialIOConnection connection;
  ASSERT_TRUE(connection.OpenWith(pty->path(), 9600, 8, 1, 1, 1, 0));
  // Destroying the pair closes the far end. The next BytesAvailable returns 0 and marks the port
  // failed.
  pty.reset();
  EXPECT_EQ(connection.BytesAvailable(), 0u);
  EXPECT_FALSE(connection.IsConnected());
  EXPECT_TRUE(connection.HasError());
}

}  // namespace
