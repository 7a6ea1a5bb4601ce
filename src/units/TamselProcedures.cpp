/*
 * Runs the settings panel's waiting sequences against a Tamsel1740 and returns plain values. The
 * two readers fill a TamselReading, and any query that did not return kPodOk leaves its field
 * unset. ApplyTamselSettings checks the gain codes and sends the configuration. Only once the unit
 * took it does it scale the three streams and keep the preamplifier gain. Every call here waits
 * for replies.
 */
#include "units/TamselProcedures.h"

#include "core/streams/AnalogDataStream.h"
#include "units/Tamsel1740.h"

// Each query here runs whatever the one before it returned, so a failed status does not stop the
// TTL queries.
TamselReading ReadTamsel(Tamsel1740& unit, bool stopStreaming, bool ttl) {
  TamselReading reading;
  if (stopStreaming) unit.SetStreaming(false);
  TamselReading::Status status;
  // The nulls skip the clock and converter-bits outputs. On success GetStatus also keeps the
  // configuration inside the unit object.
  if (unit.GetStatus(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status.eegLowpass, &status.eegGain,
                     &status.emgLowpass, &status.emgGain, &status.rate, nullptr, &status.major, &status.minor,
                     &status.build) == kPodOk)
    reading.status = status;
  if (!ttl) return reading;
  uint8_t events = 0;
  if (unit.GetEnabledTTLEvents(&events) == kPodOk) reading.ttlEvents = events;
  bool out = false;
  if (unit.GetTTLOut(&out) == kPodOk) reading.ttlOut = out;
  return reading;
}

TamselReading ReadTamselTtl(Tamsel1740& unit) {
  TamselReading reading;
  uint8_t events = 0;
  // The output is not asked once the event query goes unanswered, so a unit that is still silent
  // costs one time-out only.
  if (unit.GetEnabledTTLEvents(&events) != kPodOk) return reading;
  reading.ttlEvents = events;
  bool out = false;
  if (unit.GetTTLOut(&out) == kPodOk) reading.ttlOut = out;
  return reading;
}

PodResult ApplyTamselSettings(Tamsel1740& unit, const TamselSettings& settings) {
  // Gain codes index kGainSteps below, so a code past its last entry is refused before anything is
  // sent.
  if (settings.eegGain >= Tamsel1740::kGainSteps.size() || settings.emgGain >= Tamsel1740::kGainSteps.size())
    return kPodValueMismatch;
  const PodResult result =
      unit.SetConfig(settings.eegLowpass, settings.eegGain, settings.emgLowpass, settings.emgGain, settings.rate);
  if (result != kPodOk) return result;
  // The unit has given its streams the new rate; their scaling is the panel's.
  for (int c = 0; c < Tamsel1740::kChannels; ++c) {
    // Channels 0 and 1 (EEG1, EEG2) take the EEG code and channel 2 (EMG) the EMG code. Example:
    // code 2 (factor 4), preamp 100 and board 50.78 give 4 × 100 × 50.78 = 20312.
    const uint8_t code = c == 2 ? settings.emgGain : settings.eegGain;
    unit.GetChannelStream(c)->SetGain(Tamsel1740::kGainSteps[code] * settings.preampGain * settings.boardGain);
  }
  // Kept after the streams are scaled, so the gain read back matches the one the streams were
  // given.
  unit.SetPreampGain(settings.preampGain);
  return kPodOk;
}
