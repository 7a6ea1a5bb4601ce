// The boot-loader panel and dialog against an emulated pod with a boot loader.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "core/io/FTDI_IOConnection.h"
#include "core/pod/GenericPodDevice.h"
#include "core/pod/PodBootloader.h"
#include "core/pod/gui/PodBootloadDialog.h"
#include "core/pod/gui/PodBootloaderPanel.h"
#include "core/widgets/FilePickers.h"
#include "platform/modal/ModalSeam.h"
#include "podsim/EmulatedBootLoader.h"
#include "support/FocusKeys.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

namespace {

using namespace std::chrono_literals;
namespace emulation = jex::ftdi::emulation;

using jex::test::WaitUntil;

// An Intel-hex file of `dataRecords` records of 16 bytes each, then the end record.
void WriteHexFile(const std::string& path, int dataRecords) {
  // The stream is binary so each "\n" is written as one byte, as Intel-hex readers expect on any
  // platform.
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < dataRecords; ++i) {
    // Each record's load offset is its index times 16, so record 3 starts at 0x0030 and record 98,
    // the last, at 0x0620.
    const unsigned address = static_cast<unsigned>(i) * 16;
    // The checksum covers the byte count (16), both address bytes and the record type; type 00
    // adds nothing.
    unsigned sum = 16 + (address >> 8) + (address & 0xFF);
    char line[64];
    // The line holds 1 + 2 + 4 + 2 + 32 + 2 characters plus the newline and terminator, which fits
    // in 64.
    int at = std::snprintf(line, sizeof line, ":10%04X00", address);
    for (int b = 0; b < 16; ++b) {
      // Record i holds the bytes i to i + 15, so record 0 is 00..0F and record 1 is 01..10.
      const unsigned value = static_cast<unsigned>(i + b) & 0xFF;
      sum += value;
      at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at), "%02X", value);
    }
    // The checksum is the two's complement of the sum's low byte. Record 0 sums to 16 + 120 =
    // 0x88, giving 0x78. The final mask writes 00 rather than 0x100 when the low byte is zero.
    std::snprintf(line + at, sizeof line - static_cast<size_t>(at), "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out << line;
  }
  // The end-of-file record makes the file 100 lines: the tests below wait for 100 records.
  out << ":00000001FF\n";
}

class BootloaderPanelTest : public ::testing::Test {
 protected:
  // The emulated pod is shared by the emulated boot loader and the emulated USB device. The device
  // under test reaches them through an FTDI connection opened on the serial "BLP1" that the
  // emulated device was added with.
  void SetUp() override {
    pod_ = std::make_shared<podsim::EmulatedPod>();
    loader_ = podsim::EmulatedBootLoader::Create(pod_);
    usb_ = podsim::AddEmulatedBootLoaderDevice("Bootloader Panel Pod", "BLP1", pod_, loader_);
    device_ = MakePodDevice<GenericPodDevice>("Generic Pod");
    FTDI_ConnectionSettings settings(usb_->GetDescription(), "BLP1", 19200);
    device_->AttachConnection(std::make_unique<FTDI_IOConnection>(&settings));
    // A short poll interval and short boot-load and record pauses let a 100-record upload finish
    // within the tests' waits.
    device_->GetPacketEngine()->pollInterval = 2;
    device_->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
    PodBootloader& loader = device_->GetBootloader()->GetLoader();
    loader.bootloadPauseMs = 5;
    loader.recordPauseMs = 1;
    hexPath_ = dir_.File("firmware.hex");
    WriteHexFile(hexPath_, 99);

    // The panel starts with no device. PumpEvents lets the frame appear before a test drives it.
    frame_ = new wxFrame(nullptr, wxID_ANY, "Boot loader", wxPoint(0, 0), wxSize(460, 120));
    panel_ = new PodBootloaderPanel(frame_);
    frame_->Show();
    jex::test::PumpEvents();
  }
  void TearDown() override {
    // The panel lets go of the device before its frame is destroyed and before the device is
    // reset, so it has no device to poll once the device goes.
    panel_->SetDevice(nullptr);
    frame_->Destroy();
    jex::test::PumpEvents();
    // Resetting the device ends an upload still running, such as the held one in
    // ShowsProgressMidUpload, before its USB device is removed.
    device_.reset();
    emulation::RemoveDevice(usb_);
  }

  wxString Status() const { return panel_->GetStatusText()->GetLabel(); }
  PodBootloader& Loader() { return device_->GetBootloader()->GetLoader(); }

  jex::test::TempDir dir_;
  std::shared_ptr<podsim::EmulatedPod> pod_;
  std::shared_ptr<podsim::EmulatedBootLoader> loader_;
  std::shared_ptr<emulation::EmulatedDevice> usb_;
  PodDevicePtr<GenericPodDevice> device_;
  std::string hexPath_;
  wxFrame* frame_ = nullptr;
  PodBootloaderPanel* panel_ = nullptr;
};

// Tab and Shift+Tab through the X server go as the dialog reads: the
// file's path and its "...", then "Upload", then "Done".
TEST_F(BootloaderPanelTest, TabGoesThroughTheDialogAsItReads) {
  // The dialog must be on screen for key presses from the X server to reach it.
  auto* dialog = new PodBootloadDialog(frame_);
  ASSERT_TRUE(jex::test::ShowOnScreen(dialog));
  PodBootloaderPanel* inner = dialog->GetBootloaderPanelForTesting();
  wxFileBrowserCtrl* file = inner->GetFileBrowserForTesting();
  wxWindow* path = file->GetTextCtrl();
  // The "..." button is the file browser's child with id 0.
  wxWindow* browse = file->FindWindow(0);
  wxWindow* upload = inner->GetUploadButton();
  wxWindow* done = dialog->FindWindow(wxID_OK);
  // Each step gives the window that has the focus, whether Shift is held, and the window expected
  // to have the focus next.
  jex::test::ExpectTabSteps({
      {"the path, Tab", path, false, browse},
      {"\"...\", Tab", browse, false, upload},
      {"Upload, Tab", upload, false, done},
      {"Done, Shift+Tab", done, true, upload},
      {"Upload, Shift+Tab", upload, true, browse},
      {"\"...\", Shift+Tab", browse, true, path},
  });
  dialog->Destroy();
}

// With no device, Upload stops at a "Pod Not Found" box. It leaves the gauge at the 12 set here,
// the status at "Unknown" and polling off.
TEST_F(BootloaderPanelTest, WithoutDeviceSaysPodNotFoundAndChangesNothing) {
  jex::test::MessageBoxRecorder boxes;
  panel_->GetGaugeForTesting()->SetValue(12);
  panel_->GetFileBrowserForTesting()->SetValue(hexPath_);
  panel_->Upload();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, "Pod Not Found");
  EXPECT_EQ(boxes.shown()[0].caption, "Message");
  EXPECT_EQ(panel_->GetGaugeForTesting()->GetValue(), 12);
  EXPECT_EQ(Status(), "Unknown");
  EXPECT_FALSE(panel_->IsPolling());
}

TEST_F(BootloaderPanelTest, RefusesFoldersAndMissingFiles) {
  panel_->SetDevice(device_.get());
  // A folder, a file that does not exist and an empty path are each refused with one box of their
  // own.
  for (const std::string& path : {dir_.path(), dir_.File("missing.hex"), std::string()}) {
    SCOPED_TRACE(path);
    jex::test::MessageBoxRecorder boxes;
    panel_->GetFileBrowserForTesting()->SetValue(path);
    panel_->Upload();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].message, "Error:  Invalid File");
  }
  // None of the refusals reached the emulated boot loader.
  EXPECT_EQ(loader_->BootloadCount(), 0);
}

TEST_F(BootloaderPanelTest, ShowsProgressMidUpload) {
  // From record 38 (line 37 of 100, at 37.4% of the file) the boot loader is silent.
  loader_->SetSilentFrom(38);
  // The long reply timeout keeps the upload waiting on the silent loader for the whole test
  // instead of failing it.
  device_->GetPacketEngine()->replyTimeout = 30000;
  panel_->SetDevice(device_.get());
  EXPECT_TRUE(panel_->IsPolling());
  panel_->GetFileBrowserForTesting()->SetValue(hexPath_);
  panel_->Upload();
  // The 38th record is the first one left unanswered, so the upload is then held there.
  ASSERT_TRUE(WaitUntil([&] { return loader_->Records().size() == 38; }));
  // ShowLoaderState copies the loader's progress and status into the panel. The gauge shows the
  // whole percent, 37.
  panel_->ShowLoaderState();
  EXPECT_EQ(Status(), "Uploaded 37%: Status: Running");
  EXPECT_EQ(panel_->GetGaugeForTesting()->GetValue(), 37);
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(frame_, "pod_bootloader_panel"), frame_));
  // Deleting the device (in TearDown) cancels the upload.
}

TEST_F(BootloaderPanelTest, ShowsTheEndOfACompleteUpload) {
  panel_->SetDevice(device_.get());
  panel_->GetFileBrowserForTesting()->SetValue(hexPath_);
  panel_->Upload();
  // "Done" is also the loader's state before its first upload: wait for the records as well.
  ASSERT_TRUE(
      WaitUntil([&] { return loader_->Records().size() == 100 && Loader().GetStatus() == PodBootloader::kDone; }));
  panel_->ShowLoaderState();
  EXPECT_EQ(Status(), "Uploaded 100%: Status: Done");
  EXPECT_EQ(panel_->GetGaugeForTesting()->GetValue(), 100);
  EXPECT_EQ(loader_->Records().size(), 100u);
}

// A NACK with the bad-start-of-line code is answered to record 12.
TEST_F(BootloaderPanelTest, NamesTheErrorAndLineOfANack) {
  loader_->SetReply(12, podsim::EmulatedBootLoader::Reply::kNack, podsim::EmulatedBootLoader::kBadStartOfLine);
  panel_->SetDevice(device_.get());
  panel_->GetFileBrowserForTesting()->SetValue(hexPath_);
  panel_->Upload();
  ASSERT_TRUE(WaitUntil([&] { return Loader().GetStatus() == PodBootloader::kNackResponse; }));
  panel_->ShowLoaderState();
  // The status must hold the error's text and the line it came from.
  EXPECT_NE(Status().Find("Invalid charactor as start of line"), wxNOT_FOUND) << Status();
  EXPECT_NE(Status().Find("line 12"), wxNOT_FOUND) << Status();
}

// The ShowModal seam replaces the modal loop. The handler sees, while the dialog is "shown", that
// the panel has the device and polls it; once it returns, both are cleared.
TEST_F(BootloaderPanelTest, DialogLetsGoOfTheDeviceWhenItCloses) {
  auto* dialog = new PodBootloadDialog(frame_);
  EXPECT_EQ(dialog->GetName(), "PodBootloadDialog");
  EXPECT_EQ(dialog->GetTitle(), "Bootload Pod Device");
  PodBootloaderPanel* inner = dialog->GetBootloaderPanelForTesting();
  EXPECT_EQ(inner->GetName(), "PodBootloaderPanel");
  PodDevice* seen = nullptr;
  bool polling = false;
  auto previous = jex::modal::SetShowModalHandler([&](wxDialog* shown) {
    EXPECT_EQ(shown, dialog);
    seen = inner->GetDevice();
    polling = inner->IsPolling();
    return static_cast<int>(wxID_OK);
  });
  EXPECT_EQ(dialog->ShowModalFor(device_.get()), wxID_OK);
  // The previous handler is put back so later tests get the normal modal behaviour.
  jex::modal::SetShowModalHandler(previous);
  EXPECT_EQ(seen, device_.get());
  EXPECT_TRUE(polling);
  EXPECT_EQ(inner->GetDevice(), nullptr);
  EXPECT_FALSE(inner->IsPolling());

  // The device is set without a modal loop so the dialog can be shown and captured with it.
  dialog->SetDevice(device_.get());
  dialog->Show();
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(dialog, "pod_bootload_dialog"), dialog));
  dialog->Destroy();  // lets go of the device first
}

}  // namespace
