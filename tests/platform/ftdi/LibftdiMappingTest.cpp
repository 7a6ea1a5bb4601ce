// The libftdi backend's translation of line settings, checked by table since
// no real converter is attached here.
#include <gtest/gtest.h>

#include "platform/ftdi/LibftdiMapping.h"

namespace jex::ftdi {
namespace {

TEST(LibftdiMapping, BaudRates) {
  // Each row pairs an input rate with the expected status, and an accepted rate must come back
  // unchanged.
  struct Row {
    int baud;
    Status status;
  } rows[] = {{9600, kOk},
              {19200, kOk},
              {250000, kOk},
              {3000000, kOk},
              {183, kOk},
              {182, kInvalidBaudRate},
              {0, kInvalidBaudRate},
              {-9600, kInvalidBaudRate},
              {12000001, kInvalidBaudRate}};
  // The rows bracket the accepted range: 183 passes while 182 fails, 3000000 passes while 12000001
  // fails, and zero and negative rates fail.
  for (const Row& row : rows) {
    LibftdiBaud mapped = MapBaudRate(row.baud);
    EXPECT_EQ(mapped.status, row.status) << row.baud;
    if (row.status == kOk) {
      EXPECT_EQ(mapped.baudRate, row.baud);
    }
  }
}

TEST(LibftdiMapping, DataCharacteristicsNeverSendOneAndAHalfStopBits) {
  // Word length, stop-bit code and parity code come in as callers pass them, with the libftdi
  // values expected when the row is accepted.
  struct Row {
    uint8_t word, stop, parity;
    Status status;
    ftdi_bits_type bits;
    ftdi_stopbits_type stopBits;
    ftdi_parity_type libParity;
  } rows[] = {
      {8, 1, 0, kOk, BITS_8, STOP_BIT_1, NONE},  // the units' 8N1
      {8, 2, 0, kOk, BITS_8, STOP_BIT_2, NONE},
      {7, 1, 1, kOk, BITS_7, STOP_BIT_1, ODD},
      {8, 1, 2, kOk, BITS_8, STOP_BIT_1, EVEN},
      {8, 1, 3, kOk, BITS_8, STOP_BIT_1, MARK},
      {8, 1, 4, kOk, BITS_8, STOP_BIT_1, SPACE},
      {6, 1, 0, kInvalidParameter, BITS_8, STOP_BIT_1, NONE},
      {8, 0, 0, kInvalidParameter, BITS_8, STOP_BIT_1, NONE},
      {8, 3, 0, kInvalidParameter, BITS_8, STOP_BIT_1, NONE},
      {8, 1, 5, kInvalidParameter, BITS_8, STOP_BIT_1, NONE},
  };
  for (const Row& row : rows) {
    LibftdiLine line = MapDataCharacteristics(row.word, row.stop, row.parity);
    SCOPED_TRACE(testing::Message() << int(row.word) << "/" << int(row.stop) << "/" << int(row.parity));
    EXPECT_EQ(line.status, row.status);
    // Refused rows are not checked further, so their library fields are only placeholders.
    if (row.status != kOk) continue;
    EXPECT_EQ(line.bits, row.bits);
    EXPECT_EQ(line.stopBits, row.stopBits);
    // No accepted stop-bit code may map to 1.5 stop bits.
    EXPECT_NE(line.stopBits, STOP_BIT_15);
    EXPECT_EQ(line.parity, row.libParity);
  }
}

TEST(LibftdiMapping, FlowControl) {
  struct Row {
    uint16_t code;
    Status status;
    int mode;
    bool xonXoff;
  } rows[] = {{0x0000, kOk, SIO_DISABLE_FLOW_CTRL, false}, {0x0100, kOk, SIO_RTS_CTS_HS, false},
              {0x0200, kOk, SIO_DTR_DSR_HS, false},        {0x0400, kOk, SIO_XON_XOFF_HS, true},
              {0x0300, kInvalidParameter, 0, false},       {0x0001, kInvalidParameter, 0, false}};
  for (const Row& row : rows) {
    // Each accepted code maps to one libftdi mode. Only the XON/XOFF code sets xonXoff and carries
    // the 0x00 and 0xFF characters through, and combined or unknown codes such as 0x0300 and
    // 0x0001 are refused.
    LibftdiFlow flow = MapFlowControl(row.code, 0x00, 0xFF);
    EXPECT_EQ(flow.status, row.status) << row.code;
    if (row.status != kOk) continue;
    EXPECT_EQ(flow.mode, row.mode);
    EXPECT_EQ(flow.xonXoff, row.xonXoff);
    if (flow.xonXoff) {
      EXPECT_EQ(flow.xon, 0x00);
      EXPECT_EQ(flow.xoff, 0xFF);
    }
  }
}

TEST(LibftdiMapping, TimeoutsNeverBecomeEndless) {
  struct Row {
    uint32_t read, write;
    int wait, usbRead, usbWrite;
  } rows[] = {{2000, 2000, 2000, 100, 2000},
              {50, 300, 50, 50, 300},
              {0, 0, 0, 100, 5000},
              {0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF, 100, 0x7FFFFFFF}};
  // The read timeout becomes the read wait, while the USB read timeout is held at 100 ms or less:
  // 2000 gives 100 and 50 keeps 50. A zero write timeout becomes 5000 rather than endless, and
  // 0xFFFFFFFF is clamped to 0x7FFFFFFF, the largest int.
  for (const Row& row : rows) {
    LibftdiTimeouts t = MapTimeouts(row.read, row.write);
    EXPECT_EQ(t.status, kOk);
    EXPECT_EQ(t.readWaitMilliseconds, row.wait) << row.read;
    EXPECT_EQ(t.usbReadTimeout, row.usbRead) << row.read;
    EXPECT_EQ(t.usbWriteTimeout, row.usbWrite) << row.write;
  }
}

}  // namespace
}  // namespace jex::ftdi
