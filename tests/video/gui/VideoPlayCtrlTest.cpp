/*
 * Exercises wxVideoPreviewCapturePlayCtrl in its three working modes: preview and capture from an
 * emulated camera, and playback of a single file or a multi-part recording. The fixture sets up
 * one emulated camera before the widget is built and resets the count after teardown. It builds
 * capture settings that pick the last listed input and the preferred compressor at 320 x 240, and
 * it watches value-changed notices. Buttons are pressed by sending a click event to the child
 * window found by id. Results are awaited with PumpUntil, because pictures, parts and message
 * boxes arrive through the event loop. MessageBoxRecorder records dialogs and answers them, so
 * tests check both what was asked and what the answer did.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <wx/bmpbuttn.h>
#include <wx/sizer.h>

#include "core/widgets/WidgetEvents.h"
#include "core/widgets/WindowShade.h"
#include "platform/modal/ModalSeam.h"
#include "plot/widgets/DoubleScrollbar.h"
#include "support/FileBytes.h"
#include "support/HangWatchdog.h"
#include "support/NonRegularFiles.h"
#include "support/TestPaths.h"
#include "support/WidgetTest.h"
#include "video/MultiPartIndexFile.h"
#include "video/VideoDevices.h"
#include "video/VideoFixtures.h"
#include "video/VideoPlayer.h"
#include "video/gui/GStreamerVideoCaptureCtrl.h"
#include "video/gui/VideoFrameView.h"
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

namespace {

using jex::test::MessageBoxRecorder;
using jex::test::PumpUntil;
using jex::test::ReadFileBytes;
using jex::test::SaveScreenshot;
using jex::test::TempDir;
using Ctrl = wxVideoPreviewCapturePlayCtrl;

class VideoPlayCtrlTest : public jex::test::WidgetTest {
 protected:
  void SetUp() override {
    // Set before WidgetTest::SetUp so the camera is listed when the control is created; TearDown
    // restores the count with -1 only after the widgets are gone.
    jex::video::SetEmulatedCameraCountForTesting(1);
    WidgetTest::SetUp();
    frame_->SetSize(700, 600);
    ctrl_ = new Ctrl(panel_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(ctrl_, 1, wxEXPAND);
    panel_->SetSizer(sizer);
    panel_->Layout();
    Watch(wxEVT_COMMAND_VALUE_CHANGED);
  }
  void TearDown() override {
    // Stops before the base teardown so no capture or playback is running while the frame is
    // destroyed.
    ctrl_->Stop();
    WidgetTest::TearDown();
    jex::video::SetEmulatedCameraCountForTesting(-1);
  }

  VideoCaptureSettings CameraSettings(const std::string& file, bool multi, double interval) {
    VideoCaptureSettings settings;
    // The last of the listed inputs; with no inputs this would be -1.
    settings.sourceIndex = static_cast<int>(jex::video::ListVideoInputs().size()) - 1;
    settings.compressorIndex = jex::video::PreferredCompressor(jex::video::ListVideoCompressors());
    settings.fileName = file;
    settings.multipleFiles = multi;
    // The length of each part when multipleFiles is set; the tests use 60 s to get a single part
    // and 0.5 s to get several.
    settings.partInterval = cpHighTime(interval);
    settings.width = 320;
    settings.height = 240;
    return settings;
  }

  // The player's picture, once one with this media time (ms) is shown.
  bool ShowsMediaTime(int64_t ms, int64_t tolerance = 34) {
    // Polls the playback view's shown frame; its timestamp is in nanoseconds, and the default 34
    // ms covers one frame period at 30 frames/s.
    return PumpUntil([&] {
      auto frame = ctrl_->GetPlayerViewForTesting()->GetShownFrameForTesting();
      return frame && std::llabs(frame->timestampNs / 1000000 - ms) <= tolerance;
    });
  }

  // Presses the control's button of that id.
  void Press(int id) {
    // Sent straight to the button window, so the control's handler runs as for a click, without
    // focus or mouse.
    wxCommandEvent click(wxEVT_BUTTON, id);
    Send(wxWindow::FindWindowById(id, ctrl_), click);
  }

  Ctrl* ctrl_ = nullptr;
  TempDir dir_;
};

TEST_F(VideoPlayCtrlTest, StartsIdleWithNoPositionAndTheButtonsOfEachMode) {
  EXPECT_EQ(ctrl_->GetName(), "VideoCapturePlaybackControl");
  EXPECT_EQ(ctrl_->GetMode(), Ctrl::kIdle);
  EXPECT_EQ(ctrl_->GetPlaybackPosition(), -1);
  EXPECT_EQ(ctrl_->GetSeekBarForTesting()->GetId(), 3);
  // A step of 0.033 s is about one frame at 30 frames/s.
  EXPECT_DOUBLE_EQ(ctrl_->GetSeekBarForTesting()->GetStep(), 0.033);
  // Each mode shows its own set of buttons, so visibility by id tells which mode the buttons
  // reflect.
  auto shown = [this](int id) { return wxWindow::FindWindowById(id, ctrl_)->IsShown(); };
  EXPECT_FALSE(shown(Ctrl::kStopId));
  EXPECT_FALSE(ctrl_->GetSeekBarForTesting()->IsShown());

  ctrl_->SetSettings(CameraSettings(dir_.File("cap.avi"), false, 60));
  ASSERT_TRUE(ctrl_->StartPreview());
  EXPECT_TRUE(shown(Ctrl::kStopId));
  EXPECT_TRUE(shown(Ctrl::kRecordId));
  EXPECT_FALSE(shown(Ctrl::kPauseId));
  EXPECT_EQ(ctrl_->GetPlaybackPosition(), -1);
  // More than two frames shown means the preview is live before the screenshot is taken.
  EXPECT_TRUE(PumpUntil([&] { return ctrl_->GetCaptureCtrl()->GetViewForTesting()->GetFramesShownForTesting() > 2; }));
  std::string shot = SaveScreenshot(frame_, "video_control_preview");
  EXPECT_FALSE(shot.empty());
  wxImage picture(shot);
  ASSERT_TRUE(picture.IsOk());
  // The camera's picture is there: the middle of the preview is not the idle black.
  wxPoint centre =
      ctrl_->GetCaptureCtrl()->GetScreenRect().GetPosition() - frame_->GetScreenPosition() + wxPoint(160, 120);
  // The centre is the preview's top-left in screenshot coordinates plus (160, 120), the middle of
  // a 320 x 240 picture.
  bool coloured = false;
  // Samples every 8 pixels across ±40 px of the centre; a channel sum above 60 counts as not
  // black, and one such sample is enough.
  for (int dx = -40; dx <= 40 && !coloured; dx += 8)
    coloured = picture.GetRed(centre.x + dx, centre.y) + picture.GetGreen(centre.x + dx, centre.y) +
                   picture.GetBlue(centre.x + dx, centre.y) >
               60;
  EXPECT_TRUE(coloured);

  // Record in preview starts the capture; Pause in capture goes back to preview.
  Press(Ctrl::kRecordId);
  EXPECT_EQ(ctrl_->GetMode(), Ctrl::kCapture);
  EXPECT_TRUE(shown(Ctrl::kPauseId));
  EXPECT_FALSE(shown(Ctrl::kRecordId));
  Press(Ctrl::kPauseId);
  EXPECT_EQ(ctrl_->GetMode(), Ctrl::kPreview);
  // Going back to preview must leave a non-empty file written by the capture.
  EXPECT_TRUE(std::filesystem::file_size(dir_.File("cap.avi")) > 0);
  Press(Ctrl::kStopId);
  EXPECT_EQ(ctrl_->GetMode(), Ctrl::kIdle);
  // Stop ends the capture pipeline too, not just the mode.
  EXPECT_FALSE(ctrl_->GetCaptureCtrl()->IsRunning());
}

TEST_F(VideoPlayCtrlTest, CapturesThreePartsWithAnIndexRecordForEach) {
  std::string indexPath = dir_.File("cap.avi.multi");
  ctrl_->SetSettings(CameraSettings(indexPath, true, 0.5));
  ASSERT_TRUE(ctrl_->StartCapture());
  EXPECT_EQ(ctrl_->GetMode(), Ctrl::kCapture);
  // The title names the first part, derived from the index name as cap_0000.avi in the same
  // folder.
  EXPECT_EQ(ctrl_->GetPreviewShadeForTesting()->GetTitle(), "Capturing " + dir_.File("cap_0000.avi"));
  // Waits up to 30 s for a third part, which exists only after two rotations at 0.5 s each.
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(dir_.File("cap_0002.avi")); }, 30000));
  // 2 x 15 + 4 = 34 frames: two half-second parts of 15 frames plus a few frames of the third.
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->GetCaptureCtrl()->GetStats().framesToFile >= 2 * 15 + 4; }));
  ctrl_->Stop();
  // The settings keep the index path, not a part's path.
  EXPECT_EQ(ctrl_->GetSettings().fileName, indexPath);

  // 36 + 3 x 1056 = 3204 bytes: a 36-byte header and one 1056-byte record for each of the three
  // parts.
  EXPECT_EQ(ReadFileBytes(indexPath).size(), 36u + 3 * 1056u);
  MultiPartIndexFile index(indexPath);
  ASSERT_EQ(index.GetPartCount(), 3) << index.GetLastError();
  cpHighTime previousEnd;
  for (int i = 0; i < 3; ++i) {
    std::string path;
    cpHighTime start, end;
    ASSERT_TRUE(index.ReadPart(i, &path, &start, &end));
    EXPECT_EQ(path, dir_.File("cap_000" + std::to_string(i) + ".avi"));
    jex::video::VideoFileInfo info = jex::video::DiscoverVideoFile(path);
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    // Only the first two parts are full; the third was cut short by Stop.
    if (i < 2) {
      EXPECT_NEAR(static_cast<double>(info.durationMs), 500.0, 34.0);
    }
    // Each part's recorded span must match its media duration within one frame.
    EXPECT_NEAR((end - start).ToDouble() * 1000.0, static_cast<double>(info.durationMs), 34.0);
    if (i > 0) {
      // Parts may touch but must not overlap: each start is not before the previous end.
      EXPECT_FALSE(start < previousEnd);
    }
    previousEnd = end;
  }
  // The first start comes from the clock, not from zero.
  EXPECT_GT(index.GetFirstStart().GetSeconds(), 1600000000);
}

TEST_F(VideoPlayCtrlTest, AnEarlierRecordingIsReplacedOnlyWhenTheUserAgrees) {
  std::string error;
  cpHighTime t0(1700000000, 0.0);
  // Two 0.2 s parts with no gap between them, stamped from t0.
  std::string indexPath = jex::test::WriteTestRecording(dir_.path(), "cap", 2, 0.2, 0.0, t0, 160, 120, 30, &error);
  ASSERT_FALSE(indexPath.empty()) << error;
  // cap_0007.avi is not listed in the index, yet replacing the recording must remove it too.
  std::ofstream(dir_.File("cap_0007.avi")) << "a stale part of an older recording";
  auto before = ReadFileBytes(indexPath);
  ctrl_->SetSettings(CameraSettings(indexPath, true, 60));
  {
    // Answering No must leave the index bytes and the stale part untouched and the control idle.
    MessageBoxRecorder no(wxNO);
    EXPECT_FALSE(ctrl_->StartCapture());
    ASSERT_EQ(no.shown().size(), 1u);
    EXPECT_NE(no.shown()[0].message.Find("Overwrite?"), wxNOT_FOUND);
    EXPECT_EQ(no.shown()[0].caption, "File Exists");
  }
  EXPECT_EQ(ctrl_->GetMode(), Ctrl::kIdle);
  EXPECT_EQ(ReadFileBytes(indexPath), before);
  EXPECT_TRUE(std::filesystem::exists(dir_.File("cap_0007.avi")));
  {
    // Answering Yes starts the capture after exactly one question.
    MessageBoxRecorder yes(wxYES);
    ASSERT_TRUE(ctrl_->StartCapture());
    EXPECT_EQ(yes.shown().size(), 1u);
  }
  ctrl_->Stop();
  EXPECT_FALSE(std::filesystem::exists(dir_.File("cap_0007.avi")));  // no stale part mixes in
  MultiPartIndexFile index(indexPath);
  EXPECT_EQ(index.GetPartCount(), 1);
  // The first start is a new clock time more than 1000 s after t0, so the old index was replaced
  // rather than appended to.
  EXPECT_GT(index.GetFirstStart().GetSeconds(), t0.GetSeconds() + 1000);
}

TEST_F(VideoPlayCtrlTest, AnUnwritableTargetIsReportedAndNothingRuns) {
  // A regular file named plain stands where the target's folder should be, so nothing under plain/
  // can be created.
  std::ofstream(dir_.File("plain")) << "a file where the folder should be";
  MessageBoxRecorder boxes;
  ctrl_->SetSettings(CameraSettings(dir_.File("plain/cap.avi.multi"), true, 60));
  EXPECT_FALSE(ctrl_->StartCapture());
  // A multi-part target gives two boxes: the index failure, then the output name failure.
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_NE(boxes.shown()[0].message.Find("Cannot create the video index"), wxNOT_FOUND) << boxes.shown()[0].message;
  EXPECT_NE(boxes.shown()[1].message.Find("Cannot Set Output Filename"), wxNOT_FOUND) << boxes.shown()[1].message;
  EXPECT_EQ(ctrl_->GetMode(), Ctrl::kIdle);
  EXPECT_FALSE(ctrl_->GetCaptureCtrl()->IsRunning());

  ctrl_->SetSettings(CameraSettings(dir_.File("plain/single.avi"), false, 60));
  EXPECT_FALSE(ctrl_->StartCapture());
  // A single-file target adds only one box.
  EXPECT_EQ(boxes.shown().size(), 3u);

  // A read-only folder (root writes into it anyway).
  std::filesystem::create_directory(dir_.File("locked"));
  std::filesystem::permissions(dir_.File("locked"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // root ignores these mode bits, so the check runs only for other users.
  if (geteuid() != 0) {
    ctrl_->SetSettings(CameraSettings(dir_.File("locked/cap.avi.multi"), true, 60));
    EXPECT_FALSE(ctrl_->StartCapture());
    // Two more boxes, as for the multi-part target above; the folder must stay empty.
    EXPECT_EQ(boxes.shown().size(), 5u);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.File("locked")));
  }
  // Restores the permissions so the temporary folder can be deleted.
  std::filesystem::permissions(dir_.File("locked"), std::filesystem::perms::owner_all);
}

// A capture whose single file, index or part would be a named pipe, a
// socket, a folder or a device is refused before anything is asked, waited
// on or replaced, with the whole path; the user would agree to replace it.
TEST_F(VideoPlayCtrlTest, ATargetThatIsNoRegularFileIsRefusedBeforeAnythingWaits) {
  jex::test::HangWatchdog watchdog("a capture onto a file that is no regular file");
  struct Case {
    const char* file;  // the recording asked for
    bool multi;
    const char* node;  // the name that is no regular file
  } cases[] = {
      {"one.avi", false, "one.avi"},
      {"cap.avi.multi", true, "cap.avi.multi"},
      {"cap.avi.multi", true, "cap_0000.avi"},
  };
  // Each case gets its own numbered folder, so nodes from earlier cases never collide.
  int folder = 0;
  for (jex::test::NonRegularKind kind : jex::test::kNonRegularKinds) {
    for (const Case& c : cases) {
      const std::string where = dir_.File(std::to_string(++folder));
      ASSERT_TRUE(std::filesystem::create_directory(where));
      // The node sits at the exact name the capture would open: the single file, the index or the
      // first part.
      const std::string node = where + "/" + c.node;
      const std::string name = jex::test::NonRegularName(kind);
      if (!jex::test::MakeNonRegularFile(node, kind)) {
        ASSERT_EQ(kind, jex::test::NonRegularKind::kDevice) << "cannot make " << name;
        continue;  // no device node may be made here
      }
      const std::string what = name + " as " + c.node;
      // Answers Yes to any question, so the refusal must come from the check itself; the one box
      // expected is the refusal.
      MessageBoxRecorder boxes(wxYES);
      ctrl_->SetSettings(CameraSettings(where + "/" + c.file, c.multi, 60));
      EXPECT_FALSE(ctrl_->StartCapture()) << what;
      ASSERT_EQ(boxes.shown().size(), 1u) << what;
      EXPECT_NE(boxes.shown()[0].message.Find(
                    wxString::FromUTF8("Cannot record to " + node + ": it is " + name + ", not a regular file.")),
                wxNOT_FOUND)
          << what << ": " << boxes.shown()[0].message;
      EXPECT_EQ(ctrl_->GetMode(), Ctrl::kIdle) << what;
      EXPECT_FALSE(ctrl_->GetCaptureCtrl()->IsRunning()) << what;
      // The node must still be of the same kind afterwards.
      EXPECT_TRUE(jex::test::IsNonRegularFile(node, kind)) << what << " was replaced";
    }
  }
}

class VideoPlaybackTest : public VideoPlayCtrlTest {
 protected:
  // Three 1-second parts of 160 x 120 at 30 frames/s, 0.5 s apart.
  void SetUp() override {
    VideoPlayCtrlTest::SetUp();
    std::string error;
    // The parts span 0 to 1, 1.5 to 2.5 and 3 to 4 s after t0_.
    index_ = jex::test::WriteTestRecording(dir_.path(), "run", 3, 1.0, 0.5, t0_, 160, 120, 30, &error);
    ASSERT_FALSE(index_.empty()) << error;
  }
  cpHighTime At(double seconds) const { return t0_ + seconds; }

  const cpHighTime t0_{1700000000, 0.25};
  std::string index_;
};

TEST_F(VideoPlaybackTest, OpensPausedAtTheStartAndSeeksAcrossParts) {
  ASSERT_TRUE(ctrl_->OpenPlayback(index_, false));
  EXPECT_EQ(ctrl_->GetMode(), Ctrl::kPlay);
  EXPECT_TRUE(ctrl_->GetSeekBarForTesting()->IsShown());
  // The last part ends 4 s after the first starts, so the bar spans 4 s.
  EXPECT_DOUBLE_EQ(ctrl_->GetSeekBarForTesting()->GetMaximum(), 4.0);  // the gaps included
  EXPECT_EQ(ctrl_->GetCurrentPart(), 0);
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
  EXPECT_EQ(ctrl_->GetMediaLabelForTesting(), "run_0000");
  EXPECT_EQ(ctrl_->GetPlaybackPosition(), 0);
  EXPECT_NEAR(ctrl_->GetPlaybackRate(), 1.0, 1e-9);
  EXPECT_TRUE(ShowsMediaTime(0));

  // Into the middle of part 2 (3.0 .. 4.0 s).
  ASSERT_TRUE(ctrl_->Seek(At(3.5)));
  EXPECT_EQ(ctrl_->GetCurrentPart(), 2);
  // Right after the seek, before the part loads, the position is exactly the 3500 ms target.
  EXPECT_EQ(ctrl_->GetPlaybackPosition(), 3500);
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
  EXPECT_EQ(ctrl_->GetMediaLabelForTesting(), "run_0002");
  // 3.5 s lies 0.5 s into part 2, which starts at 3.0 s, so the media time is 500 ms.
  EXPECT_TRUE(ShowsMediaTime(500));
  EXPECT_NEAR(static_cast<double>(ctrl_->GetPlaybackPosition()), 3500.0, 34.0);
  // The seek bar counts in seconds.
  EXPECT_NEAR(ctrl_->GetSeekBarForTesting()->GetValue(), 3.5, 0.07);

  struct Case {
    const char* what;
    double at;
    int part;
    int64_t position;
  } cases[] = {
      {"the exact start", 0.0, 0, 0},
      {"the exact end", 4.0, 2, 4000},
      {"a gap: on to the next part", 1.25, 1, 1500},
      {"within the part shown", 1.75, 1, 1750},
      {"before the start: held at it", -3.0, 0, 0},
  };
  for (const Case& c : cases) {
    const int before = ctrl_->GetCurrentPart();
    ASSERT_TRUE(ctrl_->Seek(At(c.at))) << c.what;
    EXPECT_EQ(ctrl_->GetCurrentPart(), c.part) << c.what;
    // While another part loads, the position is where it will start.
    if (c.part != before) {
      // While another part loads, the position is the target within 1 ms; a gap target reports the
      // next part's start, so 1.25 gives 1500.
      EXPECT_NEAR(static_cast<double>(ctrl_->GetPlaybackPosition()), static_cast<double>(c.position), 1.0) << c.what;
    }
    ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); })) << c.what;
    EXPECT_NEAR(static_cast<double>(ctrl_->GetPlaybackPosition()), static_cast<double>(c.position), 34.0) << c.what;
  }
  // seen_ holds the watched notices; seeks must add none.
  EXPECT_TRUE(seen_.empty());  // seeks send no notices
}

TEST_F(VideoPlaybackTest, APartThatLostFramesShowsEachPictureAtItsRecordedTime) {
  // One second of pictures that took two seconds to record.
  std::string error;
  ASSERT_TRUE(jex::test::WriteTestVideo(dir_.File("slow_0000.avi"), 160, 120, 30, 30, &error)) << error;
  const std::string index = dir_.File("slow.avi.multi");
  {
    MultiPartIndexFile file;
    ASSERT_TRUE(file.Create(index));
    // 30 frames, 1 s of media, stamped over 2 s of recorded time.
    ASSERT_TRUE(file.AppendPart("slow_0000.avi", At(0.0), At(2.0)));
  }
  ASSERT_TRUE(ctrl_->OpenPlayback(index, false));
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
  // 1 s of media over 2 s recorded gives a rate of 0.5.
  EXPECT_NEAR(ctrl_->GetPlaybackRate(), 0.5, 0.02) << "media time over recorded time";
  ASSERT_TRUE(ctrl_->Seek(At(1.5)));
  // 1.5 s into the span at rate 0.5 is 750 ms of media.
  EXPECT_TRUE(ShowsMediaTime(750));
  // 70 ms allows one frame: 33.3 ms of media covers about 67 ms of recorded time at rate 0.5.
  EXPECT_NEAR(static_cast<double>(ctrl_->GetPlaybackPosition()), 1500.0, 70.0);
}

TEST_F(VideoPlaybackTest, StepsAcrossAPartEndAndPlaysPastTheEndBackToPartZeroPaused) {
  ASSERT_TRUE(ctrl_->OpenPlayback(index_, false));
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
  // 0.98 s falls within the last frame of part 0.
  ASSERT_TRUE(ctrl_->Seek(At(0.98)));
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
  // Step forward: into the gap after part 0, which leads on to part 1.
  Press(Ctrl::kStepForwardId);
  // One step from 0.98 s lands near 1.013 s, in the gap, so the control moves on to part 1 at 1.5
  // s.
  EXPECT_EQ(ctrl_->GetCurrentPart(), 1);
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
  EXPECT_NEAR(static_cast<double>(ctrl_->GetPlaybackPosition()), 1500.0, 34.0);
  Press(Ctrl::kStepBackId);  // from 1.5 s back into the gap before part 1: part 1's start again
  // Stepping back from 1.5 s lands in the gap before part 1, which leads to part 1's start again.
  EXPECT_EQ(ctrl_->GetCurrentPart(), 1);

  // Play the last part to its end.
  ASSERT_TRUE(ctrl_->Seek(At(3.8)));
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
  ASSERT_TRUE(ctrl_->Play());
  // Play sends exactly one value-changed notice.
  EXPECT_EQ(CountSeen(wxEVT_COMMAND_VALUE_CHANGED), 1u);
  EXPECT_TRUE(wxWindow::FindWindowById(Ctrl::kPauseId, ctrl_)->IsShown());
  // Stepping is disabled while playing.
  EXPECT_FALSE(wxWindow::FindWindowById(Ctrl::kStepForwardId, ctrl_)->IsEnabled());
  ASSERT_TRUE(PumpUntil([&] { return !ctrl_->IsPlaying(); }, 30000));
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
  // After the end, playback is back at part 0, position 0, paused.
  EXPECT_EQ(ctrl_->GetCurrentPart(), 0);
  EXPECT_EQ(ctrl_->GetPlaybackPosition(), 0);
  EXPECT_TRUE(wxWindow::FindWindowById(Ctrl::kPlayId, ctrl_)->IsShown());
  std::string shot = SaveScreenshot(frame_, "video_control_playback");
  EXPECT_FALSE(shot.empty());

  ASSERT_TRUE(ctrl_->Play());
  ASSERT_TRUE(ctrl_->Pause());
  // Three notices in all, counting the first Play; the last one names the control as its source.
  EXPECT_EQ(CountSeen(wxEVT_COMMAND_VALUE_CHANGED), 3u);
  EXPECT_EQ(seen_.back().object, ctrl_);
}

TEST_F(VideoPlaybackTest, PlayingRunsThroughTheGapIntoTheNextPart) {
  ASSERT_TRUE(ctrl_->OpenPlayback(index_, false));
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
  ASSERT_TRUE(ctrl_->Seek(At(0.9)));
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
  ASSERT_TRUE(ctrl_->Play());
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->GetCurrentPart() == 1 && ctrl_->IsPartLoaded(); }, 30000));
  EXPECT_TRUE(ctrl_->IsPlaying());
  // Playing from 0.9 s runs through the gap into part 1, which starts at 1.5 s.
  EXPECT_GE(ctrl_->GetPlaybackPosition(), 1500);
}

TEST_F(VideoPlaybackTest, BrokenRecordingsAreReportedClearly) {
  // A part missing from the folder.
  std::filesystem::remove(dir_.File("run_0001.avi"));
  {
    MessageBoxRecorder boxes;
    ASSERT_TRUE(ctrl_->OpenPlayback(index_, false));
    ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
    // 2.0 s lies in part 1, whose file was removed, so the seek fails and a box names the file.
    EXPECT_FALSE(ctrl_->Seek(At(2.0)));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.shown().empty(); }));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].message.Find("run_0001.avi"), wxNOT_FOUND) << boxes.shown()[0].message;
    EXPECT_EQ(ctrl_->GetMediaLabelForTesting(), "Load Failure");
    // Part 2 still loads after the failure.
    EXPECT_TRUE(ctrl_->Seek(At(3.5)));  // the other parts still play
  }
  // An index whose count exceeds the file, and a missing index.
  std::string bytes = ReadFileBytes(index_);
  // Sets the header's count, through its byte at offset 32, to 9, more parts than the three
  // records that follow.
  bytes[32] = 9;
  std::ofstream(index_, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  for (const std::string& path : {index_, dir_.File("none.avi.multi")}) {
    MessageBoxRecorder boxes;
    EXPECT_FALSE(ctrl_->OpenPlayback(path, false)) << path;
    ASSERT_TRUE(PumpUntil([&] { return !boxes.shown().empty(); })) << path;
    ASSERT_EQ(boxes.shown().size(), 1u) << path;
    EXPECT_NE(boxes.shown()[0].message.Find("video index"), wxNOT_FOUND) << boxes.shown()[0].message;
    EXPECT_EQ(ctrl_->GetMediaLabelForTesting(), "Load Failure");
    // A failed open stays in play mode with position 0 and the Load Failure label.
    EXPECT_EQ(ctrl_->GetMode(), Ctrl::kPlay);
    EXPECT_EQ(ctrl_->GetPlaybackPosition(), 0);
  }
  // A failed open must not write to the damaged index.
  EXPECT_EQ(ReadFileBytes(index_), bytes);  // nothing was rewritten
}

// A part missing from the folder is found while playing runs into it, in
// the player's bus handler. The message comes once the handler has returned:
// while it is open the player's messages keep coming (another part loads).
TEST_F(VideoPlaybackTest, APartFoundMissingWhilePlayingIsToldOutsideThePlayersMessages) {
  std::filesystem::remove(dir_.File("run_0001.avi"));
  ASSERT_TRUE(ctrl_->OpenPlayback(index_, false));
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
  ASSERT_TRUE(ctrl_->Seek(At(0.9)));
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
  std::vector<wxString> told;
  bool loadedWhileShown = false;
  // The handler seeks into part 2 while the box is open and pumps events there; the load can
  // finish only if the box is not shown from inside the player's bus handler. The returned handler
  // is restored after the wait.
  auto previous = jex::modal::SetMessageBoxHandler([&](const wxString& message, const wxString&, long, wxWindow*) {
    told.push_back(message);
    if (told.size() == 1 && ctrl_->Seek(At(3.5)))
      loadedWhileShown = PumpUntil([&] { return ctrl_->IsPartLoaded(); }, 20000);
    return static_cast<int>(wxOK);
  });
  ASSERT_TRUE(ctrl_->Play());
  const bool shown = PumpUntil([&] { return !told.empty(); }, 30000);
  jex::modal::SetMessageBoxHandler(previous);
  ASSERT_TRUE(shown);
  EXPECT_NE(told[0].Find("run_0001.avi"), wxNOT_FOUND) << told[0];
  EXPECT_TRUE(loadedWhileShown) << "the player's messages stopped while the message was open";
  // Part 2 shows that the seek made inside the box took effect.
  EXPECT_EQ(ctrl_->GetCurrentPart(), 2);
}

TEST_F(VideoPlaybackTest, OneFileAndNamesWithOtherCase) {
  ASSERT_TRUE(ctrl_->OpenPlayback(dir_.File("run_0001.avi"), false));
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->IsPartLoaded(); }));
  // A single file opens with multipleFiles false, and the seek bar spans its 1 s length.
  EXPECT_FALSE(ctrl_->GetSettings().multipleFiles);
  EXPECT_DOUBLE_EQ(ctrl_->GetSeekBarForTesting()->GetMaximum(), 1.0);
  ASSERT_TRUE(ctrl_->Seek(cpHighTime(0.5)));
  EXPECT_TRUE(ShowsMediaTime(500));
  EXPECT_NEAR(static_cast<double>(ctrl_->GetPlaybackPosition()), 500.0, 34.0);

  // The ending test is case-sensitive: an upper-case index is one file to the player.
  std::filesystem::copy_file(index_, dir_.File("run.AVI.MULTI"));
  MessageBoxRecorder boxes;
  // Either the open fails or it opens as one file; in neither case is the file read as an index.
  EXPECT_FALSE(ctrl_->OpenPlayback(dir_.File("run.AVI.MULTI"), false) && ctrl_->GetSettings().multipleFiles);
  EXPECT_FALSE(ctrl_->GetSettings().multipleFiles);
}

}  // namespace
