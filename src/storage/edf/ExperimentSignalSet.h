// The signals of every experiment file, in file order:
//   "StartTime"        4 samples: the record's start, 8 little-endian bytes of
//                      whole seconds since 1970 (UTC)
//   "Gain"             1 sample (never written: 0)
//   "Score"            1 sample: the epoch's score code
//   one per channel    the acquisition unit's streams, sample rate x record duration
//   "EDF Annotations"  400 samples: 800 bytes of TALs, onsets in seconds from
//                      the start of their own record
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/edf/EDFDataRecord.h"
#include "storage/edf/EDFFile.h"

constexpr char kStartTimeSignalLabel[] = "StartTime";
constexpr char kGainSignalLabel[] = "Gain";
constexpr char kScoreSignalLabel[] = "Score";
constexpr char kAnnotationSignalLabel[] = "EDF Annotations";
constexpr int kStartTimeSamples = 4;
constexpr int kAnnotationSamples = 400;

// What the experiment file needs to know of one acquisition channel (one
// data stream of the acquisition unit).
struct ExperimentChannel {
  std::string name;          // the stream's name (UTF-8), e.g. "EEG1"
  std::string units;         // the stream's units (UTF-8), e.g. "uV"
  int adc_bits = 14;         // the stream's ADC bits (2 to 16)
  double sample_rate = 0.0;  // samples per second
  // The stream's conversion of an ADC code to volts.
  std::function<double(int code)> code_to_volts;
};

// Where the signals went in the file.
struct ExperimentSignalLayout {
  int start_time = -1;
  int gain = -1;
  int score = -1;
  std::vector<int> channels;         // signal index of each channel, in order
  std::vector<int> channel_samples;  // samples per record of each channel
  int annotations = -1;
};

// Adds the experiment's signals to a file just created (open for writing,
// no signals yet, its record duration set). The transducer of every signal
// is the acquisition unit's name. A channel gets digital limits
// -2^(bits-1) to 2^(bits-1) (kept within 16 bits), physical limits of its
// code-to-volts conversion of them in microvolts, and sample rate x record
// duration samples per record (truncated; at least 1 is required).
// False, with the reason in *error, when the set cannot be built; the file
// then holds whatever signals were added before the failure.
bool ExperimentSignalSet(EDFFile& file, const std::string& unit_name, const std::vector<ExperimentChannel>& channels,
                         ExperimentSignalLayout* layout, std::string* error = nullptr);

// The record's start as the "StartTime" signal carries it.
bool SetRecordStartStamp(EDFDataRecord& record, int start_time_signal, int64_t seconds);
bool GetRecordStartStamp(const EDFDataRecord& record, int start_time_signal, int64_t* seconds);
