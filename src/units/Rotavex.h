// The motor-driven sleep-deprivation unit (model 5790, pod device type 14,
// device name "Razoz Ivi Unit"), on an FTDI connection at 19,200 baud (its
// boot loader works at 9,600).
//
// It keeps the motor settings it last sent or heard, drives a second, yoked
// unit that follows its motor (speed, state and restore), restores the
// motor after a reconnection and switches the baud rate around the boot
// loader.
//
// The yoke. A unit is never yoked to itself or to a unit that leads back to
// it, and a unit follows one leader at a time: SetYokedUnit refuses those
// (false, nothing changed). The yoked unit is given PC control and then
// follows this unit's record, the motor state and the speed it holds (0 %
// included), whenever that changes, whatever changes it (a command's
// outcome, a reading, the unit's keys, a restore, the state's setter
// below), and every speed or state this unit took or was sent unwaited: a
// waited command this unit did not take leaves both units as they were
// (its restore, or a reading of it, brings the yoked unit into line with
// it). All of it goes from
// the yoke's own thread (RotavexYoke), so that no caller here waits for the
// yoked unit, the end's motor off (TurnMotorOff) excepted. A yoked unit
// heard again after a silence, and one restored by its watchdog, is given
// PC control again and the leader's present record rather than its own.
// The run log names the yoked unit "yoked 5790 (<serial number>)". While
// this unit forwards to its yoked unit (on the yoke's thread or in
// TurnMotorOff), that unit cannot go away: SetYokedUnit and the yoked
// unit's own destructor cut the yoke's wait short and wait for the
// forwarding in progress, then unlink it. A unit being destroyed leaves
// its leader's yoke first, and sends its own yoked unit what still waits
// unwaited before it lets go of it. Do not change the yoke from a packet
// callback of this unit or of its yoked unit.
//
// Waiting operations return the query's PodResult (kPodOk answered);
// the operations that do not wait return whether the packet was written.
// The motor fields are atomic: any thread may read them.
//
// What the unit holds. Besides the fields the operations keep for their own
// use (the state and speed a restore sends again), the unit keeps a record
// of what it holds as far as its answers and reports tell (Held): every
// outcome of a setting or a question writes it as it comes, whoever asked
// (a panel, the experiment engine, the yoke, a read-back), and so do the
// unit's own reports. A setting whose outcome is not known (no answer, a
// wait cut short, or a send that waits for none, a restore's among them)
// changes nothing there and is marked instead (MarkUnconfirmedSend): the
// settings panel reads the unit back once it answers again. A motor state
// sent without waiting counts as held once written: the experiment repeats
// it every 500 ms and tells a unit that stops answering.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "core/pod/PodDevice.h"
#include "core/util/PlainMutex.h"
#include "units/RotavexYoke.h"

class Rotavex : public PodDevice {
 public:
  static constexpr uint16_t kDeviceType = 14;
  static constexpr int kBaudRate = 19200;
  static constexpr int kBootloadBaudRate = 9600;
  static constexpr int kReplyTimeoutMs = 500;
  static constexpr int kBootloadReplyTimeoutMs = 50;
  static constexpr int kScheduleDays = 7;
  static constexpr int kScheduleHours = 24;
  // Unit-to-computer messages.
  static constexpr uint16_t kReverseTimeEventId = 143;
  static constexpr uint16_t kLcdSetMotorStateId = 200;
  static constexpr uint16_t kLcdSetMotorSpeedId = 201;
  static constexpr uint16_t kLcdSetDayScheduleId = 202;
  static constexpr uint16_t kLcdRawId = 203;

  using ScheduleRow = std::array<uint8_t, kScheduleHours>;

  // What the unit holds as far as its answers and reports tell; a value is
  // unset until one told it.
  struct Held {
    std::optional<uint16_t> speed;
    std::optional<uint16_t> motorState;
    std::optional<uint8_t> mode;
    std::optional<uint16_t> reverseBase;
    std::optional<uint16_t> reverseRandom;
    std::optional<bool> randomReverse;
    std::optional<uint16_t> direction;  // meant while random reverse is off
    std::optional<uint16_t> unitId;     // the unit cannot be asked it: the one it last took
    bool operator==(const Held&) const = default;
  };

  // Builds the unit on the connection (owned from now; may be null) and asks
  // it its mode.
  explicit Rotavex(std::unique_ptr<IOConnection> connection = nullptr);
  // Leaves its leader's yoke, then detaches the connection; the yoked unit
  // is neither touched nor deleted.
  ~Rotavex() override;

  // ---- motor
  PodResult SetMotorDirection(uint16_t direction);
  PodResult GetMotorDirection(uint16_t* direction);
  // Modes: 0 manual, 1 PC control, 2 stand-alone schedule. On success keeps
  // the mode, and as the last mode when it is not 1.
  PodResult SetMode(uint8_t mode);
  // The mode without waiting for the answer (a unit known not to answer):
  // its outcome is not known.
  bool SendMode(uint8_t mode);
  PodResult GetMode(uint8_t* mode);
  // Speeds above 100 are sent as 100. On success keeps the speed (and as the
  // last nonzero speed unless 0), and the yoked unit is given the same.
  PodResult SetMotorSpeed(uint16_t speed);
  bool SendMotorSpeed(uint16_t speed);
  // Keeps the state first (a restore sends it again), then sends; once this
  // unit took it, the yoked unit is given it.
  PodResult SetMotorState(uint16_t state);
  // Sends without waiting; the yoked unit is given it whether or not it was
  // written; the kept state does not change.
  bool SendMotorState(uint16_t state);
  bool SendMotorOn();
  bool SendMotorOff();
  // What the yoked unit came to when a waited motor state was forwarded to it.
  struct YokedAnswer {
    bool yoked = false;  // a unit was yoked to this one
    bool asked = false;  // it was sent the state and waited for
    PodResult result = kPodOk;
    int64_t waitMs = 0;  // the longest its answer was waited for
    std::string name;    // how the run log names it
  };
  // SetMotorState with 0, but the yoked unit is switched off (waited for)
  // also when this unit did not answer: a unit that stops answering must not
  // leave the one yoked to it running. A wait of either unit cut short by a
  // cancel of the calling thread is followed by the motor off sent to that
  // unit unwaited (the yoked unit's after this unit's): a cancel seen before
  // the send sends nothing. With `onceWithinMs` of 0 or more the state is
  // sent once and waited that long (a unit known not to answer), not
  // resent; `yoked` (may be null) receives what the yoked unit answered.
  // The yoke sends the yoked unit nothing meanwhile, and cuts short what it
  // waited for: only this wait is waited for the yoked unit.
  PodResult TurnMotorOff(int onceWithinMs = -1, YokedAnswer* yoked = nullptr);
  PodResult SetReverseParams(uint16_t base, uint16_t max);
  PodResult GetReverseParams(uint16_t* base, uint16_t* max);
  PodResult SetRandomReverse(bool reverse);
  PodResult GetRandomReverse(bool* reverse);
  PodResult GetMotorSpeed(uint16_t* speed);
  PodResult GetMotorState(uint16_t* state);
  PodResult SetToggleTime(uint32_t time);
  PodResult GetToggleTime(uint32_t* time);
  PodResult SetUnitId(uint16_t id);

  // ---- clock and stand-alone schedule
  // The 8-byte BCD time of DateTimeToBcd (century, year, month, day, hour,
  // minute, second, weekday); sends second, minute, hour, day, month, year,
  // weekday.
  PodResult SetTime(const uint8_t bcd[8]);
  // One day (0 Sunday .. 6 Saturday) of the schedule: 0 off, else 0x80 plus
  // the speed. 3 when the unit's table lacks the command; days above 6 are
  // refused with kPodValueMismatch before anything is sent. A day without
  // its answer is marked as unconfirmed (MarkUnconfirmedSend).
  PodResult SetDaySchedule(uint8_t day, const ScheduleRow& hours);
  PodResult GetDaySchedule(uint8_t day, ScheduleRow* hours);
  // The same through a table of seven row pointers.
  PodResult SetDaySchedule(uint8_t day, uint8_t* const table[kScheduleDays]);
  PodResult GetDaySchedule(uint8_t day, uint8_t* const table[kScheduleDays]);
  // Days 0 to 6 in order; stops at the first failure and returns its result
  // (a time-out stays a time-out); kPodOk when all seven were read.
  PodResult GetSchedule(uint8_t* const table[kScheduleDays]);

  // ---- LCD
  // "SetLCDMode": 0 normal, 2 boot load.
  PodResult SetLCDMode(uint8_t mode);
  // "SendToLCD": the unit's answer is how many bytes it took.
  PodResult SendToLCD(const std::string& bytes, uint8_t* written);
  // Decodes an "LCDRaw" packet's bytes.
  bool ParseLCDRaw(const PodPacket* packet, std::string* bytes);
  // Decodes a "ReverseTimeEvent" packet: the count it reports.
  bool ParseReverseTimeEvent(const PodPacket* packet, uint16_t* event);

  // ---- yoke
  // See the header comment. With deletePrevious the unit yoked so far is
  // deleted once nothing forwards to it. Waits for no unit: a new unit is
  // put under PC control (mode 1) and given the speed this unit holds (none
  // before one is known) and its motor state on the yoke's thread.
  bool SetYokedUnit(Rotavex* unit, bool deletePrevious);
  Rotavex* GetYokedUnit() const;
  // How the run log names the yoked unit; empty when none is yoked.
  std::string GetYokedUnitName() const;
  // Hears, on the yoke's thread, what the yoked unit did not take (told
  // once until it takes something again; the run log has it as well).
  // Null: nobody; returns once no call of the one before runs.
  void SetYokeListener(std::function<void(const std::string& text)> listener);

  // ---- what the unit holds (see the header comment); any thread
  Held GetHeld() const;
  // Moves at every change of the record: a window repaints when it moved.
  uint64_t GetHeldVersion() const { return heldVersion_.load(); }

  // ---- kept fields (the panels read and set them as well). A motor state
  // set here reaches the yoked unit; the last nonzero speed is only what a
  // restore sends (the yoked unit follows once it is sent).
  // The direction held (3 until one is known).
  uint16_t GetDirection() const;
  uint16_t GetSpeed() const { return speed_.load(); }
  void SetSpeedField(uint16_t speed) { speed_.store(speed); }
  uint16_t GetLastNonzeroSpeed() const { return lastNonzeroSpeed_.load(); }
  void SetLastNonzeroSpeed(uint16_t speed) { lastNonzeroSpeed_.store(speed); }
  uint16_t GetMotorStateField() const { return motorState_.load(); }
  void SetMotorStateField(uint16_t state);
  // The mode held (0 until one is known).
  uint8_t GetModeField() const;
  uint8_t GetLastMode() const { return lastMode_.load(); }
  bool IsInBootloadMode() const { return bootload_.load(); }

  // ---- PodDevice
  // Puts the link back at the unit's working rate, re-sends the motor state
  // (the yoked unit follows), waits 50 ms and re-sends the last nonzero
  // speed, set from the PC or at the unit's own keys, as it stands when the
  // speed is written. A yoked unit is sent PC control first, then the state
  // and the speed its leader holds (0 % included; none while not known)
  // instead, and keeps them.
  //
  // A later command stands: the restore's speed waits for the speeds still
  // on their way to the unit (sent, their answer not yet come), and is
  // decided as it is written, so that no speed sent after the restore began
  // is followed by an older one. A speed above 0 sent meanwhile (by a panel,
  // the yoke) is what the unit keeps and the restore sends none; a 0 % gives
  // way to the last nonzero speed, as a unit that held 0 % before its
  // silence is restored. A yoked unit's restore sends none once the yoke
  // passed it a speed meanwhile.
  void RestoreState() override;
  // 9,600 baud and the boot loader's reply time-out, and back to 19,200 and 500 ms.
  void EnterBootloadMode() override;
  void LeaveBootloadMode() override;
  // The reply time-out (ms) in boot-load mode; tests on a loaded machine widen it.
  std::atomic<int> bootloadReplyTimeout{kBootloadReplyTimeoutMs};

  // Where a restore meets the commands sent beside it; a test's hook may
  // stop the watchdog's thread there.
  enum class RestorePoint {
    kSpeedDue,  // the state went out and the pause passed; the speed is not yet decided
    kDone,      // everything the restore sends went out
  };
  void SetRestoreHookForTesting(std::function<void(RestorePoint)> hook);
  // The yoke has sent the yoked unit all it was handed so far.
  bool IsYokeIdleForTesting() { return yoke_.IsIdle(); }

 private:
  // A forwarding in progress to the yoked unit: while it lives, that unit
  // cannot finish its destructor.
  class YokeUse {
   public:
    explicit YokeUse(Rotavex& leader);
    ~YokeUse();
    YokeUse(const YokeUse&) = delete;
    YokeUse& operator=(const YokeUse&) = delete;
    Rotavex* operator->() const { return unit_; }
    Rotavex& operator*() const { return *unit_; }
    explicit operator bool() const { return unit_ != nullptr; }

   private:
    Rotavex* unit_ = nullptr;
  };
  friend class RotavexYoke;
  static void OnPacket(PodEvent* event);
  void HandlePacket(const PodPacket& packet);
  // A packet came from this unit: its leader's yoke may bring it into line.
  void Heard();
  void AddCommandTable();
  void SwitchLink(int baudRate, int replyTimeoutMs);
  void ApplyBaudRate(int baudRate);
  // Forgets this unit's yoked unit; the old one.
  Rotavex* UnlinkYoke();
  // Leaves the leader's yoke and waits until no forwarding to this unit runs.
  void LeaveLeader();
  // A query of one value, sent or answered: on success `keep` records it and
  // it goes to `out` (may be null).
  template <typename T, typename Keep>
  PodResult QueryAndKeep(const std::string& name, T value, std::type_identity_t<T>* out, Keep keep);
  // A speed the unit has taken, and as the last nonzero speed unless 0; the
  // yoked unit is given it (a command's even when it was given it last).
  // In the order of the speeds sent.
  void KeepSpeed(uint16_t speed, bool command) JEX_REQUIRES(sendOrder_);
  // The speed a restore sends, decided as it is written (see RestoreState):
  // none when a speed sent since `begun` (a count of speedSends_) stands,
  // for a `yoked` unit any the yoke passed.
  void RestoreSpeed(uint64_t begun, bool yoked);
  // The restore's motor state, chosen and written at once: its leader's for
  // a yoked unit, else the one kept. What it wrote.
  uint16_t RestoreMotorState();
  void RestoreHook(RestorePoint point);
  // Writes what the unit holds.
  template <typename Change>
  void Hold(Change change);
  // A waited setting's outcome: on success `keep` writes what it holds;
  // without an answer the setting is marked unconfirmed.
  template <typename Keep>
  PodResult Settle(PodResult result, Keep keep);

  // The speeds sent to the unit in the order they went, for a restore
  // (see RestoreState): every speed sent is counted as it starts, a waited
  // one stays on its way until its outcome. A restore's speed and state are
  // chosen and written under it. Taken before yokeLock_ (a yoked unit's
  // restore reads its leader's record under it), the yoke's own lock (a
  // speed kept is passed on under it) and heldLock_, never the other way
  // round.
  PlainMutex sendOrder_;
  std::condition_variable speedSettled_;  // waits on sendOrder_.native()
  uint64_t speedSends_ JEX_GUARDED_BY(sendOrder_) = 0;
  uint16_t lastSpeedSent_ JEX_GUARDED_BY(sendOrder_) = 0;
  int speedsOnTheirWay_ JEX_GUARDED_BY(sendOrder_) = 0;
  PlainMutex hookLock_;
  std::function<void(RestorePoint)> restoreHook_ JEX_GUARDED_BY(hookLock_);

  std::atomic<uint16_t> speed_{0};
  std::atomic<uint16_t> lastNonzeroSpeed_{1};
  std::atomic<uint16_t> motorState_{0};
  std::atomic<uint8_t> lastMode_{0};
  // A leaf lock: nothing else is taken while it is held.
  mutable PlainMutex heldLock_;
  Held held_ JEX_GUARDED_BY(heldLock_);
  std::atomic<uint64_t> heldVersion_{0};
  std::atomic<bool> bootload_{false};

  // The yoke links of every unit and the counts of forwardings in progress.
  static PlainMutex yokeLock_;
  Rotavex* yoked_ JEX_GUARDED_BY(yokeLock_) = nullptr;
  Rotavex* leader_ JEX_GUARDED_BY(yokeLock_) = nullptr;
  int forwardsIn_ JEX_GUARDED_BY(yokeLock_) = 0;  // forwardings of the leader to this unit in progress
  cpMutex yokeChange_;                            // one SetYokedUnit at a time on this unit
  // Last: its thread, which reads the fields above, ends first.
  RotavexYoke yoke_{*this};
};
