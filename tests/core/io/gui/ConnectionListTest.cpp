// The FTDI device list box under Xvfb, over emulated devices.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "core/io/FTDI_IOConnection.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "platform/ftdi/RecordingPeer.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"

namespace {

using jex::ftdi::emulation::AddDevice;
using jex::test::RecordingPeer;

// Each test gets a shown frame holding the list box over the emulated devices. wxWidgets parents
// delete their children, so neither pointer is deleted here.
class ConnectionList : public jex::test::EmulatedDevicesFixture {
 protected:
  void SetUp() override {
    EmulatedDevicesFixture::SetUp();
    frame_ = new wxFrame(nullptr, wxID_ANY, "FTDI devices");
    list_ = new FTDI_USB_ConnectionList(frame_, 0, wxDefaultPosition, wxSize(200, 100));
    frame_->Show();
  }
  void TearDown() override {
    // Destroy only schedules deletion. Pumping events finishes it before the base TearDown removes
    // the emulated devices.
    frame_->Destroy();
    jex::test::PumpEvents();
    EmulatedDevicesFixture::TearDown();
  }
  // The entries' shown texts are returned in list order.
  std::vector<wxString> Lines() const {
    std::vector<wxString> lines;
    for (unsigned i = 0; i < list_->GetCount(); ++i) lines.push_back(list_->GetString(i));
    return lines;
  }

  wxFrame* frame_ = nullptr;
  FTDI_USB_ConnectionList* list_ = nullptr;
};

TEST_F(ConnectionList, ListsUnopenedDevicesMatchingTheMask) {
  EXPECT_EQ(list_->GetName(), "ftdi_usb_listbox");
  // An empty list has no selection, so GetSelectedSettings returns null.
  list_->RefreshList();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(list_->GetSelectedSettings(), nullptr);

  AddDevice("USB EEG/EMG", "1001", std::make_shared<RecordingPeer>());
  AddDevice("USB EEG/EMG", "1002", std::make_shared<RecordingPeer>());
  AddDevice("Bias", "7", std::make_shared<RecordingPeer>());
  // Description mask "*" with serial 1002 opens that device, and the list shows only devices no
  // connection holds. Entries read "description (emulated) - serial".
  FTDI_ConnectionSettings taken("*", "1002", 9600, 0);
  FTDI_IOConnection open(&taken);
  ASSERT_TRUE(open.IsConnected());
  list_->RefreshList("*");
  EXPECT_EQ(Lines(), (std::vector<wxString>{"USB EEG/EMG (emulated) - 1001", "Bias (emulated) - 7"}));
  // The mask is matched against the description and kept as the last mask.
  list_->RefreshList("USB*");
  EXPECT_EQ(Lines(), (std::vector<wxString>{"USB EEG/EMG (emulated) - 1001"}));
  EXPECT_EQ(list_->GetLastMask(), "USB*");
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(frame_, "ftdi_usb_connection_list"), frame_));
}

// A refresh keeps the selection on the same device, and it drops the selection once that device is
// unplugged or opened elsewhere.
TEST_F(ConnectionList, SelectionSurvivesARefreshOnlyWhileItsDeviceIsFree) {
  auto a = AddDevice("Pod", "A", std::make_shared<RecordingPeer>());
  auto b = AddDevice("Pod", "B", std::make_shared<RecordingPeer>());
  list_->RefreshList();
  list_->SetSelection(1);
  AddDevice("Pod", "C", std::make_shared<RecordingPeer>());
  // C is added after B, so B stays at index 1 and the selection follows it.
  list_->RefreshList();
  ASSERT_EQ(list_->GetSelection(), 1);
  EXPECT_EQ(list_->GetStringSelection(), "Pod (emulated) - B");

  b->Unplug();
  list_->RefreshList();
  EXPECT_EQ(list_->GetSelection(), wxNOT_FOUND);

  list_->SetSelection(0);  // Pod A
  FTDI_ConnectionSettings settingsA("Pod*", "A", 9600, 0);
  FTDI_IOConnection takesA(&settingsA);
  list_->RefreshList();
  EXPECT_EQ(list_->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(Lines(), (std::vector<wxString>{"Pod (emulated) - C"}));
}

// Description and serial both contain " - ", so splitting the shown text could not recover them.
// The settings come from the stored entry.
TEST_F(ConnectionList, SelectedSettingsComeFromTheEntryNotTheShownText) {
  auto device = AddDevice("Unit - left cage", "S - 1", std::make_shared<RecordingPeer>(19200));
  list_->RefreshList();
  list_->SetSelection(0);
  FTDI_ConnectionSettings* settings = list_->GetSelectedSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->GetDescriptionMask(), "Unit - left cage (emulated)");
  EXPECT_EQ(settings->GetSerialMask(), "S - 1");
  EXPECT_EQ(settings->GetBaudRate(), 9600);
  // The list keeps the settings object it handed out, so a change made through the pointer shows
  // in later calls.
  settings->SetBaudRate(19200);  // as the new-experiment dialog does
  EXPECT_EQ(list_->GetSelectedSettings()->GetBaudRate(), 19200);

  FTDI_IOConnection connection(settings);
  ASSERT_TRUE(connection.IsConnected());
  EXPECT_TRUE(device->IsOpen());
  // Opening with those settings sets the device's line to the adjusted baud rate.
  EXPECT_EQ(device->GetLineSettings().baudRate, 19200);
}

}  // namespace
