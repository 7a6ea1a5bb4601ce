// The pod-selection panel of the playback dialog over emulated FTDI devices.
#include <gtest/gtest.h>

#include <memory>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/pod/gui/PodBootloadDialog.h"
#include "core/pod/gui/PodBootloaderPanel.h"
#include "devices/EmulatedPods.h"
#include "core/pod/gui/PanelProcedures.h"
#include "devices/gui/PodSelectUSBPanel.h"
#include "platform/modal/ModalSeam.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"
#include "support/Wait.h"
#include "units/gui/RotavexSettingsPanel.h"

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;

// Each test gets a 900x700 frame holding one PodSelectUSBPanel; identification waits the shared
// reply time with one retry, and tests that expect no answer shorten the wait themselves.
class PodSelectPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "Playback", wxPoint(0, 0), wxSize(900, 700));
    panel_ =
        new PodSelectUSBPanel(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "PodSelectUSBPanel");
    panel_->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
    panel_->identifier.retries = 1;
    frame_->Show();
    jex::test::PumpEvents();
  }
  void TearDown() override {
    // Some tests destroy the frame themselves and null frame_, so it is destroyed here only if it
    // is still set.
    if (frame_) frame_->Destroy();
    jex::test::PumpEvents();
  }

  // Picks the pod's line in the list as the user would.
  void Select(const EmulatedPodOnUsb& pod) {
    FTDI_USB_ConnectionList* list = panel_->GetList();
    // Rereads the list so a pod created after SetUp appears in it.
    list->RefreshList("*");
    const int line = list->FindString(wxString::FromUTF8(pod.ListLine()));
    ASSERT_NE(line, wxNOT_FOUND) << pod.ListLine();
    list->SetSelection(line);
    // SetSelection does not emit an event in wxWidgets, so the listbox event the panel reacts to
    // is built by hand, carrying the list id and the line index.
    wxCommandEvent event(wxEVT_LISTBOX, PodSelectUSBPanel::kListId);
    event.SetEventObject(list);
    event.SetInt(line);
    list->GetEventHandler()->ProcessEvent(event);
    // The pod is identified on the panel's worker; its panel reads it on its own.
    ASSERT_TRUE(jex::test::PumpUntil([] { return !PanelProcedures::AnyBusy(); }, 60000));
  }
  // A pod is listed while its line text, as given by ListLine, appears in the panel's list.
  bool Listed(const EmulatedPodOnUsb& pod) {
    return panel_->GetList()->FindString(wxString::FromUTF8(pod.ListLine())) != wxNOT_FOUND;
  }
  wxString Label() { return panel_->GetConnectionLabelForTesting()->GetLabel(); }

  wxFrame* frame_ = nullptr;
  PodSelectUSBPanel* panel_ = nullptr;
};

TEST_F(PodSelectPanelTest, ADeprivationUnitIsShownWithItsPanel) {
  // Before any selection nothing is connected and neither button can be used.
  EXPECT_EQ(Label(), "Connected to:  None");
  EXPECT_FALSE(panel_->GetUploadButton()->IsEnabled());
  EXPECT_FALSE(panel_->GetDisconnectButton()->IsEnabled());

  EmulatedPodOnUsb unit(PodKind::k5790);
  Select(unit);
  ASSERT_NE(panel_->GetDevice(), nullptr);
  // The label joins the USB description and the pod's serial number, for example "Connected to
  // <description> - <serial>".
  EXPECT_EQ(Label(), wxString::FromUTF8("Connected to " + unit.usb->GetDescription() + " - " + unit.serial));
  EXPECT_TRUE(panel_->GetUploadButton()->IsEnabled());
  EXPECT_TRUE(panel_->GetDisconnectButton()->IsEnabled());
  auto* settings = dynamic_cast<RotavexSettingsPanel*>(panel_->GetDevicePanelForTesting());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->GetName(), "RotavexSettingsPanel");
  // The settings panel drives the very device object the select panel holds, not a copy.
  EXPECT_EQ(settings->GetDevice(), panel_->GetDevice());
  // The unit works at its own rate; open, it stays listed and selected
  // under the label that names it, however often the list is refreshed.
  EXPECT_EQ(unit.usb->GetLineSettings().baudRate, 19200);
  // A refresh must not drop the open port or lose the selection.
  panel_->GetList()->RefreshList("*");
  ASSERT_TRUE(Listed(unit));
  EXPECT_EQ(panel_->GetList()->GetStringSelection(), wxString::FromUTF8(unit.ListLine()));
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(frame_, "pod_select_usb_panel"), frame_));
  EXPECT_TRUE(jex::test::ChildrenFit(frame_));

  // Disconnecting removes both the device and its panel, closes the port and disables upload
  // again.
  panel_->Disconnect();
  EXPECT_EQ(panel_->GetDevice(), nullptr);
  EXPECT_EQ(panel_->GetDevicePanelForTesting(), nullptr);
  EXPECT_FALSE(unit.usb->IsOpen());
  EXPECT_FALSE(panel_->GetUploadButton()->IsEnabled());
}

// A pod that never answers yields exactly one "Null Pod" message and leaves nothing held and the
// port closed.
TEST_F(PodSelectPanelTest, ASilentPodIsANullPod) {
  EmulatedPodOnUsb silent(PodKind::kSilent, 14);
  jex::test::MessageBoxRecorder boxes;
  panel_->identifier.replyTimeoutMs = 150;  // nothing will answer
  Select(silent);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, "Null Pod");
  EXPECT_EQ(boxes.shown()[0].caption, "Message");
  EXPECT_EQ(Label(), "Connected to:  None");
  EXPECT_EQ(panel_->GetDevice(), nullptr);
  EXPECT_FALSE(panel_->GetUploadButton()->IsEnabled());
  EXPECT_FALSE(panel_->GetDisconnectButton()->IsEnabled());
  EXPECT_FALSE(silent.usb->IsOpen());
}

// A second selection deletes the first device, closing its port, and holds the new one; a generic
// type-5 pod gets the blank panel.
TEST_F(PodSelectPanelTest, ANewSelectionDeletesTheDeviceHeldBefore) {
  EmulatedPodOnUsb first(PodKind::k5790);
  EmulatedPodOnUsb second(PodKind::kGeneric, 5);
  Select(first);
  PodDevice* held = panel_->GetDevice();
  ASSERT_NE(held, nullptr);
  Select(second);
  EXPECT_FALSE(first.usb->IsOpen());
  ASSERT_NE(panel_->GetDevice(), nullptr);
  EXPECT_EQ(panel_->GetDevice()->GetName(), "Generic Pod");
  EXPECT_TRUE(second.usb->IsOpen());
  EXPECT_NE(dynamic_cast<BlankPodControlPanel*>(panel_->GetDevicePanelForTesting()), nullptr);
}

// ReleaseDevice hands ownership to the caller: the panel resets its label, selection and device
// panel, while the device stays usable over its open connection.
TEST_F(PodSelectPanelTest, ReleasedDeviceLivesOnWithTheCaller) {
  EmulatedPodOnUsb unit(PodKind::k5790);
  Select(unit);
  PodDevicePtr<> taken(panel_->ReleaseDevice());
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(panel_->GetDevice(), nullptr);
  EXPECT_EQ(panel_->GetDevicePanelForTesting(), nullptr);
  EXPECT_EQ(Label(), "Connected to:  None");
  EXPECT_EQ(panel_->GetList()->GetSelection(), wxNOT_FOUND);
  EXPECT_FALSE(Listed(unit));  // still open, by its new owner
  auto* rotavex = dynamic_cast<Rotavex*>(taken.get());
  ASSERT_NE(rotavex, nullptr);
  // The speed set through the released device reaches the emulated unit, so its link still works.
  EXPECT_EQ(rotavex->SetMotorSpeed(40), kPodOk);
  EXPECT_EQ(unit.deprivation->GetMotor().speed, 40);

  // The panel going away leaves the released device alone.
  frame_->Destroy();
  frame_ = nullptr;
  jex::test::PumpEvents();
  // Destroying the panel did not close the released device's port, because the caller owns it.
  EXPECT_TRUE(unit.usb->IsOpen());
}

TEST_F(PodSelectPanelTest, FirmwareDialogGetsTheDeviceOnlyWhileShown) {
  EmulatedPodOnUsb unit(PodKind::k5790);
  Select(unit);
  PodBootloadDialog* dialog = panel_->GetBootloadDialogForTesting();
  EXPECT_EQ(dialog->GetName(), "PodBootloadDialog");
  PodDevice* seen = nullptr;
  // The modal seam replaces ShowModal with this handler, which records the device the bootloader
  // panel holds while shown and returns OK; the previous handler is restored after the click.
  auto previous = jex::modal::SetShowModalHandler([&](wxDialog* shown) {
    EXPECT_EQ(shown, dialog);
    seen = dialog->GetBootloaderPanelForTesting()->GetDevice();
    return static_cast<int>(wxID_OK);
  });
  wxCommandEvent click(wxEVT_BUTTON, PodSelectUSBPanel::kUploadId);
  click.SetEventObject(panel_->GetUploadButton());
  panel_->GetUploadButton()->GetEventHandler()->ProcessEvent(click);
  jex::modal::SetShowModalHandler(previous);
  EXPECT_EQ(seen, panel_->GetDevice());
  // Once the dialog closes, the bootloader panel no longer refers to the device.
  EXPECT_EQ(dialog->GetBootloaderPanelForTesting()->GetDevice(), nullptr);
}

// A failed selection leaves nothing held, and a later successful one is deleted together with the
// panel, closing its port.
TEST_F(PodSelectPanelTest, ThePanelGoingAwayDeletesItsDevice) {
  EmulatedPodOnUsb unit(PodKind::k5730);
  // The acquisition unit works at 250,000 baud and does not answer a 19,200 probe.
  jex::test::MessageBoxRecorder boxes;
  panel_->identifier.replyTimeoutMs = 150;  // nothing will answer
  Select(unit);
  EXPECT_EQ(panel_->GetDevice(), nullptr);
  EmulatedPodOnUsb other(PodKind::kGeneric, 13);
  // Back to the normal wait, since the generic pod does answer.
  panel_->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
  Select(other);
  ASSERT_NE(panel_->GetDevice(), nullptr);
  frame_->Destroy();
  frame_ = nullptr;
  // Runs the frame's deferred deletion, which takes the panel and its device with it, so the port
  // must then read closed.
  jex::test::PumpEvents();
  EXPECT_FALSE(other.usb->IsOpen());
}

}  // namespace
