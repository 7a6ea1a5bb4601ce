// The high-voltage prototype pod (pod device type 16, "5900 Prototype"): it
// measures a small current against a bias voltage and drives a high-voltage
// stage (bias DAC, two pump DACs, high-voltage switches of both polarities,
// timed sample injection, a CMA pump and a solenoid). It streams "Bias
// Offset" (volts) and "Data" (nanoamperes) from its sample records.
//
// The bias and the two pumps are 16-bit DACs over -2.048 to +2.048 V
// (BiasDac.h).
//
// Threads: the operations wait for replies on the caller's thread (the
// panel's GUI thread); the packet handler decodes on the packet thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/pod/PodDevice.h"
#include "core/streams/AnalogDataStream.h"
#include "core/variables/CoreVariable.h"
#include "devices/preamp/p5900_RecordDecoder.h"

class p5900 : public PodDevice {
 public:
  static constexpr uint16_t kDeviceType = 16;
  // A prototype that streams ten records a second: it works at 19,200 baud.
  static constexpr int kBaudRate = 19200;
  static constexpr uint16_t kTtlReportId = 128;
  static constexpr uint32_t kMaxSampleRate = 2000;

  p5900();
  ~p5900() override;

  // ---- PodDevice
  // Restarts both streams' sample clocks; sends nothing.
  void RestoreState() override;
  bool IsReady() override { return true; }

  // ---- operations (each waits for the reply; the result of the query)
  // "SetDAC_CH" on channel 0 with the code of the bias plus the bias offset,
  // clamped to the DAC's range. On success the bias asked for (without the
  // offset) is kept as the last bias. A value that is not a number is
  // refused (kPodValueMismatch) without sending.
  PodResult SetBias(double volts);
  PodResult SetPump1DAC(uint16_t code);
  PodResult SetPump2DAC(uint16_t code);
  // Mode 0 (data) sends ground control 1, mode 1 (bias offset) sends 0; any
  // other mode is refused (kPodValueMismatch) without sending.
  PodResult SetGroundControl(uint8_t mode);
  // Annotates "Injected Sample: %d ms delay, %s On", then "InjectSample".
  PodResult InjectSample(uint16_t timeMs, bool positive);
  // Each annotates ("High Voltage %s" ...) before it sends.
  PodResult EnableHighVoltage(bool on);
  PodResult EnableHighVoltagePositive(bool on);
  PodResult EnableHighVoltageNegative(bool on);
  PodResult EnableCMAPump(bool on);
  PodResult EnableSolenoid(bool on);
  // The streams' rate (1-2000 Hz); the pod is not told. False otherwise.
  bool SetSampleRate(uint32_t rate);

  // The correction added to every bias, and the last bias accepted.
  double GetBiasOffset() const { return biasOffset_.load(); }
  void SetBiasOffset(double volts) { biasOffset_.store(volts); }
  double GetLastBias() const { return lastBias_.load(); }

  AnalogDataStream* GetBiasOffsetStream() const { return streams_[0].get(); }
  AnalogDataStream* GetDataStream() const { return streams_[1].get(); }

  static void PacketCallback(PodEvent* event);

 private:
  class RecordOutput;

  void InitCommands();
  void CreateStreams();
  void OnPacket(PodEvent* event);
  void Annotate(const std::string& text);
  PodResult Switch(const char* command, const char* annotation, bool on);

  std::array<std::unique_ptr<AnalogDataStream>, 2> streams_;
  std::atomic<double> biasOffset_{0.0};
  std::atomic<double> lastBias_{0.0};

  // The packet thread's own.
  p5900_RecordDecoder decoder_;
  CoreVariable value_;
  data_stream_event_t event_;
};
