// What a 5790 passes on to the unit yoked to it, on a thread of its own, so
// that nobody who drives the 5790 waits for the yoked unit: PC control once
// a unit is yoked, then the 5790's motor state and speed, of each the latest
// only. The yoked unit is waited for while it answers. What it did not take
// is told once (the run log and the listener) until it takes something
// again; meanwhile what follows goes without a wait, and the first packet
// heard from it brings it PC control again (it may have come back from a
// loss of power in another mode) and the 5790's present record.
//
// The 5790's record: the motor state and the speed it holds, 0 % included:
// the last of each the yoke was handed (one the 5790 took, was read at,
// reported from its keys, was sent unwaited or by its restore). It outlives
// a change of the yoke, so a unit yoked later holds it too; before the 5790
// holds a known speed, none is sent; its state is off until one is handed
// (as the 5790 keeps it when built).
//
// The end's motor off waits for the yoked unit on the caller's thread
// (Rotavex::TurnMotorOff): Hold cuts a wait of the yoke short and starts
// none until Release.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/pod/PodCancel.h"
#include "core/pod/PodResult.h"
#include "core/util/PlainMutex.h"

class Rotavex;

class RotavexYoke {
 public:
  using Listener = std::function<void(const std::string& text)>;

  explicit RotavexYoke(Rotavex& leader);
  ~RotavexYoke();
  RotavexYoke(const RotavexYoke&) = delete;
  RotavexYoke& operator=(const RotavexYoke&) = delete;

  // The yoke changed: what waited for the unit before is dropped and a wait
  // for it cut short. A unit now yoked (`yoked`) is given PC control and the
  // leader's record.
  void Restart(bool yoked);
  // The yoked unit is to hold this state or speed. A command (`repeat`)
  // goes also when it is what was passed on last, a kept value only when
  // it is not.
  void PassState(uint16_t state, bool repeat);
  void PassSpeed(uint16_t speed, bool repeat);
  // A packet came from the yoked unit.
  void Heard();
  // The speed the leader holds, as the yoked unit is to hold it (none
  // while not known).
  std::optional<uint16_t> LeaderSpeed();
  // The motor state the leader holds, as the yoked unit is to hold it.
  uint16_t LeaderState();
  // The caller sends the yoked unit this state itself and waits for it: the
  // states waiting here go, a wait in progress is cut short and none starts
  // until Release, told whether the unit answered (one that did not is
  // brought into line once heard again).
  void Hold(uint16_t state);
  void Release(bool answered);
  // Cuts a wait short, sends what waits without waiting and ends the thread.
  void Stop();
  // Hears what the yoked unit did not take, on the yoke's thread (null:
  // nobody); returns once no call of the one before runs.
  void SetListener(Listener listener);
  // Everything handed here so far has gone to the yoked unit (or was
  // dropped): nothing waits, and nothing is being sent.
  bool IsIdle();

 private:
  enum Kind { kMode, kSpeed, kState, kKinds };
  struct Slot {
    std::optional<uint16_t> pending;  // to be sent
    uint64_t turn = 0;                // counts what was pended or dropped
    std::optional<uint16_t> passed;   // the last value pended
  };
  struct Item {
    Kind kind = kMode;
    uint16_t value = 0;
    uint64_t turn = 0;
    uint64_t generation = 0;
    bool waited = true;
  };

  void Run();
  bool HasWork() const JEX_REQUIRES(mutex_);
  Item Take() JEX_REQUIRES(mutex_);
  void Pend(Kind kind, uint16_t value) JEX_REQUIRES(mutex_);
  void Pass(Kind kind, uint16_t value, bool repeat);
  // PC control unless taken, the speed and the state the leader holds.
  void PendRecord() JEX_REQUIRES(mutex_);
  // Waited while the unit answers; unwaited ones come to kPodOk when written.
  static PodResult Send(Rotavex& unit, const Item& item);
  void Outcome(const Item& item, PodResult result, const std::string& unitName);
  static std::string Describe(const Item& item);

  Rotavex& leader_;
  // Taken after Rotavex's yoke lock (the yoke changing, a packet heard, a
  // yoked unit's restore) and after its send order (a speed kept as it is
  // sent or read), and before cancel_'s lock (whose cancel takes the
  // yoked unit's packet engine's locks), never the other way round; the
  // listener is called under it.
  PlainMutex mutex_;
  std::condition_variable wake_;  // waits on mutex_.native()
  std::array<Slot, kKinds> slots_ JEX_GUARDED_BY(mutex_);
  std::optional<uint16_t> leaderSpeed_ JEX_GUARDED_BY(mutex_);  // the last speed handed here
  uint16_t leaderState_ JEX_GUARDED_BY(mutex_) = 0;             // the last state handed here
  uint64_t generation_ JEX_GUARDED_BY(mutex_) = 0;              // one per yoke change
  bool hasUnit_ JEX_GUARDED_BY(mutex_) = false;
  int holds_ JEX_GUARDED_BY(mutex_) = 0;
  bool failed_ JEX_GUARDED_BY(mutex_) = false;     // it did not take something, and was not heard since
  bool told_ JEX_GUARDED_BY(mutex_) = false;       // that was told, and it took nothing since
  bool modeTaken_ JEX_GUARDED_BY(mutex_) = false;  // it is under PC control
  bool stop_ JEX_GUARDED_BY(mutex_) = false;
  bool sending_ JEX_GUARDED_BY(mutex_) = false;  // an item taken is on its way
  Listener listener_ JEX_GUARDED_BY(mutex_);
  // Cuts the yoke's wait for the yoked unit short.
  PodCancelToken cancel_;
  std::thread thread_;  // started by the constructor, joined by Stop
};
