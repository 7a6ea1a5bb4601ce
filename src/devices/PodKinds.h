// The one table of device kinds: for each pod type code the factory knows,
// its name, its class, the baud rate the class works at and how it is made.
// The device factory and identification read it; the settings panels have a
// table of their own keyed by the same type (devices/gui/PodPanelKinds.h),
// so that this library stays free of windows. A new kind is one entry here
// and one there, beside its class.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/pod/PodDevice.h"

struct PodKindDescriptor {
  uint16_t type;            // the type code the pod answers to "Get_Dev_Type"
  const char* name;         // what users call it
  const char* className;    // the device class
  int32_t workingBaudRate;  // 0: keeps the rate it was found at
  // Builds the device on the connection (null: none yet); given the type so
  // that one class may serve several codes.
  PodDevicePtr<> (*make)(uint16_t type, std::unique_ptr<IOConnection> connection);
};

// Every kind with a class of its own, in type order.
std::span<const PodKindDescriptor> PodKinds();
// The kind of a type code, or null when it has no class of its own.
const PodKindDescriptor* FindPodKind(int type);
