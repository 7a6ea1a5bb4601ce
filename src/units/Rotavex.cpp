#include "units/Rotavex.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "core/io/FTDI_IOConnection.h"
#include "core/io/SerialIOConnection.h"
#include "core/util/LogWriter.h"

namespace {

// Signalled under the yoke lock when a forwarding ends.
std::condition_variable_any& YokeReleased() {
  static std::condition_variable_any released;
  return released;
}

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The longest a restore's speed waits for a speed on its way to the unit:
// far beyond any command's own wait, so that only a lost outcome ends it.
constexpr int kRestoreSpeedWaitMs = 60000;

std::string HourName(int hour) { return "period_" + std::to_string(hour); }

// How the run log names a unit, and a unit yoked to another.
constexpr const char* kUnitName = "5790";
std::string YokedUnitName(const PodDevice& unit) {
  const std::string serial = unit.GetConnectionSerial();
  return std::string("yoked ") + kUnitName + (serial.empty() ? "" : " (" + serial + ")");
}

}  // namespace

Rotavex::YokeUse::YokeUse(Rotavex& leader) {
  PlainLock lock(yokeLock_);
  unit_ = leader.yoked_;
  if (unit_) ++unit_->forwardsIn_;
}

Rotavex::YokeUse::~YokeUse() {
  if (!unit_) return;
  PlainLock lock(yokeLock_);
  --unit_->forwardsIn_;
  YokeReleased().notify_all();
}

PlainMutex Rotavex::yokeLock_;

Rotavex::Rotavex(std::unique_ptr<IOConnection> connection) : PodDevice("Razoz Ivi Unit", false) {
  SetUnitName(kUnitName);
  AddCommandTable();
  GetPacketEngine()->replyTimeout.store(kReplyTimeoutMs);
  RegisterPacketCallback(kPodAnyId, &Rotavex::OnPacket, this);
  SetDeviceType(kDeviceType);
  AttachConnection(std::move(connection));
  uint8_t mode = 0;
  if (Query("GetMode", &mode) == kPodOk) {
    lastMode_.store(mode);
    Hold([mode](Held& held) { held.mode = mode; });
  } else {
    lastMode_.store(0);
  }
}

Rotavex::~Rotavex() {
  LeaveLeader();
  // What waits for the yoked unit goes to it, unwaited, while it is still yoked.
  yoke_.Stop();
  UnlinkYoke();
  UnregisterPacketCallback(kPodAnyId, &Rotavex::OnPacket, this);
  DetachConnection();
}

void Rotavex::AddCommandTable() {
  const PodCommand table[] = {
      PodCommand("SetMotorDirection", 128, "uint16 direction", ""),
      PodCommand("GetMotorDirection", 129, "", "uint16 direction"),
      PodCommand("SetToggleTime", 130, "uint32 time", ""),
      PodCommand("GetToggleTime", 131, "", "uint32 time"),
      PodCommand("SetMode", 132, "uint8 mode", ""),
      PodCommand("GetMode", 133, "", "uint8 mode"),
      PodCommand("SendToLCD", 134, "string data", "uint8 written"),
      PodCommand("SetMotorSpeed", 136, "uint16 speed", ""),
      PodCommand("GetMotorSpeed", 137, "", "uint16 speed"),
      PodCommand("Event", 138, "", "uint16 cmd;uint16 value"),
      PodCommand("SetLCDMode", 139, "uint8 lcd_mode", ""),
      PodCommand("SetTime", 140,
                 "uint8 second, uint8 minute, uint8 hour, uint8 day, uint8 month, uint8 year, uint8 day_of_year", ""),
      PodCommand("SetDaySchedule", 141, "", "", 100),
      PodCommand("GetDaySchedule", 142, "", "", 1000),
      PodCommand("ReverseTimeEvent", kReverseTimeEventId, "", "uint16 event"),
      PodCommand("SetReverseParams", 144, "uint16 base;uint16 max", ""),
      PodCommand("GetReverseParams", 145, "", "uint16 base;uint16 max"),
      PodCommand("SetMotorState", 146, "uint16 state", ""),
      PodCommand("GetMotorState", 147, "", "uint16 state"),
      PodCommand("ResetLCD", 148, "uint8\treset", ""),
      PodCommand("SetIDCommand", 149, "uint16 id", ""),
      PodCommand("SetRandomReverse", 150, "uint8 reverse", ""),
      PodCommand("GetRandomReverse", 151, "", "uint8 reverse"),
      PodCommand("LCDSetMotorState", kLcdSetMotorStateId, "", "uint16 state"),
      PodCommand("LCDSetMotorSpeed", kLcdSetMotorSpeedId, "", "uint16 speed"),
      PodCommand("LCDSetDaySchedule", kLcdSetDayScheduleId, "", "uint16 hours_0_7, uint16 hours_8_23"),
      PodCommand("LCDRaw", kLcdRawId, "", "string data"),
  };
  for (PodCommand command : table) {
    if (command.GetName() == "SetDaySchedule" || command.GetName() == "GetDaySchedule") {
      command.AddArgument("day", "uint8");
      for (int h = 0; h < kScheduleHours; ++h) {
        if (command.GetName() == "SetDaySchedule")
          command.AddArgument(HourName(h), "uint8");
        else
          command.AddReplyField(HourName(h), "uint8");
      }
    }
    AddCommand(command);  // a replaced command is deleted here
  }
}

// ---- what the unit holds

template <typename Change>
void Rotavex::Hold(Change change) {
  PlainLock lock(heldLock_);
  const Held before = held_;
  change(held_);
  // The same value again moves nothing: a window repaints for a change only.
  if (held_ != before) heldVersion_.fetch_add(1);
}

Rotavex::Held Rotavex::GetHeld() const {
  PlainLock lock(heldLock_);
  return held_;
}

uint16_t Rotavex::GetDirection() const { return GetHeld().direction.value_or(3); }

uint8_t Rotavex::GetModeField() const { return GetHeld().mode.value_or(0); }

template <typename Keep>
PodResult Rotavex::Settle(PodResult result, Keep keep) {
  if (result == kPodOk)
    Hold(keep);
  else if (result == kPodTimeout || result == kPodCancelled)
    MarkUnconfirmedSend();  // it may have reached the unit all the same
  return result;
}

// ---- motor

template <typename T, typename Keep>
PodResult Rotavex::QueryAndKeep(const std::string& name, T value, std::type_identity_t<T>* out, Keep keep) {
  const PodResult result = Query(name, &value);
  if (result == kPodOk) {
    keep(value);
    if (out) *out = value;
  }
  return result;
}

void Rotavex::KeepSpeed(uint16_t speed, bool command) {
  speed_.store(speed);
  if (speed != 0) lastNonzeroSpeed_.store(speed);
  yoke_.PassSpeed(speed, command);
}

void Rotavex::SetMotorStateField(uint16_t state) {
  motorState_.store(state);
  yoke_.PassState(state, false);
}

PodResult Rotavex::SetMotorDirection(uint16_t direction) {
  return Settle(Query("SetMotorDirection", &direction), [direction](Held& held) { held.direction = direction; });
}

PodResult Rotavex::GetMotorDirection(uint16_t* direction) {
  return QueryAndKeep("GetMotorDirection", uint16_t{0}, direction,
                      [this](uint16_t d) { Hold([d](Held& held) { held.direction = d; }); });
}

PodResult Rotavex::SetMode(uint8_t mode) {
  const PodResult result = Settle(Query("SetMode", &mode), [mode](Held& held) { held.mode = mode; });
  if (result == kPodOk && mode != 1) lastMode_.store(mode);
  return result;
}

bool Rotavex::SendMode(uint8_t mode) {
  MarkUnconfirmedSend();
  return SendCommand("SetMode", &mode);
}

PodResult Rotavex::GetMode(uint8_t* mode) {
  return QueryAndKeep("GetMode", uint8_t{0}, mode, [this](uint8_t m) { Hold([m](Held& held) { held.mode = m; }); });
}

PodResult Rotavex::SetMotorSpeed(uint16_t speed) {
  if (speed > 100) speed = 100;
  {
    // On its way from now: a restore's speed waits for its outcome.
    PlainLock order(sendOrder_);
    ++speedSends_;
    lastSpeedSent_ = speed;
    ++speedsOnTheirWay_;
  }
  const PodResult result = Query("SetMotorSpeed", &speed);
  {
    // Kept in the order taken, before a restore waiting for it goes on.
    PlainLock order(sendOrder_);
    Settle(result, [speed](Held& held) { held.speed = speed; });
    if (result == kPodOk) KeepSpeed(speed, true);
    --speedsOnTheirWay_;
  }
  speedSettled_.notify_all();
  return result;
}

bool Rotavex::SendMotorSpeed(uint16_t speed) {
  if (speed > 100) speed = 100;
  MarkUnconfirmedSend();
  PlainLock order(sendOrder_);
  const bool written = SendCommand("SetMotorSpeed", &speed);
  if (!written) return false;
  ++speedSends_;
  lastSpeedSent_ = speed;
  KeepSpeed(speed, true);
  return true;
}

PodResult Rotavex::SetMotorState(uint16_t state) {
  {
    // Kept before it goes: a restore from now on sends this state.
    PlainLock order(sendOrder_);
    motorState_.store(state);
  }
  const PodResult result = Settle(Query("SetMotorState", &state), [state](Held& held) { held.motorState = state; });
  // The yoked unit repeats what this unit took; a state without a known
  // outcome reaches it with this unit's restore or reading.
  if (result == kPodOk) yoke_.PassState(state, true);
  return result;
}

bool Rotavex::SendMotorState(uint16_t state) {
  const bool written = SendCommand("SetMotorState", &state);
  if (written) Hold([state](Held& held) { held.motorState = state; });
  yoke_.PassState(state, true);
  return written;
}

bool Rotavex::SendMotorOn() { return SendMotorState(1); }
bool Rotavex::SendMotorOff() { return SendMotorState(0); }

namespace {

// The yoke sends nothing while the motor off waits for the yoked unit here.
class YokeHold {
 public:
  YokeHold(RotavexYoke& yoke, uint16_t state) : yoke_(yoke) { yoke_.Hold(state); }
  ~YokeHold() { yoke_.Release(answered); }
  YokeHold(const YokeHold&) = delete;
  YokeHold& operator=(const YokeHold&) = delete;
  bool answered = true;  // the yoked unit answered (or none is yoked)

 private:
  RotavexYoke& yoke_;
};

}  // namespace

PodResult Rotavex::TurnMotorOff(int onceWithinMs, YokedAnswer* answer) {
  uint16_t state = 0;
  {
    PlainLock order(sendOrder_);
    motorState_.store(state);
  }
  YokeHold hold(yoke_, state);
  const PodResult result =
      Settle(onceWithinMs >= 0 ? QueryOnce(onceWithinMs, "SetMotorState", &state) : Query("SetMotorState", &state),
             [state](Held& held) { held.motorState = state; });
  // A wait cut short may have ended before the state went out (a cancel
  // seen before the send sends nothing).
  if (result == kPodCancelled) SendCommand("SetMotorState", &state);
  YokeUse yoked{*this};
  if (answer) *answer = YokedAnswer{};
  if (!yoked) return result;
  const PodResult followed = yoked->SetMotorState(state);
  if (followed == kPodCancelled) yoked->SendMotorState(state);
  // A wait cut short went out again above: only silence is not taken.
  hold.answered = !PodResultIsNoAnswer(followed);
  if (answer) {
    answer->yoked = true;
    answer->asked = true;
    answer->result = followed;
    answer->waitMs = yoked->QueryWaitBoundMs("SetMotorState");
    answer->name = yoked->GetUnitName();
  }
  return result;
}

PodResult Rotavex::SetReverseParams(uint16_t base, uint16_t max) {
  return Settle(Query("SetReverseParams", &base, &max), [base, max](Held& held) {
    held.reverseBase = base;
    held.reverseRandom = max;
  });
}

PodResult Rotavex::GetReverseParams(uint16_t* base, uint16_t* max) {
  uint16_t b = 0, m = 0;
  const PodResult result = Query("GetReverseParams", &b, &m);
  if (result == kPodOk) {
    Hold([b, m](Held& held) {
      held.reverseBase = b;
      held.reverseRandom = m;
    });
    if (base) *base = b;
    if (max) *max = m;
  }
  return result;
}

PodResult Rotavex::SetRandomReverse(bool reverse) {
  const uint8_t value = reverse ? 1 : 0;
  return Settle(Query("SetRandomReverse", &value), [reverse](Held& held) { held.randomReverse = reverse; });
}

PodResult Rotavex::GetRandomReverse(bool* reverse) {
  uint8_t value = 0;
  const PodResult result = Query("GetRandomReverse", &value);
  if (result == kPodOk) {
    Hold([value](Held& held) { held.randomReverse = value != 0; });
    if (reverse) *reverse = value != 0;
  }
  return result;
}

PodResult Rotavex::GetMotorSpeed(uint16_t* speed) {
  uint64_t asked = 0;
  {
    PlainLock order(sendOrder_);
    asked = speedSends_;
  }
  return QueryAndKeep("GetMotorSpeed", uint16_t{0}, speed, [this, asked](uint16_t s) {
    // A speed sent since it was asked came after the answer: what it read
    // is past, and neither kept nor passed on over the speed sent.
    PlainLock order(sendOrder_);
    if (speedSends_ != asked) return;
    Hold([s](Held& held) { held.speed = s; });
    KeepSpeed(s, false);
  });
}

PodResult Rotavex::GetMotorState(uint16_t* state) {
  return QueryAndKeep("GetMotorState", uint16_t{0}, state, [this](uint16_t s) {
    Hold([s](Held& held) { held.motorState = s; });
    SetMotorStateField(s);
  });
}

PodResult Rotavex::SetToggleTime(uint32_t time) { return Query("SetToggleTime", &time); }

PodResult Rotavex::GetToggleTime(uint32_t* time) {
  return QueryAndKeep("GetToggleTime", uint32_t{0}, time, [](uint32_t) {});
}

PodResult Rotavex::SetUnitId(uint16_t id) {
  return Settle(Query("SetIDCommand", &id), [id](Held& held) { held.unitId = id; });
}

// ---- clock and schedule

PodResult Rotavex::SetTime(const uint8_t bcd[8]) {
  return Query("SetTime", &bcd[6], &bcd[5], &bcd[4], &bcd[3], &bcd[2], &bcd[1], &bcd[7]);
}

PodResult Rotavex::SetDaySchedule(uint8_t day, const ScheduleRow& hours) {
  PodCommand* command = FindCommand("SetDaySchedule");
  if (!command) return kPodUnknownCommand;
  if (day >= kScheduleDays) return kPodValueMismatch;
  // The command object carries the values: hold the registry's lock for the exchange.
  cpMutexLocker lock(GetCommands().GetLock());
  command->SetArgument("day", &day);
  for (int h = 0; h < kScheduleHours; ++h) command->SetArgument(HourName(h), &hours[static_cast<size_t>(h)]);
  const PodResult result = Transact(command);
  // Not answered in time, the day may have reached the unit all the same.
  if (result == kPodTimeout || result == kPodCancelled) MarkUnconfirmedSend();
  return result;
}

PodResult Rotavex::GetDaySchedule(uint8_t day, ScheduleRow* hours) {
  PodCommand* command = FindCommand("GetDaySchedule");
  if (!command) return kPodUnknownCommand;
  if (day >= kScheduleDays || !hours) return kPodValueMismatch;
  cpMutexLocker lock(GetCommands().GetLock());
  command->SetArgument("day", &day);
  const PodResult result = Transact(command);
  if (result != kPodOk) return result;
  ScheduleRow read{};
  for (int h = 0; h < kScheduleHours; ++h) {
    CoreVariable* field = command->GetReplyFields().Find(HourName(h));
    if (!field || !field->GetValue(&read[static_cast<size_t>(h)])) return kPodShortReply;
  }
  *hours = read;
  return result;
}

PodResult Rotavex::SetDaySchedule(uint8_t day, uint8_t* const table[kScheduleDays]) {
  if (!table || day >= kScheduleDays || !table[day]) return kPodValueMismatch;
  ScheduleRow row;
  std::copy(table[day], table[day] + kScheduleHours, row.begin());
  return SetDaySchedule(day, row);
}

PodResult Rotavex::GetDaySchedule(uint8_t day, uint8_t* const table[kScheduleDays]) {
  if (!table || day >= kScheduleDays || !table[day]) return kPodValueMismatch;
  ScheduleRow row;
  const PodResult result = GetDaySchedule(day, &row);
  if (result == kPodOk) std::copy(row.begin(), row.end(), table[day]);
  return result;
}

PodResult Rotavex::GetSchedule(uint8_t* const table[kScheduleDays]) {
  for (uint8_t day = 0; day < kScheduleDays; ++day) {
    const PodResult result = GetDaySchedule(day, table);
    if (result != kPodOk) return result;
  }
  return kPodOk;
}

// ---- LCD

PodResult Rotavex::SetLCDMode(uint8_t mode) { return Query("SetLCDMode", &mode); }

PodResult Rotavex::SendToLCD(const std::string& bytes, uint8_t* written) {
  uint8_t taken = 0;
  const PodResult result = Query("SendToLCD", &bytes, &taken);
  if (result == kPodOk && written) *written = taken;
  return result;
}

bool Rotavex::ParseLCDRaw(const PodPacket* packet, std::string* bytes) {
  return packet && packet->id == kLcdRawId && ParseReply(packet, "LCDRaw", bytes);
}

bool Rotavex::ParseReverseTimeEvent(const PodPacket* packet, uint16_t* event) {
  return packet && packet->id == kReverseTimeEventId && ParseReply(packet, "ReverseTimeEvent", event);
}

// ---- yoke

bool Rotavex::SetYokedUnit(Rotavex* unit, bool deletePrevious) {
  cpMutexLocker change(yokeChange_);
  const std::string name = unit ? YokedUnitName(*unit) : std::string();
  Rotavex* previous = nullptr;
  {
    PlainLock lock(yokeLock_);
    if (unit) {
      // A unit never follows itself, a unit that leads back here, or two leaders.
      if (unit->leader_ && unit->leader_ != this) return false;
      int steps = 0;
      for (Rotavex* p = unit; p; p = p->yoked_)
        if (p == this || ++steps > 1000) return false;
    }
    previous = yoked_;
    if (previous && previous != unit) {
      previous->leader_ = nullptr;
      previous->SetUnitName(kUnitName);
    }
    yoked_ = unit;
    if (unit) {
      unit->leader_ = this;
      unit->SetUnitName(name);
    }
  }
  // What waited for the unit before goes, and a wait for it ends; a new unit
  // gets PC control and this unit's record on the yoke's thread.
  yoke_.Restart(unit != nullptr);
  // Its destructor waits for any forwarding to it still in progress.
  if (deletePrevious && previous && previous != unit) PodDeviceDeleter()(previous);
  return true;
}

Rotavex* Rotavex::GetYokedUnit() const {
  PlainLock lock(yokeLock_);
  return yoked_;
}

std::string Rotavex::GetYokedUnitName() const {
  PlainLock lock(yokeLock_);
  return yoked_ ? yoked_->GetUnitName() : std::string();
}

void Rotavex::SetYokeListener(std::function<void(const std::string& text)> listener) {
  yoke_.SetListener(std::move(listener));
}

Rotavex* Rotavex::UnlinkYoke() {
  PlainLock lock(yokeLock_);
  Rotavex* previous = yoked_;
  yoked_ = nullptr;
  if (previous && previous->leader_ == this) {
    previous->leader_ = nullptr;
    previous->SetUnitName(kUnitName);
  }
  return previous;
}

void Rotavex::LeaveLeader() {
  PlainLock lock(yokeLock_);
  if (leader_ && leader_->yoked_ == this) {
    leader_->yoked_ = nullptr;
    // Its wait for this unit ends: the wait below is short.
    leader_->yoke_.Restart(false);
  }
  leader_ = nullptr;
  while (forwardsIn_ != 0) YokeReleased().wait(yokeLock_);
}

// ---- packets

void Rotavex::OnPacket(PodEvent* event) {
  auto* self = static_cast<Rotavex*>(event ? event->GetContext() : nullptr);
  if (!self || !event->packet) return;
  if (event->status == kPodOk) self->Heard();
  self->HandlePacket(*event->packet);
}

void Rotavex::Heard() {
  // A yoked unit that did not take what its leader passed on is brought
  // into line by the leader's yoke once it speaks again.
  PlainLock lock(yokeLock_);
  if (leader_) leader_->yoke_.Heard();
}

void Rotavex::HandlePacket(const PodPacket& packet) {
  if (packet.id == kLcdSetMotorStateId) {
    uint16_t state = 0;
    if (ParseReply(&packet, "LCDSetMotorState", &state)) {
      motorState_.store(state);
      Hold([state](Held& held) { held.motorState = state; });
    }
    yoke_.PassState(motorState_.load(), true);
  } else if (packet.id == kLcdSetMotorSpeedId) {
    uint16_t speed = lastNonzeroSpeed_.load();
    if (ParseReply(&packet, "LCDSetMotorSpeed", &speed)) {
      // What the unit's keys set is what it holds; the speed field keeps the
      // one last set from here, and a 0 is no "last nonzero speed".
      Hold([speed](Held& held) { held.speed = speed; });
      if (speed != 0) lastNonzeroSpeed_.store(speed);
    }
    yoke_.PassSpeed(speed, true);
  }
}

// ---- state and boot loader

void Rotavex::RestoreState() {
  // A reopened link comes back at the rate it was first opened with.
  ApplyBaudRate(bootload_.load() ? kBootloadBaudRate : kBaudRate);
  // Nothing here waits for the unit: what it holds afterwards is read back.
  MarkUnconfirmedSend();
  uint64_t begun = 0;
  {
    PlainLock order(sendOrder_);
    begun = speedSends_;
  }
  bool yoked = false;
  {
    PlainLock lock(yokeLock_);
    yoked = leader_ != nullptr;
  }
  // Back from a loss of power, it may be in another mode.
  if (yoked) SendMode(1);
  yoke_.PassState(RestoreMotorState(), true);
  Pause(50);
  RestoreHook(RestorePoint::kSpeedDue);
  RestoreSpeed(begun, yoked);
  RestoreHook(RestorePoint::kDone);
}

uint16_t Rotavex::RestoreMotorState() {
  PlainLock order(sendOrder_);
  uint16_t state = motorState_.load();
  {
    // A yoked unit holds what its leader holds now, not what it was sent last.
    PlainLock lock(yokeLock_);
    if (leader_) state = leader_->yoke_.LeaderState();
  }
  motorState_.store(state);
  SendCommand("SetMotorState", &state);
  return state;
}

void Rotavex::RestoreSpeed(uint64_t begun, bool yoked) {
  PlainWaitLock order(sendOrder_);
  // A speed sent since the restore began stands: above 0 (what its sender
  // wanted the unit to run at), or any the yoke passed (the leader's).
  const auto standing = [&]() JEX_NO_THREAD_SAFETY_ANALYSIS {
    return speedSends_ != begun && (yoked || lastSpeedSent_ != 0);
  };
  // A speed on its way may land after anything written now: its outcome first.
  const bool settled = speedSettled_.wait_for(order.native(), std::chrono::milliseconds(kRestoreSpeedWaitMs),
                                              [&]() JEX_NO_THREAD_SAFETY_ANALYSIS {
                                                return speedsOnTheirWay_ == 0 || standing();
                                              });
  if (standing()) return;
  if (!settled) {
    LogWriter::Instance().WriteLogLineString("The " + GetUnitName() +
                                             " was restored without its speed: a speed sent to it had no outcome.");
    return;
  }
  // The last nonzero speed follows the unit's own keys as well as the PC; a
  // yoked unit holds what its leader holds now, 0 % included.
  std::optional<uint16_t> speed = lastNonzeroSpeed_.load();
  {
    PlainLock lock(yokeLock_);
    if (leader_) speed = leader_->yoke_.LeaderSpeed();
  }
  if (!speed) return;
  uint16_t value = std::min<uint16_t>(*speed, 100);
  MarkUnconfirmedSend();
  if (!SendCommand("SetMotorSpeed", &value)) return;
  ++speedSends_;
  lastSpeedSent_ = value;
  KeepSpeed(value, true);
}

void Rotavex::SetRestoreHookForTesting(std::function<void(RestorePoint)> hook) {
  PlainLock lock(hookLock_);
  restoreHook_ = std::move(hook);
}

void Rotavex::RestoreHook(RestorePoint point) {
  std::function<void(RestorePoint)> hook;
  {
    PlainLock lock(hookLock_);
    hook = restoreHook_;
  }
  if (hook) hook(point);
}

void Rotavex::ApplyBaudRate(int baudRate) {
  IOConnection* connection = GetConnection();
  if (!connection) return;
  std::unique_ptr<IOConnectionSettings> settings = connection->GetSettings();
  if (!settings) return;  // never opened: nothing to switch
  if (settings->GetType() == kFtdiConnectionType) {
    if (auto* ftdi = dynamic_cast<FTDI_IOConnection*>(connection)) ftdi->SetBaudRate(baudRate);
  } else if (settings->GetType() == kSerialConnectionType) {
    if (auto* serial = dynamic_cast<SerialIOConnection*>(connection)) serial->SetBaudRate(baudRate);
  }
}

void Rotavex::SwitchLink(int baudRate, int replyTimeoutMs) {
  GetPacketEngine()->replyTimeout.store(replyTimeoutMs);
  Pause(100);
  ApplyBaudRate(baudRate);
  Pause(100);
}

void Rotavex::EnterBootloadMode() {
  bootload_.store(true);
  SwitchLink(kBootloadBaudRate, bootloadReplyTimeout.load());
}

void Rotavex::LeaveBootloadMode() {
  bootload_.store(false);
  SwitchLink(kBaudRate, kReplyTimeoutMs);
}
