// Video frames kept in a container: each comes back as an image of the
// stored size, in order, with its time; lookups before, between and after
// the frames; the index's length after 1800 frames; the stream adapter's
// seeking; and frame files that are missing or may not be written.
#include <gtest/gtest.h>

#include <cstdlib>

#include "storage/datafiles/gui/MJPGImageDataFile.h"
#include "support/TestPaths.h"

namespace {

// The start carries a quarter-second fraction, so frame times are not whole seconds; the
// start-time check below compares only the whole seconds.
const cpHighTime kFirst(1300000000, 0.25);
// With this period ten frames sit at 0, 0.5 … 4.5 s after kFirst.
constexpr double kPeriod = 0.5;

// A frame of one colour per index, so that a loaded frame tells which it is.
wxImage Frame(int i, int width = 64, int height = 48) {
  wxImage image(width, height);
  // Red is 20 × i and blue 250 − 20 × i; callers pass i below 12, so red stays at most 220 and
  // blue at least 30 without wrapping. FrameOf adds 10 before dividing by 20 to round to the
  // nearest index: frame 2's red of 40 read back as 31 to 49 still gives 2.
  image.SetRGB(wxRect(0, 0, width, height), static_cast<unsigned char>(20 * i), 100,
               static_cast<unsigned char>(250 - 20 * i));
  return image;
}

// Which frame an image shows, from its centre's red (JPEG moves it a little).
int FrameOf(const wxImage& image) { return (image.GetRed(image.GetWidth() / 2, image.GetHeight() / 2) + 10) / 20; }

class VideoFrames : public ::testing::Test {
 protected:
  // Frame indexes repeat every 12 frames (i % 12), so FrameOf identifies a frame only among the
  // first twelve.
  void WriteFrames(int count) {
    std::string error;
    zvfs_container_t* c = zvfs_create(path_.c_str(), kZvfsDefaultPayload, &error);
    ASSERT_NE(c, nullptr) << error;
    wxString why;
    auto frames = MJPGImageDataFile::Create(c, "camera 1", kPeriod, &why);
    ASSERT_NE(frames, nullptr) << why;
    for (int i = 0; i < count; ++i) ASSERT_TRUE(frames->AppendFrame(kFirst + kPeriod * i, Frame(i % 12)));
    // The store was made on c and is released before c is freed.
    frames.reset();
    zvfs_container_free(c);
  }
  void Reopen() {
    std::string error;
    // Opened with zvfs_open, the container is the one the read-only test refuses to append to.
    container_ = zvfs_open(path_.c_str(), &error);
    ASSERT_NE(container_, nullptr) << error;
  }
  void TearDown() override { zvfs_container_free(container_); }

  jex::test::TempDir dir_;
  // dir_ is declared before path_, so the folder exists when path_ is built from it.
  std::string path_ = dir_.File("video.zvfs");
  zvfs_container_t* container_ = nullptr;
};

TEST_F(VideoFrames, FramesComeBackInOrderWithTheirSizeAndTimes) {
  WriteFrames(10);
  Reopen();
  MJPGImageDataFile frames(container_, "camera 1");
  ASSERT_TRUE(frames.IsOpen()) << frames.GetLastError();
  EXPECT_EQ(frames.GetStore().GetFrameCount(), 10);
  EXPECT_EQ(frames.GetType(0), kDataFileImage);
  EXPECT_EQ(frames.GetEntryAttribute(0), 12);
  EXPECT_EQ(frames.FindEntry("camera*"), 0);
  EXPECT_EQ(frames.GetStartTime().GetSeconds(), kFirst.GetSeconds());
  // The end is the last frame's time, 9 × 0.5 = 4.5 s, not that time plus a period.
  EXPECT_DOUBLE_EQ(SecondsBetween(frames.GetEndTime(), kFirst), 4.5);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(SecondsBetween(frames.GetStore().FrameTime(i), kFirst), kPeriod * i);
    wxImage image;
    // Within the frame's time; the last frame is shown at its own time only.
    ASSERT_TRUE(frames.ReadFrame(kFirst + (kPeriod * i + (i < 9 ? 0.2 : 0.0)), image));
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), wxSize(64, 48));
    EXPECT_EQ(FrameOf(image), i);
    EXPECT_EQ(frames.GetStore().GetCurrentFrame(), i);
  }
}

TEST_F(VideoFrames, LookupsBeforeWithinAndAfterTheFrames) {
  WriteFrames(6);
  Reopen();
  MJPGImageDataFile frames(container_, "camera 1");
  ASSERT_TRUE(frames.IsOpen()) << frames.GetLastError();
  wxImage image;
  // Reads outside the frames return false yet still load the nearest frame: the first before, the
  // last after.
  EXPECT_FALSE(frames.ReadFrame(kFirst + -1.0, image)) << "before the first frame";
  EXPECT_EQ(FrameOf(image), 0);
  EXPECT_FALSE(frames.ReadFrame(kFirst + 100.0, image)) << "after the last";
  EXPECT_EQ(FrameOf(image), 5);
  // 1.1 s lies in frame 2's span of 1.0 to 1.5 s.
  ASSERT_TRUE(frames.ReadFrame(kFirst + 1.1, image));
  EXPECT_EQ(FrameOf(image), 2);
  wxImage untouched;
  // 1.4 s is still frame 2, the current frame, so nothing is written into the image and it stays
  // invalid.
  EXPECT_TRUE(frames.ReadFrame(kFirst + 1.4, untouched)) << "still frame 2: nothing to load";
  EXPECT_FALSE(untouched.IsOk());
  // Six frames are numbered 0 to 5, so index 6 is past the end.
  EXPECT_FALSE(frames.GetStore().LoadFrame(6, image));
}

TEST_F(VideoFrames, IndexAfter1800FramesAndSynchronisedFromTheFirst) {
  std::string error;
  zvfs_container_t* c = zvfs_create(path_.c_str(), kZvfsDefaultPayload, &error);
  ASSERT_NE(c, nullptr);
  auto frames = MJPGImageDataFile::Create(c, "cam", 1.0 / 30);
  ASSERT_NE(frames, nullptr);
  const wxImage small = Frame(1, 8, 8);
  ASSERT_TRUE(frames->AppendFrame(kFirst, small));
  {
    // The first frame is on disk before the store closes.
    zvfs_container_t* reader = zvfs_open(path_.c_str(), &error);
    ASSERT_NE(reader, nullptr) << error;
    {
      // The inner scope destroys the store before its container is freed.
      MJPGImageDataFile early(reader, "cam");
      EXPECT_EQ(early.GetStore().GetFrameCount(), 1) << early.GetLastError();
    }
    zvfs_container_free(reader);
  }
  for (int i = 1; i < 1800; ++i) ASSERT_TRUE(frames->AppendFrame(kFirst + i / 30.0, small));
  frames.reset();
  zvfs_container_free(c);
  Reopen();
  zvfs_file_t* index = zvfs_file_open(container_, "cam.index");
  ASSERT_NE(index, nullptr);
  // 1024 + 24 × 1800 = 44224 bytes: a fixed 1024-byte part and 24 bytes per frame.
  EXPECT_EQ(zvfs_file_length(index), 1024 + 24 * 1800);
  zvfs_file_delete(index);
}

TEST_F(VideoFrames, StreamSeeksFromTheEnd) {
  WriteFrames(2);
  Reopen();
  ZVFS_wxStream stream(zvfs_file_open(container_, "camera 1.frames"));
  ASSERT_TRUE(stream.IsOk());
  const wxFileOffset length = stream.GetLength();
  ASSERT_GT(length, 0);
  EXPECT_EQ(stream.SeekI(0, wxFromEnd), length);
  // A positive offset from the end points beyond the stream and is refused.
  EXPECT_EQ(stream.SeekI(1, wxFromEnd), wxInvalidOffset);
  EXPECT_EQ(stream.SeekI(-1, wxFromEnd), length - 1);
  EXPECT_EQ(stream.SeekI(0), 0);
  // Peek reads without moving, so the position stays 0.
  EXPECT_EQ(static_cast<unsigned char>(stream.Peek()), 0xFF) << "a JPEG starts with FF D8";
  EXPECT_EQ(stream.TellI(), 0);
}

TEST_F(VideoFrames, MissingFramesAndReadOnlyContainersAreRefused) {
  WriteFrames(3);
  Reopen();
  MJPGImageDataFile missing(container_, "camera 2");
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_TRUE(missing.GetLastError().find("no inner file") != std::string::npos) << missing.GetLastError();
  wxImage image;
  EXPECT_FALSE(missing.ReadFrame(kFirst, image));
  EXPECT_FALSE(missing.AppendFrame(kFirst, Frame(1))) << "a closed store writes nothing";
  MJPGImageDataFile read_only(container_, "camera 1");
  ASSERT_TRUE(read_only.IsOpen());
  EXPECT_FALSE(read_only.AppendFrame(kFirst + 10.0, Frame(1))) << "a container opened for reading";
}

}  // namespace
