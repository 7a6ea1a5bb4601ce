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

OffLevelReport TtlOutput::EndAtOffLevel(AcquisitionUnit& unit) {
  OffLevelReport report;
  {
    PlainLock lock(mutex_);
    pending_ = false;
    report.offLevel = TtlOffLevel(pulsesEnabled_.load(), idlesHigh_.load());
  }
  // The unit takes its commands in order: its answer to the question tells
  // the level after the off level was taken or lost, whichever write any
  // "SetTTLOut" answer is counted to.
  auto sendAndAsk = [&] {
    {
      PlainLock lock(mutex_);
      report.written = unit.SendTTLOut(report.offLevel);
      if (++report.sends == 1) report.firstWritten = report.written;
    }
    // Asked without the lock, which the timer takes under its own: the wait
    // registers with the unit's packet engine, whose thread may be waiting
    // for the timer (through the buffer mutex).
    report.asked = unit.ReadTTLOut(&report.reported, &report.waitMs);
    if (report.asked == kPodOk && reported_) reported_(report.reported);
  };
  sendAndAsk();
  if (report.asked == kPodOk && report.reported != report.offLevel) {
    report.firstReported = report.reported;
    sendAndAsk();
  }
  return report;
}
