// The FTDI connection over emulated devices: masks, identical devices, the
// older listing path, failures at open, unplugging, EEPROM and the factory.
#include <gtest/gtest.h>

#include "core/io/CreateConnection.h"
#include "core/io/FTDI_IOConnection.h"
#include "core/io/IoTestHelpers.h"
#include "core/io/SerialIOConnection.h"
#include "core/io/UDPIOConnection.h"
#include "core/io/wxSocketIOConnection.h"
#include "platform/ftdi/RecordingPeer.h"

namespace {

using jex::ftdi::emulation::AddDevice;
using jex::ftdi::emulation::Call;
using jex::test::RecordingPeer;

class FtdiConnection : public jex::test::EmulatedDevicesFixture {};

// Both devices match the masks, and each new connection takes the first matching device not yet
// open, in list order. A third connection therefore fails with status 2.
TEST_F(FtdiConnection, TwoIdenticalDevicesGoToTwoConnectionsInListOrder) {
  auto first = AddDevice("USB EEG/EMG", "12345", std::make_shared<RecordingPeer>());
  auto second = AddDevice("USB EEG/EMG", "12345", std::make_shared<RecordingPeer>());
  FTDI_ConnectionSettings settings("USB EEG/EMG*", "*", 19200, 0);
  FTDI_IOConnection a(&settings);
  ASSERT_TRUE(a.IsConnected());
  EXPECT_TRUE(first->IsOpen());
  EXPECT_FALSE(second->IsOpen());
  FTDI_IOConnection b(&settings);
  ASSERT_TRUE(b.IsConnected());
  EXPECT_TRUE(second->IsOpen());
  // A third finds both taken.
  FTDI_IOConnection c(&settings);
  EXPECT_FALSE(c.IsConnected());
  EXPECT_EQ(c.GetErrorText(), "FTDI [USB EEG/EMG*:*] Error #2: Device Not Found");
  // The rate from the settings is applied to the device that was actually opened.
  EXPECT_EQ(second->GetLineSettings().baudRate, 19200);
}

// Masks must match the whole string and are case-sensitive, and "?" stands for exactly one
// character. For example, "Pod A" fails against "Pod A (emulated)" because nothing covers the
// suffix, "pod a*" fails on case, and "*" with "1002" fails on the serial.
TEST_F(FtdiConnection, MasksMatchTheWholeDescriptionAndSerialNumber) {
  AddDevice("Pod A", "1001", std::make_shared<RecordingPeer>());
  struct Row {
    const char* description;
    const char* serial;
    bool opens;
  } rows[] = {
      {"Pod A (emulated)", "1001", true},
      {"Pod ? (emulated)", "100?", true},
      {"Pod A", "1001", false},
      {"*", "1002", false},
      {"pod a*", "*", false},
      {"Pod*", "1*", true},
  };
  for (const Row& row : rows) {
    FTDI_ConnectionSettings settings(row.description, row.serial, 9600, 0);
    // Each row's connection is destroyed at the end of its iteration, which releases the single
    // device. Without that, only the first matching row could open.
    FTDI_IOConnection connection(&settings);
    EXPECT_EQ(connection.IsConnected(), row.opens) << row.description << " / " << row.serial;
  }
}

TEST_F(FtdiConnection, OlderListingFindsTheDeviceWhenTheInfoListHasNoResources) {
  auto device = AddDevice("Pod B", "77", std::make_shared<RecordingPeer>());
  // The info list reports insufficient resources, so the open must fall back to the older listing
  // path.
  jex::ftdi::emulation::FailListCall(jex::ftdi::emulation::ListCall::kCreateDeviceInfoList,
                                     jex::ftdi::kInsufficientResources);
  // A wrong serial must still fail on the fallback path, which shows that path applies the serial
  // mask and does not simply take the first device.
  FTDI_ConnectionSettings wrongSerial("Pod B*", "78", 9600, 0);
  FTDI_IOConnection missing(&wrongSerial);
  EXPECT_FALSE(missing.IsConnected());
  // The failure is armed again so the second open also takes the older listing path. There "7?"
  // matches serial "77".
  jex::ftdi::emulation::FailListCall(jex::ftdi::emulation::ListCall::kCreateDeviceInfoList,
                                     jex::ftdi::kInsufficientResources);
  FTDI_ConnectionSettings settings("Pod B*", "7?", 9600, 0);
  FTDI_IOConnection connection(&settings);
  EXPECT_TRUE(connection.IsConnected());
  EXPECT_TRUE(device->IsOpen());
}

TEST_F(FtdiConnection, FailedLineSettingFailsTheOpenKeepsTheCodeAndReleasesTheDevice) {
  struct Row {
    Call call;
    int status;
  } rows[] = {{Call::kSetBaudRate, jex::ftdi::kInvalidBaudRate},
              {Call::kSetDataCharacteristics, jex::ftdi::kIoError},
              {Call::kSetFlowControl, jex::ftdi::kInvalidParameter},
              {Call::kSetTimeouts, jex::ftdi::kIoError}};
  auto device = AddDevice("Pod C", "1", std::make_shared<RecordingPeer>());
  for (const Row& row : rows) {
    // One line-setting call is made to fail, and the Reopen at the end of the row expects it to
    // fail no longer.
    device->FailCall(row.call, row.status, 1);
    FTDI_ConnectionSettings settings("Pod C*", "1", 250000, 0);
    FTDI_IOConnection connection(&settings);
    // A failed open must leave the device closed so another connection can claim it. It must also
    // keep the device's status code as the last error and keep the settings.
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(device->IsOpen());
    EXPECT_TRUE(connection.HasError());
    EXPECT_EQ(connection.GetLastError(), row.status);
    ASSERT_NE(connection.GetSettings(), nullptr);  // a later Reopen can try again
    EXPECT_TRUE(connection.Reopen());
  }
}

TEST_F(FtdiConnection, ClosedConnectionReportsInvalidHandleWithItsLastMasks) {
  AddDevice("Pod D", "9", std::make_shared<RecordingPeer>());
  FTDI_ConnectionSettings settings("Pod D*", "9", 9600, 0);
  FTDI_IOConnection connection(&settings);
  ASSERT_TRUE(connection.IsConnected());
  EXPECT_EQ(connection.GetErrorText(), "No Error");
  EXPECT_TRUE(connection.Close());
  // Close drops the stored settings, so Reopen has nothing to reopen and a second Close reports
  // failure.
  EXPECT_EQ(connection.GetSettings(), nullptr);
  EXPECT_FALSE(connection.Reopen());
  EXPECT_FALSE(connection.Close());
  // The error text still names the masks of the last open, with status 1.
  EXPECT_EQ(connection.GetErrorText(), "FTDI [Pod D*:9] Error #1: Invalid Handle");
  EXPECT_EQ(connection.ReadByte(), -1);
  EXPECT_FALSE(connection.WriteByte(1));
  EXPECT_EQ(connection.BytesAvailable(), 0u);
  // SetBaudRate on the closed connection returns status 1, the same code as the error text.
  EXPECT_EQ(connection.SetBaudRate(9600), 1);
}

TEST_F(FtdiConnection, UnplugClearsConnectedAndReplugLetsReopenSucceed) {
  auto device = AddDevice("Pod E", "5", std::make_shared<RecordingPeer>(0, true));
  FTDI_ConnectionSettings settings("Pod E*", "5", 9600, 0);
  FTDI_IOConnection connection(&settings);
  ASSERT_TRUE(connection.IsConnected());
  device->Unplug();
  // On the unplugged device, BytesAvailable reports 0 and marks the connection disconnected with
  // status 4. IsOpen stays true.
  EXPECT_EQ(connection.BytesAvailable(), 0u);
  EXPECT_FALSE(connection.IsConnected());
  EXPECT_TRUE(connection.IsOpen());  // the handle is kept until a Reopen
  EXPECT_EQ(connection.GetErrorText(), "FTDI [Pod E*:5] Error #4: IO Error");
  // Reopen fails while the device is unplugged and succeeds after the replug. The written byte
  // then comes back, so this peer returns what it hears.
  EXPECT_FALSE(connection.Reopen());
  device->Replug();
  ASSERT_TRUE(connection.Reopen());
  EXPECT_TRUE(connection.IsConnected());
  EXPECT_TRUE(connection.WriteByte(0x42));
  EXPECT_EQ(jex::test::ReadFor(connection, 1), std::vector<uint8_t>{0x42});
}

TEST_F(FtdiConnection, ReopenComesBackAtTheRateLastSet) {
  auto device = AddDevice("Pod G", "6", std::make_shared<RecordingPeer>());
  FTDI_ConnectionSettings settings("Pod G*", "6", 19200, 0);
  FTDI_IOConnection connection(&settings);
  ASSERT_TRUE(connection.IsConnected());
  // SetBaudRate returns 0 on success. Reopen must restore 9600, the rate last set, not the 19200
  // in the settings it was built with, and the kept settings must show 9600 too.
  ASSERT_EQ(connection.SetBaudRate(9600), 0);
  ASSERT_TRUE(connection.Reopen());
  EXPECT_EQ(device->GetLineSettings().baudRate, 9600);
  auto kept = connection.GetSettings();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(static_cast<const FTDI_ConnectionSettings*>(kept.get())->GetBaudRate(), 9600);
}

TEST_F(FtdiConnection, ListDevicesSkipsOpenAndUnmatchedDevices) {
  AddDevice("Pod F", "1", std::make_shared<RecordingPeer>());
  AddDevice("Pod F", "2", std::make_shared<RecordingPeer>());
  AddDevice("Other", "3", std::make_shared<RecordingPeer>());
  FTDI_ConnectionSettings settings("Pod F*", "1", 9600, 0);
  FTDI_IOConnection open(&settings);
  std::vector<std::unique_ptr<FTDI_ConnectionSettings>> found;
  // Pod F/1 is held by the open connection and "Other" fails "Pod*", so only Pod F/2 is counted.
  // Each entry carries the full description, rate 9600 and flow control 0.
  EXPECT_EQ(FTDI_IOConnection::ListDevices(&found, "Pod*"), 1);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetDescriptionMask(), "Pod F (emulated)");
  EXPECT_EQ(found[0]->GetSerialMask(), "2");
  EXPECT_EQ(found[0]->GetBaudRate(), 9600);
  EXPECT_EQ(found[0]->GetFlowControl(), 0);
  jex::ftdi::emulation::FailListCall(jex::ftdi::emulation::ListCall::kGetDeviceInfoList, jex::ftdi::kIoError);
  // When the listing call fails, ListDevices returns -1.
  EXPECT_EQ(FTDI_IOConnection::ListDevices(&found, "*"), -1);
}

TEST_F(FtdiConnection, EepromSerialNumberIsReadChangedAndWrittenBack) {
  // The product id given here must still be on the device after programming, which shows fields
  // left unchanged in the image are written back as they were.
  auto device = AddDevice("USB EEG/EMG", "1", std::make_shared<RecordingPeer>(), 0xFE29);
  FTDI_ConnectionSettings settings("USB EEG/EMG*", "1", 9600, 0);
  FTDI_IOConnection connection(&settings);
  jex::ftdi::ProgramData image;
  ASSERT_EQ(connection.ReadEEPROM(&image), 0);
  image.serialNumber = "12345";
  ASSERT_EQ(connection.ProgramEEPROM(image), 0);
  EXPECT_EQ(device->GetEeprom().serialNumber, "12345");
  EXPECT_EQ(device->GetEeprom().productId, 0xFE29);
  // A failed write returns the status and names it in the error text as status 12.
  device->FailCall(Call::kProgramEEPROM, jex::ftdi::kEepromWriteFailed, 1);
  EXPECT_EQ(connection.ProgramEEPROM(image), jex::ftdi::kEepromWriteFailed);
  EXPECT_EQ(connection.GetErrorText(), "FTDI [USB EEG/EMG*:1] Error #12: EEPROM Write Failed");
}

TEST_F(FtdiConnection, StatusTexts) {
  // Codes outside the known texts, such as 18, 19 and -1, all give "Unknown Error".
  EXPECT_EQ(FtdiStatusText(0), "OK");
  EXPECT_EQ(FtdiStatusText(5), "Insufficient Resources");
  EXPECT_EQ(FtdiStatusText(10), "Fail to Write Device");
  EXPECT_EQ(FtdiStatusText(18), "Unknown Error");
  EXPECT_EQ(FtdiStatusText(19), "Unknown Error");
  EXPECT_EQ(FtdiStatusText(-1), "Unknown Error");
}

TEST_F(FtdiConnection, FactoryBuildsEachKindAndKeepsSettingsOfAFailedOpen) {
  // The factory returns nothing for null settings or for a type it does not handle. For a known
  // type it returns a connection even when the open fails.
  EXPECT_EQ(CreateConnection(nullptr), nullptr);
  // The settings type 7 here is handled by no factory branch.
  struct Odd : IOConnectionSettings {
    Odd() : IOConnectionSettings(7, "odd") {}
    IOConnectionSettings* Clone() const override { return new Odd; }
    std::string GetDescription() const override { return "odd"; }
  } odd;
  EXPECT_EQ(CreateConnection(&odd), nullptr);

  FTDI_ConnectionSettings none("Nothing like it", "*", 9600, 0);
  std::unique_ptr<IOConnection> ftdi = CreateConnection(&none);
  ASSERT_NE(dynamic_cast<FTDI_IOConnection*>(ftdi.get()), nullptr);
  EXPECT_FALSE(ftdi->IsConnected());
  ASSERT_NE(ftdi->GetSettings(), nullptr);
  // A failed open still keeps the settings, whose description joins the two masks with " - ".
  EXPECT_EQ(ftdi->GetSettings()->GetDescription(), "Nothing like it - *");

  SerialIOConnectionSettings serial("/nonexistent/tty", 9600, 8, 1, 1, 1, 0);
  std::unique_ptr<IOConnection> port = CreateConnection(&serial);
  EXPECT_NE(dynamic_cast<SerialIOConnection*>(port.get()), nullptr);
  wxSocketIOConnectionSettings tcp("", 0);
  std::unique_ptr<IOConnection> socket = CreateConnection(&tcp);
  EXPECT_NE(dynamic_cast<wxSocketIOConnection*>(socket.get()), nullptr);
  UDPIOConnectionSettings udp("127.0.0.1", 9, kUdpUnicast, 0, false);
  std::unique_ptr<IOConnection> datagram = CreateConnection(&udp);
  EXPECT_NE(dynamic_cast<UDPIOConnection*>(datagram.get()), nullptr);
}

}  // namespace
