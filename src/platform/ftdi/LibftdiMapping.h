// How the layer's line settings become libftdi's: pure functions, so that
// what no machine without the hardware can show is checked by table.
#pragma once

#include <ftdi.h>

#include "platform/ftdi/FtdiDevices.h"

namespace jex::ftdi {

struct LibftdiBaud {
  Status status = kOk;
  int baudRate = 0;
};
// Rates the converter cannot divide down to fail here with kInvalidBaudRate;
// libftdi checks the divisor error itself.
LibftdiBaud MapBaudRate(int baudRate);

struct LibftdiLine {
  Status status = kOk;
  ftdi_bits_type bits = BITS_8;
  ftdi_stopbits_type stopBits = STOP_BIT_1;  // libftdi's 1 is one and a half bits: never sent
  ftdi_parity_type parity = NONE;
};
LibftdiLine MapDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity);

struct LibftdiFlow {
  Status status = kOk;
  int mode = SIO_DISABLE_FLOW_CTRL;  // for ftdi_setflowctrl
  bool xonXoff = false;              // use ftdi_setflowctrl_xonxoff with the characters
  unsigned char xon = 0;
  unsigned char xoff = 0;
};
LibftdiFlow MapFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff);

struct LibftdiTimeouts {
  Status status = kOk;
  int readWaitMilliseconds = 0;  // how long Read waits for the rest of its bytes
  int usbReadTimeout = 0;        // one bulk transfer in
  int usbWriteTimeout = 0;       // one bulk transfer out (never 0: libusb takes 0 as no limit)
};
LibftdiTimeouts MapTimeouts(uint32_t readMilliseconds, uint32_t writeMilliseconds);

// A libftdi result (negative on failure) as a status, given the status the
// call's failure means.
inline Status FromLibftdi(int result, Status failure) { return result < 0 ? failure : kOk; }

}  // namespace jex::ftdi
