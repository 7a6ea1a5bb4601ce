// The playback dialog over emulated units: the video switch, the 5790 it
// hands over, and the pods it refuses.
#include <gtest/gtest.h>

#include <memory>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/gui/DialogTestSupport.h"
#include "app/gui/PlaybackDialog.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/widgets/FilePickers.h"
#include "devices/EmulatedPods.h"
#include "devices/gui/PodSelectUSBPanel.h"
#include "support/Wait.h"

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;
using namespace dialogtest;

class PlaybackDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = new PlaybackDialog(nullptr);
    dialog_->GetPodPanelForTesting()->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
    dialog_->GetPodPanelForTesting()->identifier.retries = 1;
    dialog_->Move(0, 0);
    ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
    jex::test::PumpEvents();
  }
  void TearDown() override {
    if (dialog_) dialog_->Destroy();
    jex::test::PumpEvents();
  }

  void Pick(const EmulatedPodOnUsb& pod) {
    FTDI_USB_ConnectionList* list = dialog_->GetPodPanelForTesting()->GetList();
    list->RefreshList("*");
    PickLine(list, pod.ListLine());
  }
  wxString PanelLabel() { return dialog_->GetPodPanelForTesting()->GetConnectionLabelForTesting()->GetLabel(); }

  PlaybackDialog* dialog_ = nullptr;
};

TEST_F(PlaybackDialogTest, UseVideoEnablesTheVideoFileAndKeepsItsText) {
  EXPECT_EQ(dialog_->GetTitle(), "Load Playback Files");
  EXPECT_EQ(dialog_->GetName(), "PlaybackDialog");
  EXPECT_EQ(dialog_->GetDataFileName(), "");
  EXPECT_EQ(dialog_->GetVideoFileName(), "");
  EXPECT_FALSE(dialog_->UseVideo());
  EXPECT_FALSE(dialog_->GetVideoFileCtrlForTesting()->IsEnabled());
  EXPECT_EQ(dialog_->GetDevice(), nullptr);

  dialog_->GetVideoFileCtrlForTesting()->SetValue("/data/run.avi");
  SetChecked(dialog_->GetUseVideoBoxForTesting(), true);
  EXPECT_TRUE(dialog_->UseVideo());
  EXPECT_TRUE(dialog_->GetVideoFileCtrlForTesting()->IsEnabled());
  SetChecked(dialog_->GetUseVideoBoxForTesting(), false);
  EXPECT_FALSE(dialog_->GetVideoFileCtrlForTesting()->IsEnabled());
  EXPECT_EQ(dialog_->GetVideoFileName(), "/data/run.avi");

  // The paths last from one showing to the next.
  dialog_->GetDataFileCtrlForTesting()->SetValue("/data/run.edf");
  Click(OwnChild(dialog_, wxID_CANCEL));
  EXPECT_EQ(dialog_->GetReturnCode(), wxID_CANCEL);
  ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
  EXPECT_EQ(dialog_->GetDataFileName(), "/data/run.edf");
  EXPECT_EQ(dialog_->GetVideoFileName(), "/data/run.avi");
}

TEST_F(PlaybackDialogTest, ADeprivationUnitIsIdentifiedAndHandedOver) {
  // As it opens: every control whole, the paths' fields wide enough for a
  // typical path.
  ExpectScreenshot(dialog_, "playback_dialog_opened");
  const wxString path = "/home/researcher/Documents/JEX/mouse23_2024-03-01__08-00-00.edf";
  for (wxFileTextCtrl* field : {dialog_->GetDataFileCtrlForTesting(), dialog_->GetVideoFileCtrlForTesting()}) {
    wxTextCtrl* text = field->GetTextCtrl();
    EXPECT_GE(text->GetSize().x, text->GetSizeFromTextSize(text->GetTextExtent(path).x).x);
  }
  wxWindow* refresh = dialog_->GetPodPanelForTesting()->GetRefreshButton();
  EXPECT_GE(refresh->GetSize().y, refresh->GetBestSize().y) << "Refresh is cut";

  EmulatedPodOnUsb unit(PodKind::k5790);
  Pick(unit);
  ASSERT_NE(dialog_->GetDevice(), nullptr);
  EXPECT_EQ(unit.usb->GetLineSettings().baudRate, 19200);
  ExpectScreenshot(dialog_, "playback_dialog");

  Click(OwnChild(dialog_, wxID_OK));
  EXPECT_EQ(dialog_->GetReturnCode(), wxID_OK);
  PodDevicePtr<Rotavex> taken = dialog_->ReleaseDevice();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(dialog_->GetDevice(), nullptr);
  EXPECT_EQ(PanelLabel(), "Connected to:  None");
  ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));  // as the next playback opens it
  jex::test::PumpEvents();
  ExpectScreenshot(dialog_, "playback_dialog_handed_over");
  EXPECT_GE(refresh->GetSize().y, refresh->GetBestSize().y) << "Refresh is cut";
  EXPECT_EQ(taken->SetMotorSpeed(60), kPodOk);
  EXPECT_EQ(unit.deprivation->GetMotor().speed, 60);
  dialog_->Destroy();
  dialog_ = nullptr;
  jex::test::PumpEvents();
  EXPECT_TRUE(unit.usb->IsOpen());  // the caller's now
}

TEST_F(PlaybackDialogTest, AnyOtherPodIsRefusedAndClosed) {
  EmulatedPodOnUsb acquisition(PodKind::k5730);
  EmulatedPodOnUsb other(PodKind::kGeneric, 5);
  struct Case {
    const char* what;
    const EmulatedPodOnUsb* pod;
    bool answers;
    const char* message;
  };
  const Case cases[] = {
      // The 5730 does not hear the 19,200-baud probe.
      {"a 5730", &acquisition, false, "Null Pod"},
      {"another pod", &other, true,
       "The pod chosen is a Generic Pod (type 5), not a 5790 deprivation unit: playback drives only a 5790."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialog_->GetPodPanelForTesting()->identifier.replyTimeoutMs = c.answers ? jex::test::kReplyWaitMs : 150;
    jex::test::MessageBoxRecorder boxes;
    Pick(*c.pod);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].message, c.message);
    EXPECT_EQ(dialog_->GetDevice(), nullptr);
    EXPECT_EQ(dialog_->GetPodPanelForTesting()->GetDevice(), nullptr);
    EXPECT_EQ(PanelLabel(), "Connected to:  None");
    EXPECT_FALSE(c.pod->usb->IsOpen());
  }
  EXPECT_EQ(dialog_->ReleaseDevice(), nullptr);
}

TEST_F(PlaybackDialogTest, CancelClosesTheUnit) {
  EmulatedPodOnUsb unit(PodKind::k5790);
  Pick(unit);
  ASSERT_NE(dialog_->GetDevice(), nullptr);
  Click(OwnChild(dialog_, wxID_CANCEL));
  EXPECT_EQ(dialog_->GetReturnCode(), wxID_CANCEL);
  EXPECT_EQ(dialog_->GetDevice(), nullptr);
  EXPECT_FALSE(unit.usb->IsOpen());
}

}  // namespace
