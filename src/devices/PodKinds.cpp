/*
 * Holds the fixed table of device kinds and looks kinds up in it by linear search. Each entry
 * pairs a type code with a display name, a class name, a working baud rate and a builder. Units
 * take their connection in their constructor; pods are built bare and then given the connection;
 * the receiver builder passes its type code on. Lookups return a pointer into the static array, so
 * the pointer stays valid for the whole program.
 */
#include "devices/PodKinds.h"

#include <algorithm>

#include "devices/preamp/BiasSetterDAC_2610P.h"
#include "devices/preamp/ZENTH_POD.h"
#include "devices/preamp/p5310.h"
#include "devices/preamp/p5900.h"
#include "devices/rf/RfPodTypes.h"
#include "devices/rf/p5463.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"

namespace {

// The units take their connection at construction (the 5790 asks its mode).
template <typename Device>
PodDevicePtr<> MakeUnit(uint16_t, std::unique_ptr<IOConnection> connection) {
  return MakePodDevice<Device>(std::move(connection));
}

template <typename Device>
PodDevicePtr<> MakePod(uint16_t, std::unique_ptr<IOConnection> connection) {
  PodDevicePtr<> device = MakePodDevice<Device>();
  device->AttachConnection(std::move(connection));
  return device;
}

// Both receiver entries share this builder, and the NA or EU code reaches the p5463 constructor.
PodDevicePtr<> MakeReceiver(uint16_t type, std::unique_ptr<IOConnection> connection) {
  PodDevicePtr<> device = MakePodDevice<p5463>(type);
  device->AttachConnection(std::move(connection));
  return device;
}

constexpr PodKindDescriptor kKinds[] = {
    {Tamsel1740::kDeviceType, "5730 acquisition unit", "Tamsel1740", Tamsel1740::kBaudRate, &MakeUnit<Tamsel1740>},
    {p5310::kDeviceType, "5310 preamplifier", "p5310", p5310::kBaudRate, &MakePod<p5310>},
    {ZENTH_POD::kDeviceType, "sensor prototype pod", "ZENTH_POD", ZENTH_POD::kBaudRate, &MakePod<ZENTH_POD>},
    {Rotavex::kDeviceType, "5790 deprivation unit", "Rotavex", Rotavex::kBaudRate, &MakeUnit<Rotavex>},
    {BiasSetterDAC_2610P::kDeviceType, "2610P bias setter", "BiasSetterDAC_2610P", BiasSetterDAC_2610P::kBaudRate,
     &MakePod<BiasSetterDAC_2610P>},
    {p5900::kDeviceType, "5900 high-voltage prototype", "p5900", p5900::kBaudRate, &MakePod<p5900>},
    {kRfReceiverTypeNA, "5463 wireless receiver (NA band)", "p5463", p5463::kBaudRate, &MakeReceiver},
    {kRfReceiverTypeEU, "5463 wireless receiver (EU band)", "p5463", p5463::kBaudRate, &MakeReceiver},
};

}  // namespace

std::span<const PodKindDescriptor> PodKinds() { return kKinds; }

const PodKindDescriptor* FindPodKind(int type) {
  const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                  [type](const PodKindDescriptor& kind) { return kind.type == type; });
  // A miss gives null rather than the end iterator. If a type code appeared twice, the first entry
  // in table order would win.
  return found == std::end(kKinds) ? nullptr : found;
}
