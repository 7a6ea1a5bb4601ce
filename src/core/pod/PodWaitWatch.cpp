/*
 * Keeps one process-wide record of waits made on a chosen thread. WatchThread sets that thread
 * atomically and IsWatchedThread compares it with the caller. Record appends under a mutex, counts
 * the call and writes a log line. The deque keeps only the latest kKept records while count keeps
 * the total, and Clear resets both.
 */
#include "core/pod/PodWaitWatch.h"

#include <atomic>
#include <deque>
#include <string>

#include "core/util/LogWriter.h"
#include "core/util/PlainMutex.h"

namespace {

struct Watch {
  std::atomic<std::thread::id> thread{};
  PlainMutex mutex;
  std::deque<PodWaitRecord> records JEX_GUARDED_BY(mutex);
  uint64_t count JEX_GUARDED_BY(mutex) = 0;
};

Watch& TheWatch() {
  static Watch watch;
  return watch;
}

}  // namespace

void PodWaitWatch::WatchThread(std::thread::id thread) { TheWatch().thread.store(thread); }

bool PodWaitWatch::IsWatchedThread() {
  const std::thread::id watched = TheWatch().thread.load();
  // A default id matches no thread, so nothing is recorded until WatchThread is given a real one.
  return watched != std::thread::id() && watched == std::this_thread::get_id();
}

void PodWaitWatch::Record(const PodWaitRecord& record) {
  Watch& watch = TheWatch();
  {
    PlainLock lock(watch.mutex);
    ++watch.count;
    watch.records.push_back(record);
    if (watch.records.size() > kKept) watch.records.pop_front();
  }
  // Built after the lock is released, so the log write does not hold the mutex; an empty awaited
  // falls back to the command id.
  const std::string awaited =
      record.awaited.empty() ? "the reply to command " + std::to_string(record.commandId) : record.awaited;
  LogWriter::Instance().WriteLogLineString("Packet engine: the window's thread waits up to " +
                                           std::to_string(record.boundMs) + " ms for " + awaited);
}

std::vector<PodWaitRecord> PodWaitWatch::Records() {
  Watch& watch = TheWatch();
  PlainLock lock(watch.mutex);
  return {watch.records.begin(), watch.records.end()};
}

uint64_t PodWaitWatch::Count() {
  Watch& watch = TheWatch();
  PlainLock lock(watch.mutex);
  return watch.count;
}

void PodWaitWatch::Clear() {
  Watch& watch = TheWatch();
  PlainLock lock(watch.mutex);
  watch.records.clear();
  watch.count = 0;
}
