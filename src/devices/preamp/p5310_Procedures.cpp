#include "devices/preamp/p5310_Procedures.h"

#include <algorithm>
#include <cmath>

#include "devices/preamp/BiasDac.h"
#include "devices/preamp/p5310.h"

namespace {
const char* const kGetLine[2] = {"GetTTL1", "GetTTL2"};
const char* const kSetLine[2] = {"SetTTL1", "SetTTL2"};
const char* const kGetLineDebounce[2] = {"GetTTL1DB", "GetTTL2DB"};
const char* const kSetLineDebounce[2] = {"SetTTL1DB", "SetTTL2DB"};
const char* const kLineEvents[2] = {"EnableTTLEvents", "EnableTTLEvents2"};
// Any other SetTTL value is the output level, 0 or 1.
constexpr uint8_t kLineInput = 3;  // "SetTTL1"/"SetTTL2": the line is an input
constexpr uint8_t kDebounceDelay = 10;

bool ValidLine(int line) { return line == 0 || line == 1; }

PodResult SetLine(p5310& device, int line, uint8_t value) {
  // Any line other than 0 or 1 is refused without sending.
  return ValidLine(line) ? device.Query(kSetLine[line], &value) : kPodValueMismatch;
}

// A one-byte switch sent and answered.
PodResult SetSwitch(p5310& device, const char* command, bool on) {
  uint8_t value = on ? 1 : 0;
  return device.Query(command, &value);
}
}  // namespace

// Both parts must pass: 1.2 counts as second generation, but 2.0 does not, because its minor is
// below 2.
bool Is5310SecondGeneration(uint8_t major, uint8_t minor) { return major >= 1 && minor >= 2; }

p5310IoState Read5310IoState(p5310& device, bool secondGeneration) {
  p5310IoState state;
  state.secondGeneration = secondGeneration;
  uint8_t level = 0;
  if (!secondGeneration) {
    // Only a reply of exactly 1 reads as on; a failed query leaves the field at its default.
    if (device.Query("GetTTLOut", &level) == kPodOk) state.ttlOut = level == 1;
    if (device.Query("GetTTLIn", &level) == kPodOk) state.ttlIn = level == 1;
    return state;
  }
  uint8_t status = 0;
  // If the status query fails, the state carries only the generation flag.
  if (device.Query("GetIOStatus", &status) != kPodOk) return state;
  state.status = status;
  for (int l = 0; l < 2; ++l) {
    uint8_t delay = 0, rising = 0;
    if (device.Query(kGetLineDebounce[l], &delay, &rising) == kPodOk) state.debounce[l] = std::array{delay, rising};
  }
  for (int l = 0; l < 2; ++l) {
    if (device.Query(kGetLine[l], &level) != kPodOk) break;
    state.level[l] = level;
  }
  return state;
}

p5310AdvancedReading Read5310Advanced(p5310& device) {
  p5310AdvancedReading reading;
  // The result is not checked; the generation is judged from whatever major and minor hold
  // afterwards.
  device.GetFirmwareVersion(&reading.major, &reading.minor, &reading.build);
  bool on = false;
  if (device.GetGroundControl(&on) == kPodOk) reading.ground = on;
  reading.io = Read5310IoState(device, Is5310SecondGeneration(reading.major, reading.minor));
  return reading;
}

PodResult Set5310LineMode(p5310& device, int line, bool input, bool level) {
  // Input mode wins over level, which matters only for an output.
  return SetLine(device, line, input ? kLineInput : (level ? 1 : 0));
}

PodResult Set5310LineLevel(p5310& device, int line, bool level) { return SetLine(device, line, level ? 1 : 0); }

std::optional<uint16_t> Read5310Adc(p5310& device) {
  uint16_t reading = 0;
  if (device.Query("GetADC", &reading) != kPodOk) return std::nullopt;
  return reading;
}

std::optional<bool> Read5310Ground(p5310& device) {
  bool on = false;
  if (device.GetGroundControl(&on) != kPodOk) return std::nullopt;
  return on;
}

PodResult Set5310Ground(p5310& device, bool on) { return SetSwitch(device, "SetGroundControl", on); }

PodResult Set5310Generator(p5310& device, bool on) { return SetSwitch(device, "CycleEnable", on); }

PodResult Set5310Sine(p5310& device, uint8_t channel, double hertz, int amplitude) {
  // The frequency is clamped to 0..25 Hz, and NaN or infinity sends 0. Example: 12.34 Hz becomes
  // 123 tenths, and the maximum of 250 fits in a byte.
  const double sent = std::isfinite(hertz) ? std::clamp(hertz, 0.0, 25.0) : 0.0;
  uint8_t tenths = static_cast<uint8_t>(std::lround(sent * 10.0));
  uint8_t level = static_cast<uint8_t>(std::clamp(amplitude, 0, 250));
  uint8_t replyTenths = 0, replyLevel = 0;
  // The two reply bytes are received but discarded.
  return device.Query("SetDAC_AC", &channel, &tenths, &level, &replyTenths, &replyLevel);
}

PodResult Set5310TtlOut(p5310& device, bool on) { return SetSwitch(device, "SetTTLOut", on); }

bool Send5310IoEvents(p5310& device, bool on) {
  const uint8_t value = on ? 1 : 0;
  return device.SendCommand("EnableTTLEvents", &value);
}

bool Send5310LineEvents(p5310& device, int line, bool on) {
  const uint8_t value = on ? 1 : 0;
  // Short-circuiting means an invalid line never indexes the table or sends anything.
  return ValidLine(line) && device.SendCommand(kLineEvents[line], &value);
}

bool Send5310LineDebounce(p5310& device, int line, bool debounce, bool rising) {
  // Debounce on sends a delay of 10, off sends 0.
  const uint8_t delay = debounce ? kDebounceDelay : 0;
  const uint8_t edge = rising ? 1 : 0;
  return ValidLine(line) && device.SendCommand(kSetLineDebounce[line], &delay, &edge);
}

p5310Sine Read5310Sine(p5310& device, uint8_t channel) {
  p5310Sine sine;
  // If this query fails, the result has read false and enabled untouched. Enabled is set only when
  // the second query also succeeds.
  if (device.Query("GetDAC_AC", &channel, &sine.tenths, &sine.amplitude) != kPodOk) return sine;
  sine.read = true;
  bool enabled = false;
  if (device.GetEnableDAC_AC(channel, &enabled) == kPodOk) sine.enabled = enabled;
  return sine;
}

std::string Set5310Biases(p5310& device, double volts) {
  // One code is computed once and sent to all four channels.
  const uint16_t code = bias_dac::CodeOfVolts(volts);
  std::string refused;
  for (uint8_t c = 0; c < p5310::kChannels; ++c)
    if (device.SetDAC_CH(c, code) != kPodOk) refused += (refused.empty() ? "" : ", ") + std::to_string(c + 1);
  return refused;
}
