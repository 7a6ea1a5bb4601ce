/*
 * Implements the 2610P bias setter. Its constructor registers the command table, lengthens the
 * packet engine's reply time-out and retry count, sets the type code and attaches no connection
 * yet. Each Set or Get call runs one named query. The getters write their out-pointers only on
 * success and only when the pointers are non-null. UseWorkingLink restores the engine settings
 * and, on FTDI, the baud rate.
 */
#include "devices/preamp/BiasSetterDAC_2610P.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/io/FTDI_IOConnection.h"
#include "core/io/IOConnectionSettings.h"

namespace {

std::span<const PodCommand> CommandTable() {
  static const PodCommand table[] = {
      PodCommand("Set Bias", 128, "uint16 value", "", 6000),
      PodCommand("Get Bias", 129, "", "uint16 value", 6000),
      PodCommand("Set DAC", 130, "uint16 value", ""),
      PodCommand("Get DAC", 131, "", "uint16 value"),
      PodCommand("Set Bias 2", 132, "uint16 v1;uint16 v2;uint8 enable", "", 6000),
      PodCommand("Get Bias 2", 133, "", "uint16 v1;uint16 v2;uint8 enabled", 6000),
      PodCommand("Get BD Type", 134, "", "uint8"),
  };
  return table;
}

}  // namespace

BiasSetterDAC_2610P::BiasSetterDAC_2610P() : PodDevice("Bias Setter DAC - 2610P", false) {
  AddCommands(CommandTable());
  if (AsyncPod* engine = GetPacketEngine()) {
    engine->replyTimeout = kReplyTimeoutMs;
    engine->retries = kRetries;
  }
  SetDeviceType(kDeviceType);
  AttachConnection(nullptr);
}

const AnalogProperties& BiasSetterDAC_2610P::Scale() {
  static const AnalogProperties scale(10, 2.5, 0.0, 1.0);
  return scale;
}

uint16_t BiasSetterDAC_2610P::VoltsToCode(double volts) {
  // The value is narrowed to float before the NaN test and the division, so the code follows the
  // single-precision value.
  const auto narrowed = static_cast<float>(volts);
  if (std::isnan(narrowed)) return 0;
  // With 0 to 2.5 V spread over 1024 counts, 1.25 V gives code 512. A value of 3 V would give
  // 1228, which is clamped to 1023.
  const double code = std::trunc((narrowed - Scale().offset) / Scale().voltsPerCount);
  return static_cast<uint16_t>(std::clamp(code, 0.0, static_cast<double>(kMaxCode)));
}

float BiasSetterDAC_2610P::CodeToVolts(uint16_t code) { return static_cast<float>(Scale().CodeToValue(code)); }

BiasSetterDAC_2610P::HeadStage BiasSetterDAC_2610P::ClassifyHeadStage(uint8_t type) {
  switch (type) {
    case 'B':
    case 'b': return HeadStage::kOneChannel;
    case 'C':
    case 'D':
    case 'c':
    case 'd': return HeadStage::kTwoChannels;
    default: return HeadStage::kUnknown;
  }
}

PodResult BiasSetterDAC_2610P::SetBias(uint16_t code) { return Query("Set Bias", &code); }

PodResult BiasSetterDAC_2610P::SetBias2(uint16_t code1, uint16_t code2, uint8_t enable) {
  return Query("Set Bias 2", &code1, &code2, &enable);
}

PodResult BiasSetterDAC_2610P::GetBias(uint16_t* code) {
  uint16_t value = 0;
  const PodResult result = Query("Get Bias", &value);
  if (result == kPodOk && code) *code = value;
  return result;
}

PodResult BiasSetterDAC_2610P::GetBias2(uint16_t* code1, uint16_t* code2, uint8_t* enabled) {
  uint16_t v1 = 0, v2 = 0;
  uint8_t on = 0;
  const PodResult result = Query("Get Bias 2", &v1, &v2, &on);
  // On failure, none of the three outputs is written.
  if (result != kPodOk) return result;
  if (code1) *code1 = v1;
  if (code2) *code2 = v2;
  if (enabled) *enabled = on;
  return result;
}

PodResult BiasSetterDAC_2610P::GetHeadStageType(uint8_t* type) {
  uint8_t value = 0;
  const PodResult result = Query("Get BD Type", &value);
  if (result == kPodOk && type) *type = value;
  return result;
}

void BiasSetterDAC_2610P::UseWorkingLink() {
  if (AsyncPod* engine = GetPacketEngine()) {
    engine->replyTimeout = kReplyTimeoutMs;
    engine->retries = kRetries;
  }
  IOConnection* connection = GetConnection();
  if (!connection) return;
  std::unique_ptr<IOConnectionSettings> settings = connection->GetSettings();
  if (!settings || settings->GetType() != kFtdiConnectionType) return;
  // The rate changes only when the settings report an FTDI connection and the cast succeeds. The
  // engine settings above are restored in every case, even without a connection.
  if (auto* ftdi = dynamic_cast<FTDI_IOConnection*>(connection)) ftdi->SetBaudRate(kBaudRate);
}
