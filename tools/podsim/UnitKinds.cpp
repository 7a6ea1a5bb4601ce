/*
 * Registers factories for the 5730 and 5790 kinds with the FTDI emulation layer, each wrapping a
 * new unit as an emulated peer.
 */
#include "podsim/UnitKinds.h"

#include <atomic>
#include <memory>

#include "platform/ftdi/EmulatedKinds.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"

namespace podsim {

void RegisterUnitKinds() {
  namespace emulation = jex::ftdi::emulation;
  emulation::RegisterKind("5730", [] {
    static std::atomic<uint64_t> made{0};
    Emulated5730::Options options;
    // Being static and atomic, the counter gives the n-th 5730 made seed n.
    options.seed = ++made;
    return MakeEmulatedPeer(std::make_shared<Emulated5730>(options));
  });
  emulation::RegisterKind("5790", [] { return MakeEmulatedPeer(std::make_shared<Emulated5790>()); });
}

}  // namespace podsim
