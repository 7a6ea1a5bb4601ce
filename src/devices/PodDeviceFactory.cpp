#include "devices/PodDeviceFactory.h"

#include "core/pod/GenericPodDevice.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"

PodDevice* CreatePodDevice(int type) {
  switch (type) {
    case 0:
      return nullptr;
    case Tamsel1740::kDeviceType:
      return new Tamsel1740(nullptr);
    case Rotavex::kDeviceType:
      return new Rotavex(nullptr);
    default: {
      auto* device = new GenericPodDevice("Generic Pod");
      device->SetDeviceType(static_cast<uint16_t>(type));
      return device;
    }
  }
}

PodDevice* CreateGenericLegacyPodDevice() { return new GenericLegacyPodDevice("GenericLegacyPod"); }

int32_t PodWorkingBaudRate(int type) {
  switch (type) {
    case Tamsel1740::kDeviceType:
      return Tamsel1740::kBaudRate;
    case Rotavex::kDeviceType:
      return Rotavex::kBaudRate;
    default:
      return 0;
  }
}
