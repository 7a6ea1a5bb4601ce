// The experiment file read back by our reader and by two third-party
// readers (MNE through /usr/bin/python3, and EDFlib when it is installed),
// for the tests that run a whole experiment.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "podsim/Hypnogram.h"
#include "scoring/ScoreCode.h"
#include "storage/edf/EDFFile.h"
#include "storage/edf/ExperimentSignalSet.h"
#include "support/TestPaths.h"

#ifdef JEX_HAVE_EDFLIB
#include <edflib.h>
#endif

namespace engine_test {

// Runs a command and gives its output lines; exit status in *status.
inline std::vector<std::string> RunLines(const std::string& command, int* status) {
  std::vector<std::string> lines;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return lines;
  }
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  const int result = pclose(pipe);
  *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return lines;
}

// Runs a script of this folder over the file with Debian's python3 (after
// `environment`, such as "TZ=UTC "); status 77 when MNE or python3 is missing.
inline std::vector<std::string> RunMneScript(const std::string& script, const std::string& path, int* status,
                                             const std::string& environment = "") {
  if (access("/usr/bin/python3", X_OK) != 0) {
    *status = 77;
    return {};
  }
  return RunLines(
      environment + "/usr/bin/python3 '" + jex::test::SourceDir() + "/tests/app/engine/" + script + "' '" + path + "'",
      status);
}

// The "Score" sample of every record, as our own reader sees it.
inline std::vector<int> ReadScores(const std::string& path) {
  std::vector<int> scores;
  EDFFile file;
  EXPECT_TRUE(file.Open(path, false)) << path;
  EDFDataRecord record = file.MakeRecord();
  const int score = file.FindSignal("Score");
  for (int k = 0; k < file.GetRecordCount(); ++k) {
    EXPECT_TRUE(file.ReadRecord(k, record));
    scores.push_back(record.GetDigital(score, 0));
  }
  return scores;
}

// MNE and EDFlib read the same scores as our reader (each is skipped with a
// note when it is not installed).
inline void ExpectThirdPartyReadersAgree(const std::string& path, const std::vector<int>& scores) {
  int status = 0;
  const std::vector<std::string> mne = RunMneScript("read_score_with_mne.py", path, &status);
  if (status == 77) {
    std::printf("MNE not checked: %s\n", mne.empty() ? "no python3" : mne.front().c_str());
  } else {
    ASSERT_EQ(status, 0) << (mne.empty() ? "" : mne.back());
    ASSERT_EQ(mne.size(), scores.size());
    for (size_t k = 0; k < scores.size(); ++k) EXPECT_EQ(std::stoi(mne[k]), scores[k]) << "record " << k;
  }
#ifdef JEX_HAVE_EDFLIB
  // EDFlib, a strict reader, accepts the header and the size and reads the same.
  edf_hdr_struct header{};
  ASSERT_EQ(edfopen_file_readonly(path.c_str(), &header, EDFLIB_DO_NOT_READ_ANNOTATIONS), 0)
      << "EDFlib refused the file: " << header.filetype;
  EXPECT_EQ(header.edfsignals, 7);
  const auto records = static_cast<int>(scores.size());
  EXPECT_EQ(header.datarecords_in_file, records);
  std::vector<int> digital(scores.size());
  ASSERT_EQ(edfread_digital_samples(header.handle, 2, records, digital.data()), records);
  for (size_t k = 0; k < scores.size(); ++k) EXPECT_EQ(digital[k], scores[k]) << "record " << k;
  edfclose_file(header.handle);
#else
  std::printf("EDFlib not checked: not installed\n");
#endif
}

// Local time is UTC while it lives: the header holds local time, and MNE
// reads it as UTC.
class TimeZoneUtc {
 public:
  TimeZoneUtc() {
    if (const char* zone = std::getenv("TZ")) old_ = zone;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~TimeZoneUtc() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  TimeZoneUtc(const TimeZoneUtc&) = delete;
  TimeZoneUtc& operator=(const TimeZoneUtc&) = delete;

 private:
  std::optional<std::string> old_;
};

// Record r's "StartTime" stamp, whole seconds since 1970.
inline int64_t RecordStamp(const std::string& path, int32_t r) {
  EDFFile file;
  EXPECT_TRUE(file.Open(path, false)) << path;
  EDFDataRecord record = file.MakeRecord();
  int64_t stamp = -1;
  EXPECT_TRUE(file.GetRecordCount() > r && file.ReadRecord(r, record) &&
              GetRecordStartStamp(record, file.FindSignal("StartTime"), &stamp));
  return stamp;
}
inline int64_t FirstRecordStamp(const std::string& path) { return RecordStamp(path, 0); }

// What MNE reads as the file's start ("meas_date", the first line: whole
// seconds since 1970) and its annotations ("<onset> <text>" lines), read in
// UTC. Empty, with a note, when MNE is not installed.
inline std::vector<std::string> ReadStartWithMne(const std::string& path) {
  int status = 0;
  const std::vector<std::string> lines = RunMneScript("read_start_with_mne.py", path, &status, "TZ=UTC ");
  if (status == 77) {
    std::printf("MNE not checked: %s\n", lines.empty() ? "no python3" : lines.front().c_str());
    return {};
  }
  EXPECT_EQ(status, 0) << (lines.empty() ? "" : lines.back());
  EXPECT_FALSE(lines.empty());
  return status == 0 ? lines : std::vector<std::string>{};
}

// Sleep against wake, epoch by epoch, for the first `epochs` records, as the
// emulated mouse truly slept. `firstEpoch` is the experiment's epoch (from 0)
// in the first record: "Record" may come after the first epoch ended. Each
// stage's first epoch mixes it with the one before (a 1 s ramp); the
// comparison leaves those out.
inline void ExpectScoresFollowTheMouse(podsim::Hypnogram& truth, const std::vector<int>& scores, int epochs,
                                       int64_t firstEpoch = 0) {
  ASSERT_GE(scores.size(), static_cast<size_t>(epochs));
  int compared = 0;
  for (int k = 0; k < epochs; ++k) {
    const auto epoch = static_cast<uint64_t>(firstEpoch + k);
    if (epoch == 0 || truth.BoutOfEpoch(epoch).firstEpoch == epoch) continue;
    const bool asleep = truth.StageOfEpoch(epoch) != podsim::SleepStage::kWake;
    const int score = scores[static_cast<size_t>(k)];
    EXPECT_EQ(IsSleepScore(static_cast<ScoreCode>(score)), asleep)
        << "record " << k << " (epoch " << epoch << ") scored " << score << ", truly "
        << podsim::SleepStageName(truth.StageOfEpoch(epoch));
    ++compared;
  }
  EXPECT_GE(compared, epochs / 2);
}

}  // namespace engine_test
