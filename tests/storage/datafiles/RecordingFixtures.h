// Recordings of every format the readers open, written through the system's
// own writers with a known ramp in every channel: the application's EDF
// file, a generic EDF file, a chunk directory and a container. Shared by the
// reader tests and the readers benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/util/cpHighTime.h"
#include "storage/container/chunk_file.h"

namespace recording_fixture {

const cpHighTime kStart(1300000000, 0.0);
inline constexpr float kAnnotationSeconds = 2.25f;
const std::vector<std::string> kChannels = {"EEG1", "EEG2", "EMG"};

// Sample s of channel c: a ramp that repeats every 8000 samples, offset per channel.
inline double RampValue(int channel, int64_t sample) {
  return static_cast<double>(sample % 8000 + 2000 * channel - 6000);
}

struct Recording {
  std::string path;
  int seconds = 0;
  double rate = 0;  // samples per second of every channel
};

// The application's layout through its own signal set: StartTime, Gain,
// Score, EEG1, EEG2, EMG and the annotation signal, records of
// record_seconds stamped kStart + r x record_seconds. Channel c's sample s
// has the 14-bit code ApplicationCode(c, s); each record carries the
// annotation "record r" at 0.5 s lasting kAnnotationSeconds. False, with the reason, on error.
bool WriteApplicationEdf(const std::string& path, int seconds, double rate, double record_seconds, std::string* error);
// The same with one record per stamp (seconds since 1970), as a recording
// that was paused or whose clock was set meanwhile has them.
bool WriteApplicationEdfStamped(const std::string& path, const std::vector<int64_t>& stamps, double rate,
                                double record_seconds, std::string* error);
inline int ApplicationCode(int channel, int64_t sample) {
  return static_cast<int>(sample % 8000) - 4000 + 50 * channel;
}
// The physical values the application file holds for channel c, samples 0..count-1.
std::vector<double> ApplicationValues(const std::string& path, int channel, int64_t count);

// EEG1, EEG2, EMG with 1-second records, physical range = digital range, so
// values are the ramp exactly.
bool WriteGenericEdf(const std::string& path, int seconds, double rate, std::string* error);

// A folder with "experiment.db3" (experiment "dir exp", channels EEG1, EEG2,
// EMG of type 1, a channel "Marks" of type 4 between them) and one chunk file
// per channel ("<name>.data") holding the ramp at the given rate.
bool WriteChunkDirectory(const std::string& folder, int seconds, double rate, std::string* error);
// One such chunk file, of channel c's ramp, in blocks of block_size bytes.
bool WriteChunkFile(const std::string& path, int channel, int seconds, double rate, std::string* error,
                    uint32_t block_size = kChunkDefaultBlockSize);

// A container with the same database (file names "EEG1", "EEG2", "EMG") and
// one chunk stream per channel. A database page size (512 to 65536) other
// than 0 makes the database smaller than SQLite's usual.
bool WriteContainer(const std::string& path, int seconds, double rate, uint32_t payload, std::string* error,
                    int database_page_size = 0);
// A container holding a chunk directory's streams byte for byte (its
// "<name>.data" as the inner file "<name>"), with the rows WriteContainer
// writes for that length and rate.
bool PackContainer(const std::string& folder, const std::string& path, uint32_t payload, int seconds, double rate,
                   std::string* error);

// All bytes of a file, or of every file under a folder (names included).
std::string Fingerprint(const std::string& path);

}  // namespace recording_fixture
