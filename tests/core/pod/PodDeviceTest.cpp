// The device base against emulated pods of both command sets, over the
// emulated FTDI backend with short intervals.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/pod/GenericPodDevice.h"
#include "core/pod/PodBaseCommands.h"
#include "core/pod/PodChecksum.h"
#include "core/pod/PodDeviceFixture.h"

namespace {

using namespace podtest;

// A generic device of either command set, attached to its own emulated unit,
// with the watchdog quiet so that every packet the pod sees was asked for.
class PodDeviceTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    unit = std::make_unique<EmulatedUnit>(Legacy());
    if (Legacy())
      device = MakePodDevice<GenericLegacyPodDevice>("Generic");
    else
      device = MakePodDevice<GenericPodDevice>("Generic");
    Shorten(*device);
    device->AttachConnection(unit->Open());
    device->SetPingEnabled(false);
    device->GetWatchdog()->pokeInterval = 1000000;
  }
  void TearDown() override {
    device.reset();
    unit.reset();
  }
  bool Legacy() const { return GetParam(); }

  std::unique_ptr<EmulatedUnit> unit;
  PodDevicePtr<> device;
};

INSTANTIATE_TEST_SUITE_P(CommandSets, PodDeviceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& set) { return set.param ? "Legacy" : "Current"; });

TEST_P(PodDeviceTest, TypeAndFirmwareAreAnswered) {
  podsim::SimIdentity identity;
  identity.deviceType = Legacy() ? 8 : 14;
  identity.major = 3;
  identity.minor = 2;
  identity.build = 0x0304;  // legacy: carried as the software version "020304"
  unit->pod->SetIdentity(identity);

  EXPECT_FALSE(device->IsTypeKnown());
  EXPECT_EQ(device->GetDeviceType(), identity.deviceType);
  EXPECT_TRUE(device->IsTypeKnown());
  EXPECT_EQ(device->GetKnownDeviceType(), identity.deviceType);

  uint8_t major = 99, minor = 99;
  uint16_t build = 99;
  EXPECT_EQ(device->GetFirmwareVersion(&major, &minor, &build), kPodOk);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 2);
  EXPECT_EQ(build, 0x0304);
  EXPECT_EQ(unit->pod->CountReceived(Legacy() ? "Read_ID" : "Get_Dev_Type"), Legacy() ? 2 : 1);

  // A pod that stops answering: the type is forgotten, the firmware reads 0.
  unit->pod->SetSilent(true);
  device->GetPacketEngine()->replyTimeout = 100;
  EXPECT_EQ(device->GetDeviceType(), 0);
  EXPECT_FALSE(device->IsTypeKnown());
  EXPECT_EQ(device->GetFirmwareVersion(&major, &minor, &build), kPodTimeout);
  EXPECT_EQ(major + minor + build, 0);
}

TEST_P(PodDeviceTest, SetStreamingSwitchesThePodAndThePoke) {
  const std::string on = Legacy() ? "Data_Stream_On" : "Stream";
  const std::string off = Legacy() ? "Data_Stream_Off" : "Stream";
  EXPECT_EQ(device->SetStreaming(true), kPodOk);
  EXPECT_TRUE(device->IsStreaming());
  EXPECT_TRUE(device->GetWatchdog()->pokeEnabled.load());
  EXPECT_TRUE(WaitUntil([&] { return unit->pod->IsStreaming(); }));

  EXPECT_EQ(device->SetStreaming(false), kPodOk);
  EXPECT_FALSE(device->IsStreaming());
  EXPECT_FALSE(device->GetWatchdog()->pokeEnabled.load());
  EXPECT_TRUE(WaitUntil([&] { return !unit->pod->IsStreaming(); }));

  const auto requests = unit->Requests();
  ASSERT_EQ(requests.size(), 2u);
  if (!Legacy()) {
    EXPECT_EQ(requests[0].data, "01");
    EXPECT_EQ(requests[1].data, "00");
  }
  EXPECT_EQ(unit->pod->CountReceived(on) + (on == off ? 0 : unit->pod->CountReceived(off)), 2);

  // The request is kept even when the pod does not answer.
  unit->pod->SetSilent(true);
  device->GetPacketEngine()->replyTimeout = 100;
  EXPECT_EQ(device->SetStreaming(true), kPodTimeout);
  EXPECT_TRUE(device->IsStreaming());
  EXPECT_TRUE(device->GetWatchdog()->pokeEnabled.load());
}

// Values the writer cannot put on the wire fail the call at once with the
// "values do not fit" result and send nothing, in either command set.
TEST_P(PodDeviceTest, AFrameTheWriterRefusesFailsAtOnce) {
  // 200 bytes of text: 402 characters, more than a legacy frame carries;
  // 1100 bytes: more than any frame carries.
  device->AddCommand(PodCommand("Label", 0x40, "string text", ""));
  device->AddCommand(PodCommand("Wide", 0x41, "string a;string b;string c;string d;string e", ""));
  device->AddCommand(PodCommand("High", 0x140, "", ""));
  const std::string medium(200, 'x');
  const std::string large(220, 'y');
  PodCommand* label = device->FindCommand("Label");
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(label->SetArgumentText("text", medium));
  struct Case {
    const char* name;
    std::function<int()> call;
    bool refused;
  } cases[] = {
      {"long text", [&] { return device->Query("Label", &medium); }, Legacy()},
      {"long text by Transact", [&] { return device->Transact(label); }, Legacy()},
      {"text beyond any frame", [&] { return device->Query("Wide", &large, &large, &large, &large, &large); }, true},
      {"id beyond two digits", [&] { return device->Query("High"); }, Legacy()},
  };
  unit->pod->SetSilent(true);  // an accepted call would wait for its time-out
  for (const Case& c : cases) {
    if (!c.refused) continue;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(c.call(), kPodValueMismatch) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << c.name;  // a wait takes 8 s
  }
  EXPECT_TRUE(unit->Requests().empty());
}

cpHighTime ScriptedClock(void* context) { return *static_cast<cpHighTime*>(context); }

// Every experiment starts streaming: the sample clock of every stream starts
// again at that moment, not where the last streaming left it.
TEST_P(PodDeviceTest, StreamingOnRestartsEveryStreamsSampleClock) {
  cpHighTime now(1700000000, 0.0);
  DataStream first{"EEG1", "uV", CORE_TYPE_DOUBLE, false, 1, 400.0};
  DataStream second{"EEG2", "uV", CORE_TYPE_DOUBLE, false, 1, 400.0};
  for (DataStream* stream : {&first, &second}) {
    stream->GetRegulator().SetClock(&ScriptedClock, &now);
    stream->GetRegulator().Reset();
    for (int i = 0; i < 10; ++i) stream->GetRegulator().NextTimeStamp();
    device->AddStream(stream);
  }
  now = now + 0.5;  // a pause too short for the regulator to resynchronise by itself
  ASSERT_EQ(device->SetStreaming(true), kPodOk);
  // The first stamp after the restart is one period after it.
  for (DataStream* stream : {&first, &second}) {
    EXPECT_NEAR((stream->GetRegulator().NextTimeStamp() - now).ToDouble(), 1.0 / 400, 1e-9) << stream->GetName();
  }
  device->SetStreaming(false);
  device->RemoveStream("EEG1");
  device->RemoveStream("EEG2");
}

TEST_P(PodDeviceTest, UnknownOrMiscasedNamesGiveThreeAndSendNothing) {
  uint8_t value = 1;
  uint16_t type = 0;
  EXPECT_EQ(device->Query("ping"), kPodUnknownCommand);
  EXPECT_EQ(device->Query("PING"), kPodUnknownCommand);
  EXPECT_EQ(device->Query("NoSuchCommand", &value), kPodUnknownCommand);
  EXPECT_FALSE(device->SendCommand("ping"));
  EXPECT_EQ(device->QueryReply("Ping", "ping"), kPodUnknownCommand);
  if (Legacy()) {
    // Names of the other set do not exist here.
    EXPECT_FALSE(device->SendCommand("Stream", &value));
    EXPECT_EQ(device->Query("Get_Dev_Type", &type), kPodUnknownCommand);
  } else {
    EXPECT_EQ(device->QueryReply("Read_ID", "ID_Report"), kPodUnknownCommand);
  }
  EXPECT_EQ(device->FindCommand("ping"), nullptr);
  // The link itself works, and by the Ping's answer the pod has heard
  // everything sent before it: nothing but Pings.
  EXPECT_EQ(device->Query("Ping"), kPodOk);
  EXPECT_TRUE(unit->Requests().empty());
}

TEST_P(PodDeviceTest, DisconnectedLinkGivesFiveWithoutAWrite) {
  device->GetConnection()->Close();
  EXPECT_EQ(device->Query("Ping"), kPodNotConnected);
  device->DetachConnection();
  EXPECT_EQ(device->Query("Ping"), kPodNotConnected);
  EXPECT_FALSE(device->SendCommand("Ping"));
  EXPECT_EQ(device->GetConnectionDescription(), "Not Connected");
  // Closed, then detached: a write after the close could not reach the pod.
  EXPECT_TRUE(unit->pod->Received().empty());
}

TEST_P(PodDeviceTest, PingIsInBothSetsAndTheDescriptionNamesTheDevice) {
  EXPECT_EQ(device->Query("Ping"), kPodOk);
  EXPECT_EQ(device->GetConnectionDescription(), unit->usb->GetDescription() + " - " + unit->serial);
  EXPECT_EQ(device->GetCommands().GetCount(), Legacy() ? 30u : 13u);
}

// Callers and logs rely on the numbers; a result without its own text would
// be reported as unknown.
TEST(PodResults, KeepTheirNumbersAndEachHasItsOwnText) {
  const std::vector<std::pair<PodResult, uint32_t>> results = {{kPodOk, 0},
                                                               {kPodNoEngine, 1},
                                                               {kPodValueMismatch, 2},
                                                               {kPodUnknownCommand, 3},
                                                               {kPodShortReply, 4},
                                                               {kPodNotConnected, 5},
                                                               {kPodWrongThread, 6},
                                                               {kPodOutOfRange, 7},
                                                               {kPodCancelled, 8},
                                                               {kPodTimeout, 0x80000001u},
                                                               {kPodResent, 0x80000003u},
                                                               {kPodReopened, 0x80000004u}};
  std::set<std::string> texts;
  for (const auto& [result, number] : results) {
    EXPECT_EQ(static_cast<uint32_t>(result), number);
    texts.insert(PodResultText(result));
  }
  EXPECT_EQ(texts.size(), results.size());
  EXPECT_EQ(texts.count("unknown result"), 0u);
  EXPECT_STREQ(PodResultText(static_cast<PodResult>(9)), "unknown result");
}

// Values must fit the signature: count, types, writable reply fields.
TEST(PodDeviceCalls, ValuesAreCheckedAgainstTheSignatureBeforeSending) {
  EmulatedUnit unit;
  const PodDevicePtr<GenericPodDevice> deviceOwner = MakePodDevice<GenericPodDevice>("Generic");
  GenericPodDevice& device = *deviceOwner;
  Shorten(device);
  device.AttachConnection(unit.Open());
  device.SetPingEnabled(false);

  uint8_t enable = 1;
  uint16_t wide = 1;
  const uint16_t fixedType = 0;
  uint8_t major = 0, minor = 0;
  uint16_t build = 0;
  EXPECT_EQ(device.Query("Stream"), kPodValueMismatch);         // argument missing
  EXPECT_EQ(device.Query("Stream", &wide), kPodValueMismatch);  // wrong type
  EXPECT_EQ(device.Query("Stream", &enable, &enable), kPodValueMismatch);
  EXPECT_EQ(device.Query("Get_Dev_Type", &fixedType), kPodValueMismatch);  // reply into a const
  EXPECT_EQ(device.Query("Firmware", &major, &minor), kPodValueMismatch);
  EXPECT_FALSE(device.SendCommand("Stream"));
  EXPECT_FALSE(device.SendCommand("Stream", &wide));
  EXPECT_EQ(device.Query("Ping"), kPodOk);  // answered after all that came before it
  EXPECT_TRUE(unit.Requests().empty());

  EXPECT_TRUE(device.SendCommand("Stream", &enable));
  EXPECT_EQ(device.Query("Firmware", &major, &minor, &build), kPodOk);
}

TEST(PodDeviceCalls, ShortReplyWritesNothing) {
  EmulatedUnit unit;
  const PodDevicePtr<GenericPodDevice> deviceOwner = MakePodDevice<GenericPodDevice>("Generic");
  GenericPodDevice& device = *deviceOwner;
  Shorten(device);
  device.AttachConnection(unit.Open());
  device.SetPingEnabled(false);
  // "Get_Dev_Type" answered with one byte where two are due.
  auto pod = unit.pod;
  pod->SetResponder("Get_Dev_Type", [pod](const std::vector<podsim::SimValue>&) {
    pod->SendRaw(podsim::SimTextFrame(8, "01", false));
    return std::vector<podsim::SimReply>{};
  });
  uint16_t type = 777;
  EXPECT_EQ(device.Query("Get_Dev_Type", &type), kPodShortReply);
  EXPECT_EQ(type, 777);
}

TEST(PodDeviceCalls, ParseReplyDecodesByTheNamedSignature) {
  const PodDevicePtr<GenericLegacyPodDevice> deviceOwner = MakePodDevice<GenericLegacyPodDevice>("Legacy");
  GenericLegacyPodDevice& device = *deviceOwner;
  // "ID_Report": model 0x0102, revision 3, "AB", id 0x0506, 1.0f.
  PodPacket packet;
  const char* text =
      "0102"
      "03"
      "024142"
      "0506"
      "3F800000";
  std::strcpy(packet.text, text);
  packet.id = 16;
  packet.length = static_cast<uint16_t>(std::strlen(text));
  uint16_t model = 0, id = 0;
  uint8_t revision = 0;
  std::string version;
  float rate = 0;
  ASSERT_TRUE(device.ParseReply(&packet, "ID_Report", &model, &revision, &version, &id, &rate));
  EXPECT_EQ(model, 0x0102);
  EXPECT_EQ(revision, 3);
  EXPECT_EQ(version, "AB");
  EXPECT_EQ(id, 0x0506);
  EXPECT_FLOAT_EQ(rate, 1.0f);
  EXPECT_FALSE(device.ParseReply(&packet, "Id_Report", &model, &revision, &version, &id, &rate));
  packet.length = 8;  // cut inside the string
  model = 0;
  EXPECT_FALSE(device.ParseReply(&packet, "ID_Report", &model, &revision, &version, &id, &rate));
  EXPECT_EQ(model, 0);
}

TEST(PodDeviceRegistry, ReRegisteredNameMovesToTheEndAndTheOldOneIsHandedBack) {
  const PodDevicePtr<GenericPodDevice> deviceOwner = MakePodDevice<GenericPodDevice>("Generic");
  GenericPodDevice& device = *deviceOwner;
  PodCommand* before = device.FindCommand("Status");
  std::unique_ptr<PodCommand> old = device.AddCommand(PodCommand("Status", 5, "", "uint8 state"));
  EXPECT_EQ(old.get(), before);
  PodCommandRegistry& commands = device.GetCommands();
  EXPECT_EQ(commands.GetCount(), 13u);
  PodCommand* last = commands.At(12);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetName(), "Status");
  EXPECT_EQ(last->GetReplyFields().GetCount(), 1u);
  EXPECT_EQ(device.FindCommand("Status"), last);
  EXPECT_EQ(device.AddCommand(PodCommand("Extra", 0x100)), nullptr);
  EXPECT_EQ(commands.GetCount(), 14u);
}

// Collects what the annotation callbacks receive.
struct AnnotationLog {
  std::mutex mutex;
  std::vector<std::string> texts;
  std::vector<cpHighTime> times;
  std::vector<int> channels;
  std::vector<void*> sources;

  static void Callback(data_stream_event_t* event, void* context) {
    auto* self = static_cast<AnnotationLog*>(context);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->texts.push_back(event->value ? event->value->ToString() : "<none>");
    self->times.push_back(event->time);
    self->channels.push_back(event->channel);
    self->sources.push_back(event->source);
  }
};

struct CountingListener : DataStreamListener {
  void OnDataStreamEvent(data_stream_event_t*) override { ++events; }
  std::atomic<int> events{0};
};

TEST(PodDeviceAnnotations, ReachTheirCallbacksWithTextTimeAndChannel) {
  const PodDevicePtr<GenericPodDevice> deviceOwner = MakePodDevice<GenericPodDevice>("Generic");
  GenericPodDevice& device = *deviceOwner;
  AnnotationLog log;
  CountingListener all;
  device.AddListener(&all, "ALL");
  device.AddAnnotationCallback(&AnnotationLog::Callback, &log);
  cpHighTime first;
  first.SetMilliseconds(1234567);
  cpHighTime second;
  second.SetMilliseconds(7654321);
  device.AddAnnotation("TTL In = 3", -1, first);
  device.AddAnnotation("TTL In = 0", 2, second);
  device.RemoveAnnotationCallback(&AnnotationLog::Callback, &log);
  device.AddAnnotation("unheard", 0, second);

  ASSERT_EQ(log.texts.size(), 2u);
  EXPECT_EQ(log.texts[0], "TTL In = 3");
  EXPECT_EQ(log.texts[1], "TTL In = 0");
  EXPECT_EQ(log.times[0].ToMilliseconds(), 1234567);
  EXPECT_EQ(log.times[1].ToMilliseconds(), 7654321);
  EXPECT_EQ(log.channels[0], -1);
  EXPECT_EQ(log.channels[1], 2);
  EXPECT_EQ(log.sources[0], &device);
  EXPECT_EQ(all.events.load(), 0);  // "ALL" is the named streams only
  EXPECT_EQ(device.GetAnnotationStream().GetName(), "Annotations");
  EXPECT_EQ(device.GetAnnotationStream().GetType(), 9);
  EXPECT_TRUE(std::isnan(device.GetGapValue()));
}

// Queries made while the pod streams drop no sample block.
TEST(PodDeviceStreaming, QueriesWhileStreamingLoseNoBlock) {
  EmulatedUnit unit;
  const PodDevicePtr<GenericPodDevice> deviceOwner = MakePodDevice<GenericPodDevice>("Generic");
  GenericPodDevice& device = *deviceOwner;
  Shorten(device);
  device.AttachConnection(unit.Open());
  device.SetPingEnabled(false);
  unit.pod->SetStreamBlock(60, 2ms);
  std::atomic<int> blocks{0};
  auto count = [](PodEvent* event) { static_cast<std::atomic<int>*>(event->GetContext())->fetch_add(1); };
  ASSERT_TRUE(device.RegisterPacketCallback(kPodBinaryId, count, &blocks));
  ASSERT_EQ(device.SetStreaming(true), kPodOk);
  device.SetPokeEnabled(false);
  uint16_t type = 0;
  for (int i = 0; i < 20; ++i) ASSERT_EQ(device.Query("Get_Dev_Type", &type), kPodOk);
  // Stopped at the pod itself, so that no block is in flight when counting.
  unit.pod->StopStreaming();
  const uint64_t sent = unit.pod->BlocksSent();
  ASSERT_GT(sent, 10u);
  EXPECT_TRUE(WaitUntil([&] { return static_cast<uint64_t>(blocks.load()) == sent; }))
      << blocks.load() << " of " << sent;
  EXPECT_TRUE(device.UnregisterPacketCallback(kPodBinaryId, count, &blocks));
}

}  // namespace

namespace {

// Its owner stops a device's threads before any destructor runs; a device
// destroyed any other way would let them call into a class part that is gone.
TEST(PodDeviceOwnerDeathTest, ADeviceDestroyedWithoutItsOwnerAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH({ GenericPodDevice stray("Stray"); }, "\"Stray\" destroyed with its threads running");
}

}  // namespace
