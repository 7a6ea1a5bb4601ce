#include "devices/preamp/p5310_Procedures.h"

#include "devices/preamp/BiasDac.h"
#include "devices/preamp/p5310.h"

namespace {
const char* const kGetLine[2] = {"GetTTL1", "GetTTL2"};
const char* const kSetLine[2] = {"SetTTL1", "SetTTL2"};
const char* const kGetLineDebounce[2] = {"GetTTL1DB", "GetTTL2DB"};
}  // namespace

bool Is5310SecondGeneration(uint8_t major, uint8_t minor) { return major >= 1 && minor >= 2; }

p5310IoState Read5310IoState(p5310& device, bool secondGeneration) {
  p5310IoState state;
  state.secondGeneration = secondGeneration;
  uint8_t level = 0;
  if (!secondGeneration) {
    if (device.Query("GetTTLOut", &level) == kPodOk) state.ttlOut = level == 1;
    if (device.Query("GetTTLIn", &level) == kPodOk) state.ttlIn = level == 1;
    return state;
  }
  uint8_t status = 0;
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
  device.GetFirmwareVersion(&reading.major, &reading.minor, &reading.build);
  bool on = false;
  if (device.GetGroundControl(&on) == kPodOk) reading.ground = on;
  reading.io = Read5310IoState(device, Is5310SecondGeneration(reading.major, reading.minor));
  return reading;
}

bool Set5310Line(p5310& device, int line, uint8_t value) {
  return line >= 0 && line < 2 && device.Query(kSetLine[line], &value) == kPodOk;
}

p5310Sine Read5310Sine(p5310& device, uint8_t channel) {
  p5310Sine sine;
  if (device.Query("GetDAC_AC", &channel, &sine.tenths, &sine.amplitude) != kPodOk) return sine;
  sine.read = true;
  bool enabled = false;
  if (device.GetEnableDAC_AC(channel, &enabled) == kPodOk) sine.enabled = enabled;
  return sine;
}

std::string Set5310Biases(p5310& device, double volts) {
  const uint16_t code = bias_dac::CodeOfVolts(volts);
  std::string refused;
  for (uint8_t c = 0; c < p5310::kChannels; ++c)
    if (device.SetDAC_CH(c, code) != kPodOk) refused += (refused.empty() ? "" : ", ") + std::to_string(c + 1);
  return refused;
}
