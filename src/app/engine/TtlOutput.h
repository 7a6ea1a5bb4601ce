// The engine's sends to the acquisition unit's TTL line: the decision as a
// level (display tick, dip switch), the pulses, the idle level when pulses
// take the line and the off level at the end of an experiment (then asked
// back of the unit), one at a time under one lock. A pulse's bookkeeping
// goes with its send: its start (dropping a pending one, sending the active
// level, ending `width` later) and its end (taking it, sending the idle
// level) never interleave, so a pulse that starts while the last one's end
// goes out keeps its full width.
// The user's switches are read under the lock at each send, so a change of
// them meanwhile is not overtaken by a level read before it.
//
// Pulse ends are counted on a steady clock: a wall clock set back would hold
// the line at the active level for as long as it was set back. The unit
// itself keeps the level last sent for its restore after a reset.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "app/engine/EndReports.h"
#include "app/engine/EngineUnits.h"
#include "core/pod/PodResult.h"
#include "core/util/PlainMutex.h"

class TtlOutput {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;
  using SteadyClock = std::function<SteadyTime()>;

  // "Enable TTL Pulse" and "TTL Idles High" as the user sets them.
  TtlOutput(const std::atomic<bool>& pulsesEnabled, const std::atomic<bool>& idlesHigh)
      : pulsesEnabled_(pulsesEnabled), idlesHigh_(idlesHigh) {}
  TtlOutput(const TtlOutput&) = delete;
  TtlOutput& operator=(const TtlOutput&) = delete;

  // The decision as a level, unless pulses own the line.
  void SendLevel(AcquisitionUnit& unit, bool on);
  // Pulses took the line, or its idle level changed: the idle level goes
  // out, unless a pulse is pending (its end sends it).
  void SendIdleLevel(AcquisitionUnit& unit);
  // Drops a pending pulse, sends `active` and ends the new pulse `width`
  // after that, as `now` counts.
  void StartPulse(AcquisitionUnit& unit, uint8_t active, std::chrono::milliseconds width, const SteadyClock& now);
  // Ends the pending pulse whose end has come by `now`: the idle level goes
  // to the unit (when there is one). True when a pulse ended.
  bool EndPulseIfDue(AcquisitionUnit* unit, SteadyTime now);
  // When the pending pulse ends; none while none is pending.
  std::optional<SteadyTime> PulseEnd() const;
  // The end of an experiment, with the timers stopped and the scoring done
  // (nothing else sends): no pulse stays pending, the line's off level
  // (TtlOffLevel) goes out and the unit is asked the line's level; when it
  // reports another, the off level goes out once more and it is asked
  // again. Each is a new write of its own, never a resend (nothing is sent
  // after it that it could overtake). A cancel of the calling thread ends a
  // question's wait, never a write. What the unit told.
  OffLevelReport EndAtOffLevel(AcquisitionUnit& unit);

  // Tests: called on the thread whose pulse start finds another send of the
  // line under way, before it waits for that send. Set it before the pulse
  // is started.
  void SetStartWaitsHookForTesting(std::function<void()> hook) { startWaits_ = std::move(hook); }
  // Tests: called on the end's thread with each level the unit reports at
  // the end, before the end acts on it.
  void SetReportedHookForTesting(std::function<void(uint8_t)> hook) { reported_ = std::move(hook); }

 private:
  const std::atomic<bool>& pulsesEnabled_;
  const std::atomic<bool>& idlesHigh_;
  mutable PlainMutex mutex_;
  bool pending_ JEX_GUARDED_BY(mutex_) = false;
  SteadyTime end_ JEX_GUARDED_BY(mutex_);
  std::function<void()> startWaits_;
  std::function<void(uint8_t)> reported_;
};
