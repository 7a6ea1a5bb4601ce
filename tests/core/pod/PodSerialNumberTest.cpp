// Writing the USB serial number into the emulated FTDI device's EEPROM image.
#include <gtest/gtest.h>

#include "core/pod/PodDeviceFixture.h"
#include "core/pod/PodSerialNumber.h"
#include "core/pod/StandInConnection.h"

namespace {

using namespace podtest;
namespace ftdi = jex::ftdi;

// A device class that keeps the base's serial-number writer.
class UnitDevice : public PodDevice {
 public:
  // Passes the name "Unit" and false to the base and overrides nothing, so ProgramSerialNumber is
  // the base's own.
  UnitDevice() : PodDevice("Unit", false) {}
};

// A connection of another kind (a serial port) that was opened once.
class SerialLikeConnection : public StandInConnection {
 public:
  // Keeps serial-port settings, so the device holds a connection that has settings, just not FTDI
  // ones.
  SerialLikeConnection() { KeepSettings(SerialIOConnectionSettings("COM1")); }
};

// The image of a chip some other maker programmed.
ftdi::ProgramData ForeignImage() {
  // Every field is set to a value the writer has no reason to produce, so a write that touched any
  // field other than the serial number shows as a mismatch with the image.
  ftdi::ProgramData image;
  image.productId = 0x6015;
  image.manufacturer = "Maker";
  image.manufacturerId = "MK";
  image.description = "Preamp 5310";
  image.serialNumber = "SN1";
  image.maxPower = 90;
  image.selfPowered = 1;
  image.pullDownEnable = 0;
  image.usbVersion = 0x0110;
  return image;
}

struct SerialCase {
  const char* name;
  ftdi::emulation::Call failing;  // kOpen: none fails
  bool written;
};

// Lets gtest print a case by its name in failure messages instead of its bytes.
void PrintTo(const SerialCase& c, std::ostream* out) { *out << c.name; }

class PodSerialNumberTest : public ::testing::TestWithParam<SerialCase> {};

TEST_P(PodSerialNumberTest, OnlyTheSerialNumberChanges) {
  const SerialCase& c = GetParam();
  EmulatedUnit unit;
  unit.usb->SetEeprom(ForeignImage());
  const PodDevicePtr<UnitDevice> deviceOwner = MakePodDevice<UnitDevice>();
  UnitDevice& device = *deviceOwner;
  FTDI_ConnectionSettings settings(unit.usb->GetDescription(), "SN1", 250000);
  device.AttachConnection(std::make_unique<FTDI_IOConnection>(&settings));
  ASSERT_TRUE(device.GetConnection()->IsConnected());
  // The connection is already open here, so only the chosen later EEPROM call fails with
  // kOtherError.
  if (c.failing != ftdi::emulation::Call::kOpen) unit.usb->FailCall(c.failing, ftdi::kOtherError);

  EXPECT_EQ(device.ProgramSerialNumber(12345), c.written);
  ftdi::ProgramData expected = ForeignImage();
  // A failed read or write must leave the image exactly as it was; a successful one changes only
  // serialNumber.
  if (c.written) expected.serialNumber = "12345";
  EXPECT_EQ(unit.usb->GetEeprom(), expected);
}

// The lambda names each instantiation after its case, e.g. ".../Written", ".../ReadFails".
INSTANTIATE_TEST_SUITE_P(Table, PodSerialNumberTest,
                         ::testing::Values(SerialCase{"Written", ftdi::emulation::Call::kOpen, true},
                                           SerialCase{"ReadFails", ftdi::emulation::Call::kReadEEPROM, false},
                                           SerialCase{"WriteFails", ftdi::emulation::Call::kProgramEEPROM, false}),
                         [](const ::testing::TestParamInfo<SerialCase>& entry) { return entry.param.name; });

TEST(PodSerialNumber, NumbersAboveTheSignedRangeStayUnsigned) {
  EmulatedUnit unit;
  unit.usb->SetEeprom(ForeignImage());
  const PodDevicePtr<UnitDevice> deviceOwner = MakePodDevice<UnitDevice>();
  UnitDevice& device = *deviceOwner;
  FTDI_ConnectionSettings settings(unit.usb->GetDescription(), "SN1", 250000);
  device.AttachConnection(std::make_unique<FTDI_IOConnection>(&settings));
  // 4000000000 is above the signed 32-bit maximum of 2147483647, so a signed conversion would
  // write a negative number.
  ASSERT_TRUE(device.ProgramSerialNumber(4000000000u));
  EXPECT_EQ(unit.usb->GetEeprom().serialNumber, "4000000000");
}

TEST(PodSerialNumber, NeedsAnFtdiConnection) {
  const PodDevicePtr<UnitDevice> deviceOwner = MakePodDevice<UnitDevice>();
  UnitDevice& device = *deviceOwner;
  // With no connection attached there is nothing to program.
  EXPECT_FALSE(device.ProgramSerialNumber(12345));
  device.AttachConnection(std::make_unique<SerialLikeConnection>());
  EXPECT_FALSE(device.ProgramSerialNumber(12345));
  // The free function takes the connection directly; a null one gives false.
  EXPECT_FALSE(ProgramPodSerialNumber(nullptr, 1));
  // A closed FTDI connection keeps no settings.
  EmulatedUnit unit;
  std::unique_ptr<FTDI_IOConnection> closed(unit.Open());
  closed->Close();
  EXPECT_FALSE(ProgramPodSerialNumber(closed.get(), 1));
}

}  // namespace
