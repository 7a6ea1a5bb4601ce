// An experiment file as the application writes it, with samples and
// annotations that tests can predict.
#pragma once

#include <string>
#include <vector>

#include "storage/edf/EDFFile.h"
#include "storage/edf/ExperimentSignalSet.h"

namespace edf_test {

constexpr double kVoltsPerCode = 4.9232e-8;  // the acquisition unit's default scaling
constexpr int64_t kFirstStamp = 1300000000;  // 2011-03-13

// EEG1, EEG2 and EMG at the given rate, 14 bits, in microvolts.
std::vector<ExperimentChannel> UnitChannels(double rate);

// The digital code stored for channel c, record r, sample j (covers -8192..8192).
int16_t ExpectedCode(int channel, int record, int sample);

// The annotations of record r (onsets from the record's start).
std::vector<std::pair<float, std::string>> ExpectedAnnotations(int record);

// Creates the file at path with the seven-signal set and the given record
// duration; the layout goes to *layout. False, with the reason, on error.
bool CreateExperimentFile(EDFFile& file, const std::string& path, double duration, double rate,
                          ExperimentSignalLayout* layout, std::string* error);

// Fills the record for record index r: stamp, score r % 4, channel codes,
// annotations; Gain stays 0.
void FillRecord(EDFDataRecord& record, const ExperimentSignalLayout& layout, int r);

// Checks a record read back against FillRecord's content (gtest assertions).
void ExpectRecord(const EDFDataRecord& record, const ExperimentSignalLayout& layout, int r);

// The whole content of a file (empty when it cannot be read).
std::string ReadFileBytes(const std::string& path);

}  // namespace edf_test
