/*
 * Implements the 5463 receiver device. The constructor registers the packet handler and command
 * table and creates eight data streams and eight signal-strength streams, each given a default
 * record. The stream-information commands query the receiver, build a record with ConfigForPod and
 * push it through ApplyStreamConfig, which updates the data stream first and then the guarded
 * record table. The decoder, on the packet thread, reads that table through ReadAssignments under
 * configLock_, takes scaling from the data streams, and delivers samples, signal strengths and
 * keep-alives back through the RfSampleSink methods. The destructor unhooks the packet handler
 * first, switches the streams off, then drops the connection and the streams.
 */
#include "devices/rf/p5463.h"

#include <cstdio>

#include "core/pod/PodWatchDogThread.h"
#include "core/util/LogWriter.h"
#include "core/variables/CoreType.h"
#include "devices/rf/RfPodTypes.h"

namespace {

constexpr const char* kStreamChannelEnable = "StreamChannelEnable";
constexpr const char* kDisconnectRFPod = "DisconnectRFPod";
constexpr const char* kGetStreamInfo = "GetStreamInfo";
constexpr const char* kSetStreamInfo = "SetStreamInfo";
constexpr const char* kSetVrefAdjust = "SetVrefAdjust";
constexpr const char* kGetVrefAdjust = "GetVrefAdjust";
constexpr const char* kRFPodGetId = "RFPod_GetId";

// These are the regulator limits, in seconds, that NewStream gives every data and signal stream.
constexpr double kLagLimit = 20.0;      // s
constexpr double kWindowLimit = 120.0;  // s

// Commands take the stream as uint8_t, so only 8 and above fail this check there.
bool InRange(int stream) { return stream >= 0 && stream < p5463::kStreamCount; }

std::unique_ptr<AnalogDataStream> NewStream(const std::string& name) {
  auto stream = std::make_unique<AnalogDataStream>(name, "V", CORE_TYPE_DOUBLE, false, 0, 1, 16, 5.0, 0.0, 1.0, 10.0);
  stream->GetRegulator().SetLagLimit(kLagLimit);
  stream->GetRegulator().SetWindowLimit(kWindowLimit);
  return stream;
}

// "<stem><letter> <number>", or "<stem><letter>" without a number (0).
std::string StreamName(const std::string& stem, char letter, int number) {
  // For example, ("EEG", 'A', 2) gives "EEGA 2", and ("EMG", 'B', 0) gives "EMGB".
  std::string name = stem;
  if (letter) name += letter;
  if (number) name += " " + std::to_string(number);
  return name;
}

}  // namespace

// The table is built once, on the first call, and the same vector is returned to every later
// caller.
const std::vector<PodCommand>& p5463::CommandTable() {
  // Extra reply time: 2000 ms for "ConnectRFPod", none for the others.
  static const std::vector<PodCommand> table = {
      PodCommand("SetTRCReg", 100, "uint8 tr;uint8 reg;uint8 value", ""),
      PodCommand("GetTRCReg", 101, "uint8 tr;uint8 reg", "uint8 value"),
      PodCommand("SaveTRCConfig", 102, "uint8 tr", ""),
      PodCommand("LoadTRCDefaults", 103, "uint8 tr", ""),
      PodCommand("ResetTRC", 104, "uint8 tr", ""),
      PodCommand("ResetLCD", 105, "", ""),
      PodCommand("SetFreq", 107, "uint8 tr;uint8 ch;uint8 band", ""),
      PodCommand("GetFreq", 108, "uint8 tr", "uint8 ch;uint8 band"),
      PodCommand("ConnectRFPod", 109, "", "", 2000),
      PodCommand(kDisconnectRFPod, 110, "", ""),
      PodCommand(kGetStreamInfo, 111, "uint8 num", "uint16 devtype;uint16 id;uint8 type, uint16 sample_rate"),
      PodCommand(kSetStreamInfo, 112, "uint8 num;uint16 devtype;uint16 id;uint8 type;uint16 sample_rate", ""),
      PodCommand(kStreamChannelEnable, 113, "uint8 stream;uint8 enable", ""),
      PodCommand("LCD_Control", 114, "uint8 enable;", ""),
      PodCommand(kSetVrefAdjust, 115, "uint8 num;uint8 vref_adjust", ""),
      PodCommand(kGetVrefAdjust, 116, "uint8 num", "uint8 vref_adjust"),
      PodCommand("ClearVrefAdjustFlag", 117, "", ""),
      PodCommand("GetRSSIA", 119, "", "uint8 rssi"),
      PodCommand("GetRSSIB", 120, "", "uint8 rssi"),
      PodCommand("RFPod_ACK", 0x1000, "", ""),
      PodCommand("RFPod_NACK", 0x1001, "", ""),
      PodCommand("RFPod_Ping", 0x1002, "", ""),
      PodCommand("RFPod_Reset", 0x1003, "", ""),
      PodCommand("RFPod_Error", 0x1004, "", "uint16 error"),
      PodCommand("RFPod_Status", 0x1005, "", ""),
      PodCommand("RFPod_Stream", 0x1006, "uint8 enable", ""),
      PodCommand("RFPod_Boot", 0x1007, "", ""),
      PodCommand("RFPod_DevType", 0x1008, "", "uint16 type"),
      PodCommand(kRFPodGetId, 0x1009, "", "uint16 id"),
      PodCommand("RFPod_GetSampleRate", 0x100A, "", "uint16 sample_rate"),
      PodCommand("RFPod_Binary", 0x100B, "", "uint16 size"),
      PodCommand("RFPod_Firmware", 0x100C, "", "uint8 major;uint8 minor;uint16 build"),
      PodCommand("RFPod_SetFreq", 0x106B, "uint8 band;uint8 ch", ""),
      PodCommand("RFPod_GetFreq", 0x106C, "", "uint8 band;uint8 ch"),
      PodCommand("RFPod_SetTRCReg", 0x1064, "uint8 tr;uint8 reg;uint8 value", ""),
      PodCommand("RFPod_GetTRCReg", 0x1065, "uint8 tr;uint8 reg", "uint8 value"),
      // Nothing sends it; it sits next to "RFPod_GetId" as the next relay code.
      PodCommand("RFPod_SetId", 0x100D, "uint16 id", "uint16 id"),
  };
  return table;
}

// Streams must exist before SetDeviceType and before the data event is bound to dataValue_ and
// this device.
p5463::p5463(uint16_t deviceType) : PodDevice("5463", false), dataValue_("Data", "double") {
  data_stream_event_init(&dataEvent_, cpHighTime::Now());
  RegisterPacketCallback(kPodAnyId, &p5463::PacketCallback, this);
  AddCommands(CommandTable());
  CreateStreams();
  dataEvent_.value = &dataValue_;
  dataEvent_.source = this;
  SetDeviceType(deviceType);
}

p5463::~p5463() {
  // No packet is decoded from here on.
  UnregisterPacketCallback(kPodAnyId, &p5463::PacketCallback, this);
  // SendCommand is used instead of Query here, so the destructor does not wait for the eight
  // replies.
  for (uint8_t stream = 0; stream < kStreamCount; ++stream) {
    const uint8_t off = 0;
    SendCommand(kStreamChannelEnable, &stream, &off);
  }
  DetachConnection();
  // Removal goes by the registration names, because ApplyStreamConfig renames the data streams
  // after they are registered.
  for (const std::string& name : registeredNames_) RemoveStream(name);
  // All eight signal streams share the name "stream", so one removal covers the single
  // registration the controller kept.
  RemoveStream("stream");
  dataEvent_.value = nullptr;
  dataEvent_.source = nullptr;
}

void p5463::CreateStreams() {
  for (int i = 0; i < kStreamCount; ++i) {
    char name[24];  // room for any int: the compiler cannot see that i < 8
    std::snprintf(name, sizeof name, "Stream_%d", i);
    streams_[i] = NewStream(name);
    AddStream(streams_[i].get());
    streams_[i]->SetType(kRfDataTypeUnused);
    streams_[i]->SetUnits("nA");
    registeredNames_[i] = name;

    // All eight bear one name: each replaces the one before in the controller.
    signalStreams_[i] = NewStream("stream");
    AddStream(signalStreams_[i].get());
    signalStreams_[i]->SetType(kRfDataTypeUnused);
    signalStreams_[i]->SetUnits(" ");
  }
  // The default records rename the streams away from "Stream_<i>" and set their type, units,
  // scaling and rate.
  for (int i = 0; i < kStreamCount; ++i) ApplyStreamConfig(i, rf_channel_default());
}

void p5463::Log(const std::string& text) const { LogWriter::Instance().WriteLogLineString(GetName() + ": " + text); }

// ---- PodDevice

void p5463::ReadState() {
  for (uint8_t stream = 0; stream < kStreamCount; ++stream) {
    // The outputs are not needed; the call is made so that each stream's local record is rewritten
    // from the receiver's reply.
    const PodResult result = GetStreamInfo(stream, nullptr, nullptr, nullptr, nullptr);
    if (result != kPodOk) Log("reading stream " + std::to_string(stream) + " failed: " + PodResultText(result));
  }
}

void p5463::RestoreState() {
  for (uint8_t stream = 0; stream < kStreamCount; ++stream) {
    // Only streams whose local record is enabled are switched on again; the others are left as the
    // receiver has them.
    if (!GetStreamConfig(stream).enabled) continue;
    const PodResult result = StreamChannelEnable(stream, 1);
    if (result != kPodOk)
      Log("switching stream " + std::to_string(stream) + " on again failed: " + PodResultText(result));
  }
}

// ---- commands

PodResult p5463::StreamChannelEnable(uint8_t stream, uint8_t enable) {
  if (!InRange(stream)) return kPodOutOfRange;
  return Query(kStreamChannelEnable, &stream, &enable);
}

PodResult p5463::DisconnectRFPod() { return Query(kDisconnectRFPod); }

PodResult p5463::SetVrefAdjust(uint8_t stream, uint8_t adjustment) {
  if (!InRange(stream)) return kPodOutOfRange;
  return Query(kSetVrefAdjust, &stream, &adjustment);
}

PodResult p5463::GetVrefAdjust(uint8_t stream, uint8_t* adjustment) {
  if (!InRange(stream)) return kPodOutOfRange;
  uint8_t value = 0;
  const PodResult result = Query(kGetVrefAdjust, &stream, &value);
  // On failure the caller's output is left untouched.
  if (result == kPodOk && adjustment) *adjustment = value;
  return result;
}

PodResult p5463::GetRFPodId(uint16_t* id) {
  uint16_t value = 0;
  const PodResult result = Query(kRFPodGetId, &value);
  if (result == kPodOk && id) *id = value;
  return result;
}

rf_stream_config_t p5463::ConfigForPod(uint8_t stream, uint16_t deviceType, uint16_t id, uint8_t type,
                                       uint16_t sampleRate, bool reported) {
  // Stream 6, for example, is on B with slot 2, and stream 1 is on A with slot 1.
  const bool onA = stream < 4;
  const char letter = onA ? 'A' : 'B';
  const int slot = onA ? stream : stream - 4;
  rf_stream_config_t c = rf_channel_default();
  // BIO pods: a reported rate of 4 gives 0.25 samples per second and 11 gives 10. For stream 5
  // with id 7, a reported pod is named "BIO 7 2" and a given one "BIO 7 5".
  if (RfIsBioPodType(deviceType)) {
    c = RfPodFamilyOfType(deviceType) == RfPodFamily::k5462 ? rf_channel_bio_5462() : rf_channel_bio_5461();
    // Reported: named by slot ("BIO 7 2"); given: by the stream number itself.
    c.name = "BIO " + std::to_string(id) + " " + std::to_string(reported ? slot + 1 : stream);
    // The pod counts seconds per sample; 11 is its code for 10 per second.
    if (sampleRate == 11)
      c.sample_rate = 10.0;
    else if (sampleRate != 0)
      c.sample_rate = 1.0 / sampleRate;
    else
      c.sample_rate = GetStreamConfig(stream).sample_rate;  // no rate: keep the stream's
  } else if (RfIsMultiChannelPodType(deviceType)) {
    // Multi-channel pods: wire types other than EEG, EMG and BIO keep the default record, and a
    // pod that is neither BIO nor multi-channel also keeps the default record. Only reported pods
    // are renamed: EMG in slot 2 and BIO in slot 3 get no number, so EMG on stream 6 is "EMGB".
    switch (type) {
      case kWireTypeEEG:
        c = rf_channel_eeg2();
        if (reported) c.name = StreamName("EEG", letter, slot + 1);
        break;
      case kWireTypeEMG:
        c = rf_channel_emg2();
        if (reported) c.name = StreamName("EMG", letter, slot == 2 ? 0 : slot + 1);
        break;
      case kWireTypeBIO:
        c = rf_channel_bio();
        if (reported) c.name = StreamName("BIO", letter, slot == 3 ? 0 : slot + 1);
        break;
      default: break;
    }
    // Here the wire rate is taken as given, and a rate of 0 keeps the stream's current rate.
    c.sample_rate = GetStreamConfig(stream).sample_rate;
    if (sampleRate != 0) c.sample_rate = sampleRate;
  }
  // Every record carries the pod's device type and id, which ReadAssignments hands to the decoder
  // to match packets to streams.
  c.device_type = deviceType;
  c.pod_id = id;
  return c;
}

PodResult p5463::GetStreamInfo(uint8_t stream, uint16_t* deviceType, uint16_t* id, uint8_t* type,
                               uint16_t* sampleRate) {
  if (!InRange(stream)) return kPodOutOfRange;
  uint16_t replyType = 0, replyId = 0, replyRate = 0;
  uint8_t replyKind = 0;
  const PodResult result = Query(kGetStreamInfo, &stream, &replyType, &replyId, &replyKind, &replyRate);
  // If the query fails, neither the outputs nor the stream's record change.
  if (result != kPodOk) return result;
  if (deviceType) *deviceType = replyType;
  if (id) *id = replyId;
  if (type) *type = replyKind;
  if (sampleRate) *sampleRate = replyRate;

  rf_stream_config_t c = ConfigForPod(stream, replyType, replyId, replyKind, replyRate, true);
  PodResult outcome = kPodOk;
  if (RfIsBioPodType(replyType)) {
    uint8_t adjustment = 0;
    outcome = GetVrefAdjust(stream, &adjustment);
    // The adjustment is in thousandths of a volt below 2.5, so an adjustment of 30 gives VRef+
    // 2.47.
    c.analog.vrefPlus = outcome == kPodOk ? 2.5 - adjustment / 1000.0 : 2.5;
    c.analog.Recalculate();
  }
  // The record is applied even if the adjustment read failed; that read's result is what the
  // caller gets.
  ApplyStreamConfig(stream, c);
  return outcome;
}

PodResult p5463::SetStreamInfo(uint8_t stream, uint16_t deviceType, uint16_t id, uint8_t type, uint16_t sampleRate) {
  if (!InRange(stream)) return kPodOutOfRange;
  const PodResult result = Query(kSetStreamInfo, &stream, &deviceType, &id, &type, &sampleRate);
  if (result != kPodOk) return result;
  // A given pod is named from the template records and by stream number, not by slot.
  ApplyStreamConfig(stream, ConfigForPod(stream, deviceType, id, type, sampleRate, false));
  return kPodOk;
}

// ---- local records

void p5463::ApplyStreamConfig(int stream, const rf_stream_config_t& config) {
  if (!InRange(stream)) return;
  // The stream takes its scaling before the record may match packets to it,
  // so that no sample of a newly assigned pod goes out with the old one.
  AnalogDataStream& s = *streams_[stream];
  s.SetName(config.name);
  s.SetType(config.enabled ? config.data_type : kRfDataTypeUnused);
  s.SetAnalogProperties(config.analog);
  s.SetUnits(config.units);
  s.SetSampleRate(config.sample_rate);
  // The lock covers only the table write; the stream setters above run before it is taken, so no
  // other lock is taken while it is held.
  cpMutexLocker lock(configLock_);
  streamConfigs_[stream] = config;
}

void p5463::SetStreamEnabled(int stream, bool enabled) {
  if (!InRange(stream)) return;
  int32_t type;
  {
    cpMutexLocker lock(configLock_);
    streamConfigs_[stream].enabled = enabled ? 1 : 0;
    // The type is read under the lock, but it is applied to the stream only after the lock is
    // released.
    type = enabled ? streamConfigs_[stream].data_type : kRfDataTypeUnused;
  }
  streams_[stream]->SetType(type);
}

void p5463::SetStreamName(int stream, const std::string& name) {
  if (!InRange(stream) || name.empty()) return;
  streams_[stream]->SetName(name);
  cpMutexLocker lock(configLock_);
  streamConfigs_[stream].name = name;
}

rf_stream_config_t p5463::GetStreamConfig(int stream) const {
  // A stream outside 0-7 gets a freshly initialized record, not the channel default.
  if (!InRange(stream)) return rf_stream_config_init();
  cpMutexLocker lock(configLock_);
  return streamConfigs_[stream];
}

AnalogDataStream* p5463::GetDataStream(int stream) const { return InRange(stream) ? streams_[stream].get() : nullptr; }

AnalogDataStream* p5463::GetSignalStream(int stream) const {
  return InRange(stream) ? signalStreams_[stream].get() : nullptr;
}

// ---- decoding, on the packet thread

void p5463::PacketCallback(PodEvent* event) {
  // Only successful events that carry a packet are decoded.
  if (!event || !event->packet || event->status != kPodOk) return;
  // The context is the receiver passed when the handler was registered, and it is unregistered
  // first thing in the destructor.
  if (auto* receiver = static_cast<p5463*>(event->GetContext())) receiver->OnPacket(*event->packet);
}

void p5463::OnPacket(const PodPacket& packet) { decoder_.Decode(packet, *this); }

void p5463::SetDecoderClockForTesting(RfSampleDecoder::Clock clock, void* context) {
  decoder_.SetClock(clock, context);
}

void p5463::ReadAssignments(std::array<RfStreamAssignment, 8>* assignments) {
  cpMutexLocker lock(configLock_);
  // A stream counts as active when its record's data type is not unused, whatever its enabled flag
  // says.
  for (size_t i = 0; i < streamConfigs_.size(); ++i) {
    const rf_stream_config_t& c = streamConfigs_[i];
    (*assignments)[i] = {c.device_type, c.pod_id, c.data_type != kRfDataTypeUnused};
  }
}

// The scaling comes from the data stream, which ApplyStreamConfig sets before the record is
// updated.
AnalogProperties p5463::GetScaling(int stream) { return streams_[stream]->GetAnalogProperties(); }

// The one value and event are reused for every sample; only the packet thread touches them.
void p5463::OnSample(int stream, double value) {
  dataValue_.SetValue(&value);
  dataEvent_.time_given = 0;
  // The channel carries the stream index 0-7, and time_given is cleared on each sample.
  dataEvent_.channel = stream;
  streams_[stream]->Notify(&dataEvent_);
}

void p5463::OnSignalStrength(int stream, double value) { signalStreams_[stream]->DeliverSamples(&value); }

// A keep-alive resets the watchdog's poke count, if the device has a watchdog.
void p5463::OnLinkAlive() {
  if (PodWatchDogThread* watchdog = GetWatchdog()) watchdog->pokeCount = 0;
}
