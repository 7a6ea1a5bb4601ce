// Waited pod calls made on one watched thread. The application watches its
// GUI thread, where every such wait freezes the window; tests read what was
// recorded to show that no window waits longer than one reply time-out.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct PodWaitRecord {
  uint16_t commandId = 0;  // the sent packet's id (0xFFFF for raw bytes)
  int64_t boundMs = 0;     // the longest the call could wait: every resend's time-out
  std::string awaited;     // what it waits for, as the log says it: "the 5730's answer to "Status""
};

class PodWaitWatch {
 public:
  // The thread whose waits are recorded (a default id: none).
  static void WatchThread(std::thread::id thread);
  static bool IsWatchedThread();
  // The packet engine records each waited call on the watched thread before
  // it waits, and says so in the log.
  static void Record(const PodWaitRecord& record);
  // The latest records (at most kKept) and how many there were in all.
  static constexpr size_t kKept = 1000;
  static std::vector<PodWaitRecord> Records();
  static uint64_t Count();
  static void Clear();
};
