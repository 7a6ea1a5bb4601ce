/*
 * Implements the 5310 preamp device: its commands, four analog streams and configuration
 * variables, plus a configuration record guarded by configLock_. Setters query the unit first and
 * record a value through Keep only when the unit accepts it. Readers store what comes back, and
 * series of commands keep the first failure through KeepFirst while still trying every step. On
 * the packet thread, OnPacket decodes binary blocks through SampleOutput, using a settings
 * snapshot from BlockSettings. It also turns TTL reports into annotations stamped with the time of
 * the reference stream that ApplyReferenceRule picks.
 */
#include "devices/preamp/p5310.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/pod/PodChecksum.h"
#include "core/pod/PodWatchDogThread.h"
#include "core/util/LogWriter.h"
#include "core/variables/CoreType.h"
#include "devices/preamp/BiasDac.h"
#include "devices/preamp/PreampCommands.h"

namespace {

const char* const kGetSampleRate = "GetSampleRate";
const char* const kSetSampleRate = "SetSampleRate";
const char* const kGetHighPass = "GetHighPass";
const char* const kSetHighPass = "SetHighPass";
const char* const kGetLowPass = "GetLowPass";
const char* const kSetLowPass = "SetLowPass";
const char* const kGetDCType = "GetDCType";
const char* const kSetDCType = "SetDCType";
const char* const kGetGain = "GetGain";
const char* const kSetGain = "SetGain";
const char* const kGetDACChannel = "GetDAC_CH";
const char* const kSetDACChannel = "SetDAC_CH";
const char* const kGetADC = "GetADC";
const char* const kMeasureOffsets = "MeasureOffsets";
const char* const kGetOffsets = "GetOffsets";
const char* const kGetGroundControl = "GetGroundControl";
const char* const kEnableDACAC = "EnableDAC_AC";
const char* const kGetEnableDACAC = "GetEnableDAC_AC";
const char* const kResetADC = "ResetADC";

// Indexed by channel. CreateStreams also copies the names into firstNames_, and the destructor
// removes the streams by those names even if SetChannelName has renamed them.
const char* const kStreamNames[p5310::kChannels] = {"EEG1", "EEG2", "EMG", "BIO"};
const char* const kStreamUnits[p5310::kChannels] = {"uV", "uV", "uV", "uA"};

// The rate of a desired-rate index 0-3 ("1 Hz" ... "125 Hz").
constexpr double kFixedRates[4] = {1.0, 5.0, 25.0, 125.0};

// The 5310's own commands besides those of the family.
std::span<const PodCommand> CommandTable() {
  // The table is static, so the span returned below stays valid after the function returns.
  static const PodCommand table[] = {
      PodCommand("GetOffset", 117, "uint8 channel;uint8 type", "uint16 offset"),
      PodCommand(kResetADC, 131, "", ""),
      PodCommand("CycleEnable", 132, "uint8 enable", ""),
      PodCommand("EnableTTLEvents2", 134, "uint8 enable", ""),
      PodCommand("GetTTLIn2", 135, "", "uint8 ttl"),
      PodCommand("SetEXT1", 136, "uint8 ext1", ""),
      PodCommand("GetEXT1", 137, "", "uint8 ext1"),
      PodCommand("SetEXT2", 138, "uint8 ext2", ""),
      PodCommand("GetEXT2", 139, "", "uint8 ext2"),
      PodCommand("SetMuxChannels", 140, "uint8 channel;uint8 mux_number;uint8 dwell_time", ""),
      PodCommand("EnableMuxChannels", 141, "uint8 enable", ""),
      PodCommand("SetTTL1", 142, "uint8 ttl1", ""),
      PodCommand("GetTTL1", 143, "", "uint8 ttl1"),
      PodCommand("SetTTL2", 144, "uint8 ttl2", ""),
      PodCommand("GetTTL2", 145, "", "uint8 ttl2"),
      PodCommand("GetIOStatus", 146, "", "uint8 ttl2"),
      PodCommand("SetTTL1DB", 147, "uint8 delay;uint8 rising", ""),
      PodCommand("GetTTL1DB", 148, "", "uint8 delay;uint8 rising"),
      PodCommand("SetTTL2DB", 149, "uint8 delay;uint8 rising", ""),
      PodCommand("GetTTL2DB", 150, "", "uint8 delay;uint8 rising"),
  };
  return table;
}

// The command with the sixteen "ch%d_type%d" offset fields of its reply.
PodCommand OffsetsCommand(const char* name, uint16_t id, int extraTimeoutMs) {
  PodCommand command(name, id, "", "", extraTimeoutMs);
  // Fields are added channel-major, so reply field 4*c+t is channel c's type t. GetOffsets depends
  // on this order; for example, field 6 is ch1_type2.
  for (int c = 0; c < 4; ++c) {
    for (int t = 0; t < 4; ++t) {
      char field[32];  // room for any two ints: the compiler cannot see that both are < 4
      std::snprintf(field, sizeof field, "ch%d_type%d", c, t);
      command.AddReplyField(field, "sint16");
    }
  }
  return command;
}

// The first failure of a series, or 0.
void KeepFirst(PodResult* first, PodResult result) {
  // Once *first holds a failure, later results are ignored. For example, the sequence ok, timeout,
  // mismatch keeps timeout.
  if (*first == kPodOk) *first = result;
}

}  // namespace

// Delivers the decoder's values to the streams on the packet thread.
class p5310::SampleOutput : public p5310_BlockDecoder::Output {
 public:
  explicit SampleOutput(p5310& device) : device_(device) {}
  void OnGap() override {
    // Each stream gets one NaN sample to mark the gap, and its regulator is then reset.
    const double gap = std::numeric_limits<double>::quiet_NaN();
    device_.value_.SetValue(&gap);
    for (int c = 0; c < kChannels; ++c) {
      if (AnalogDataStream* stream = device_.streams_[static_cast<size_t>(c)].get()) {
        Deliver(c, stream);
        stream->GetRegulator().Reset();
      }
    }
  }
  void OnValue(int channel, double value) override {
    AnalogDataStream* stream = device_.streams_[static_cast<size_t>(channel)].get();
    if (!stream) return;
    // value_ is the variable that event_.value points to, so it must be set before Notify.
    device_.value_.SetValue(&value);
    Deliver(channel, stream);
  }

 private:
  void Deliver(int channel, AnalogDataStream* stream) {
    device_.event_.time_given = 0;
    stream->Notify(&device_.event_);
    // The event's time after Notify becomes this channel's latest time, which HandleTtlReport uses
    // for stamps.
    device_.latestTimes_[static_cast<size_t>(channel)] = device_.event_.time;
  }
  p5310& device_;
};

p5310::p5310() : PodDevice("5310", false), value_("Data", "double") {
  config_ = p5310_config_init("Config", 500, p5310_default_channel(), p5310_default_channel(), p5310_default_channel(),
                              p5310_default_channel());
  data_stream_event_init(&event_, cpHighTime::Now());
  if (AsyncPod* engine = GetPacketEngine()) engine->replyTimeout = 1000;
  InitCommands();
  CreateStreams();
  AddParameters();
  // Registered only after the streams exist, because OnPacket writes into streams_.
  RegisterPacketCallback(kPodAnyId, &p5310::PacketCallback, this);
  event_.value = &value_;
  event_.source = this;
  event_.channel = -1;
  if (PodWatchDogThread* watchdog = GetWatchdog()) watchdog->pingInterval = 3000;
  SetDeviceType(kDeviceType);
  AttachConnection(nullptr);
}

p5310::~p5310() {
  // The handler goes first (waiting for a block being handled), then the link.
  UnregisterPacketCallback(kPodAnyId, &p5310::PacketCallback, this);
  DetachConnection();
  for (const std::string& name : firstNames_) RemoveStream(name);
  // The streams are freed only after RemoveStream has taken each one out by its first name.
  for (auto& stream : streams_) stream.reset();
  event_.value = nullptr;
  event_.source = nullptr;
}

void p5310::InitCommands() {
  AddCommands(PreampFamilyCommands());
  AddCommands(CommandTable());
  AddCommand(OffsetsCommand(kMeasureOffsets, 115, 10000));
  AddCommand(OffsetsCommand(kGetOffsets, 116, 0));
}

void p5310::CreateStreams() {
  for (int c = 0; c < kChannels; ++c) {
    const size_t i = static_cast<size_t>(c);
    firstNames_[i] = kStreamNames[c];
    streams_[i] = std::make_unique<AnalogDataStream>(kStreamNames[c], kStreamUnits[c], CORE_TYPE_DOUBLE, false,
                                                     kP5310TypeUnused, 500, 14, 2.048, -2.048, kBaseGain * 50.78, 10.0);
    streams_[i]->GetParameters().AddWithText("Device", "string", "5310");
    streams_[i]->GetParameters().AddUInt32("Serial Number", &serialNumber_);
    AddStream(streams_[i].get());
  }
  // Channel 0 is the reference until ApplyReferenceRule picks another.
  reference_.store(0);
}

void p5310::AddParameters() {
  // The lock is held while pointers into config_ are registered. The variable set reads and writes
  // those fields directly from then on.
  cpMutexLocker lock(configLock_);
  CoreVariableSet& parameters = GetConfiguration();
  parameters.AddWithText("ConfigName", "string", config_.name);
  parameters.AddWithStorage("SampleRate", "uint16", &config_.sample_rate);
  for (int c = 0; c < kChannels; ++c) {
    p5310_channel_t& channel = config_.channels[static_cast<size_t>(c)];
    const std::string key = "Channel_" + std::to_string(c) + "_";
    parameters.AddWithStorage(key + "HighPass", "uint8", &channel.high_pass);
    parameters.AddWithStorage(key + "DCTYPE", "uint8", &channel.dc_type);
    parameters.AddWithStorage(key + "LowPass", "float", &channel.low_pass);
    parameters.AddWithStorage(key + "PGAGain", "uint8", &channel.pga_gain);
    parameters.AddWithStorage(key + "PreampGain", "float", &channel.preamp_gain);
    parameters.AddWithStorage(key + "DesiredSampleRate", "uint16", &channel.desired_sample_rate);
    parameters.AddWithStorage(key + "Bias", "float", &channel.bias);
  }
}

// ---- conversions

double p5310::ActualSampleRate(uint16_t rate) { return rate == 500 ? 499.56 : static_cast<double>(rate); }

uint32_t p5310::LowPassHundredths(double hertz) {
  // Zero, negative and NaN give 0, because !(hertz > 0.0) is true for each of them. Larger values
  // are capped at the uint32_t maximum. For example, 12.345 Hz rounds 1234.5 to 1235.
  if (!(hertz > 0.0)) return 0;
  return static_cast<uint32_t>(std::min(std::round(hertz * 100.0), 4294967295.0));
}

uint16_t p5310::BiasToCode(double volts) { return bias_dac::CodeOfVolts(volts); }

double p5310::CodeToBias(uint16_t code) { return bias_dac::VoltsOfCode(code); }

double p5310::StreamGain(const p5310_channel_t& channel) {
  // Index 3 of the high pass uses kDcGain and every other index uses kBaseGain. For example,
  // preamp_gain 2 with high pass 1 gives 2 * kBaseGain.
  return static_cast<double>(channel.preamp_gain) * (channel.high_pass == 3 ? kDcGain : kBaseGain);
}

// ---- state

void p5310::ReadState() {
  uint16_t identification = 0;
  // The GetADC reply picks the preset that p5310_config_lookup returns, and ApplyConfig then sends
  // it to the unit.
  if (Query(kGetADC, &identification) != kPodOk) {
    LogWriter::Instance().WriteLogLine("5310: the preamp did not answer \"GetADC\"; its configuration is kept");
    return;
  }
  ApplyConfig(p5310_config_lookup(identification));
}

void p5310::RestoreState() {
  // Resends the whole kept configuration, then reapplies the current streaming state.
  ApplyConfig(GetConfig());
  SetStreaming(IsStreaming());
}

PodResult p5310::ApplyConfig(const p5310_config_t& config) {
  {
    cpMutexLocker lock(configLock_);
    config_.name = config.name;
    for (size_t c = 0; c < kChannels; ++c) {
      // What no command carries enters at once; the rest as the unit takes it.
      p5310_channel_t& mine = config_.channels[c];
      const p5310_channel_t& theirs = config.channels[c];
      mine.extra1 = theirs.extra1;
      mine.extra2 = theirs.extra2;
      mine.extra3 = theirs.extra3;
      mine.preamp_offset = theirs.preamp_offset;
      mine.zero_offset = theirs.zero_offset;
    }
  }
  // Set outside configLock_. The variable registered for this field takes the lock on its own
  // path, if at all.
  GetConfiguration().SetValueFromString("ConfigName", config.name);
  uint32_t serial = 0;
  // The kept serial number changes only when a read succeeds.
  if (ReadSerialNumber(&serial)) {
    cpMutexLocker lock(configLock_);
    serialNumber_ = serial;
  }
  // The sample rate goes first, then each channel in turn. Every channel is tried even after a
  // failure, and the first failure is returned.
  PodResult first = SetSampleRate(config.sample_rate);
  for (uint8_t c = 0; c < kChannels; ++c) KeepFirst(&first, SetChannel(c, config.channels[c]));
  return first;
}

p5310_config_t p5310::GetConfig() const {
  cpMutexLocker lock(configLock_);
  return config_;
}

void p5310::GetConfig(p5310_config_t* out) const {
  if (out) *out = GetConfig();
}

PodResult p5310::ReadConfig() {
  uint16_t identification = 0;
  PodResult first = Query(kGetADC, &identification);
  if (first == kPodOk) {
    // The preset replaces the whole record first, and each value the unit answers with below then
    // overrides it. If GetADC fails, the existing record is the base instead.
    const p5310_config_t preset = p5310_config_lookup(identification);
    {
      cpMutexLocker lock(configLock_);
      config_ = preset;
    }
    GetConfiguration().SetValueFromString("ConfigName", preset.name);
  } else {
    LogWriter::Instance().WriteLogLine(
        "5310: the preamp did not answer \"GetADC\"; the configuration read back keeps its presets");
  }
  uint16_t rate = 0;
  KeepFirst(&first, GetSampleRate(&rate));
  for (uint8_t c = 0; c < kChannels; ++c) {
    int16_t dac = 0;
    // Each channel is queried for bias, DC type, high pass, low pass and gain. A failed query is
    // recorded, and the remaining queries still run.
    PodResult result = Query(kGetDACChannel, &c, &dac);
    KeepFirst(&first, result);
    if (result == kPodOk)
      Keep(c, &p5310_channel_t::bias, static_cast<float>(CodeToBias(static_cast<uint16_t>(dac))), false);
    uint8_t dcType = 0;
    result = Query(kGetDCType, &c, &dcType);
    KeepFirst(&first, result);
    // An out-of-range DC type is skipped but not counted as a failure.
    if (result == kPodOk && dcType < p5310_dc_type_names.size()) Keep(c, &p5310_channel_t::dc_type, dcType, false);
    uint8_t highPass = 0;
    KeepFirst(&first, GetHighPass(c, &highPass));
    uint32_t lowPass = 0;
    result = Query(kGetLowPass, &c, &lowPass);
    KeepFirst(&first, result);
    // The reply is in hundredths of a hertz; for example, 1235 becomes 12.35 Hz.
    if (result == kPodOk) Keep(c, &p5310_channel_t::low_pass, static_cast<float>(lowPass / 100.0), false);
    uint8_t gain = 0;
    KeepFirst(&first, GetGain(c, &gain));
    p5310_channel_t channel;
    {
      cpMutexLocker lock(configLock_);
      // A copy is taken under the lock and used after it is released, because SetChannelName and
      // SetChannelUnit take configLock_ themselves.
      channel = config_.channels[c];
    }
    SetChannelName(c, channel.name);
    SetChannelUnit(c, channel.unit);
    streams_[c]->SetType(channel.type);
  }
  // Set even when some query failed; the return value carries that failure.
  readBack_.store(true);
  return first;
}

// ---- channels

PodResult p5310::GetChannel(p5310_channel_t* out, uint8_t channel) {
  if (!ValidChannel(channel)) return kPodValueMismatch;
  p5310_channel_t record;
  {
    cpMutexLocker lock(configLock_);
    record = config_.channels[channel];
  }
  // Reading a channel also reapplies the reference rule for its desired rate. A null out is
  // allowed.
  ApplyReferenceRule(channel, record.desired_sample_rate);
  if (out) *out = record;
  return kPodOk;
}

PodResult p5310::SetChannel(uint8_t channel, const p5310_channel_t& record) {
  if (!ValidChannel(channel)) return kPodValueMismatch;
  // Unit commands go first: bias, DC type, high pass, low pass, gain. The preamp gain and desired
  // rate are only kept locally. Each step runs whatever came before.
  PodResult first = SetBias(channel, record.bias);
  KeepFirst(&first, SetDCType(channel, record.dc_type));
  KeepFirst(&first, SetHighPass(channel, record.high_pass));
  KeepFirst(&first, SetLowPass(channel, LowPassHundredths(record.low_pass)));
  KeepFirst(&first, SetGain(channel, record.pga_gain));
  if (!SetPreampGain(channel, record.preamp_gain)) KeepFirst(&first, kPodValueMismatch);
  // The rate index is capped at 255 before narrowing. For example, 300 becomes 255, which
  // SetDesiredSampleRate then rejects because it is above 4.
  if (!SetDesiredSampleRate(channel, static_cast<uint8_t>(std::min<uint16_t>(record.desired_sample_rate, 255))))
    KeepFirst(&first, kPodValueMismatch);
  {
    // The type goes with the stream's: the zeroing wizard reads it here.
    cpMutexLocker lock(configLock_);
    config_.channels[channel].stream_flag = record.stream_flag;
    config_.channels[channel].type = record.type;
  }
  // The name and unit are applied whether or not the commands above succeeded.
  SetChannelName(channel, record.name);
  SetChannelUnit(channel, record.unit);
  streams_[channel]->SetType(record.type);
  return first;
}

PodResult p5310::SetSampleRate(uint16_t rate) {
  // A rate of zero is rejected without sending anything.
  if (rate == 0) return kPodValueMismatch;
  const PodResult result = Query(kSetSampleRate, &rate);
  if (result != kPodOk) return result;
  {
    cpMutexLocker lock(configLock_);
    config_.sample_rate = rate;
  }
  // Every stream is recomputed, because a channel at index 4 follows the device rate.
  for (uint8_t c = 0; c < kChannels; ++c) UpdateStreamRate(c);
  return result;
}

PodResult p5310::GetSampleRate(uint16_t* rate) {
  uint16_t reply = 0;
  const PodResult result = Query(kGetSampleRate, &reply);
  if (result != kPodOk) return result;
  // A zero reply is not stored but is still passed back through *rate.
  if (reply != 0) {
    {
      cpMutexLocker lock(configLock_);
      config_.sample_rate = reply;
    }
    for (uint8_t c = 0; c < kChannels; ++c) UpdateStreamRate(c);
  }
  if (rate) *rate = reply;
  return result;
}

bool p5310::SetDesiredSampleRate(uint8_t channel, uint8_t index) {
  // Indexes 0 to 3 select fixed rates and 4 follows the device rate. Anything above 4 is rejected
  // with nothing changed.
  if (!ValidChannel(channel) || index > 4) return false;
  {
    cpMutexLocker lock(configLock_);
    config_.channels[channel].desired_sample_rate = index;
  }
  UpdateStreamRate(channel);
  ApplyReferenceRule(channel, index);
  return true;
}

void p5310::UpdateStreamRate(uint8_t channel) {
  uint16_t index, rate;
  {
    cpMutexLocker lock(configLock_);
    index = config_.channels[channel].desired_sample_rate;
    rate = config_.sample_rate;
  }
  // For example, index 2 gives 25 Hz, and index 4 with a device rate of 500 gives 499.56.
  streams_[channel]->SetSampleRate(index < 4 ? kFixedRates[index] : ActualSampleRate(rate));
}

void p5310::ApplyReferenceRule(uint8_t channel, uint16_t index) {
  AnalogDataStream* stream = streams_[channel].get();
  // An unused stream never becomes the reference, and a stream following the device rate always
  // takes it.
  if (stream->GetType() == kP5310TypeUnused) return;
  if (index >= 4) {
    reference_.store(channel);
    return;
  }
  // A fixed rate takes the reference only from a slower stream: the
  // annotations get the finest time stamps there are.
  AnalogDataStream* reference = streams_[static_cast<size_t>(reference_.load())].get();
  // For example, index 3 (125 Hz) takes the reference from a stream at 25 Hz but not from one at
  // 499.56 Hz.
  if (kFixedRates[index] > reference->GetSampleRate()) reference_.store(channel);
}

PodResult p5310::SetHighPass(uint8_t channel, uint8_t index) {
  // An out-of-range index is rejected before anything is sent.
  if (index >= p5310_high_pass_names.size()) return kPodValueMismatch;
  const PodResult result = Query(kSetHighPass, &channel, &index);
  if (result == kPodOk) Keep(channel, &p5310_channel_t::high_pass, index, true);
  return result;
}

PodResult p5310::GetHighPass(uint8_t channel, uint8_t* index) {
  uint8_t reply = 0;
  const PodResult result = Query(kGetHighPass, &channel, &reply);
  if (result != kPodOk) return result;
  // A reply outside the names is reported as kPodShortReply and is not kept.
  if (reply >= p5310_high_pass_names.size()) return kPodShortReply;
  Keep(channel, &p5310_channel_t::high_pass, reply, true);
  if (index) *index = reply;
  return result;
}

PodResult p5310::SetDCType(uint8_t channel, uint8_t type) {
  if (type >= p5310_dc_type_names.size()) return kPodValueMismatch;
  const PodResult result = Query(kSetDCType, &channel, &type);
  if (result == kPodOk) Keep(channel, &p5310_channel_t::dc_type, type, false);
  return result;
}

PodResult p5310::SetLowPass(uint8_t channel, uint32_t hundredths) {
  const PodResult result = Query(kSetLowPass, &channel, &hundredths);
  if (result == kPodOk) Keep(channel, &p5310_channel_t::low_pass, static_cast<float>(hundredths / 100.0), false);
  return result;
}

PodResult p5310::SetGain(uint8_t channel, uint8_t gain) {
  const PodResult result = Query(kSetGain, &channel, &gain);
  if (result == kPodOk) Keep(channel, &p5310_channel_t::pga_gain, gain, true);
  return result;
}

PodResult p5310::GetGain(uint8_t channel, uint8_t* gain) {
  uint8_t reply = 0;
  const PodResult result = Query(kGetGain, &channel, &reply);
  if (result != kPodOk) return result;
  Keep(channel, &p5310_channel_t::pga_gain, reply, true);
  if (gain) *gain = reply;
  return result;
}

PodResult p5310::SetBias(uint8_t channel, double volts) {
  // NaN and infinities are rejected before conversion to a DAC code.
  if (!std::isfinite(volts)) return kPodValueMismatch;
  return SetDAC_CH(channel, BiasToCode(volts));
}

PodResult p5310::SetDAC_CH(uint8_t channel, uint16_t code) {
  const auto dac = static_cast<int16_t>(code);
  const PodResult result = Query(kSetDACChannel, &channel, &dac);
  // The record keeps the volts of the code that was sent, which is the requested value rounded to
  // a DAC step rather than the exact request.
  if (result == kPodOk) Keep(channel, &p5310_channel_t::bias, static_cast<float>(CodeToBias(code)), false);
  return result;
}

bool p5310::SetPreampGain(uint8_t channel, double gain) {
  // Only a finite, positive gain is accepted. Nothing is sent to the unit.
  if (!ValidChannel(channel) || !std::isfinite(gain) || gain <= 0.0) return false;
  Keep(channel, &p5310_channel_t::preamp_gain, static_cast<float>(gain), true);
  return true;
}

void p5310::UpdateStreamGain(uint8_t channel) {
  double gain;
  {
    cpMutexLocker lock(configLock_);
    gain = StreamGain(config_.channels[channel]);
  }
  // A non-positive or non-finite gain leaves the stream's gain as it was.
  if (gain > 0.0 && std::isfinite(gain)) streams_[channel]->SetGain(gain);
}

void p5310::SetChannelName(uint8_t channel, const std::string& name) {
  if (!ValidChannel(channel)) return;
  {
    cpMutexLocker lock(configLock_);
    config_.channels[channel].name = name;
  }
  streams_[channel]->SetName(name);
}

void p5310::SetChannelUnit(uint8_t channel, const std::string& unit) {
  if (!ValidChannel(channel)) return;
  streams_[channel]->SetUnits(unit);
  cpMutexLocker lock(configLock_);
  config_.channels[channel].unit = unit;
}

void p5310::SetPreampOffset(uint8_t channel, float offset) {
  if (!ValidChannel(channel)) return;
  cpMutexLocker lock(configLock_);
  config_.channels[channel].preamp_offset = offset;
}

float p5310::GetPreampOffset(uint8_t channel) const {
  if (!ValidChannel(channel)) return 0.0f;
  cpMutexLocker lock(configLock_);
  return config_.channels[channel].preamp_offset;
}

// ---- offsets

namespace {

PodResult QueryOffsets(PodDevice& device, const char* name, int16_t values[16]) {
  // The references point into the caller's array in order, so reply field i fills values[i].
  std::array<PodValueRef, 16> refs{&values[0],  &values[1],  &values[2],  &values[3], &values[4],  &values[5],
                                   &values[6],  &values[7],  &values[8],  &values[9], &values[10], &values[11],
                                   &values[12], &values[13], &values[14], &values[15]};
  return device.QueryV(name, name, refs);
}

}  // namespace

PodResult p5310::MeasureOffsets(int16_t out[16]) {
  // The values go into a zeroed scratch array, so out changes only on success.
  int16_t values[16] = {};
  const PodResult result = QueryOffsets(*this, kMeasureOffsets, values);
  if (result == kPodOk && out) std::copy(values, values + 16, out);
  return result;
}

PodResult p5310::GetOffsets(int16_t out[16]) {
  int16_t values[16] = {};
  const PodResult result = QueryOffsets(*this, kGetOffsets, values);
  if (result != kPodOk) return result;
  {
    cpMutexLocker lock(configLock_);
    for (size_t c = 0; c < kChannels; ++c)
      for (size_t t = 0; t < 4; ++t) config_.channels[c].zero_offset[t] = values[4 * c + t];
  }
  if (out) std::copy(values, values + 16, out);
  return result;
}

// ---- other commands

PodResult p5310::GetGroundControl(bool* on) {
  uint8_t reply = 0;
  const PodResult result = Query(kGetGroundControl, &reply);
  // Any non-zero reply counts as on.
  if (result == kPodOk && on) *on = reply != 0;
  return result;
}

PodResult p5310::EnableDAC_AC(uint8_t channel, bool enable) {
  const uint8_t value = enable ? 1 : 0;
  uint8_t reply = 0;
  return Query(kEnableDACAC, &channel, &value, &reply);
}

PodResult p5310::GetEnableDAC_AC(uint8_t channel, bool* enabled) {
  uint8_t reply = 0;
  const PodResult result = Query(kGetEnableDACAC, &channel, &reply);
  // Unlike GetGroundControl, only a reply of exactly 1 counts as enabled.
  if (result == kPodOk && enabled) *enabled = reply == 1;
  return result;
}

AnalogDataStream* p5310::GetChannelStream(int channel) const {
  // Out-of-range channels give null.
  return channel >= 0 && channel < kChannels ? streams_[static_cast<size_t>(channel)].get() : nullptr;
}

uint32_t p5310::GetSerialNumber() const {
  cpMutexLocker lock(configLock_);
  return serialNumber_;
}

// ---- packets (the packet thread)

void p5310::PacketCallback(PodEvent* event) {
  // The context is the this given at registration in the constructor.
  if (auto* device = static_cast<p5310*>(event ? event->GetContext() : nullptr)) device->OnPacket(event);
}

void p5310::OnPacket(PodEvent* event) {
  // Failed events and events without a packet are ignored, as are ids other than the three below.
  if (event->status != kPodOk || !event->packet) return;
  const PodPacket& packet = *event->packet;
  if (packet.id == kPodBinaryId)
    HandleBlock(packet);
  else if (packet.id == kTtl1ReportId)
    HandleTtlReport(packet, 1);
  else if (packet.id == kTtl2ReportId)
    HandleTtlReport(packet, 2);
}

p5310_block_settings_t p5310::BlockSettings() const {
  p5310_block_settings_t settings;
  {
    cpMutexLocker lock(configLock_);
    settings.sample_rate = config_.sample_rate;
    for (size_t c = 0; c < kChannels; ++c) {
      const p5310_channel_t& channel = config_.channels[c];
      settings.desired_rate[c] = channel.desired_sample_rate;
      // The zero offset is picked by the high-pass index, capped at 3, so any index of 3 or more
      // uses slot 3.
      settings.zero_offset[c] = channel.zero_offset[std::min<size_t>(channel.high_pass, 3)];
      settings.preamp_offset[c] = channel.preamp_offset;
    }
  }
  for (size_t c = 0; c < kChannels; ++c) {
    // The snapshot is taken per block, so the decoder never runs under configLock_.
    settings.has_stream[c] = streams_[c] != nullptr;
    if (!streams_[c]) continue;
    const AnalogProperties scaling = streams_[c]->GetAnalogProperties();
    settings.volts_per_count[c] = scaling.voltsPerCount;
    settings.offset[c] = scaling.offset;
  }
  return settings;
}

void p5310::HandleBlock(const PodPacket& packet) {
  SampleOutput output(*this);
  const auto result =
      decoder_.Decode(reinterpret_cast<const uint8_t*>(packet.text), packet.length, BlockSettings(), output);
  // kReset sends ResetADC and records an annotation. kDecoded sets the watchdog's poke count to 0.
  // Any other result does neither.
  if (result == p5310_BlockDecoder::Result::kReset) {
    // Sent without waiting: no reply can come on this thread.
    SendCommand(kResetADC);
    AddAnnotation("5310 Zeroed and was reset.", -1, cpHighTime::Now());
  } else if (result == p5310_BlockDecoder::Result::kDecoded) {
    if (PodWatchDogThread* watchdog = GetWatchdog()) watchdog->pokeCount.store(0);
  }
}

void p5310::HandleTtlReport(const PodPacket& packet, int line) {
  // Two upper-case hexadecimal digits; anything else carries no level.
  if (packet.length < 2 || !PodIsHexDigit(packet.text[0]) || !PodIsHexDigit(packet.text[1])) return;
  char text[32];
  std::snprintf(text, sizeof text, "TTL%d In = %d", line, static_cast<int>(PodReadDigits(packet.text, 2)));
  // Stamped with the reference stream's latest sample; before any, now.
  const int reference = std::clamp(reference_.load(), 0, kChannels - 1);
  const cpHighTime& latest = latestTimes_[static_cast<size_t>(reference)];
  // A zero seconds value means no sample has reached the reference stream yet.
  AddAnnotation(text, -1, latest.GetSeconds() == 0 ? cpHighTime::Now() : latest);
}
