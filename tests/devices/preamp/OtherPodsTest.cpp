// The bias setter and the sensor prototype: their commands against their
// emulators, the bias setter's scaling and link settings.
#include <gtest/gtest.h>

#include "core/io/SerialIOConnection.h"
#include "devices/preamp/BiasSetterDAC_2610P.h"
#include "devices/preamp/PreampTestSupport.h"
#include "devices/preamp/ZENTH_POD.h"

namespace {

using namespace preamptest;

TEST(BiasSetterTest, ScalingOfTheTenBitDac) {
  // Volts scale by 1024 / 2.5 and truncate: 2.4988 V gives about 1023.5, so 1023, the top of the
  // ten bits; 9 V clamps to 1023 and -1 V to 0.
  EXPECT_EQ(BiasSetterDAC_2610P::VoltsToCode(0.5), 204);  // 204.8 truncated
  EXPECT_EQ(BiasSetterDAC_2610P::VoltsToCode(2.4988), 1023);
  EXPECT_EQ(BiasSetterDAC_2610P::VoltsToCode(9.0), 1023);
  EXPECT_EQ(BiasSetterDAC_2610P::VoltsToCode(-1.0), 0);
  // Reading back gives the middle of the code's step: (204 + 0.5) × 2.5 / 1024 = 0.499267578 V,
  // not the 0.5 V that was written.
  EXPECT_FLOAT_EQ(BiasSetterDAC_2610P::CodeToVolts(204), 0.499267578f);
  using HeadStage = BiasSetterDAC_2610P::HeadStage;
  // The head-stage letter decides the channel count: 'b' gives one, 'D' gives two, and 'A'
  // neither.
  EXPECT_EQ(BiasSetterDAC_2610P::ClassifyHeadStage('b'), HeadStage::kOneChannel);
  EXPECT_EQ(BiasSetterDAC_2610P::ClassifyHeadStage('D'), HeadStage::kTwoChannels);
  EXPECT_EQ(BiasSetterDAC_2610P::ClassifyHeadStage('A'), HeadStage::kUnknown);
}

TEST(BiasSetterTest, TalksToItsPodAtNineThousandSixHundredBaud) {
  UsbBiasSetter usb;
  const PodDevicePtr<BiasSetterDAC_2610P> deviceOwner = MakePodDevice<BiasSetterDAC_2610P>();
  BiasSetterDAC_2610P& device = *deviceOwner;
  // Before Shorten the device keeps its own defaults: a 7000 ms wait for replies and one resend.
  EXPECT_EQ(device.GetPacketEngine()->replyTimeout.load(), 7000);
  EXPECT_EQ(device.GetPacketEngine()->retries.load(), 1);
  // The connection opens at 19200 baud and UseWorkingLink moves the emulated FTDI line to 9600.
  device.AttachConnection(usb.Open(19200));
  device.UseWorkingLink();
  EXPECT_EQ(usb.usb->GetLineSettings().baudRate, 9600);
  Shorten(device);
  uint8_t type = 0;
  ASSERT_EQ(device.GetHeadStageType(&type), kPodOk);
  // The emulated pod's default head stage is 'C'.
  EXPECT_EQ(type, 'C');
  ASSERT_EQ(device.SetBias2(204, 1000, 1), kPodOk);
  uint16_t one = 0, two = 0;
  uint8_t enabled = 0;
  // Both codes and the enable flag read back unchanged from the pod's state.
  ASSERT_EQ(device.GetBias2(&one, &two, &enabled), kPodOk);
  EXPECT_EQ(one, 204);
  EXPECT_EQ(two, 1000);
  EXPECT_EQ(enabled, 1);
  uint16_t beyond = 1024;  // beyond the DAC: refused by the pod
  EXPECT_NE(device.Query("Set DAC", &beyond), kPodOk);
  // The bias setter has no serial number: the read fails and leaves the preset 5 untouched, and
  // programming one fails too.
  uint32_t serial = 5;
  EXPECT_FALSE(device.ReadSerialNumber(&serial));
  EXPECT_EQ(serial, 5u);
  EXPECT_FALSE(device.ProgramSerialNumber(1));
}

TEST(BiasSetterTest, OnlyAnFtdiLinkChangesItsRate) {
  const PodDevicePtr<BiasSetterDAC_2610P> deviceOwner = MakePodDevice<BiasSetterDAC_2610P>();
  BiasSetterDAC_2610P& device = *deviceOwner;
  // A port path that does not exist gives a serial connection that is not FTDI; UseWorkingLink
  // then leaves the line and the 7000 ms reply time-out as they were.
  SerialIOConnectionSettings port("/dev/jex-no-such-port", 19200);
  device.AttachConnection(std::make_unique<SerialIOConnection>(&port));
  device.UseWorkingLink();  // a serial port is left alone, and nothing breaks
  EXPECT_EQ(device.GetPacketEngine()->replyTimeout.load(), 7000);
  // A device with no connection must also survive UseWorkingLink.
  const PodDevicePtr<BiasSetterDAC_2610P> unconnectedOwner = MakePodDevice<BiasSetterDAC_2610P>();
  BiasSetterDAC_2610P& unconnected = *unconnectedOwner;
  unconnected.UseWorkingLink();
}

TEST(ZenthTest, CommandsByNameAgainstItsPod) {
  UsbZenth usb;
  const PodDevicePtr<ZENTH_POD> deviceOwner = MakePodDevice<ZENTH_POD>();
  ZENTH_POD& device = *deviceOwner;
  // Before a connection: the name, no connection, the command table with ids looked up by name,
  // and no data streams.
  EXPECT_EQ(device.GetName(), "ZENTH 2");
  EXPECT_EQ(device.GetConnection(), nullptr);
  EXPECT_EQ(device.FindCommand("SPI Write Reg")->GetId(), 107);
  EXPECT_EQ(device.FindCommand("HUMIDITY")->GetId(), 112);
  EXPECT_EQ(device.FindCommand("Ping")->GetId(), 2);
  EXPECT_EQ(device.GetStreamCount(), 0u);
  device.AttachConnection(usb.Open(ZENTH_POD::kBaudRate));
  Shorten(device);
  // TEMP and HUMIDITY must return exactly the floats given to the emulated unit.
  usb.unit->SetClimate(36.6f, 51.25f);
  float temperature = 0, humidity = 0;
  ASSERT_EQ(device.Query("TEMP", &temperature), kPodOk);
  ASSERT_EQ(device.Query("HUMIDITY", &humidity), kPodOk);
  EXPECT_FLOAT_EQ(temperature, 36.6f);
  EXPECT_FLOAT_EQ(humidity, 51.25f);
  // SPI sends one byte and returns the byte read; the emulated SPI reads back the byte written.
  uint8_t written = 0x5A, read = 0;
  ASSERT_EQ(device.Query("SPI", &written, &read), kPodOk);
  EXPECT_EQ(read, 0x5A);
  uint8_t value = 9;
  // SetPortB writes port index 1 of the emulated unit.
  ASSERT_EQ(device.Query("SetPortB", &value), kPodOk);
  EXPECT_EQ(usb.unit->GetPort(1), 9);
  uint32_t serial = 3;
  EXPECT_FALSE(device.ReadSerialNumber(&serial));
  EXPECT_EQ(serial, 3u);
  EXPECT_FALSE(device.ProgramSerialNumber(1));
  EXPECT_TRUE(device.IsReady());
  device.RestoreState();  // restores nothing
  // Only the four queries reached the pod: the serial-number calls, IsReady and RestoreState sent
  // nothing.
  EXPECT_EQ(usb.pod().ReceivedNames(), (std::vector<std::string>{"TEMP", "HUMIDITY", "SPI", "SetPortB"}));
}

}  // namespace
