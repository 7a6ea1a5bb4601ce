/*
 * Runs the multi-step exchanges with the wireless receiver and its pods: connecting, reading a
 * pod's settings back, retuning a transceiver and writing a pod's stream configuration. Each
 * procedure issues its queries in a fixed order and turns the first failure into the text handed
 * back, and some failures also drop the RF pod connection. Read-backs thread one ReadBack through
 * every query, so the result records whether all of them were answered. The write procedures set
 * the pod's frequency before touching any stream.
 */
#include "devices/rf/RfPodProcedures.h"

#include <cmath>

#include "core/pod/PodCancel.h"
#include "devices/rf/RfPodCommandSets.h"
#include "devices/rf/RfStreamConfig.h"
#include "devices/rf/p5463.h"

namespace {

constexpr double kVrefTop = 2.5;
constexpr const char* kNoBaseStation = "Error: Disconnecting:  Unable to communicate with base station.";
constexpr const char* kStreamInfoFailed = "Unable to set stream info.  Check connection.";
constexpr const char* kNoReadBack = "Unable to read stream info back.  Check connection.";

// Whether every query of a read-back was answered (none is asked detached).
class ReadBack {
 public:
  // Starts incomplete when there is no receiver, so a detached read-back can never report complete
  // even though no query is recorded.
  explicit ReadBack(bool attached) : complete_(attached) {}
  bool Took(PodResult result) {
    // Once false it stays false; a later success does not restore it.
    complete_ = complete_ && result == kPodOk;
    return result == kPodOk;
  }
  bool Complete() const { return complete_; }

 private:
  bool complete_;
};

RfPodTypeAndChannel ReadTypeAndChannel(const RfPodCommandSet& set, ReadBack& read) {
  RfPodTypeAndChannel found;
  // Without a receiver nothing is asked and all three fields stay unset.
  if (!set.receiver) return found;
  uint16_t type = 0;
  uint8_t band = 0, channel = 0;
  // The type comes from the receiver's own unprefixed command, while the frequency is asked under
  // the family's name, such as "5462_GetFreq", which replies band then channel.
  if (read.Took(set.receiver->Query("RFPod_DevType", &type))) found.type = type;
  if (read.Took(set.receiver->Query(set.Name("GetFreq"), &band, &channel))) {
    found.band = band;
    found.channel = channel;
  }
  return found;
}

// The reference adjustment of a reference voltage: millivolts below 2.5 V,
// to the nearest one, as the byte it travels in.
uint8_t Adjustment(double vref) {
  // Worked values: 2.45 V gives 50; 2.6 V gives -100, clamped to 0; 2.0 V gives 500, clamped to
  // 255.
  const long millivolts = std::lround((kVrefTop - vref) * 1000.0);
  return static_cast<uint8_t>(millivolts < 0 ? 0 : (millivolts > 255 ? 255 : millivolts));
}

}  // namespace

std::string RunRfSteps(int pauseMs, const std::vector<RfStep>& steps) {
  for (const RfStep& step : steps) {
    const PodResult result = step.send();
    // The pause comes before the result is checked, so even the failing step is followed by one.
    PodPause(pauseMs);
    if (result != kPodOk) return step.failure;
  }
  return {};
}

RfBioPodReading ReadRfBioPod(RfBioCommandSet& set, int pauseMs) {
  RfBioPodReading reading;
  p5463* receiver = set.receiver;
  ReadBack read(receiver != nullptr);
  uint8_t correction = 0;
  if (receiver && read.Took(receiver->Query(set.Name("GetVrefCorrection"), &correction)))
    reading.vref = kVrefTop - correction / 1000.0;
  // Only this first query is followed by a pause; the later ones are sent back to back.
  PodPause(pauseMs);
  double bias1 = 0, bias2 = 0;
  // GetBias and GetChannel2 check the binding themselves and return kPodNoEngine when unbound,
  // which Took records as a failure.
  if (read.Took(set.GetBias(&bias1, &bias2))) {
    reading.bias1 = bias1;
    reading.bias2 = bias2;
  }
  bool channel2 = false;
  if (read.Took(set.GetChannel2(&channel2))) reading.channel2 = channel2;
  if (receiver) {
    uint16_t id = 0;
    uint8_t samples = 0;
    if (read.Took(receiver->Query("RFPod_GetId", &id))) reading.id = id;
    if (read.Took(receiver->Query(set.Name("GetSecondsPerSample"), &samples))) reading.secondsPerSample = samples;
  }
  reading.typeAndChannel = ReadTypeAndChannel(set, read);
  reading.complete = read.Complete();
  return reading;
}

Rf5311PodReading ReadRf5311Pod(p5311_CommandSet& set) {
  Rf5311PodReading reading;
  p5463* receiver = set.receiver;
  ReadBack read(receiver != nullptr);
  // GetBias writes reading.bias only on success, so an unanswered bias keeps the 0.6 default.
  read.Took(set.GetBias(&reading.bias));
  if (receiver) {
    read.Took(receiver->Query("5311_GetSampleRate", &reading.rate));
    read.Took(receiver->Query("5311_GetConfig", &reading.configuration));
    read.Took(receiver->Query("RFPod_GetId", &reading.id));
  }
  reading.typeAndChannel = ReadTypeAndChannel(set, read);
  reading.complete = read.Complete();
  return reading;
}

RfPodConnection ConnectRfPod(p5463& receiver) {
  RfPodConnection connection;
  auto fail = [&](const char* failure, bool disconnect) {
    connection.failure = failure;
    if (disconnect) receiver.DisconnectRFPod();
    return connection;
  };
  // Each attempt begins with a disconnect. Failures up to and including the connect return without
  // a second disconnect, while failures after the connect disconnect before returning.
  if (receiver.DisconnectRFPod() != kPodOk) return fail(kNoBaseStation, false);
  if (receiver.Query("ConnectRFPod") != kPodOk)
    return fail("Error: Connecting:  Unable to communicate with base station.", false);
  if (receiver.Query("RFPod_DevType", &connection.type) != kPodOk)
    return fail("Error: Unable to get device type.  Check connection.", true);
  if (receiver.GetRFPodId(&connection.id) != kPodOk)
    return fail("Unable to retrieve device id.  Check connection.", true);
  return connection;
}

std::string DisconnectRfPod(p5463& receiver) {
  return receiver.DisconnectRFPod() == kPodOk ? std::string() : std::string(kNoBaseStation);
}

RfChannelChange SetRfTransceiverChannel(p5463& receiver, int tr, uint8_t channel, uint8_t bandCode, int clearMs) {
  RfChannelChange change;
  // Covers streams 4 tr to 4 tr + 3: transceiver 1 clears streams 4, 5, 6 and 7.
  for (int stream = 4 * tr; stream < 4 * tr + 4; ++stream) {
    const rf_stream_config_t before = receiver.GetStreamConfig(stream);
    // The local configuration is reset before the receiver is told to clear the stream, which is
    // why the saved copy is needed to bring it back on failure.
    receiver.ApplyStreamConfig(stream, rf_channel_default());
    const PodResult result = receiver.SetStreamInfo(static_cast<uint8_t>(stream), 0, 0, 0, 1);
    PodPause(clearMs);
    if (result != kPodOk) {
      // Only the failing stream is restored; streams cleared before it stay cleared, and the
      // channel is not changed.
      receiver.ApplyStreamConfig(stream, before);
      change.failedStream = stream;
      return change;
    }
  }
  uint8_t transceiver = static_cast<uint8_t>(tr);
  // Uses the receiver's own unprefixed SetFreq, which takes the transceiver number ahead of the
  // channel and band code.
  change.set = receiver.Query("SetFreq", &transceiver, &channel, &bandCode) == kPodOk;
  return change;
}

std::string WriteRfBioConfig(p5463& receiver, RfBioCommandSet& set, const RfBioWrite& write, int writeMs) {
  bool channel2 = false;
  // The pod's channel count is asked first because it decides whether a second stream is written.
  if (set.GetChannel2(&channel2) != kPodOk) {
    receiver.DisconnectRFPod();
    return "Unable to set Channel 2.  Check connection.";
  }
  // The second channel goes on the next stream of the same transceiver, and
  // the decoder takes two-channel packets on even streams only.
  if (channel2 && write.slot % 2 != 0)
    return "A pod with two channels goes on stream 1 or 3 (its second channel takes the next one); "
           "nothing was written.";
  // With an even slot and a second channel, the pair lands on slot and slot + 1 of the same
  // transceiver: tr 1, slot 2 uses streams 6 and 7.
  const int stream = write.slot + 4 * write.tr;
  if (set.SetFreq(write.wireChannel, write.wireBand) != kPodOk) {
    receiver.DisconnectRFPod();
    return write.is5462 ? "Unable to set Frequency.  Check connection." : "Unable to set frequency.  Check connection.";
  }
  const uint8_t adjustment = Adjustment(write.vref);
  rf_stream_config_t built = rf_stream_config_init();
  built.analog.vrefPlus = write.vref;
  built.analog.Recalculate();
  const char* vrefFailure =
      write.is5462 ? "Unable to set Vref adjust.  Check connection." : "Unable to set VRef Adjust.  Check connection.";

  PodResult result = receiver.SetVrefAdjust(static_cast<uint8_t>(stream), adjustment);
  PodPause(writeMs);
  if (result != kPodOk) {
    // Only the 5461 path drops the pod connection on this failure; the 5462 path returns with it
    // still connected.
    if (!write.is5462) receiver.DisconnectRFPod();
    return vrefFailure;
  }
  result = receiver.SetStreamInfo(static_cast<uint8_t>(stream), write.podType, write.podId, p5463::kWireTypeBIO,
                                  write.secondsPerSample);
  PodPause(writeMs);
  if (result != kPodOk) return kStreamInfoFailed;
  // built carries the requested reference voltage and a name such as "BIO 12 2", and it is applied
  // only to the second stream.
  if (channel2) {
    const int stream2 = stream + 1;
    built.name = "BIO " + std::to_string(write.podId) + " 2";
    receiver.ApplyStreamConfig(stream2, built);
    result = receiver.SetStreamInfo(static_cast<uint8_t>(stream2), write.podType, write.podId, p5463::kWireTypeBIO,
                                    write.secondsPerSample);
    PodPause(writeMs);
    if (result != kPodOk) return kStreamInfoFailed;
    // For the second stream the stream info is set before the reference adjustment, the reverse of
    // the first stream's order.
    result = receiver.SetVrefAdjust(static_cast<uint8_t>(stream2), adjustment);
    PodPause(writeMs);
    if (result != kPodOk) return vrefFailure;
  }
  // The receiver's records take the adjustment just written.
  for (int s = stream; s <= stream + (channel2 ? 1 : 0); ++s)
    if (receiver.GetStreamInfo(static_cast<uint8_t>(s), nullptr, nullptr, nullptr, nullptr) != kPodOk)
      return kNoReadBack;
  return {};
}

std::string WriteRf5311Config(p5463& receiver, p5311_CommandSet& set, Rf5311Write* write, int writeMs) {
  // Checked before anything is sent, so a bad preset, or a tr other than 0 or 1, leaves the pod
  // and receiver as they were.
  if (write->preset < 0 || write->preset >= kRfPodPresetCount || write->tr < 0 || write->tr > 1)
    return "Choose a receiver and a configuration first; nothing was written.";
  const int first = 4 * write->tr;
  if (set.SetFreq(write->wireChannel, write->wireBand) != kPodOk) {
    receiver.DisconnectRFPod();
    return "Unable to set frequency.  Check connection.";
  }
  // A copy of the preset; each of its four configurations is copied again below and changed only
  // locally before being applied.
  const rf_pod_preset_t chosen = rf_pod_presets()[static_cast<size_t>(write->preset)];
  for (int k = 0; k < 4; ++k) {
    rf_stream_config_t c = chosen.configs[static_cast<size_t>(k)];
    uint8_t type = 0;
    uint16_t sent = write->rate;
    switch (c.data_type) {
      case kRfDataTypeEEG: type = p5463::kWireTypeEEG; break;
      case kRfDataTypeBIO:
        type = p5463::kWireTypeBIO;
        // BIO streams are always sent a rate of 1, whatever write->rate holds; a data type outside
        // the three cases goes out as type 0 with the requested rate.
        sent = 1;
        break;
      case kRfDataTypeEMG: type = p5463::kWireTypeEMG; break;
      default: break;
    }
    c.sample_rate = sent;
    const auto stream = static_cast<uint8_t>(first + k);
    receiver.ApplyStreamConfig(stream, c);
    PodResult result = receiver.SetStreamInfo(stream, write->podType, write->podId, type, sent);
    PodPause(writeMs);
    if (result != kPodOk) return kStreamInfoFailed;
    uint16_t reportedType = 0, reportedId = 0;
    result = receiver.GetStreamInfo(stream, &reportedType, &reportedId, nullptr, nullptr);
    PodPause(writeMs);
    if (result != kPodOk) return kNoReadBack;
    // The reported values replace write's own, so each later stream is sent the type and id the
    // receiver reported for the stream before it, and the caller gets back the last stream's
    // values.
    write->podType = reportedType;
    write->podId = reportedId;
  }
  return {};
}
