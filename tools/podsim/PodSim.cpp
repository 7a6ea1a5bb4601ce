#include "PodSim.h"

#include <memory>

#include "EchoPod.h"
#include "EmulatedPodPeer.h"
#include "PreampKinds.h"
#include "UnitKinds.h"
#include "platform/ftdi/EmulatedKinds.h"

namespace podsim {

void RegisterEmulatedKinds() {
  namespace emulation = jex::ftdi::emulation;
  emulation::RegisterKind("echo", [] { return std::make_shared<EchoPod>(); });
  emulation::RegisterKind("pod", [] { return std::make_shared<EmulatedPodPeer>(std::make_shared<EmulatedPod>(false)); });
  emulation::RegisterKind("pod-legacy",
                          [] { return std::make_shared<EmulatedPodPeer>(std::make_shared<EmulatedPod>(true)); });
  RegisterUnitKinds();
  RegisterPreampKinds();
}

bool SetUpEmulatedDevices() {
  RegisterEmulatedKinds();
  return jex::ftdi::emulation::AddDevicesFromEnvironment();
}

}  // namespace podsim
