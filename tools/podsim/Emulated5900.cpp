/*
 * Emulates the 5900 high-voltage unit on an EmulatedPod. The constructor registers the base and
 * own commands, installs RespondLocked responders that read and write a shared State, and has the
 * pod stream a 6-byte record every 100 ms built from that State. Tests change the streamed codes
 * and readings and read back the DAC codes, switches and injections under the same mutex. They can
 * also push records and TTL reports directly.
 */
#include "podsim/Emulated5900.h"

#include <chrono>
#include <mutex>

#include "podsim/EmulatedPodPeer.h"
#include "podsim/LockedResponder.h"
#include "podsim/SimCommands.h"

namespace podsim {

namespace emulation = jex::ftdi::emulation;

namespace {

using Args = std::vector<SimValue>;

// Little-endian: 0x1234 goes out as 0x34 then 0x12.
void PutUInt16(std::string& raw, uint16_t value) {
  raw.push_back(static_cast<char>(value & 0xFF));
  raw.push_back(static_cast<char>(value >> 8));
}

// Six bytes: the sequence, then the signed codes as their two's-complement uint16, so a data code
// of -200 is sent as 0x38 0xFF.
std::string RecordBytes(const Emulated5900::Record& record) {
  std::string raw;
  PutUInt16(raw, record.sequence);
  PutUInt16(raw, static_cast<uint16_t>(record.biasOffset));
  PutUInt16(raw, static_cast<uint16_t>(record.data));
  return raw;
}

}  // namespace

struct Emulated5900::State {
  // Called by the block generator on the pod's worker while test calls may change the codes, hence
  // the lock. The sequence is post-incremented, so the first record carries 1 and 65535 wraps to
  // 0.
  std::string NextStreamBlock() {  // on the pod's worker
    std::lock_guard<std::mutex> lock(mutex);
    return RecordBytes({sequence++, biasOffset, data});
  }

  mutable std::mutex mutex;  // no guard annotations: see LockedResponder.h
  // Channels start at 32768, which "GetDAC_CH" reports as sint16 -32768.
  std::array<uint16_t, 3> dac{32768, 32768, 32768};
  Switches switches;
  std::vector<Injection> injections;
  int16_t biasOffset = 1000;
  int16_t data = -200;
  uint16_t hvCurrent = 12;
  uint16_t hvVoltage = 1500;
  uint16_t sequence = 1;
};

std::vector<SimCommand> Emulated5900::CommandTable() {
  std::vector<SimCommand> table = SimCurrentBaseCommands();
  const std::vector<SimCommand> own = {
      {"GetSampleRate", 100, "", "uint16 rate"},
      {"SetSampleRate", 101, "uint16 rate", ""},
      {"GetDAC_CH", 112, "uint8 channel", "sint16 dac"},
      {"SetDAC_CH", 113, "uint8 channel;sint16 dac", ""},
      {"GetADC", 114, "", "uint16 adc"},
      {"MeasureOffsets", 115, "", "sint16 ch0;sint16 ch1"},
      {"GetOffsets", 116, "", "sint16 ch0;sint16 ch1"},
      {"SetGroundControl", 118, "uint8 gnd", ""},
      {"GetGroundControl", 119, "", "uint8 gnd"},
      {"TTLInReport", 128, "", "uint8 ttl"},
      {"EnableHighVoltage", 131, "uint8 enable", ""},
      {"EnableHighVoltagePositive", 132, "uint8 enable", ""},
      {"EnableHighVoltageNegative", 133, "uint8 enable", ""},
      {"InjectSample", 134, "uint16 time;uint8 pos_neg", ""},
      {"GetHVCurrent", 135, "", "uint16 hv_current"},
      {"GetHVVoltage", 136, "", "uint16 hv_voltage"},
      {"EnableCMAPump", 137, "uint8 enable", ""},
      {"EnableSolenoid", 138, "uint8 enable", ""},
  };
  table.insert(table.end(), own.begin(), own.end());
  return table;
}

Emulated5900::Emulated5900() : state_(std::make_shared<State>()), pod_(std::make_shared<EmulatedPod>(false)) {
  EmulatedPod* pod = pod_.get();
  std::shared_ptr<State> state = state_;
  pod->AddCommands(CommandTable());
  SimIdentity identity;
  identity.deviceType = kDeviceType;
  identity.major = 0;
  identity.minor = 9;
  identity.sampleRate = 10;
  pod->SetIdentity(identity);
  // The generator ignores its argument and builds each block from the current State; the block
  // size 6 matches RecordBytes.
  pod->SetBlockGenerator([state](uint64_t) { return state->NextStreamBlock(); });
  pod->SetStreamBlock(6, std::chrono::milliseconds(kRecordMilliseconds));

  // Each body runs against the State through RespondLocked and fills the reply values. Returning
  // false leaves the request unanswered.
  auto respond = [&](const std::string& name, auto body) { RespondLocked(*pod, state, name, body); };
  auto switchSetter = [&](const std::string& name, uint8_t Switches::*field) {
    respond(name, [field](State& s, const Args& a, Args&) {
      s.switches.*field = static_cast<uint8_t>(a[0].integer);
      return true;
    });
  };
  // The sint16 argument is kept as its uint16 bit pattern: -1 is stored as 65535 and answered as
  // -1 again.
  respond("SetDAC_CH", [](State& s, const Args& a, Args&) {
    if (a[0].integer > 2) return false;
    s.dac[static_cast<size_t>(a[0].integer)] = static_cast<uint16_t>(a[1].integer);
    return true;
  });
  respond("GetDAC_CH", [](State& s, const Args& a, Args& r) {
    if (a[0].integer > 2) return false;
    r.push_back(SimValue::Int("sint16", static_cast<int16_t>(s.dac[static_cast<size_t>(a[0].integer)])));
    return true;
  });
  switchSetter("SetGroundControl", &Switches::ground);
  respond("GetGroundControl",
          [](State& s, const Args&, Args& r) { return r.push_back(SimValue::Int("uint8", s.switches.ground)), true; });
  switchSetter("EnableHighVoltage", &Switches::highVoltage);
  switchSetter("EnableHighVoltagePositive", &Switches::positive);
  switchSetter("EnableHighVoltageNegative", &Switches::negative);
  switchSetter("EnableCMAPump", &Switches::cmaPump);
  switchSetter("EnableSolenoid", &Switches::solenoid);
  // Injections are recorded in arrival order, with duplicates kept.
  respond("InjectSample", [](State& s, const Args& a, Args&) {
    s.injections.push_back({static_cast<uint16_t>(a[0].integer), static_cast<uint8_t>(a[1].integer)});
    return true;
  });
  respond("GetHVCurrent",
          [](State& s, const Args&, Args& r) { return r.push_back(SimValue::Int("uint16", s.hvCurrent)), true; });
  respond("GetHVVoltage",
          [](State& s, const Args&, Args& r) { return r.push_back(SimValue::Int("uint16", s.hvVoltage)), true; });
}

// Stops the stream as the unit goes away.
Emulated5900::~Emulated5900() { pod_->StopStreaming(); }

std::array<uint16_t, 3> Emulated5900::GetDacCodes() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->dac;
}

Emulated5900::Switches Emulated5900::GetSwitches() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->switches;
}

std::vector<Emulated5900::Injection> Emulated5900::GetInjections() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->injections;
}

void Emulated5900::SetCodes(int16_t biasOffset, int16_t data) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->biasOffset = biasOffset;
  state_->data = data;
}

void Emulated5900::SetHvReadings(uint16_t current, uint16_t voltage) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->hvCurrent = current;
  state_->hvVoltage = voltage;
}

void Emulated5900::SetNextSequence(uint16_t sequence) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->sequence = sequence;
}

// Records go out as given, back to back in one block; the State's sequence and codes are neither
// used nor changed.
void Emulated5900::SendRecords(const std::vector<Record>& records) {
  std::string raw;
  for (const Record& record : records) raw += RecordBytes(record);
  pod_->SendBinaryBlock(raw);
}

void Emulated5900::SendTtlInput(uint8_t level) { pod_->SendPacket("TTLInReport", {SimValue::Int("uint8", level)}); }

void Emulated5900::SetSilent(bool silent) { pod_->SetSilent(silent); }
void Emulated5900::Unplug() { pod_->DropLink(); }
void Emulated5900::Replug() { pod_->RestoreLink(); }

}  // namespace podsim
