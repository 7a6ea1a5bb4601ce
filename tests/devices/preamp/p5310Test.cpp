// The preamplifier against its emulator: identification and presets, the
// commands each operation sends and what enters the configuration, blocks
// and their averages, resets, TTL reports and the USB serial number; the
// advanced page's reads and settings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/io/SerialIOConnection.h"
#include "devices/preamp/PreampTestSupport.h"
#include "devices/preamp/p5310.h"
#include "devices/preamp/p5310_Procedures.h"

namespace {

using namespace preamptest;

// Each test gets a fresh device attached to an emulated USB unit opened at the device's baud rate.
// The ASSERT in SetUp stops the test if the link did not come up.
class p5310Test : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = MakePodDevice<p5310>();
    Shorten(*device_);
    device_->AttachConnection(usb_.Open(p5310::kBaudRate));
    ASSERT_TRUE(device_->GetConnection()->IsConnected());
  }
  podsim::Emulated5310& unit() { return *usb_.unit; }
  // These are the names of the commands the emulated pod received, in arrival order, so tests can
  // check both which commands were sent and their sequence.
  std::vector<std::string> Sent() { return usb_.pod().ReceivedNames(); }

  Usb5310 usb_;
  PodDevicePtr<p5310> device_;
};

// Reading 250 selects "EEG x4". ReadState first sends "GetADC". It then sends the preset as 21
// commands: the sample rate, then five settings per channel for channels 0 to 3. That makes 22
// names in all.
TEST_F(p5310Test, IdentificationAppliesItsPresetAsTwentyOneOrderedCommands) {
  unit().SetIdentification(250);
  device_->ReadState();

  std::vector<std::string> expected = {"GetADC", "SetSampleRate"};
  for (int c = 0; c < 4; ++c)
    for (const char* name : {"SetDAC_CH", "SetDCType", "SetHighPass", "SetLowPass", "SetGain"})
      expected.push_back(name);
  EXPECT_EQ(Sent(), expected);
  EXPECT_EQ(unit().GetSampleRate(), 1000);
  for (int c = 0; c < 4; ++c) {
    const auto channel = unit().GetChannel(c);
    EXPECT_EQ(channel.gain, 1) << c;
    // The unit holds low pass in hundredths of a hertz, so 4000 is 40 Hz.
    EXPECT_EQ(channel.lowPass, 4000u) << c;
    EXPECT_EQ(channel.dac, 32768) << c;  // 0.0 V
  }
  const p5310_config_t config = device_->GetConfig();
  EXPECT_EQ(config.name, "EEG x4");
  EXPECT_EQ(device_->GetChannelStream(0)->GetName(), "EEG 4");
  EXPECT_EQ(device_->GetChannelStream(1)->GetType(), kP5310TypeEEG);
  EXPECT_DOUBLE_EQ(device_->GetChannelStream(2)->GetSampleRate(), 1000.0);
  // The stream's gain is the preset's preamp gain times a second factor: 100 × 49.259 = 4925.9
  // here.
  EXPECT_DOUBLE_EQ(device_->GetChannelStream(0)->GetAnalogProperties().gain, 100.0f * 49.259);
  // The streams carry the unit's USB serial number.
  EXPECT_EQ(device_->GetSerialNumber(), std::stoul(usb_.serial));
  uint32_t serial = 0;
  ASSERT_TRUE(device_->GetChannelStream(3)->GetParameters().Find("Serial Number")->GetValue(&serial));
  EXPECT_EQ(serial, std::stoul(usb_.serial));
  EXPECT_EQ(device_->GetConfiguration().Find("ConfigName")->ToString(), "EEG x4");
}

TEST_F(p5310Test, SilentIdentificationKeepsTheConfiguration) {
  podtest::CapturedLog log;
  unit().SetSilent(true);
  // No reading arrives, so no preset is chosen. The configuration held before ReadState must come
  // out unchanged and be logged exactly once.
  const p5310_config_t before = device_->GetConfig();
  device_->ReadState();
  EXPECT_EQ(device_->GetConfig(), before);
  EXPECT_EQ(Sent(), std::vector<std::string>{"GetADC"});  // no preset was sent
  EXPECT_EQ(log.Count("the preamp did not answer \"GetADC\"; its configuration is kept"), 1);
  // Reading back without an identification keeps the presets' names, too.
  unit().SetSilent(false);
  // A refused GetADC makes ReadConfig report failure. The read-back still happens, though, and the
  // name stays "Config" instead of a preset name.
  usb_.pod().RefuseNext("GetADC");
  EXPECT_NE(device_->ReadConfig(), kPodOk);
  EXPECT_EQ(device_->GetConfig().name, "Config");
  EXPECT_TRUE(device_->IsReadBack());
}

TEST_F(p5310Test, ReadConfigTakesTheUnitsValues) {
  unit().SetIdentification(250);
  device_->ReadState();
  // The unit changes behind the device's back.
  uint8_t ch = 2, highPass = 3;
  // Query sends raw commands with pointer arguments. It changes the unit without touching the
  // device's configuration, so only ReadConfig can bring the new values in.
  ASSERT_EQ(device_->Query("SetHighPass", &ch, &highPass), kPodOk);
  uint32_t lowPass = 1050;
  ASSERT_EQ(device_->Query("SetLowPass", &ch, &lowPass), kPodOk);
  EXPECT_EQ(device_->ReadConfig(), kPodOk);
  const p5310_channel_t c = device_->GetConfig().channels[2];
  EXPECT_EQ(c.high_pass, 3);
  // The 1050 hundredths come back as 10.5 Hz.
  EXPECT_EQ(c.low_pass, 10.5f);
  EXPECT_DOUBLE_EQ(device_->GetChannelStream(2)->GetAnalogProperties().gain, 100.0f * 1.589);
}

TEST_F(p5310Test, BiasCodesAreClampedNeverWrapped) {
  struct Case {
    double volts;
    uint16_t code;
  };
  // The code is (volts + 2.048) / 0.0000625, clamped to 0 through 65535. For 0.6: 2.648 /
  // 0.0000625 = 42368. For 0.9 the same gives 47168. Both 5.0 and 2.048 (65536) clamp to 65535,
  // and -9.0 clamps to 0.
  for (Case c : {Case{0.6, 42368}, Case{0.0, 32768}, Case{-2.048, 0}, Case{2.048, 65535}, Case{5.0, 65535},
                 Case{-9.0, 0}, Case{0.9, 47168}}) {
    ASSERT_EQ(device_->SetBias(1, c.volts), kPodOk) << c.volts;
    EXPECT_EQ(unit().GetChannel(1).dac, c.code) << c.volts;
    // The stored bias is the middle of the sent code's step, not the volts asked for.
    EXPECT_FLOAT_EQ(device_->GetConfig().channels[1].bias, static_cast<float>((c.code + 0.5) * 0.0000625 - 2.048));
  }
  // NaN has no code, so it is refused without a command.
  EXPECT_EQ(device_->SetBias(1, std::nan("")), kPodValueMismatch);
  EXPECT_EQ(device_->SetDAC_CH(1, 42368), kPodOk);
  // A raw code is converted back the same way: 42368.5 × 0.0000625 − 2.048 = 0.60003125.
  EXPECT_FLOAT_EQ(device_->GetConfig().channels[1].bias, 0.60003125f);
}

TEST_F(p5310Test, ChannelSettingsEnterTheConfigurationOnlyWhenTaken) {
  p5310_channel_t record = p5310_channel_type_presets()[2];  // "BIO": high pass "none", 10.5 Hz
  record.preamp_gain = 10000.0f;
  ASSERT_EQ(device_->SetChannel(0, record), kPodOk);
  EXPECT_EQ(unit().GetChannel(0).lowPass, 1050u);
  // Gain is 10000 × 1.589 = 15890 at the preset's 10.5 Hz low pass.
  EXPECT_DOUBLE_EQ(device_->GetChannelStream(0)->GetAnalogProperties().gain, 15890.0);
  EXPECT_EQ(device_->GetConfig().channels[0].type, kP5310TypeBIO);
  EXPECT_EQ(device_->GetChannelStream(0)->GetUnits(), "nA");

  // The unit refuses the high pass: the first failure is reported, the other
  // settings still go out, and the refused one keeps its old value.
  usb_.pod().RefuseNext("SetHighPass");
  record.high_pass = 0;
  record.preamp_gain = 50.0f;
  record.low_pass = 40.01f;  // rounded to 4001 hundredths
  // SetChannel sends every setting even after one fails, and returns the first failure. Only the
  // settings the unit answered enter the configuration.
  EXPECT_NE(device_->SetChannel(0, record), kPodOk);
  const p5310_channel_t kept = device_->GetConfig().channels[0];
  EXPECT_EQ(kept.high_pass, 3);
  EXPECT_EQ(unit().GetChannel(0).highPass, 3);
  EXPECT_EQ(unit().GetChannel(0).lowPass, 4001u);
  // The preamp gain is never sent to the unit, so it is taken despite the refusal and scales the
  // stream at once.
  EXPECT_EQ(kept.preamp_gain, 50.0f);
  EXPECT_DOUBLE_EQ(device_->GetChannelStream(0)->GetAnalogProperties().gain, 50.0 * 1.589);

  // Indexes outside their tables never reach the unit.
  const int sent = static_cast<int>(Sent().size());
  EXPECT_EQ(device_->SetHighPass(0, 4), kPodValueMismatch);
  EXPECT_EQ(device_->SetDCType(0, 2), kPodValueMismatch);
  EXPECT_FALSE(device_->SetDesiredSampleRate(0, 5));
  EXPECT_FALSE(device_->SetDesiredSampleRate(4, 0));
  EXPECT_FALSE(device_->SetPreampGain(0, 0.0));
  EXPECT_EQ(static_cast<int>(Sent().size()), sent);
  p5310_channel_t untouched = record;
  // A rejected channel index leaves the caller's record as it was.
  EXPECT_EQ(device_->GetChannel(&untouched, 4), kPodValueMismatch);
  EXPECT_EQ(untouched, record);
  EXPECT_EQ(device_->SetChannel(4, record), kPodValueMismatch);
}

TEST_F(p5310Test, SampleRateChangesOnlyOnceTheUnitTookIt) {
  ASSERT_EQ(device_->SetSampleRate(2000), kPodOk);
  EXPECT_DOUBLE_EQ(device_->GetChannelStream(0)->GetSampleRate(), 2000.0);
  EXPECT_NE(device_->SetSampleRate(400), kPodOk);  // the unit refuses 400 Hz
  EXPECT_EQ(device_->GetConfig().sample_rate, 2000);
  EXPECT_DOUBLE_EQ(device_->GetChannelStream(0)->GetSampleRate(), 2000.0);
  // Zero is rejected locally, before any command goes out.
  EXPECT_EQ(device_->SetSampleRate(0), kPodValueMismatch);
  ASSERT_EQ(device_->SetSampleRate(500), kPodOk);
  EXPECT_DOUBLE_EQ(device_->GetChannelStream(1)->GetSampleRate(), 499.56);
  ASSERT_TRUE(device_->SetDesiredSampleRate(1, 0));
  // Desired-rate index 0 averages a whole second, so the stream runs at 1 Hz whatever the unit's
  // rate.
  EXPECT_DOUBLE_EQ(device_->GetChannelStream(1)->GetSampleRate(), 1.0);
  uint16_t rate = 0;
  EXPECT_EQ(device_->GetSampleRate(&rate), kPodOk);
  EXPECT_EQ(rate, 500);
}

TEST_F(p5310Test, BlocksBecomeAveragesAtEachChannelsRate) {
  ASSERT_EQ(device_->SetSampleRate(250), kPodOk);
  // Index 4 keeps every sample, giving 250 values for the 250 frames.
  ASSERT_TRUE(device_->SetDesiredSampleRate(0, 4));
  ASSERT_TRUE(device_->SetDesiredSampleRate(1, 0));  // 250 samples a value
  ASSERT_TRUE(device_->SetDesiredSampleRate(2, 2));  // 10 samples a value
  ASSERT_TRUE(device_->SetDesiredSampleRate(3, 3));  // 2 samples a value
  device_->SetPreampOffset(3, 1.5f);
  StreamRecorder values(*device_);
  std::vector<std::array<int16_t, 4>> frames;
  for (int k = 0; k < 250; ++k) frames.push_back({static_cast<int16_t>(k), 400, static_cast<int16_t>(-k), 800});
  unit().SendFrames(frames);
  // Channel 1 yields its only value after the last of the 250 frames. Waiting for it therefore
  // means the whole block has been handled.
  ASSERT_TRUE(WaitUntil([&] { return values.Of(1).size() == 1; }));
  // A code is (code + 0.5) x 4.096 / 16384 / stream gain volts.
  auto microvolts = [&](int channel, double code) {
    // The test takes volts per count from the stream, so it follows whatever gain the channel has.
    return (code + 0.5) * device_->GetChannelStream(channel)->GetAnalogProperties().voltsPerCount * 1e6;
  };
  const auto ch0 = values.Of(0);
  ASSERT_EQ(ch0.size(), 250u);
  EXPECT_NEAR(ch0[100], microvolts(0, 100), 1e-9);
  EXPECT_NEAR(values.Of(1)[0], microvolts(1, 400), 1e-9);
  const auto ch2 = values.Of(2);
  ASSERT_EQ(ch2.size(), 25u);
  // The first average of channel 2 covers frames 0 to 9: the mean of 0 .. -9 is -4.5.
  EXPECT_NEAR(ch2[0], microvolts(2, -4.5), 1e-9);  // the mean of 0 .. -9
  const auto ch3 = values.Of(3);
  ASSERT_EQ(ch3.size(), 125u);
  // The preamp offset is subtracted after scaling, from the value in microvolts.
  EXPECT_NEAR(ch3[0], microvolts(3, 800) - 1.5, 1e-9);
  EXPECT_DOUBLE_EQ(device_->GetChannelStream(3)->GetSampleRate(), 125.0);
}

TEST_F(p5310Test, NumberingGapsAndTheWrapAround) {
  StreamRecorder values(*device_);
  unit().SetNextSequence(65534);
  // Going from 65535 to 0 is treated as the next number, so 3 frames × 4 channels give 12 values
  // and none are NaN.
  for (int k = 0; k < 3; ++k) unit().SendFrames({{1, 2, 3, 4}});  // 65534, 65535, 0
  ASSERT_TRUE(WaitUntil([&] { return values.Count() == 12; }));
  for (const auto& v : values.Values()) EXPECT_FALSE(std::isnan(v.value));
  // Jumping from 0 to 5 loses four frames. Yet only one NaN per channel (indexes 12 to 15) comes
  // before the four real values, not one per missing frame.
  unit().SetNextSequence(5);  // 1 to 4 went missing
  unit().SendFrames({{1, 2, 3, 4}});
  ASSERT_TRUE(WaitUntil([&] { return values.Count() == 20; }));
  const auto all = values.Values();
  for (size_t i = 12; i < 16; ++i) EXPECT_TRUE(std::isnan(all[i].value)) << i;
  for (size_t i = 16; i < 20; ++i) EXPECT_FALSE(std::isnan(all[i].value)) << i;
}

TEST_F(p5310Test, ResetBlocksAreAnnotatedAndAnswered) {
  // A reset unit sends the zero offset of each channel's high-pass setting:
  // every index has an offset of its own, and the channels filter at 3.
  std::array<int16_t, 16> offsets{};
  // Index i gets 10 × i + 3, so each of the sixteen stored offsets can be told apart.
  for (int i = 0; i < 16; ++i) offsets[static_cast<size_t>(i)] = static_cast<int16_t>(10 * i + 3);
  unit().SetOffsets(offsets);
  // A null table still loads the offsets into the configuration.
  ASSERT_EQ(device_->GetOffsets(nullptr), kPodOk);
  for (uint8_t c = 0; c < 4; ++c) ASSERT_EQ(device_->SetHighPass(c, 3), kPodOk);
  AnnotationRecorder notes(*device_);
  StreamRecorder values(*device_);
  unit().ReportReset();
  // The device must answer each reset report with its own "ResetADC". The second wait needs a
  // second one.
  ASSERT_TRUE(usb_.pod().WaitForReceived("ResetADC", 1, std::chrono::seconds(30)));
  unit().ReportReset(true);
  ASSERT_TRUE(usb_.pod().WaitForReceived("ResetADC", 2, std::chrono::seconds(30)));
  ASSERT_TRUE(WaitUntil([&] { return notes.Texts().size() == 2; }));
  EXPECT_EQ(notes.Texts()[0], "5310 Zeroed and was reset.");
  // Reset blocks produce annotations only, never stream values.
  EXPECT_EQ(values.Count(), 0u);
}

TEST_F(p5310Test, TtlReportsBecomeAnnotations) {
  AnnotationRecorder notes(*device_);
  unit().SetTtlInput(1, 0x0A);
  unit().SetTtlInput(2, 0xFF);
  // This frame is sent after the two reports, so the wait for two notes can end before it is
  // handled.
  usb_.pod().SendRaw(podsim::SimTextFrame(128, "0a", false));  // lower case carries no level
  ASSERT_TRUE(WaitUntil([&] { return notes.Texts().size() == 2; }));
  EXPECT_EQ(notes.Texts(), (std::vector<std::string>{"TTL1 In = 10", "TTL2 In = 255"}));
}

TEST_F(p5310Test, OffsetsAndSmallReadings) {
  std::array<int16_t, 16> stored{}, measured{};
  for (int i = 0; i < 16; ++i) {
    stored[static_cast<size_t>(i)] = static_cast<int16_t>(i - 8);
    measured[static_cast<size_t>(i)] = static_cast<int16_t>(100 * i);
  }
  unit().SetOffsets(stored);
  unit().SetMeasuredOffsets(measured);
  int16_t out[16] = {};
  ASSERT_EQ(device_->GetOffsets(out), kPodOk);
  EXPECT_EQ(out[15], 7);
  // The table is four entries per channel. Channel 1, entry 2 is index 6, holding 6 − 8 = −2.
  EXPECT_EQ(device_->GetConfig().channels[1].zero_offset[2], -2);
  ASSERT_EQ(device_->MeasureOffsets(out), kPodOk);
  EXPECT_EQ(out[5], 500);
  unit().SetSilent(true);
  std::fill(out, out + 16, 42);
  EXPECT_NE(device_->GetOffsets(out), kPodOk);
  EXPECT_EQ(out[3], 42);  // a failed exchange leaves the caller's table
  unit().SetSilent(false);

  // The value 2 is chosen as neither 0 nor 1. It shows how each read turns a raw answer into a
  // bool.
  uint8_t two = 2, reply = 0, channel = 1;
  ASSERT_EQ(device_->Query("SetGroundControl", &two), kPodOk);
  bool on = false;
  ASSERT_EQ(device_->GetGroundControl(&on), kPodOk);
  EXPECT_TRUE(on);  // any non-zero answer
  ASSERT_EQ(device_->Query("EnableDAC_AC", &channel, &two, &reply), kPodOk);
  bool enabled = true;
  ASSERT_EQ(device_->GetEnableDAC_AC(channel, &enabled), kPodOk);
  EXPECT_FALSE(enabled);  // only 1 counts
}

TEST_F(p5310Test, RestoreSendsTheConfigurationAgain) {
  unit().SetIdentification(250);
  device_->ReadState();
  usb_.pod().ClearReceived();
  // RestoreState sends the held preset again without "GetADC". It starts with the sample rate and
  // ends by starting the stream.
  device_->RestoreState();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 22u);  // the 21, then "Stream"
  EXPECT_EQ(sent.front(), "SetSampleRate");
  EXPECT_EQ(sent.back(), "Stream");
}

TEST(p5310SerialTest, WritingTheSerialChangesOnlyTheSerial) {
  Usb5310 usb;
  const PodDevicePtr<p5310> deviceOwner = MakePodDevice<p5310>();
  p5310& device = *deviceOwner;
  Shorten(device);
  device.AttachConnection(usb.Open(p5310::kBaudRate));
  // The whole EEPROM image is compared, so any field other than the serial that changed would fail
  // the test.
  const jex::ftdi::ProgramData before = usb.usb->GetEeprom();
  ASSERT_TRUE(device.ProgramSerialNumber(12345));
  jex::ftdi::ProgramData expected = before;
  expected.serialNumber = "12345";
  EXPECT_EQ(usb.usb->GetEeprom(), expected);

  const PodDevicePtr<p5310> onSerialPortOwner = MakePodDevice<p5310>();
  p5310& onSerialPort = *onSerialPortOwner;
  // The connection is a plain serial port, not the USB link. Writing and reading the serial number
  // both fail there, and the caller's 7 is left as it was.
  SerialIOConnectionSettings port("/dev/jex-no-such-port", 250000);
  onSerialPort.AttachConnection(std::make_unique<SerialIOConnection>(&port));
  EXPECT_FALSE(onSerialPort.ProgramSerialNumber(12345));
  uint32_t serial = 7;
  EXPECT_FALSE(onSerialPort.ReadSerialNumber(&serial));
  EXPECT_EQ(serial, 7u);
}

TEST(p5310ConstructionTest, UnconnectedWithItsCommandsStreamsAndParameters) {
  const PodDevicePtr<p5310> deviceOwner = MakePodDevice<p5310>();
  p5310& device = *deviceOwner;
  EXPECT_EQ(device.GetName(), "5310");
  EXPECT_EQ(device.GetKnownDeviceType(), 8);
  EXPECT_EQ(device.GetConnection(), nullptr);
  EXPECT_EQ(device.GetPacketEngine()->replyTimeout.load(), 1000);
  EXPECT_EQ(device.GetWatchdog()->pingInterval.load(), 3000u);
  EXPECT_EQ(device.FindCommand("MeasureOffsets")->GetExtraTimeout(), 10000);
  // The sixteen offsets are named channel-major, so the last, index 15, is channel 3, type 3.
  EXPECT_EQ(device.FindCommand("GetOffsets")->GetReplyFields().At(15)->GetName(), "ch3_type3");
  EXPECT_EQ(device.FindCommand("GetTTL2DB")->GetId(), 150);
  EXPECT_EQ(device.FindCommand("GetDAC_CH")->GetArguments().GetCount(), 1u);
  EXPECT_EQ(device.GetStreamCount(), 4u);
  EXPECT_EQ(device.GetStream(3)->GetName(), "BIO");
  EXPECT_EQ(device.GetStream(3)->GetUnits(), "uA");
  EXPECT_EQ(device.GetStream(0)->GetType(), kP5310TypeUnused);
  // The configuration holds two device-wide entries plus seven for each of the four channels: 30
  // in all.
  EXPECT_EQ(device.GetConfiguration().GetCount(), 2u + 7u * 4u);
  EXPECT_EQ(device.GetConfiguration().Find("Channel_3_Bias")->ToString().substr(0, 3), "0.6");
  EXPECT_DOUBLE_EQ(p5310::ActualSampleRate(500), 499.56);
  // The achieved rate differs from the request only for some rates: 500 becomes 499.56, while 400
  // stays 400.
  EXPECT_DOUBLE_EQ(p5310::ActualSampleRate(400), 400.0);
}

// ---- the advanced page's procedures

// Each setting in turn, as the page sends it: the unit holds it once
// answered; one the unit does not answer is reported and changes nothing.
TEST_F(p5310Test, AdvancedSettingsReachTheUnitAndARefusalIsReported) {
  struct Case {
    const char* command;
    bool refuse;
    std::function<PodResult()> send;
    std::function<bool()> held;
  };
  p5310& device = *device_;
  const auto ttl = [this] { return unit().GetTtl(); };
  const Case cases[] = {
      {"SetGroundControl", true, [&] { return Set5310Ground(device, true); },
       [&] { return unit().GetGroundControl() == 1; }},
      {"SetGroundControl", false, [&] { return Set5310Ground(device, false); },
       [&] { return unit().GetGroundControl() == 0; }},
      {"CycleEnable", false, [&] { return Set5310Generator(device, true); },
       [&] { return unit().GetCycleEnable() == 1; }},
      {"SetTTLOut", false, [&] { return Set5310TtlOut(device, true); }, [&] { return ttl().out == 1; }},
      {"SetDAC_AC", true, [&] { return Set5310Sine(device, 2, 2.5, 90); },
       [&] { return unit().GetChannel(2).sineFrequency == 25 && unit().GetChannel(2).sineAmplitude == 90; }},
      {"SetTTL1", false, [&] { return Set5310LineMode(device, 0, false, true); }, [&] { return ttl().mode[0] == 1; }},
      {"SetTTL1", true, [&] { return Set5310LineLevel(device, 0, false); }, [&] { return ttl().mode[0] == 0; }},
      {"SetTTL1", false, [&] { return Set5310LineMode(device, 0, true, false); }, [&] { return ttl().mode[0] == 3; }},
      {"SetTTL2", false, [&] { return Set5310LineMode(device, 1, false, false); }, [&] { return ttl().mode[1] == 0; }},
      {"SetTTL2", false, [&] { return Set5310LineLevel(device, 1, true); }, [&] { return ttl().mode[1] == 1; }},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.held()) << c.command;  // each case changes what the unit holds
    if (c.refuse) {
      usb_.pod().RefuseNext(c.command);
      // A refused setting must return failure and leave the unit's state untouched.
      EXPECT_NE(c.send(), kPodOk) << c.command;
      EXPECT_FALSE(c.held()) << c.command;
    }
    // After clearing, each accepted setting must have sent exactly the one named command.
    usb_.pod().ClearReceived();
    EXPECT_EQ(c.send(), kPodOk) << c.command;
    EXPECT_EQ(Sent(), std::vector<std::string>{c.command});
    EXPECT_TRUE(c.held()) << c.command;
  }
}

TEST_F(p5310Test, TheSineIsSentInTenthsOfAHertzWithinTheUnitsRange) {
  struct Case {
    double hertz;
    int amplitude;
    int tenths, sentAmplitude;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Frequency is sent in tenths, rounded, and kept within 0 to 250: 2.56 becomes 26, 31 and 1e300
  // become 250, −1 and NaN become 0. Amplitude is kept within 0 to 250: 300 becomes 250 and −5
  // becomes 0.
  for (Case c : {Case{2.5, 90, 25, 90}, Case{2.56, 250, 26, 250}, Case{25.0, 0, 250, 0}, Case{31.0, 300, 250, 250},
                 Case{1e300, 1, 250, 1}, Case{-1.0, -5, 0, 0}, Case{nan, 10, 0, 10}}) {
    ASSERT_EQ(Set5310Sine(*device_, 3, c.hertz, c.amplitude), kPodOk) << c.hertz;
    EXPECT_EQ(unit().GetChannel(3).sineFrequency, c.tenths) << c.hertz;
    EXPECT_EQ(unit().GetChannel(3).sineAmplitude, c.sentAmplitude) << c.amplitude;
  }
}

// The switches the page writes without waiting, and lines that do not exist.
TEST_F(p5310Test, EventsAndDebounceAreWrittenAndOnlyForTheTwoLines) {
  // Line indexes other than 0 and 1 are refused. The fire-and-forget sends return false, and the
  // waited settings return kPodValueMismatch.
  EXPECT_FALSE(Send5310LineEvents(*device_, 2, true));
  EXPECT_FALSE(Send5310LineDebounce(*device_, -1, true, true));
  EXPECT_EQ(Set5310LineMode(*device_, 2, true, false), kPodValueMismatch);
  EXPECT_EQ(Set5310LineLevel(*device_, -1, true), kPodValueMismatch);
  ASSERT_TRUE(Send5310IoEvents(*device_, true));
  ASSERT_TRUE(Send5310LineEvents(*device_, 1, true));
  ASSERT_TRUE(Send5310LineDebounce(*device_, 0, true, true));
  ASSERT_TRUE(Send5310LineDebounce(*device_, 1, false, true));
  // These sends do not wait for answers, so the test waits for the last command before it reads
  // the unit.
  ASSERT_TRUE(usb_.pod().WaitForReceived("SetTTL2DB", 1, std::chrono::seconds(30)));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"EnableTTLEvents", "EnableTTLEvents2", "SetTTL1DB", "SetTTL2DB"}));
  const podsim::Emulated5310::Ttl ttl = unit().GetTtl();
  EXPECT_EQ(ttl.events, 1);
  EXPECT_EQ(ttl.events2, 1);
  EXPECT_EQ(ttl.delay, (std::array<uint8_t, 2>{10, 0}));
  EXPECT_EQ(ttl.rising, (std::array<uint8_t, 2>{1, 1}));
  ASSERT_TRUE(Send5310LineEvents(*device_, 0, false));
  ASSERT_TRUE(usb_.pod().WaitForReceived("EnableTTLEvents", 2, std::chrono::seconds(30)));
  EXPECT_EQ(unit().GetTtl().events, 0);
}

TEST_F(p5310Test, TheAdAndGroundReadingsAreUnsetWhenTheUnitDoesNotAnswer) {
  unit().SetIdentification(250);
  // The AD reading is the identification value the unit was given.
  EXPECT_EQ(Read5310Adc(*device_), std::optional<uint16_t>(250));
  ASSERT_EQ(Set5310Ground(*device_, true), kPodOk);
  EXPECT_EQ(Read5310Ground(*device_), std::optional<bool>(true));
  usb_.pod().RefuseNext("GetADC");
  // A refused read yields no value, not a default.
  EXPECT_EQ(Read5310Adc(*device_), std::nullopt);
  usb_.pod().RefuseNext("GetGroundControl");
  EXPECT_EQ(Read5310Ground(*device_), std::nullopt);
}

}  // namespace
