/*
 * Emulates the sensor pod by installing a responder for each of its own commands on an
 * EmulatedPod, all sharing one State. Every responder goes through RespondLocked, which holds
 * State's mutex while the body runs, and GetPort and SetClimate take the same mutex, so test calls
 * and commands from the link see whole updates. The responders hold their own shared_ptr to the
 * state. SPI Write Reg, SPI Read Reg and I2C_Read all use the same 256-byte register array.
 */
#include "podsim/EmulatedZenth.h"

#include <array>
#include <mutex>

#include "podsim/EmulatedPodPeer.h"
#include "podsim/LockedResponder.h"
#include "podsim/SimCommands.h"

namespace podsim {

namespace emulation = jex::ftdi::emulation;

namespace {

using Args = std::vector<SimValue>;

// Tags an integer as a "uint8" value; no range check is made here.
SimValue U8(int64_t v) { return SimValue::Int("uint8", v); }

}  // namespace

// Ports are indexed 0 for A and 1 for B; temperature and humidity keep these defaults until
// SetClimate is called.
struct EmulatedZenth::State {
  mutable std::mutex mutex;  // no guard annotations: see LockedResponder.h
  std::array<uint8_t, 2> ports{};
  std::array<uint8_t, 256> registers{};
  float temperature = 21.5f;
  float humidity = 45.0f;
};

// The base commands come first and the pod's own codes 100 to 112 are appended after them.
std::vector<SimCommand> EmulatedZenth::CommandTable() {
  std::vector<SimCommand> table = SimCurrentBaseCommands();
  const std::vector<SimCommand> own = {
      {"GetPortA", 100, "", "uint8 value"},
      {"GetPortB", 101, "", "uint8 value"},
      {"SetPortA", 102, "uint8 value", ""},
      {"SetPortB", 103, "uint8 value", ""},
      {"I2C_Write", 104, "uint8 port;uint8 value;uint8 flags", "uint8 ack"},
      {"I2C_Read", 105, "uint8 port;uint8 flags", "uint8 value"},
      {"SPI", 106, "uint8 write", "uint8 read"},
      {"SPI Write Reg", 107, "uint8 reg;uint8 value", ""},
      {"SPI Read Reg", 108, "uint8 reg", "uint8 value"},
      {"DISPLAY", 109, "uint8 pos;uint8 value;uint8 decimal", "uint8 value"},
      {"DISPLAY_RAW", 110, "uint8 inst;uint8 value", ""},
      {"TEMP", 111, "", "float temp"},
      {"HUMIDITY", 112, "", "float humidity"},
  };
  table.insert(table.end(), own.begin(), own.end());
  return table;
}

EmulatedZenth::EmulatedZenth() : state_(std::make_shared<State>()), pod_(std::make_shared<EmulatedPod>(false)) {
  EmulatedPod* pod = pod_.get();
  // A separate copy of the pointer, so the responders own a reference to the state.
  std::shared_ptr<State> state = state_;
  pod->AddCommands(CommandTable());
  SimIdentity identity;
  identity.deviceType = kDeviceType;
  pod->SetIdentity(identity);

  // The pod answers every request.
  auto respond = [&](const std::string& name, auto body) {
    // The wrapper always returns true, so RespondLocked always sends a reply under the command's
    // name; `respond` captures pod and state by reference and is only used inside this
    // constructor.
    RespondLocked(*pod, state, name, [body](State& s, const Args& a, Args& reply) {
      body(s, a, reply);
      return true;
    });
  };
  // Port 0 yields "SetPortA" and "GetPortA", port 1 the B pair; port is captured by value so each
  // responder keeps its own index.
  for (size_t port = 0; port < 2; ++port) {
    const std::string letter(1, static_cast<char>('A' + port));
    respond("SetPort" + letter,
            [port](State& s, const Args& a, Args&) { s.ports[port] = static_cast<uint8_t>(a[0].integer); });
    respond("GetPort" + letter, [port](State& s, const Args&, Args& r) { r.push_back(U8(s.ports[port])); });
  }
  // A write stores nothing and is always acknowledged with 1.
  respond("I2C_Write", [](State&, const Args&, Args& r) { r.push_back(U8(1)); });
  // The first argument, named port in the table, indexes the shared register array modulo 256, so
  // I2C_Read returns whatever SPI Write Reg stored there.
  respond("I2C_Read",
          [](State& s, const Args& a, Args& r) { r.push_back(U8(s.registers[static_cast<uint8_t>(a[0].integer)])); });
  respond("SPI", [](State&, const Args& a, Args& r) { r.push_back(U8(a[0].integer)); });
  respond("SPI Write Reg", [](State& s, const Args& a, Args&) {
    s.registers[static_cast<uint8_t>(a[0].integer)] = static_cast<uint8_t>(a[1].integer);
  });
  respond("SPI Read Reg",
          [](State& s, const Args& a, Args& r) { r.push_back(U8(s.registers[static_cast<uint8_t>(a[0].integer)])); });
  // DISPLAY answers with its second argument, the value.
  respond("DISPLAY", [](State&, const Args& a, Args& r) { r.push_back(U8(a[1].integer)); });
  respond("TEMP", [](State& s, const Args&, Args& r) { r.push_back(SimValue::Real("float", s.temperature)); });
  respond("HUMIDITY", [](State& s, const Args&, Args& r) { r.push_back(SimValue::Real("float", s.humidity)); });
}

uint8_t EmulatedZenth::GetPort(int port) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Any port other than 0 reads port B.
  return state_->ports[port == 0 ? 0 : 1];
}

void EmulatedZenth::SetClimate(float temperature, float humidity) {
  // Both values change under the responders' lock, so a TEMP and HUMIDITY pair never sees half an
  // update.
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->temperature = temperature;
  state_->humidity = humidity;
}

}  // namespace podsim
