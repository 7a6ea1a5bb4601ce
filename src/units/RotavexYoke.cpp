/*
 * Runs a worker thread that passes the leader's mode, speed and motor state on to the yoked unit.
 * Each kind has one slot holding only its latest value. Callers pend values under mutex_ and
 * notify wake_. Run takes the first pending slot in kind order, sends it outside the lock while a
 * YokeUse keeps the unit, and gives the result to Outcome. The generation and per-slot turn
 * counters let Restart and Hold void items already taken, and failed_ makes later items go
 * unwaited until Heard pends the record again.
 */
#include "units/RotavexYoke.h"

#include <pthread.h>

#include "core/util/LogWriter.h"
#include "units/Rotavex.h"

RotavexYoke::RotavexYoke(Rotavex& leader) : leader_(leader) {
  thread_ = std::thread([this] { Run(); });
  pthread_setname_np(thread_.native_handle(), "rvx-yoke");
}

RotavexYoke::~RotavexYoke() { Stop(); }

void RotavexYoke::Stop() {
  {
    PlainLock lock(mutex_);
    stop_ = true;
    // After stop_, HasWork ignores holds_ and hasUnit_, so Run still sends whatever is pending
    // (unwaited, since Take sees stop_) before it returns.
    cancel_.Cancel();
  }
  wake_.notify_all();
  // The joinable check makes a second Stop, such as the destructor's after an explicit one, skip
  // the join.
  if (thread_.joinable()) thread_.join();
}

void RotavexYoke::SetListener(Listener listener) {
  PlainLock lock(mutex_);
  listener_ = std::move(listener);
}

void RotavexYoke::Restart(bool yoked) {
  {
    PlainLock lock(mutex_);
    // An item already taken now fails the generation check in Run and in Outcome, so its result is
    // ignored.
    ++generation_;
    hasUnit_ = yoked;
    failed_ = told_ = modeTaken_ = false;
    for (Slot& slot : slots_) {
      slot.pending.reset();
      slot.passed.reset();
      // A new turn keeps Outcome from pending again a cancelled item taken before the restart.
      ++slot.turn;
    }
    cancel_.Cancel();
    if (yoked && !stop_) PendRecord();
  }
  wake_.notify_all();
}

void RotavexYoke::PassState(uint16_t state, bool repeat) { Pass(kState, state, repeat); }
void RotavexYoke::PassSpeed(uint16_t speed, bool repeat) { Pass(kSpeed, speed, repeat); }

void RotavexYoke::Pass(Kind kind, uint16_t value, bool repeat) {
  {
    PlainLock lock(mutex_);
    if (kind == kSpeed) leaderSpeed_ = value;
    if (kind == kState) leaderState_ = value;
    Slot& slot = slots_[kind];
    // Without `repeat`, a value equal to the last passed is dropped; speed 50 passed twice sends
    // once.
    if (!repeat && slot.passed == value) return;
    // Without a unit, only the record and `passed` change; PendRecord sends the record once a unit
    // is yoked.
    if (!hasUnit_ || stop_) {
      slot.passed = value;
      return;
    }
    Pend(kind, value);
  }
  wake_.notify_all();
}

void RotavexYoke::Heard() {
  {
    PlainLock lock(mutex_);
    // Only a unit marked failed is brought back into line; other packets change nothing.
    if (!failed_ || !hasUnit_ || stop_) return;
    // Silent meanwhile, it may have lost power and come back in another mode.
    failed_ = modeTaken_ = false;
    PendRecord();
  }
  wake_.notify_all();
}

std::optional<uint16_t> RotavexYoke::LeaderSpeed() {
  PlainLock lock(mutex_);
  return leaderSpeed_;
}

uint16_t RotavexYoke::LeaderState() {
  PlainLock lock(mutex_);
  return leaderState_;
}

void RotavexYoke::Hold(uint16_t state) {
  PlainLock lock(mutex_);
  // holds_ counts nested holds: HasWork takes nothing until every Hold has had its Release.
  ++holds_;
  leaderState_ = state;
  Slot& slot = slots_[kState];
  slot.pending.reset();
  slot.passed = state;
  ++slot.turn;
  cancel_.Cancel();
}

void RotavexYoke::Release(bool answered) {
  {
    PlainLock lock(mutex_);
    --holds_;
    // An unanswered hold marks the unit failed, so Heard later pends the record again.
    if (!answered && hasUnit_) failed_ = true;
  }
  wake_.notify_all();
}

void RotavexYoke::Pend(Kind kind, uint16_t value) {
  Slot& slot = slots_[kind];
  slot.pending = value;
  slot.passed = value;
  ++slot.turn;
}

void RotavexYoke::PendRecord() {
  if (!modeTaken_) Pend(kMode, 1);
  if (leaderSpeed_) Pend(kSpeed, *leaderSpeed_);
  Pend(kState, leaderState_);
}

bool RotavexYoke::IsIdle() {
  PlainLock lock(mutex_);
  if (sending_) return false;
  for (const Slot& slot : slots_)
    if (slot.pending) return false;
  return true;
}

bool RotavexYoke::HasWork() const {
  // While held or without a unit nothing is taken, unless stopping.
  if (!stop_ && (holds_ != 0 || !hasUnit_)) return false;
  for (const Slot& slot : slots_)
    if (slot.pending) return true;
  return false;
}

RotavexYoke::Item RotavexYoke::Take() {
  Item item;
  // Mode is taken before speed and state, so a pended record gives the unit the mode first.
  for (int kind = kMode; kind < kKinds; ++kind) {
    Slot& slot = slots_[kind];
    if (!slot.pending) continue;
    // After a failure or a stop the item goes unwaited.
    item = Item{static_cast<Kind>(kind), *slot.pending, slot.turn, generation_, !failed_ && !stop_};
    slot.pending.reset();
    break;
  }
  // A cancel meant for the wait before does not end this one (after a stop
  // nothing is waited for).
  if (!stop_) cancel_.Reset();
  return item;
}

PodResult RotavexYoke::Send(Rotavex& unit, const Item& item) {
  switch (item.kind) {
    case kMode: {
      const uint8_t mode = static_cast<uint8_t>(item.value);
      if (item.waited) return unit.SetMode(mode);
      // An unwaited send reports only whether it was written: kPodOk or kPodNotConnected.
      return unit.SendCommand("SetMode", &mode) ? kPodOk : kPodNotConnected;
    }
    case kSpeed:
      if (item.waited) return unit.SetMotorSpeed(item.value);
      return unit.SendMotorSpeed(item.value) ? kPodOk : kPodNotConnected;
    case kState:
    case kKinds: break;
  }
  if (item.waited) return unit.SetMotorState(item.value);
  return unit.SendMotorState(item.value) ? kPodOk : kPodNotConnected;
}

void RotavexYoke::Run() {
  PodCancelScope scope(cancel_);
  for (;;) {
    Item item;
    {
      PlainWaitLock lock(mutex_);
      wake_.wait(lock.native(), [this]() JEX_NO_THREAD_SAFETY_ANALYSIS { return stop_ || HasWork(); });
      if (!HasWork()) return;  // stopped, and everything went
      item = Take();
      // sending_ keeps IsIdle false from Take until the result is handled.
      sending_ = true;
    }
    PodResult result = kPodCancelled;
    std::string name;
    {
      // While it is used here the yoked unit cannot go.
      Rotavex::YokeUse yoked{leader_};
      bool current = false;
      {
        PlainLock lock(mutex_);
        // An item whose yoke changed while YokeUse was obtained is dropped unsent; `name` stays
        // empty, so Outcome is skipped.
        current = yoked && item.generation == generation_;
      }
      if (current) {
        name = yoked->GetUnitName();
        result = Send(*yoked, item);
      }
    }
    if (!name.empty()) Outcome(item, result, name);
    PlainLock lock(mutex_);
    sending_ = false;
  }
}

void RotavexYoke::Outcome(const Item& item, PodResult result, const std::string& unitName) {
  PlainLock lock(mutex_);
  if (item.generation != generation_) return;
  if (result == kPodCancelled) {
    // Cut short before it surely went: again, unless something newer came.
    Slot& slot = slots_[item.kind];
    // Example: state 1 taken at turn 5 is cut short; if a Pass has since made turn 6, the old
    // value is not pended again.
    if (slot.turn == item.turn && !slot.pending) slot.pending = item.value;
    return;
  }
  // Unwaited results are not judged.
  if (!item.waited) return;
  if (result == kPodOk) {
    // A success clears told_, so the next failure is told again.
    told_ = false;
    if (item.kind == kMode) modeTaken_ = true;
    return;
  }
  failed_ = true;
  if (told_) return;
  told_ = true;
  const std::string text = "The " + unitName + " did not take " + Describe(item) +
                           ": it is given the motor state and speed of the 5790 it follows once it answers again.";
  LogWriter::Instance().WriteLogLineString(text);
  // The listener runs under mutex_.
  if (listener_) listener_(text);
}

std::string RotavexYoke::Describe(const Item& item) {
  switch (item.kind) {
    case kMode: return "PC control";
    case kSpeed: return "the speed " + std::to_string(item.value) + " %";
    case kState:
    case kKinds: break;
  }
  return item.value != 0 ? "the motor on" : "the motor off";
}
