/*
 * Tests a pipeline that captures frames from an emulated camera, optionally records them to files
 * split into timed parts, and hands frames to a probe or display callback. RecordingPlan builds
 * the plan for each recording test: source, size, encoder, part naming and part interval. PartLog
 * records the part and error callbacks, and CountingFilter counts the frames sent through the
 * frame probe. Each test starts the pipeline and waits with IterateUntil for enough parts or
 * frames. It then stops the pipeline and reads every closed part back with DiscoverVideoFile to
 * check its size and duration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "support/TestPaths.h"
#include "video/CapturePipeline.h"
#include "video/VideoFixtures.h"
#include "video/VideoFrameFilter.h"
#include "video/VideoPlayer.h"

namespace {

using namespace jex::video;
using jex::test::IterateUntil;
using jex::test::TempDir;

// One closed part as reported to the listener: its file and the wall-clock times it began and
// ended.
struct Part {
  std::string path;
  cpHighTime start, end;
};

// Keeps every callback in the order it arrived, so the tests can check part counts, paths and
// spans after Stop.
class PartLog : public CapturePipeline::Listener {
 public:
  void OnPartOpened(const std::string& path, const cpHighTime&) override { opened.push_back(path); }
  void OnPartClosed(const std::string& path, const cpHighTime& start, const cpHighTime& end) override {
    closed.push_back({path, start, end});
  }
  void OnCaptureError(const std::string& text) override { errors.push_back(text); }
  std::vector<std::string> opened;
  std::vector<Part> closed;
  std::vector<std::string> errors;
};

// The fields are atomic so the test can read them while the pipeline is still delivering frames.
class CountingFilter : public VideoFrameFilter {
 public:
  void FilterFrame(const uint8_t*, int32_t length, int width, int height, void*) override {
    ++frames;
    lastLength = length;
    lastWidth = width;
    lastHeight = height;
  }
  std::atomic<int> frames{0};
  std::atomic<int> lastLength{0}, lastWidth{0}, lastHeight{0};
};

// The emulated camera count is set to 1 only while the inputs are listed, then set back to -1 once
// the last listed input has been taken.
VideoInput TestCamera() {
  SetEmulatedCameraCountForTesting(1);
  VideoInput camera = ListVideoInputs().back();
  SetEmulatedCameraCountForTesting(-1);
  return camera;
}

CapturePipeline::Plan RecordingPlan(const std::string& folder, uint64_t intervalNs) {
  CapturePipeline::Plan plan;
  plan.source = TestCamera();
  plan.width = 320;
  plan.height = 240;
  plan.encoder = "jpegenc";
  plan.record = true;
  // Part n is named with four digits, so n = 2 gives folder + "/cap_0002.avi".
  plan.partPath = [folder](unsigned n) {
    char name[32];
    std::snprintf(name, sizeof name, "/cap_%04u.avi", n);
    return folder + name;
  };
  // An interval of 0 makes the tests expect a single file.
  plan.partIntervalNs = intervalNs;
  plan.display = false;
  return plan;
}

TEST(CapturePipelineTest, RecordsTimedPartsEachReadableAtTheChosenSize) {
  TempDir dir;
  PartLog log;
  CapturePipeline pipeline(&log);
  VideoFilterController filters;
  CountingFilter counter;
  filters.AddFilter(&counter, nullptr);
  pipeline.SetFrameProbe([&](const uint8_t* data, size_t length, int w, int h) {
    filters.DispatchFrameToFilters(data, static_cast<int32_t>(length), static_cast<uint16_t>(w),
                                   static_cast<uint16_t>(h));
  });
  std::string error;
  ASSERT_TRUE(pipeline.Start(RecordingPlan(dir.path(), 400 * GST_MSECOND), &error)) << error;
  EXPECT_EQ(pipeline.GetWidth(), 320);
  EXPECT_EQ(pipeline.GetHeight(), 240);
  // Three parts: stop a few frames after the third has opened.
  ASSERT_TRUE(IterateUntil([&] { return log.opened.size() >= 3; }));
  // At 30 frames a second a 400 ms part holds 12 frames, so 29 frames means two full parts plus 5
  // frames into the third.
  ASSERT_TRUE(IterateUntil([&] { return pipeline.GetStats().framesToFile >= 2 * 12 + 5; }));
  ASSERT_TRUE(pipeline.Stop(&error)) << error;
  EXPECT_FALSE(pipeline.IsRunning());

  ASSERT_EQ(log.closed.size(), 3u);
  EXPECT_TRUE(log.errors.empty());
  CapturePipeline::Stats stats = pipeline.GetStats();
  EXPECT_EQ(stats.framesToFile, stats.framesIn);  // none dropped on the way to the file
  EXPECT_GT(counter.frames.load(), 20);
  // Three bytes per pixel: 320 × 240 × 3 = 230400.
  EXPECT_EQ(counter.lastLength.load(), 320 * 240 * 3);
  EXPECT_EQ(counter.lastWidth.load(), 320);

  int64_t totalMs = 0;
  for (size_t i = 0; i < log.closed.size(); ++i) {
    const Part& part = log.closed[i];
    // Joining "cap_000" with the index matches the four-digit name only for indices 0 to 9, which
    // is enough for the three parts here.
    EXPECT_EQ(part.path, dir.File("cap_000" + std::to_string(i) + ".avi"));
    VideoFileInfo info = DiscoverVideoFile(part.path);
    ASSERT_TRUE(info.ok) << part.path << ": " << info.error;
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    double spanMs = (part.end - part.start).ToDouble() * 1000.0;
    // The part's wall-clock span and its media agree to within a frame.
    EXPECT_NEAR(spanMs, static_cast<double>(info.durationMs), 34.0) << part.path;
    if (i + 1 < log.closed.size()) {
      EXPECT_NEAR(static_cast<double>(info.durationMs), 400.0, 34.0) << part.path;
      EXPECT_NEAR((log.closed[i + 1].start - part.end).ToDouble(), 0.0, 0.005);  // no gap between parts
    }
    totalMs += info.durationMs;
  }
  // All media time together should match the frames written at 30 a second; for example, 29 frames
  // give about 966.7 ms.
  EXPECT_NEAR(static_cast<double>(totalMs), static_cast<double>(stats.framesToFile) * 1000.0 / 30.0, 34.0);
}

TEST(CapturePipelineTest, TheNegotiatedSizeIsTheOneReported) {
  CapturePipeline pipeline;
  CapturePipeline::Plan plan;
  plan.source = TestCamera();
  plan.width = 640;
  plan.height = 480;
  std::atomic<int> framesSeen{0};
  std::atomic<int> width{0};
  pipeline.SetDisplay([&](std::shared_ptr<const VideoFrame> frame) {
    width = frame->width;
    ++framesSeen;
  });
  std::string error;
  ASSERT_TRUE(pipeline.Start(plan, &error)) << error;
  EXPECT_EQ(pipeline.GetWidth(), 640);
  EXPECT_EQ(pipeline.GetHeight(), 480);
  EXPECT_TRUE(IterateUntil([&] { return framesSeen.load() > 0; }));
  EXPECT_EQ(width.load(), 640);
  EXPECT_TRUE(pipeline.Stop());
}

TEST(CapturePipelineTest, FailuresToStartAreReportedAndLeaveNothingRunning) {
  TempDir dir;
  // A regular file stands where the plan expects a folder, so no part can be created under it.
  std::ofstream(dir.File("plain")) << "a file where a folder should be";
  struct Case {
    const char* what;
    CapturePipeline::Plan plan;
  } cases[] = {
      {"no video input",
       [] {
         CapturePipeline::Plan p;
         p.source = VideoInput{};
         return p;
       }()},
      {"unwritable folder", RecordingPlan(dir.File("plain"), 0)},
      {"missing encoder",
       [&] {
         CapturePipeline::Plan p = RecordingPlan(dir.path(), 0);
         p.encoder = "no-such-encoder";
         return p;
       }()},
  };
  for (const Case& c : cases) {
    PartLog log;
    CapturePipeline pipeline(&log);
    std::string error;
    EXPECT_FALSE(pipeline.Start(c.plan, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_FALSE(pipeline.IsRunning()) << c.what;
    EXPECT_TRUE(log.closed.empty()) << c.what;
  }
  // No failed start may leave even a first part file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("cap_0000.avi")));
}

TEST(CapturePipelineTest, APartThatCannotBeWrittenStopsTheCaptureAndKeepsTheFinishedParts) {
  TempDir dir;
  PartLog log;
  CapturePipeline pipeline(&log);
  CapturePipeline::Plan plan = RecordingPlan(dir.path(), 300 * GST_MSECOND);
  std::string good = dir.File("cap_0000.avi");
  // Part 0 goes to a writable path, and every later part goes into the missing folder "gone", so
  // opening the second part fails.
  plan.partPath = [good, &dir](unsigned n) { return n == 0 ? good : dir.File("gone/cap_0001.avi"); };
  std::string error;
  ASSERT_TRUE(pipeline.Start(plan, &error)) << error;
  ASSERT_TRUE(IterateUntil([&] { return !log.errors.empty(); }, 30000));
  // After a capture error, Stop reports failure and fills in the error text.
  EXPECT_FALSE(pipeline.Stop(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(pipeline.IsRunning());
  ASSERT_GE(log.closed.size(), 1u);
  EXPECT_EQ(log.closed[0].path, good);
  VideoFileInfo info = DiscoverVideoFile(good);
  ASSERT_TRUE(info.ok) << info.error;
  // The first part was closed at its 300 ms interval, before the failing part was opened.
  EXPECT_NEAR(static_cast<double>(info.durationMs), 300.0, 34.0);
}

TEST(CapturePipelineTest, OneFileWhenThereIsNoPartInterval) {
  TempDir dir;
  PartLog log;
  CapturePipeline pipeline(&log);
  std::string error;
  ASSERT_TRUE(pipeline.Start(RecordingPlan(dir.path(), 0), &error)) << error;
  ASSERT_TRUE(IterateUntil([&] { return pipeline.GetStats().framesToFile >= 15; }));
  ASSERT_TRUE(pipeline.Stop(&error)) << error;
  ASSERT_EQ(log.closed.size(), 1u);
  VideoFileInfo info = DiscoverVideoFile(log.closed[0].path);
  ASSERT_TRUE(info.ok) << info.error;
  // 15 frames at 30 a second give 500 ms, the lower bound for the single file.
  EXPECT_GE(info.durationMs, 15 * 1000 / 30);
}

}  // namespace
