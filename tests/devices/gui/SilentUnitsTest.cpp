// With every kind of unit held silent, no window waits for one: opening and
// using each unit's settings panel and the pod pages returns at once, and an
// event posted meanwhile is handled before the unit is let to answer. The
// waited pod calls made on the GUI thread are counted by the pod layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/pod/AsyncPod.h"
#include "core/pod/PodDevice.h"
#include "core/pod/PodWaitWatch.h"
#include "core/pod/gui/PanelProcedures.h"
#include "devices/EmulatedPods.h"
#include "devices/PodIdentification.h"
#include "devices/gui/PodControlPanelFactory.h"
#include "devices/gui/PodSelectUSBPanel.h"
#include "devices/preamp/gui/BiasSetterDAC_2610P_SettingsPanel.h"
#include "devices/preamp/gui/p5310_AdvancedPanel.h"
#include "devices/preamp/gui/p5310_ChannelPanel.h"
#include "devices/preamp/gui/p5310_SettingsPanel.h"
#include "devices/preamp/gui/p5900_ControlPanel.h"
#include "devices/rf/gui/p5463_PodConfigPanel.h"
#include "devices/rf/gui/p5463_SettingsPanel.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;

// Waited calls allowed on the GUI thread, by command id: none. Any other
// waited call there, or one that could wait longer than one reply
// time-out, fails the test.
const std::vector<uint16_t> kAllowedWaits = {};

// A control's event as the toolkit hands it over; nothing is waited for.
void Fire(wxWindow* control, wxEventType type) {
  ASSERT_NE(control, nullptr);
  wxCommandEvent event(type, control->GetId());
  event.SetEventObject(control);
  control->GetEventHandler()->ProcessEvent(event);
}

// What a user does on a kind's panel.
struct Kind {
  const char* name;
  PodKind pod;
  int baudRate;  // the rate the pod answers at
  std::function<void(PodControlPanel*)> use;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"5730", PodKind::k5730, 250000,
       [](PodControlPanel* panel) {
         auto* tamsel = dynamic_cast<Tamsel_1740_SettingsPanel*>(panel);
         ASSERT_NE(tamsel, nullptr);
         tamsel->GetTtlOutBoxForTesting()->SetValue(true);
         Fire(tamsel->GetTtlOutBoxForTesting(), wxEVT_CHECKBOX);
       }},
      {"5790", PodKind::k5790, 19200,
       [](PodControlPanel* panel) {
         Fire(panel->FindWindow(RotavexSettingsPanel::kMotorButtonId), wxEVT_BUTTON);
         Fire(panel->FindWindow(RotavexSettingsPanel::kUpdateModeId), wxEVT_BUTTON);
       }},
      {"5310", PodKind::k5310, 250000,
       [](PodControlPanel* panel) {
         auto* preamp = dynamic_cast<p5310_SettingsPanel*>(panel);
         ASSERT_NE(preamp, nullptr);
         Fire(panel->FindWindow(p5310_SettingsPanel::kCheckPreampId), wxEVT_BUTTON);
         p5310_AdvancedPanel* advanced = preamp->GetAdvancedDialogForTesting()->GetAdvancedPanel();
         Fire(advanced->FindWindow(p5310_AdvancedPanel::kGetAdId), wxEVT_BUTTON);
       }},
      {"5900", PodKind::k5900, 19200,
       [](PodControlPanel* panel) { Fire(panel->FindWindow(p5900_ControlPanel::kMeasureCurrentId), wxEVT_BUTTON); }},
      {"2610P", PodKind::kBiasSetter, 9600,
       [](PodControlPanel* panel) {
         Fire(panel->FindWindow(BiasSetterDAC_2610P_SettingsPanel::kGetTypeId), wxEVT_BUTTON);
       }},
      {"5463", PodKind::k5463Eu, 230400,
       [](PodControlPanel* panel) {
         auto* receiver = dynamic_cast<p5463_SettingsPanel*>(panel);
         ASSERT_NE(receiver, nullptr);
         p5463_PodConfigPanel* config = receiver->GetConfigPanelForTesting();
         Fire(config->FindWindow(p5463_PodConfigPanel::kChannelClearAId), wxEVT_BUTTON);
         Fire(config->GetConnectButtonForTesting(), wxEVT_BUTTON);
       }},
      {"ZENTH", PodKind::kZenth, 19200, [](PodControlPanel*) {}},
  };
  return kinds;
}

class SilentUnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "silent units", wxPoint(0, 0), wxSize(900, 760));
    frame_->Show();
    jex::test::PumpEvents();
  }
  void TearDown() override {
    PodWaitWatch::WatchThread(std::thread::id());
    frame_->Destroy();
    jex::test::PumpEvents();
  }

  // The device of an answering pod, as the application opens it; its waits
  // then last far longer than the test holds it, so only the pod's answer
  // ends them.
  static PodDevicePtr<> Open(const EmulatedPodOnUsb& pod, int baudRate) {
    PodIdentifier identifier;
    identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
    PodDevicePtr<> device = OpenIdentifiedPod(identifier, pod.Settings(baudRate));
    if (!device) return nullptr;
    device->SetPingEnabled(false);
    device->GetPacketEngine()->replyTimeout = 30000;
    device->GetPacketEngine()->retries = 0;
    return device;
  }

  // The window goes on while the held unit has not answered: an event posted
  // now is handled, and whatever the panels started still waits.
  static void ExpectResponsiveWhileHeld(const std::string& what) {
    bool handled = false;
    wxTheApp->CallAfter([&handled] { handled = true; });
    EXPECT_TRUE(jex::test::PumpUntil([&handled] { return handled; })) << what;
    EXPECT_TRUE(PanelProcedures::AnyBusy()) << what;
  }
  // A picture of the panel while it waits: a status line names what runs
  // and is drawn in its colour.
  static void ExpectBusyPicture(wxWindow* panel, const std::string& name) {
    std::vector<wxStaticText*> shown;
    std::function<void(wxWindow*)> collect = [&](wxWindow* window) {
      auto* text = dynamic_cast<wxStaticText*>(window);
      if (text && text->GetName() == "procedureStatus" && text->IsShownOnScreen() && !text->GetLabel().empty())
        shown.push_back(text);
      for (wxWindow* child : window->GetChildren()) collect(child);
    };
    collect(panel);
    ASSERT_FALSE(shown.empty()) << name << ": no status line tells what runs";
    panel->Update();
    const std::string path = jex::test::SaveScreenshot(panel, "busy_" + name);
    EXPECT_TRUE(jex::test::IsPictureOf(path, panel));
    const wxRect line(panel->ScreenToClient(shown.front()->GetScreenPosition()), shown.front()->GetSize());
    EXPECT_TRUE(jex::test::ShowsColourIn(path, line, shown.front()->GetForegroundColour(), 60)) << name;
  }
  static void Settle() {
    ASSERT_TRUE(jex::test::PumpUntil([] { return !PanelProcedures::AnyBusy(); }, 120000));
  }
  static void ExpectNoLongWaitOnTheGuiThread() {
    for (const PodWaitRecord& wait : PodWaitWatch::Records()) {
      const bool allowed = std::find(kAllowedWaits.begin(), kAllowedWaits.end(), wait.commandId) != kAllowedWaits.end();
      EXPECT_TRUE(allowed) << "command " << wait.commandId << " waited on the GUI thread";
    }
  }

  wxFrame* frame_ = nullptr;
};

TEST_F(SilentUnitsTest, NoSettingsPanelWaitsForItsUnit) {
  jex::test::MessageBoxRecorder boxes;  // failures told once the units answer
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    EmulatedPodOnUsb pod(kind.pod);
    PodDevicePtr<> device = Open(pod, kind.baudRate);
    ASSERT_NE(device, nullptr);
    PodWaitWatch::Clear();
    PodWaitWatch::WatchThread(std::this_thread::get_id());

    pod.emulated->Hold(true);
    PodControlPanel* panel = CreatePodControlPanel(frame_, device.get());
    ASSERT_NE(panel, nullptr);
    frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
    frame_->GetSizer()->Add(panel, 1, wxEXPAND);
    frame_->Layout();
    if (kind.pod != PodKind::kZenth) ExpectResponsiveWhileHeld(std::string(kind.name) + " opened");
    kind.use(panel);
    if (kind.pod != PodKind::kZenth) {
      ExpectResponsiveWhileHeld(std::string(kind.name) + " used");
      ExpectBusyPicture(panel, kind.name);
    }
    EXPECT_TRUE(pod.emulated->IsHeld());

    pod.emulated->Hold(false);
    Settle();
    PodWaitWatch::WatchThread(std::thread::id());
    ExpectNoLongWaitOnTheGuiThread();
    panel->Destroy();
    jex::test::PumpEvents();
  }
}

TEST_F(SilentUnitsTest, PickingAPodDoesNotWaitForIt) {
  EmulatedPodOnUsb pod(PodKind::k5790);
  auto* select =
      new PodSelectUSBPanel(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "PodSelectUSBPanel");
  select->identifier.replyTimeoutMs = 30000;
  select->identifier.retries = 0;
  FTDI_USB_ConnectionList* list = select->GetList();
  list->RefreshList("*");
  const int line = list->FindString(wxString::FromUTF8(pod.ListLine()));
  ASSERT_NE(line, wxNOT_FOUND);
  PodWaitWatch::Clear();
  PodWaitWatch::WatchThread(std::this_thread::get_id());

  pod.emulated->Hold(true);
  list->SetSelection(line);
  wxCommandEvent chosen(wxEVT_LISTBOX, PodSelectUSBPanel::kListId);
  chosen.SetEventObject(list);
  chosen.SetInt(line);
  list->GetEventHandler()->ProcessEvent(chosen);
  ExpectResponsiveWhileHeld("pod picked");
  EXPECT_EQ(select->GetDevice(), nullptr);

  pod.emulated->Hold(false);
  Settle();
  EXPECT_NE(dynamic_cast<RotavexSettingsPanel*>(select->GetDevicePanelForTesting()), nullptr);
  PodWaitWatch::WatchThread(std::thread::id());
  ExpectNoLongWaitOnTheGuiThread();
}

}  // namespace
