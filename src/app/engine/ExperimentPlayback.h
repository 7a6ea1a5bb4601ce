// The playback of a recorded experiment, without a window: its EDF file,
// opened read-only and checked to be one of this program's experiment
// files, played 250 ms of recorded time per tick. Each tick draws the
// channels' samples up to the new position and gives the recorded score,
// which switches the deprivation motor on for the sleep scores ("non-rem",
// "REM" and "sleep"), so that the deprivation the animal received live is
// given again. After the last record it starts over at the first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "scoring/ScoreCode.h"
#include "storage/edf/EDFDataRecord.h"
#include "storage/edf/EDFFile.h"

inline constexpr int kPlaybackTickMs = 250;
// The channels are signals 3, 4 and 5 of an experiment file.
inline constexpr int kPlaybackFirstChannel = 3;
inline constexpr int kPlaybackChannels = 3;
inline constexpr int kExperimentSignalCount = 7;

// The motor follows a recorded score: on for 2 "non-rem", 3 "REM" and 6 "sleep".
inline bool PlaybackMotorOn(ScoreCode score) { return IsSleepScore(score); }
// The name the score read-out shows: "wake", "non-rem", "REM", "sleep";
// every other code "unknown".
const char* PlaybackScoreName(ScoreCode score);

// What one tick did.
struct PlaybackStep {
  int32_t record = 0;      // the record played
  bool newRecord = false;  // it began with this tick (the lines were cleared)
  ScoreCode score = kScoreUnscored;
  bool motorOn = false;
  double clockTime = 0.0;  // when the cursor's samples were recorded: seconds since 1970
};

class ExperimentPlayback {
 public:
  using Point = std::function<void(int channel, double seconds, double value)>;
  using Clear = std::function<void()>;

  // Opens the file read-only and checks it: an EDF file with at least seven
  // signals, the three channels (signals 3-5) with equal samples per record,
  // a "Score" signal, records of a duration above 0 and at least one record.
  // False, with a sentence for the user, otherwise (nothing stays open).
  bool Open(const std::string& path, std::string* message);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }
  const EDFFile& GetFile() const { return file_; }

  // Back to the start of the first record.
  void Rewind();
  // Advances kPlaybackTickMs: `clear` when a new record begins, `point` for
  // every sample up to the new position.
  PlaybackStep Tick(const Point& point, const Clear& clear);

  int32_t GetRecord() const { return record_; }
  int GetPositionMs() const { return positionMs_; }
  // The cursor's recorded time: seconds from the first record's start.
  double GetRecordedSeconds() const;
  // The first record's start (its "StartTime"), seconds since 1970.
  int64_t GetFirstRecordStart() const { return firstRecordStart_; }
  // When the cursor's samples were recorded, seconds since 1970: the played
  // record's own "StartTime" (the first record's start plus the records
  // before it when it has none) plus the position in it.
  double GetCursorClockTime() const;
  int GetSamplesPerRecord() const { return samplesPerRecord_; }
  double GetSamplePeriod() const { return samplePeriod_; }

 private:
  EDFFile file_;
  EDFDataRecord current_;
  int scoreSignal_ = -1;
  int samplesPerRecord_ = 0;
  double samplePeriod_ = 0.0;
  int recordMs_ = 0;
  int32_t record_ = 0;
  int positionMs_ = 0;
  int cursor_ = 0;  // the next sample of the record to draw
  int64_t firstRecordStart_ = 0;
  int startTimeSignal_ = -1;
  int64_t recordStart_ = 0;  // the played record's "StartTime"
};
