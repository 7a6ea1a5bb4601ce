// Playback of a recorded experiment without a window: which files it
// takes, how far each 250 ms tick draws, where records change and wrap, and
// which recorded scores switch the motor on.
#include "app/engine/ExperimentPlayback.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <fstream>
#include <vector>

#include "app/engine/RecordedFiles.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"

using namespace engine_test;

namespace {

// Per-channel tally of what the playback drew for its three channels. `points` counts samples
// since the last clear. `lastX` and `lastY` keep the most recent point of each channel; `lastX`
// starts at -1 so an untouched channel stands out. `clears` counts how often the lines were wiped.
struct Drawn {
  std::vector<int> points = std::vector<int>(3, 0);
  std::vector<double> lastX = std::vector<double>(3, -1.0);
  std::vector<double> lastY = std::vector<double>(3, 0.0);
  int clears = 0;
};

// The clear callback zeroes `points`, so after any tick `points` holds only what was drawn since
// the current record began.
PlaybackStep Tick(ExperimentPlayback& playback, Drawn& drawn) {
  return playback.Tick(
      [&](int c, double x, double y) {
        ++drawn.points[static_cast<size_t>(c)];
        drawn.lastX[static_cast<size_t>(c)] = x;
        drawn.lastY[static_cast<size_t>(c)] = y;
      },
      [&] {
        ++drawn.clears;
        drawn.points.assign(3, 0);
      });
}

// Channel c at sample i of record r: a ramp that says where it came from.
double Ramp(int c, int r, int i) { return c * 100.0 + r * 10.0 + i * 0.01; }

// 400 Hz for 10 s gives 4000 samples per record, and a 250 ms tick draws 100 of them. Ticks 1 to
// 40 fill record 0 and tick 41 opens record 1. The scores {1, 2, 6} are wake, non-rem and sleep,
// as the table test below names them.
TEST(ExperimentPlaybackTest, TicksDrawAQuarterSecondAndMoveOnAtTheRecordsEndThenWrap) {
  jex::test::TempDir dir;
  const std::string path = dir.File("played.edf");
  WriteExperimentFile(path, 400.0, 10.0, {1, 2, 6}, Ramp);
  const std::string before = jex::test::ReadFileBytes(path);

  ExperimentPlayback playback;
  std::string message;
  ASSERT_TRUE(playback.Open(path, &message)) << message;
  EXPECT_EQ(playback.GetSamplesPerRecord(), 4000);
  EXPECT_DOUBLE_EQ(playback.GetSamplePeriod(), 1.0 / 400);
  EXPECT_EQ(playback.GetFirstRecordStart(), kFirstRecordStamp);  // what the video is placed against

  Drawn drawn;
  PlaybackStep step = Tick(playback, drawn);
  EXPECT_EQ(drawn.points, (std::vector<int>{100, 100, 100}));
  EXPECT_EQ(step.record, 0);
  EXPECT_EQ(step.score, kScoreWake);
  EXPECT_FALSE(step.motorOn);
  // After one tick the clock stands at the end of the quarter second just drawn, not at its start.
  EXPECT_DOUBLE_EQ(step.clockTime, kFirstRecordStamp + 0.25) << "when the samples drawn were recorded";
  // The last sample drawn is sample 99 of record 0: Ramp(2, 0, 99) = 200 + 0 + 0.99. The tolerance
  // absorbs the round trip through the stored samples.
  EXPECT_NEAR(drawn.lastY[2], Ramp(2, 0, 99), 0.05);
  for (int t = 2; t <= 40; ++t) step = Tick(playback, drawn);
  EXPECT_EQ(drawn.points, (std::vector<int>{4000, 4000, 4000}));
  EXPECT_EQ(drawn.clears, 0);

  // The 41st tick clears the lines and draws the first 250 ms of the next record.
  step = Tick(playback, drawn);
  EXPECT_EQ(drawn.clears, 1);
  EXPECT_TRUE(step.newRecord);
  EXPECT_EQ(step.record, 1);
  EXPECT_EQ(drawn.points, (std::vector<int>{100, 100, 100}));
  EXPECT_NEAR(drawn.lastY[0], Ramp(0, 1, 99), 0.05);
  // Record 1 begins 10 s into the file, and one tick adds 0.25 s.
  EXPECT_DOUBLE_EQ(playback.GetRecordedSeconds(), 10.25);
  EXPECT_DOUBLE_EQ(step.clockTime, kFirstRecordStamp + 10.25);
  EXPECT_EQ(step.score, kScoreNonRem);
  EXPECT_TRUE(step.motorOn);

  // After the last record it starts over at the first without a pause.
  for (int t = 0; t < 40; ++t) step = Tick(playback, drawn);
  // Ticks 41 to 80 cover record 1, so tick 81 (the last of these 40) opens record 2. The next 40
  // reach tick 121, which wraps to record 0.
  EXPECT_EQ(step.record, 2);
  EXPECT_TRUE(step.motorOn) << "\"sleep\" switches the motor on";
  for (int t = 0; t < 40; ++t) step = Tick(playback, drawn);
  EXPECT_EQ(step.record, 0);
  EXPECT_EQ(drawn.points, (std::vector<int>{100, 100, 100}));
  // Recorded time restarts with the wrap rather than growing past the file's 30 s.
  EXPECT_DOUBLE_EQ(playback.GetRecordedSeconds(), 0.25);
  EXPECT_DOUBLE_EQ(step.clockTime, kFirstRecordStamp + 0.25);

  // A new playback starts at the first sample of the first record.
  playback.Close();
  ASSERT_TRUE(playback.Open(path, &message));
  Drawn again;
  step = Tick(playback, again);
  EXPECT_EQ(step.record, 0);
  EXPECT_EQ(again.points, (std::vector<int>{100, 100, 100}));
  // x is the sample's time within its record: sample 99 at 400 Hz. This shows the reopened
  // playback starts at sample 0, not where the closed one stopped.
  EXPECT_NEAR(again.lastX[1], 99 / 400.0, 1e-9);
  playback.Close();
  EXPECT_EQ(jex::test::ReadFileBytes(path), before) << "playing a file never writes it";
}

TEST(ExperimentPlaybackTest, OnlyTheSleepScoresSwitchTheMotorOn) {
  // Each entry is a score code, whether it turns the motor on, and its display name. 64 and 255
  // are codes with no meaning of their own, so they count as unknown.
  const std::pair<int, std::pair<bool, const char*>> table[] = {
      {0, {false, "unknown"}}, {1, {false, "wake"}},     {2, {true, "non-rem"}},    {3, {true, "REM"}},
      {6, {true, "sleep"}},    {64, {false, "unknown"}}, {255, {false, "unknown"}},
  };
  for (const auto& [score, expected] : table) {
    EXPECT_EQ(PlaybackMotorOn(static_cast<ScoreCode>(score)), expected.first) << score;
    EXPECT_STREQ(PlaybackScoreName(static_cast<ScoreCode>(score)), expected.second) << score;
  }
}

TEST(ExperimentPlaybackTest, FilesThatAreNoExperimentOfOursAreRefusedAndLeftAsTheyWere) {
  jex::test::TempDir dir;
  const auto flat = [](int, int, int) { return 0.0; };
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* says;
  };
  // Each case makes the file, or leaves it absent for "missing". Its `says` text must appear in
  // the refusal. An empty `says` matches any message, so those cases check only the common "cannot
  // be played back".
  const Case cases[] = {
      {"missing", [](const std::string&) {}, ""},
      {"not EDF", [](const std::string& p) { std::ofstream(p) << "just some text, not a recording\n"; }, ""},
      {"six signals",
       [&](const std::string& p) {
         // Six signals: one fewer than the seven of an experiment file.
         WriteEdfFile(p, {"StartTime", "Gain", "Score", "EEG1", "EEG2", "EMG"}, 10.0, 1.0, 2, flat);
       },
       "signals"},
      {"no Score",
       [&](const std::string& p) {
         // Seven signals, but "Mark" stands where "Score" is expected.
         WriteEdfFile(p, {"StartTime", "Gain", "Mark", "EEG1", "EEG2", "EMG", "Other"}, 10.0, 1.0, 2, flat);
       },
       "\"Score\""},
      {"no records", [&](const std::string& p) { WriteExperimentFile(p, 400.0, 1.0, {}, flat); }, "no records"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File(std::string(c.name) + ".edf");
    c.make(path);
    // Existence is taken after `make`, so the "missing" case proves that a failed Open does not
    // create the file.
    const bool existed = wxFileExists(wxString::FromUTF8(path));
    const std::string before = existed ? jex::test::ReadFileBytes(path) : std::string();
    ExperimentPlayback playback;
    std::string message;
    EXPECT_FALSE(playback.Open(path, &message)) << c.name;
    EXPECT_FALSE(playback.IsOpen()) << c.name;
    EXPECT_NE(message.find("cannot be played back"), std::string::npos) << c.name << ": " << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(wxFileExists(wxString::FromUTF8(path)), existed) << c.name << ": a missing file is not created";
    if (existed) {
      EXPECT_EQ(jex::test::ReadFileBytes(path), before) << c.name;
    }
    // A tick without a file does nothing.
    Drawn drawn;
    // The playback stays closed after the refusal, so this tick must draw nothing and keep the
    // motor off.
    const PlaybackStep step = Tick(playback, drawn);
    EXPECT_FALSE(step.motorOn);
    EXPECT_EQ(drawn.points, (std::vector<int>{0, 0, 0}));
  }
}

}  // namespace
