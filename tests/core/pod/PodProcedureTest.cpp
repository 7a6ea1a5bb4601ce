// Procedures on a worker: a cancel lets a waiting device call go at once,
// and waits on the watched (window's) thread are counted.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/pod/GenericPodDevice.h"
#include "core/pod/PodCancel.h"
#include "core/pod/PodDeviceFixture.h"
#include "core/pod/PodProcedureRunner.h"
#include "core/pod/PodWaitWatch.h"
#include "support/HangWatchdog.h"

namespace {

using namespace podtest;

class PodProcedureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = MakePodDevice<GenericPodDevice>("Generic");
    device_->AttachConnection(unit_.Open());
    Shorten(*device_);
    device_->SetPingEnabled(false);
  }
  int Asked() const { return unit_.pod->CountReceived("Firmware"); }
  PodResult AskFirmware() {
    uint8_t major = 0, minor = 0;
    uint16_t build = 0;
    return device_->GetFirmwareVersion(&major, &minor, &build);
  }

  EmulatedUnit unit_;
  PodDevicePtr<GenericPodDevice> device_;
};

TEST_F(PodProcedureTest, ACancelEndsTheWaitAndWhatIsQueuedAndTheNextProcedureRunsAfresh) {
  // Waits far longer than a cancel takes: should the cancel not end them,
  // CancelAll returns only at their bound (and the query times out).
  const int bound = static_cast<int>(jex::test::kBlockingWaitBound / std::chrono::milliseconds(1));
  device_->GetPacketEngine()->replyTimeout = bound;
  device_->GetPacketEngine()->retries = 0;
  unit_.pod->SetSilent(true);
  const size_t handlers = device_->GetPacketEngine()->GetHandlerCountForTesting();
  PodProcedureRunner runner("test-runner");
  std::atomic<PodResult> first{kPodOk}, second{kPodOk};
  std::atomic<bool> paused{true}, queuedRan{false};
  runner.Post([&] {
    first = AskFirmware();
    second = AskFirmware();  // after the cancel: nothing is sent
    paused = PodPause(bound);
  });
  runner.Post([&] { queuedRan = true; });
  ASSERT_TRUE(WaitUntil([&] { return Asked() == 1; }));
  const auto cancelled = std::chrono::steady_clock::now();
  runner.CancelAll();
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, jex::test::kWokenWithin) << "a wait ran to its bound";
  EXPECT_TRUE(runner.IsIdle());
  EXPECT_EQ(first.load(), kPodCancelled);
  EXPECT_EQ(second.load(), kPodCancelled);
  EXPECT_FALSE(paused.load());
  EXPECT_FALSE(queuedRan.load());
  EXPECT_EQ(Asked(), 1);

  // The engine took the cancelled wait's handler away; the next procedure is
  // not cancelled (and gets its answer however late a loaded machine brings it).
  device_->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
  unit_.pod->SetSilent(false);
  std::atomic<PodResult> later{kPodTimeout};
  std::atomic<bool> done{false};
  runner.Post([&] {
    later = AskFirmware();
    done = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
  EXPECT_EQ(later.load(), kPodOk);
  EXPECT_EQ(device_->GetPacketEngine()->GetHandlerCountForTesting(), handlers);
}

// A procedure whose call waits its turn behind another thread's transaction
// (the engine's motor command while a panel's worker asks) is let go by the
// cancel at once, not when that other transaction ends.
TEST_F(PodProcedureTest, ACancelLetsACallWaitingBehindAnotherThreadsTransactionGo) {
  device_->GetPacketEngine()->replyTimeout = 60000;
  device_->GetPacketEngine()->retries = 0;
  unit_.pod->SetSilent(true);
  PodCancelToken otherToken;
  std::atomic<PodResult> other{kPodOk};
  std::atomic<bool> otherDone{false};
  std::thread first([&] {
    PodCancelScope scope(otherToken);
    other = AskFirmware();
    otherDone = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return Asked() == 1; }));

  PodProcedureRunner runner("test-runner");
  std::atomic<PodResult> queued{kPodOk};
  runner.Post([&] { queued = AskFirmware(); });
  ASSERT_TRUE(WaitUntil([&] { return device_->GetPacketEngine()->GetWaitingTransactionCountForTesting() == 1; }));
  runner.CancelAll();
  EXPECT_EQ(queued.load(), kPodCancelled);
  EXPECT_FALSE(otherDone.load()) << "the cancel waited for the other transaction's end";
  EXPECT_EQ(Asked(), 1) << "a cancelled call sent its command";

  otherToken.Cancel();
  first.join();
  EXPECT_EQ(other.load(), kPodCancelled);
  // The engine is free again: the next call is answered.
  device_->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
  unit_.pod->SetSilent(false);
  EXPECT_EQ(AskFirmware(), kPodOk);
}

// A point a thread stops at until the test lets it go.
class Gate {
 public:
  void Stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  bool WaitReached() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, jex::test::kWaitTimeout, [this] { return reached_; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool open_ = false;
};

// The token of a thread queued by the test, for the engine's turn hook.
thread_local PodCancelToken* queuedToken = nullptr;

// A cancel that lands as the turn passes on: the transaction that took it is
// cancelled before it looks at its flag, while another one, woken to find
// the turn taken, holds the turn's lock and the canceller waits for that
// lock. No thread may wait for another for ever; the cancelled transaction
// sends nothing and the others are answered.
TEST_F(PodProcedureTest, ACancelAsTheTurnPassesOnDeadlocksNothing) {
  jex::test::HangWatchdog watchdog("the end of the transactions around a cancel as the turn passed on");
  device_->GetWatchdog()->tickMs = 60000;  // no transaction of its own in between
  AsyncPod* engine = device_->GetPacketEngine();
  engine->retries = 0;
  Gate taken, woken, seen;
  std::atomic<bool> marked{false}, takerFound{false}, wokenFound{false};
  std::atomic<PodCancelToken*> takerToken{nullptr};
  engine->SetTurnHookForTesting([&](AsyncPod::TurnPoint point) {
    using Point = AsyncPod::TurnPoint;
    if (point == Point::kCancelMarked) marked = true;
    if (!queuedToken) return;
    if (point == Point::kTurnTaken && !takerFound.exchange(true)) {
      takerToken = queuedToken;
      taken.Stop();
    } else if (point == Point::kWokenForTurn && !wokenFound.exchange(true)) {
      woken.Stop();  // holding the turn's lock
    } else if (point == Point::kCancelSeen) {
      seen.Stop();
    }
  });

  // One transaction holds the turn (its answer held), two wait for it.
  unit_.pod->Hold(true);
  std::atomic<PodResult> first{kPodTimeout};
  std::thread holder([&] { first = AskFirmware(); });
  ASSERT_TRUE(WaitUntil([&] { return Asked() == 1; }));
  PodCancelToken tokens[2];
  std::atomic<PodResult> results[2] = {kPodTimeout, kPodTimeout};
  std::vector<std::thread> queued;
  for (int i = 0; i < 2; ++i) {
    queued.emplace_back([&, i] {
      PodCancelScope scope(tokens[i]);
      queuedToken = &tokens[i];
      results[i] = AskFirmware();
    });
  }
  ASSERT_TRUE(WaitUntil([&] { return engine->GetWaitingTransactionCountForTesting() == 2; }));
  unit_.pod->Hold(false);  // the first one is answered: the turn passes on
  ASSERT_TRUE(taken.WaitReached());
  ASSERT_TRUE(woken.WaitReached());
  std::thread canceller([&] { takerToken.load()->Cancel(); });
  ASSERT_TRUE(WaitUntil([&] { return marked.load(); }));  // then it waits for the turn's lock
  taken.Open();
  ASSERT_TRUE(seen.WaitReached());
  woken.Open();
  seen.Open();
  canceller.join();
  holder.join();
  for (auto& thread : queued) thread.join();

  const int taker = takerToken.load() == &tokens[0] ? 0 : 1;
  EXPECT_EQ(first.load(), kPodOk);
  EXPECT_EQ(results[taker].load(), kPodCancelled);
  EXPECT_EQ(results[1 - taker].load(), kPodOk);
  EXPECT_EQ(Asked(), 2) << "the cancelled transaction sent its command";
  EXPECT_EQ(AskFirmware(), kPodOk);
  engine->SetTurnHookForTesting(nullptr);
}

// A transaction left by an exception between taking its turn and giving it
// back (thrown here by the reply handler's registration) leaves neither the
// turn taken, nor its handler, nor the cancel token's wake pointing at its
// frame: the next transaction on the pod goes through.
TEST_F(PodProcedureTest, ATransactionLeftByAnExceptionGivesEverythingBack) {
  jex::test::HangWatchdog watchdog("the transaction after an exception");
  AsyncPod* engine = device_->GetPacketEngine();
  const size_t handlers = engine->GetHandlerCountForTesting();
  std::atomic<bool> throwOnce{true};
  engine->SetTurnHookForTesting([&](AsyncPod::TurnPoint point) {
    if (point == AsyncPod::TurnPoint::kHandlerAdded && throwOnce.exchange(false))
      throw std::runtime_error("the registration failed");
  });
  PodCancelToken token;
  PodCancelScope scope(token);
  EXPECT_THROW(AskFirmware(), std::runtime_error);
  EXPECT_EQ(engine->GetHandlerCountForTesting(), handlers);
  token.Cancel();  // would wake the frame that is gone
  token.Reset();
  EXPECT_EQ(AskFirmware(), kPodOk);
  engine->SetTurnHookForTesting(nullptr);
}

TEST_F(PodProcedureTest, WaitsOnTheWatchedThreadAreCountedWithTheirLongestWait) {
  // The answers come: only the bound of each wait is counted.
  constexpr int kTimeoutMs = jex::test::kReplyWaitMs;
  device_->GetPacketEngine()->replyTimeout = kTimeoutMs;
  device_->GetPacketEngine()->retries = 3;
  PodWaitWatch::Clear();
  PodWaitWatch::WatchThread(std::this_thread::get_id());
  ASSERT_EQ(AskFirmware(), kPodOk);
  // Another thread's waits are not the window's.
  std::thread([&] { AskFirmware(); }).join();
  PodWaitWatch::WatchThread(std::thread::id());
  AskFirmware();

  const auto records = PodWaitWatch::Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(PodWaitWatch::Count(), 1u);
  const PodCommand* firmware = device_->FindCommand("Firmware");
  EXPECT_EQ(records[0].commandId, firmware->GetId());
  EXPECT_EQ(records[0].boundMs, 4 * (kTimeoutMs + firmware->GetExtraTimeout()));  // the first try and three resends
  PodWaitWatch::Clear();
}

}  // namespace
