#include "PodSim.h"

#include <memory>

#include "EchoPod.h"
#include "platform/ftdi/EmulatedKinds.h"

namespace podsim {

void RegisterEmulatedKinds() {
  namespace emulation = jex::ftdi::emulation;
  emulation::RegisterKind("echo", [] { return std::make_shared<EchoPod>(); });
}

bool SetUpEmulatedDevices() {
  RegisterEmulatedKinds();
  return jex::ftdi::emulation::AddDevicesFromEnvironment();
}

}  // namespace podsim
