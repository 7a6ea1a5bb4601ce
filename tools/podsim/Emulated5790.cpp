/*
 * Emulates the 5790 motor unit on top of an EmulatedPod. The constructor registers the base
 * commands plus the unit's own, and installs a responder for each that reads or writes a shared,
 * mutex-guarded State. It then starts a beacon thread that sends the LCD's 'C' while the LCD waits
 * for a transfer. Test-facing methods read that State under the same mutex or make the pod send
 * unsolicited packets. Emulated5790Peer links the unit to an emulated FTDI device, and after each
 * output it records whether the boot loader is active, which picks the working baud rate. The
 * destructor stops and joins the beacon thread before the members it uses are destroyed.
 */
#include "podsim/Emulated5790.h"

#include <algorithm>

#include "podsim/SimCommands.h"

namespace podsim {

namespace emulation = jex::ftdi::emulation;

namespace {

// Shorthands for typed integer values in replies and packets.
SimValue U8(int64_t v) { return SimValue::Int("uint8", v); }
SimValue U16(int64_t v) { return SimValue::Int("uint16", v); }

// Builds the 24 hourly field specs joined by ';', putting a separator before every field but the
// first: for "uint8" it gives "uint8 period_0;uint8 period_1;...;uint8 period_23".
std::string HourFields(const char* type) {
  std::string fields;
  for (int h = 0; h < 24; ++h) fields += std::string(h ? ";" : "") + type + " period_" + std::to_string(h);
  return fields;
}

}  // namespace

// The unit's peer: its working rate follows the boot loader, switching only
// once the answer that went out at the old rate is on the wire, and it keeps
// the unit alive.
class Emulated5790Peer : public EmulatedBootLoaderPeer {
 public:
  // Holds the unit so it lives as long as the peer; the base class gets the pod and boot loader
  // from it.
  explicit Emulated5790Peer(std::shared_ptr<Emulated5790> unit)
      : EmulatedBootLoaderPeer(unit->GetPodPointer(), unit->GetBootLoaderPointer()), unit_(std::move(unit)) {}

  // Replaces a fixed rate with the unit's current one: 9,600 while the boot loader is active, else
  // 19,200.
  int GetWorkingBaudRate() const override { return unit_->GetWorkingBaudRate(); }

  // After attaching, each byte string the pod outputs is forwarded to the host first, and only
  // then is the boot-loader flag sampled. So the answer to "Bootload" still leaves at 19,200, and
  // the switch to 9,600 follows it.
  void OnAttached(std::weak_ptr<emulation::PeerLink> link) override {
    EmulatedBootLoaderPeer::OnAttached(link);
    // Weak pointers keep the output callback, which the pod stores, from owning the state or
    // loader; if either is gone, the flag is left as it is.
    std::weak_ptr<Emulated5790::State> weakState = unit_->state_;
    std::weak_ptr<EmulatedBootLoader> weakLoader = unit_->loader_;
    unit_->GetPod().SetOutput([link, weakState, weakLoader](const std::string& bytes) {
      // If the link has already gone away, the bytes are dropped.
      if (auto host = link.lock()) host->SendToHost(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      auto state = weakState.lock();
      auto loader = weakLoader.lock();
      if (state && loader) state->bootRate.store(loader->InBootLoader());
    });
  }

 private:
  std::shared_ptr<Emulated5790> unit_;
};

// Each entry is name, id, request fields and reply fields. The unit's own commands are appended
// after the base set, so the pod learns both from one table.
std::vector<SimCommand> Emulated5790::CommandTable() {
  std::vector<SimCommand> table = SimCurrentBaseCommands();
  const std::vector<SimCommand> own = {
      {"SetMotorDirection", 128, "uint16 direction", ""},
      {"GetMotorDirection", 129, "", "uint16 direction"},
      {"SetToggleTime", 130, "uint32 time", ""},
      {"GetToggleTime", 131, "", "uint32 time"},
      {"SetMode", 132, "uint8 mode", ""},
      {"GetMode", 133, "", "uint8 mode"},
      {"SendToLCD", 134, "string data", "uint8 written"},
      {"SetMotorSpeed", 136, "uint16 speed", ""},
      {"GetMotorSpeed", 137, "", "uint16 speed"},
      {"Event", 138, "", "uint16 cmd;uint16 value"},
      {"SetLCDMode", 139, "uint8 lcd_mode", ""},
      {"SetTime", 140, "uint8 second;uint8 minute;uint8 hour;uint8 day;uint8 month;uint8 year;uint8 day_of_week", ""},
      {"SetDaySchedule", 141, "uint8 day;" + HourFields("uint8"), ""},
      {"GetDaySchedule", 142, "uint8 day", HourFields("uint8")},
      {"ReverseTimeEvent", 143, "", "uint16 event"},
      {"SetReverseParams", 144, "uint16 base;uint16 max", ""},
      {"GetReverseParams", 145, "", "uint16 base;uint16 max"},
      {"SetMotorState", 146, "uint16 state", ""},
      {"GetMotorState", 147, "", "uint16 state"},
      {"ResetLCD", 148, "uint8 reset", ""},
      {"SetIDCommand", 149, "uint16 id", ""},
      {"SetRandomReverse", 150, "uint8 reverse", ""},
      {"GetRandomReverse", 151, "", "uint8 reverse"},
      {"LCDSetMotorState", 200, "", "uint16 state"},
      {"LCDSetMotorSpeed", 201, "", "uint16 speed"},
      {"LCDSetDaySchedule", 202, "", "uint16 hours_0_7;uint16 hours_8_23"},
      {"LCDRaw", 203, "", "string data"},
  };
  table.insert(table.end(), own.begin(), own.end());
  return table;
}

// Commands and identity are set before the boot loader is created, whose Create installs the
// "Bootload" responder on this pod. The beacon thread starts last, once every responder is in
// place.
Emulated5790::Emulated5790() : state_(std::make_shared<State>()), pod_(std::make_shared<EmulatedPod>(false)) {
  EmulatedPod* pod = pod_.get();  // the pod owns the handlers below, so it outlives them
  std::shared_ptr<State> state = state_;
  pod->AddCommands(CommandTable());
  SimIdentity identity;
  identity.deviceType = kDeviceType;
  identity.major = 3;
  identity.minor = 2;
  identity.build = 5;
  pod->SetIdentity(identity);
  loader_ = EmulatedBootLoader::Create(pod_);

  using Args = std::vector<SimValue>;
  using Replies = std::vector<SimReply>;
  // Sets one motor field from the request's first argument and answers.
  auto setter = [&](const std::string& name, auto field) {
    // The value is cast to the field's own type, so it wraps rather than saturates: "SetMode" with
    // 300 stores 44 in the uint8 field. The responders capture the state pointer by value; the
    // outer lambdas' [&] captures are used only while the constructor runs.
    pod->SetResponder(name, [state, name, field](const Args& a) {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->motor.*field = static_cast<std::remove_reference_t<decltype(state->motor.*field)>>(a[0].integer);
      return Replies{{name, {}}};
    });
  };
  // Answers with the field's current value, typed as given, for example "GetToggleTime" as uint32.
  auto getter = [&](const std::string& name, auto field, const char* type) {
    pod->SetResponder(name, [state, name, field, type](const Args&) {
      std::lock_guard<std::mutex> lock(state->mutex);
      return Replies{{name, {SimValue::Int(type, state->motor.*field)}}};
    });
  };
  setter("SetMotorDirection", &Motor::direction);
  getter("GetMotorDirection", &Motor::direction, "uint16");
  setter("SetToggleTime", &Motor::toggleTime);
  getter("GetToggleTime", &Motor::toggleTime, "uint32");
  setter("SetMode", &Motor::mode);
  getter("GetMode", &Motor::mode, "uint8");
  setter("SetMotorState", &Motor::state);
  getter("GetMotorState", &Motor::state, "uint16");
  setter("SetRandomReverse", &Motor::randomReverse);
  getter("GetRandomReverse", &Motor::randomReverse, "uint8");
  setter("SetIDCommand", &Motor::id);
  // Speeds above 100 percent are clamped: a request of 150 stores 100.
  pod->SetResponder("SetMotorSpeed", [state](const Args& a) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->motor.speed = static_cast<uint16_t>(std::min<int64_t>(a[0].integer, 100));
    return Replies{{"SetMotorSpeed", {}}};
  });
  getter("GetMotorSpeed", &Motor::speed, "uint16");
  pod->SetResponder("SetReverseParams", [state](const Args& a) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->motor.reverseBase = static_cast<uint16_t>(a[0].integer);
    state->motor.reverseMax = static_cast<uint16_t>(a[1].integer);
    return Replies{{"SetReverseParams", {}}};
  });
  pod->SetResponder("GetReverseParams", [state](const Args&) {
    std::lock_guard<std::mutex> lock(state->mutex);
    return Replies{{"GetReverseParams", {U16(state->motor.reverseBase), U16(state->motor.reverseMax)}}};
  });
  // Copies the seven clock bytes in request order and counts the call, so a test can tell how many
  // "SetTime" requests arrived.
  pod->SetResponder("SetTime", [state](const Args& a) {
    std::lock_guard<std::mutex> lock(state->mutex);
    for (size_t k = 0; k < 7; ++k) state->time[k] = static_cast<uint8_t>(a[k].integer);
    ++state->timeCount;
    return Replies{{"SetTime", {}}};
  });
  // Day 0 to 6 selects a row; a[1] to a[24] fill its hours 0 to 23 in order.
  pod->SetResponder("SetDaySchedule", [state](const Args& a) {
    if (a[0].integer > 6) return Replies{};  // no such day: no answer
    std::lock_guard<std::mutex> lock(state->mutex);
    for (size_t h = 0; h < 24; ++h) state->schedule[a[0].integer][h] = static_cast<uint8_t>(a[h + 1].integer);
    return Replies{{"SetDaySchedule", {}}};
  });
  // Replies with the day's 24 hour bytes in hour order, matching the fields HourFields builds.
  pod->SetResponder("GetDaySchedule", [state](const Args& a) {
    if (a[0].integer > 6) return Replies{};
    std::lock_guard<std::mutex> lock(state->mutex);
    std::vector<SimValue> hours;
    for (uint8_t v : state->schedule[a[0].integer]) hours.push_back(U8(v));
    return Replies{{"GetDaySchedule", hours}};
  });
  // No state lock is taken here: the LCD does its own locking.
  pod->SetResponder("SetLCDMode", [state](const Args& a) {
    state->lcd.SetMode(static_cast<uint8_t>(a[0].integer));
    return Replies{{"SetLCDMode", {}}};
  });
  pod->SetResponder("ResetLCD", [state](const Args&) {
    state->lcd.SetMode(EmulatedLcd::kNormalMode);
    return Replies{{"ResetLCD", {}}};
  });
  // The limit is read under the state lock, and the lock is released before the LCD call. A
  // negative limit counts as 0. With 300 bytes sent and the default limit 255, the unit answers
  // written 255 and only the first 255 bytes reach the LCD. Any answer from the LCD goes out after
  // the "SendToLCD" reply as "LCDRaw".
  pod->SetResponder("SendToLCD", [state](const Args& a) {
    int limit;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      limit = state->takeLimit;
    }
    const std::string& data = a[0].text;
    const size_t taken = std::min(data.size(), static_cast<size_t>(std::max(limit, 0)));
    Replies replies{{"SendToLCD", {U8(static_cast<int64_t>(taken))}}};
    const std::string answer = state->lcd.Receive(std::string_view(data).substr(0, taken));
    if (!answer.empty()) replies.push_back({"LCDRaw", {SimValue::Text(answer)}});
    return replies;
  });
  // The unit does not stream; it answers "Stream" all the same.
  pod->SetResponder("Stream", [](const Args&) { return Replies{{"Stream", {}}}; });

  // The thread uses this object, which is why the destructor must join it before the members go
  // away.
  beacon_ = std::thread(&Emulated5790::Beacon, this);
}

// stop_ is set under the beacon lock so the thread cannot check its predicate, miss the change and
// then sleep a full interval. The notify wakes it, and join waits for any send in progress to
// finish.
Emulated5790::~Emulated5790() {
  {
    std::lock_guard<std::mutex> lock(beaconMutex_);
    stop_ = true;
  }
  beaconWake_.notify_all();
  beacon_.join();
}

// Loops one interval at a time under the beacon lock, which wait_for releases while sleeping. A
// wake by stop or by a new interval skips the send and restarts the wait. Only a full timeout
// sends, and then only while the LCD wants a transfer.
void Emulated5790::Beacon() {
  std::unique_lock<std::mutex> lock(beaconMutex_);
  while (!stop_) {
    if (beaconWake_.wait_for(lock, beaconInterval_, [this] { return stop_ || intervalChanged_; })) {
      intervalChanged_ = false;  // start the new interval now
      continue;
    }
    if (!state_->lcd.WantsTransfer()) continue;
    // Sent under the beacon lock: once a new interval is set, no beacon of
    // the old one is still on its way out.
    pod_->SendPacket("LCDRaw", {SimValue::Text(std::string(1, static_cast<char>(EmulatedLcd::kC)))});
  }
}

// bootRate is written by the peer's output callback after each output.
int Emulated5790::GetWorkingBaudRate() const { return state_->bootRate.load() ? kBootBaudRate : kBaudRate; }

Emulated5790::Motor Emulated5790::GetMotor() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->motor;
}

void Emulated5790::SetMotor(const Motor& motor) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->motor = motor;
}

// Out-of-range days are clamped rather than refused: 9 reads day 6 and -1 reads day 0.
std::array<uint8_t, 24> Emulated5790::GetDaySchedule(int day) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->schedule[static_cast<size_t>(std::clamp(day, 0, 6))];
}

std::array<uint8_t, 7> Emulated5790::GetLastTime() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->time;
}

int Emulated5790::SetTimeCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->timeCount;
}

// The state is stored before the packet is sent, so a test that reads it after the call sees the
// new value; the packet goes out without the state lock held.
void Emulated5790::UserSetsMotorState(uint16_t motorState) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->motor.state = motorState;
  }
  pod_->SendPacket("LCDSetMotorState", {U16(motorState)});
}

void Emulated5790::UserSetsMotorSpeed(uint16_t speed) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->motor.speed = speed;
  }
  pod_->SendPacket("LCDSetMotorSpeed", {U16(speed)});
}

// Sends the event only; no state changes.
void Emulated5790::SendReverseTimeEvent(uint16_t seconds) { pod_->SendPacket("ReverseTimeEvent", {U16(seconds)}); }

void Emulated5790::SetLcdTakeLimit(int bytes) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->takeLimit = bytes;
}

// Intervals under 1 ms become 1 ms. The flag wakes the beacon so the new interval counts from now,
// not from the end of the old wait.
void Emulated5790::SetLcdBeaconInterval(std::chrono::milliseconds interval) {
  {
    std::lock_guard<std::mutex> lock(beaconMutex_);
    beaconInterval_ = std::max(interval, std::chrono::milliseconds(1));
    intervalChanged_ = true;
  }
  beaconWake_.notify_all();
}

// These forward to the pod.
void Emulated5790::SetSilent(bool silent) { pod_->SetSilent(silent); }
void Emulated5790::Unplug() { pod_->DropLink(); }
void Emulated5790::Replug() { pod_->RestoreLink(); }

std::shared_ptr<emulation::EmulatedPeer> MakeEmulated5790Peer(std::shared_ptr<Emulated5790> unit) {
  return std::make_shared<Emulated5790Peer>(std::move(unit));
}

// Registers an emulated FTDI device with this description and serial number, whose peer is the
// unit's peer.
std::shared_ptr<emulation::EmulatedDevice> AddEmulated5790Device(std::shared_ptr<Emulated5790> unit,
                                                                 const std::string& serialNumber,
                                                                 const std::string& description) {
  return emulation::AddDevice(description, serialNumber, MakeEmulated5790Peer(std::move(unit)));
}

}  // namespace podsim
