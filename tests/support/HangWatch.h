// Ends the test program with a message when a scope does not end in time:
// a test that would hang for ever when its fault comes back fails instead,
// naming what hung, and the suite goes on with the next test program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace jex::test {

class HangWatch {
 public:
  // `what` names what the test waits for ("the threads of the turn ended").
  HangWatch(std::string what, std::chrono::seconds bound) : what_(std::move(what)) {
    watcher_ = std::thread([this, bound] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (changed_.wait_for(lock, bound, [this] { return ended_; })) return;
      std::fprintf(stderr, "HangWatch: %s did not happen within %lld s: the test hangs\n", what_.c_str(),
                   static_cast<long long>(bound.count()));
      std::fflush(stderr);
      std::_Exit(3);
    });
  }
  ~HangWatch() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
    watcher_.join();
  }
  HangWatch(const HangWatch&) = delete;
  HangWatch& operator=(const HangWatch&) = delete;

 private:
  const std::string what_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  std::thread watcher_;
};

}  // namespace jex::test
