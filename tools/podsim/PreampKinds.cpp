/*
 * Registers the four preamplifier-family kinds, each factory wrapping a new emulated device with
 * MakeEmulatedPeer.
 */
#include "podsim/PreampKinds.h"

#include <memory>

#include "platform/ftdi/EmulatedKinds.h"
#include "podsim/Emulated5310.h"
#include "podsim/Emulated5900.h"
#include "podsim/EmulatedBiasSetter.h"
#include "podsim/EmulatedZenth.h"

namespace podsim {

void RegisterPreampKinds() {
  namespace emulation = jex::ftdi::emulation;
  // Each factory call makes a new device, so each emulated device created gets its own instance.
  emulation::RegisterKind("5310", [] { return MakeEmulatedPeer(std::make_shared<Emulated5310>()); });
  emulation::RegisterKind("5900", [] { return MakeEmulatedPeer(std::make_shared<Emulated5900>()); });
  emulation::RegisterKind("2610P", [] { return MakeEmulatedPeer(std::make_shared<EmulatedBiasSetter>()); });
  emulation::RegisterKind("zenth", [] { return MakeEmulatedPeer(std::make_shared<EmulatedZenth>()); });
}

}  // namespace podsim
