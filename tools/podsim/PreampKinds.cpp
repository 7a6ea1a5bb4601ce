#include "PreampKinds.h"

#include <memory>

#include "Emulated5310.h"
#include "Emulated5900.h"
#include "EmulatedBiasSetter.h"
#include "EmulatedZenth.h"
#include "platform/ftdi/EmulatedKinds.h"

namespace podsim {

void RegisterPreampKinds() {
  namespace emulation = jex::ftdi::emulation;
  emulation::RegisterKind("5310", [] { return MakeEmulated5310Peer(std::make_shared<Emulated5310>()); });
  emulation::RegisterKind("5900", [] { return MakeEmulated5900Peer(std::make_shared<Emulated5900>()); });
  emulation::RegisterKind("2610P", [] { return MakeEmulatedBiasSetterPeer(std::make_shared<EmulatedBiasSetter>()); });
  emulation::RegisterKind("zenth", [] { return MakeEmulatedZenthPeer(std::make_shared<EmulatedZenth>()); });
}

}  // namespace podsim
