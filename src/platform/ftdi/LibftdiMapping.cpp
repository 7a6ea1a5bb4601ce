#include "platform/ftdi/LibftdiMapping.h"

#include <algorithm>

namespace jex::ftdi {

namespace {
// The slowest rate the chips' 14-bit divisor of 3 MHz reaches, and the fastest
// rate of the fastest chip this system meets (FT232H family).
constexpr int kSlowestBaud = 183;
constexpr int kFastestBaud = 12000000;
constexpr int kDefaultUsbWriteTimeout = 5000;
constexpr int kLongestUsbReadTimeout = 100;
}  // namespace

LibftdiBaud MapBaudRate(int baudRate) {
  if (baudRate < kSlowestBaud || baudRate > kFastestBaud) return {kInvalidBaudRate, 0};
  return {kOk, baudRate};
}

LibftdiLine MapDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
  LibftdiLine line;
  switch (wordLength) {
    case 7: line.bits = BITS_7; break;
    case 8: line.bits = BITS_8; break;
    default: line.status = kInvalidParameter; return line;
  }
  switch (stopBits) {
    case kStopBits1: line.stopBits = STOP_BIT_1; break;
    case kStopBits2: line.stopBits = STOP_BIT_2; break;
    default: line.status = kInvalidParameter; return line;
  }
  switch (parity) {
    case kParityNone: line.parity = NONE; break;
    case kParityOdd: line.parity = ODD; break;
    case kParityEven: line.parity = EVEN; break;
    case kParityMark: line.parity = MARK; break;
    case kParitySpace: line.parity = SPACE; break;
    default: line.status = kInvalidParameter; return line;
  }
  return line;
}

LibftdiFlow MapFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff) {
  LibftdiFlow flow;
  switch (flowControl) {
    case kFlowNone: flow.mode = SIO_DISABLE_FLOW_CTRL; break;
    case kFlowRtsCts: flow.mode = SIO_RTS_CTS_HS; break;
    case kFlowDtrDsr: flow.mode = SIO_DTR_DSR_HS; break;
    case kFlowXonXoff:
      flow.mode = SIO_XON_XOFF_HS;
      flow.xonXoff = true;
      flow.xon = xon;
      flow.xoff = xoff;
      break;
    default: flow.status = kInvalidParameter; break;
  }
  return flow;
}

LibftdiTimeouts MapTimeouts(uint32_t readMilliseconds, uint32_t writeMilliseconds) {
  LibftdiTimeouts timeouts;
  constexpr uint32_t kLongest = 0x7FFFFFFF;
  timeouts.readWaitMilliseconds = static_cast<int>(std::min(readMilliseconds, kLongest));
  // A bulk read returns after the chip's latency time anyway; keep each short so
  // that a read never holds the connection much past its own time-out.
  timeouts.usbReadTimeout = readMilliseconds == 0
                                ? kLongestUsbReadTimeout
                                : static_cast<int>(std::min<uint32_t>(readMilliseconds, kLongestUsbReadTimeout));
  timeouts.usbWriteTimeout =
      writeMilliseconds == 0 ? kDefaultUsbWriteTimeout : static_cast<int>(std::min(writeMilliseconds, kLongest));
  return timeouts;
}

}  // namespace jex::ftdi
