// What the run log says of an ended experiment's file and motor.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/gui/ExperimentRunLog.h"

namespace {

// The records the experiment wrote, counted once and right; a file that left
// its path is said to be gone, not counted as what the path holds now.
TEST(ExperimentRunLogTest, TheEndTellsWhatTheRecordingHolds) {
  struct Case {
    std::optional<RecordedFile> recording;
    const char* told;
  };
  const Case cases[] = {
      {RecordedFile{"/data/a.edf", 1, true, true}, "Experiment ended (Stop): 1 record in /data/a.edf"},
      {RecordedFile{"/data/a.edf", 0, true, true}, "Experiment ended (Stop): 0 records in /data/a.edf"},
      {RecordedFile{"/data/a.edf", 12, true, true}, "Experiment ended (Stop): 12 records in /data/a.edf"},
      {RecordedFile{"/data/a.edf", 1, false, true},
       "Experiment ended (Stop): the recording /data/a.edf was removed or moved while it was written: 1 record was "
       "written to it"},
      {RecordedFile{"/data/a.edf", 3, false, true},
       "Experiment ended (Stop): the recording /data/a.edf was removed or moved while it was written: 3 records were "
       "written to it"},
      {std::nullopt, "Experiment ended (Stop): no experiment file"},
  };
  for (const Case& c : cases) EXPECT_EQ(runlog::ExperimentEnded("Stop", c.recording, std::nullopt), c.told);
  // With a 5790, the line ends with what the end left its motor at.
  MotorOffReport silent;
  silent.unit = {kPodTimeout, 2000, true};
  EXPECT_EQ(runlog::ExperimentEnded("End Experiment", RecordedFile{"/data/a.edf", 2, true, true}, silent),
            "Experiment ended (End Experiment): 2 records in /data/a.edf; the 5790 did not answer the motor off "
            "within 2000 ms: its motor may still run");
}

}  // namespace
