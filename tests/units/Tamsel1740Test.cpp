// The acquisition unit against its emulator: configuration, sample blocks,
// microvolts, TTL events, reset recovery and the serial number.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <thread>

#include "core/io/SerialIOConnection.h"
#include "core/pod/PodCancel.h"
#include "core/pod/PodWaitWatch.h"
#include "podsim/MouseSleepSignal.h"
#include "units/UnitTestSupport.h"

namespace {

using namespace unittest;

// Collects each channel stream's notifications in arrival order.
struct SampleLog {
  struct Sample {
    int stream;   // the stream that notified (0 EEG1, 1 EEG2, 2 EMG)
    int channel;  // the event's channel field
    double value;
  };
  std::mutex mutex;
  std::vector<Sample> samples;

  struct Context {
    SampleLog* log;
    int stream;
  } context[3] = {{this, 0}, {this, 1}, {this, 2}};

  static void OnSample(data_stream_event_t* event, void* data) {
    auto* c = static_cast<Context*>(data);
    if (event->change_kind != DATA_STREAM_DATA) return;
    double value = 0;
    ReadValueAsDouble(event->value, &value);
    std::lock_guard<std::mutex> lock(c->log->mutex);
    c->log->samples.push_back({c->stream, event->channel, value});
  }
  void Attach(Tamsel1740& device) {
    for (int s = 0; s < 3; ++s) device.GetChannelStream(s)->AddCallback(&OnSample, &context[s]);
  }
  void Detach(Tamsel1740& device) {
    for (int s = 0; s < 3; ++s) device.GetChannelStream(s)->RemoveCallback(&OnSample, &context[s]);
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return samples.size();
  }
  std::vector<Sample> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    return samples;
  }
};

struct AnnotationLog {
  std::mutex mutex;
  std::vector<std::string> texts;
  static void OnAnnotation(data_stream_event_t* event, void* data) {
    auto* self = static_cast<AnnotationLog*>(data);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->texts.push_back(event->value ? event->value->ToString() : "");
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(mutex);
    return texts;
  }
};

std::string Block(std::initializer_list<int16_t> samples) {
  std::string raw;
  for (int16_t s : samples) {
    const auto u = static_cast<uint16_t>(s);
    raw += static_cast<char>(u & 0xFF);
    raw += static_cast<char>(u >> 8);
  }
  return raw;
}

double Microvolts(int raw, double gain = 5078.0) { return (raw + 0.5) * 4.096 / 16384 / gain * 1e6; }

class Tamsel1740Test : public ::testing::Test {
 protected:
  void SetUp() override {
    device = MakePodDevice<Tamsel1740>(OpenFtdi(emu.usb, Tamsel1740::kBaudRate));
    Shorten(*device, jex::test::kReplyWaitMs);
    samples.Attach(*device);
  }
  void TearDown() override {
    samples.Detach(*device);
    device.reset();
  }

  Emulated5730Unit emu;
  PodDevicePtr<Tamsel1740> device;
  SampleLog samples;
};

TEST_F(Tamsel1740Test, ConfigurationRoundTripAndRefusal) {
  EXPECT_FALSE(device->HasConfiguration());
  ASSERT_EQ(device->SetConfig(5000, 3, 20000, 2, 1000), kPodOk);
  EXPECT_EQ(emu.unit->GetConfiguration(), (podsim::Emulated5730::Configuration{5000, 3, 20000, 2, 1000}));
  EXPECT_TRUE(device->IsConfigured());
  for (int c = 0; c < 3; ++c) EXPECT_EQ(device->GetChannelStream(c)->GetSampleRate(), 1000);

  uint16_t eegLowpass = 0, emgLowpass = 0, rate = 0, build = 0;
  uint8_t eegGain = 9, emgGain = 9, bits = 0, major = 0, minor = 0, clock[6] = {};
  ASSERT_EQ(device->GetStatus(&clock[0], &clock[1], &clock[2], &clock[3], &clock[4], &clock[5], &eegLowpass, &eegGain,
                              &emgLowpass, &emgGain, &rate, &bits, &major, &minor, &build),
            kPodOk);
  EXPECT_EQ(eegLowpass, 5000);
  EXPECT_EQ(eegGain, 3);
  EXPECT_EQ(emgLowpass, 20000);
  EXPECT_EQ(emgGain, 2);
  EXPECT_EQ(rate, 1000);
  EXPECT_EQ(bits, 14);
  EXPECT_EQ(device->GetConfiguration().Find("data_rate")->ToString(), "1000");

  // The unit does not take a rate it lacks (nor answers): nothing kept changes.
  device->GetPacketEngine()->replyTimeout = 100;
  EXPECT_EQ(device->SetConfig(5000, 3, 20000, 2, 500), kPodTimeout);
  EXPECT_FALSE(device->IsConfigured());
  EXPECT_EQ(device->GetKeptConfiguration(), (Tamsel1740::Configuration{5000, 3, 20000, 2, 1000}));
  for (int c = 0; c < 3; ++c) EXPECT_EQ(device->GetChannelStream(c)->GetSampleRate(), 1000);
}

TEST_F(Tamsel1740Test, StreamsKeepTheirFirstNamesForLookups) {
  EXPECT_EQ(device->GetStreamCount(), 3u);
  device->SetStreamName(0, "Frontal");
  EXPECT_EQ(device->GetStreamName(0), "Frontal");
  EXPECT_EQ(device->FindStream("EEG1"), device->GetChannelStream(0));
  EXPECT_EQ(device->GetChannelStream(0)->GetUnits(), "uV");
  EXPECT_EQ(device->GetChannelStream(2)->GetType(), 8);
  device->SetStreamName(3, "nothing");
  EXPECT_EQ(device->GetStreamName(-1), "");
}

TEST_F(Tamsel1740Test, FailedQueriesKeepTheValues) {
  ASSERT_EQ(device->SetConfig(4000, 1, 10000, 1, 600), kPodOk);
  ASSERT_EQ(device->SetTTLOut(true), kPodOk);
  emu.unit->SetSilent(true);
  device->GetPacketEngine()->replyTimeout = 100;
  device->ReadState();
  bool level = false;
  EXPECT_EQ(device->GetTTLOut(&level), kPodTimeout);
  EXPECT_FALSE(level);
  EXPECT_TRUE(device->GetKeptTTLOut());
  EXPECT_EQ(device->GetKeptConfiguration(), (Tamsel1740::Configuration{4000, 1, 10000, 1, 600}));
  EXPECT_TRUE(device->HasConfiguration());
}

// The kept TTL level is the last one sent, for the restore after a reset:
// a level the unit does not answer stays wanted and is not resent (a resend
// could come after a later level), and a reading the unit answered before a
// later send does not replace that send's level.
TEST_F(Tamsel1740Test, TheKeptTtlLevelIsTheLastOneSent) {
  device->GetPacketEngine()->replyTimeout = 100;
  emu.pod().SetSilent(true);
  EXPECT_EQ(device->SetTTLOut(true), kPodTimeout);
  EXPECT_TRUE(device->GetKeptTTLOut());
  emu.pod().SetSilent(false);
  device->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
  ASSERT_EQ(device->Query("Ping"), kPodOk);  // after anything a resend would have sent
  EXPECT_EQ(emu.pod().CountReceived("SetTTLOut"), 1);

  emu.pod().Hold(true);
  bool read = false;
  PodResult reading = kPodTimeout;
  std::thread reader([&] { reading = device->GetTTLOut(&read); });
  ASSERT_TRUE(emu.pod().WaitForReceived("GetTTLOut", 1, 30s));  // answered "on", held
  ASSERT_TRUE(device->SendTTLOut(false));
  emu.pod().Hold(false);
  reader.join();
  EXPECT_EQ(reading, kPodOk);
  EXPECT_TRUE(read);
  EXPECT_FALSE(device->GetKeptTTLOut()) << "an older reading replaced the level sent";
}

// A level's wait ends with the answer to that level. Once a lost level's
// wait has ended, the next level takes its own answer; and a late answer to
// a pulse's start does not end the wait of the level after it, whose frame
// was lost.
TEST_F(Tamsel1740Test, EachLevelWaitsForItsOwnAnswer) {
  emu.pod().RefuseNext("SetTTLOut");
  EXPECT_EQ(device->SetTTLOut(true, 100), kPodTimeout);
  EXPECT_EQ(device->SetTTLOut(false), kPodOk) << "the lost level's answer was awaited in the next one's place";

  device->GetPacketEngine()->replyTimeout = 600000;  // no level's time-out passes from here on
  emu.pod().Hold(true);
  ASSERT_TRUE(device->SendTTLOut(true));  // a pulse's start, answered late
  ASSERT_TRUE(emu.pod().WaitForReceived("SetTTLOut", 3, 30s));
  emu.pod().RefuseNext("SetTTLOut");  // the end's frame is lost
  PodCancelToken token;
  std::atomic<PodResult> end{kPodOk};
  std::thread ender([&] {
    PodCancelScope scope(token);
    end = device->SetTTLOut(false);
  });
  ASSERT_TRUE(emu.pod().WaitForReceived("SetTTLOut", 4, 30s));
  emu.pod().Hold(false);                      // the start's answer comes
  ASSERT_EQ(device->Query("Ping"), kPodOk);  // answered after it
  token.Cancel();
  ender.join();
  EXPECT_EQ(end.load(), kPodCancelled) << "the start's late answer was taken for the end's";
  EXPECT_TRUE(emu.unit->GetTtlOut());
}

// The level read back is the unit's, asked once: a question is never
// resent (a repeat's answer could be taken for a later question's), and
// what it reads is never kept as the level a restore sends.
TEST_F(Tamsel1740Test, TheLevelReadBackIsAskedOnceAndNeverKept) {
  emu.pod().RefuseNext("SetTTLOut");  // the frame is lost: the unit stays at 0
  ASSERT_TRUE(device->SendTTLOut(true));
  bool on = true;
  ASSERT_EQ(device->ReadTTLOut(&on), kPodOk);
  EXPECT_FALSE(on);
  EXPECT_TRUE(device->GetKeptTTLOut()) << "the level read replaced the one wanted";
  device->RestoreState();
  ASSERT_TRUE(emu.pod().WaitForReceived("SetTTLOut", 2, 30s));
  EXPECT_TRUE(emu.unit->GetTtlOut()) << "the restore sent the level read, not the one wanted";

  // A silent unit is asked once in its 300 ms, although the engine would
  // resend every 50 ms.
  device->GetPacketEngine()->replyTimeout = 50;
  emu.pod().SetSilent(true);
  EXPECT_EQ(device->ReadTTLOut(&on, 300), kPodTimeout);
  emu.pod().SetSilent(false);
  device->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
  ASSERT_EQ(device->Query("Ping"), kPodOk);  // after anything a resend would have sent
  EXPECT_EQ(emu.pod().CountReceived("GetTTLOut"), 2);
}

// A level whose outcome the unit did not tell is marked, so that a window
// reads the unit back once it answers again: one not answered, one the cut
// link did not carry (kept, the restore sends it later), and the restore's
// own once it went out, before its answer.
TEST_F(Tamsel1740Test, ALevelWithoutAKnownOutcomeIsMarked) {
  device->GetWatchdog()->pingEnabled = false;  // the only restore is the test's
  uint64_t marks = device->GetUnconfirmedSends();
  ASSERT_EQ(device->SetTTLOut(true), kPodOk);
  EXPECT_EQ(device->GetUnconfirmedSends(), marks) << "an answered level";
  emu.pod().RefuseNext("SetTTLOut");
  EXPECT_EQ(device->SetTTLOut(false, 100), kPodTimeout);
  EXPECT_EQ(device->GetUnconfirmedSends(), ++marks) << "a level not answered";

  emu.pod().Hold(true);
  std::thread restore([&] { device->RestoreState(); });
  EXPECT_TRUE(WaitUntil([&] { return device->GetUnconfirmedSends() == marks + 1; })) << "the restore's level";
  emu.pod().Hold(false);
  restore.join();
  EXPECT_FALSE(emu.unit->GetTtlOut());
  EXPECT_EQ(device->GetUnconfirmedSends(), ++marks);

  emu.usb->Unplug();
  EXPECT_EQ(device->SetTTLOut(true), kPodNotConnected);
  EXPECT_TRUE(device->GetKeptTTLOut());
  EXPECT_EQ(device->GetUnconfirmedSends(), ++marks) << "a level the link did not carry";
}

TEST_F(Tamsel1740Test, RestoreSendsNoConfigurationBeforeItHasOne) {
  device->RestoreState();
  EXPECT_TRUE(emu.pod().WaitForReceived("SetTTLOut", 1, std::chrono::seconds(30)));
  EXPECT_EQ(emu.pod().CountReceived("SetConfig"), 0);
  EXPECT_EQ(emu.pod().CountReceived("Stream"), 1);  // streaming off, as kept
}

// Blocks by length: what the listeners get and what the watchdog is told.
TEST_F(Tamsel1740Test, SampleBlocksByLength) {
  PodWatchDogThread* watchdog = device->GetWatchdog();
  watchdog->tickMs = 60000;  // keep the watchdog from acting on what this test sets

  watchdog->pokeCount = 3;
  emu.pod().SendBinaryBlock(Block({1, 2, 3, 0, 0, 256}));  // 12 bytes, one group nonzero
  ASSERT_TRUE(WaitUntil([&] { return samples.Count() >= 6; }));
  std::vector<SampleLog::Sample> got = samples.Take();
  ASSERT_EQ(got.size(), 6u);
  const int raws[6] = {1, 2, 3, 0, 0, 256};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(got[i].stream, i % 3) << i;
    EXPECT_EQ(got[i].channel, i % 3) << i;
    EXPECT_DOUBLE_EQ(got[i].value, Microvolts(raws[i])) << i;
  }
  EXPECT_EQ(watchdog->pokeCount.load(), 0u);
  EXPECT_FALSE(watchdog->resetFlag.load());

  // Lengths that are no multiple of 6, odd or even, publish nothing and are
  // no reset sign, however their bytes look.
  watchdog->pokeCount = 2;
  for (size_t length : {7, 8, 10, 14}) emu.pod().SendBinaryBlock(std::string(length, '\x05'));
  for (size_t length : {8, 16}) emu.pod().SendBinaryBlock(std::string(length, '\0'));
  emu.pod().SendBinaryBlock(Block({9, 9, 9}));  // a marker after them
  ASSERT_TRUE(WaitUntil([&] { return samples.Count() >= 9; }));
  EXPECT_EQ(samples.Count(), 9u) << "a block of a length that is no multiple of 6 published samples";
  EXPECT_FALSE(watchdog->resetFlag.load());

  for (const std::string& reset : {std::string(6, '\0'), std::string()}) {
    watchdog->resetFlag = false;
    emu.pod().SendBinaryBlock(reset);
    EXPECT_TRUE(WaitUntil([&] { return watchdog->resetFlag.load(); })) << reset.size();
  }
  EXPECT_EQ(samples.Count(), 9u);
}

TEST_F(Tamsel1740Test, MicrovoltsAtTheDefaultGain) {
  emu.pod().SendBinaryBlock(Block({-32768, 0, 100, 32767, 1, -1}));
  ASSERT_TRUE(WaitUntil([&] { return samples.Count() >= 6; }));
  std::vector<SampleLog::Sample> got = samples.Take();
  EXPECT_NEAR(got[0].value, -32767.5 * 4.096 / 16384 / 5078 * 1e6, 1e-9);
  EXPECT_NEAR(got[1].value, 0.0246, 5e-5);  // never exactly 0
  EXPECT_NEAR(got[2].value, 4.9478, 5e-5);
  EXPECT_NEAR(got[3].value, 32767.5 * 4.096 / 16384 / 5078 * 1e6, 1e-9);
  EXPECT_DOUBLE_EQ(device->SampleToMicrovolts(2, 100), got[2].value);
}

TEST_F(Tamsel1740Test, TtlEventsBecomeAnnotations) {
  AnnotationLog annotations;
  device->AddAnnotationCallback(&AnnotationLog::OnAnnotation, &annotations);
  emu.unit->SendTtlEvent(0x01);
  emu.unit->SendTtlEvent(0xFF);
  // Malformed: one digit, not hex, nothing.
  emu.pod().SendRaw(podsim::SimTextFrame(0x8001, "F", false));
  emu.pod().SendRaw(podsim::SimTextFrame(0x8001, "GZ", false));
  emu.pod().SendRaw(podsim::SimTextFrame(0x8001, "", false));
  // Edges the unit reports once told to.
  ASSERT_EQ(device->EnableTTLEvents(3), kPodOk);
  emu.unit->SetTtlInput(1);
  emu.unit->SetTtlInput(0);
  // The last edge comes after everything else: an annotation of a malformed
  // frame would stand before it.
  ASSERT_TRUE(WaitUntil([&] { return annotations.Texts().size() >= 4; }));
  EXPECT_EQ(annotations.Texts(), (std::vector<std::string>{"TTL In = 1", "TTL In = 255", "TTL In = 1", "TTL In = 0"}));
  device->RemoveAnnotationCallback(&AnnotationLog::OnAnnotation, &annotations);
  uint8_t mask = 0;
  EXPECT_EQ(device->GetEnabledTTLEvents(&mask), kPodOk);
  EXPECT_EQ(mask, 3);
}

TEST_F(Tamsel1740Test, ResetBlockReconnectsAndRestores) {
  CapturedLog log;
  ASSERT_EQ(device->SetConfig(4000, 2, 10000, 1, 800), kPodOk);
  ASSERT_EQ(device->SetTTLOut(true), kPodOk);
  ASSERT_EQ(device->SetStreaming(true), kPodOk);
  ASSERT_TRUE(WaitUntil([&] { return samples.Count() > 30; }));
  // The level the application last set is sent without waiting, as its
  // pulses are: the restore drives that one.
  ASSERT_TRUE(device->SendTTLOut(false));
  ASSERT_TRUE(WaitUntil([&] { return !emu.unit->GetTtlOut(); }));
  emu.pod().ClearReceived();

  emu.unit->ReportReset();
  EXPECT_TRUE(WaitUntil([&] { return log.Count("WatchDog of 5730 - ") > 0; }));
  EXPECT_GT(log.Count(": Reconnecting"), 0);
  ASSERT_TRUE(emu.pod().WaitForReceived("Stream", 1, std::chrono::seconds(30)));
  // Put back in order: configuration, TTL output, streaming.
  std::vector<unsigned> order;
  for (const auto& p : emu.pod().Received())
    if (p.id == 101 || p.id == 112 || p.id == 6) order.push_back(p.id);
  EXPECT_EQ(order, (std::vector<unsigned>{101, 112, 6}));
  EXPECT_EQ(emu.unit->GetConfiguration(), (podsim::Emulated5730::Configuration{4000, 2, 10000, 1, 800}));
  EXPECT_FALSE(emu.unit->GetTtlOut());
  EXPECT_FALSE(device->GetKeptTTLOut());
  const size_t before = samples.Count();
  EXPECT_TRUE(WaitUntil([&] { return samples.Count() > before + 30; })) << "samples flow again";
}

// The run log says which unit did not answer which command, and what the
// window's thread waits for, by their names.
TEST_F(Tamsel1740Test, TheLogNamesTheUnitAndTheCommand) {
  CapturedLog log;
  device->GetPacketEngine()->replyTimeout = 50;
  device->GetPacketEngine()->retries = 1;
  emu.unit->SetSilent(true);
  PodWaitWatch::WatchThread(std::this_thread::get_id());
  EXPECT_EQ(device->SetStreaming(true), kPodTimeout);
  PodWaitWatch::WatchThread(std::thread::id());
  EXPECT_EQ(log.Count("Packet engine: the window's thread waits up to 100 ms for the 5730's answer to \"Stream\""), 1)
      << log.Text();
  EXPECT_EQ(log.Count("Packet engine: the 5730 did not answer \"Stream\" within 0.1 s"), 1) << log.Text();
  EXPECT_EQ(log.Count("command "), 0) << log.Text();
  PodWaitWatch::Clear();
}

// Every microvolt value the device publishes is the emulated mouse's, within
// half a converter code, sample for sample.
TEST(Tamsel1740StreamTest, StreamsTheEmulatedMouseThroughTheWholeStack) {
  podsim::Emulated5730::Options options;
  options.seed = 31;
  Emulated5730Unit emu(options);
  const PodDevicePtr<Tamsel1740> deviceOwner = MakePodDevice<Tamsel1740>(OpenFtdi(emu.usb, Tamsel1740::kBaudRate));
  Tamsel1740& device = *deviceOwner;
  Shorten(device, jex::test::kReplyWaitMs);
  SampleLog samples;
  samples.Attach(device);
  ASSERT_EQ(device.SetConfig(4000, 0, 10000, 1, 2000), kPodOk);
  device.GetChannelStream(2)->SetGain(5078.0 * 2);  // as the settings panel does for gain code 1
  ASSERT_EQ(device.SetStreaming(true), kPodOk);
  ASSERT_TRUE(WaitUntil([&] { return samples.Count() >= 3 * 1000; }));
  device.SetStreaming(false);
  samples.Detach(device);

  podsim::MouseSleepSignal reference(podsim::Hypnogram::LightPhase(31), 31);
  std::vector<SampleLog::Sample> got = samples.Take();
  const double gains[3] = {5078.0, 5078.0, 5078.0 * 2};
  for (size_t i = 0; i + 2 < got.size(); i += 3) {
    double uv[3];
    reference.Next(2000, uv);
    for (int c = 0; c < 3; ++c)
      ASSERT_NEAR(got[i + c].value, uv[c], 0.5 * 4.096 / 16384 / gains[c] * 1e6 + 1e-9) << "sample " << i / 3;
  }
  EXPECT_EQ(emu.unit->ClippedSamples(), 0u);
}

TEST(Tamsel1740SerialTest, SerialNumberOnlyFromAWholeDecimalMaskOf32Bits) {
  Emulated5730Unit emu;
  {
    const PodDevicePtr<Tamsel1740> deviceOwner = MakePodDevice<Tamsel1740>(OpenFtdi(emu.usb, Tamsel1740::kBaudRate));
    Tamsel1740& device = *deviceOwner;
    uint32_t serial = 0;
    EXPECT_TRUE(device.ReadSerialNumber(&serial));
    EXPECT_EQ(std::to_string(serial), emu.serial);
  }
  constexpr uint32_t kUntouched = 77;
  struct Case {
    const char* serial;
    bool readable;
    uint32_t value;
  };
  for (Case c : {Case{"123456", true, 123456}, Case{"4294967295", true, 4294967295u}, Case{"4294967296", false, 0},
                 Case{"EMU0001", false, 0}, Case{"12A", false, 0}, Case{"*", false, 0}}) {
    auto unit = std::make_shared<podsim::Emulated5730>();
    auto usb = podsim::AddEmulatedDevice(unit, c.serial, "Serial Test 5730");
    FTDI_ConnectionSettings settings(usb->GetDescription(), c.serial, Tamsel1740::kBaudRate);
    const PodDevicePtr<Tamsel1740> deviceOwner = MakePodDevice<Tamsel1740>(std::make_unique<FTDI_IOConnection>(&settings));
    Tamsel1740& device = *deviceOwner;
    uint32_t serial = kUntouched;
    EXPECT_EQ(device.ReadSerialNumber(&serial), c.readable) << c.serial;
    EXPECT_EQ(serial, c.readable ? c.value : kUntouched) << c.serial;
    emulation::RemoveDevice(usb);
  }
  const PodDevicePtr<Tamsel1740> unconnectedOwner = MakePodDevice<Tamsel1740>(nullptr);
  Tamsel1740& unconnected = *unconnectedOwner;
  uint32_t serial = kUntouched;
  EXPECT_FALSE(unconnected.ReadSerialNumber(&serial));
  SerialIOConnectionSettings port("/dev/jex-no-such-port", 250000);
  const PodDevicePtr<Tamsel1740> onSerialPortOwner = MakePodDevice<Tamsel1740>(std::make_unique<SerialIOConnection>(&port));
  Tamsel1740& onSerialPort = *onSerialPortOwner;
  EXPECT_FALSE(onSerialPort.ReadSerialNumber(&serial));
  EXPECT_EQ(serial, kUntouched);
}

TEST(Tamsel1740RateTest, HearsNothingAtAnotherRate) {
  Emulated5730Unit emu;
  const PodDevicePtr<Tamsel1740> deviceOwner = MakePodDevice<Tamsel1740>(OpenFtdi(emu.usb, 19200));
  Tamsel1740& device = *deviceOwner;
  Shorten(device, 50);
  uint16_t rate = 0;
  EXPECT_EQ(device.GetConfig(nullptr, nullptr, nullptr, nullptr, &rate), kPodTimeout);
  EXPECT_EQ(emu.pod().Received().size(), 0u);
}

}  // namespace

namespace {

// Blocks keep arriving while the device goes away, again and again.
TEST(Tamsel1740LifetimeTest, DestroyedWhileStreaming) {
  Emulated5730Unit emu;
  for (int round = 0; round < 5; ++round) {
    auto device = MakePodDevice<Tamsel1740>(OpenFtdi(emu.usb, Tamsel1740::kBaudRate));
    Shorten(*device, jex::test::kReplyWaitMs);
    device->GetWatchdog()->pokeInterval = 20;  // the watchdog busy too
    ASSERT_EQ(device->SetConfig(4000, 0, 10000, 0, 2000), kPodOk);
    ASSERT_EQ(device->SetStreaming(true), kPodOk);
    emu.pod().StartStreaming();  // keeps streaming after the device says "Stream" 0
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 10 * round));
    device.reset();
    emu.pod().StopStreaming();
  }
}

}  // namespace
