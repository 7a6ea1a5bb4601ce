#include "core/pod/GenericPodDevice.h"

GenericPodDevice::GenericPodDevice(const std::string& name, bool legacy) : PodDevice(name, legacy) {
  SetPingEnabled(false);
  SetPokeEnabled(false);
}

GenericPodDevice::~GenericPodDevice() { StopThreads(); }

GenericLegacyPodDevice::GenericLegacyPodDevice(const std::string& name) : GenericPodDevice(name, true) {}

GenericLegacyPodDevice::~GenericLegacyPodDevice() { StopThreads(); }
