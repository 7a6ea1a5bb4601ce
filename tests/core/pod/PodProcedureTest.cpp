// Procedures on a worker: a cancel lets a waiting device call go at once,
// and waits on the watched (window's) thread are counted.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/pod/GenericPodDevice.h"
#include "core/pod/PodCancel.h"
#include "core/pod/PodDeviceFixture.h"
#include "core/pod/PodProcedureRunner.h"
#include "core/pod/PodWaitWatch.h"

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
