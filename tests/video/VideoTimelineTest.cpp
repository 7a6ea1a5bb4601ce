#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "support/TestPaths.h"
#include "video/MultiPartIndexFile.h"
#include "video/VideoFixtures.h"
#include "video/VideoTimeline.h"

namespace {

using jex::test::IterateUntil;
using jex::test::TempDir;
using jex::video::VideoFrame;
using jex::video::VideoTimeline;

struct Events : VideoTimeline::Listener {
  void OnTimelineLabel(const std::string& text) override { label = text; }
  void OnTimelineProblem(const std::string& text) override { problems.push_back(text); }
  void OnTimelineError(const std::string& text) override { errors.push_back(text); }
  void OnTimelineOpened(double seconds) override { span = seconds; }
  void OnTimelineLoaded() override { ++loaded; }
  void OnTimelineEnded() override { ++ended; }
  std::string label;
  std::vector<std::string> problems, errors;
  double span = -1.0;
  int loaded = 0, ended = 0;
};

class VideoTimelineTest : public ::testing::Test {
 protected:
  // Three 1-second parts of 160 x 120 at 30 frames/s, 0.5 s apart.
  void SetUp() override {
    std::string error;
    index_ = jex::test::WriteTestRecording(dir_.path(), "run", 3, 1.0, 0.5, t0_, 160, 120, 30, &error);
    ASSERT_FALSE(index_.empty()) << error;
    timeline_.SetDisplay([this](std::shared_ptr<const VideoFrame> frame) {
      std::lock_guard<std::mutex> lock(mutex_);
      shownMs_ = frame->timestampNs / 1000000;
      seenMs_.push_back(shownMs_);
    });
  }
  cpHighTime At(double seconds) const { return t0_ + seconds; }
  bool Loaded() {
    return IterateUntil([&] { return timeline_.IsPartLoaded(); });
  }
  // The picture with this media time (ms) is shown.
  bool Shows(int64_t ms) {
    return IterateUntil([&] {
      std::lock_guard<std::mutex> lock(mutex_);
      return std::llabs(shownMs_ - ms) <= 34;
    });
  }
  double Seconds(const cpHighTime& time) const { return (time - t0_).ToDouble(); }

  const cpHighTime t0_{1700000000, 0.25};
  TempDir dir_;
  std::string index_;
  Events events_;
  std::mutex mutex_;
  int64_t shownMs_ = INT64_MIN / 2;  // no picture yet: far from any time
  std::vector<int64_t> seenMs_;  // every picture handed to the display
  // Last, so that it goes first: its streaming threads hand pictures to the
  // display, which writes the fields above, until it is destroyed.
  VideoTimeline timeline_{&events_};
};

TEST_F(VideoTimelineTest, SeeksIntoPartsAndGapsAndTellsTheTime) {
  ASSERT_TRUE(timeline_.Open(index_, true, false));
  EXPECT_DOUBLE_EQ(events_.span, 4.0);  // the gaps included
  EXPECT_EQ(timeline_.GetCurrentPart(), 0);
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(events_.label, "run_0000");
  EXPECT_EQ(timeline_.Position(), 0);
  EXPECT_NEAR(timeline_.GetRate(), 1.0, 1e-9);

  struct Case {
    const char* what;
    double at;
    int part;
    double time;  // where it goes
    bool reloads;
    int64_t picture;  // the media time shown (ms); -1: past the last picture
  } cases[] = {
      {"into the middle of the last part", 3.5, 2, 3.5, true, 500},
      {"the exact end", 4.0, 2, 4.0, false, -1},
      {"past the end: held at it", 9.0, 2, 4.0, false, -1},
      {"a gap: on to the next part's start", 1.25, 1, 1.5, true, 0},
      {"within the part shown", 1.75, 1, 1.75, false, 250},
      {"the exact start", 0.0, 0, 0.0, true, 0},
      {"before the start: held at it", -3.0, 0, 0.0, false, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(timeline_.Seek(At(c.at))) << c.what;
    EXPECT_EQ(timeline_.GetCurrentPart(), c.part) << c.what;
    EXPECT_EQ(timeline_.IsPartLoaded(), !c.reloads) << c.what;
    // While the part loads, the time it will start at.
    if (c.reloads) {
      EXPECT_NEAR(Seconds(timeline_.CurrentTime()), c.time, 0.001) << c.what;
    }
    ASSERT_TRUE(Loaded()) << c.what;
    if (c.picture >= 0) {
      EXPECT_TRUE(Shows(c.picture)) << c.what;
    }
    EXPECT_NEAR(Seconds(timeline_.CurrentTime()), c.time, 0.034) << c.what;
    EXPECT_NEAR(static_cast<double>(timeline_.Position()), c.time * 1000.0, 34.0) << c.what;
  }
  EXPECT_EQ(events_.label, "run_0000");
  EXPECT_TRUE(events_.problems.empty());
  EXPECT_TRUE(events_.errors.empty());
}

TEST_F(VideoTimelineTest, ASeekIntoAnotherPartHandsOverOnlyThePictureAskedFor) {
  ASSERT_TRUE(timeline_.Open(index_, true, false));
  ASSERT_TRUE(Loaded());
  ASSERT_TRUE(Shows(0));
  struct Case {
    const char* what;
    double at;
    int64_t picture;
  } cases[] = {
      {"into another part", 3.5, 500},
      {"a gap: the next part's start", 1.25, 0},
      {"back into the first part", 0.5, 500},
      {"within the part shown", 0.75, 750},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seenMs_.clear();
    }
    ASSERT_TRUE(timeline_.Seek(At(c.at))) << c.what;
    ASSERT_TRUE(Loaded()) << c.what;
    ASSERT_TRUE(Shows(c.picture)) << c.what;
    // The part's own first picture, prerolled while loading, never shows.
    std::lock_guard<std::mutex> lock(mutex_);
    for (int64_t ms : seenMs_) EXPECT_NEAR(static_cast<double>(ms), static_cast<double>(c.picture), 34.0) << c.what;
  }

  // Playing on into the next part hands its pictures over again.
  ASSERT_TRUE(timeline_.Seek(At(0.9)));
  ASSERT_TRUE(timeline_.Play());
  EXPECT_TRUE(IterateUntil([&] {
    std::lock_guard<std::mutex> lock(mutex_);
    return timeline_.GetCurrentPart() == 1 && shownMs_ >= 100;
  }));
}

TEST_F(VideoTimelineTest, APartThatLostFramesPlaysAtItsOwnRate) {
  // One second of pictures that took two seconds of wall clock.
  std::string error;
  ASSERT_TRUE(jex::test::WriteTestVideo(dir_.File("slow.avi"), 160, 120, 30, 30, &error)) << error;
  MultiPartIndexFile index;
  ASSERT_TRUE(index.Create(dir_.File("slow.avi.multi")));
  ASSERT_TRUE(index.AppendPart("run_0000.avi", At(0.0), At(1.0)));
  ASSERT_TRUE(index.AppendPart("slow.avi", At(2.0), At(4.0)));
  ASSERT_TRUE(index.Close());

  ASSERT_TRUE(timeline_.Open(dir_.File("slow.avi.multi"), true, false));
  ASSERT_TRUE(timeline_.Seek(At(3.0)));
  EXPECT_EQ(timeline_.GetCurrentPart(), 1);
  ASSERT_TRUE(Loaded());
  EXPECT_NEAR(timeline_.GetRate(), 0.5, 0.01);
  EXPECT_TRUE(Shows(500));  // half-way through the part's span, half-way through its media
  EXPECT_NEAR(Seconds(timeline_.CurrentTime()), 3.0, 0.07);

  ASSERT_TRUE(timeline_.Seek(At(3.5)));  // within the loaded part: media time scaled by the rate
  EXPECT_TRUE(Shows(750));
  EXPECT_NEAR(Seconds(timeline_.CurrentTime()), 3.5, 0.07);
}

TEST_F(VideoTimelineTest, PlaysThroughTheGapAndPastTheEndBackToTheStartPaused) {
  ASSERT_TRUE(timeline_.Open(index_, true, false));
  ASSERT_TRUE(Loaded());
  ASSERT_TRUE(timeline_.Seek(At(0.9)));
  ASSERT_TRUE(Loaded());
  ASSERT_TRUE(timeline_.Play());
  ASSERT_TRUE(IterateUntil([&] { return timeline_.GetCurrentPart() == 1 && timeline_.IsPartLoaded(); }));
  EXPECT_TRUE(timeline_.IsPlaying());
  EXPECT_GE(timeline_.Position(), 1500);

  ASSERT_TRUE(timeline_.Seek(At(3.8)));
  ASSERT_TRUE(IterateUntil([&] { return events_.ended == 1; }));
  EXPECT_FALSE(timeline_.IsPlaying());
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(timeline_.GetCurrentPart(), 0);
  EXPECT_EQ(timeline_.Position(), 0);
  EXPECT_EQ(events_.ended, 1);

  // Opened playing, it plays once loaded. Which part it is in by then is not
  // asked: a starved test may poll only after the one-second first part.
  ASSERT_TRUE(timeline_.Open(index_, true, true));
  EXPECT_TRUE(timeline_.IsPlaying());
  ASSERT_TRUE(IterateUntil([&] { return timeline_.Position() > 100; }));
}

// Parts stored out of time order between a first and a last part that agree
// with the header: a seek the search would send to the wrong part answers
// false, and playing stops before it runs on into a part out of order; each
// time the listener hears that the index is damaged.
TEST_F(VideoTimelineTest, PartsOutOfTimeOrderAreRefusedAsADamagedIndex) {
  const std::string path = dir_.File("shuffled.avi.multi");
  MultiPartIndexFile index;
  ASSERT_TRUE(index.Create(path));
  ASSERT_TRUE(index.AppendPart("run_0000.avi", At(0.0), At(1.0)));
  ASSERT_TRUE(index.AppendPart("run_0002.avi", At(3.0), At(4.0)));
  ASSERT_TRUE(index.AppendPart("run_0001.avi", At(1.5), At(2.5)));
  ASSERT_TRUE(index.AppendPart("run_0000.avi", At(4.5), At(5.5)));
  ASSERT_TRUE(index.Close());

  ASSERT_TRUE(timeline_.Open(path, true, false));
  ASSERT_TRUE(Loaded());
  const std::string damaged = "The video index " + path + " is damaged: part 2 starts before part 1 ends.";
  for (double at : {2.0, 3.5}) {  // in stored part 2, and in stored part 1
    events_.problems.clear();
    EXPECT_FALSE(timeline_.Seek(At(at))) << at;
    ASSERT_EQ(events_.problems.size(), 1u) << at;
    EXPECT_EQ(events_.problems[0], damaged);
    EXPECT_EQ(timeline_.GetCurrentPart(), 0) << at;  // the part shown stays
    EXPECT_TRUE(timeline_.IsPartLoaded()) << at;
  }
  ASSERT_TRUE(timeline_.Seek(At(5.0)));  // the last part lies in order with its neighbour
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(timeline_.GetCurrentPart(), 3);

  events_.problems.clear();
  ASSERT_TRUE(timeline_.Seek(At(0.9)));
  ASSERT_TRUE(Loaded());
  ASSERT_TRUE(timeline_.Play());
  ASSERT_TRUE(IterateUntil([&] { return !events_.problems.empty(); }));
  EXPECT_EQ(events_.problems[0], damaged);
  EXPECT_EQ(events_.label, "Load Failure");
  EXPECT_FALSE(timeline_.IsPartLoaded());
  EXPECT_TRUE(events_.errors.empty());
}

TEST_F(VideoTimelineTest, OneFileKnowsItsEndOnceLoadedAndGoesToASeekMadeWhileLoading) {
  const std::string file = dir_.File("run_0001.avi");
  ASSERT_TRUE(timeline_.Open(file, false, false));
  EXPECT_EQ(events_.label, file);
  ASSERT_TRUE(timeline_.Seek(cpHighTime(9.0)));  // the end is not known yet
  ASSERT_TRUE(timeline_.Seek(cpHighTime(0.5)));
  ASSERT_TRUE(Loaded());
  EXPECT_DOUBLE_EQ(timeline_.GetRecordingEnd().ToDouble(), 1.0);
  EXPECT_TRUE(Shows(500));
  EXPECT_NEAR(static_cast<double>(timeline_.Position()), 500.0, 34.0);
  EXPECT_DOUBLE_EQ(timeline_.Clamp(cpHighTime(9.0)).ToDouble(), 1.0);

  ASSERT_TRUE(timeline_.Seek(cpHighTime(0.9)));
  ASSERT_TRUE(timeline_.Play());
  ASSERT_TRUE(IterateUntil([&] { return events_.ended == 1; }));
  EXPECT_FALSE(timeline_.IsPlaying());
  EXPECT_TRUE(IterateUntil([&] { return timeline_.Position() == 0; }));
}

TEST_F(VideoTimelineTest, BrokenRecordingsAreToldAndTheRestStillPlays) {
  std::filesystem::remove(dir_.File("run_0001.avi"));
  ASSERT_TRUE(timeline_.Open(index_, true, false));
  ASSERT_TRUE(Loaded());
  EXPECT_FALSE(timeline_.Seek(At(2.0)));
  ASSERT_EQ(events_.problems.size(), 1u);
  EXPECT_NE(events_.problems[0].find("run_0001.avi"), std::string::npos) << events_.problems[0];
  EXPECT_EQ(events_.label, "Load Failure");
  EXPECT_FALSE(timeline_.IsPartLoaded());
  ASSERT_TRUE(timeline_.Seek(At(3.5)));
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(events_.label, "run_0002");

  MultiPartIndexFile empty;
  ASSERT_TRUE(empty.Create(dir_.File("empty.avi.multi")));
  ASSERT_TRUE(empty.Close());
  struct Case {
    std::string path;
    const char* said;
  } cases[] = {
      {dir_.File("none.avi.multi"), "video index"},
      {dir_.File("empty.avi.multi"), "lists no parts"},
  };
  for (const Case& c : cases) {
    events_.problems.clear();
    EXPECT_FALSE(timeline_.Open(c.path, true, false)) << c.path;
    ASSERT_EQ(events_.problems.size(), 1u) << c.path;
    EXPECT_NE(events_.problems[0].find(c.said), std::string::npos) << events_.problems[0];
    EXPECT_EQ(events_.label, "Load Failure");
    EXPECT_FALSE(timeline_.IsPartLoaded());
  }

  events_.problems.clear();
  EXPECT_FALSE(timeline_.Open(dir_.File("run_0001.avi"), false, false));
  ASSERT_EQ(events_.problems.size(), 1u);
  EXPECT_EQ(events_.label, "Load Failure");
}

}  // namespace
