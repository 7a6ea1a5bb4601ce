// The packet engine against an emulated pod behind an emulated FTDI device,
// with short time-outs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/io/AsyncIOConnection.h"
#include "core/io/FTDI_IOConnection.h"
#include "core/io/SerialIOConnection.h"
#include "core/pod/AsyncPod.h"
#include "core/pod/PacketThreadHolder.h"
#include "core/pod/PodChecksum.h"
#include "core/pod/PodDeviceFixture.h"
#include "core/pod/PodTestPackets.h"
#include "podsim/EmulatedPodPeer.h"
#include "podsim/SimServers.h"
#include "support/Wait.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace emulation = jex::ftdi::emulation;

using podtest::TextPacket;
PodPacket Packet(uint16_t id, const std::string& text = "") { return TextPacket(id, text); }

using jex::test::WaitUntil;

// Records what a callback was called with.
struct Recorder {
  std::mutex mutex;
  std::vector<std::string> calls;  // "<tag>:<command id>:<status>"
  const char* tag = "";

  static void Callback(PodEvent* event) {
    auto* self = static_cast<Recorder*>(event->GetContext());
    std::lock_guard<std::mutex> lock(self->mutex);
    self->calls.push_back(std::string(self->tag) + ":" + std::to_string(event->GetCommandId()) + ":" +
                          std::to_string(event->status));
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls.size();
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
};

// An engine talking to an emulated pod through FTDI and the asynchronous connection.
class AsyncPodTest : public ::testing::Test {
 protected:
  void SetUp() override { Connect(false); }

  void Connect(bool legacy) {
    static std::atomic<int> serial{0};
    pod = std::make_shared<podsim::EmulatedPod>(legacy);
    std::string number = "ENG" + std::to_string(++serial);
    device = podsim::AddEmulatedPodDevice("Engine Test Pod", number, pod);
    FTDI_ConnectionSettings settings(device->GetDescription(), number, 250000);
    link = std::make_unique<FTDI_IOConnection>(&settings);
    ASSERT_TRUE(link->IsConnected());
    async = std::make_unique<AsyncIOConnection>();
    async->Attach(link.get());
    engine = std::make_unique<AsyncPod>();
    engine->SetLegacyFraming(legacy);
    engine->pollInterval = 2;
    engine->replyTimeout = jex::test::kReplyWaitMs;  // tests of time-outs shorten it
    engine->SetConnection(async.get());
  }

  void TearDown() override { Disconnect(); }

  void Disconnect() {
    if (engine) engine->SetConnection(nullptr);
    engine.reset();
    if (async) async->Detach();
    async.reset();
    link.reset();
    if (device) emulation::RemoveDevice(device);
    device.reset();
    pod.reset();
  }

  std::shared_ptr<podsim::EmulatedPod> pod;
  std::shared_ptr<emulation::EmulatedDevice> device;
  std::unique_ptr<FTDI_IOConnection> link;
  std::unique_ptr<AsyncIOConnection> async;
  std::unique_ptr<AsyncPod> engine;
};

TEST_F(AsyncPodTest, QueryIsAnswered) {
  PodPacket reply;
  ASSERT_EQ(engine->SendAndWait(Packet(8), &reply), kPodOk);
  EXPECT_EQ(reply.id, 8);
  EXPECT_EQ(std::string(reply.text, reply.length), "0000");
  EXPECT_EQ(pod->CountReceived("Get_Dev_Type"), 1);
  EXPECT_EQ(engine->GetHandlerCountForTesting(), 0u);
}

TEST_F(AsyncPodTest, WithoutAConnectedLinkNothingIsWritten) {
  AsyncPod detached;
  PodPacket reply;
  EXPECT_EQ(detached.SendAndWait(Packet(2), &reply), kPodNotConnected);
  EXPECT_FALSE(detached.WritePacket(Packet(2)));
  EXPECT_EQ(detached.WriteRaw(reinterpret_cast<const uint8_t*>("x"), 1), 0);

  link->Close();
  EXPECT_EQ(engine->SendAndWait(Packet(2), &reply), kPodNotConnected);
  // The link is closed: nothing the refused call could write reaches the pod.
  EXPECT_TRUE(pod->Received().empty());
}

TEST_F(AsyncPodTest, SilentPodSeesTheFrameFourTimesAndTheCallerATimeOut) {
  engine->replyTimeout = 50;
  pod->SetSilent(true);
  PodPacket reply;
  auto start = Clock::now();
  EXPECT_EQ(engine->SendAndWait(Packet(2), &reply), kPodTimeout);
  EXPECT_GE(Clock::now() - start, 200ms);  // once plus three resends, 50 ms apart
  // Resends come only from the transaction's handler, which is gone; a
  // later request that the pod hears shows that no fifth frame came before it.
  EXPECT_EQ(engine->GetHandlerCountForTesting(), 0u);
  pod->SetSilent(false);
  engine->replyTimeout = jex::test::kReplyWaitMs;
  ASSERT_EQ(engine->SendAndWait(Packet(8), &reply), kPodOk);
  EXPECT_EQ(pod->CountReceived("Ping"), 4);
}

// The engine thread is held past every deadline of a transaction (as it is
// while the scoring of an epoch holds a unit's packet thread). The resends
// that follow still give the unit a whole reply time-out each, counted from
// when each went out: the wait ends three time-outs after the engine was
// let go, not in the few cycles after it.
TEST_F(AsyncPodTest, ResendsAfterAHeldEngineEachWaitAWholeReplyTimeOut) {
  constexpr auto kTimeout = 100ms;
  engine->replyTimeout = static_cast<int>(kTimeout.count());
  pod->SetSilent(true);
  PodResult result = kPodOk;
  Clock::time_point ended;
  std::thread transaction([&] {
    PodPacket reply;
    result = engine->SendAndWait(Packet(2), &reply);
    ended = Clock::now();
  });
  ASSERT_TRUE(pod->WaitForReceived("Ping", 1, 30s));
  const auto sent = Clock::now();  // after the first send and its deadline's start
  podtest::PacketThreadHolder holder(engine.get(), 9, 1);
  ASSERT_TRUE(holder.WaitUntilHolding());
  // Past the first send's deadline and all three a resend a time-out after the last would have had.
  std::this_thread::sleep_until(sent + 4 * kTimeout + 50ms);
  const auto released = Clock::now();
  holder.Release();
  transaction.join();
  EXPECT_EQ(result, kPodTimeout);
  EXPECT_GE(ended - released, 3 * kTimeout) << "the resends went out back to back";
  pod->SetSilent(false);
  engine->replyTimeout = jex::test::kReplyWaitMs;
  PodPacket reply;
  ASSERT_EQ(engine->SendAndWait(Packet(8), &reply), kPodOk);
  EXPECT_EQ(pod->CountReceived("Ping"), 4);
}

// The packet thread is held by a dispatch (as a handler that waits for the
// scoring thread holds it) ten reply time-outs long. A command answered
// during the hold, and a command asked for during it, are each heard once by
// the unit and succeed: the answer is parsed before any deadline is checked,
// and the second command's time-out counts from its send, after the hold, as
// does what may answer it.
TEST_F(AsyncPodTest, AHeldPacketThreadResendsNothingAnsweredInTime) {
  constexpr auto kTimeout = 500ms;
  constexpr auto kHold = 10 * kTimeout;
  engine->replyTimeout = static_cast<int>(kTimeout / 1ms);
  struct Outcome {
    PodResult result;
    std::string text;
  };
  const auto transact = [this](uint16_t id) {
    return std::async(std::launch::async, [this, id] {
      PodPacket reply;
      const PodResult result = engine->SendAndWait(Packet(id), &reply);
      return Outcome{result, std::string(reply.text, reply.length)};
    });
  };
  // Sends the packet while the thread is held and waits until it arrived.
  const auto arriveUnparsed = [this](const std::string& command, const std::vector<podsim::SimValue>& values) {
    const size_t unparsed = engine->GetUnparsedCountForTesting();
    return pod->SendPacket(command, values) && WaitUntil([&] { return engine->GetUnparsedCountForTesting() > unparsed; });
  };
  {
    SCOPED_TRACE("an answer that came during the hold");
    pod->IgnoreNext(1);  // the test answers once the thread is held
    std::future<Outcome> ping = transact(2);
    ASSERT_TRUE(pod->WaitForReceived("Ping", 1, jex::test::kWaitTimeout));
    podtest::PacketThreadHolder holder(engine.get(), 5);
    ASSERT_TRUE(pod->SendPacket("Status"));
    ASSERT_TRUE(holder.WaitUntilHolding());
    const auto held = Clock::now();
    ASSERT_TRUE(arriveUnparsed("Ping", {}));
    std::this_thread::sleep_until(held + kHold);
    holder.Release();
    EXPECT_EQ(ping.get().result, kPodOk);
  }
  {
    SCOPED_TRACE("a command asked for during the hold");
    // Answered well within the time-out, yet after the first cycles that follow the hold.
    pod->SetReplyDelay(50ms);
    std::future<Outcome> type;
    podtest::PacketThreadHolder holder(engine.get(), 5);
    ASSERT_TRUE(pod->SendPacket("Status"));
    ASSERT_TRUE(holder.WaitUntilHolding());
    const auto held = Clock::now();
    type = transact(8);
    // Half the hold later the call waits for the thread; a packet of the
    // answer's id that comes now came before the command went out.
    std::this_thread::sleep_until(held + kHold / 2);
    ASSERT_TRUE(arriveUnparsed("Get_Dev_Type", {podsim::SimValue::Int("uint16", 0x0BAD)}));
    std::this_thread::sleep_until(held + kHold);
    holder.Release();
    const Outcome outcome = type.get();
    EXPECT_EQ(outcome.result, kPodOk);
    EXPECT_EQ(outcome.text, "0000") << "an earlier packet taken as the answer";
  }
  // A later request that the unit answers comes after any resend.
  engine->replyTimeout = jex::test::kReplyWaitMs;
  PodPacket reply;
  ASSERT_EQ(engine->SendAndWait(Packet(9), &reply), kPodOk);
  EXPECT_EQ(pod->CountReceived("Ping"), 1);
  EXPECT_EQ(pod->CountReceived("Get_Dev_Type"), 1);
}

TEST_F(AsyncPodTest, AReplyAfterTheFirstResendEndsTheWait) {
  constexpr auto kTimeout = 500ms;
  engine->replyTimeout = static_cast<int>(kTimeout.count());
  pod->IgnoreNext(1);
  PodPacket reply;
  const auto start = Clock::now();
  EXPECT_EQ(engine->SendAndWait(Packet(2), &reply), kPodOk);
  const auto took = Clock::now() - start;
  EXPECT_EQ(reply.id, 2);
  // No resend may follow: the handler that would make it is gone, and a
  // later request that the pod hears finds only the two Pings before it.
  EXPECT_EQ(engine->GetHandlerCountForTesting(), 0u);
  engine->replyTimeout = jex::test::kReplyWaitMs;
  ASSERT_EQ(engine->SendAndWait(Packet(8), &reply), kPodOk);
  // A third Ping is due only when the answer to the second came after its
  // own time-out, and then the wait took two time-outs.
  if (took >= 2 * kTimeout)
    GTEST_SKIP() << "the answer took " << (took - kTimeout) / 1ms << " ms: the machine held the pod";
  EXPECT_EQ(pod->CountReceived("Ping"), 2);
}

// A wait on the thread that would deliver the reply (a packet callback on the
// engine's thread, or a listener on the connection's reader thread) would
// never end: it is refused at once, sends nothing and is logged.
struct WaitingListener : AsyncIOListener {
  AsyncPod* engine = nullptr;
  std::atomic<bool> tried{false};
  std::atomic<int> result{kPodOk};
  void OnAsyncIOEvent(AsyncIOEvent*) override {
    if (tried.exchange(true)) return;
    PodPacket reply;
    result = engine->SendAndWait(Packet(8), &reply);
  }
};

struct WaitingCallback {
  AsyncPod* engine = nullptr;
  std::atomic<bool> tried{false};
  std::atomic<int> sendResult{kPodOk};
  std::atomic<int> rawResult{kPodOk};
  static void Callback(PodEvent* event) {
    auto* self = static_cast<WaitingCallback*>(event->GetContext());
    if (self->tried.exchange(true)) return;
    PodPacket reply;
    self->sendResult = self->engine->SendAndWait(Packet(8), &reply);
    const uint8_t ping[] = {0x02};
    self->rawResult = self->engine->WriteRawAndWait(ping, 1, &reply);
  }
};

TEST_F(AsyncPodTest, AWaitOnTheThreadThatDeliversTheReplyIsRefusedAtOnce) {
  podtest::CapturedLog log;
  WaitingCallback callback;
  callback.engine = engine.get();
  ASSERT_TRUE(engine->RegisterCallback(5, &WaitingCallback::Callback, &callback));
  pod->SendPacket("Status");
  ASSERT_TRUE(WaitUntil([&] { return callback.rawResult.load() != kPodOk; }));
  EXPECT_EQ(callback.sendResult.load(), kPodWrongThread);
  EXPECT_EQ(callback.rawResult.load(), kPodWrongThread);
  EXPECT_TRUE(engine->UnregisterCallback(5, &WaitingCallback::Callback, &callback));

  WaitingListener listener;
  listener.engine = engine.get();
  async->AddListener(&listener);
  pod->SendPacket("Status");
  ASSERT_TRUE(WaitUntil([&] { return listener.result.load() != kPodOk; }));
  async->RemoveListener(&listener);
  EXPECT_EQ(listener.result.load(), kPodWrongThread);

  // Nothing was sent for them, and the engine still serves other threads.
  PodPacket reply;
  ASSERT_EQ(engine->SendAndWait(Packet(2), &reply), kPodOk);
  EXPECT_EQ(pod->CountReceived("Get_Dev_Type"), 0);
  EXPECT_EQ(log.Count("refused on the packet engine's thread"), 2);
  EXPECT_EQ(log.Count("refused on the connection's reader thread"), 1);
}

TEST_F(AsyncPodTest, OnlyThePacketWithTheReplyIdCompletes) {
  pod->SetResponder("Ping", [](const std::vector<podsim::SimValue>&) {
    return std::vector<podsim::SimReply>{
        {"Ping", {}},
        {"Firmware",
         {podsim::SimValue::Int("uint8", 4), podsim::SimValue::Int("uint8", 5), podsim::SimValue::Int("uint16", 6)}}};
  });
  Recorder pings;
  pings.tag = "ping";
  ASSERT_TRUE(engine->RegisterCallback(2, &Recorder::Callback, &pings));
  PodPacket reply;
  EXPECT_EQ(engine->SendAndWait(Packet(2), &reply, true, 0, 12), kPodOk);
  EXPECT_EQ(reply.id, 12);
  EXPECT_EQ(std::string(reply.text, reply.length), "04050006");
  EXPECT_EQ(pings.Calls(), std::vector<std::string>{"ping:2:0"});  // the Ping went to its own handler
  EXPECT_TRUE(engine->UnregisterCallback(2, &Recorder::Callback, &pings));
}

TEST_F(AsyncPodTest, HandlersRunByIdThenForEveryId) {
  Recorder first, second, every;
  first.tag = "first";
  second.tag = "second";
  every.tag = "every";
  ASSERT_TRUE(engine->RegisterCallback(kPodAnyId, &Recorder::Callback, &every));
  ASSERT_TRUE(engine->RegisterCallback(5, &Recorder::Callback, &first));
  ASSERT_TRUE(engine->RegisterCallback(5, &Recorder::Callback, &second));
  EXPECT_FALSE(engine->RegisterCallback(5, nullptr, &first));
  EXPECT_FALSE(engine->UnregisterCallback(5, &Recorder::Callback, &every));  // another context

  pod->SendRaw(podsim::SimTextFrame(0xFFFF, "", false));  // id 0xFFFF reaches nobody
  pod->SendPacket("Status");
  pod->SendPacket("Ping");
  ASSERT_TRUE(WaitUntil([&] { return every.Count() == 2; }));
  std::vector<std::string> calls = first.Calls();
  std::vector<std::string> more = second.Calls();
  calls.insert(calls.end(), more.begin(), more.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"first:5:0", "second:5:0"}));
  EXPECT_EQ(every.Calls(), (std::vector<std::string>{"every:5:0", "every:2:0"}));
}

TEST_F(AsyncPodTest, APlainHandlerWithATimeOutHearsItEveryCycle) {
  Recorder waiting;
  waiting.tag = "w";
  ASSERT_TRUE(engine->RegisterCallback(9, &Recorder::Callback, &waiting, 20));
  ASSERT_TRUE(WaitUntil([&] { return waiting.Count() >= 3; }));
  EXPECT_EQ(waiting.Calls()[0], "w:9:" + std::to_string(kPodTimeout));
  EXPECT_TRUE(engine->UnregisterCallback(9, &Recorder::Callback, &waiting));
  size_t seen = waiting.Count();
  // A handler registered now with the same time-out is heard after any
  // notice the removed one would still get.
  Recorder marker;
  ASSERT_TRUE(engine->RegisterCallback(9, &Recorder::Callback, &marker, 20));
  ASSERT_TRUE(WaitUntil([&] { return marker.Count() >= 1; }));
  EXPECT_TRUE(engine->UnregisterCallback(9, &Recorder::Callback, &marker));
  EXPECT_EQ(waiting.Count(), seen);
}

// Notes the engine's cycle count at its first call.
struct CycleAtFirstCall {
  AsyncPod* engine = nullptr;
  std::atomic<int> calls{0};
  std::atomic<uint64_t> cycle{0};
  static void Callback(PodEvent* event) {
    auto* self = static_cast<CycleAtFirstCall*>(event->GetContext());
    if (self->calls.fetch_add(1) == 0) self->cycle = self->engine->GetCycleCountForTesting();
  }
};

TEST_F(AsyncPodTest, AnIdleEngineCyclesOnlyForDeadlinesAndBytes) {
  // Woken by nothing but its bound, the engine would be late far beyond the
  // test's waits: what wakes it below is a deadline or bytes.
  const int beyond = static_cast<int>(jex::test::kBeyondTheTestsWait / 1ms);
  engine->idleWakeBound = beyond;
  // A deadline: the engine sleeps until it passes, and wakes for it even when
  // a later one was planned first.
  Recorder far;
  CycleAtFirstCall near;
  near.engine = engine.get();
  ASSERT_TRUE(engine->RegisterCallback(9, &Recorder::Callback, &far, beyond));
  // Asleep on a plan made for the far one, beyond the test's waits.
  const auto asleep = [&] { return engine->GetIdleSleepForTesting() > jex::test::kWaitTimeout; };
  ASSERT_TRUE(WaitUntil(asleep));
  const auto registered = Clock::now();
  const uint64_t cycles = engine->GetCycleCountForTesting();
  ASSERT_TRUE(engine->RegisterCallback(10, &CycleAtFirstCall::Callback, &near, 300));
  ASSERT_TRUE(WaitUntil([&] { return near.calls.load() >= 1; }));
  const auto heard = Clock::now() - registered;
  EXPECT_GE(heard, 300ms);
  // A cycle every pollInterval (2 ms) would have made about 150 by then.
  EXPECT_LE(near.cycle.load() - cycles, 3u);
  EXPECT_TRUE(engine->UnregisterCallback(10, &CycleAtFirstCall::Callback, &near));

  // Bytes: handled as they come.
  Recorder got;
  ASSERT_TRUE(engine->RegisterCallback(5, &Recorder::Callback, &got));
  // Back in that sleep (the near one, gone, may wake it once more first).
  ASSERT_TRUE(WaitUntil(asleep));
  pod->SendRaw(podsim::SimTextFrame(5, "", false));
  ASSERT_TRUE(WaitUntil([&] { return got.Count() == 1; }));
  EXPECT_EQ(far.Count(), 0u);
  EXPECT_TRUE(engine->UnregisterCallback(9, &Recorder::Callback, &far));
  EXPECT_TRUE(engine->UnregisterCallback(5, &Recorder::Callback, &got));
}

// A callback that registers (and unregisters) handlers while the engine dispatches.
struct Registrar {
  AsyncPod* engine;
  Recorder later;
  std::atomic<int> calls{0};
  static void Callback(PodEvent* event) {
    auto* self = static_cast<Registrar*>(event->GetContext());
    if (self->calls.fetch_add(1) == 0) {
      self->engine->RegisterCallback(2, &Recorder::Callback, &self->later);
      self->engine->UnregisterCallback(kPodAnyId, &Registrar::Callback, self);
    }
  }
};

TEST_F(AsyncPodTest, ACallbackMayRegisterHandlersDuringDispatch) {
  Registrar registrar;
  registrar.engine = engine.get();
  registrar.later.tag = "later";
  ASSERT_TRUE(engine->RegisterCallback(kPodAnyId, &Registrar::Callback, &registrar));
  pod->SendRaw(podsim::SimTextFrame(2, "", false) + podsim::SimTextFrame(2, "", false));
  ASSERT_TRUE(WaitUntil([&] { return registrar.later.Count() == 1; }));
  pod->SendRaw(podsim::SimTextFrame(2, "", false));  // heard by `later` after the others
  ASSERT_TRUE(WaitUntil([&] { return registrar.later.Count() == 2; }));
  EXPECT_EQ(registrar.calls.load(), 1);  // gone after its first call
  EXPECT_EQ(registrar.later.Count(), 2u) << "heard only the packets after its registration";
  EXPECT_EQ(engine->GetHandlerCountForTesting(), 1u);
  engine->UnregisterCallback(2, &Recorder::Callback, &registrar.later);
}

TEST_F(AsyncPodTest, TwoThreadsTransactionsAreServedOneAfterTheOther) {
  std::mutex mutex;
  std::vector<Clock::time_point> asked;
  auto note = [&](const char* name) {
    pod->SetResponder(name, [&, name](const std::vector<podsim::SimValue>&) {
      std::lock_guard<std::mutex> lock(mutex);
      asked.push_back(Clock::now());
      return std::vector<podsim::SimReply>{{name, {podsim::SimValue::Int("uint16", 7)}}};
    });
  };
  note("Get_Dev_Type");
  note("Get_Dev_Id");
  pod->SetReplyDelay(30ms);
  int results[2] = {-1, -1};
  PodPacket replies[2];
  std::thread a([&] { results[0] = engine->SendAndWait(Packet(8), &replies[0]); });
  std::thread b([&] { results[1] = engine->SendAndWait(Packet(9), &replies[1]); });
  a.join();
  b.join();
  EXPECT_EQ(results[0], kPodOk);
  EXPECT_EQ(results[1], kPodOk);
  EXPECT_EQ(replies[0].id, 8);
  EXPECT_EQ(replies[1].id, 9);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_GE(asked[1] - asked[0], 30ms);  // the second was sent only after the first reply came
}

// A reply that came after its transaction ended waits unparsed, and the next
// transaction's first cycle parses it. The engine's own thread sits this out
// (after a cycle it pauses for a minute); the test runs the cycles itself,
// from the moment the next transaction waits, so the reply is parsed exactly
// then however the machine schedules the threads.
TEST_F(AsyncPodTest, ALateReplyIsNotTakenByTheNextTransaction) {
  engine->idleWakeBound = 60000;
  engine->pollInterval = 60000;
  engine->replyTimeout = 200;
  engine->retries = 0;
  pod->IgnoreNext(1000);  // the pod hears every request and answers none
  auto afterALateReply = [&](bool ignoreEarlier) {
    const size_t before = engine->GetUnparsedCountForTesting();
    pod->SendPacket("Ping");
    EXPECT_TRUE(WaitUntil([&] { return engine->GetUnparsedCountForTesting() >= before + 8; }));
    std::atomic<bool> ended{false};
    std::thread cycles([&] {
      WaitUntil([&] { return ended.load() || engine->GetHandlerCountForTesting() > 0; });
      while (!ended.load()) {
        engine->RunCycle();
        std::this_thread::sleep_for(2ms);
      }
    });
    PodPacket reply;
    const PodResult result = engine->SendAndWait(Packet(2), &reply, ignoreEarlier);
    ended = true;
    cycles.join();
    return result;
  };
  EXPECT_EQ(afterALateReply(true), kPodTimeout);
  // Without that guard the waiting Ping would have been taken as the reply.
  EXPECT_EQ(afterALateReply(false), kPodOk);
}

TEST_F(AsyncPodTest, QueriesDropNoStreamedBlocks) {
  Recorder blocks;
  blocks.tag = "b";
  ASSERT_TRUE(engine->RegisterCallback(kPodBinaryId, &Recorder::Callback, &blocks));
  pod->SetStreamBlock(360, 2ms);
  pod->StartStreaming();
  PodPacket reply;
  for (int k = 0; k < 10; ++k) ASSERT_EQ(engine->SendAndWait(Packet(2), &reply), kPodOk);
  pod->StopStreaming();  // counted under the pod's lock: no block after this
  const uint64_t sent = pod->BlocksSent();
  EXPECT_GT(sent, 5u);
  ASSERT_TRUE(WaitUntil([&] { return blocks.Count() == sent; }));
}

TEST_F(AsyncPodTest, RawTransactionTakesTheNextPacketOfAnyId) {
  const std::string ping = podsim::SimTextFrame(2, "", false);
  PodPacket reply;
  EXPECT_EQ(
      engine->WriteRawAndWait(reinterpret_cast<const uint8_t*>(ping.data()), static_cast<int>(ping.size()), &reply),
      kPodOk);
  EXPECT_EQ(reply.id, 2);

  pod->SetSilent(true);
  engine->replyTimeout = 50;
  engine->retries = 2;
  auto start = Clock::now();
  EXPECT_EQ(
      engine->WriteRawAndWait(reinterpret_cast<const uint8_t*>(ping.data()), static_cast<int>(ping.size()), &reply),
      kPodTimeout);
  EXPECT_GE(Clock::now() - start, 100ms);  // one deadline: reply time-out x retries

  // A reopened link ends the wait.
  engine->replyTimeout = 5000;
  std::thread reopen([&] {
    WaitUntil([&] { return engine->GetHandlerCountForTesting() > 0; });  // the transaction waits
    AsyncIOEvent event;
    event.SetKind(AsyncIOEvent::kReopened);
    engine->OnAsyncIOEvent(&event);
  });
  EXPECT_EQ(
      engine->WriteRawAndWait(reinterpret_cast<const uint8_t*>(ping.data()), static_cast<int>(ping.size()), &reply),
      kPodReopened);
  reopen.join();
  EXPECT_EQ(engine->GetHandlerCountForTesting(), 0u);
}

TEST_F(AsyncPodTest, ADroppedLinkFailsQueriesUntilItIsBackAndReopened) {
  PodPacket reply;
  pod->DropLink();  // the cable is pulled
  ASSERT_TRUE(WaitUntil([&] { return !link->IsConnected(); }));
  EXPECT_EQ(engine->SendAndWait(Packet(2), &reply), kPodNotConnected);
  EXPECT_FALSE(link->Reopen());
  pod->RestoreLink();
  ASSERT_TRUE(link->Reopen()) << link->GetErrorText();
  EXPECT_EQ(engine->SendAndWait(Packet(2), &reply), kPodOk);
}

TEST_F(AsyncPodTest, LegacyFramingBothWays) {
  Disconnect();
  Connect(true);
  podsim::SimIdentity identity;
  identity.deviceType = 0x5310;
  pod->SetIdentity(identity);
  PodPacket reply;
  ASSERT_EQ(engine->SendAndWait(Packet(15), &reply, true, 0, 16), kPodOk);  // "Read_ID" answered by "ID_Report"
  EXPECT_EQ(reply.id, 16);
  EXPECT_EQ(std::string(reply.text, 4), "5310");
}

TEST_F(AsyncPodTest, DestroyedWhileBlocksFlow) {
  Recorder blocks;
  ASSERT_TRUE(engine->RegisterCallback(kPodBinaryId, &Recorder::Callback, &blocks));
  pod->SetStreamBlock(60, 1ms);
  pod->StartStreaming();
  ASSERT_TRUE(WaitUntil([&] { return blocks.Count() > 3; }));
  engine->SetConnection(nullptr);
  engine.reset();
}

// The same engine over a serial port: a pty served by the emulator.
TEST(AsyncPodOverPtyTest, QueryIsAnswered) {
  auto pod = std::make_shared<podsim::EmulatedPod>();
  podsim::SimIdentity identity;
  identity.deviceType = 14;
  pod->SetIdentity(identity);
  podsim::SimPtyServer server(pod);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  SerialIOConnectionSettings settings(server.GetPath(), 19200);
  SerialIOConnection port(&settings);
  ASSERT_TRUE(port.IsConnected()) << port.GetErrorText();
  AsyncIOConnection async;
  async.Attach(&port);
  AsyncPod engine;
  engine.pollInterval = 2;
  engine.SetConnection(&async);
  PodPacket reply;
  EXPECT_EQ(engine.SendAndWait(Packet(8), &reply), kPodOk);
  EXPECT_EQ(std::string(reply.text, reply.length), "000E");
  engine.SetConnection(nullptr);
  async.Detach();
}

}  // namespace
