// The sensor prototype pod (pod device type 13, "ZENTH 2"): two 8-bit
// ports, an I2C and an SPI bus, a display, a temperature and a humidity
// sensor, each reached through one named command sent with the generic
// command calls (Query, SendCommand). No streams, no panel of its own, and
// nothing to restore after a reconnection.
#pragma once

#include <cstdint>

#include "core/pod/PodDevice.h"

class ZENTH_POD : public PodDevice {
 public:
  static constexpr uint16_t kDeviceType = 13;
  // It streams nothing: it works at 19,200 baud, the rate pods are probed at.
  static constexpr int kBaudRate = 19200;

  ZENTH_POD();
  ~ZENTH_POD() override;

  // The pod has no serial number of its own to write or read.
  bool ProgramSerialNumber(uint32_t) override { return false; }
  bool ReadSerialNumber(uint32_t*) override { return false; }
  bool IsReady() override { return true; }
};
