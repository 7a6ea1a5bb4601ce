// The high-voltage prototype: its records (numbering gaps, scaling), its
// annotated switches, the bias with its offset, and the local sample rate.
#include <gtest/gtest.h>

#include <cmath>

#include "devices/preamp/PreampTestSupport.h"
#include "devices/preamp/p5900.h"
#include "devices/preamp/p5900_RecordDecoder.h"

namespace {

using namespace preamptest;

// The sink turns each gap and each record into a string, so a test can check the whole sequence of
// events.
struct Recorded : p5900_RecordDecoder::Output {
  std::vector<std::string> events;
  void OnGap() override { events.push_back("gap"); }
  void OnRecord(int16_t bias, int16_t data) override {
    events.push_back(std::to_string(bias) + "/" + std::to_string(data));
  }
};

std::string Records(std::initializer_list<int> sequences) {
  std::string raw;
  // Each record is six bytes: the sequence as a little-endian 16-bit number, then bias 1 and data
  // 2, also little-endian. That is why every decoded record reads "1/2".
  for (int s : sequences) raw += {static_cast<char>(s & 0xFF), static_cast<char>((s >> 8) & 0xFF), 1, 0, 2, 0};
  return raw;
}

TEST(p5900RecordDecoderTest, GapsAreCountedModulo65536AndCappedAtFive) {
  struct Case {
    std::initializer_list<int> sequences;
    int gaps;
  };
  for (const Case& c :
       {Case{{0}, 0}, Case{{1}, 0}, Case{{65535, 0}, 0}, Case{{7, 11}, 3}, Case{{7, 108}, 5}, Case{{7, 8, 9}, 0}}) {
    p5900_RecordDecoder decoder;
    Recorded out;
    const std::string raw = Records(c.sequences);
    ASSERT_TRUE(decoder.Decode(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), out));
    EXPECT_EQ(std::count(out.events.begin(), out.events.end(), "gap"), c.gaps) << *c.sequences.begin();
    EXPECT_EQ(out.events.back(), "1/2");
  }
  p5900_RecordDecoder decoder;
  Recorded out;
  // Seven bytes are not a whole number of six-byte records, so the input is refused.
  EXPECT_FALSE(decoder.Decode(reinterpret_cast<const uint8_t*>("1234567"), 7, out));
  EXPECT_TRUE(decoder.Decode(nullptr, 0, out));
  EXPECT_TRUE(out.events.empty());
  // Neither the refused bytes nor the empty input leave a sequence behind for later gaps to be
  // counted from.
  EXPECT_FALSE(decoder.HasSequenceForTesting());
}

class p5900Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Shorten(device_);
    device_.AttachConnection(usb_.Open(p5900::kBaudRate));
    ASSERT_TRUE(device_.GetConnection()->IsConnected());
  }
  podsim::Emulated5900& unit() { return *usb_.unit; }

  Usb5900 usb_;
  // deviceOwner_ is declared before device_, so it is built first and device_ binds to an existing
  // device.
  const PodDevicePtr<p5900> deviceOwner_ = MakePodDevice<p5900>();
  p5900& device_ = *deviceOwner_;
};

TEST_F(p5900Test, RecordsDecodeToVoltsAndNanoamperesWithCappedGaps) {
  StreamRecorder values(device_);
  // Each record is {sequence, bias, data}. Sequence 4 after 0 gives 3 gaps. Sequence 200 after 4
  // misses 195, capped at 5. Both streams therefore get 3 + 3 + 5 = 11 values.
  unit().SendRecords({{0, 1000, -32768}, {4, 0, 0}, {200, 0, 0}});
  ASSERT_TRUE(WaitUntil([&] { return values.Count() == 2 * (3 + 3 + 5); }));
  const auto bias = values.Of(0);
  const auto data = values.Of(1);
  EXPECT_NEAR(bias[0], 0.50025, 1e-12);   // (1000 + 0.5) x 0.0005 V
  EXPECT_NEAR(data[0], -1638.375, 1e-9);  // (-32768 + 0.5) x 0.05 nA
  for (size_t i = 1; i <= 3; ++i) EXPECT_TRUE(std::isnan(bias[i])) << i;
  EXPECT_FALSE(std::isnan(bias[4]));
  // Data indexes 5 to 9 are the five capped gaps before the third record, which lands at index 10.
  for (size_t i = 5; i <= 9; ++i) EXPECT_TRUE(std::isnan(data[i])) << i;
  EXPECT_EQ(device_.GetStream(0)->GetName(), "Bias Offset");
  EXPECT_EQ(device_.GetStream(1)->GetUnits(), "nA");

  // An empty block delivers nothing but counts as data for the watchdog.
  device_.GetWatchdog()->pokeCount = 3;
  // Even an empty block resets the watchdog's count from 3 to 0.
  usb_.pod().SendBinaryBlock("");
  ASSERT_TRUE(WaitUntil([&] { return device_.GetWatchdog()->pokeCount.load() == 0; }));
  device_.GetWatchdog()->pokeCount = 3;
  usb_.pod().SendBinaryBlock("1234567");
  // This report comes before the recorder exists and is not recorded. It only keeps the device
  // busy between the dropped block and the recorded report.
  unit().SendTtlInput(10);
  AnnotationRecorder notes(device_);
  unit().SendTtlInput(0x0A);
  ASSERT_TRUE(WaitUntil([&] { return !notes.Texts().empty(); }));
  EXPECT_EQ(notes.Texts()[0], "TTL In = 10");
  EXPECT_EQ(device_.GetWatchdog()->pokeCount.load(), 3u);  // the 7 bytes were dropped whole
  // The dropped block added no values to the 22 already there.
  EXPECT_EQ(values.Count(), 22u);
}

TEST_F(p5900Test, BiasCarriesTheOffsetAndIsClamped) {
  ASSERT_EQ(device_.SetBias(0.0), kPodOk);
  EXPECT_EQ(unit().GetDacCodes()[0], 32768);
  ASSERT_EQ(device_.SetBias(2.048), kPodOk);
  EXPECT_EQ(unit().GetDacCodes()[0], 65535);
  ASSERT_EQ(device_.SetBias(-2.048), kPodOk);
  EXPECT_EQ(unit().GetDacCodes()[0], 0);
  device_.SetBiasOffset(0.5);
  // With the 0.5 offset, 2.0 is sent as 2.5 V, which clamps to 65535. The last bias still reads
  // back as 2.0, the value asked for.
  ASSERT_EQ(device_.SetBias(2.0), kPodOk);
  EXPECT_EQ(unit().GetDacCodes()[0], 65535);
  EXPECT_DOUBLE_EQ(device_.GetLastBias(), 2.0);
  usb_.pod().RefuseNext("SetDAC_CH");
  EXPECT_NE(device_.SetBias(1.0), kPodOk);
  // A refused bias leaves the last bias at the value that was accepted.
  EXPECT_DOUBLE_EQ(device_.GetLastBias(), 2.0);
  // The pump DACs take raw codes, sent as given, into DAC 1 and DAC 2.
  ASSERT_EQ(device_.SetPump1DAC(48768), kPodOk);
  ASSERT_EQ(device_.SetPump2DAC(7), kPodOk);
  EXPECT_EQ(unit().GetDacCodes()[1], 48768);
  EXPECT_EQ(unit().GetDacCodes()[2], 7);
}

TEST_F(p5900Test, SwitchesAreAnnotatedBeforeTheyAreSent) {
  AnnotationRecorder notes(device_);
  ASSERT_EQ(device_.EnableHighVoltage(true), kPodOk);
  ASSERT_EQ(device_.EnableHighVoltagePositive(false), kPodOk);
  ASSERT_EQ(device_.EnableCMAPump(true), kPodOk);
  ASSERT_EQ(device_.InjectSample(1000, true), kPodOk);
  unit().SetSilent(true);
  // The annotation comes before the command, so a unit that does not answer still gets "Solenoid
  // is Enabled" logged.
  EXPECT_NE(device_.EnableSolenoid(true), kPodOk);  // annotated all the same
  unit().SetSilent(false);
  EXPECT_EQ(notes.Texts(),
            (std::vector<std::string>{"High Voltage Enabled", "High Voltage Positive Disabled", "CMA Pump is Enabled",
                                      "Injected Sample: 1000 ms delay, Positive On", "Solenoid is Enabled"}));
  const auto switches = unit().GetSwitches();
  EXPECT_EQ(switches.highVoltage, 1);
  EXPECT_EQ(switches.cmaPump, 1);
  ASSERT_EQ(unit().GetInjections().size(), 1u);
  EXPECT_EQ(unit().GetInjections()[0].positive, 1);

  ASSERT_EQ(device_.SetGroundControl(0), kPodOk);
  EXPECT_EQ(unit().GetSwitches().ground, 1);  // data mode grounds
  ASSERT_EQ(device_.SetGroundControl(1), kPodOk);
  EXPECT_EQ(unit().GetSwitches().ground, 0);
  const int sent = usb_.pod().CountReceived("SetGroundControl");
  // Only 0 and 1 are accepted. A 2 is refused before any command is sent.
  EXPECT_EQ(device_.SetGroundControl(2), kPodValueMismatch);
  EXPECT_EQ(usb_.pod().CountReceived("SetGroundControl"), sent);

  EXPECT_TRUE(device_.SetSampleRate(2000));
  EXPECT_DOUBLE_EQ(device_.GetStream(1)->GetSampleRate(), 2000.0);
  // Rates of 2001 and 0 are both refused and leave both streams at 2000 Hz.
  EXPECT_FALSE(device_.SetSampleRate(2001));
  EXPECT_FALSE(device_.SetSampleRate(0));
  EXPECT_DOUBLE_EQ(device_.GetStream(0)->GetSampleRate(), 2000.0);
}

TEST(p5900ConstructionTest, CommandsStreamsAndWatchdog) {
  const PodDevicePtr<p5900> deviceOwner = MakePodDevice<p5900>();
  p5900& device = *deviceOwner;
  EXPECT_EQ(device.GetName(), "5900 Prototype");
  EXPECT_EQ(device.GetKnownDeviceType(), 16);
  EXPECT_EQ(device.GetWatchdog()->pokeInterval.load(), 5000u);
  EXPECT_EQ(device.FindCommand("MeasureOffsets")->GetReplyFields().At(1)->GetName(), "ch1");
  EXPECT_EQ(device.FindCommand("EnableSolenoid")->GetId(), 138);
  EXPECT_EQ(device.FindCommand("SetTTLOut")->GetId(), 124);
  EXPECT_DOUBLE_EQ(device.GetDataStream()->GetAnalogProperties().gain, 5e6);
  EXPECT_DOUBLE_EQ(device.GetBiasOffsetStream()->GetAnalogProperties().voltsPerCount, 0.0005);
}

}  // namespace
