/*
 * Drives VideoPlayer against a generated MJPEG clip of 60 frames at 30 frames/s, 2 s long. The
 * fixture writes the clip and stores each picture handed to the display in last_ under a mutex.
 * The Events listener counts load, finish and error notices. Each test starts a load, then pumps
 * the GLib main context with IterateUntil until a notice or a shown timestamp arrives, since both
 * come from the pipeline later. The tests cover length, seeking, playing rate, position reads
 * during overlapping seeks, failed loads and the refusal of paths that name no regular file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>

#include "support/HangWatchdog.h"
#include "support/NonRegularFiles.h"
#include "support/TestPaths.h"
#include "video/VideoFixtures.h"
#include "video/VideoPlayer.h"

namespace {

using namespace jex::video;
using jex::test::IterateUntil;
using jex::test::TempDir;

// Collects listener notices so tests can wait on their counts or texts.
class Events : public VideoPlayer::Listener {
 public:
  void OnMediaLoaded() override { ++loaded; }
  void OnMediaFinished() override { ++finished; }
  void OnMediaError(const std::string& text) override { errors.push_back(text); }
  int loaded = 0, finished = 0;
  std::vector<std::string> errors;
};

class VideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(jex::test::WriteTestVideo(dir_.File("clip.avi"), 160, 120, 60, 30, &error)) << error;
    // The display callback runs on the player's streaming threads, hence the lock around last_;
    // ShownMs takes the same lock.
    player_.SetDisplay([this](std::shared_ptr<const VideoFrame> frame) {
      std::lock_guard<std::mutex> lock(mutex_);
      last_ = frame;
    });
  }
  int64_t ShownMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Timestamps are nanoseconds, so dividing by 1000000 gives milliseconds; -1 means no picture
    // has been shown yet.
    return last_ ? last_->timestampNs / 1000000 : -1;
  }

  TempDir dir_;
  Events events_;
  std::mutex mutex_;
  std::shared_ptr<const VideoFrame> last_;
  // Last, so that it goes first: its streaming threads hand pictures to the
  // display, which writes the fields above, until it is destroyed.
  VideoPlayer player_{&events_};
};

TEST_F(VideoPlayerTest, LoadsPausedWithItsLengthThenSeeksAndPlaysToTheEnd) {
  std::string error;
  ASSERT_TRUE(player_.Load(dir_.File("clip.avi"), &error)) << error;
  ASSERT_TRUE(IterateUntil([&] { return events_.loaded == 1; }));
  // 60 frames at 30 frames/s last 2000 ms.
  EXPECT_NEAR(static_cast<double>(player_.Length()), 2000.0, 1.0);
  EXPECT_TRUE(IterateUntil([&] { return ShownMs() == 0; }));  // the first picture, paused

  ASSERT_TRUE(player_.Seek(1500));
  // Frames are 33.3 ms apart, so the picture shown is the one at 1500 ms or the one before it, at
  // 1466.7 ms.
  EXPECT_TRUE(IterateUntil([&] { return ShownMs() >= 1466 && ShownMs() <= 1500; })) << ShownMs();
  // The 34 ms tolerance allows one frame period.
  EXPECT_NEAR(static_cast<double>(player_.Tell()), 1500.0, 34.0);

  // From 1700 ms, 300 ms of media remain; at rate 2.0 they play in about 150 ms before the finish
  // notice.
  ASSERT_TRUE(player_.Seek(1700, 2.0));  // twice as fast: 300 ms of media in about 150 ms
  ASSERT_TRUE(player_.Play());
  EXPECT_TRUE(IterateUntil([&] { return events_.finished == 1; }, 30000));
  EXPECT_TRUE(events_.errors.empty());
}

TEST_F(VideoPlayerTest, APositionReadDuringQuickSeeksIsTheLastTarget) {
  std::string error;
  ASSERT_TRUE(player_.Load(dir_.File("clip.avi"), &error)) << error;
  ASSERT_TRUE(IterateUntil([&] { return events_.loaded == 1; }));
  ASSERT_TRUE(player_.Seek(500));
  // The second seek overlaps the first, so Tell must already report 1500, never 500 or the old
  // position.
  ASSERT_TRUE(player_.Seek(1500));  // before the first has finished
  std::vector<int64_t> read;
  ASSERT_TRUE(IterateUntil([&] {
    // Every read taken while the seek completes is checked afterwards against the last target.
    read.push_back(player_.Tell());
    return ShownMs() >= 1466;
  }));
  for (int64_t ms : read) EXPECT_NEAR(static_cast<double>(ms), 1500.0, 34.0);
}

TEST_F(VideoPlayerTest, FilesThatCannotBePlayedAreReported) {
  // The file has the .avi name but holds text, so Load may fail at once or start and fail in the
  // pipeline; the `started` branch waits for the error in the second case.
  std::ofstream(dir_.File("notes.avi")) << "not a video at all";
  std::string error;
  EXPECT_FALSE(player_.Load(dir_.File("missing.avi"), &error));
  EXPECT_NE(error.find("missing.avi"), std::string::npos) << error;
  // dir_.path() is the folder itself.
  EXPECT_FALSE(player_.Load(dir_.path(), &error));  // a folder

  bool started = player_.Load(dir_.File("notes.avi"), &error);
  if (started) {
    EXPECT_TRUE(IterateUntil([&] { return !events_.errors.empty(); }));
  }
  EXPECT_FALSE(player_.IsLoaded());
  EXPECT_EQ(events_.loaded, 0);
  // After the failed loads nothing is loaded, so Seek returns false and Tell returns -1.
  EXPECT_FALSE(player_.Seek(0));  // nothing to seek in, nothing crashes
  EXPECT_EQ(player_.Tell(), -1);

  // A good file still loads afterwards.
  ASSERT_TRUE(player_.Load(dir_.File("clip.avi"), &error)) << error;
  EXPECT_TRUE(IterateUntil([&] { return events_.loaded == 1; }));
}

// A named pipe, a socket, a folder or a device is refused with its whole
// path before anything waits on it; a good file loads afterwards.
TEST_F(VideoPlayerTest, PathsThatNameNoRegularFileAreRefusedWithoutWaiting) {
  // Held for the whole loop, labelled with what would be waiting if a load blocked on one of these
  // nodes.
  jex::test::HangWatchdog watchdog("a load of a video file that is no regular file");
  for (jex::test::NonRegularKind kind : jex::test::kNonRegularKinds) {
    const std::string name = jex::test::NonRegularName(kind);
    const std::string path = dir_.File(jex::test::NonRegularStem(kind) + std::string(".avi"));
    if (!jex::test::MakeNonRegularFile(path, kind)) {
      // Only a device node may be left out; failing to make any other kind fails the test.
      ASSERT_EQ(kind, jex::test::NonRegularKind::kDevice) << "cannot make " << name;
      continue;  // no device node may be made here
    }
    std::string error;
    EXPECT_FALSE(player_.Load(path, &error)) << name;
    // The message must be exactly the whole path, the kind's name and the fixed wording.
    EXPECT_EQ(error, path + ": it is " + name + ", not a regular file");
    EXPECT_FALSE(player_.IsLoaded());
  }
  std::string error;
  ASSERT_TRUE(player_.Load(dir_.File("clip.avi"), &error)) << error;
  EXPECT_TRUE(IterateUntil([&] { return events_.loaded == 1; }));
  EXPECT_TRUE(events_.errors.empty());
}

TEST(VideoDiscoveryTest, ReportsSizeAndDurationOrWhyNot) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(jex::test::WriteTestVideo(dir.File("a.avi"), 320, 240, 15, 30, &error)) << error;
  // 15 frames at 30 frames/s last 500 ms.
  VideoFileInfo info = DiscoverVideoFile(dir.File("a.avi"));
  ASSERT_TRUE(info.ok) << info.error;
  EXPECT_EQ(info.width, 320);
  EXPECT_EQ(info.height, 240);
  EXPECT_EQ(info.durationMs, 500);
  // A missing file reports ok as false.
  EXPECT_FALSE(DiscoverVideoFile(dir.File("none.avi")).ok);
}

}  // namespace
