/*
 * Implements the high-voltage prototype pod. It registers the family's commands and its own,
 * creates the two analog streams and forwards each operation as a waiting query, annotating
 * switches and sample injections first. Packets reach OnPacket through the static PacketCallback
 * on the packet thread. Binary records pass through the decoder to a RecordOutput, which notifies
 * the matching stream; TTL reports become annotations.
 */
#include "devices/preamp/p5900.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>

#include "core/pod/PodChecksum.h"
#include "core/pod/PodWatchDogThread.h"
#include "core/variables/CoreType.h"
#include "devices/preamp/BiasDac.h"
#include "devices/preamp/PreampCommands.h"

namespace {

const char* const kSetDACChannel = "SetDAC_CH";

// The prototype's own commands besides those of the family.
std::span<const PodCommand> CommandTable() {
  // Static, so the span returned below stays valid after the call.
  static const PodCommand table[] = {
      PodCommand("GetOffset", 117, "uint8 channel;", "uint16 offset"),
      PodCommand("EnableHighVoltage", 131, "uint8 enable", ""),
      PodCommand("EnableHighVoltagePositive", 132, "uint8 enable", ""),
      PodCommand("EnableHighVoltageNegative", 133, "uint8 enable", ""),
      PodCommand("InjectSample", 134, "uint16 time;uint8 pos_neg", ""),
      PodCommand("GetHVCurrent", 135, "", "uint16 hv_current"),
      PodCommand("GetHVVoltage", 136, "", "uint16 hv_voltage"),
      PodCommand("EnableCMAPump", 137, "uint8 enable", ""),
      PodCommand("EnableSolenoid", 138, "uint8 enable", ""),
  };
  return table;
}

PodCommand OffsetsCommand(const char* name, uint16_t id, int extraTimeoutMs) {
  // Both replies carry two signed 16-bit fields, ch0 and ch1; MeasureOffsets gets 10000 of extra
  // timeout and GetOffsets none.
  PodCommand command(name, id, "", "", extraTimeoutMs);
  command.AddReplyField("ch0", "sint16");
  command.AddReplyField("ch1", "sint16");
  return command;
}

}  // namespace

// Delivers decoded records to the two streams on the packet thread.
class p5900::RecordOutput : public p5900_RecordDecoder::Output {
 public:
  explicit RecordOutput(p5900& device) : device_(device) {}
  void OnGap() override {
    // A missing record becomes one not-a-number value sent to every stream, so each stream gets an
    // entry for it.
    const double gap = std::numeric_limits<double>::quiet_NaN();
    device_.value_.SetValue(&gap);
    for (auto& stream : device_.streams_)
      if (stream) stream->Notify(&device_.event_);
  }
  void OnRecord(int16_t biasOffsetCode, int16_t dataCode) override {
    // Code 0 goes to stream 0 (bias offset) and code 1 to stream 1 (data); the loop also stops at
    // GetStreamCount.
    const int16_t codes[2] = {biasOffsetCode, dataCode};
    for (size_t i = 0; i < 2 && i < device_.GetStreamCount(); ++i) {
      AnalogDataStream* stream = device_.streams_[i].get();
      if (!stream) continue;
      double value = stream->GetAnalogProperties().CodeToValue(codes[i]);
      // Only the data value is scaled, by 1e9 after the stream's own code conversion; that stream
      // is labeled "nA".
      if (i == 1) value *= 1e9;
      // value_ is shared by both streams and event_ points at it, so it must be set right before
      // each Notify; the next stream overwrites it.
      device_.value_.SetValue(&value);
      stream->Notify(&device_.event_);
    }
  }

 private:
  p5900& device_;
};

p5900::p5900() : PodDevice("5900 Prototype", false), value_("Data", "double") {
  data_stream_event_init(&event_, cpHighTime::Now());
  if (AsyncPod* engine = GetPacketEngine()) engine->replyTimeout = 1000;
  InitCommands();
  CreateStreams();
  // Registered with this as context, which PacketCallback casts back to the device; the destructor
  // unregisters with the same id, function and context.
  RegisterPacketCallback(kPodAnyId, &p5900::PacketCallback, this);
  event_.value = &value_;
  event_.source = this;
  event_.channel = -1;
  if (PodWatchDogThread* watchdog = GetWatchdog()) {
    watchdog->pingInterval = 5000;
    watchdog->pokeInterval = 5000;
  }
  SetDeviceType(kDeviceType);
  AttachConnection(nullptr);
}

p5900::~p5900() {
  // Unregistered first, before the streams that OnPacket writes to are removed and freed.
  UnregisterPacketCallback(kPodAnyId, &p5900::PacketCallback, this);
  DetachConnection();
  // Registered under their first names, whatever they are called now.
  RemoveStream("Bias Offset");
  RemoveStream("Data");
  for (auto& stream : streams_) stream.reset();
  event_.value = nullptr;
  event_.source = nullptr;
}

void p5900::InitCommands() {
  AddCommands(PreampFamilyCommands());
  AddCommands(CommandTable());
  AddCommand(OffsetsCommand("MeasureOffsets", 115, 10000));
  AddCommand(OffsetsCommand("GetOffsets", 116, 0));
}

void p5900::CreateStreams() {
  streams_[0] = std::make_unique<AnalogDataStream>("Bias Offset", "V", CORE_TYPE_DOUBLE, false, 2, 10, 14, 2.048,
                                                   -2.048, 1.0, 10.0);
  streams_[1] =
      std::make_unique<AnalogDataStream>("Data", "nA", CORE_TYPE_DOUBLE, false, 2, 10, 14, 2.048, -2.048, 1.0, 10.0);
  for (auto& stream : streams_) AddStream(stream.get());
  streams_[1]->SetGain(5000000.0);
  streams_[0]->SetGain(0.5);
}

void p5900::RestoreState() {
  for (auto& stream : streams_) stream->GetRegulator().Reset();
}

PodResult p5900::SetBias(double volts) {
  if (!std::isfinite(volts)) return kPodValueMismatch;
  const uint8_t channel = 0;
  // The offset is added before conversion. With an offset of 0.1 and 0.5 asked, the code of 0.6 V
  // is sent, and 0.5 is kept as the last bias only if the query succeeds.
  const auto code = static_cast<int16_t>(bias_dac::CodeOfVolts(biasOffset_.load() + volts));
  const PodResult result = Query(kSetDACChannel, &channel, &code);
  if (result == kPodOk) lastBias_.store(volts);
  return result;
}

PodResult p5900::SetPump1DAC(uint16_t code) {
  const uint8_t channel = 1;
  // Keeps the same 16 bits for the int16 argument: a code of 40000 goes as -25536.
  const auto dac = static_cast<int16_t>(code);
  return Query(kSetDACChannel, &channel, &dac);
}

PodResult p5900::SetPump2DAC(uint16_t code) {
  const uint8_t channel = 2;
  const auto dac = static_cast<int16_t>(code);
  return Query(kSetDACChannel, &channel, &dac);
}

PodResult p5900::SetGroundControl(uint8_t mode) {
  if (mode > 1) return kPodValueMismatch;
  const uint8_t ground = mode == 0 ? 1 : 0;
  return Query("SetGroundControl", &ground);
}

void p5900::Annotate(const std::string& text) { AddAnnotation(text, -1, cpHighTime::Now()); }

PodResult p5900::InjectSample(uint16_t timeMs, bool positive) {
  char text[96];
  std::snprintf(text, sizeof text, "Injected Sample: %d ms delay, %s On", static_cast<int>(timeMs),
                positive ? "Positive" : "Negative");
  // Annotated before sending, so the note is written even when the query fails.
  Annotate(text);
  const uint8_t polarity = positive ? 1 : 0;
  return Query("InjectSample", &timeMs, &polarity);
}

PodResult p5900::Switch(const char* command, const char* annotation, bool on) {
  char text[96];
  // For example, EnableCMAPump(true) writes "CMA Pump is Enabled"; snprintf cuts any text longer
  // than 95 characters.
  std::snprintf(text, sizeof text, "%s %s", annotation, on ? "Enabled" : "Disabled");
  Annotate(text);
  const uint8_t enable = on ? 1 : 0;
  return Query(command, &enable);
}

PodResult p5900::EnableHighVoltage(bool on) { return Switch("EnableHighVoltage", "High Voltage", on); }
PodResult p5900::EnableHighVoltagePositive(bool on) {
  return Switch("EnableHighVoltagePositive", "High Voltage Positive", on);
}
PodResult p5900::EnableHighVoltageNegative(bool on) {
  return Switch("EnableHighVoltageNegative", "High Voltage Negative", on);
}
PodResult p5900::EnableCMAPump(bool on) { return Switch("EnableCMAPump", "CMA Pump is", on); }
PodResult p5900::EnableSolenoid(bool on) { return Switch("EnableSolenoid", "Solenoid is", on); }

bool p5900::SetSampleRate(uint32_t rate) {
  if (rate == 0 || rate > kMaxSampleRate) return false;
  for (auto& stream : streams_) {
    stream->SetSampleRate(rate);
    stream->GetRegulator().SetRate(rate);
  }
  return true;
}

// ---- packets (the packet thread)

void p5900::PacketCallback(PodEvent* event) {
  if (auto* device = static_cast<p5900*>(event ? event->GetContext() : nullptr)) device->OnPacket(event);
}

void p5900::OnPacket(PodEvent* event) {
  PodWatchDogThread* watchdog = GetWatchdog();
  if (event->status == kPodReopened) {
    // On a reopened connection only the watchdog's reset flag is set; nothing else is done for
    // that event.
    if (watchdog) watchdog->resetFlag.store(true);
    return;
  }
  if (event->status != kPodOk || !event->packet) return;
  const PodPacket& packet = *event->packet;
  if (packet.id == kPodBinaryId) {
    RecordOutput output(*this);
    // Only a packet the decoder accepts, a whole number of records, clears the watchdog's poke
    // count; a rejected one leaves the count as it is and produces no values.
    if (decoder_.Decode(reinterpret_cast<const uint8_t*>(packet.text), packet.length, output) && watchdog)
      watchdog->pokeCount.store(0);
  } else if (packet.id == kTtlReportId) {
    // A TTL report needs at least two characters, both hex digits; anything shorter or different
    // is dropped without an annotation.
    if (packet.length < 2 || !PodIsHexDigit(packet.text[0]) || !PodIsHexDigit(packet.text[1])) return;
    char text[32];
    std::snprintf(text, sizeof text, "TTL In = %d", static_cast<int>(PodReadDigits(packet.text, 2)));
    Annotate(text);
  }
}
