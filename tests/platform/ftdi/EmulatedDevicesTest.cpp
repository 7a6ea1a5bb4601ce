// The FTDI layer over emulated devices: listing, opening by index, the
// opened flag, recorded line settings, the rate-gated peer, unplugging,
// injected failures and the wait for bytes.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/ftdi/EmulatedDevices.h"
#include "platform/ftdi/FtdiDevices.h"
#include "platform/ftdi/RecordingPeer.h"
#include "support/Wait.h"

namespace jex::ftdi {
namespace {

using emulation::Call;
using jex::test::RecordingPeer;

// The fixture base clears the emulated devices and any list failures before and after each test,
// so every test starts with an empty list and index 0 is the first device it adds.
class FtdiLayer : public jex::test::EmulatedDevicesFixture {
 protected:
  // Opens the index-th listed device.
  Handle OpenAt(uint32_t index) {
    // Open takes an index into the device list, so the list is built first, as the tests here do
    // before any Open; the count is not checked.
    uint32_t count = 0;
    EXPECT_EQ(CreateDeviceInfoList(&count), kOk);
    Handle handle = nullptr;
    EXPECT_EQ(Open(index, &handle), kOk);
    return handle;
  }
  static std::vector<uint8_t> ReadAll(Handle handle) {
    uint32_t waiting = 0;
    EXPECT_EQ(GetQueueStatus(handle, &waiting), kOk);
    // The buffer is sized from the queue status and then cut to what Read reports, so a short read
    // leaves no zero padding; with nothing waiting the result is empty.
    std::vector<uint8_t> bytes(waiting);
    uint32_t got = 0;
    EXPECT_EQ(Read(handle, bytes.data(), waiting, &got), kOk);
    bytes.resize(got);
    return bytes;
  }
};

TEST_F(FtdiLayer, NoDeviceGivesAnEmptyListWithoutError) {
  // The count starts at 99 and the list holds one entry, so the test shows that both calls
  // overwrite them with zero and an empty list.
  uint32_t count = 99;
  EXPECT_EQ(CreateDeviceInfoList(&count), kOk);
  EXPECT_EQ(count, 0u);
  std::vector<DeviceInfo> list{DeviceInfo()};
  EXPECT_EQ(GetDeviceInfoList(&list), kOk);
  EXPECT_TRUE(list.empty());
  Handle handle = nullptr;
  // With no device listed, index 0 is out of range and the handle stays null.
  EXPECT_EQ(Open(0, &handle), kDeviceNotFound);
  EXPECT_EQ(handle, nullptr);
}

TEST_F(FtdiLayer, RealEnumerationWithoutDevicesDoesNotFail) {
  SetRealDevicesEnabled(true);  // this machine has no converter attached
  uint32_t count = 99;
  EXPECT_EQ(CreateDeviceInfoList(&count), kOk);
  std::vector<DeviceInfo> list;
  EXPECT_EQ(GetDeviceInfoList(&list), kOk);
  EXPECT_EQ(list.size(), count);
  for (const DeviceInfo& info : list) EXPECT_FALSE(info.emulated);
}

TEST_F(FtdiLayer, ListShowsEmulatedDevicesWithTheirOpenedFlag) {
  // The layer appends " (emulated)" to a plain description, while one that already ends with it is
  // left as it is, as the two expectations below show.
  auto a = emulation::AddDevice("Unit A", "S1", std::make_shared<RecordingPeer>());
  auto b = emulation::AddDevice("Unit B (emulated)", "S2", std::make_shared<RecordingPeer>(), 0xFE29);
  // Opening index 1 opens the second device, so only the second entry carries kFlagOpened.
  Handle handle = OpenAt(1);
  ASSERT_NE(handle, nullptr);
  std::vector<DeviceInfo> list;
  uint32_t count = 0;
  ASSERT_EQ(CreateDeviceInfoList(&count), kOk);
  ASSERT_EQ(GetDeviceInfoList(&list), kOk);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].description, "Unit A (emulated)");
  EXPECT_EQ(list[0].serialNumber, "S1");
  EXPECT_EQ(list[0].flags & kFlagOpened, 0u);
  EXPECT_EQ(list[1].description, "Unit B (emulated)");
  EXPECT_EQ(list[1].flags & kFlagOpened, kFlagOpened);
  // The id has 0x0403 in its high 16 bits and, in its low 16 bits, the product id passed to
  // AddDevice.
  EXPECT_EQ(list[1].id, 0x0403FE29u);
  EXPECT_TRUE(b->IsOpen());
  // A device open once cannot be opened a second time.
  Handle second = nullptr;
  // A second Open of the same open device fails with kDeviceNotOpened, while the first handle
  // stays usable and is closed next.
  EXPECT_EQ(Open(1, &second), kDeviceNotOpened);
  EXPECT_EQ(Close(handle), kOk);
  EXPECT_FALSE(b->IsOpen());
  EXPECT_EQ(Close(nullptr), kInvalidHandle);
}

TEST_F(FtdiLayer, OlderListingCallsSeeTheSameDevices) {
  emulation::AddDevice("Unit A", "S1", std::make_shared<RecordingPeer>());
  uint32_t count = 0;
  // The per-index listing calls see the same list: one device gives a count of 1, and index 1 is
  // past the end, giving kDeviceNotFound.
  ASSERT_EQ(ListDeviceCount(&count), kOk);
  ASSERT_EQ(count, 1u);
  std::string text;
  EXPECT_EQ(ListDescription(0, &text), kOk);
  EXPECT_EQ(text, "Unit A (emulated)");
  EXPECT_EQ(ListSerialNumber(0, &text), kOk);
  EXPECT_EQ(text, "S1");
  EXPECT_EQ(ListSerialNumber(1, &text), kDeviceNotFound);
  // The injected status applies to a single call of the named listing function, and the call after
  // it succeeds again.
  emulation::FailListCall(emulation::ListCall::kCreateDeviceInfoList, kInsufficientResources);
  EXPECT_EQ(CreateDeviceInfoList(&count), kInsufficientResources);
  EXPECT_EQ(CreateDeviceInfoList(&count), kOk);  // once only
}

TEST_F(FtdiLayer, RecordsTheLineSettingsItWasOpenedWith) {
  auto device = emulation::AddDevice("Unit", "S1", std::make_shared<RecordingPeer>());
  Handle handle = OpenAt(0);
  // Each setter's value is stored in the device's LineSettings, which is checked field by field
  // below.
  EXPECT_EQ(SetBaudRate(handle, 250000), kOk);
  EXPECT_EQ(SetDataCharacteristics(handle, 8, kStopBits2, kParityEven), kOk);
  EXPECT_EQ(SetFlowControl(handle, kFlowXonXoff, 0x00, 0xFF), kOk);
  EXPECT_EQ(SetTimeouts(handle, 2000, 1500), kOk);
  emulation::LineSettings line = device->GetLineSettings();
  EXPECT_EQ(line.baudRate, 250000);
  EXPECT_EQ(line.wordLength, 8);
  EXPECT_EQ(line.stopBits, kStopBits2);
  EXPECT_EQ(line.parity, kParityEven);
  EXPECT_EQ(line.flowControl, kFlowXonXoff);
  EXPECT_EQ(line.xon, 0x00);
  EXPECT_EQ(line.xoff, 0xFF);
  EXPECT_EQ(line.readTimeout, 2000u);
  EXPECT_EQ(line.writeTimeout, 1500u);
  // Settings the converter cannot take are refused and leave the line alone.
  EXPECT_EQ(SetBaudRate(handle, 0), kInvalidBaudRate);
  // A stop-bit code of 3 and a flow code outside the accepted set are both refused, and the
  // settings still compare equal to the copy taken above.
  EXPECT_EQ(SetDataCharacteristics(handle, 8, 3, 0), kInvalidParameter);
  EXPECT_EQ(SetFlowControl(handle, 0x0300, 0, 0), kInvalidParameter);
  EXPECT_EQ(device->GetLineSettings(), line);
  EXPECT_EQ(Close(handle), kOk);
}

TEST_F(FtdiLayer, PeerHearsAndAnswersOnlyAtItsWorkingRate) {
  // This peer hears only at 250000 baud and echoes what it hears, but the device opens at 9600, so
  // writes reach no one until the rate matches.
  auto peer = std::make_shared<RecordingPeer>(250000, /*echo=*/true);
  auto device = emulation::AddDevice("Unit", "S1", peer);
  Handle handle = OpenAt(0);
  const uint8_t ping[] = {0x02, 'A', 0x03};
  uint32_t written = 0;
  // Opened at the default 9,600 baud: the bytes leave but nobody hears them.
  EXPECT_EQ(Write(handle, ping, 3, &written), kOk);
  EXPECT_EQ(written, 3u);
  EXPECT_TRUE(peer->Heard().empty());
  // This send is dropped because the device is not listening yet, so nothing waits in the host's
  // queue.
  peer->Send({1, 2, 3});
  EXPECT_TRUE(ReadAll(handle).empty());

  EXPECT_EQ(SetBaudRate(handle, 250000), kOk);
  EXPECT_EQ(Write(handle, ping, 3, &written), kOk);
  EXPECT_EQ(peer->Heard(), std::vector<uint8_t>(ping, ping + 3));
  // The echo reaches the host's queue in the order the bytes were written.
  EXPECT_EQ(ReadAll(handle), std::vector<uint8_t>(ping, ping + 3));
  EXPECT_EQ(Close(handle), kOk);
  // Listening turned on once, when the rate matched the peer's, and off once at Close; the open at
  // 9600 recorded no change.
  EXPECT_EQ(peer->ListeningChanges(), (std::vector<bool>{true, false}));
}

TEST_F(FtdiLayer, UnpluggedDeviceFailsItsHandleAndCanBeOpenedAgainAfterReplug) {
  // A working rate of 0 lets the peer hear at any rate, so after the replug the echo works at the
  // default rate.
  auto peer = std::make_shared<RecordingPeer>(0, true);
  auto device = emulation::AddDevice("Unit", "S1", peer);
  Handle handle = OpenAt(0);
  // After Unplug, calls on the old handle fail with kIoError and the device drops out of the list,
  // so the count goes from 9 to 0.
  device->Unplug();
  uint32_t waiting = 0;
  EXPECT_EQ(GetQueueStatus(handle, &waiting), kIoError);
  uint32_t count = 9;
  EXPECT_EQ(CreateDeviceInfoList(&count), kOk);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(Close(handle), kOk);  // the dead handle still closes

  // Replug returns the device to the list, so a fresh listing and an Open at index 0 give a new
  // handle.
  device->Replug();
  handle = OpenAt(0);
  ASSERT_NE(handle, nullptr);
  const uint8_t byte = 0x5A;
  uint32_t written = 0;
  EXPECT_EQ(Write(handle, &byte, 1, &written), kOk);
  EXPECT_EQ(ReadAll(handle), std::vector<uint8_t>{0x5A});
  EXPECT_EQ(Close(handle), kOk);
}

TEST_F(FtdiLayer, InjectedFailuresAndSlowCalls) {
  auto device = emulation::AddDevice("Unit", "S1", std::make_shared<RecordingPeer>());
  // FailCall takes the call, the status to return and a count; after that many failures the call
  // behaves normally again.
  device->FailCall(Call::kOpen, kDeviceNotOpened, 1);
  uint32_t count = 0;
  ASSERT_EQ(CreateDeviceInfoList(&count), kOk);
  Handle handle = nullptr;
  EXPECT_EQ(Open(0, &handle), kDeviceNotOpened);
  ASSERT_EQ(Open(0, &handle), kOk);

  // Two failures are queued, so the third SetBaudRate succeeds.
  device->FailCall(Call::kSetBaudRate, kIoError, 2);
  EXPECT_EQ(SetBaudRate(handle, 19200), kIoError);
  EXPECT_EQ(SetBaudRate(handle, 19200), kIoError);
  EXPECT_EQ(SetBaudRate(handle, 19200), kOk);

  device->FailCall(Call::kClose, kIoError, 1);
  EXPECT_EQ(Close(handle), kIoError);  // the handle stays valid
  // The delay is in milliseconds, as the 30 ms lower bound checked below shows; only that lower
  // bound is tested.
  device->SetCallDelay(30);
  auto start = std::chrono::steady_clock::now();
  uint32_t waiting = 0;
  EXPECT_EQ(GetQueueStatus(handle, &waiting), kOk);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  device->SetCallDelay(0);
  EXPECT_EQ(Close(handle), kOk);
}

TEST_F(FtdiLayer, EepromImageIsReadAndProgrammedButStaysMarkedEmulated) {
  auto device = emulation::AddDevice("Unit", "S1", std::make_shared<RecordingPeer>());
  Handle handle = OpenAt(0);
  // ReadEEPROM fills the image from the device. After ProgramEEPROM the device reports the new
  // serial and description, and the description again gains " (emulated)".
  ProgramData image;
  ASSERT_EQ(ReadEEPROM(handle, &image), kOk);
  EXPECT_EQ(image.vendorId, kFtdiVendorId);
  EXPECT_EQ(image.serialNumber, "S1");
  image.serialNumber = "12345";
  image.description = "USB EEG/EMG";
  image.productId = 0xFE29;
  ASSERT_EQ(ProgramEEPROM(handle, image), kOk);
  EXPECT_EQ(device->GetEeprom(), image);
  EXPECT_EQ(device->GetSerialNumber(), "12345");
  EXPECT_EQ(device->GetDescription(), "USB EEG/EMG (emulated)");
  EXPECT_EQ(Close(handle), kOk);
}

// Each case ends a long wait at once; a wait that is not ended would fail
// the test by its time.
TEST_F(FtdiLayer, TheWaitForBytesEndsWithBytesAChangeOrAWake) {
  auto peer = std::make_shared<RecordingPeer>();
  auto device = emulation::AddDevice("Unit", "W1", peer);
  Handle handle = OpenAt(0);
  ASSERT_NE(handle, nullptr);
  // The shared blocking-wait limit is turned into whole milliseconds. Every wait below must end
  // well before it, which the total time checked against kWokenWithin at the end enforces.
  const auto bound = static_cast<uint32_t>(jex::test::kBlockingWaitBound / std::chrono::milliseconds(1));
  uint32_t waiting = 0;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(GetQueueStatus(handle, &waiting), kOk);
  peer->Send({1, 2});
  EXPECT_TRUE(WaitForInput(handle, bound)) << "bytes are waiting";
  EXPECT_EQ(ReadAll(handle).size(), 2u);
  // A wake made while no one waits is kept, so the next wait returns true at once.
  WakeInputWait(handle);
  EXPECT_TRUE(WaitForInput(handle, bound)) << "a wake made before the wait is kept";
  // Unplugged after the last look at the queue but before the wait began:
  // the wait still ends, so the reader sees the loss at once.
  ASSERT_EQ(GetQueueStatus(handle, &waiting), kOk);
  device->Unplug();
  EXPECT_TRUE(WaitForInput(handle, bound));
  // With input notification off, the wait cannot tell whether bytes came, so it returns false at
  // once (the total-time check requires this) and the caller has to poll. The next line turns
  // notification back on.
  emulation::SetInputNotification(false);
  EXPECT_FALSE(WaitForInput(handle, bound)) << "cannot tell: the caller polls";
  emulation::SetInputNotification(true);
  EXPECT_LT(std::chrono::steady_clock::now() - start, jex::test::kWokenWithin);
  EXPECT_EQ(Close(handle), kOk);
}

}  // namespace
}  // namespace jex::ftdi
