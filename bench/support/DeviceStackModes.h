// The device stack's three ways of working that the units and engine
// benchmarks run side by side: "poll", the readers looking every millisecond
// and the packet engines cycling every pollInterval, as before; "wait", the
// readers waiting for the emulated devices' signal, the engines still
// cycling; "sleep", the readers waiting and the engines sleeping until bytes,
// a notice or a deadline come.
#pragma once

#include "core/pod/AsyncPod.h"
#include "platform/ftdi/EmulatedDevices.h"

namespace bench {

struct DeviceStackMode {
  const char* name;
  bool readerWaits;   // the emulated devices tell the readers that bytes came
  bool engineSleeps;  // the packet engines sleep until bytes or a deadline come
};
inline constexpr DeviceStackMode kDeviceStackModes[] = {
    {"poll", false, false}, {"wait", true, false}, {"sleep", true, true}};

inline void Use(const DeviceStackMode& mode) {
  jex::ftdi::emulation::SetInputNotification(mode.readerWaits);
  AsyncPod::SetFixedCycleForTesting(!mode.engineSleeps);
}

// The way the application works.
inline void UseDefault() { Use(kDeviceStackModes[2]); }

}  // namespace bench
