// Settings classes and the wildcard masks.
#include <gtest/gtest.h>

#include "core/io/IOConnectionSettings.h"
#include "core/io/MaskMatch.h"

namespace {

// CloneUnique, called through the base type, keeps the dynamic type and every field. Types 1 to 4
// are FTDI, serial, wxSocket and UDP.
TEST(ConnectionSettings, CloneKeepsEveryFieldAndDescriptionNamesTheTarget) {
  FTDI_ConnectionSettings ftdi("USB EEG/EMG", "12345", 250000, 0x0100);
  std::unique_ptr<IOConnectionSettings> copy = ftdi.CloneUnique();
  auto* f = dynamic_cast<FTDI_ConnectionSettings*>(copy.get());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetType(), 1);
  EXPECT_EQ(f->GetName(), "FTDI USB Device");
  EXPECT_EQ(f->GetBaudRate(), 250000);
  EXPECT_EQ(f->GetFlowControl(), 0x0100);
  // The FTDI description is the description mask and the serial mask joined by " - ".
  EXPECT_EQ(f->GetDescription(), "USB EEG/EMG - 12345");

  // Byte size comes before stop bits among the arguments.
  SerialIOConnectionSettings serial("/dev/ttyS0", 19200, 7, 2, 3, 2, 500);
  // Clone returns a plain pointer that the caller owns, so it is wrapped at once.
  auto s = std::unique_ptr<SerialIOConnectionSettings>(serial.Clone());
  EXPECT_EQ(s->GetType(), 2);
  EXPECT_EQ(s->GetName(), "Serial Port");
  EXPECT_EQ(s->byteSize, 7);
  EXPECT_EQ(s->stopBits, 2);
  EXPECT_EQ(s->parity, 3);
  EXPECT_EQ(s->flowControl, 2);
  EXPECT_EQ(s->readTimeout, 500);
  EXPECT_EQ(s->GetDescription(), "/dev/ttyS0");

  wxSocketIOConnectionSettings tcp("pods.local", 5000);
  auto t = std::unique_ptr<wxSocketIOConnectionSettings>(tcp.Clone());
  EXPECT_EQ(t->GetType(), 3);
  EXPECT_EQ(t->GetName(), "wxSocket");
  EXPECT_EQ(t->GetDescription(), "TCP/IP pods.local 5000");

  UDPIOConnectionSettings udp("239.1.2.3", 7000, 2, 0x7F000001, false);
  auto u = std::unique_ptr<UDPIOConnectionSettings>(udp.Clone());
  EXPECT_EQ(u->GetType(), 4);
  EXPECT_EQ(u->GetName(), "UDP Connection");
  EXPECT_EQ(u->castType, 2);
  EXPECT_EQ(u->secondAddress, 0x7F000001u);
  EXPECT_FALSE(u->bind);
  EXPECT_EQ(u->GetDescription(), "UDP/IP 239.1.2.3 7000");
}

TEST(ConnectionSettings, CastTypeNames) {
  EXPECT_EQ(UdpCastTypeName(0), "Unicast");
  EXPECT_EQ(UdpCastTypeName(1), "Broadcast");
  EXPECT_EQ(UdpCastTypeName(2), "Multicast");
  // Any code outside 0 to 2, positive or negative, is named with its number.
  EXPECT_EQ(UdpCastTypeName(7), "Invalid Type #7");
  EXPECT_EQ(UdpCastTypeName(-1), "Invalid Type #-1");
}

// The mask must cover the whole text and letter case counts. A star matches any run, including an
// empty one, and a question mark matches exactly one character.
TEST(MaskMatch, WholeTextWithStarAndQuestionMark) {
  struct Row {
    const char* text;
    const char* mask;
    bool matches;
  } rows[] = {
      {"USB EEG/EMG", "USB EEG/EMG", true},
      {"USB EEG/EMG", "USB EEG/EM?", true},
      {"USB EEG/EMG", "USB ?EG/EMG", true},
      {"USB EEG/EMG", "USB EEG", false},      // shorter, no star
      {"USB EEG/EMG", "usb eeg/emg", false},  // case counts
      {"USB EEG/EMG", "*", true},
      {"", "*", true},
      {"", "", true},
      {"", "?", false},
      {"USB EEG/EMG", "USB*", true},
      {"USB EEG/EMG", "*EMG", true},
      {"USB EEG/EMG", "*EEG*", true},
      {"USB EEG/EMG", "U*E*G", true},
      {"USB EEG/EMG", "*X*", false},
      {"abcabcabd", "*abd", true},
      {"12345", "1234?", true},
      {"12345", "1234??", false},
  };
  // A failing row prints its text and mask.
  for (const Row& row : rows) EXPECT_EQ(MatchesMask(row.text, row.mask), row.matches) << row.text << " ~ " << row.mask;
}

}  // namespace
