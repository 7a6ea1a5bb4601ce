/*
 * Maps a pod type code to a device through the kinds table, falling back to a generic device that
 * keeps the code; also reads a kind's working rate.
 */
#include "devices/PodDeviceFactory.h"

#include "core/pod/GenericPodDevice.h"
#include "devices/PodKinds.h"

PodDevicePtr<> CreatePodDevice(int type, std::unique_ptr<IOConnection> connection) {
  if (type == 0) return nullptr;
  if (const PodKindDescriptor* kind = FindPodKind(type))
    return kind->make(static_cast<uint16_t>(type), std::move(connection));
  PodDevicePtr<> device = MakePodDevice<GenericPodDevice>("Generic Pod");
  device->SetDeviceType(static_cast<uint16_t>(type));
  device->AttachConnection(std::move(connection));
  return device;
}

PodDevicePtr<> CreateGenericLegacyPodDevice(std::unique_ptr<IOConnection> connection) {
  PodDevicePtr<> device = MakePodDevice<GenericLegacyPodDevice>("GenericLegacyPod");
  device->AttachConnection(std::move(connection));
  return device;
}

int32_t PodWorkingBaudRate(int type) {
  const PodKindDescriptor* kind = FindPodKind(type);
  // An unknown code gives 0 as well.
  return kind ? kind->workingBaudRate : 0;
}
