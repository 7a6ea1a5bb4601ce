/*
 * Adds the experiment file's signals to an empty writable EDFFile in a fixed order: three
 * bookkeeping signals, one per channel, then annotations. Each signal's index is noted in an
 * ExperimentSignalLayout, which reaches the caller only when every add succeeds. The stamp helpers
 * carry a 64-bit seconds value as the raw bytes of the StartTime signal's four 16-bit samples.
 */
#include "storage/edf/ExperimentSignalSet.h"

#include <cmath>
#include <cstring>

#include "core/util/TextFormat.h"

namespace {

// error may be null; the result is false either way.
bool Refuse(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

bool Add(EDFFile& file, const EDFSignal& signal, int* index, std::string* error) {
  if (!file.AddSignal(signal)) return Refuse(error, file.GetLastError());
  *index = file.GetSignalCount() - 1;
  return true;
}

}  // namespace

bool ExperimentSignalSet(EDFFile& file, const std::string& unit_name, const std::vector<ExperimentChannel>& channels,
                         ExperimentSignalLayout* layout, std::string* error) {
  ExperimentSignalLayout result;
  // Requiring no signals yet is what makes the layout's indexes come out as the fixed sequence.
  if (!file.IsWritable() || file.GetSignalCount() != 0 || file.GetRecordCount() != 0) {
    return Refuse(error, "The experiment's signals need a new, empty EDF file.");
  }
  const double duration = file.GetRecordDuration();
  // Samples per record depend on the duration, so it must already be set; !(> 0) also refuses NaN.
  if (!(duration > 0)) return Refuse(error, "The EDF file has no record duration.");

  // Evaluation stops at the first failing add, and the signals added before it stay in the file.
  if (!Add(file, EDFSignal(kStartTimeSignalLabel, unit_name, "s", 0.0f, 1.0f, -32768, 32767, "", kStartTimeSamples),
           &result.start_time, error) ||
      !Add(file, EDFSignal(kGainSignalLabel, unit_name, "", 1.0f, 20.0f, 1, 20, "", 1), &result.gain, error) ||
      !Add(file, EDFSignal(kScoreSignalLabel, unit_name, "", 0.0f, 255.0f, 0, 255, "", 1), &result.score, error)) {
    return false;
  }
  for (const ExperimentChannel& channel : channels) {
    // Limiting bits to 2 to 16 keeps the shift below and the digital limits within int16.
    if (channel.adc_bits < 2 || channel.adc_bits > 16) {
      return Refuse(error, jex::text::Format("Channel %s has %d ADC bits; 2 to 16 are possible.", channel.name.c_str(),
                                             channel.adc_bits));
    }
    if (!channel.code_to_volts) return Refuse(error, "Channel " + channel.name + " has no code-to-value conversion.");
    // 0.7 s x 10 Hz is 6.9999999999 in binary: it must still give 7 samples.
    const double samples = std::floor(channel.sample_rate * duration + 1e-6);
    // For example, 0.5 Hz in a 1 s record gives floor(0.5) = 0 and is refused; NaN fails the >= 1
    // test too.
    if (!(samples >= 1) || samples > kEdfMaxRecords) {
      return Refuse(error, jex::text::Format("Channel %s at %g samples per second gives no whole sample in a "
                                             "record of %g seconds.",
                                             channel.name.c_str(), channel.sample_rate, duration));
    }
    // 14 bits gives -8192 to 8192; 16 bits gives half = 32768, so the maximum is held at 32767.
    const int half = 1 << (channel.adc_bits - 1);
    const auto digital_min = static_cast<int16_t>(-half);
    const auto digital_max = static_cast<int16_t>(std::min(half, 32767));
    // The physical limits are the volts of the two digital limits in microvolts, so each digital
    // step keeps the channel's own conversion.
    const auto physical_min = static_cast<float>(channel.code_to_volts(digital_min) * 1e6);
    const auto physical_max = static_cast<float>(channel.code_to_volts(digital_max) * 1e6);
    EDFSignal signal(channel.name, unit_name, channel.units, physical_min, physical_max, digital_min, digital_max,
                     "none", static_cast<int32_t>(samples));
    int index = -1;
    if (!Add(file, signal, &index, error)) return false;
    result.channels.push_back(index);
    result.channel_samples.push_back(static_cast<int>(samples));
  }
  if (!Add(file, EDFSignal(kAnnotationSignalLabel, unit_name, "", 0.0f, 1.0f, 0, 1, "", kAnnotationSamples),
           &result.annotations, error)) {
    return false;
  }
  // The layout is written only on success, so a failed call leaves the caller's layout untouched.
  if (layout) *layout = result;
  return true;
}

bool SetRecordStartStamp(EDFDataRecord& record, int start_time_signal, int64_t seconds) {
  // A signal index whose sample count is not four is refused before anything is written.
  if (record.GetSamplesPerRecord(start_time_signal) != kStartTimeSamples) return false;
  int16_t samples[kStartTimeSamples];
  std::memcpy(samples, &seconds, sizeof seconds);  // little-endian, as the file stores it
  return record.SetSignalSamples(start_time_signal, samples);
}

bool GetRecordStartStamp(const EDFDataRecord& record, int start_time_signal, int64_t* seconds) {
  int16_t samples[kStartTimeSamples];
  // The size check comes first, so the fixed four-sample buffer is never asked to hold more.
  if (record.GetSamplesPerRecord(start_time_signal) != kStartTimeSamples ||
      !record.GetSignalSamples(start_time_signal, samples)) {
    return false;
  }
  std::memcpy(seconds, samples, sizeof *seconds);
  return true;
}
