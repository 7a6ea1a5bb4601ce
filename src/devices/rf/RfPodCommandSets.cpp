/*
 * Builds the command tables of the three RF pod families and turns their bias voltages into wire
 * codes and back. The shared base keeps a name prefix, a reference to the family's bias scaling,
 * the largest code and the command list. Bind hands that list to the receiver, and later calls
 * send through it. Every operation checks for a bound receiver first and returns kPodNoEngine
 * without sending when there is none. The 5311 set shifts its codes by 40 on the wire, while the
 * 5461 and 5462 sets send plain 8-bit codes and differ only in prefix and scaling.
 */
#include "devices/rf/RfPodCommandSets.h"

#include <cmath>

#include "devices/rf/p5463.h"

namespace {

// The result of every call made while no receiver is bound.
constexpr PodResult kUnbound = kPodNoEngine;
constexpr double k5311Offset = -1.2325;
// The 5311 pod applies a code 40 higher than the one it takes and reports.
constexpr uint32_t k5311Shift = 40;
constexpr uint32_t k5311Largest = p5311_CommandSet::kLargestCode;
constexpr uint32_t kBioLargest = RfBioCommandSet::kLargestCode;

// A voltage's code: truncated, then clamped to 0 ... largest (NaN gives 0).
uint32_t Code(const AnalogProperties& scaling, uint32_t largest, double volts) {
  // Truncation goes toward zero, so a voltage less than one count above the offset gives 0.
  const double code = std::trunc((volts - scaling.offset) / scaling.voltsPerCount);
  // Written as !(code > 0) so that a NaN quotient, for which every comparison is false, lands on 0
  // along with zero and negative codes.
  if (!(code > 0)) return 0;
  // Comparing in double before the cast keeps values beyond the uint32 range from overflowing;
  // anything at or above largest becomes largest.
  return code >= largest ? largest : static_cast<uint32_t>(code);
}

AnalogProperties Bias5311() {
  // The offset set next replaces whatever offset this constructor produced; the other fields stay
  // as constructed.
  AnalogProperties a(12, 2.5, 0.0, 1.0);
  a.offset = k5311Offset;
  return a;
}

}  // namespace

const AnalogProperties& rf_bias_scaling_5311() {
  // A function-local static, built once on first use and kept for the program's life, which is
  // what lets scaling_ hold it by reference.
  static const AnalogProperties scaling = Bias5311();
  return scaling;
}
const AnalogProperties& rf_bias_scaling_5461() { return GetRfAnalogProperties10Bit(); }
const AnalogProperties& rf_bias_scaling_5462() { return GetRfAnalogProperties8Bit(); }

// ---- shared

RfPodCommandSet::RfPodCommandSet(std::string prefix, const AnalogProperties& scaling, uint32_t largestCode)
    : prefix_(std::move(prefix)), scaling_(scaling), largestCode_(largestCode) {}

RfPodCommandSet::~RfPodCommandSet() { receiver = nullptr; }

void RfPodCommandSet::Bind(p5463* bound) {
  receiver = bound;
  // commands_ is filled by the derived constructors, so it is complete before Bind can be called;
  // binding null only clears the pointer and sends nothing.
  if (receiver) receiver->AddCommands(commands_);
}

// The minimum is the offset itself, while the maximum is the voltage CodeToValue gives the largest
// code.
double RfPodCommandSet::GetMinBias() const { return scaling_.offset; }

double RfPodCommandSet::GetMaxBias() const { return CodeToVolts(largestCode_); }

uint32_t RfPodCommandSet::VoltsToCode(double volts) const { return Code(scaling_, largestCode_, volts); }

// ---- 5311

p5311_CommandSet::p5311_CommandSet() : RfPodCommandSet("5311_", rf_bias_scaling_5311(), k5311Largest) {
  commands_ = {
      PodCommand("5311_SetDeviceType", 0x1064, "uint8 type", ""),
      PodCommand("5311_SetID", 0x1065, "uint16 id", ""),
      PodCommand("5311_GetFreq", 0x1066, "", "uint8 band;uint8 freq"),
      PodCommand("5311_SetFreq", 0x1067, "uint8 band;uint8 freq", ""),
      PodCommand("5311_SetBias", 0x1068, "uint16 bias;", ""),
      PodCommand("5311_GetBias", 0x1069, "", "uint16 bias"),
      PodCommand("5311_SetSampleRate", 0x106A, "uint16", ""),
      PodCommand("5311_GetSampleRate", 0x106B, "", "uint16"),
      PodCommand("5311_SetConfig", 0x106C, "uint8", ""),
      PodCommand("5311_GetConfig", 0x106D, "", "uint8"),
      PodCommand("5311_SetConfigFlag", 0x106E, "", ""),
      PodCommand("5311_ClearConfigFlag", 0x106F, "", ""),
  };
}

p5311_CommandSet::~p5311_CommandSet() = default;

uint16_t p5311_CommandSet::BiasToWire(double volts) {
  const uint32_t code = Code(rf_bias_scaling_5311(), k5311Largest, volts);
  // Only codes above 40 are shifted down: a code of 100 goes out as 60, while 30 goes out
  // unchanged as 30.
  return static_cast<uint16_t>(code > k5311Shift ? code - k5311Shift : code);
}

double p5311_CommandSet::WireToBias(uint16_t code) {
  // Adds 40 to every reported code, so a report of 60 reads as the voltage of code 100.
  return rf_bias_scaling_5311().CodeToValue(static_cast<uint16_t>(code + k5311Shift));
}

PodResult p5311_CommandSet::SetID(uint16_t id) { return receiver ? receiver->Query("5311_SetID", &id) : kUnbound; }

PodResult p5311_CommandSet::SetFreq(uint8_t freq, uint8_t band) {
  // The parameters arrive as freq, band but are passed as band then freq, the order of the
  // command's "uint8 band;uint8 freq" arguments.
  return receiver ? receiver->Query("5311_SetFreq", &band, &freq) : kUnbound;
}

PodResult p5311_CommandSet::SetBias(double volts) {
  if (!receiver) return kUnbound;
  uint16_t code = BiasToWire(volts);
  return receiver->Query("5311_SetBias", &code);
}

PodResult p5311_CommandSet::GetBias(double* volts) {
  if (!receiver) return kUnbound;
  uint16_t code = 0;
  const PodResult result = receiver->Query("5311_GetBias", &code);
  // The voltage is written only on kPodOk; on any other result *volts keeps its old value.
  if (result == kPodOk && volts) *volts = WireToBias(code);
  return result;
}

PodResult p5311_CommandSet::SetConfig(uint8_t configuration) {
  return receiver ? receiver->Query("5311_SetConfig", &configuration) : kUnbound;
}

PodResult p5311_CommandSet::SetSampleRate(uint16_t rate) {
  return receiver ? receiver->Query("5311_SetSampleRate", &rate) : kUnbound;
}

// ---- 5461 and 5462

RfBioCommandSet::RfBioCommandSet(const std::string& prefix, const AnalogProperties& scaling)
    : RfPodCommandSet(prefix, scaling, kBioLargest) {
  struct Row {
    const char* command;
    uint16_t id;
    const char* arguments;
    const char* reply;
  };
  static const Row kRows[] = {
      {"SetDeviceType", 0x1064, "uint8 type", ""},
      {"SetID", 0x1065, "uint16 id", ""},
      {"GetFreq", 0x1066, "", "uint8 band;uint8 freq"},
      {"SetFreq", 0x1067, "uint8 band;uint8 freq", ""},
      {"SetBias", 0x1068, "uint8 bias1;uint8 bias2", ""},
      {"GetBias", 0x1069, "", "uint8 bias1;uint8 bias2"},
      {"GetTRCReg", 0x106B, "uint8 reg", "uint8 value"},
      {"SetTRCReg", 0x106A, "uint8 reg;uint8 value", ""},
      {"SetConfigFlag", 0x106C, "", ""},
      {"ClearConfigFlag", 0x106D, "", ""},
      {"SetChannel2", 0x106E, "uint8 enable", ""},
      {"GetChannel2", 0x106F, "", "uint8 enabled"},
      {"SetSecondsPerSample", 0x1070, "uint8 samples", ""},
      {"GetSecondsPerSample", 0x1071, "", "uint8 samples"},
      {"GetVrefCorrection", 0x1073, "", "uint8 correction"},
      {"SetVrefCorrection", 0x1072, "uint8 correction", ""},
  };
  // Each row's name gets the family prefix through Name, so the 5461 set registers "5461_GetBias"
  // and the 5462 set "5462_GetBias", with the same ids in both.
  for (const Row& row : kRows) commands_.emplace_back(Name(row.command), row.id, row.arguments, row.reply);
}

RfBioCommandSet::~RfBioCommandSet() = default;

PodResult RfBioCommandSet::SetBias(double bias1, double bias2) {
  if (!receiver) return kUnbound;
  // VoltsToCode clamps to kLargestCode 255, so the narrowing to uint8 in BiasToWire never wraps.
  uint8_t code1 = BiasToWire(bias1), code2 = BiasToWire(bias2);
  return receiver->Query(Name("SetBias"), &code1, &code2);
}

PodResult RfBioCommandSet::GetBias(double* bias1, double* bias2) {
  if (!receiver) return kUnbound;
  uint8_t code1 = 0, code2 = 0;
  const PodResult result = receiver->Query(Name("GetBias"), &code1, &code2);
  // Returning before either write leaves both outputs untouched when the query failed.
  if (result != kPodOk) return result;
  if (bias1) *bias1 = WireToBias(code1);
  if (bias2) *bias2 = WireToBias(code2);
  return result;
}

PodResult RfBioCommandSet::SetChannel2(bool enable) {
  if (!receiver) return kUnbound;
  uint8_t value = enable ? 1 : 0;
  return receiver->Query(Name("SetChannel2"), &value);
}

PodResult RfBioCommandSet::GetChannel2(bool* enabled) {
  if (!receiver) return kUnbound;
  uint8_t value = 0;
  const PodResult result = receiver->Query(Name("GetChannel2"), &value);
  // Any answer other than 1, including 2 or 255, reads as disabled.
  if (result == kPodOk && enabled) *enabled = value == 1;
  return result;
}

PodResult RfBioCommandSet::SetSecondsPerSample(uint8_t samples) {
  return receiver ? receiver->Query(Name("SetSecondsPerSample"), &samples) : kUnbound;
}

PodResult RfBioCommandSet::SetFreq(uint8_t freq, uint8_t band) {
  return receiver ? receiver->Query(Name("SetFreq"), &band, &freq) : kUnbound;
}

PodResult RfBioCommandSet::SetVrefCorrection(uint8_t correction) {
  return receiver ? receiver->Query(Name("SetVrefCorrection"), &correction) : kUnbound;
}

PodResult RfBioCommandSet::SetID(uint16_t id) { return receiver ? receiver->Query(Name("SetID"), &id) : kUnbound; }

p5461_CommandSet::p5461_CommandSet() : RfBioCommandSet("5461_", rf_bias_scaling_5461()) {}

p5462_CommandSet::p5462_CommandSet() : RfBioCommandSet("5462_", rf_bias_scaling_5462()) {}
