// The USB EEG/EMG acquisition unit (model 5730, pod device type 1), on an
// FTDI connection at 250,000 baud.
//
// Besides the pod commands it has its own (status, clock, configuration, TTL
// output, TTL input, TTL events) and publishes three analog streams, "EEG1",
// "EEG2" and "EMG", in microvolts ("uV"), fed from the unit's binary sample
// blocks: three signed little-endian 16-bit samples per six bytes, in channel
// order. Listeners get one notification per channel per sample time, always
// in the order EEG1, EEG2, EMG, each carrying the same event record (value in
// "Data", source the device, channel 0, 1 or 2). An empty or all-zero block
// means the unit was reset: the watchdog then reopens the link and
// RestoreState puts the configuration, TTL output and streaming back. A TTL
// input event (id 0x8001, two hex digits) becomes the annotation
// "TTL In = %d".
//
// The configuration fields start with defined defaults (gain codes 0,
// low-pass 0, 400 samples per second, TTL levels off) and are sent to the
// unit only once they hold the unit's values (a successful SetConfig or
// GetStatus). Failed queries leave them as they were, and the streams' rate
// changes only when the unit took the configuration.
//
// Threads: the command operations wait for replies and run on the caller's
// thread (never on this device's packet thread); the packet handler runs on
// the packet thread under the device mutex, with stream listeners and
// annotation callbacks inside it (they must not wait for a reply of this
// device: send "SetTTLOut" with SendTTLOut there).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/pod/PodDevice.h"
#include "core/pod/PodWriteAnswers.h"
#include "core/streams/AnalogDataStream.h"
#include "core/util/PlainMutex.h"
#include "core/util/cpMutex.h"
#include "core/variables/CoreVariable.h"

class Tamsel1740 : public PodDevice {
 public:
  static constexpr uint16_t kDeviceType = 1;
  static constexpr int kBaudRate = 250000;
  static constexpr uint16_t kSampleBlockId = 11;
  static constexpr uint16_t kTtlEventId = 0x8001;
  static constexpr int kChannels = 3;
  // The sample rates the unit takes, in samples per second.
  static constexpr std::array<int, 5> kSampleRates = {400, 600, 800, 1000, 2000};
  static bool IsSampleRate(long rate);
  // "400, 600, 800, 1000 or 2000".
  static std::string SampleRateList();
  // Gain factor of each gain code 0-7.
  static constexpr std::array<double, 8> kGainSteps = {1, 2, 4, 5, 8, 10, 16, 20};
  // The preamplifier's gain times the converter board's: 5078 at gain code 0.
  static constexpr double kDefaultGain = 5078.0;
  // The preamplifier's gain that kDefaultGain assumes.
  static constexpr double kDefaultPreampGain = 100.0;

  // The configuration as it travels on the wire.
  struct Configuration {
    uint16_t eegFilter = 0;  // EEG low-pass corner, hundredths of a hertz
    uint8_t eegGain = 0;     // gain code 0-7
    uint16_t emgFilter = 0;
    uint8_t emgGain = 0;
    uint16_t dataRate = 400;  // samples per second
    bool operator==(const Configuration&) const = default;
  };

  // Builds the device on the connection (owned from now; may be null).
  explicit Tamsel1740(std::unique_ptr<IOConnection> connection = nullptr);
  ~Tamsel1740() override;

  // "SetConfig"; on success keeps the values, sets the configured flag and
  // gives the three streams the new rate; on failure clears the flag.
  PodResult SetConfig(uint16_t eegLowpass, uint8_t eegGain, uint16_t emgLowpass, uint8_t emgGain,
                      uint16_t sampleFrequency);
  // "Status" into fifteen outputs (any may be null); on success keeps the
  // configuration and sets the configured flag, on failure clears it.
  PodResult GetStatus(uint8_t* second, uint8_t* minute, uint8_t* hour, uint8_t* day, uint8_t* month, uint8_t* year,
                      uint16_t* eegLowpass, uint8_t* eegGain, uint16_t* emgLowpass, uint8_t* emgGain,
                      uint16_t* sampleFrequency, uint8_t* adBits, uint8_t* versionMajor, uint8_t* versionMinor,
                      uint16_t* versionBuild);
  // GetStatus without the clock, converter and version fields.
  PodResult GetConfig(uint16_t* eegLowpass, uint8_t* eegGain, uint16_t* emgLowpass, uint8_t* emgGain,
                      uint16_t* sampleFrequency);
  // The TTL output. Every "SetTTLOut" goes out here, one at a time, and the
  // level is kept as the one wanted before it is sent (a send that fails
  // leaves it wanted, for RestoreState), so the kept level is always the
  // last one sent. A "SetTTLOut" is never resent: a resend could come after
  // a later level.
  //
  // Sends the level and waits for the unit's answer to it up to `waitMs`
  // (-1: one reply time-out): kPodOk when it came, kPodTimeout,
  // kPodNotConnected when the packet was not written, kPodWrongThread on the
  // packet thread (nothing sent), kPodReopened when the link was reopened
  // meanwhile, kPodCancelled when the calling thread's cancel token ended the
  // wait (the level is sent all the same). An answer to an earlier level
  // still on its way is not taken for this one's. A level without its
  // answer is marked as unconfirmed (MarkUnconfirmedSend), and so is one
  // the link did not carry: the restore sends it once the link is back.
  PodResult SetTTLOut(bool on, int waitMs = -1);
  // "SetTTLOut" without waiting for the reply (safe on the packet thread);
  // true when the packet was written.
  bool SendTTLOut(bool on);
  // "GetTTLOut" / "GetTTLIn": on success the caller's flag becomes reply
  // byte == 1 and so does the kept level (for the output: unless a level was
  // sent since the question, which is then the one wanted); on failure both
  // stay as they were.
  PodResult GetTTLOut(bool* on);
  PodResult GetTTLIn(bool* on);
  // "GetTTLOut" asked once and never resent, waiting up to `waitMs` (-1: one
  // reply time-out) for its answer (its own reply id). The unit carries out
  // its commands in the order they come, so the answer is the level after
  // every level sent before the question was taken or lost. Unlike
  // GetTTLOut it keeps nothing: the level a restore sends stays the one
  // wanted. On success the caller's flag becomes reply byte == 1.
  PodResult ReadTTLOut(bool* on, int waitMs = -1);
  // "EnableTTLEvents" (bit 0: rising input, bit 1: falling), marked as
  // unconfirmed without an answer, and its query.
  PodResult EnableTTLEvents(uint8_t mask);
  PodResult GetEnabledTTLEvents(uint8_t* mask);

  // Renames a channel stream (0 EEG1, 1 EEG2, 2 EMG); the device still finds
  // it under its first name. Out-of-range indexes do nothing / give "".
  void SetStreamName(int index, const std::string& name);
  std::string GetStreamName(int index) const;
  AnalogDataStream* GetChannelStream(int index) const;

  // The kept values (what the unit was last told or reported).
  Configuration GetKeptConfiguration() const;
  // The firmware version the last answered "Status" reported; none before.
  struct FirmwareVersion {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint16_t build = 0;
  };
  std::optional<FirmwareVersion> GetKeptFirmwareVersion() const;
  bool GetKeptTTLOut() const;
  bool GetKeptTTLIn() const;
  // True once the configuration holds the unit's values.
  bool HasConfiguration() const;
  // The gain of the preamplifier in front of the unit, which the unit cannot
  // report: whoever scales the streams keeps it here, so that a settings
  // panel the unit is handed to scales them with the same gain.
  double GetPreampGain() const;
  void SetPreampGain(double gain);

  // Microvolts of a raw sample on a channel at the stream's present scaling.
  double SampleToMicrovolts(int channel, int16_t raw) const;

  // ---- PodDevice
  // Reads configuration and TTL levels; results ignored (failures keep values).
  void ReadState() override;
  // The configuration (once it holds the unit's values), the TTL output and
  // the streaming state, in that order; results ignored. The TTL level is
  // the one wanted as it stands when it is sent: a level set while the
  // configuration went out is not undone. It counts as unconfirmed
  // (MarkUnconfirmedSend) once it went out, answered or not.
  void RestoreState() override;

 private:
  static void OnPacket(PodEvent* event);
  void HandlePacket(const PodPacket& packet);
  void HandleSampleBlock(const PodPacket& packet) JEX_REQUIRES(deviceMutex_);
  void HandleTtlEvent(const PodPacket& packet) JEX_REQUIRES(deviceMutex_);
  void KeepConfiguration(const Configuration& configuration);
  // Keeps the level as the one wanted, counts the write among those the
  // unit answers (`waited`: its ticket goes to the answers' Wait) and
  // writes it.
  bool WriteTtlLocked(bool on, bool waited, int answerWithinMs, PodWriteAnswers::Ticket* ticket)
      JEX_REQUIRES(ttlLock_);
  // Writes the level (none: the one wanted now) and waits for the answer
  // (`waitMs` -1: one reply time-out); with `markWritten` the level counts
  // as unconfirmed once written.
  PodResult WriteTtlAndWait(std::optional<bool> on, int waitMs = -1, bool markWritten = false);

  cpMutex deviceMutex_;  // held per packet and while the streams go away
  std::array<std::unique_ptr<AnalogDataStream>, kChannels> channels_;
  std::array<std::string, kChannels> firstNames_;
  CoreVariable data_;
  data_stream_event_t event_;                             // shared by every sample notification
  cpHighTime lastEeg1Time_ JEX_GUARDED_BY(deviceMutex_);  // stamp of the latest EEG1 sample

  // Bound into the parameter set; under fieldsMutex_ for this class's own use.
  mutable cpMutex fieldsMutex_;
  uint8_t eegGain_ JEX_GUARDED_BY(fieldsMutex_) = 0;
  uint16_t eegFilter_ JEX_GUARDED_BY(fieldsMutex_) = 0;
  uint8_t emgGain_ JEX_GUARDED_BY(fieldsMutex_) = 0;
  uint16_t emgFilter_ JEX_GUARDED_BY(fieldsMutex_) = 0;
  uint16_t dataRate_ JEX_GUARDED_BY(fieldsMutex_) = 400;
  bool ttlOut_ JEX_GUARDED_BY(fieldsMutex_) = false;
  bool ttlIn_ JEX_GUARDED_BY(fieldsMutex_) = false;
  bool hasConfiguration_ JEX_GUARDED_BY(fieldsMutex_) = false;
  uint64_t ttlSends_ JEX_GUARDED_BY(fieldsMutex_) = 0;  // "SetTTLOut" levels sent so far
  // Held from keeping a TTL level to writing it: the one writer of the output.
  PlainMutex ttlLock_;
  // The answers to "SetTTLOut", matched to the levels sent.
  PodWriteAnswers ttlAnswers_;
  std::optional<FirmwareVersion> firmware_ JEX_GUARDED_BY(fieldsMutex_);
  double preampGain_ JEX_GUARDED_BY(fieldsMutex_) = kDefaultPreampGain;
};
