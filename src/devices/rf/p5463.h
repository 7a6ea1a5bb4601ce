// The wireless receiver (model 5463): a pod with two RF transceivers, A and
// B, each tuned to one RF channel. RF pods (5461, 5462, 5311, 5466) transmit
// their samples to a transceiver; the receiver forwards them as raw data
// packets and relays commands from the computer to the RF pod it is
// connected to ("ConnectRFPod").
//
// Device type 17 works in the NA band, 25 in the EU band. It works at
// 230,400 baud (eight streams of fast RF pods do not fit a slower line).
//
// Streams: eight data streams (0-3 fed through A, 4-7 through B), first
// registered as "Stream_0" ... "Stream_7" and then configured "UNUSED", and
// eight signal-strength streams, one beside each data stream, all named
// "stream"; the controller keeps only the last of them registered (the
// others are reached through GetSignalStream). Each data stream has a stream
// configuration (rf_stream_config_t) saying which RF pod feeds it and how its
// samples are named, typed and scaled; the decoder (RfSampleDecoder.h) turns
// the raw data packets into samples of the streams.
//
// Results: every operation that talks to the receiver or an RF pod returns
// the pod layer's PodResult (a stream outside 0-7 is kPodOutOfRange, and
// nothing is sent); local look-ups and changes of the tables and stream
// records never fail the device: a value outside them is ignored or given
// a default, false or null, as each function says, with outputs untouched;
// the decoder sorts each packet into an Outcome.
//
// Threads. The operations that send a command wait for the reply and run on
// the GUI thread (the watchdog runs RestoreState on its own). The decoder runs
// on the packet thread and reads the stream configurations through
// configLock_, which guards them and nothing else: no other lock is taken
// while it is held. Listeners of the data streams run on the packet thread
// and must not wait for a reply of this device.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/pod/PodDevice.h"
#include "core/streams/AnalogDataStream.h"
#include "core/util/cpMutex.h"
#include "core/variables/CoreVariable.h"
#include "devices/rf/RfSampleDecoder.h"
#include "devices/rf/RfStreamConfig.h"

class p5463 : public PodDevice, private RfSampleSink {
 public:
  static constexpr int kStreamCount = 8;
  static constexpr int kBaudRate = 230400;
  // Stream-information types on the wire (not the data-type codes).
  static constexpr uint8_t kWireTypeEEG = 1;
  static constexpr uint8_t kWireTypeEMG = 2;
  static constexpr uint8_t kWireTypeBIO = 3;

  // Builds the receiver of that device type (17 or 25) without a connection.
  explicit p5463(uint16_t deviceType);
  // Stops the packet handling and the watchdog, switches every stream off
  // on the receiver without waiting for the answers, then lets the
  // connection and the streams go.
  ~p5463() override;

  // ---- PodDevice
  // Reads the receiver's assignment of each stream (GetStreamInfo 0-7);
  // failures are written to the run log.
  void ReadState() override;
  // Switches the enabled streams on again; failures are written to the log.
  void RestoreState() override;
  // The receiver has no serial number of its own to write or read.
  bool ProgramSerialNumber(uint32_t) override { return false; }
  bool ReadSerialNumber(uint32_t*) override { return false; }
  bool IsReady() override { return true; }

  // ---- the receiver's commands; each waits for the reply and returns its
  // result (kPodOk success). Streams above 7 are refused with kPodOutOfRange
  // and nothing is sent.
  PodResult StreamChannelEnable(uint8_t stream, uint8_t enable);
  PodResult DisconnectRFPod();
  // "GetStreamInfo"; on success the outputs are filled (any may be null)
  // and the stream is configured for the pod reported. A BIO pod's stream
  // also reads its reference adjustment, whose result is then returned (the
  // stream is configured with VRef+ 2.5 when it failed). A pod reporting a
  // sample rate of 0 leaves the stream at the rate it had.
  PodResult GetStreamInfo(uint8_t stream, uint16_t* deviceType, uint16_t* id, uint8_t* type, uint16_t* sampleRate);
  // "SetStreamInfo"; on success the stream is configured for the pod given.
  PodResult SetStreamInfo(uint8_t stream, uint16_t deviceType, uint16_t id, uint8_t type, uint16_t sampleRate);
  PodResult SetVrefAdjust(uint8_t stream, uint8_t adjustment);
  PodResult GetVrefAdjust(uint8_t stream, uint8_t* adjustment);
  // "RFPod_GetId": the id of the RF pod the receiver is connected to.
  PodResult GetRFPodId(uint16_t* id);

  // ---- local changes of the stream records (nothing is sent); streams
  // outside 0-7 are ignored.
  // The record becomes the configuration; the data stream takes its name,
  // type (its data type when enabled, else 5), scaling, units and rate.
  void ApplyStreamConfig(int stream, const rf_stream_config_t& config);
  void SetStreamEnabled(int stream, bool enabled);
  // An empty name changes nothing.
  void SetStreamName(int stream, const std::string& name);

  // A copy of a stream's record (the default record for a stream outside 0-7).
  rf_stream_config_t GetStreamConfig(int stream) const;
  AnalogDataStream* GetDataStream(int stream) const;
  AnalogDataStream* GetSignalStream(int stream) const;

  // The packet handler registered for every id; it decodes raw data and
  // keep-alive packets (see RfSampleDecoder.h).
  static void PacketCallback(PodEvent* event);
  void OnPacket(const PodPacket& packet);

  // Replaces the decoder's clock (baseline periods); call before packets arrive.
  void SetDecoderClockForTesting(RfSampleDecoder::Clock clock, void* context);
  const RfSampleDecoder& GetDecoderForTesting() const { return decoder_; }

  // The receiver's command table (its own commands and the relay commands).
  static const std::vector<PodCommand>& CommandTable();

 private:
  // RfSampleSink, on the packet thread.
  void ReadAssignments(std::array<RfStreamAssignment, 8>* assignments) override;
  AnalogProperties GetScaling(int stream) override;
  void OnSample(int stream, double value) override;
  void OnSignalStrength(int stream, double value) override;
  void OnLinkAlive() override;

  void CreateStreams();
  // The record of a pod reported by or given to the stream information.
  rf_stream_config_t ConfigForPod(uint8_t stream, uint16_t deviceType, uint16_t id, uint8_t type, uint16_t sampleRate,
                                  bool reported);
  void Log(const std::string& text) const;

  std::array<std::unique_ptr<AnalogDataStream>, kStreamCount> streams_;
  std::array<std::unique_ptr<AnalogDataStream>, kStreamCount> signalStreams_;
  std::array<std::string, kStreamCount> registeredNames_;

  mutable cpMutex configLock_;
  std::array<rf_stream_config_t, kStreamCount> streamConfigs_ JEX_GUARDED_BY(configLock_);

  // The packet thread's own.
  RfSampleDecoder decoder_;
  CoreVariable dataValue_;
  data_stream_event_t dataEvent_;
};
