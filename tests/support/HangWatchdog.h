// Ends the test program with a message when the code under watch is still
// running after a generous time: a test of a fault that would make a call
// wait for ever (an open of a named pipe) fails instead of hanging the suite.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "core/util/PlainMutex.h"

namespace jex::test {

class HangWatchdog {
 public:
  // `what` names what is watched, for the message.
  explicit HangWatchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
      : what_(std::move(what)), thread_([this, limit] { Watch(limit); }) {}
  ~HangWatchdog() {
    {
      PlainLock lock(mutex_);
      done_ = true;
    }
    woken_.notify_all();
    thread_.join();
  }
  HangWatchdog(const HangWatchdog&) = delete;
  HangWatchdog& operator=(const HangWatchdog&) = delete;

 private:
  void Watch(std::chrono::seconds limit) {
    PlainWaitLock lock(mutex_);
    if (woken_.wait_for(lock.native(), limit, [this]() JEX_REQUIRES(mutex_) { return done_; })) return;
    std::fprintf(stderr, "\nFAILED: %s is still waiting after %lld s: ended by the watchdog\n", what_.c_str(),
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }

  const std::string what_;
  PlainMutex mutex_;
  std::condition_variable woken_;  // waits on mutex_
  bool done_ JEX_GUARDED_BY(mutex_) = false;
  std::thread thread_;  // last: starts once the fields above are made
};

}  // namespace jex::test
