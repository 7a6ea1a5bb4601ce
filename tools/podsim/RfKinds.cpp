/*
 * Registers the two receiver kinds; each factory wraps a new demonstration receiver, and the flag
 * chooses between the two bands.
 */
#include "podsim/RfKinds.h"

#include "platform/ftdi/EmulatedKinds.h"
#include "podsim/EmulatedReceiver.h"

namespace podsim {

void RegisterRfKinds() {
  namespace emulation = jex::ftdi::emulation;
  emulation::RegisterKind("5463-na", [] { return MakeEmulatedPeer(MakeDemoReceiver(false)); });
  emulation::RegisterKind("5463-eu", [] { return MakeEmulatedPeer(MakeDemoReceiver(true)); });
}

}  // namespace podsim
