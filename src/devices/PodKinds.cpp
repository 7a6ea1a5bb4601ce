#include "devices/PodKinds.h"

#include <algorithm>

#include "devices/rf/p5463.h"
#include "devices/rf/RfPodTypes.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"

namespace {

template <typename Device>
PodDevice* MakeUnit(uint16_t) {
  return new Device(nullptr);
}

PodDevice* MakeReceiver(uint16_t type) { return new p5463(type); }

constexpr PodKindDescriptor kKinds[] = {
    {Tamsel1740::kDeviceType, "5730 acquisition unit", "Tamsel1740", Tamsel1740::kBaudRate, &MakeUnit<Tamsel1740>},
    {Rotavex::kDeviceType, "5790 deprivation unit", "Rotavex", Rotavex::kBaudRate, &MakeUnit<Rotavex>},
    {kRfReceiverTypeNA, "5463 wireless receiver (NA band)", "p5463", p5463::kBaudRate, &MakeReceiver},
    {kRfReceiverTypeEU, "5463 wireless receiver (EU band)", "p5463", p5463::kBaudRate, &MakeReceiver},
};

}  // namespace

std::span<const PodKindDescriptor> PodKinds() { return kKinds; }

const PodKindDescriptor* FindPodKind(int type) {
  const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                  [type](const PodKindDescriptor& kind) { return kind.type == type; });
  return found == std::end(kKinds) ? nullptr : found;
}
