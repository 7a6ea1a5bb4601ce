/*
 * Checks the camera and encoder helpers of jex::video through their visible results: naming of
 * repeated cameras, choosing the nearest offered frame size, reading sizes from GStreamer caps,
 * listing emulated cameras and listing encoders. The caps, emulated-camera and encoder tests need
 * GStreamer. The emulated-camera test changes a process-wide count and sets it back to -1 before
 * any assertion can end the test early.
 */
#include <gtest/gtest.h>

#include "video/GstSupport.h"
#include "video/VideoDevices.h"

namespace {

using namespace jex::video;

TEST(VideoDevicesTest, RepeatedCameraNamesAreNumbered) {
  // The second and third "Cam" become "Cam (2)" and "Cam (3)", numbered by how often the name has
  // appeared so far.
  EXPECT_EQ(NumberRepeatedNames({"Cam", "Cam", "Other", "Cam"}),
            (std::vector<std::string>{"Cam", "Cam (2)", "Other", "Cam (3)"}));
  // A camera really called "Cam (2)" keeps its name; the repeat takes the next free number.
  EXPECT_EQ(NumberRepeatedNames({"Cam (2)", "Cam", "Cam"}), (std::vector<std::string>{"Cam (2)", "Cam", "Cam (3)"}));
}

TEST(VideoDevicesTest, NearestOfferedSize) {
  const VideoSizeRange fixed320{320, 320, 0, 240, 240, 0};
  const VideoSizeRange fixed640{640, 640, 0, 480, 480, 0};
  // Widths 160 to 1280 in steps of 16 and heights 120 to 960 in steps of 8; a step of 0 marks a
  // single fixed value.
  const VideoSizeRange stepped{160, 1280, 16, 120, 960, 8};
  struct Case {
    std::vector<VideoSizeRange> offered;
    int width, height;
    NearestSize expected;
  } cases[] = {
      {{fixed320, fixed640}, 640, 480, {640, 480, true}},
      {{fixed320, fixed640}, 300, 200, {320, 240, true}},
      {{fixed640, fixed320}, 480, 360, {640, 480, true}},                        // a tie keeps the size listed first
      {{stepped}, 300, 200, {304, 200, true}},                                   // on the grid of 16 x 8
      {{stepped}, 10, 5000, {160, 960, true}},                                   // clamped into the range
      {{VideoSizeRange{320, 640, 0, 240, 480, 0}}, 500, 400, {320, 240, true}},  // no step: the minimum
      {{}, 320, 240, {-1, -1, false}},
  };
  for (const Case& c : cases) {
    NearestSize got = FindNearestSize(c.offered, c.width, c.height);
    EXPECT_EQ(got.found, c.expected.found) << c.width << "x" << c.height;
    EXPECT_EQ(got.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(got.height, c.expected.height) << c.width << "x" << c.height;
  }
}

TEST(VideoDevicesTest, SizesFromDeviceCaps) {
  ASSERT_TRUE(EnsureGstreamer());
  GstCaps* caps = gst_caps_from_string(
      "video/x-raw, width=(int)640, height=(int)480; "
      "image/jpeg, width=(int)1920, height=(int)1080; "
      "video/x-raw, width=(int){ 160, 320 }, height=(int)[ 120, 240, 2 ]");
  // The first structure is one fixed size. The width list { 160, 320 } is expected to yield one
  // entry per value, so sizes[1] and sizes[2] hold widths 160 and 320, and both share the stepped
  // height range.
  std::vector<VideoSizeRange> sizes = SizesOfCaps(caps);
  gst_caps_unref(caps);
  ASSERT_EQ(sizes.size(), 3u);  // the compressed mode is not offered
  EXPECT_EQ(sizes[0].minWidth, 640);
  EXPECT_EQ(sizes[0].widthStep, 0);
  EXPECT_EQ(sizes[2].minWidth, 320);
  EXPECT_EQ(sizes[2].minHeight, 120);
  EXPECT_EQ(sizes[2].maxHeight, 240);
  EXPECT_EQ(sizes[2].heightStep, 2);
}

TEST(VideoDevicesTest, EmulatedCamerasOnlyWhenAskedFor) {
  SetEmulatedCameraCountForTesting(0);
  for (const VideoInput& input : ListVideoInputs()) EXPECT_FALSE(input.emulated) << input.name;
  SetEmulatedCameraCountForTesting(2);
  std::vector<VideoInput> inputs = ListVideoInputs();
  // The count is set back before the assertions, because a failing ASSERT returns at once and
  // would leave the emulated cameras in place for later tests.
  SetEmulatedCameraCountForTesting(-1);
  ASSERT_GE(inputs.size(), 2u);
  const VideoInput& last = inputs.back();
  EXPECT_TRUE(last.emulated);
  EXPECT_EQ(last.name, "Test pattern 2 (emulated)");
  EXPECT_FALSE(last.sizes.empty());
  GstElement* source = last.MakeSource();
  ASSERT_NE(source, nullptr);
  gboolean live = FALSE;
  g_object_get(source, "is-live", &live, nullptr);
  EXPECT_TRUE(live);
  // ref_sink takes ownership of the source's floating reference, so the single unref frees the
  // element.
  gst_object_unref(gst_object_ref_sink(source));
}

TEST(VideoDevicesTest, CompressorsAreTheEncodersAnAviHolds) {
  std::vector<VideoCompressor> compressors = ListVideoCompressors();
  // PreferredCompressor returns an index into the list; a negative value means no encoder was
  // chosen.
  int preferred = PreferredCompressor(compressors);
  ASSERT_GE(preferred, 0);
  EXPECT_EQ(compressors[static_cast<size_t>(preferred)].factory, "jpegenc");
  for (const VideoCompressor& c : compressors) {
    EXPECT_NE(c.factory, "y4menc");  // its stream is no AVI video
  }
}

}  // namespace
