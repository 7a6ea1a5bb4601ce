/*
 * Plays back a recorded experiment file. Open accepts a file only when it has the experiment's
 * signals, three playback channels with equal samples per record, a score signal, a positive
 * finite record duration and at least one readable record; it then rewinds to the first record.
 * Each Tick moves the position one tick on, turning to the next record (and back to the first
 * after the last) once past the record's length. It hands the new samples to the point callback
 * and returns the record's score and the motor decision that score gives.
 */
#include "app/engine/ExperimentPlayback.h"

#include <cmath>

#include "storage/edf/ExperimentSignalSet.h"

// Codes other than the four named scores read as "unknown" and never reach score_code_name.
const char* PlaybackScoreName(ScoreCode score) {
  switch (score) {
    case kScoreWake:
    case kScoreNonRem:
    case kScoreRem:
    case kScoreSleep: return score_code_name(score);
    default: return "unknown";
  }
}

bool ExperimentPlayback::Open(const std::string& path, std::string* message) {
  // Closing first means a refused open leaves no earlier file behind; refuse also closes the new
  // file and always returns false.
  Close();
  auto refuse = [&](const std::string& why) {
    file_.Close();
    if (message) *message = path + " cannot be played back: " + why;
    return false;
  };
  if (!file_.Open(path, false)) return refuse(file_.GetLastError());
  if (file_.GetSignalCount() < kExperimentSignalCount) {
    return refuse("it has " + std::to_string(file_.GetSignalCount()) + " signals, an experiment file at least " +
                  std::to_string(kExperimentSignalCount) + ".");
  }
  // The first playback channel sets the samples per record that the other channels must match.
  const int samples = file_.GetSignal(kPlaybackFirstChannel).GetSamplesPerRecord();
  for (int c = 1; c < kPlaybackChannels; ++c) {
    if (file_.GetSignal(kPlaybackFirstChannel + c).GetSamplesPerRecord() != samples) {
      return refuse("its three channels (signals 4 to 6) differ in samples per record.");
    }
  }
  if (samples <= 0) return refuse("its channels hold no samples.");
  scoreSignal_ = file_.FindSignal(kScoreSignalLabel);
  if (scoreSignal_ < 0) return refuse("it has no \"Score\" signal.");
  const double duration = file_.GetRecordDuration();
  if (!(duration > 0.0) || !std::isfinite(duration)) return refuse("its records have no duration.");
  if (file_.GetRecordCount() <= 0) return refuse("it holds no records.");
  current_ = file_.MakeRecord();
  // current_ becomes the buffer every later ReadRecord fills.
  if (!current_.HasSamples()) return refuse("its records cannot be read.");
  // The video is placed against the first record's own time; a file
  // without that signal has only its header's start.
  firstRecordStart_ = file_.GetStartTime();
  int64_t stamp = 0;
  startTimeSignal_ = file_.FindSignal(kStartTimeSignalLabel);
  if (startTimeSignal_ >= 0 && file_.ReadRecord(0, current_) &&
      GetRecordStartStamp(current_, startTimeSignal_, &stamp)) {
    firstRecordStart_ = stamp;
  }
  samplesPerRecord_ = samples;
  // Example: a 10 s record of 2560 samples gives a sample period of about 0.0039 s and a recordMs_
  // of 10000.
  samplePeriod_ = duration / samples;
  recordMs_ = static_cast<int>(std::lround(duration * 1000.0));
  Rewind();
  return true;
}

void ExperimentPlayback::Close() {
  file_.Close();  // read-only: nothing is written
  current_ = EDFDataRecord();
  scoreSignal_ = -1;
  startTimeSignal_ = -1;
  samplesPerRecord_ = 0;
}

double ExperimentPlayback::GetRecordedSeconds() const {
  return record_ * static_cast<double>(file_.GetRecordDuration()) + positionMs_ / 1000.0;
}

double ExperimentPlayback::GetCursorClockTime() const {
  return static_cast<double>(recordStart_) + positionMs_ / 1000.0;
}

void ExperimentPlayback::Rewind() {
  record_ = 0;
  positionMs_ = 0;
  cursor_ = 0;
  recordStart_ = firstRecordStart_;
}

PlaybackStep ExperimentPlayback::Tick(const Point& point, const Clear& clear) {
  PlaybackStep step;
  if (!IsOpen()) return step;
  positionMs_ += kPlaybackTickMs;
  // The record turns over only once the position is strictly past its length, and the excess
  // carries over: with a recordMs_ of 10000, a position of 10050 becomes 50 in the next record.
  if (positionMs_ > recordMs_) {
    cursor_ = 0;
    if (clear) clear();
    positionMs_ -= recordMs_;
    if (++record_ >= file_.GetRecordCount()) record_ = 0;
    step.newRecord = true;
  }
  step.record = record_;
  const bool read = file_.ReadRecord(record_, current_);
  int64_t stamp = 0;
  // Without a readable start stamp, the record's start is the first record's start plus record_
  // times the duration, rounded.
  recordStart_ = read && startTimeSignal_ >= 0 && GetRecordStartStamp(current_, startTimeSignal_, &stamp)
                     ? stamp
                     : firstRecordStart_ + std::llround(record_ * file_.GetRecordDuration());
  step.clockTime = GetCursorClockTime();
  if (!read) {
    step.score = kScoreUnscored;
    return step;  // motor off: a record that cannot be read gives no score
  }
  // Each channel restarts from the saved cursor, so all three channels draw the same sample span;
  // they share one sample count, so the last channel's cursor holds for all of them.
  const double until = positionMs_ / 1000.0;
  int cursor = cursor_;
  for (int c = 0; c < kPlaybackChannels; ++c) {
    cursor = cursor_;
    for (double t = cursor * samplePeriod_; t < until && cursor < samplesPerRecord_; t = ++cursor * samplePeriod_) {
      if (point) point(c, t, current_.GetPhysical(kPlaybackFirstChannel + c, cursor));
    }
  }
  cursor_ = cursor;
  // The score is the low byte of the score signal's first digital sample.
  step.score = static_cast<ScoreCode>(current_.GetDigital(scoreSignal_, 0) & 0xFF);
  step.motorOn = PlaybackMotorOn(step.score);
  return step;
}
