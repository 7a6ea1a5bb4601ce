// Identification of the pod on an FTDI device, and the two factories.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "EmulatedPods.h"
#include "core/pod/GenericPodDevice.h"
#include "core/pod/gui/PodControlPanel.h"
#include "devices/PodDeviceFactory.h"
#include "devices/PodIdentification.h"
#include "devices/PodKinds.h"
#include "devices/gui/PodControlPanelFactory.h"
#include "devices/gui/PodPanelKinds.h"
#include "support/GuiTest.h"
#include "devices/preamp/BiasSetterDAC_2610P.h"
#include "devices/preamp/ZENTH_POD.h"
#include "devices/preamp/gui/BiasSetterDAC_2610P_SettingsPanel.h"
#include "devices/preamp/gui/p5310_SettingsPanel.h"
#include "devices/preamp/gui/p5900_ControlPanel.h"
#include "devices/preamp/p5310.h"
#include "devices/preamp/p5900.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;

// Each row pairs an emulated pod kind and type number with the rate the probe opens at, and gives
// the device class, name, working rate and panel that identification and the panel factory must
// then produce.
TEST(IdentificationTest, FindsEachPodAndBuildsItsDeviceAndPanel) {
  struct Row {
    const char* what;
    PodKind kind;
    unsigned type;
    int probeRate;
    // When this is null the row expects identification to fail, and the row's remaining fields go
    // unchecked because the loop continues early.
    const std::type_info* device;  // null: no device
    const char* deviceName;
    // Compared with the baud rate the port is left at after identification, so it checks the rate
    // the device settled on rather than the probe rate.
    int workingRate;
    const std::type_info* panel;
    const char* panelName;
  };
  const Row rows[] = {
      {"5730 at 250,000", PodKind::k5730, 1, 250000, &typeid(Tamsel1740), "1740", 250000,
       &typeid(Tamsel_1740_SettingsPanel), "Tamsel_1740_SettingsPanel"},
      {"5790 at 19,200", PodKind::k5790, 14, 19200, &typeid(Rotavex), "Razoz Ivi Unit", 19200,
       &typeid(RotavexSettingsPanel), "RotavexSettingsPanel"},
      {"5790 at 250,000 does not hear", PodKind::k5790, 14, 250000, nullptr, "", 0, nullptr, ""},
      {"5310 at 250,000", PodKind::k5310, 8, 250000, &typeid(p5310), "5310", 250000, &typeid(p5310_SettingsPanel),
       "p5310_SettingsPanel"},
      {"5310 at 19,200 does not hear", PodKind::k5310, 8, 19200, nullptr, "", 0, nullptr, ""},
      {"5900 at 19,200", PodKind::k5900, 16, 19200, &typeid(p5900), "5900 Prototype", 19200,
       &typeid(p5900_ControlPanel), "p5900_ControlPanel"},
      {"2610P at 9,600", PodKind::kBiasSetter, 15, 9600, &typeid(BiasSetterDAC_2610P), "Bias Setter DAC - 2610P", 9600,
       &typeid(BiasSetterDAC_2610P_SettingsPanel), "BiasSetterDAC_2610P_SettingsPanel"},
      {"the sensor prototype, without a panel of its own", PodKind::kZenth, 13, 19200, &typeid(ZENTH_POD), "ZENTH 2",
       19200, &typeid(BlankPodControlPanel), "PodControlPanel"},
      {"an unknown type (5)", PodKind::kGeneric, 5, 19200, &typeid(GenericPodDevice), "Generic Pod", 19200,
       &typeid(BlankPodControlPanel), "PodControlPanel"},
      {"a legacy-only pod", PodKind::kLegacy, 7, 19200, &typeid(GenericLegacyPodDevice), "GenericLegacyPod", 19200,
       &typeid(BlankPodControlPanel), "PodControlPanel"},
      {"a silent pod", PodKind::kSilent, 14, 19200, nullptr, "", 0, nullptr, ""},
  };
  // A short reply timeout with one retry keeps the rows where nothing answers (the silent pod, a
  // pod probed at the wrong rate) from stalling the loop.
  PodIdentifier identifier;
  identifier.replyTimeoutMs = 150;
  identifier.retries = 1;
  // Shown once for all rows so each panel is built into a live window; it is destroyed only after
  // the loop, with events pumped so the deletion actually runs.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "identification", wxPoint(0, 0), wxSize(500, 700));
  frame->Show();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh emulated pod each row, so an open port left by one row cannot mask a closed one in
    // the next.
    EmulatedPodOnUsb pod(row.kind, row.type);
    const FTDI_ConnectionSettings settings = pod.Settings(row.probeRate);
    std::unique_ptr<PodDevice> device(identifier.Identify(&settings));
    if (!row.device) {
      EXPECT_EQ(device, nullptr);
      EXPECT_FALSE(pod.usb->IsOpen());  // the probes closed it again
      continue;
    }
    ASSERT_NE(device, nullptr);
    const PodDevice& found = *device;
    // typeid on a reference to a polymorphic object yields its dynamic type, so this checks the
    // exact class built, and a mismatch prints the mangled name.
    EXPECT_TRUE(typeid(found) == *row.device) << typeid(found).name();
    EXPECT_EQ(device->GetName(), row.deviceName);
    // The type number from the row must come back unchanged even for the generic and legacy
    // devices, for example 5 for the unknown type.
    EXPECT_EQ(device->GetKnownDeviceType(), row.type);
    // A fresh connection of its own, at its class's working rate.
    EXPECT_TRUE(pod.usb->IsOpen());
    EXPECT_EQ(pod.usb->GetLineSettings().baudRate, row.workingRate);

    // The panel is parented to the frame, so wxWidgets owns it and it is freed through Destroy,
    // not delete.
    PodControlPanel* panel = CreatePodControlPanel(frame, device.get());
    ASSERT_NE(panel, nullptr);
    const PodControlPanel& shown = *panel;
    EXPECT_TRUE(typeid(shown) == *row.panel) << typeid(shown).name();
    EXPECT_EQ(panel->GetName(), row.panelName);
    // Only the sensor prototype, unknown-type and legacy rows get the blank panel, and its fixed
    // text is checked there.
    if (auto* blank = dynamic_cast<BlankPodControlPanel*>(panel)) {
      EXPECT_EQ(blank->GetText()->GetLabel(), "Unknown Device Configuration");
    }
    panel->Destroy();  // lets go of the device before it goes
    device.reset();
    // Resetting the device is what closes its port, so the emulated USB link must now read closed.
    EXPECT_FALSE(pod.usb->IsOpen());
  }
  frame->Destroy();
  // Lets the frame's deferred destruction run before the test returns.
  jex::test::PumpEvents();
}

// The name returned by __cxa_demangle is malloc-allocated, hence std::free; when demangling fails
// the status is nonzero and the pointer null, so the mangled name is kept and free(nullptr) does
// nothing.
std::string Demangled(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string text = status == 0 && name ? name : type.name();
  std::free(name);
  return text;
}

// The table of kinds and the table of panels agree with each other and with
// what the factories build.
TEST(IdentificationTest, EveryKindBuildsItsClassAtItsRateAndItsPanel) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "kinds");
  // Holds the type numbers seen so far; insert's second member is false for a duplicate, which
  // fails the check.
  std::set<int> types;
  for (const PodKindDescriptor& kind : PodKinds()) {
    SCOPED_TRACE(kind.name);
    EXPECT_TRUE(types.insert(kind.type).second) << "type listed twice";
    // Every listed kind must be buildable from its type number alone, with no connection attached.
    std::unique_ptr<PodDevice> device(CreatePodDevice(kind.type));
    ASSERT_NE(device, nullptr);
    const PodDevice& built = *device;
    EXPECT_EQ(Demangled(typeid(built)), kind.className);
    EXPECT_EQ(device->GetKnownDeviceType(), kind.type);
    EXPECT_EQ(device->GetConnection(), nullptr);
    EXPECT_EQ(PodWorkingBaudRate(kind.type), kind.workingBaudRate);
    if (FindPodPanelKind(kind.type)) {
      PodControlPanel* panel = CreatePodControlPanel(frame, device.get());
      EXPECT_EQ(dynamic_cast<BlankPodControlPanel*>(panel), nullptr);
      panel->Destroy();
      // The panel is gone before this iteration's device is released at the end of the loop body.
      jex::test::PumpEvents();
    }
  }
  for (const PodPanelKindDescriptor& panel : PodPanelKinds()) {
    // Every panel entry must name a listed kind.
    EXPECT_NE(FindPodKind(panel.type), nullptr) << "a panel for type " << panel.type << " without a kind";
    // A device of another class under that type gets no panel of the kind.
    GenericPodDevice stranger("Generic Pod");
    stranger.SetDeviceType(panel.type);
    // The maker must refuse a GenericPodDevice even under its own type, so a panel is chosen by
    // device class and not by type number alone.
    EXPECT_EQ(panel.make(frame, &stranger), nullptr);
  }
  frame->Destroy();
  jex::test::PumpEvents();
}

TEST(IdentificationTest, FactoryEdges) {
  // Type 0 builds nothing, while type 25 below builds a device that is a GenericPodDevice and not
  // legacy.
  EXPECT_EQ(CreatePodDevice(0), nullptr);
  std::unique_ptr<PodDevice> legacy(CreateGenericLegacyPodDevice());
  EXPECT_EQ(legacy->GetName(), "GenericLegacyPod");
  EXPECT_TRUE(legacy->IsLegacy());
  EXPECT_EQ(legacy->GetConnection(), nullptr);
  std::unique_ptr<PodDevice> generic(CreatePodDevice(25));
  EXPECT_NE(dynamic_cast<GenericPodDevice*>(generic.get()), nullptr);
  EXPECT_FALSE(generic->IsLegacy());

  auto* frame = new wxFrame(nullptr, wxID_ANY, "factory");
  // Without a parent no panel is made, yet with a parent and no device the factory still returns
  // the blank panel, in state 0.
  EXPECT_EQ(CreatePodControlPanel(nullptr, generic.get()), nullptr);
  auto* blank = dynamic_cast<BlankPodControlPanel*>(CreatePodControlPanel(frame, nullptr));
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->GetText()->GetLabel(), "Unknown Device Configuration");
  EXPECT_EQ(blank->GetState(), 0);
  frame->Destroy();
  jex::test::PumpEvents();

  // Missing settings, or a device that is not there.
  EXPECT_EQ(IdentifyPodDevice(nullptr), nullptr);
  const FTDI_ConnectionSettings nowhere("No Such Device", "000", 19200);
  EXPECT_EQ(IdentifyPodDevice(&nowhere), nullptr);
}

}  // namespace
