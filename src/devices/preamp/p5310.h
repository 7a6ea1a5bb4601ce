// The four-channel preamplifier (pod device type 8, "5310").
//
// It keeps one current configuration that mirrors what the unit last
// accepted, picks a preset from the head-stage's identification reading
// ("GetADC"), turns the unit's sample blocks into one averaged, scaled value
// per channel at each channel's desired rate ("EEG1", "EEG2", "EMG", "BIO"
// until a configuration renames them), reports TTL input changes and the
// unit's resets as annotations, and applies the configuration again when the
// watchdog restores the link.
//
// The bias of a channel is a voltage applied to an electrode: every code
// sent is the code of the value asked for, clamped to the DAC's range, and a
// setting enters the configuration only once the unit has accepted it. The
// operations that send return the first failure (kPodOk when every command
// was answered); a channel above 3 is refused with kPodValueMismatch.
//
// Threads: the operations wait for replies on the caller's thread (the GUI,
// or the watchdog for RestoreState), never on the packet thread. The packet
// handler reads what it needs of the configuration once per block under the
// configuration lock; callers never hold that lock while a stream notifies.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/pod/PodDevice.h"
#include "core/streams/AnalogDataStream.h"
#include "core/util/ThreadAnnotations.h"
#include "core/util/cpMutex.h"
#include "core/variables/CoreVariable.h"
#include "devices/preamp/p5310_BlockDecoder.h"
#include "devices/preamp/p5310_config.h"

class p5310 : public PodDevice {
 public:
  static constexpr uint16_t kDeviceType = 8;
  // The unit streams up to four channels at 2000 Hz: it works at 250,000 baud.
  static constexpr int kBaudRate = 250000;
  static constexpr int kChannels = 4;
  static constexpr uint16_t kTtl1ReportId = 128;
  static constexpr uint16_t kTtl2ReportId = 133;
  // The gain of the unit's amplifier ahead of the preamp gain: with a high
  // pass, and without one (high-pass index 3).
  static constexpr double kBaseGain = 49.259;
  static constexpr double kDcGain = 1.589;

  p5310();
  ~p5310() override;

  // ---- PodDevice
  // Asks the head-stage's identification ("GetADC") and applies its preset;
  // when the unit does not answer, the configuration is kept and the run log
  // says so.
  void ReadState() override;
  // Applies the current configuration again, then streaming as it was.
  void RestoreState() override;
  bool IsReady() override { return true; }

  // ---- configuration
  // Sends the configuration's sample rate and its four channels (21 awaited
  // commands); each field enters the current configuration once the unit
  // took it (name, unit, type and the fields no command carries at once).
  PodResult ApplyConfig(const p5310_config_t& config);
  p5310_config_t GetConfig() const;
  void GetConfig(p5310_config_t* out) const;
  // Reads the configuration back from the unit: the preset of its
  // identification (the current one kept when it does not answer), then
  // rate, bias, DC type, filters and gain of each channel. Sets the
  // read-back flag.
  PodResult ReadConfig();
  bool IsReadBack() const { return readBack_.load(); }

  // ---- channels (0-3)
  // kPodValueMismatch for a channel above 3, the output untouched.
  PodResult GetChannel(p5310_channel_t* out, uint8_t channel);
  // Sends every setting of the record (bias, DC type, high pass, low pass,
  // gain) even after a failure, applies the rest locally, and returns the
  // first failure.
  PodResult SetChannel(uint8_t channel, const p5310_channel_t& record);
  // "SetSampleRate"; the rate and the streams' rates change once the unit
  // took it. A rate of 0 is refused (kPodValueMismatch) without sending.
  PodResult SetSampleRate(uint16_t rate);
  PodResult GetSampleRate(uint16_t* rate);
  // False for a channel above 3 or an index above 4.
  bool SetDesiredSampleRate(uint8_t channel, uint8_t index);
  // Index fields outside their tables (high pass above 3, DC type above 1)
  // are refused without sending (kPodValueMismatch).
  PodResult SetHighPass(uint8_t channel, uint8_t index);
  PodResult GetHighPass(uint8_t channel, uint8_t* index);
  PodResult SetDCType(uint8_t channel, uint8_t type);
  // The corner in hundredths of a hertz.
  PodResult SetLowPass(uint8_t channel, uint32_t hundredths);
  PodResult SetGain(uint8_t channel, uint8_t gain);
  PodResult GetGain(uint8_t channel, uint8_t* gain);
  // Sends the DAC code of the voltage, clamped to the DAC's range; a value
  // that is not a number is refused (kPodValueMismatch).
  PodResult SetBias(uint8_t channel, double volts);
  // On success the channel's bias becomes the code's voltage.
  PodResult SetDAC_CH(uint8_t channel, uint16_t code);
  // No command: the stream's scaling. False for a channel above 3 or a gain
  // that is not a positive number.
  bool SetPreampGain(uint8_t channel, double gain);
  void SetChannelName(uint8_t channel, const std::string& name);
  void SetChannelUnit(uint8_t channel, const std::string& unit);
  // The offset subtracted from the channel's values (no command).
  void SetPreampOffset(uint8_t channel, float offset);
  float GetPreampOffset(uint8_t channel) const;

  // ---- offsets: 16 values, channel-major, high-pass index minor. Written
  // only when the unit answered.
  PodResult MeasureOffsets(int16_t out[16]);
  // Also keeps them as the channels' zero offsets.
  PodResult GetOffsets(int16_t out[16]);

  // ---- other commands
  PodResult GetGroundControl(bool* on);
  PodResult EnableDAC_AC(uint8_t channel, bool enable);
  PodResult GetEnableDAC_AC(uint8_t channel, bool* enabled);

  // ---- streams and conversions
  AnalogDataStream* GetChannelStream(int channel) const;
  // The stream whose latest sample time stamps the TTL annotations.
  int GetReferenceStream() const { return reference_.load(); }
  uint32_t GetSerialNumber() const;
  // The rate the unit really runs at for a system rate (500 Hz is 499.56 Hz).
  static double ActualSampleRate(uint16_t rate);
  // A low-pass corner in the hundredths of a hertz the unit is sent:
  // rounded to nearest, 0 for a corner that is not a positive number.
  static uint32_t LowPassHundredths(double hertz);
  // The DAC code of a voltage, clamped to 0..65535; and back.
  static uint16_t BiasToCode(double volts);
  static double CodeToBias(uint16_t code);
  // The stream gain of a channel: preamp gain x 49.259, or x 1.589 without a
  // high pass.
  static double StreamGain(const p5310_channel_t& channel);

  // The packet handler registered for every id (context: the device).
  static void PacketCallback(PodEvent* event);

 private:
  class SampleOutput;

  void InitCommands();
  void CreateStreams();
  void AddParameters();
  void OnPacket(PodEvent* event);
  void HandleBlock(const PodPacket& packet);
  // "TTL1 In = %d" or "TTL2 In = %d".
  void HandleTtlReport(const PodPacket& packet, int line);
  p5310_block_settings_t BlockSettings() const;
  // Gives the channel's stream its gain or rate from the configuration.
  void UpdateStreamGain(uint8_t channel);
  void UpdateStreamRate(uint8_t channel);
  void ApplyReferenceRule(uint8_t channel, uint16_t index);
  // Stores a value the unit took into the channel's record (channels 0-3
  // only), and gives the stream its gain again when it depends on the field.
  template <typename T>
  void Keep(uint8_t channel, T p5310_channel_t::*field, T value, bool regain) {
    if (!ValidChannel(channel)) return;
    {
      cpMutexLocker lock(configLock_);
      config_.channels[channel].*field = value;
    }
    if (regain) UpdateStreamGain(channel);
  }
  static bool ValidChannel(uint8_t channel) { return channel < kChannels; }

  // Guards the configuration, the serial number and the bound parameters.
  mutable cpMutex configLock_;
  uint32_t serialNumber_ JEX_GUARDED_BY(configLock_) = 0;
  p5310_config_t config_ JEX_GUARDED_BY(configLock_);
  std::atomic<bool> readBack_{false};
  std::atomic<int> reference_{0};

  std::array<std::unique_ptr<AnalogDataStream>, kChannels> streams_;
  std::array<std::string, kChannels> firstNames_;

  // The packet thread's own.
  p5310_BlockDecoder decoder_;
  CoreVariable value_;
  data_stream_event_t event_;
  std::array<cpHighTime, kChannels> latestTimes_;
};
