// Kinds of emulated devices and the list in JEX_EMULATED_DEVICES.
#include <gtest/gtest.h>

#include "platform/ftdi/EmulatedKinds.h"
#include "platform/ftdi/RecordingPeer.h"

namespace jex::ftdi::emulation {
namespace {

class EmulatedKinds : public jex::test::EmulatedDevicesFixture {
 protected:
  // Two kinds are registered by name, each a factory that makes a new peer; the test-b peer works
  // only at 19200 baud.
  void SetUp() override {
    EmulatedDevicesFixture::SetUp();
    RegisterKind("test-a", [] { return std::make_shared<jex::test::RecordingPeer>(); });
    RegisterKind("test-b", [] { return std::make_shared<jex::test::RecordingPeer>(19200); });
  }
};

TEST_F(EmulatedKinds, ListMakesNumberedDevicesInOrder) {
  std::string problem;
  // Spaces around names are trimmed and empty entries skipped, giving three devices with serials
  // EMU0001 to EMU0003 in list order. Each gets its own peer from a fresh factory call.
  ASSERT_TRUE(AddDevicesFromList(" test-a ,test-b,, test-a", &problem));
  auto devices = Devices();
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0]->GetDescription(), "test-a (emulated)");
  EXPECT_EQ(devices[0]->GetSerialNumber(), "EMU0001");
  EXPECT_EQ(devices[1]->GetDescription(), "test-b (emulated)");
  EXPECT_EQ(devices[1]->GetSerialNumber(), "EMU0002");
  EXPECT_EQ(devices[1]->GetPeer()->GetWorkingBaudRate(), 19200);
  EXPECT_EQ(devices[2]->GetSerialNumber(), "EMU0003");
  EXPECT_NE(devices[0]->GetPeer(), devices[2]->GetPeer());
}

TEST_F(EmulatedKinds, UnknownKindMakesNoDeviceAndSaysWhich) {
  std::string problem;
  // One unknown name fails the whole list, so even the valid entry before it adds no device, and
  // the problem text quotes the bad name.
  EXPECT_FALSE(AddDevicesFromList("test-a,5799", &problem));
  EXPECT_TRUE(Devices().empty());
  EXPECT_NE(problem.find("\"5799\""), std::string::npos) << problem;
  // A list of blanks only succeeds and adds nothing.
  EXPECT_TRUE(AddDevicesFromList("  ", &problem));
  EXPECT_TRUE(Devices().empty());
}

}  // namespace
}  // namespace jex::ftdi::emulation
