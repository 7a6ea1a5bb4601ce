// The settings-panel factory and its table of panels.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "core/pod/GenericPodDevice.h"
#include "core/pod/gui/PodControlPanel.h"
#include "devices/PodDeviceFactory.h"
#include "devices/PodKinds.h"
#include "devices/gui/PodControlPanelFactory.h"
#include "devices/gui/PodPanelKinds.h"
#include "devices/preamp/gui/BiasSetterDAC_2610P_SettingsPanel.h"
#include "devices/preamp/gui/p5310_SettingsPanel.h"
#include "devices/preamp/gui/p5900_ControlPanel.h"
#include "devices/rf/gui/p5463_SettingsPanel.h"
#include "support/GuiTest.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"

namespace {

// Each test gets its own 500x700 frame; TearDown destroys it and pumps events so every panel built
// under it is deleted before the next test.
class PanelFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { frame_ = new wxFrame(nullptr, wxID_ANY, "panels", wxPoint(0, 0), wxSize(500, 700)); }
  void TearDown() override {
    frame_->Destroy();
    jex::test::PumpEvents();
  }
  wxFrame* frame_ = nullptr;
};

TEST_F(PanelFactoryTest, EachTypeGetsItsPanelOrTheBlankOne) {
  struct Row {
    unsigned type;
    const std::type_info* panel;
    const char* panelName;
  };
  // Type 25's panel name differs from its class name, so the two are checked separately; types 13
  // and 5 fall back to the blank panel.
  const Row rows[] = {
      {1, &typeid(Tamsel_1740_SettingsPanel), "Tamsel_1740_SettingsPanel"},
      {14, &typeid(RotavexSettingsPanel), "RotavexSettingsPanel"},
      {25, &typeid(p5463_SettingsPanel), "Wireless EEG/EMG/BIO Settings Panel"},
      {8, &typeid(p5310_SettingsPanel), "p5310_SettingsPanel"},
      {15, &typeid(BiasSetterDAC_2610P_SettingsPanel), "BiasSetterDAC_2610P_SettingsPanel"},
      {16, &typeid(p5900_ControlPanel), "p5900_ControlPanel"},
      {13, &typeid(BlankPodControlPanel), "PodControlPanel"},  // the sensor prototype has none
      {5, &typeid(BlankPodControlPanel), "PodControlPanel"},
  };
  // Message boxes are recorded instead of shown, so none blocks the loop.
  jex::test::MessageBoxRecorder boxes;  // panels of devices without a link may say so
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    // The owning pointer frees the device at the end of the iteration, after its panel is
    // destroyed and events are pumped.
    PodDevicePtr<> device(CreatePodDevice(static_cast<int>(row.type)));
    ASSERT_NE(device, nullptr);
    PodControlPanel* panel = CreatePodControlPanel(frame_, device.get());
    ASSERT_NE(panel, nullptr);
    const PodControlPanel& shown = *panel;
    EXPECT_TRUE(typeid(shown) == *row.panel) << typeid(shown).name();
    EXPECT_EQ(panel->GetName(), row.panelName);
    if (auto* blank = dynamic_cast<BlankPodControlPanel*>(panel)) {
      EXPECT_EQ(blank->GetText()->GetLabel(), "Unknown Device Configuration");
    }
    panel->Destroy();  // lets go of the device before it goes
    // Runs the panel's deferred deletion now, while the device it refers to still exists.
    jex::test::PumpEvents();
  }
}

// The table of panels agrees with the table of kinds.
TEST_F(PanelFactoryTest, EveryPanelBelongsToAKindAndRefusesOtherClasses) {
  // For each panel entry: the entry must have a matching kind, its maker must turn down a device
  // of the wrong class, and the factory must then fall back to the blank panel.
  for (const PodPanelKindDescriptor& panel : PodPanelKinds()) {
    EXPECT_NE(FindPodKind(panel.type), nullptr) << "a panel for type " << panel.type << " without a kind";
    // A device of another class under that type gets no panel of the kind.
    const PodDevicePtr<GenericPodDevice> strangerOwner = MakePodDevice<GenericPodDevice>("Generic Pod");
    GenericPodDevice& stranger = *strangerOwner;
    stranger.SetDeviceType(panel.type);
    EXPECT_EQ(panel.make(frame_, &stranger), nullptr);
    // Even when the table's maker refuses, CreatePodControlPanel still returns a panel, the blank
    // one.
    auto* blank = dynamic_cast<BlankPodControlPanel*>(CreatePodControlPanel(frame_, &stranger));
    ASSERT_NE(blank, nullptr);
    blank->Destroy();
  }
}

TEST_F(PanelFactoryTest, Edges) {
  // With a null parent no panel is made, even for a real device.
  PodDevicePtr<> generic(CreatePodDevice(99));
  EXPECT_EQ(CreatePodControlPanel(nullptr, generic.get()), nullptr);
  // A null device with a valid parent gets the blank panel with its fixed text and state 0.
  auto* blank = dynamic_cast<BlankPodControlPanel*>(CreatePodControlPanel(frame_, nullptr));
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->GetText()->GetLabel(), "Unknown Device Configuration");
  EXPECT_EQ(blank->GetState(), 0);
}

}  // namespace
