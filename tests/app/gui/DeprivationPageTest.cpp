// The 5790's page in a running experiment after the unit was silent: it
// shows what the unit holds once the unit answers again, and reading it
// back never holds up the end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "app/engine/ExperimentEngine.h"
#include "app/gui/DialogTestSupport.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/SleepDepFrame.h"
#include "app/gui/UnitSlot.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/PopoutNotebook.h"
#include "core/widgets/RadioButtons.h"
#include "devices/EmulatedPods.h"
#include "platform/modal/ModalSeam.h"
#include "storage/edf/gui/EDFSettingsPanel.h"
#include "support/HandClick.h"
#include "support/SpinTyping.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "units/Rotavex.h"
#include "units/gui/RotavexSettingsPanel.h"

// After every wx header: X11 defines macros that they use as names.
#include <X11/keysym.h>

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;
using namespace dialogtest;
using namespace std::chrono_literals;

// A run through New Experiment on an emulated 5730 and 5790, on the 5790's page.
class DeprivationPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new SleepDep_wxFrame();
    frame_->Show();
    jex::test::PumpEvents();
    NewExperimentDialog* dialog = frame_->GetNewExperimentDialog();
    dialog->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
    jex::modal::SetShowModalHandler([this, dialog](wxDialog* shown) -> int {
      if (shown != dialog) return wxID_CANCEL;
      PickLine(dialog->AcquisitionSlotForTesting().GetList(), mouse_.ListLine());
      PickLine(dialog->DeprivationSlotForTesting().GetList(), rotor_.ListLine());
      EDFSettingsPanel* file = dialog->GetEDFSettingsPanelForTesting();
      file->GetFileControl()->GetTextCtrl()->SetValue(wxString::FromUTF8(dir_.File("run.edf")));
      file->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("1");
      PressOk(dialog);
      return dialog->GetReturnCode();
    });
    MenuCommand(frame_, frame::kNewExperimentId);
    ASSERT_TRUE(frame_->GetEngine().IsRunning());
    ASSERT_NE(Panel()->GetDevice(), nullptr);
    frame_->GetWindows().notebook->GetNotebook()->SetSelection(2);
    frame_->GetWindows().controlNotebook->SetSelection(0);  // "Motor Control"
    frame_->Raise();
    ASSERT_TRUE(jex::test::PumpUntil([&] { return !Panel()->IsBusy(); }));
  }
  void TearDown() override {
    jex::modal::SetShowModalHandler(nullptr);
    if (frame_) frame_->Destroy();
    jex::test::PumpEvents();
  }
  RotavexSettingsPanel* Panel() const { return frame_->GetWindows().deprivationPanel; }
  podsim::EmulatedPod& Pod() { return rotor_.deprivation->GetPod(); }
  std::string Status() const { return Panel()->GetProcedures().GetStatusLine()->GetLabel().utf8_string(); }
  // The motor mode chosen by a click on its button.
  void ChooseMode(int id) {
    for (const RadioEntry& entry : frame_->GetWindows().modeSelector->GetEntries()) {
      if (entry.id != id) continue;
      ASSERT_TRUE(ClickInView(entry.button));
    }
    ASSERT_TRUE(jex::test::PumpUntil([&] { return frame_->GetEngine().GetMotorMode() == id; }));
  }
  // A reverse time typed and taken (Enter) on the 5790's page.
  void TypeReverseTime(const std::string& digits) {
    wxSpinCtrl* spin = Panel()->GetReverseBaseSpinForTesting();
    ASSERT_TRUE(jex::test::ClickIntoText(spin));
    ASSERT_TRUE(jex::test::KeyInto(spin, XK_End));
    for (size_t n = jex::test::TextOf(spin).size(); n > 0; --n) ASSERT_TRUE(jex::test::KeyInto(spin, XK_BackSpace));
    for (char digit : digits) ASSERT_TRUE(jex::test::KeyInto(spin, XK_0 + static_cast<unsigned long>(digit - '0')));
    ASSERT_TRUE(jex::test::KeyInto(spin, XK_Return));
  }

  jex::test::TempDir dir_;
  EmulatedPodOnUsb mouse_{PodKind::k5730};
  EmulatedPodOnUsb rotor_{PodKind::k5790};
  SleepDep_wxFrame* frame_ = nullptr;
};

// "User Set" while the 5790 is stalled: the engine's mode commands go
// unanswered, the unit takes them once it goes on, and the page shows the
// mode it then holds.
TEST_F(DeprivationPageTest, AModeTheEngineSentDuringAStallIsShownOnceTheUnitTookIt) {
  ASSERT_EQ(Panel()->GetModeChoiceForTesting()->GetSelection(), RotavexSettingsPanel::kPcControlMode);
  const int modes = Pod().CountReceived("SetMode");
  Pod().Hold(true);
  ASSERT_NO_FATAL_FAILURE(ChooseMode(frame::kUserSetId));
  // PC control, waited for and sent again, then Manual, not waited for.
  ASSERT_TRUE(Pod().WaitForReceived("SetMode", modes + 5, 60s));
  Pod().Hold(false);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return rotor_.deprivation->GetMotor().mode == 0; }));
  ASSERT_TRUE(jex::test::PumpUntil(
      [&] { return Panel()->GetModeChoiceForTesting()->GetSelection() == RotavexSettingsPanel::kManualMode; }))
      << "the page kept showing PC Control";
  EXPECT_EQ(Panel()->GetMode(), RotavexSettingsPanel::kManualMode);
}

// A unit that answers the first reading back and then falls silent: End
// goes on at once, and the unit got nothing but readings from the page.
TEST_F(DeprivationPageTest, EndDuringAReadBackDoesNotWaitForIt) {
  ASSERT_NO_FATAL_FAILURE(ChooseMode(frame::kUserSetId));  // the engine sends nothing more
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !Panel()->IsBusy(); }));
  Rotavex* unit = Panel()->GetDevice();
  // Not answered: the reverse time may be taken later, so it is read back.
  Pod().Hold(true);
  ASSERT_NO_FATAL_FAILURE(TypeReverseTime("44"));
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !Panel()->IsBusy(); }, 60000));
  // The second reading is never answered, and waited for far beyond the test's bound.
  unit->GetPacketEngine()->replyTimeout = 600000;
  Pod().RefuseNext("GetMode", -1);
  Pod().ClearReceived();
  Pod().Hold(false);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return Pod().CountReceived("GetMode") >= 1; }, 60000)) << "not read back";
  // The end's own waits as built: the motor off is answered within them.
  unit->GetPacketEngine()->replyTimeout = Rotavex::kReplyTimeoutMs;
  const std::vector<std::string> beforeEnd = Pod().ReceivedNames();
  frame_->EndExperiment("End Experiment");
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !frame_->IsStartingOrEnding() && !frame_->GetEngine().IsRunning(); },
                                   60000))
      << "the end waited for the read-back";
  for (const std::string& name : beforeEnd) EXPECT_EQ(name.rfind("Get", 0), 0u) << name << " sent by the read-back";
  EXPECT_EQ(rotor_.deprivation->GetMotor().state, 0);
}

}  // namespace
