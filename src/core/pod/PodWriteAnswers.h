// The answers to the writes of one command that is never resent (a level
// set again meanwhile could be overtaken by a resend), matched to their
// writes in order. The unit answers in order, so with k writes of the
// command sent and not yet answered, a write's own answer is the (k+1)-th
// packet of the command: a late answer to an earlier write never ends the
// wait of a later one, whose own frame may have been lost.
//
// Every write of the command is counted, waited for or not. A write stops
// being counted when its answer comes, when its wait ends without it (at
// the time-out), or, unwaited, once its time-out has passed by the next
// write, so that a lost frame does not shift every later answer. A reopened
// link clears the count: nothing sent before it will be answered.
//
// The command's one writer counts each write under its own lock, right
// before the write; the device's packet handler reports the answers and the
// reopened link.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

#include "core/pod/PodResult.h"
#include "core/util/PlainMutex.h"

class PodWriteAnswers {
 public:
  using Ticket = uint64_t;

  PodWriteAnswers() = default;
  PodWriteAnswers(const PodWriteAnswers&) = delete;
  PodWriteAnswers& operator=(const PodWriteAnswers&) = delete;

  // Counts a write about to go out, whose answer is due within `timeoutMs`.
  // A waited write's ticket must be given to Wait or NotSent.
  Ticket Sent(int timeoutMs, bool waited);
  // The write counted with `ticket` did not go out.
  void NotSent(Ticket ticket);
  // A packet of the command came: the answer to the oldest write counted.
  void Answered();
  // The link was reopened.
  void Reopened();

  // Waits up to `timeoutMs` for the answer to the write `ticket`: kPodOk,
  // kPodTimeout (the write is no longer counted), kPodReopened, or
  // kPodCancelled when the calling thread's cancel token ends the wait (the
  // write stays counted until its answer or its time-out). Counted on the
  // watched thread (PodWaitWatch) as waiting for `awaited`.
  PodResult Wait(Ticket ticket, int timeoutMs, uint16_t commandId, const std::string& awaited);

  // Writes counted now; threads in Wait's wait.
  size_t GetCountedForTesting() const;
  int GetWaitingForTesting() const;

 private:
  using SteadyTime = std::chrono::steady_clock::time_point;
  struct Write {
    Ticket ticket = 0;
    SteadyTime due;
    bool waited = false;
  };

  // Drops the unwaited writes whose time-out has passed.
  void DropOverdue(SteadyTime now) JEX_REQUIRES(mutex_);
  void Forget(Ticket ticket) JEX_REQUIRES(mutex_);
  void Unwait(Ticket ticket) JEX_REQUIRES(mutex_);

  // Taken under a cancel token's lock (a cancel ends a wait), never the
  // other way round.
  mutable PlainMutex mutex_;
  std::condition_variable changed_;  // waits on mutex_.native()
  std::deque<Write> counted_ JEX_GUARDED_BY(mutex_);  // in the order sent
  // How the waited writes that are no longer counted ended, until their
  // wait takes it: kPodOk (answered) or kPodReopened.
  std::unordered_map<Ticket, PodResult> ended_ JEX_GUARDED_BY(mutex_);
  Ticket nextTicket_ JEX_GUARDED_BY(mutex_) = 1;
  int waiting_ JEX_GUARDED_BY(mutex_) = 0;
};
