/*
 * Registers factories for every emulated pod kind with the FTDI emulation layer, then creates the
 * devices the environment names.
 */
#include "podsim/PodSim.h"

#include <memory>

#include "platform/ftdi/EmulatedKinds.h"
#include "podsim/EchoPod.h"
#include "podsim/EmulatedPodPeer.h"
#include "podsim/PreampKinds.h"
#include "podsim/RfKinds.h"
#include "podsim/UnitKinds.h"

namespace podsim {

void RegisterEmulatedKinds() {
  namespace emulation = jex::ftdi::emulation;
  emulation::RegisterKind("echo", [] { return std::make_shared<EchoPod>(); });
  // "pod" and "pod-legacy" differ only in the flag passed to EmulatedPod; each factory call builds
  // a new pod.
  emulation::RegisterKind("pod",
                          [] { return std::make_shared<EmulatedPodPeer>(std::make_shared<EmulatedPod>(false)); });
  emulation::RegisterKind("pod-legacy",
                          [] { return std::make_shared<EmulatedPodPeer>(std::make_shared<EmulatedPod>(true)); });
  RegisterUnitKinds();
  RegisterRfKinds();
  RegisterPreampKinds();
}

bool SetUpEmulatedDevices() {
  RegisterEmulatedKinds();
  // Registration comes first, so the kinds are known when the environment is read.
  return jex::ftdi::emulation::AddDevicesFromEnvironment();
}

}  // namespace podsim
