/*
 * Emulates the 2610P bias setter on an EmulatedPod. Its constructor registers the base and own
 * commands and installs responders that, through RespondLocked, read or write a shared State of
 * two bias codes, an enable flag, a DAC code and a head-stage type. Test methods read or set the
 * same State under its mutex.
 */
#include "podsim/EmulatedBiasSetter.h"

#include <mutex>

#include "podsim/EmulatedPodPeer.h"
#include "podsim/LockedResponder.h"
#include "podsim/SimCommands.h"

namespace podsim {

namespace emulation = jex::ftdi::emulation;

namespace {

using Args = std::vector<SimValue>;
// Largest 10-bit code. Setters refuse anything above it by returning false, so no answer goes out.
constexpr int64_t kMaxCode = 1023;

SimValue U16(int64_t v) { return SimValue::Int("uint16", v); }

}  // namespace

struct EmulatedBiasSetter::State {
  mutable std::mutex mutex;  // no guard annotations: see LockedResponder.h
  Biases biases;
  uint16_t dac = 0;
  char type = 'C';
};

std::vector<SimCommand> EmulatedBiasSetter::CommandTable() {
  std::vector<SimCommand> table = SimCurrentBaseCommands();
  const std::vector<SimCommand> own = {
      {"Set Bias", 128, "uint16 value", ""},
      {"Get Bias", 129, "", "uint16 value"},
      {"Set DAC", 130, "uint16 value", ""},
      {"Get DAC", 131, "", "uint16 value"},
      {"Set Bias 2", 132, "uint16 v1;uint16 v2;uint8 enable", ""},
      {"Get Bias 2", 133, "", "uint16 v1;uint16 v2;uint8 enabled"},
      {"Get BD Type", 134, "", "uint8"},
  };
  table.insert(table.end(), own.begin(), own.end());
  return table;
}

EmulatedBiasSetter::EmulatedBiasSetter()
    : state_(std::make_shared<State>()), pod_(std::make_shared<EmulatedPod>(false)) {
  EmulatedPod* pod = pod_.get();
  std::shared_ptr<State> state = state_;
  pod->AddCommands(CommandTable());
  SimIdentity identity;
  identity.deviceType = kDeviceType;
  // Only the device type is set; the other identity fields keep their defaults.
  pod->SetIdentity(identity);

  auto respond = [&](const std::string& name, auto body) { RespondLocked(*pod, state, name, body); };
  // Sets only the first code; the second code and the enable flag stay as they were.
  respond("Set Bias", [](State& s, const Args& a, Args&) {
    if (a[0].integer > kMaxCode) return false;
    s.biases.code1 = static_cast<uint16_t>(a[0].integer);
    return true;
  });
  respond("Get Bias", [](State& s, const Args&, Args& r) { return r.push_back(U16(s.biases.code1)), true; });
  // Both codes are checked before anything is stored, so a bad second code leaves all three fields
  // unchanged; the enable byte is not checked.
  respond("Set Bias 2", [](State& s, const Args& a, Args&) {
    if (a[0].integer > kMaxCode || a[1].integer > kMaxCode) return false;
    s.biases = {static_cast<uint16_t>(a[0].integer), static_cast<uint16_t>(a[1].integer),
                static_cast<uint8_t>(a[2].integer)};
    return true;
  });
  // Replaces the reply list with the three values.
  respond("Get Bias 2", [](State& s, const Args&, Args& r) {
    r = {U16(s.biases.code1), U16(s.biases.code2), SimValue::Int("uint8", s.biases.enabled)};
    return true;
  });
  respond("Set DAC", [](State& s, const Args& a, Args&) {
    if (a[0].integer > kMaxCode) return false;
    s.dac = static_cast<uint16_t>(a[0].integer);
    return true;
  });
  respond("Get DAC", [](State& s, const Args&, Args& r) { return r.push_back(U16(s.dac)), true; });
  // The type character is sent as its byte value: 'C' answers 67.
  respond("Get BD Type", [](State& s, const Args&, Args& r) {
    return r.push_back(SimValue::Int("uint8", static_cast<unsigned char>(s.type))), true;
  });
}

EmulatedBiasSetter::Biases EmulatedBiasSetter::GetBiases() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->biases;
}

void EmulatedBiasSetter::SetBiases(const Biases& biases) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->biases = biases;
}

void EmulatedBiasSetter::SetHeadStageType(char type) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->type = type;
}

void EmulatedBiasSetter::SetSilent(bool silent) { pod_->SetSilent(silent); }

}  // namespace podsim
