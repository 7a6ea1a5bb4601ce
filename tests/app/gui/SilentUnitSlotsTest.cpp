// The new-experiment dialog's unit slots with units that do not answer: a
// pick never waits for the pod on the window's thread (the waited pod calls
// made there are counted by the pod layer), the slot shows it is busy, and
// what the user does meanwhile (another pick, OK, Cancel, closing the
// dialog) drops the answer that comes late.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include "app/gui/DialogTestSupport.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/UnitSlot.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/pod/PodWaitWatch.h"
#include "devices/EmulatedPods.h"
#include "storage/edf/gui/EDFSettingsPanel.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"
#include "support/TestPaths.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;
using namespace dialogtest;

class SilentUnitSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = new NewExperimentDialog(nullptr);
    // Only an answer, a cancel or a new pick ends these waits.
    dialog_->identifier.replyTimeoutMs = 120000;
    dialog_->identifier.retries = 0;
    dialog_->Move(0, 0);
    ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
    jex::test::PumpEvents();
    PodWaitWatch::Clear();
    PodWaitWatch::WatchThread(std::this_thread::get_id());
  }
  void TearDown() override {
    PodWaitWatch::WatchThread(std::thread::id());
    if (dialog_) dialog_->Destroy();
    jex::test::PumpEvents();
  }

  // Selects the pod's line as a click does; the dialog handles it before this returns.
  static void PickNow(UnitSlot& slot, const EmulatedPodOnUsb& pod) {
    slot.Refresh();
    // A list that just took the focus takes a selection for no pick: the user clicks later.
    jex::test::PumpEvents();
    FTDI_USB_ConnectionList* list = slot.GetList();
    const int line = list->FindString(wxString::FromUTF8(pod.ListLine()), true);
    ASSERT_NE(line, wxNOT_FOUND);
    list->SetSelection(line);
    wxCommandEvent chosen(wxEVT_LISTBOX, list->GetId());
    chosen.SetEventObject(list);
    chosen.SetInt(line);
    list->GetEventHandler()->ProcessEvent(chosen);
  }
  // The window goes on while the pod has not answered: an event posted now
  // is handled while the slot still identifies, and the slot says so.
  static void ExpectResponsiveWhileIdentifying(UnitSlot& slot) {
    bool handled = false, identifying = false;
    wxTheApp->CallAfter([&] {
      handled = true;
      identifying = slot.IsIdentifying();
    });
    EXPECT_TRUE(jex::test::PumpUntil([&] { return handled; }));
    EXPECT_TRUE(identifying) << "the pick waited for the pod";
    EXPECT_TRUE(slot.GetStatusLine()->GetLabel().StartsWith("Identifying ")) << slot.GetStatusLine()->GetLabel();
    EXPECT_FALSE(slot.GetRefreshButton()->IsEnabled());
  }
  static void Settle(UnitSlot& slot) {
    ASSERT_TRUE(jex::test::PumpUntil([&] { return !slot.IsIdentifying(); }, 120000));
    jex::test::PumpEvents();
  }
  static void ExpectNoWaitOnTheWindowsThread() {
    for (const PodWaitRecord& wait : PodWaitWatch::Records())
      ADD_FAILURE() << "the window's thread waited for the reply to command " << wait.commandId;
  }

  NewExperimentDialog* dialog_ = nullptr;
};

TEST_F(SilentUnitSlotsTest, PickingAUnitThatDoesNotAnswerLeavesTheWindowFree) {
  struct Case {
    const char* what;
    PodKind kind;
    bool deprivationPage;
    bool silentAfterIdentifying;  // answers what it is, then nothing: held otherwise
    const char* refusal;          // the end of the message; null: the unit is held
  };
  const Case cases[] = {
      {"a silent 5730", PodKind::k5730, false, false, nullptr},
      {"a silent 5790", PodKind::k5790, true, false, nullptr},
      {"a 5730 on the 5790 page", PodKind::k5730, true, false, " does not answer as a 5790 deprivation unit at 19200 baud."},
      {"a 5790 silent once identified", PodKind::k5790, true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedPodOnUsb pod(c.kind);
    UnitSlot& slot = c.deprivationPage ? dialog_->DeprivationSlotForTesting() : dialog_->AcquisitionSlotForTesting();
    dialog_->GetNotebookForTesting()->SetSelection(c.deprivationPage ? 2 : 1);
    // A 5730 asked at the 5790's rate never answers: the wait is the
    // identifier's own, which the test ends with Cancel.
    const bool answersNever = c.refusal != nullptr;
    if (c.silentAfterIdentifying) {
      pod.emulated->RefuseNext("GetMode", -1);
    } else if (!answersNever) {
      pod.emulated->Hold(true);
    }
    jex::test::MessageBoxRecorder boxes;
    PickNow(slot, pod);
    ExpectResponsiveWhileIdentifying(slot);
    if (c.kind == PodKind::k5790 && !c.silentAfterIdentifying) {
      // What the user sees meanwhile: the slot names the device it identifies.
      wxStaticText* status = slot.GetStatusLine();
      ASSERT_TRUE(status->IsShownOnScreen());
      dialog_->Update();
      const std::string path = jex::test::SaveScreenshot(dialog_, "new_experiment_dialog_identifying");
      EXPECT_TRUE(jex::test::IsPictureOf(path, dialog_));
      const wxRect line(status->GetScreenPosition() - dialog_->GetScreenPosition(), status->GetSize());
      EXPECT_TRUE(jex::test::ShowsColourIn(path, line, status->GetForegroundColour(), 60));
    }
    if (answersNever) {
      Click(OwnChild(dialog_, wxID_CANCEL));
      jex::test::PumpEvents();
      EXPECT_FALSE(slot.IsIdentifying());
      ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
      // Asked again with the dialog's own waits, it is refused as before.
      dialog_->identifier.replyTimeoutMs = 200;
      PickNow(slot, pod);
      dialog_->identifier.replyTimeoutMs = 120000;
    } else if (!c.silentAfterIdentifying) {
      pod.emulated->Hold(false);
    }
    Settle(slot);
    if (c.refusal) {
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].message, wxString::FromUTF8(pod.ListLine()) + c.refusal);
      EXPECT_EQ(slot.GetUnit(), nullptr);
    } else {
      EXPECT_TRUE(boxes.shown().empty());
      ASSERT_NE(slot.GetUnit(), nullptr);
      EXPECT_EQ(slot.GetLabel()->GetLabel(), "Connected to " + wxString::FromUTF8(pod.ListLine()));
    }
    EXPECT_TRUE(slot.GetStatusLine()->GetLabel().empty());
    EXPECT_TRUE(slot.GetRefreshButton()->IsEnabled());
    slot.Release();
  }
  ExpectNoWaitOnTheWindowsThread();
}

TEST_F(SilentUnitSlotsTest, AnotherPickOkCancelAndTheDialogsEndDropTheLateAnswer) {
  EmulatedPodOnUsb silent(PodKind::k5790), answering(PodKind::k5790), mouse(PodKind::k5730);
  UnitSlot& slot = dialog_->DeprivationSlotForTesting();
  jex::test::MessageBoxRecorder boxes;

  // Another pick: the one before is dropped, its answer never arrives.
  silent.emulated->Hold(true);
  PickNow(slot, silent);
  ASSERT_TRUE(slot.IsIdentifying());
  PickNow(slot, answering);
  Settle(slot);
  ASSERT_NE(slot.GetUnit(), nullptr);
  EXPECT_EQ(slot.GetLabel()->GetLabel(), "Connected to " + wxString::FromUTF8(answering.ListLine()));
  PodDevice* held = slot.GetUnit();
  silent.emulated->Hold(false);
  jex::test::PumpEvents(300);
  EXPECT_EQ(slot.GetUnit(), held);
  EXPECT_FALSE(silent.usb->IsOpen());

  // OK while a unit is being identified waits for it, with a message.
  dialog_->AcquisitionSlotForTesting().Refresh();
  PickLine(dialog_->AcquisitionSlotForTesting().GetList(), mouse.ListLine());
  silent.emulated->Hold(true);
  PickNow(slot, silent);
  Click(OwnChild(dialog_, wxID_OK));
  jex::test::PumpEvents();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message,
            "The 5790 deprivation unit is still being identified: press OK once it is done.");
  EXPECT_TRUE(dialog_->IsShown());
  // Cancel drops it: the slot keeps the unit it held, and its list shows
  // that unit's line again, so that a click on the dropped one picks it.
  Click(OwnChild(dialog_, wxID_CANCEL));
  jex::test::PumpEvents();
  EXPECT_FALSE(slot.IsIdentifying());
  const int line = slot.GetList()->GetSelection();
  EXPECT_EQ(line == wxNOT_FOUND ? std::string() : slot.GetList()->GetString(static_cast<unsigned>(line)).utf8_string(),
            answering.ListLine());
  silent.emulated->Hold(false);
  jex::test::PumpEvents(300);
  EXPECT_EQ(slot.GetUnit(), held);
  EXPECT_FALSE(silent.usb->IsOpen());

  // The dialog goes while a pick is on its way: nothing reaches it afterwards.
  ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
  silent.emulated->Hold(true);
  PickNow(slot, silent);
  dialog_->Destroy();
  dialog_ = nullptr;
  jex::test::PumpEvents();
  silent.emulated->Hold(false);
  jex::test::PumpEvents(300);
  EXPECT_FALSE(silent.usb->IsOpen());
  EXPECT_FALSE(answering.usb->IsOpen());
  EXPECT_EQ(boxes.shown().size(), 1u);
  ExpectNoWaitOnTheWindowsThread();
}

// OK sends the 5730 its settings first; a unit picked meanwhile and still
// being identified when the 5730 took them is waited for as one picked
// before OK: the experiment never starts with the unit held before.
TEST_F(SilentUnitSlotsTest, APickWhileThe5730TakesItsSettingsIsNotDroppedByOk) {
  EmulatedPodOnUsb mouse(PodKind::k5730), before(PodKind::k5790), picked(PodKind::k5790);
  jex::test::TempDir dir;
  UnitSlot& slot = dialog_->DeprivationSlotForTesting();
  dialog_->AcquisitionSlotForTesting().Refresh();
  slot.Refresh();
  PickLine(dialog_->AcquisitionSlotForTesting().GetList(), mouse.ListLine());
  PickLine(slot.GetList(), before.ListLine());
  ASSERT_NE(slot.GetUnit(), nullptr);
  dialog_->GetEDFSettingsPanelForTesting()->SetFileName(wxString::FromUTF8(dir.File("run.edf")));
  dialog_->GetAcquisitionUnit()->GetPacketEngine()->replyTimeout = 120000;
  jex::test::MessageBoxRecorder boxes;

  // The 5730 is slow to take its settings; the user picks another 5790 meanwhile.
  mouse.emulated->Hold(true);
  Click(OwnChild(dialog_, wxID_OK));
  ASSERT_TRUE(dialog_->GetAcquisitionPanelForTesting()->IsBusy());
  picked.emulated->Hold(true);
  PickNow(slot, picked);
  ASSERT_TRUE(slot.IsIdentifying());
  mouse.emulated->Hold(false);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !dialog_->GetAcquisitionPanelForTesting()->IsBusy(); }, 120000));
  jex::test::PumpEvents();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message,
            "The 5790 deprivation unit is still being identified: press OK once it is done.");
  EXPECT_EQ(dialog_->GetReturnCode(), 0);
  EXPECT_TRUE(dialog_->IsShown());
  EXPECT_TRUE(slot.IsIdentifying());

  // Once it is identified and read, OK starts with it.
  picked.emulated->Hold(false);
  Settle(slot);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !dialog_->GetDeprivationPanelForTesting()->IsBusy(); }, 120000));
  EXPECT_EQ(slot.GetLabel()->GetLabel(), "Connected to " + wxString::FromUTF8(picked.ListLine()));
  PressOk(dialog_);
  EXPECT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(dialog_->GetReturnCode(), wxID_OK);
  EXPECT_NE(dialog_->TakeAcquisitionUnit(), nullptr);
  PodDevicePtr<Rotavex> deprivation = dialog_->TakeDeprivationUnit();
  ASSERT_NE(deprivation, nullptr);
  EXPECT_TRUE(picked.usb->IsOpen());
  EXPECT_FALSE(before.usb->IsOpen());
  ExpectNoWaitOnTheWindowsThread();
}

}  // namespace
