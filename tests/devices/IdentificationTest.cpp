// Identification of the pod on an FTDI device, the device factory and the
// table of device kinds.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "core/io/CreateConnection.h"
#include "core/pod/GenericPodDevice.h"
#include "devices/EmulatedPods.h"
#include "devices/PodDeviceFactory.h"
#include "devices/PodIdentification.h"
#include "devices/PodKinds.h"
#include "devices/preamp/BiasSetterDAC_2610P.h"
#include "devices/preamp/ZENTH_POD.h"
#include "devices/preamp/p5310.h"
#include "devices/preamp/p5900.h"
#include "devices/rf/p5463.h"
#include "support/Wait.h"

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;

// Each row builds a fresh emulated pod and probes it at probeRate. A row with a device type
// expects that exact class, name and known type, with the connection left open at workingRate. A
// row without one expects no device and nothing left open.
TEST(IdentificationTest, FindsEachPodAndBuildsItsDevice) {
  struct Row {
    const char* what;
    PodKind kind;
    unsigned type;
    int probeRate;
    const std::type_info* device;  // null: no device
    const char* deviceName;
    int workingRate;
  };
  const Row rows[] = {
      {"5730 at 250,000", PodKind::k5730, 1, 250000, &typeid(Tamsel1740), "1740", 250000},
      {"5790 at 19,200", PodKind::k5790, 14, 19200, &typeid(Rotavex), "Razoz Ivi Unit", 19200},
      {"5790 at 250,000 does not hear", PodKind::k5790, 14, 250000, nullptr, "", 0},
      {"5463 EU receiver at 230,400", PodKind::k5463Eu, 25, 230400, &typeid(p5463), "5463", 230400},
      {"5310 at 250,000", PodKind::k5310, 8, 250000, &typeid(p5310), "5310", 250000},
      {"5310 at 19,200 does not hear", PodKind::k5310, 8, 19200, nullptr, "", 0},
      {"5900 at 19,200", PodKind::k5900, 16, 19200, &typeid(p5900), "5900 Prototype", 19200},
      {"2610P at 9,600", PodKind::kBiasSetter, 15, 9600, &typeid(BiasSetterDAC_2610P), "Bias Setter DAC - 2610P", 9600},
      {"the sensor prototype (13)", PodKind::kZenth, 13, 19200, &typeid(ZENTH_POD), "ZENTH 2", 19200},
      {"an unknown type (5)", PodKind::kGeneric, 5, 19200, &typeid(GenericPodDevice), "Generic Pod", 19200},
      {"a legacy-only pod", PodKind::kLegacy, 7, 19200, &typeid(GenericLegacyPodDevice), "GenericLegacyPod", 19200},
      {"a silent pod", PodKind::kSilent, 14, 19200, nullptr, "", 0},
  };
  // One identifier is shared by every row. retries = 1 keeps the silent rows short, since each
  // unanswered probe waits out the reply timeout.
  PodIdentifier identifier;
  identifier.retries = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // An answer may come late on a loaded machine; a pod that hears nothing
    // is not waited for long.
    identifier.replyTimeoutMs = row.device ? jex::test::kReplyWaitMs : 150;
    EmulatedPodOnUsb pod(row.kind, row.type);
    const FTDI_ConnectionSettings settings = pod.Settings(row.probeRate);
    // The returned device owns its connection. Resetting it further down must close that
    // connection, which the checks after the reset confirm.
    PodDevicePtr<> device(identifier.Identify(&settings));
    if (!row.device) {
      EXPECT_EQ(device, nullptr);
      EXPECT_FALSE(pod.usb->IsOpen());  // the probes closed it again
      continue;
    }
    ASSERT_NE(device, nullptr);
    const PodDevice& found = *device;
    // typeid equality compares exact dynamic types, so a subclass or base of the expected class
    // fails. For example, a GenericLegacyPodDevice would not pass for GenericPodDevice.
    EXPECT_TRUE(typeid(found) == *row.device) << typeid(found).name();
    EXPECT_EQ(device->GetName(), row.deviceName);
    EXPECT_EQ(device->GetKnownDeviceType(), row.type);
    // A fresh connection of its own, at its class's working rate.
    EXPECT_TRUE(pod.usb->IsOpen());
    // The working rate can be read back from the emulated line. In the rows shown it always equals
    // the probe rate; for example, the 5463 receiver is probed and kept at 230,400.
    EXPECT_EQ(pod.usb->GetLineSettings().baudRate, row.workingRate);
    device.reset();
    EXPECT_FALSE(pod.usb->IsOpen());
  }
}

// AskType returns the type the pod answered and closes the device again in every case. The same
// 5730 answers 1 at 250,000 and nothing (0) at 19,200. The held connection at the end turns the
// answer into kNoConnection.
TEST(IdentificationTest, AskingTheTypeOpensNothingForGood) {
  PodIdentifier identifier;
  identifier.retries = 1;
  EmulatedPodOnUsb unit(PodKind::k5730);
  struct Row {
    int rate;
    int type;
  };
  for (const Row& row : {Row{250000, 1}, Row{19200, 0}}) {
    SCOPED_TRACE(row.rate);
    const FTDI_ConnectionSettings settings = unit.Settings(row.rate);
    identifier.replyTimeoutMs = row.type ? jex::test::kReplyWaitMs : 150;
    EXPECT_EQ(identifier.AskType(&settings), row.type);
    EXPECT_FALSE(unit.usb->IsOpen());
  }
  // A device open elsewhere cannot be asked.
  const FTDI_ConnectionSettings settings = unit.Settings(250000);
  // Holding the device open for the rest of the test keeps the identifier's probe from opening it.
  std::unique_ptr<IOConnection> held = CreateConnection(&settings);
  ASSERT_TRUE(held->IsConnected());
  EXPECT_EQ(identifier.AskType(&settings), PodIdentifier::kNoConnection);
}

// A unit of one kind is asked and opened at its kind's rate, whatever rate
// the settings name; a pod of another kind, or none, is refused with what it
// answered, and nothing stays open.
TEST(IdentificationTest, OpensAUnitOnlyOfItsKind) {
  struct Row {
    const char* what;
    PodKind pod;
    unsigned podType;
    int kind;
    int settingsRate;
    int answered;
    const std::type_info* device;  // null: refused
    int workingRate;
  };
  // settingsRate is meant to differ from workingRate in the first two rows: a 5730 named at 19,200
  // still opens at 250,000. answered is what the pod replied, 0 when nothing was heard. The 5900
  // row answers 16, a type other than the one asked for, and is refused.
  const Row rows[] = {
      {"a 5730 as a 5730", PodKind::k5730, 1, Tamsel1740::kDeviceType, 19200, 1, &typeid(Tamsel1740), 250000},
      {"a 5790 as a 5790", PodKind::k5790, 14, Rotavex::kDeviceType, 250000, 14, &typeid(Rotavex), 19200},
      {"a 5790 as a 5730", PodKind::k5790, 14, Tamsel1740::kDeviceType, 19200, 0, nullptr, 0},
      {"a 5900 as a 5790", PodKind::k5900, 16, Rotavex::kDeviceType, 19200, 16, nullptr, 0},
      {"a silent pod as a 5790", PodKind::kSilent, 14, Rotavex::kDeviceType, 19200, 0, nullptr, 0},
  };
  PodIdentifier identifier;
  identifier.retries = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    identifier.replyTimeoutMs = row.answered ? jex::test::kReplyWaitMs : 150;
    EmulatedPodOnUsb pod(row.pod, row.podType);
    PodIdentifier::Opening opening = identifier.OpenUnit(row.kind, pod.Settings(row.settingsRate));
    EXPECT_EQ(opening.answeredType, row.answered);
    if (!row.device) {
      EXPECT_EQ(opening.device, nullptr);
      EXPECT_FALSE(pod.usb->IsOpen());
      continue;
    }
    ASSERT_NE(opening.device, nullptr);
    const PodDevice& opened = *opening.device;
    EXPECT_TRUE(typeid(opened) == *row.device) << typeid(opened).name();
    EXPECT_EQ(pod.usb->GetLineSettings().baudRate, row.workingRate);
    opening.device.reset();
    EXPECT_FALSE(pod.usb->IsOpen());
  }

  // A device open elsewhere: refused with the reason.
  EmulatedPodOnUsb unit(PodKind::k5790);
  const FTDI_ConnectionSettings settings = unit.Settings(Rotavex::kBaudRate);
  std::unique_ptr<IOConnection> held = CreateConnection(&settings);
  ASSERT_TRUE(held->IsConnected());
  // With the device already held open, OpenUnit refuses with kNoConnection as the answered type
  // and fills in an error text.
  const PodIdentifier::Opening refused = identifier.OpenUnit(Rotavex::kDeviceType, settings);
  EXPECT_EQ(refused.device, nullptr);
  EXPECT_EQ(refused.answeredType, PodIdentifier::kNoConnection);
  EXPECT_FALSE(refused.error.empty());
}

// __cxa_demangle allocates its result with malloc, hence std::free. When status is non-zero, or no
// name comes back, the mangled name is used instead; freeing a null pointer does nothing.
std::string Demangled(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string text = status == 0 && name ? name : type.name();
  std::free(name);
  return text;
}

// The table of kinds agrees with what the factory builds.
TEST(IdentificationTest, EveryKindBuildsItsClassAtItsRate) {
  // insert().second is false for a type already seen, so a type listed twice in PodKinds fails the
  // check.
  std::set<int> types;
  for (const PodKindDescriptor& kind : PodKinds()) {
    SCOPED_TRACE(kind.name);
    EXPECT_TRUE(types.insert(kind.type).second) << "type listed twice";
    PodDevicePtr<> device(CreatePodDevice(kind.type));
    ASSERT_NE(device, nullptr);
    const PodDevice& built = *device;
    EXPECT_EQ(Demangled(typeid(built)), kind.className);
    EXPECT_EQ(device->GetKnownDeviceType(), kind.type);
    // A device from the factory has no connection; only identification or OpenUnit attaches one.
    EXPECT_EQ(device->GetConnection(), nullptr);
    EXPECT_EQ(PodWorkingBaudRate(kind.type), kind.workingBaudRate);
  }
}

// Type 0 builds nothing. An unknown type such as 99 falls back to a non-legacy GenericPodDevice,
// and its working rate is 0 because it has no entry of its own.
TEST(IdentificationTest, FactoryEdges) {
  EXPECT_EQ(CreatePodDevice(0), nullptr);
  PodDevicePtr<> legacy(CreateGenericLegacyPodDevice());
  EXPECT_EQ(legacy->GetName(), "GenericLegacyPod");
  EXPECT_TRUE(legacy->IsLegacy());
  EXPECT_EQ(legacy->GetConnection(), nullptr);
  PodDevicePtr<> generic(CreatePodDevice(99));
  EXPECT_NE(dynamic_cast<GenericPodDevice*>(generic.get()), nullptr);
  EXPECT_FALSE(generic->IsLegacy());
  EXPECT_EQ(PodWorkingBaudRate(99), 0);

  // Missing settings, or a device that is not there.
  EXPECT_EQ(IdentifyPodDevice(nullptr), nullptr);
  // These settings name a device never added to the emulation, so identification finds nothing to
  // open and returns null.
  const FTDI_ConnectionSettings nowhere("No Such Device", "000", 19200);
  EXPECT_EQ(IdentifyPodDevice(&nowhere), nullptr);
}

}  // namespace
