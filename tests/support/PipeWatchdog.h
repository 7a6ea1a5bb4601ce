// Ends a wait on a named pipe that the code under test should never begin:
// when it is not disarmed in time, it opens each pipe at both ends, so that
// an open waiting there returns, and Fired() tells the test so. A fault
// then fails the test instead of hanging the suite.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "core/util/PlainMutex.h"
#include "support/Wait.h"

namespace jex::test {

class PipeWatchdog {
 public:
  explicit PipeWatchdog(std::vector<std::string> pipes, std::chrono::seconds limit = kWaitTimeout)
      : pipes_(std::move(pipes)), thread_([this, limit] { Watch(limit); }) {}
  ~PipeWatchdog() {
    Disarm();
    for (int fd : opened_) ::close(fd);
  }
  PipeWatchdog(const PipeWatchdog&) = delete;
  PipeWatchdog& operator=(const PipeWatchdog&) = delete;

  // Stops watching; true when it had to end a wait.
  bool Disarm() {
    {
      PlainLock lock(mutex_);
      disarmed_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  void Watch(std::chrono::seconds limit) {
    PlainWaitLock lock(mutex_);
    if (wake_.wait_for(lock.native(), limit, [this]() JEX_REQUIRES(mutex_) { return disarmed_; })) return;
    fired_ = true;
    // Read and write at once: a pipe opened so never waits, and ends a wait at either end.
    for (const std::string& pipe : pipes_) {
      const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) opened_.push_back(fd);
    }
  }

  const std::vector<std::string> pipes_;
  PlainMutex mutex_;
  std::condition_variable wake_;  // waits on mutex_
  bool disarmed_ JEX_GUARDED_BY(mutex_) = false;
  bool fired_ = false;       // the watch thread's until it is joined
  std::vector<int> opened_;  // likewise
  std::thread thread_;       // last: started once the rest is ready
};

}  // namespace jex::test
