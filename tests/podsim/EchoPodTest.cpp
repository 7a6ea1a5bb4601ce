// The echo kind and the start-up registration a program makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/ftdi/EmulatedDevices.h"
#include "platform/ftdi/EmulatedKinds.h"
#include "platform/ftdi/FtdiDevices.h"
#include "podsim/PodSim.h"

namespace {

namespace ftdi = jex::ftdi;

TEST(PodSim, EnvironmentListMakesEchoDevicesThatAnswerEveryByte) {
  // With real devices off and the emulated list cleared, enumeration shows only what the
  // environment variable adds.
  ftdi::SetRealDevicesEnabled(false);
  ftdi::emulation::RemoveAllDevices();
  ::setenv("JEX_EMULATED_DEVICES", " echo , echo", 1);
  // The list is split at commas with spaces trimmed, so " echo , echo" makes two echo devices.
  ASSERT_TRUE(podsim::SetUpEmulatedDevices());
  EXPECT_TRUE(podsim::SetUpEmulatedDevices());  // once per process: nothing more is added
  EXPECT_TRUE(ftdi::emulation::IsKindRegistered("echo"));

  std::vector<ftdi::DeviceInfo> list;
  uint32_t count = 0;
  ASSERT_EQ(ftdi::CreateDeviceInfoList(&count), ftdi::kOk);
  ASSERT_EQ(ftdi::GetDeviceInfoList(&list), ftdi::kOk);
  ASSERT_EQ(list.size(), 2u);
  // Serial numbers are assigned in list order, starting at EMU0001.
  EXPECT_EQ(list[0].description, "echo (emulated)");
  EXPECT_EQ(list[0].serialNumber, "EMU0001");
  EXPECT_EQ(list[1].serialNumber, "EMU0002");

  ftdi::Handle handle = nullptr;
  // Index 1 opens the second echo device.
  ASSERT_EQ(ftdi::Open(1, &handle), ftdi::kOk);
  ASSERT_EQ(ftdi::SetBaudRate(handle, 250000), ftdi::kOk);  // echo hears every rate
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  uint32_t done = 0;
  // Every byte value from 0 to 255 is written once; the queue must then hold all 256, and they are
  // read back in the same order.
  ASSERT_EQ(ftdi::Write(handle, all.data(), 256, &done), ftdi::kOk);
  uint32_t waiting = 0;
  ASSERT_EQ(ftdi::GetQueueStatus(handle, &waiting), ftdi::kOk);
  ASSERT_EQ(waiting, 256u);
  std::vector<uint8_t> back(256);
  ASSERT_EQ(ftdi::Read(handle, back.data(), 256, &done), ftdi::kOk);
  EXPECT_EQ(back, all);
  EXPECT_EQ(ftdi::Close(handle), ftdi::kOk);
  ftdi::emulation::RemoveAllDevices();
  ftdi::SetRealDevicesEnabled(true);
}

}  // namespace
