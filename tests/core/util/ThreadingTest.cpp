#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/util/LogWriter.h"
#include "core/util/cpMutex.h"
#include "core/util/cpThread.h"
#include "support/TestPaths.h"

namespace {

// Records what Run() saw of its owner when it began.
class GatedThread final : public cpThread {
 public:
  GatedThread() {
    payload_ = 42;  // set by the constructor before its creation step
    CreateThread();
  }
  ~GatedThread() { WaitForThread(); }
  void Join() { WaitForThread(); }
  int Run() override {
    sawCreated = IsCreated();
    sawPayload = payload_;
    return 7;
  }
  std::atomic<bool> sawCreated{false};
  std::atomic<int> sawPayload{0};

 private:
  int payload_ = 0;
};

TEST(cpThreadTest, RunStartsOnlyAfterTheOwnerCreatedIt) {
  for (int i = 0; i < 5; ++i) {
    GatedThread thread;
    thread.Join();  // Run() has returned: what it saw is final
    EXPECT_TRUE(thread.sawCreated.load());
    EXPECT_EQ(thread.sawPayload.load(), 42);
  }
}

TEST(cpMutexTest, RecursiveLockCounts) {
  cpMutex m;
  m.Lock();
  m.Lock();
  EXPECT_EQ(m.GetLockCount(), 2);
  std::atomic<bool> otherGotIt{false};
  std::thread other([&] {
    cpMutexLocker lock(&m);
    otherGotIt = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(otherGotIt.load());
  m.Unlock();
  m.Unlock();
  other.join();
  EXPECT_TRUE(otherGotIt.load());
  EXPECT_EQ(m.GetLockCount(), 0);
}

TEST(cpConditionTest, SetBeforeWaitIsNotLost) {
  cpMutex m;
  cpCondition condition(&m);
  condition.Set();  // lands before the wait
  m.Lock();
  condition.Wait();  // returns at once, mutex released
  EXPECT_EQ(m.GetLockCount(), 0);
  EXPECT_FALSE(condition.IsSet());
}

TEST(cpConditionTest, WaitReleasesTheMutexAtomically) {
  cpMutex m;
  cpCondition condition(&m);
  std::atomic<bool> woke{false};
  m.Lock();
  std::thread setter([&] {
    // Can take the mutex only once the waiter has released it inside Wait().
    cpMutexLocker lock(&m);
    condition.Set();
  });
  m.Lock();  // recursion: both levels must be released by Wait
  condition.Wait();
  woke = true;
  setter.join();
  EXPECT_TRUE(woke.load());
  EXPECT_EQ(m.GetLockCount(), 0);
}

// Each writer stamps its lines with a time of its own: a line must carry its
// own writer's stamp and text whole, however the writers interleave.
TEST(LogWriterTest, WholeLinesUnderConcurrentWriters) {
  jex::test::TempDir dir;
  std::string path = dir.File("run.log");
  LogWriter writer;
  EXPECT_FALSE(writer.WriteLogLine("before any file"));
  writer.AttachFile(std::fopen(path.c_str(), "a"));

  constexpr int kThreads = 8, kLines = 2000;
  std::vector<std::string> stamps;
  for (int t = 0; t < kThreads; ++t) {
    char text[64];
    // Days and hours apart, so that no two writers share a stamp.
    cpHighTime(1700000000 + t * 90061, 0.0).FormatLocal(text, sizeof text, "%x %X");
    stamps.push_back(text);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&writer, t] {
      const cpHighTime time(1700000000 + t * 90061, 0.0);
      std::string text = "writer " + std::to_string(t) + " " + std::string(100, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) writer.WriteLogLine(text.c_str(), &time);
    });
  for (auto& t : threads) t.join();
  writer.Close();
  EXPECT_FALSE(writer.WriteLogLine("after close"));

  std::ifstream in(path);
  std::string line;
  int count = 0, wrong = 0;
  while (std::getline(in, line)) {
    ++count;
    auto colon = line.find(": writer ");
    ASSERT_NE(colon, std::string::npos) << line;
    int t = line[colon + 9] - '0';
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    if (line.substr(0, colon) != stamps[static_cast<size_t>(t)] ||
        line.substr(line.size() - 100) != std::string(100, static_cast<char>('a' + t))) {
      if (wrong++ == 0) ADD_FAILURE() << "a line mixes two writers: " << line;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(count, kThreads * kLines);
}

TEST(LogWriterTest, AttachingANullFileWritesNothing) {
  LogWriter writer;
  writer.AttachFile(nullptr);
  EXPECT_FALSE(writer.WriteLogLine("nothing"));
}

}  // namespace
