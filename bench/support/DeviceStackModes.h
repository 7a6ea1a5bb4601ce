// The device stack's ways of working that the units and engine benchmarks
// run: "sleep", the readers waiting for the emulated devices' signal and the
// packet engines sleeping until bytes, a notice or a deadline come (the way
// the application works). The ways before the engines slept ("poll", the
// readers looking every millisecond and the engines cycling every
// pollInterval; "wait", the readers waiting and the engines still cycling)
// are measured on the code that had them: bench/compare-earlier.sh.
#pragma once

#include "platform/ftdi/EmulatedDevices.h"

namespace bench {

struct DeviceStackMode {
  const char* name;
  bool readerWaits;  // the emulated devices tell the readers that bytes came
};
inline constexpr DeviceStackMode kDeviceStackModes[] = {{"sleep", true}};

inline void Use(const DeviceStackMode& mode) { jex::ftdi::emulation::SetInputNotification(mode.readerWaits); }

// The way the application works.
inline void UseDefault() { Use(kDeviceStackModes[0]); }

}  // namespace bench
