#include "core/pod/GenericPodDevice.h"

GenericPodDevice::GenericPodDevice(const std::string& name, bool legacy) : PodDevice(name, legacy) {
  // Quiet until a connection is attached, which switches the ping on.
  SetPingEnabled(false);
  SetPokeEnabled(false);
}

GenericLegacyPodDevice::GenericLegacyPodDevice(const std::string& name) : GenericPodDevice(name, true) {}
