#include "devices/PodDeviceFactory.h"

#include "core/pod/GenericPodDevice.h"
#include "devices/PodKinds.h"

PodDevice* CreatePodDevice(int type) {
  if (type == 0) return nullptr;
  if (const PodKindDescriptor* kind = FindPodKind(type)) return kind->make(static_cast<uint16_t>(type));
  auto* device = new GenericPodDevice("Generic Pod");
  device->SetDeviceType(static_cast<uint16_t>(type));
  return device;
}

PodDevice* CreateGenericLegacyPodDevice() { return new GenericLegacyPodDevice("GenericLegacyPod"); }

int32_t PodWorkingBaudRate(int type) {
  const PodKindDescriptor* kind = FindPodKind(type);
  return kind ? kind->workingBaudRate : 0;
}
