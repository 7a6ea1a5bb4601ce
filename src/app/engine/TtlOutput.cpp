#include "app/engine/TtlOutput.h"

#include "app/engine/OutputTables.h"

void TtlOutput::SendLevel(AcquisitionUnit& unit, bool on) {
  PlainLock lock(mutex_);
  if (pulsesEnabled_.load()) return;
  unit.SendTTLOut(on ? 1 : 0);
}

void TtlOutput::SendIdleLevel(AcquisitionUnit& unit) {
  PlainLock lock(mutex_);
  if (pending_) return;
  unit.SendTTLOut(TtlIdleLevel(idlesHigh_.load()));
}

void TtlOutput::StartPulse(AcquisitionUnit& unit, uint8_t active, std::chrono::milliseconds width,
                           const SteadyClock& now) {
  // Tells a test that this start waits for another send, which it cannot
  // see otherwise without waiting a while for something not to happen.
  if (startWaits_) {
    if (mutex_.native().try_lock()) {
      mutex_.native().unlock();
    } else {
      startWaits_();
    }
  }
  PlainLock lock(mutex_);
  unit.SendTTLOut(active);
  // Counted from the send: a sender held up does not shorten the pulse.
  end_ = now() + width;
  pending_ = true;
}

bool TtlOutput::EndPulseIfDue(AcquisitionUnit* unit, SteadyTime now) {
  PlainLock lock(mutex_);
  if (!pending_ || now < end_) return false;
  pending_ = false;
  if (unit) unit->SendTTLOut(TtlIdleLevel(idlesHigh_.load()));
  return true;
}

std::optional<TtlOutput::SteadyTime> TtlOutput::PulseEnd() const {
  PlainLock lock(mutex_);
  return pending_ ? std::optional<SteadyTime>(end_) : std::nullopt;
}

PodResult TtlOutput::SendOffLevel(AcquisitionUnit& unit, uint8_t* level, int* waitMs) {
  {
    PlainLock lock(mutex_);
    pending_ = false;
    *level = TtlOffLevel(pulsesEnabled_.load(), idlesHigh_.load());
  }
  // Sent and waited for without the lock, which the timer takes under its
  // own: the wait registers with the unit's packet engine, whose thread may
  // be waiting for the timer (through the buffer mutex).
  return unit.SetTTLOut(*level, waitMs);
}
