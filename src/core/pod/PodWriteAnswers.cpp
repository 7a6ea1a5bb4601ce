/*
 * Matches write answers to writes in the order they were sent. Sent queues a ticket with its due
 * time. Answered pops the oldest write and, when a caller waits on it, stores kPodOk for Wait to
 * collect. Reopened ends every waited write with kPodReopened. Wait blocks on the condition until
 * its ticket has a result, the call is cancelled or its time-out passes. All of this state sits
 * under mutex_.
 */
#include "core/pod/PodWriteAnswers.h"

#include <algorithm>

#include "core/pod/PodCancel.h"
#include "core/pod/PodWaitWatch.h"

PodWriteAnswers::Ticket PodWriteAnswers::Sent(int timeoutMs, bool waited) {
  const SteadyTime now = std::chrono::steady_clock::now();
  PlainLock lock(mutex_);
  // Only writes no one waits on are dropped once overdue; a waited write leaves through Wait.
  DropOverdue(now);
  const Ticket ticket = nextTicket_++;
  counted_.push_back({ticket, now + std::chrono::milliseconds(std::max(timeoutMs, 0)), waited});
  return ticket;
}

void PodWriteAnswers::NotSent(Ticket ticket) {
  PlainLock lock(mutex_);
  Forget(ticket);
}

void PodWriteAnswers::Answered() {
  {
    PlainLock lock(mutex_);
    if (counted_.empty()) return;  // an answer to nothing counted: a write given up on
    const Write write = counted_.front();
    counted_.pop_front();
    if (write.waited) ended_[write.ticket] = kPodOk;
  }
  changed_.notify_all();
}

void PodWriteAnswers::Reopened() {
  {
    PlainLock lock(mutex_);
    for (const Write& write : counted_)
      if (write.waited) ended_[write.ticket] = kPodReopened;
    counted_.clear();
  }
  changed_.notify_all();
}

// The lock analysis cannot follow the lock through the condition's wait.
PodResult PodWriteAnswers::Wait(Ticket ticket, int timeoutMs, uint16_t commandId, const std::string& awaited)
    JEX_NO_THREAD_SAFETY_ANALYSIS {
  if (PodWaitWatch::IsWatchedThread()) PodWaitWatch::Record({commandId, timeoutMs, awaited});
  bool cancelled = false;  // under mutex_
  PodCancelToken* token = PodCancelToken::Current();
  // Without a cancel token the call waits; with one, a false result from BeginWait means no wait
  // at all, and the result stays kPodCancelled.
  const bool waiting = !token || token->BeginWait([this, &cancelled]() JEX_NO_THREAD_SAFETY_ANALYSIS {
    {
      PlainLock lock(mutex_);
      cancelled = true;
    }
    changed_.notify_all();
  });
  PodResult result = kPodCancelled;
  {
    std::unique_lock<std::mutex> lock(mutex_.native());
    if (waiting) {
      ++waiting_;
      // A negative time-out waits zero ms, so only a result already stored is collected.
      changed_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                        [&]() JEX_NO_THREAD_SAFETY_ANALYSIS { return cancelled || ended_.count(ticket) != 0; });
      --waiting_;
    }
    auto ended = ended_.find(ticket);
    if (ended != ended_.end()) {
      result = ended->second;
      ended_.erase(ended);
    } else if (!waiting || cancelled) {
      Unwait(ticket);  // its answer may still come: it stays counted until then or its time-out
    } else {
      Forget(ticket);
      result = kPodTimeout;
    }
  }
  // EndWait pairs only with a BeginWait that returned true.
  if (waiting && token) token->EndWait();
  return result;
}

size_t PodWriteAnswers::GetCountedForTesting() const {
  PlainLock lock(mutex_);
  return counted_.size();
}

int PodWriteAnswers::GetWaitingForTesting() const {
  PlainLock lock(mutex_);
  return waiting_;
}

// Runs only inside Sent, so overdue unwaited writes stay queued until the next send.
void PodWriteAnswers::DropOverdue(SteadyTime now) {
  counted_.erase(std::remove_if(counted_.begin(), counted_.end(),
                                [now](const Write& write) { return !write.waited && write.due <= now; }),
                 counted_.end());
}

void PodWriteAnswers::Forget(Ticket ticket) {
  counted_.erase(std::remove_if(counted_.begin(), counted_.end(),
                                [ticket](const Write& write) { return write.ticket == ticket; }),
                 counted_.end());
  ended_.erase(ticket);
}

// Keeps the write queued, so its answer still pops it rather than a later write's.
void PodWriteAnswers::Unwait(Ticket ticket) {
  for (Write& write : counted_)
    if (write.ticket == ticket) write.waited = false;
}
