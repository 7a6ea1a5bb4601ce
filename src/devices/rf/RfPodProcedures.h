// The sequences of waiting calls the receiver's pod pages make, as
// procedures for a worker thread: the windows never wait for the receiver
// or a pod. Each returns a plain value the window shows once it is done; a
// failure comes back as the text to tell the user (empty: none), and each
// series stops at its first failure, as it always did.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/pod/PodResult.h"

class RfBioCommandSet;
class RfPodCommandSet;
class p5311_CommandSet;
class p5463;

// One command of a series: how to send it and what to tell when it fails.
struct RfStep {
  std::function<PodResult()> send;
  std::string failure;
};
// Sends each in turn, pausing after each; the failure of the first that
// fails (the rest are not sent), empty when all went.
std::string RunRfSteps(int pauseMs, const std::vector<RfStep>& steps);

// The pod's type and RF channel (wire band and channel), as a read-back asks them.
struct RfPodTypeAndChannel {
  std::optional<uint16_t> type;
  std::optional<uint8_t> band;
  std::optional<uint8_t> channel;
};

// A 5461 or 5462 pod read back; unset: not answered. Complete only when
// every query was answered (none is asked without a receiver).
struct RfBioPodReading {
  bool complete = false;
  double vref = 2.5;  // 2.5 V less the pod's correction, when read
  std::optional<double> bias1;
  std::optional<double> bias2;
  std::optional<bool> channel2;
  std::optional<uint16_t> id;
  std::optional<uint8_t> secondsPerSample;
  RfPodTypeAndChannel typeAndChannel;
};
RfBioPodReading ReadRfBioPod(RfBioCommandSet& set, int pauseMs);

// A 5311 or 5466 pod read back; what was not answered keeps its default.
struct Rf5311PodReading {
  bool complete = false;
  double bias = 0.6;
  uint16_t rate = 200;
  uint8_t configuration = 0;
  uint16_t id = 0;
  RfPodTypeAndChannel typeAndChannel;
};
Rf5311PodReading ReadRf5311Pod(p5311_CommandSet& set);

// What the receiver said of the pod in reach.
struct RfPodConnection {
  std::string failure;
  uint16_t type = 0;
  uint16_t id = 0;
};
// Disconnects, connects again and asks the pod's type and id (disconnecting
// after a failure past the connect).
RfPodConnection ConnectRfPod(p5463& receiver);
// The failure text when the receiver did not answer.
std::string DisconnectRfPod(p5463& receiver);

// Clears transceiver tr's four streams (pausing after each; a stream whose
// clear failed gets its configuration back), then sets its channel.
struct RfChannelChange {
  int failedStream = -1;  // the stream that could not be cleared
  bool set = false;       // the receiver took the channel
};
RfChannelChange SetRfTransceiverChannel(p5463& receiver, int tr, uint8_t channel, uint8_t bandCode, int clearMs);

// A 5461 or 5462 pod's configuration: its frequency, the reference
// adjustment and stream assignment of its stream (and of the next one for a
// second channel), read back at the end.
struct RfBioWrite {
  bool is5462 = false;
  int tr = 0;
  int slot = 0;
  uint8_t wireChannel = 0;
  uint8_t wireBand = 0;
  double vref = 2.5;
  uint8_t secondsPerSample = 1;
  uint16_t podType = 0;
  uint16_t podId = 0;
};
std::string WriteRfBioConfig(p5463& receiver, RfBioCommandSet& set, const RfBioWrite& write, int writeMs);

// A 5311 or 5466 pod's configuration: its frequency and the four streams of
// transceiver tr by the preset, each read back (the type and id reported
// are handed back).
struct Rf5311Write {
  int tr = 0;
  int preset = 0;
  uint16_t rate = 200;
  uint8_t wireChannel = 0;
  uint8_t wireBand = 0;
  uint16_t podType = 0;
  uint16_t podId = 0;
};
std::string WriteRf5311Config(p5463& receiver, p5311_CommandSet& set, Rf5311Write* write, int writeMs);
