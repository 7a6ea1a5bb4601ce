/*
 * Drives a three-channel recording unit over a packet protocol. The constructor registers the
 * command table, one analog stream per channel and configuration variables backed by fields, then
 * attaches the connection. Incoming packets go through OnPacket, which settles TTL-output answers,
 * and then HandlePacket, which decodes sample blocks and turns TTL events into annotations.
 * Settings are kept under fieldsMutex_ once answered. The TTL output level is kept as wanted,
 * counted in ttlSends_, and written under ttlLock_, with its answers tracked by ttlAnswers_.
 * ReadState and RestoreState read back, or send again, what is kept.
 */
#include "units/Tamsel1740.h"

#include <algorithm>
#include <cstdio>

#include "core/pod/PodBaseCommands.h"
#include "core/pod/PodWatchDogThread.h"
#include "core/variables/CoreType.h"

namespace {

const char* const kStatus = "Status";
const char* const kSetConfig = "SetConfig";
const char* const kSetTTLOut = "SetTTLOut";
const char* const kGetTTLOut = "GetTTLOut";
const char* const kGetTTLIn = "GetTTLIn";
const char* const kEnableTTLEvents = "EnableTTLEvents";
const char* const kGetEnabledTTLEvents = "GetEnabledTTLEvents";
// The same id names the command in the table and recognises its answer in OnPacket.
constexpr uint16_t kSetTTLOutId = 112;

const PodCommand* CommandTable(size_t* count) {
  static const PodCommand table[] = {
      PodCommand(kStatus, 5, "",
                 "uint8 second;uint8 minute;uint8 hour;uint8 day;uint8 month;uint8 year;uint16 eeg_lowpass;"
                 "uint8 eeg_gain;uint16 emg_lowpass;uint8 emg_gain;uint16 sample_frequency;uint8 ad_bits;"
                 "uint8 version_major;uint8 version_minor;uint16 version_build"),
      PodCommand("SetTime", 100, "uint8 second;uint8 minute;uint8 hour;uint8 day;uint8 month;uint8 year", ""),
      PodCommand(kSetConfig, 101,
                 "uint16 eeg_lowpass;uint8 eeg_gain;uint16 emg_lowpass;uint8 emg_gain;uint16 sample_frequency", ""),
      PodCommand(kSetTTLOut, kSetTTLOutId, "uint8 on", ""),
      PodCommand(kGetTTLOut, 113, "", "uint8 on"),
      PodCommand(kGetTTLIn, 114, "", "uint8 on"),
      PodCommand(kEnableTTLEvents, 115, "uint8 enable", ""),
      PodCommand(kGetEnabledTTLEvents, 116, "", "uint8 enable"),
  };
  *count = std::size(table);
  // The count comes from std::size, so it always matches the table.
  return table;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // Anything that is not a hex digit gives -1, which HandleTtlEvent rejects; 'b' gives 11.
  return -1;
}

template <typename T>
void Put(T* out, T value) {
  // Null outputs are skipped, so callers can ask for any subset; GetConfig passes null for most of
  // them.
  if (out) *out = value;
}

}  // namespace

Tamsel1740::Tamsel1740(std::unique_ptr<IOConnection> connection) : PodDevice("1740", false), data_("Data", "double") {
  data_stream_event_init(&event_, cpHighTime::Now());
  SetUnitName("5730");
  size_t count = 0;
  const PodCommand* table = CommandTable(&count);
  AddCommands(table, count);
  RegisterPacketCallback(kPodAnyId, &Tamsel1740::OnPacket, this);

  static const char* const kNames[kChannels] = {"EEG1", "EEG2", "EMG"};
  static const int32_t kTypes[kChannels] = {1, 1, 8};
  for (int c = 0; c < kChannels; ++c) {
    firstNames_[c] = kNames[c];
    channels_[c] = std::make_unique<AnalogDataStream>(kNames[c], "uV", CORE_TYPE_FLOAT, false, kTypes[c], 400, 14,
                                                      2.048, -2.048, kDefaultGain, 10.0);
    AddStream(channels_[c].get());
  }
  // One event object carries every sample: data_ as its value and this unit as its source.
  event_.value = &data_;
  event_.source = this;

  CoreVariableSet& parameters = GetConfiguration();
  // The variables point at the fields that KeepConfiguration and the TTL calls write under
  // fieldsMutex_.
  parameters.AddWithStorage("eeg_gain", "uint8", &eegGain_);
  parameters.AddWithStorage("eeg_filter", "uint16", &eegFilter_);
  parameters.AddWithStorage("emg_gain", "uint8", &emgGain_);
  parameters.AddWithStorage("emg_filter", "uint16", &emgFilter_);
  parameters.AddWithStorage("data_rate", "uint16", &dataRate_);
  parameters.AddWithStorage("ttl_out", "bool", &ttlOut_);
  parameters.AddWithStorage("ttl_in", "bool", &ttlIn_);

  SetDeviceType(kDeviceType);
  // The connection comes last, after the commands, streams and packet callback are in place.
  AttachConnection(std::move(connection));
}

Tamsel1740::~Tamsel1740() {
  // The handler goes first (waiting for a packet being handled).
  UnregisterPacketCallback(kPodAnyId, &Tamsel1740::OnPacket, this);
  DetachConnection();
  // Streams are removed under deviceMutex_, the lock HandlePacket holds while it uses them.
  cpMutexLocker lock(deviceMutex_);
  for (const std::string& name : firstNames_) RemoveStream(name);
  for (auto& channel : channels_) channel.reset();
  event_.value = nullptr;
  event_.source = nullptr;
}

// ---- commands

void Tamsel1740::KeepConfiguration(const Configuration& c) {
  cpMutexLocker lock(fieldsMutex_);
  eegFilter_ = c.eegFilter;
  eegGain_ = c.eegGain;
  emgFilter_ = c.emgFilter;
  emgGain_ = c.emgGain;
  dataRate_ = c.dataRate;
  // hasConfiguration_ decides whether RestoreState sends SetConfig.
  hasConfiguration_ = true;
}

PodResult Tamsel1740::SetConfig(uint16_t eegLowpass, uint8_t eegGain, uint16_t emgLowpass, uint8_t emgGain,
                                uint16_t sampleFrequency) {
  const PodResult result = Query(kSetConfig, &eegLowpass, &eegGain, &emgLowpass, &emgGain, &sampleFrequency);
  if (result != kPodOk) {
    // On failure the kept values stay as they were; only the configured flag drops.
    SetConfigured(false);
    return result;
  }
  KeepConfiguration({eegLowpass, eegGain, emgLowpass, emgGain, sampleFrequency});
  SetConfigured(true);
  // Every stream takes the new sample rate, but only once the unit has answered.
  for (auto& channel : channels_) channel->SetSampleRate(sampleFrequency);
  return result;
}

PodResult Tamsel1740::GetStatus(uint8_t* second, uint8_t* minute, uint8_t* hour, uint8_t* day, uint8_t* month,
                                uint8_t* year, uint16_t* eegLowpass, uint8_t* eegGain, uint16_t* emgLowpass,
                                uint8_t* emgGain, uint16_t* sampleFrequency, uint8_t* adBits, uint8_t* versionMajor,
                                uint8_t* versionMinor, uint16_t* versionBuild) {
  // Locals receive the reply, so every field is read even when the caller passes null.
  uint8_t clock[6] = {}, bits = 0, major = 0, minor = 0;
  uint16_t build = 0;
  Configuration c;
  const PodResult result =
      Query(kStatus, &clock[0], &clock[1], &clock[2], &clock[3], &clock[4], &clock[5], &c.eegFilter, &c.eegGain,
            &c.emgFilter, &c.emgGain, &c.dataRate, &bits, &major, &minor, &build);
  if (result != kPodOk) {
    SetConfigured(false);
    return result;
  }
  KeepConfiguration(c);
  SetConfigured(true);
  {
    cpMutexLocker lock(fieldsMutex_);
    // The firmware version is kept only from a Status reply.
    firmware_ = FirmwareVersion{major, minor, build};
  }
  Put(second, clock[0]);
  Put(minute, clock[1]);
  Put(hour, clock[2]);
  Put(day, clock[3]);
  Put(month, clock[4]);
  Put(year, clock[5]);
  Put(eegLowpass, c.eegFilter);
  Put(eegGain, c.eegGain);
  Put(emgLowpass, c.emgFilter);
  Put(emgGain, c.emgGain);
  Put(sampleFrequency, c.dataRate);
  Put(adBits, bits);
  Put(versionMajor, major);
  Put(versionMinor, minor);
  Put(versionBuild, build);
  return result;
}

PodResult Tamsel1740::GetConfig(uint16_t* eegLowpass, uint8_t* eegGain, uint16_t* emgLowpass, uint8_t* emgGain,
                                uint16_t* sampleFrequency) {
  // Because it goes through Status, it also updates the kept configuration and firmware version.
  return GetStatus(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, eegLowpass, eegGain, emgLowpass, emgGain,
                   sampleFrequency, nullptr, nullptr, nullptr, nullptr);
}

namespace {

// A setting that got no answer (or whose wait was cut short) may have
// reached the unit all the same: marked, so that it is read back.
PodResult MarkedUnlessAnswered(PodDevice& unit, PodResult result) {
  // Only a timeout or a cancel marks; other failures are returned unmarked.
  if (result == kPodTimeout || result == kPodCancelled) unit.MarkUnconfirmedSend();
  return result;
}

}  // namespace

PodResult Tamsel1740::SetTTLOut(bool on, int waitMs) {
  const PodResult result = WriteTtlAndWait(on, waitMs);
  // Kept as the one wanted, a level the cut link did not carry goes out
  // with the restore once the link is back: the unit may hold it then.
  if (result == kPodNotConnected) MarkUnconfirmedSend();
  return MarkedUnlessAnswered(*this, result);
}

PodResult Tamsel1740::GetTTLOut(bool* on) {
  uint64_t sent = 0;
  {
    cpMutexLocker lock(fieldsMutex_);
    // Snapshot of the send count, compared once the reply is in.
    sent = ttlSends_;
  }
  uint8_t level = 0;
  const PodResult result = Query(kGetTTLOut, &level);
  if (result == kPodOk) {
    cpMutexLocker lock(fieldsMutex_);
    // The answer may be older than a level sent meanwhile, which stays the one wanted.
    if (ttlSends_ == sent) ttlOut_ = level == 1;
    Put(on, level == 1);
  }
  return result;
}

PodResult Tamsel1740::ReadTTLOut(bool* on, int waitMs) {
  AsyncPod* engine = GetPacketEngine();
  if (!engine) return kPodNoEngine;
  uint8_t level = 0;
  // Never resent: a late answer to the first one could be taken for the repeat's, or for a later question's.
  const PodResult result = QueryOnce(waitMs < 0 ? engine->replyTimeout.load() : waitMs, kGetTTLOut, &level);
  // Unlike GetTTLOut, this leaves the kept level alone.
  if (result == kPodOk) Put(on, level == 1);
  return result;
}

PodResult Tamsel1740::GetTTLIn(bool* on) {
  uint8_t level = 0;
  const PodResult result = Query(kGetTTLIn, &level);
  if (result == kPodOk) {
    cpMutexLocker lock(fieldsMutex_);
    ttlIn_ = level == 1;
    Put(on, ttlIn_);
  }
  return result;
}

bool Tamsel1740::IsSampleRate(long rate) {
  return std::find(kSampleRates.begin(), kSampleRates.end(), rate) != kSampleRates.end();
}

std::string Tamsel1740::SampleRateList() {
  std::string list;
  for (size_t i = 0; i < kSampleRates.size(); ++i) {
    // Separators are ", " between rates and " or " before the last, so three rates read "a, b or
    // c"; a single rate stands alone.
    if (i > 0) list += i + 1 == kSampleRates.size() ? " or " : ", ";
    list += std::to_string(kSampleRates[i]);
  }
  return list;
}

bool Tamsel1740::SendTTLOut(bool on) {
  AsyncPod* engine = GetPacketEngine();
  // Without an engine the ticket gets a zero answer window.
  const int answerWithinMs = engine ? engine->replyTimeout.load() : 0;
  PlainLock lock(ttlLock_);
  // ttlLock_ keeps the kept level and the send count in the order the levels go out.
  return WriteTtlLocked(on, false, answerWithinMs, nullptr);
}

bool Tamsel1740::WriteTtlLocked(bool on, bool waited, int answerWithinMs, PodWriteAnswers::Ticket* ticket) {
  {
    cpMutexLocker lock(fieldsMutex_);
    // The level is kept as wanted even if the send then fails.
    ttlOut_ = on;
    ++ttlSends_;
  }
  // The ticket is taken before the send, so a quick answer can be matched to it; NotSent withdraws
  // it.
  const PodWriteAnswers::Ticket sent = ttlAnswers_.Sent(answerWithinMs, waited);
  const uint8_t level = on ? 1 : 0;
  if (!SendCommand(kSetTTLOut, &level)) {
    ttlAnswers_.NotSent(sent);
    return false;
  }
  if (ticket) *ticket = sent;
  return true;
}

PodResult Tamsel1740::WriteTtlAndWait(std::optional<bool> on, int waitMs, bool markWritten) {
  AsyncPod* engine = GetPacketEngine();
  if (!engine) return kPodNoEngine;
  // The answer comes on the packet thread: a wait there would never end.
  if (engine->IsCallingThread()) return kPodWrongThread;
  const int timeoutMs = waitMs < 0 ? engine->replyTimeout.load() : waitMs;
  PodWriteAnswers::Ticket ticket = 0;
  {
    // A cancel cuts the wait short, never the write: a level the
    // experiment's end sends must reach the unit whoever gives up waiting.
    PlainLock lock(ttlLock_);
    // With no level given, the kept one is written, as RestoreState does.
    if (!WriteTtlLocked(on ? *on : GetKeptTTLOut(), true, timeoutMs, &ticket)) return kPodNotConnected;
  }
  // Marked only now: a read-back started by an earlier packet must not
  // take this level as seen before the unit could hold it.
  if (markWritten) MarkUnconfirmedSend();
  // The wait runs after ttlLock_ is released, so another write can go meanwhile.
  return ttlAnswers_.Wait(ticket, timeoutMs, kSetTTLOutId, "the " + GetUnitName() + "'s answer to \"SetTTLOut\"");
}

PodResult Tamsel1740::EnableTTLEvents(uint8_t mask) {
  return MarkedUnlessAnswered(*this, Query(kEnableTTLEvents, &mask));
}

PodResult Tamsel1740::GetEnabledTTLEvents(uint8_t* mask) {
  uint8_t value = 0;
  const PodResult result = Query(kGetEnabledTTLEvents, &value);
  if (result == kPodOk) Put(mask, value);
  return result;
}

void Tamsel1740::SetStreamName(int index, const std::string& name) {
  if (AnalogDataStream* stream = GetChannelStream(index)) stream->SetName(name);
}

std::string Tamsel1740::GetStreamName(int index) const {
  AnalogDataStream* stream = GetChannelStream(index);
  return stream ? stream->GetName() : std::string();
}

AnalogDataStream* Tamsel1740::GetChannelStream(int index) const {
  // Out of range gives null, so GetStreamName returns empty and SampleToMicrovolts returns 0.
  return index >= 0 && index < kChannels ? channels_[static_cast<size_t>(index)].get() : nullptr;
}

Tamsel1740::Configuration Tamsel1740::GetKeptConfiguration() const {
  cpMutexLocker lock(fieldsMutex_);
  return {eegFilter_, eegGain_, emgFilter_, emgGain_, dataRate_};
}

std::optional<Tamsel1740::FirmwareVersion> Tamsel1740::GetKeptFirmwareVersion() const {
  cpMutexLocker lock(fieldsMutex_);
  return firmware_;
}

bool Tamsel1740::GetKeptTTLOut() const {
  cpMutexLocker lock(fieldsMutex_);
  return ttlOut_;
}

bool Tamsel1740::GetKeptTTLIn() const {
  cpMutexLocker lock(fieldsMutex_);
  return ttlIn_;
}

bool Tamsel1740::HasConfiguration() const {
  cpMutexLocker lock(fieldsMutex_);
  return hasConfiguration_;
}

double Tamsel1740::GetPreampGain() const {
  cpMutexLocker lock(fieldsMutex_);
  return preampGain_;
}

void Tamsel1740::SetPreampGain(double gain) {
  cpMutexLocker lock(fieldsMutex_);
  preampGain_ = gain;
}

double Tamsel1740::SampleToMicrovolts(int channel, int16_t raw) const {
  AnalogDataStream* stream = GetChannelStream(channel);
  // Scaled by 1e6 to match the streams' "uV" unit, as HandleSampleBlock does.
  return stream ? stream->GetAnalogProperties().CodeToValue(raw) * 1e6 : 0.0;
}

// ---- state

void Tamsel1740::ReadState() {
  // Each read updates the kept fields; their results are ignored.
  GetConfig(nullptr, nullptr, nullptr, nullptr, nullptr);
  GetTTLIn(nullptr);
  GetTTLOut(nullptr);
}

void Tamsel1740::RestoreState() {
  bool configured;
  Configuration c;
  {
    cpMutexLocker lock(fieldsMutex_);
    configured = hasConfiguration_;
    // Copied under the lock, so SetConfig, which waits for an answer, runs without holding it.
    c = {eegFilter_, eegGain_, emgFilter_, emgGain_, dataRate_};
  }
  if (configured) SetConfig(c.eegFilter, c.eegGain, c.emgFilter, c.emgGain, c.dataRate);
  // The level wanted now, not when the restore began: a pulse may have
  // ended while the configuration waited for its answer. Whatever its
  // answer, a window that showed the level the unit held before reads the
  // unit back (the level may be one the user asked for over the cut link).
  WriteTtlAndWait(std::nullopt, -1, true);
  // Streaming is sent again as it is now.
  SetStreaming(IsStreaming());
}

// ---- packets

void Tamsel1740::OnPacket(PodEvent* event) {
  auto* self = static_cast<Tamsel1740*>(event ? event->GetContext() : nullptr);
  if (!self || !event->packet) return;
  // The TTL answer tracker hears of a reopened link or a SetTTLOut answer before general handling.
  if (event->status == kPodReopened)
    self->ttlAnswers_.Reopened();
  else if (event->packet->id == kSetTTLOutId)
    self->ttlAnswers_.Answered();
  self->HandlePacket(*event->packet);
}

void Tamsel1740::HandlePacket(const PodPacket& packet) {
  cpMutexLocker lock(deviceMutex_);
  if (packet.id == kSampleBlockId)
    HandleSampleBlock(packet);
  else if (packet.id == kTtlEventId)
    HandleTtlEvent(packet);
}

void Tamsel1740::HandleSampleBlock(const PodPacket& packet) {
  const size_t length = packet.length;
  // A block must hold whole groups of 6 bytes, two per channel; any other length is dropped.
  if (length % 6 != 0) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(packet.text);
  bool allZero = true;
  for (size_t i = 0; i < length && allZero; ++i) allZero = bytes[i] == 0;
  PodWatchDogThread* watchdog = GetWatchdog();
  if (allZero) {
    // The unit was reset: the watchdog reconnects and restores it.
    if (watchdog) watchdog->resetFlag.store(true);
    return;
  }
  // The scaling of each channel, read once per block.
  AnalogProperties scaling[kChannels];
  for (int c = 0; c < kChannels; ++c) scaling[c] = channels_[c]->GetAnalogProperties();
  for (size_t group = 0; group < length; group += 6) {
    for (int c = 0; c < kChannels; ++c) {
      const size_t at = group + 2 * static_cast<size_t>(c);
      // Little-endian signed 16 bits: bytes 0x34 0x12 give 4660, and 0xFF 0xFF gives -1.
      const auto raw = static_cast<int16_t>(static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8));
      const double value = scaling[c].CodeToValue(raw) * 1e6;
      data_.SetValue(&value);
      event_.channel = c;
      channels_[c]->Notify(&event_);
      // The time of the last EEG1 sample stamps later TTL annotations.
      if (c == 0) lastEeg1Time_ = event_.time;
    }
  }
  // A block with data resets the watchdog's poke count.
  if (watchdog) watchdog->pokeCount.store(0);
}

void Tamsel1740::HandleTtlEvent(const PodPacket& packet) {
  if (packet.length < 2) return;
  // Two hex characters give the input value: "1F" gives 31, written as "TTL In = 31".
  const int high = HexDigit(packet.text[0]), low = HexDigit(packet.text[1]);
  if (high < 0 || low < 0) return;
  char text[32];
  std::snprintf(text, sizeof text, "TTL In = %d", high * 16 + low);
  // Until an EEG1 sample has been seen, the annotation is stamped with the current time.
  const cpHighTime time = lastEeg1Time_.GetSeconds() != 0 ? lastEeg1Time_ : cpHighTime::Now();
  AddAnnotation(text, -1, time);
}
