// The watchdog against an emulated pod over the emulated FTDI backend, with a
// 10 ms tick and 50 ms ping and poke intervals, its log in a temporary file.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/pod/PacketThreadHolder.h"
#include "core/pod/PodDeviceFixture.h"
#include "core/pod/PodWatchDogThread.h"
#include "core/pod/StandInConnection.h"

namespace {

using namespace podtest;

// Counts its restores; asked to, notes how many Pings the pod had seen at the
// first (once the fourth, sent before the reconnection, has come), and then
// lets the pod answer again, patiently: a test thread held after the first
// reconnection finds no second one.
class WatchedDevice : public PodDevice {
 public:
  explicit WatchedDevice(EmulatedUnit& unit) : PodDevice("Watched", false), unit_(unit) {}

  void RestoreState() override {
    if (restores.fetch_add(1) == 0 && countPings.load()) {
      unit_.pod->WaitForReceived("Ping", 4, 30s);
      pingsAtFirstRestore.store(unit_.pod->CountReceived("Ping"));
      GetWatchdog()->pingInterval = 1000;
      unit_.pod->SetSilent(false);
    }
  }

  std::atomic<bool> countPings{false};
  std::atomic<int> restores{0};
  std::atomic<int> pingsAtFirstRestore{-1};

 private:
  EmulatedUnit& unit_;
};

struct Rig {
  EmulatedUnit unit;
  CapturedLog log;
  DataStream stream{"EEG1", "uV", CORE_TYPE_DOUBLE, false, 1, 400.0};
  const PodDevicePtr<WatchedDevice> deviceOwner = MakePodDevice<WatchedDevice>(unit);
  WatchedDevice& device = *deviceOwner;

  std::string Line(const std::string& what) const {
    return "WatchDog of Watched - " + unit.usb->GetDescription() + " - " + unit.serial + ": " + what;
  }
};

// Waits for the next Ping answer, which the watchdog has handled by then (a
// handler for every id registered after the watchdog's hears each packet
// after it), and for the tick after it: a restore that answer made due shows
// as due, or as done by the tick.
void PassThePingAnswerAfterARestore(Rig& rig) {
  struct Answers {
    std::atomic<int> count{0};
    static void Callback(PodEvent* event) {
      if (event->packet && event->packet->id == kPodPingId) static_cast<Answers*>(event->GetContext())->count++;
    }
  } answers;
  ASSERT_TRUE(rig.device.RegisterPacketCallback(kPodAnyId, &Answers::Callback, &answers));
  const bool answered = WaitUntil([&] { return answers.count.load() > 0; });
  rig.device.UnregisterPacketCallback(kPodAnyId, &Answers::Callback, &answers);
  ASSERT_TRUE(answered);
  PodWatchDogThread* watchdog = rig.device.GetWatchdog();
  EXPECT_FALSE(watchdog->IsRestoreDueForTesting()) << "a second restore made due";
  const uint32_t ticks = watchdog->GetTicksForTesting();
  ASSERT_TRUE(WaitUntil([&] { return watchdog->GetTicksForTesting() >= ticks + 2; }));
}

// Returns once the pod has heard all that the watchdog wrote in the tick in
// progress: a later tick has begun, and a Ping written after that has come.
void PodHearsTheTickInProgress(Rig& rig) {
  PodWatchDogThread* watchdog = rig.device.GetWatchdog();
  const uint32_t ticks = watchdog->GetTicksForTesting();
  ASSERT_TRUE(WaitUntil([&] { return watchdog->GetTicksForTesting() > ticks; }));
  const int pings = rig.unit.pod->CountReceived("Ping");
  ASSERT_TRUE(rig.device.SendCommand("Ping"));
  ASSERT_TRUE(rig.unit.pod->WaitForReceived("Ping", pings + 1, 5000ms));
}

struct WatchdogCase {
  const char* name;
  void (*prepare)(Rig&);  // before the connection is attached
  void (*act)(Rig&);      // after
  bool (*done)(Rig&);     // waited for, up to a few seconds
  void (*check)(Rig&);
};

void PrintTo(const WatchdogCase& c, std::ostream* out) { *out << c.name; }

void Nothing(Rig&) {}

// The poke's restreams logged before its first reconnection: four, then one
// with the reconnection.
int RestreamsBeforeTheFirstReconnection(const std::string& log) {
  const std::string before = log.substr(0, log.find("Poke:  Reconnecting"));
  int restreams = 0;
  for (size_t at = before.find("Poke:  Restreaming"); at != std::string::npos;
       at = before.find("Poke:  Restreaming", at + 1))
    ++restreams;
  return restreams;
}

// For cases where the pod answers: answered Pings go out every tick whatever
// the interval, and a reconnection needs six intervals (6 s) without an
// answer, where a loaded machine may hold the pod's answers for a few
// hundred ms.
void PatientPing(Rig& r) { r.device.GetWatchdog()->pingInterval = 1000; }

// A device with a stream whose pod answers "Stream" without streaming; the
// poke stays off, so only the ping reconnection may re-stream.
void StreamingDevice(Rig& r) {
  r.device.AddStream(&r.stream);
  r.unit.pod->SetResponder("Stream", [](const std::vector<podsim::SimValue>&) {
    return std::vector<podsim::SimReply>{{"Stream", {}}};
  });
}

const WatchdogCase kCases[] = {
    {"AnsweringPodGetsPinged", PatientPing, Nothing, [](Rig& r) { return r.unit.pod->CountReceived("Ping") >= 10; },
     [](Rig& r) {
       EXPECT_EQ(r.log.Count("Reconnecting"), 0);
       EXPECT_EQ(r.device.restores.load(), 0);
     }},
    // Silent before the first Ping: one answered first adds a Ping.
    {"SilentPodGetsFourPingsThenReconnects",
     [](Rig& r) {
       r.device.countPings = true;
       r.unit.pod->SetSilent(true);
     },
     Nothing, [](Rig& r) { return r.log.Count("Ping: Reconnecting") >= 1; },
     [](Rig& r) {
       EXPECT_EQ(r.log.Count(r.Line("Ping: Reconnecting, OK")), 1) << r.log.Text();
       EXPECT_EQ(r.device.pingsAtFirstRestore.load(), 4);
       EXPECT_GE(r.device.restores.load(), 1);
     }},
    {"FailedReopenIsLoggedAndRestoresNothing", Nothing, [](Rig& r) { r.unit.usb->Unplug(); },
     [](Rig& r) { return r.log.Count("Ping: Reconnecting, Fail") >= 1; },
     [](Rig& r) {
       EXPECT_EQ(r.log.Count("Ping: Reconnecting, OK"), 0);
       EXPECT_EQ(r.device.restores.load(), 0);
     }},
    {"WithoutAConnectionEveryReopenFails", Nothing,
     [](Rig& r) {
       r.device.DetachConnection();
       r.device.SetPingEnabled(true);
     },
     [](Rig& r) { return r.log.Count("Ping: Reconnecting, Fail") >= 1; },
     [](Rig& r) {
       EXPECT_GE(r.log.Count("WatchDog of Watched - Not Connected: Ping: Reconnecting, Fail"), 1);
       EXPECT_EQ(r.device.restores.load(), 0);
     }},
    {"ResetThenPingAnswerRestoresOnceWithoutReopening", PatientPing, [](Rig& r) { r.unit.pod->SendReset(); },
     [](Rig& r) { return r.device.restores.load() >= 1; },
     [](Rig& r) {
       PassThePingAnswerAfterARestore(r);
       EXPECT_EQ(r.device.restores.load(), 1);
       EXPECT_EQ(r.log.Count("Reconnecting"), 0);
     }},
    {"ResetFlagReconnectsAndRestores", Nothing, [](Rig& r) { r.device.GetWatchdog()->resetFlag = true; },
     [](Rig& r) { return r.device.restores.load() >= 1; },
     [](Rig& r) {
       EXPECT_EQ(r.log.Count(r.Line("Reconnecting")), 1) << r.log.Text();
       EXPECT_TRUE(WaitUntil([&] { return !r.device.GetWatchdog()->resetFlag.load(); }));
       EXPECT_EQ(r.device.Query("Ping"), kPodOk);
     }},
    {"NoDataWhileStreamingRestreamsThenReconnects",
     [](Rig& r) {
       // The pod answers "Stream" but sends no data.
       r.unit.pod->SetResponder("Stream", [](const std::vector<podsim::SimValue>&) {
         return std::vector<podsim::SimReply>{{"Stream", {}}};
       });
     },
     [](Rig& r) { r.device.SetStreaming(true); }, [](Rig& r) { return r.log.Count("Poke:  Reconnecting") >= 1; },
     [](Rig& r) {
       EXPECT_EQ(RestreamsBeforeTheFirstReconnection(r.log.Text()), 5) << r.log.Text();
       // The reconnection reopens twice, each time restoring.
       EXPECT_TRUE(WaitUntil([&] { return r.device.restores.load() >= 2; }));
       EXPECT_TRUE(r.unit.pod->WaitForReceived("Stream", 7, std::chrono::seconds(30)));
     }},
    {"PingReconnectionRestreamsWhenStreamingWasOn", StreamingDevice,
     [](Rig& r) {
       ASSERT_EQ(r.device.SetStreaming(true), kPodOk);
       r.device.SetPokeEnabled(false);
       r.unit.pod->SetSilent(true);
     },
     [](Rig& r) { return r.log.Count("Ping: Reconnecting, OK") >= 1; },
     [](Rig& r) { EXPECT_TRUE(r.unit.pod->WaitForReceived("Stream", 2, std::chrono::seconds(30))); }},
    {"PingReconnectionLeavesStreamingOffWhenItWasOff", StreamingDevice, [](Rig& r) { r.unit.pod->SetSilent(true); },
     [](Rig& r) { return r.log.Count("Ping: Reconnecting, OK") >= 1; },
     [](Rig& r) {
       PodHearsTheTickInProgress(r);  // the reconnection's tick, which would send "Stream" after its log line
       EXPECT_EQ(r.unit.pod->CountReceived("Stream"), 0);
     }},
    {"UnpluggedAndRepluggedDeviceIsFoundAgain", Nothing,
     [](Rig& r) {
       r.unit.usb->Unplug();
       EXPECT_TRUE(WaitUntil([&] { return r.log.Count("Ping: Reconnecting, Fail") >= 1; }));
       r.unit.usb->Replug();
     },
     [](Rig& r) { return r.log.Count("Ping: Reconnecting, OK") >= 1; },
     [](Rig& r) {
       EXPECT_GE(r.device.restores.load(), 1);
       EXPECT_EQ(r.device.Query("Ping"), kPodOk);
     }},
};

class PodWatchdogTest : public ::testing::TestWithParam<WatchdogCase> {};

TEST_P(PodWatchdogTest, Behaves) {
  const WatchdogCase& c = GetParam();
  Rig rig;
  Shorten(rig.device);
  c.prepare(rig);
  rig.device.AttachConnection(rig.unit.Open());
  ASSERT_TRUE(rig.device.GetWatchdog()->pingEnabled.load());
  c.act(rig);
  ASSERT_TRUE(WaitUntil([&] { return c.done(rig); }, 5000ms)) << rig.log.Text();
  c.check(rig);
}

INSTANTIATE_TEST_SUITE_P(Table, PodWatchdogTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WatchdogCase>& entry) { return entry.param.name; });

// The widest span of watchdog ticks between two events, from the first
// event to the one that comes after EndAtTheNextEvent. Each event is seen
// between a tick count read before it and one read after it, so that anything
// the watchdog did between two events falls inside the span they make, and
// anything it did before EndAtTheNextEvent after the first event falls inside
// a span. Events come from one thread (the packet thread); they stop counting
// at the end, so that no later delay (the test thread's or the machine's)
// widens a span.
class WidestTickSpan {
 public:
  explicit WidestTickSpan(const PodWatchDogThread* watchdog) : watchdog_(watchdog) {}

  uint32_t Now() const { return watchdog_->GetTicksForTesting(); }
  // An event read `before` it happened; the span is read after it.
  void Seen(uint32_t before) {
    if (ended_.load()) return;
    const uint32_t after = Now();
    if (events_.load() > 0 && after - lastBefore_ > widest_.load()) widest_.store(after - lastBefore_);
    lastBefore_ = before;
    events_.fetch_add(1);
    if (ending_.load()) ended_.store(true);
  }
  void EndAtTheNextEvent() { ending_.store(true); }
  int Events() const { return events_.load(); }
  bool Ended() const { return ended_.load(); }
  uint32_t Widest() const { return widest_.load(); }

 private:
  const PodWatchDogThread* const watchdog_;
  uint32_t lastBefore_ = 0;  // the events' thread's own
  std::atomic<int> events_{0};
  std::atomic<bool> ending_{false};
  std::atomic<bool> ended_{false};
  std::atomic<uint32_t> widest_{0};
};

// Does what a device class does with each data block, clearing the poke
// count, between two tick reads: a poke made between two blocks falls
// inside their span.
struct PokeFreeData {
  explicit PokeFreeData(PodWatchDogThread* w) : watchdog(w), spans(w) {}

  static void Callback(PodEvent* event) {
    auto* self = static_cast<PokeFreeData*>(event->GetContext());
    const uint32_t before = self->spans.Now();
    self->watchdog->pokeCount.store(0);
    self->spans.Seen(before);
  }

  PodWatchDogThread* const watchdog;
  WidestTickSpan spans;
};

// A unit that streams a block every 2 ms, whose blocks clear the poke count
// through `data` as a device class does (the caller unregisters it); a 5 ms
// tick and a poke interval of kStreamingIntervalTicks. The poke stays off.
constexpr uint32_t kStreamingIntervalTicks = 50;
bool StreamWithPokeFreeData(Rig& rig, PokeFreeData& data) {
  PodWatchDogThread* watchdog = rig.device.GetWatchdog();
  watchdog->tickMs = 5;
  watchdog->pokeInterval = 5 * kStreamingIntervalTicks;
  rig.unit.pod->SetStreamBlock(60, 2ms);
  rig.device.AttachConnection(rig.unit.Open());
  if (!rig.device.RegisterPacketCallback(kPodBinaryId, &PokeFreeData::Callback, &data)) return false;
  rig.unit.pod->StartStreaming();
  return true;
}

// While data keep coming the poke stays quiet. A poke needs two whole poke
// intervals without a block; blocks come every 2 ms, so a span of a whole
// interval (250 ms) between two blocks only comes when the machine held the
// packet thread, and then the run shows nothing either way. The data flow
// before the poke is switched on, and every poke counted came before the
// block that ends the spans: each falls inside a span between two blocks.
TEST(PodWatchdogPoke, DataFlowingKeepsThePokeQuiet) {
  Rig rig;
  Shorten(rig.device);
  PodWatchDogThread* watchdog = rig.device.GetWatchdog();
  constexpr uint32_t kIntervalTicks = kStreamingIntervalTicks;
  PokeFreeData data(watchdog);
  ASSERT_TRUE(StreamWithPokeFreeData(rig, data));
  const bool flowing = WaitUntil([&] { return data.spans.Events() > 0; });
  const uint32_t start = watchdog->GetTicksForTesting();
  EXPECT_EQ(rig.device.SetStreaming(true), kPodOk);
  // Four poke intervals: without the clearing the poke would restream at
  // least twice. The callback goes before anything can end the test.
  const bool passed =
      flowing && WaitUntil([&] { return watchdog->GetTicksForTesting() >= start + 4 * kIntervalTicks + 2; });
  const int pokes = rig.log.Count("Poke:");
  data.spans.EndAtTheNextEvent();
  const bool ended = passed && WaitUntil([&] { return data.spans.Ended(); });
  rig.device.UnregisterPacketCallback(kPodBinaryId, &PokeFreeData::Callback, &data);
  ASSERT_TRUE(flowing) << "no data came";
  ASSERT_TRUE(passed);
  ASSERT_TRUE(ended) << "the data stopped";
  if (data.spans.Widest() >= kIntervalTicks)
    GTEST_SKIP() << "no data for " << data.spans.Widest() << " ticks: the machine held the packet thread";
  EXPECT_EQ(pokes, 0) << rig.log.Text();
}

std::vector<podsim::SimReply> NoAnswer(const std::vector<podsim::SimValue>&) { return {}; }
std::vector<podsim::SimReply> PingAnswer(const std::vector<podsim::SimValue>&) { return {{"Ping", {}}}; }

// Shortened settings with this tick and ping interval, and no reconnection
// however many Pings go unanswered.
PodWatchDogThread* PingWithoutReconnecting(Rig& rig, uint32_t tickMs, uint32_t pingInterval) {
  Shorten(rig.device);
  PodWatchDogThread* watchdog = rig.device.GetWatchdog();
  watchdog->tickMs = tickMs;
  watchdog->pingInterval = pingInterval;
  watchdog->allowedUnanswered = 1000;
  return watchdog;
}

// The widest span of watchdog ticks between two Ping answers the watchdog
// handled: read before the watchdog's handler for one answer (handlers for
// the id run before those for every id) and after it.
struct PingAnswerGaps {
  explicit PingAnswerGaps(PodWatchDogThread* w) : spans(w) {}

  static void Before(PodEvent* event) {
    auto* self = static_cast<PingAnswerGaps*>(event->GetContext());
    self->before.store(self->spans.Now());
  }
  static void After(PodEvent* event) {
    if (!event->packet || event->packet->id != kPodPingId) return;
    auto* self = static_cast<PingAnswerGaps*>(event->GetContext());
    self->spans.Seen(self->before.load());
  }

  std::atomic<uint32_t> before{0};  // written by the packet thread only
  WidestTickSpan spans;
};

// A pod whose answers keep coming gets a Ping at every tick. With a 1 ms ping
// interval and a 20 ms tick a Ping goes out while fewer than 20 are
// unanswered, so a late answer costs no Ping unless none came for 19 ticks
// (380 ms); only a machine that held the pod or the packet thread that long
// makes a run that shows nothing either way. The spans run from an answer
// before the first tick counted to one after the last: a Ping missed in
// between falls inside one of them.
TEST(PodWatchdogTicks, AnAnsweringPodIsPingedAtEveryTick) {
  Rig rig;
  PodWatchDogThread* watchdog = PingWithoutReconnecting(rig, 20, 1);
  constexpr uint32_t kGapTicks = 19;
  PingAnswerGaps gaps(watchdog);
  ASSERT_TRUE(rig.device.RegisterPacketCallback(kPodPingId, &PingAnswerGaps::Before, &gaps));
  ASSERT_TRUE(rig.device.RegisterPacketCallback(kPodAnyId, &PingAnswerGaps::After, &gaps));
  rig.device.AttachConnection(rig.unit.Open());
  const bool answered = WaitUntil([&] { return gaps.spans.Events() >= 3; });
  // Pings counted before the first tick is read were sent by then.
  const int pings = rig.unit.pod->CountReceived("Ping");
  const uint32_t ticks = watchdog->GetTicksForTesting();
  bool counted = answered && WaitUntil([&] { return watchdog->GetTicksForTesting() >= ticks + 40; }, 10000ms);
  const uint32_t last = watchdog->GetTicksForTesting();
  // Once a later tick has begun the Ping of the last one is written; a
  // request written after it reaches the pod after it.
  counted = counted && WaitUntil([&] { return watchdog->GetTicksForTesting() > last; });
  const int marks = rig.unit.pod->CountReceived("Get_Dev_Type");
  counted = counted && rig.device.SendCommand("Get_Dev_Type") &&
            rig.unit.pod->WaitForReceived("Get_Dev_Type", marks + 1, jex::test::kWaitTimeout);
  const int sent = rig.unit.pod->CountReceived("Ping") - pings;
  gaps.spans.EndAtTheNextEvent();
  const bool ended = counted && WaitUntil([&] { return gaps.spans.Ended(); });
  rig.device.UnregisterPacketCallback(kPodAnyId, &PingAnswerGaps::After, &gaps);
  rig.device.UnregisterPacketCallback(kPodPingId, &PingAnswerGaps::Before, &gaps);
  ASSERT_TRUE(answered) << "no Ping answered";
  ASSERT_TRUE(counted);
  ASSERT_TRUE(ended) << "the Ping answers stopped";
  if (gaps.spans.Widest() >= kGapTicks)
    GTEST_SKIP() << "no Ping answer for " << gaps.spans.Widest() << " ticks: the machine held the pod";
  const int elapsed = static_cast<int>(last - ticks);
  EXPECT_GE(sent, elapsed) << sent << " Pings in " << elapsed << " ticks";
  EXPECT_EQ(rig.device.restores.load(), 0);
}

// A link whose peer answers every write as a Ping, and whose answer is
// handled before the write returns, as when the packet thread wins the race
// against the watchdog that sent the Ping. Notes the tick of each Ping.
class AnsweredAtOnceLink : public StandInConnection {
 public:
  explicit AnsweredAtOnceLink(PodWatchDogThread* watchdog) : watchdog_(watchdog) {}
  int Write(const uint8_t*, int count) override {
    {
      std::lock_guard<std::mutex> lock(lock_);
      pingTicks_.push_back(watchdog_->GetTicksForTesting());
    }
    PodPacket answer;
    answer.id = kPodPingId;
    PodEvent event(kPodPingId, &answer, kPodOk, watchdog_);
    PodWatchDogThread::OnPacket(&event);
    return count;
  }

  std::vector<uint32_t> PingTicks() {
    std::lock_guard<std::mutex> lock(lock_);
    return pingTicks_;
  }

 private:
  PodWatchDogThread* const watchdog_;
  std::mutex lock_;
  std::vector<uint32_t> pingTicks_;
};

// A minute of ticks (600) at a 2 ms tick, the ping interval twenty ticks as
// by default: a Ping answered even before its send returns leaves the next
// tick free to ping, so every tick carries one.
TEST(PodWatchdogTicks, APingAnsweredBeforeItsSendReturnsStillCountsAsAnswered) {
  Rig rig;
  PodWatchDogThread* watchdog = PingWithoutReconnecting(rig, 2, 40);
  auto owned = std::make_unique<AnsweredAtOnceLink>(watchdog);
  AnsweredAtOnceLink* link = owned.get();
  rig.device.AttachConnection(std::move(owned));
  ASSERT_TRUE(WaitUntil([&] { return link->PingTicks().size() >= 601; }, 60000ms));
  const std::vector<uint32_t> ticks = link->PingTicks();
  int missed = 0;
  for (size_t i = 1; i < 601; ++i) missed += static_cast<int>(ticks[i] - ticks[i - 1] - 1);
  EXPECT_EQ(missed, 0) << "ticks without a Ping among the first 600 after the first Ping";
}

// "Reset" makes a restore due only at the next Ping answer: while Pings go
// unanswered nothing is restored, and the first answer restores once.
TEST(PodWatchdogTicks, AResetIsRestoredAtTheNextPingAnswerNotAtTheResetItself) {
  Rig rig;
  PodWatchDogThread* watchdog = PingWithoutReconnecting(rig, 10, 5);
  rig.unit.pod->SetResponder("Ping", &NoAnswer);
  rig.device.AttachConnection(rig.unit.Open());
  rig.unit.pod->SendReset();
  ASSERT_TRUE(WaitUntil([&] { return watchdog->GetLastPacketForTesting().id == 3; }));
  const uint32_t ticks = watchdog->GetTicksForTesting();
  const int pings = rig.unit.pod->CountReceived("Ping");
  ASSERT_TRUE(WaitUntil(
      [&] { return watchdog->GetTicksForTesting() >= ticks + 10 && rig.unit.pod->CountReceived("Ping") > pings; }));
  EXPECT_EQ(rig.device.restores.load(), 0) << "restored before any Ping was answered";
  EXPECT_FALSE(watchdog->IsRestoreDueForTesting());

  rig.unit.pod->SetResponder("Ping", &PingAnswer);
  ASSERT_TRUE(WaitUntil([&] { return rig.device.restores.load() >= 1; }));
  PassThePingAnswerAfterARestore(rig);
  EXPECT_EQ(rig.device.restores.load(), 1);
  EXPECT_EQ(rig.log.Count("Reconnecting"), 0);
}

// With ping and poke off no step can act until something changes: the
// thread sleeps instead of ticking, and still acts on the reset flag.
TEST(PodWatchdogSleep, IdleWatchdogSleepsYetReconnectsOnTheResetFlag) {
  Rig rig;
  Shorten(rig.device);
  PodWatchDogThread* watchdog = rig.device.GetWatchdog();
  watchdog->tickMs = 2;
  rig.unit.pod->SetStreamBlock(60, 2ms);
  rig.device.AttachConnection(rig.unit.Open());
  ASSERT_EQ(rig.device.SetStreaming(true), kPodOk);
  // Attaching switched ping on, streaming poke.
  rig.device.SetPingEnabled(false);
  rig.device.SetPokeEnabled(false);
  ASSERT_TRUE(WaitUntil([&] { return watchdog->GetUnansweredPingsForTesting() == 0; }));
  const uint32_t wakes = watchdog->GetWakesForTesting();
  const uint64_t blocks = rig.unit.pod->BlocksSent();
  // About 100 ticks' time, counted by the pod's blocks.
  ASSERT_TRUE(WaitUntil([&] { return rig.unit.pod->BlocksSent() >= blocks + 100; }));
  EXPECT_LE(watchdog->GetWakesForTesting(), wakes + 2) << "an idle watchdog ticks";

  watchdog->resetFlag = true;
  ASSERT_TRUE(WaitUntil([&] { return rig.device.restores.load() >= 1; }));
  EXPECT_EQ(rig.log.Count(rig.Line("Reconnecting")), 1) << rig.log.Text();
  EXPECT_TRUE(WaitUntil([&] { return !watchdog->resetFlag.load(); }));
}

// A tick or an interval far longer than the test waits: only a wake ends
// the sleep it plans within the test's wait.
constexpr uint32_t kBeyondTheTestsWaitMs =
    static_cast<uint32_t>(jex::test::kBeyondTheTestsWait / std::chrono::milliseconds(1));

// A change of a setting ends the sleep planned with the old settings.
TEST(PodWatchdogSleep, SettingsChangedDuringASleepTakeEffectAtOnce) {
  struct Change {
    const char* name;
    void (*before)(PodWatchDogThread&, PodDevice&);  // the sleep then would outlast the test's wait or last for ever
    void (*change)(PodWatchDogThread&, PodDevice&);
  };
  const Change changes[] = {
      {"PingSwitchedOn", [](PodWatchDogThread&, PodDevice& d) { d.SetPingEnabled(false); },
       [](PodWatchDogThread&, PodDevice& d) { d.SetPingEnabled(true); }},
      {"TickShortened", [](PodWatchDogThread& w, PodDevice&) { w.tickMs = kBeyondTheTestsWaitMs; },
       [](PodWatchDogThread& w, PodDevice&) { w.tickMs = 10; }},
      {"IntervalShortened",
       [](PodWatchDogThread& w, PodDevice&) {
         w.pingInterval = kBeyondTheTestsWaitMs;
         w.allowedUnanswered = 1000;
       },
       [](PodWatchDogThread& w, PodDevice&) { w.pingInterval = 20; }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Shorten(rig.device);
    rig.unit.pod->SetResponder("Ping", &NoAnswer);
    PodWatchDogThread& watchdog = *rig.device.GetWatchdog();
    rig.device.AttachConnection(rig.unit.Open());  // switches ping on
    c.before(watchdog, rig.device);
    // Asleep on the old settings, for longer than the test waits.
    ASSERT_TRUE(WaitUntil([&] { return watchdog.GetSleepForTesting() >= kBeyondTheTestsWaitMs; }));
    const int pings = rig.unit.pod->CountReceived("Ping");
    c.change(watchdog, rig.device);
    EXPECT_TRUE(rig.unit.pod->WaitForReceived("Ping", pings + 2, jex::test::kWaitTimeout))
        << rig.unit.pod->CountReceived("Ping");
  }
}

// Stop ends a watchdog that sleeps for a long time (or for ever) at once.
TEST(PodWatchdogSleep, StopEndsASleepingWatchdogAtOnce) {
  for (const bool ping : {true, false}) {
    SCOPED_TRACE(ping ? "ping on, a long tick" : "ping and poke off");
    Rig rig;
    Shorten(rig.device);
    rig.device.SetPingEnabled(ping);
    const auto tick = static_cast<uint32_t>(jex::test::kBlockingWaitBound / 1ms);
    rig.device.GetWatchdog()->tickMs = tick;
    rig.device.AttachConnection(rig.unit.Open());
    ASSERT_TRUE(WaitUntil([&] { return rig.device.GetWatchdog()->GetSleepForTesting() >= tick; }));
    const auto start = std::chrono::steady_clock::now();
    rig.device.GetWatchdog()->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, jex::test::kWokenWithin);
  }
}

// Unanswered Pings: the thread sleeps from the tick after one Ping to the
// next Ping, which comes at the tick it always came (the interval times the
// unanswered Pings).
TEST(PodWatchdogSleep, UnansweredPingsLetTheThreadSleepBetweenThem) {
  Rig rig;
  PodWatchDogThread* watchdog = PingWithoutReconnecting(rig, 20, 200);
  rig.unit.pod->SetResponder("Ping", &NoAnswer);
  rig.device.AttachConnection(rig.unit.Open());
  ASSERT_TRUE(WaitUntil([&] { return watchdog->GetUnansweredPingsForTesting() >= 2; }));
  const uint32_t ticks = watchdog->GetTicksForTesting(), wakes = watchdog->GetWakesForTesting();
  const uint32_t unanswered = watchdog->GetUnansweredPingsForTesting();
  ASSERT_TRUE(WaitUntil([&] { return watchdog->GetUnansweredPingsForTesting() >= unanswered + 4; }));
  const uint32_t passed = watchdog->GetTicksForTesting() - ticks, woke = watchdog->GetWakesForTesting() - wakes;
  // Pings n+1 .. n+4 follow 10n + 1 ticks after the one before. The counts
  // above may be read some ticks after Ping n on a loaded machine: allow 40
  // (800 ms), which still tells it from Pings at a fixed interval (4 x 21).
  EXPECT_GE(passed, 10 * (4 * unanswered + 6) + 4 - 40) << passed;
  EXPECT_LE(woke, 10u) << woke << " wakes in " << passed << " ticks";
}

// A unit streams while its packet thread is held (by a handler that waits
// for another thread) for twenty poke intervals: its blocks wait unparsed,
// and once the thread is let go they clear the count as data do. Intervals
// whose bytes waited behind the thread are not taken for silence: nothing is
// restreamed or reconnected. Ping answers wait as well; the Pings reconnect
// nothing here.
TEST(PodWatchdogPoke, BytesWaitingBehindAHeldPacketThreadAreNotSilence) {
  Rig rig;
  PodWatchDogThread* watchdog = PingWithoutReconnecting(rig, 5, 50);
  constexpr uint32_t kIntervalTicks = kStreamingIntervalTicks;
  PokeFreeData data(watchdog);
  struct Leave {
    Rig& rig;
    PokeFreeData& data;
    ~Leave() { rig.device.UnregisterPacketCallback(kPodBinaryId, &PokeFreeData::Callback, &data); }
  } leave{rig, data};  // before `data` goes, whatever ends the test
  ASSERT_TRUE(StreamWithPokeFreeData(rig, data));
  ASSERT_EQ(rig.device.SetStreaming(true), kPodOk);
  ASSERT_TRUE(WaitUntil([&] { return data.spans.Events() > 0; })) << "no data came";
  {
    // Registered after the data's handler: the block it holds in has cleared the count.
    PacketThreadHolder holder(rig.device.GetPacketEngine(), kPodBinaryId);
    ASSERT_TRUE(holder.WaitUntilHolding());
    const uint32_t held = watchdog->GetTicksForTesting();
    ASSERT_TRUE(WaitUntil([&] { return watchdog->GetTicksForTesting() >= held + 20 * kIntervalTicks; }));
    EXPECT_GT(rig.device.GetPacketEngine()->GetUnparsedCountForTesting(), 0u) << "no bytes came during the hold";
  }
  // Two more intervals of data: a poke that the hold made due is made by then.
  const uint32_t released = watchdog->GetTicksForTesting();
  const int blocks = data.spans.Events();
  ASSERT_TRUE(WaitUntil([&] {
    return watchdog->GetTicksForTesting() >= released + 2 * kIntervalTicks + 2 && data.spans.Events() > blocks;
  }));
  EXPECT_EQ(rig.log.Count("Poke:"), 0) << rig.log.Text();
  EXPECT_EQ(rig.log.Count("Reconnecting"), 0);
  EXPECT_EQ(rig.device.restores.load(), 0);
}

// A unit that sends nothing is poked as before while its packet thread is
// held: nothing waits behind the thread, so each interval counts as silent.
TEST(PodWatchdogPoke, ASilentUnitIsPokedWhileItsPacketThreadIsHeld) {
  Rig rig;
  PingWithoutReconnecting(rig, 5, 50);
  rig.unit.pod->SetSilent(true);
  rig.device.AttachConnection(rig.unit.Open());
  PacketThreadHolder holder(rig.device.GetPacketEngine(), 9, 1);  // in a time-out notice
  ASSERT_TRUE(holder.WaitUntilHolding());
  rig.device.SetPokeEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return rig.log.Count("Poke:  Reconnecting") >= 1; })) << rig.log.Text();
  holder.Release();
  EXPECT_EQ(RestreamsBeforeTheFirstReconnection(rig.log.Text()), 5) << rig.log.Text();
  EXPECT_TRUE(WaitUntil([&] { return rig.device.restores.load() >= 2; }));  // two reopens, each restoring
}

// A restore that waits for replies and writes to the class's own members,
// destroyed while it runs: the class part must outlive the restore.
class SlowRestoreDevice : public PodDevice {
 public:
  SlowRestoreDevice() : PodDevice("Slow", false) {}
  ~SlowRestoreDevice() override {
    restoreRunningAtStop.store(inRestore_.load());
    history_.clear();
  }

  void RestoreState() override {
    inRestore_.store(true);
    entered.fetch_add(1);
    for (int i = 0; i < 3; ++i) {
      uint16_t type = 0;
      Query("Get_Dev_Type", &type);
      history_.push_back(type);
    }
    inRestore_.store(false);
  }

  static std::atomic<int> entered;
  static std::atomic<bool> restoreRunningAtStop;

 private:
  std::atomic<bool> inRestore_{false};
  std::vector<int> history_;
};
std::atomic<int> SlowRestoreDevice::entered{0};
std::atomic<bool> SlowRestoreDevice::restoreRunningAtStop{false};

TEST(PodWatchdogLifetime, DestroyingADeviceWhileItIsRestoredIsClean) {
  EmulatedUnit unit;
  unit.pod->SetReplyDelay(15ms);
  for (int round = 0; round < 8; ++round) {
    SlowRestoreDevice::entered = 0;
    auto device = MakePodDevice<SlowRestoreDevice>();
    Shorten(*device);
    device->AttachConnection(unit.Open());
    device->GetWatchdog()->resetFlag = true;
    ASSERT_TRUE(WaitUntil([] { return SlowRestoreDevice::entered.load() >= 1; }));
    device.reset();
    EXPECT_FALSE(SlowRestoreDevice::restoreRunningAtStop.load()) << "round " << round;
  }
}

}  // namespace
