// The emulated wireless receiver (model 5463): device type 17 (NA band) or
// 25 (EU band), at 230,400 baud, with RF pods in the room.
//
// It answers its own commands from its table (transceiver channels, stream
// assignments, stream switches, reference adjustments, signal strengths,
// LCD) and relays the "RFPod_..." commands and the connected pod family's
// commands to the RF pod it is connected to ("ConnectRFPod" connects to the
// pod in reach). With no pod connected, relayed commands get no answer.
// Every pod keeps what was written to it, so it can be read back.
//
// Data: a pod is forwarded through a transceiver when it transmits on that
// transceiver's channel and one of the transceiver's streams is assigned to
// it (device type and id) and switched on. Its raw data packets (id 11)
// carry its known samples in its family's layout. While automatic
// transmission is on, each pod sends at its own rate and a keep-alive (id
// 118) goes out every second; tests leave it off and send units with
// Transmit. Packets can be lost or swapped on request.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ftdi/EmulatedDevices.h"
#include "podsim/EmulatedPod.h"
#include "podsim/EmulatedRfPod.h"

namespace podsim {

class EmulatedReceiver {
 public:
  static constexpr int kBaudRate = 230400;
  static constexpr unsigned kKeepAliveId = 118;

  // The receiver's record of one stream.
  struct Stream {
    uint16_t deviceType = 0;
    uint16_t id = 0;
    uint8_t type = 0;  // 1 EEG, 2 EMG, 3 BIO
    uint16_t sampleRate = 1;
    bool enabled = false;
    uint8_t vrefAdjust = 0;
    bool operator==(const Stream&) const = default;
  };
  // A transceiver's RF channel: channel number and band code.
  struct Tuning {
    uint8_t channel = 0;
    uint8_t band = 0;
    bool operator==(const Tuning&) const = default;
  };

  // 17 (NA) or 25 (EU); no pods yet, both transceivers on the band's first
  // channel, no streams assigned, automatic transmission off.
  explicit EmulatedReceiver(uint16_t deviceType);
  ~EmulatedReceiver();
  EmulatedReceiver(const EmulatedReceiver&) = delete;
  EmulatedReceiver& operator=(const EmulatedReceiver&) = delete;

  EmulatedPod& GetPod() { return *pod_; }
  const std::shared_ptr<EmulatedPod>& GetPodPointer() const { return pod_; }
  uint16_t GetDeviceType() const { return deviceType_; }

  // ---- RF pods
  // Adds a pod; its index. The first pod added is in reach.
  int AddRfPod(const EmulatedRfPod& pod);
  EmulatedRfPod GetRfPod(int index) const;
  void SetRfPod(int index, const EmulatedRfPod& pod);
  int GetRfPodCount() const;
  // The pod "ConnectRFPod" reaches (-1: none); the connected one (-1: none).
  void SetPodInReach(int index);
  int GetConnectedPod() const;

  // ---- the receiver's state
  Stream GetStream(int stream) const;
  void SetStream(int stream, const Stream& record);
  Tuning GetTuning(int transceiver) const;
  void SetTuning(int transceiver, const Tuning& tuning);
  // What "GetRSSIA"/"GetRSSIB" report: the strength on the channel.
  void SetChannelStrength(int transceiver, uint8_t strength);
  bool IsLcdOn() const;
  // Whether a band code and channel are valid for this receiver's band.
  bool IsValidChannel(uint8_t channel, uint8_t band) const;

  // ---- data
  void SetAutoTransmit(bool on);
  // Units carried by each packet (1 by default).
  void SetUnitsPerPacket(int units);
  // The next n packets are lost (their sequence numbers still pass).
  void DropPackets(int n);
  // The next packet is held back and goes out after the one that follows it.
  void SwapNextPackets();
  // The pod restarts its numbering (as after a reset of its own): its next
  // packet carries `sequence`.
  void RestartSequence(int pod, uint8_t sequence);
  // Sends `units` units of the pod now, in packets of the set size, when the
  // receiver forwards it; the packets made (lost ones included).
  int Transmit(int pod, int units);
  uint64_t PacketsSent() const;

 private:
  struct State;

  void InstallCommands();
  void InstallRelay();
  // Packets for the pod's next `units` units (under the state lock); the
  // pod's counters advance even when it is not forwarded.
  std::vector<std::string> MakePackets(int pod, int units);
  void Send(std::vector<std::string> packets);
  void Run();

  const uint16_t deviceType_;
  std::shared_ptr<State> state_;
  std::shared_ptr<EmulatedPod> pod_;

  std::mutex runMutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread worker_;
};

// An emulated FTDI device with the receiver behind it at 230,400 baud; the
// device keeps the receiver alive.
std::shared_ptr<jex::ftdi::emulation::EmulatedPeer> MakeEmulatedReceiverPeer(
    std::shared_ptr<EmulatedReceiver> receiver);
std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> AddEmulatedReceiverDevice(
    std::shared_ptr<EmulatedReceiver> receiver, const std::string& serialNumber,
    const std::string& description = "5463");

// A receiver with a pod of each family in the room, for trying the program:
// a 5311 (id 11) on A's channel assigned to streams 0-3, a two-channel 5462
// (id 12) on B's channel on streams 4 and 5, a 5461 (id 13) on B's channel on
// stream 6, and a 5466 (id 14) assigned to no stream. Pods of the receiver's
// band; automatic transmission on; the 5462 is in reach.
std::shared_ptr<EmulatedReceiver> MakeDemoReceiver(bool eu);

}  // namespace podsim
