/*
 * Tests the video capture settings panel by building it over a chosen number of emulated cameras
 * and driving its controls with synthetic wx events. The fixture's Make constructs the panel
 * inside the test frame, and each test then reads the result back through the panel's testing
 * getters. The checks cover the defaults with no camera, the tab order, how the file name's ending
 * follows the multiple-files box, naming after the experiment file, and that a camera runs only
 * while the preview is on. TearDown stops any preview and resets the emulated count and the
 * file-dialog handler so that no test inherits another's state.
 */
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

#include "core/widgets/FilePickers.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"
#include "support/FocusKeys.h"
#include "support/WidgetTest.h"
#include "video/VideoDevices.h"
#include "video/gui/GStreamerVideoCaptureCtrl.h"
#include "video/gui/VideoCaptureSettingsPanel.h"
#include "video/gui/VideoFrameView.h"
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

namespace {

using jex::test::PumpUntil;
using jex::test::SaveScreenshot;
using Panel = wxVideoCaptureSettingsPanel;

// Each test must call Make before touching settings_, which stays null until then; TearDown relies
// on that null to skip stopping the preview.
class VideoSettingsPanelTest : public jex::test::WidgetTest {
 protected:
  // The emulated count is set before the panel is constructed, because construction is when the
  // source list and the first camera are chosen.
  void Make(int cameras) {
    jex::video::SetEmulatedCameraCountForTesting(cameras);
    frame_->SetSize(900, 560);
    settings_ = new Panel(panel_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(settings_, 1, wxEXPAND);
    panel_->SetSizer(sizer);
    panel_->Layout();
    Watch(wxEVT_COMMAND_VALUE_CHANGED);
  }
  // The preview is stopped before the base teardown runs, and the globals are reset afterwards, so
  // that a later test starts with no emulated cameras and no canned dialog answer.
  void TearDown() override {
    if (settings_) settings_->SetPreview(false);
    WidgetTest::TearDown();
    jex::video::SetEmulatedCameraCountForTesting(-1);
    jex::modal::SetFileDialogHandler(nullptr);
  }
  wxGStreamerVideoCaptureCtrl* Camera() const { return settings_->GetPreviewCtrlForTesting()->GetCaptureCtrl(); }
  // wxCheckBox::SetValue raises no event, so the handler only runs because of the hand-built
  // wxEVT_CHECKBOX, which carries the new state in its int.
  void ClickMultipleFiles(bool checked) {
    settings_->GetMultipleFilesBoxForTesting()->SetValue(checked);
    wxCommandEvent click(wxEVT_CHECKBOX, Panel::kMultipleFilesId);
    click.SetInt(checked);
    Send(settings_->GetMultipleFilesBoxForTesting(), click);
  }

  // The panel is created as a child of panel_, so wx destroys it along with its parent window.
  Panel* settings_ = nullptr;
};

TEST_F(VideoSettingsPanelTest, WithNoCameraItComesUpSaysSoAndStartsNothing) {
  Make(0);
  // If any inputs are still counted after emulating zero, the empty-list checks below cannot hold,
  // so the test is skipped.
  if (jex::video::CountVideoInputs() > 0) GTEST_SKIP() << "this machine has a camera";
  EXPECT_EQ(settings_->GetSourceBoxForTesting()->GetCount(), 0u);
  EXPECT_EQ(Camera()->GetViewForTesting()->GetMessageForTesting(), "No camera found");
  EXPECT_EQ(settings_->GetResolutionBoxForTesting()->GetValue(), "Default");
  // With no source, the source index and the size both read -1, and the default name has the multi
  // ending because the multiple-files box starts checked.
  VideoCaptureSettings s = settings_->GetSettings();
  EXPECT_EQ(s.sourceIndex, -1);
  EXPECT_EQ(s.width, -1);
  EXPECT_EQ(s.height, -1);
  EXPECT_EQ(s.fileName, "capture.avi.multi");
  EXPECT_TRUE(s.multipleFiles);
  EXPECT_EQ(s.partInterval.GetSeconds(), 7200);
  EXPECT_EQ(s.name, "Camera");
  EXPECT_TRUE(s.comment.empty());
  // The first compressor listed is number 0, and MJPEG is chosen for the user.
  EXPECT_EQ(settings_->GetCompressorBoxForTesting()->GetString(0), "None");
  EXPECT_EQ(s.compressorIndex, jex::video::PreferredCompressor(jex::video::ListVideoCompressors()));
  // Row 0, "None", reads back as compressor index -1.
  settings_->GetCompressorBoxForTesting()->SetSelection(0);
  EXPECT_EQ(settings_->GetSettings().compressorIndex, -1);

  settings_->SetPreview(true);  // nothing to show, nothing said, nothing runs
  EXPECT_FALSE(Camera()->IsRunning());
  // A refresh with no cameras must leave both the empty list and the message as they were.
  wxCommandEvent refresh(wxEVT_BUTTON, Panel::kSourceRefreshId);
  Send(settings_->GetSourceRefreshButtonForTesting(), refresh);
  EXPECT_EQ(settings_->GetSourceBoxForTesting()->GetCount(), 0u);
  EXPECT_EQ(Camera()->GetViewForTesting()->GetMessageForTesting(), "No camera found");

  std::string shot = SaveScreenshot(frame_, "video_settings_no_camera");
  ASSERT_FALSE(shot.empty());
  // Reloading the screenshot checks that the saved file is a real image as wide as the frame.
  wxImage picture(shot);
  EXPECT_EQ(picture.GetWidth(), frame_->GetSize().x);
}

// Tab through the X server stops only where the focus shows: the preview's
// picture is no stop.
TEST_F(VideoSettingsPanelTest, TabStopsOnlyWhereTheFocusShows) {
  Make(0);
  frame_->Raise();
  wxWindow* start = settings_->GetFileCtrlForTesting()->GetTextCtrl();
  // The round starts at the file text field and must come back to it; no stop may be a container
  // that cannot show focus.
  const std::vector<wxWindow*> stops = jex::test::TabRound(start);
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(stops.back(), start) << "the round ended at " << jex::test::Describe(stops.back());
  for (wxWindow* stop : stops) EXPECT_FALSE(jex::test::IsBareContainer(stop)) << jex::test::Describe(stop);
}

TEST_F(VideoSettingsPanelTest, EndingsFollowTheMultipleFilesBox) {
  Make(0);
  ClickMultipleFiles(false);
  EXPECT_EQ(settings_->GetFileCtrlForTesting()->GetValue(), "capture.avi");
  EXPECT_FALSE(settings_->GetIntervalSpinForTesting()->IsEnabled());
  ClickMultipleFiles(true);
  EXPECT_EQ(settings_->GetFileCtrlForTesting()->GetValue(), "capture.avi.multi");
  EXPECT_TRUE(settings_->GetIntervalSpinForTesting()->IsEnabled());

  // Worked cases: "run.avi.multi" unchecked loses ".multi" to give "run.avi", while "run.AVI" gets
  // ".avi" added because ".AVI" is not taken as the ending.
  struct Case {
    const char* typed;
    bool multi;
    const char* expected;
  } cases[] = {
      {"run", false, "run.avi"},           {"run", true, "run.avi.multi"},    {"run.avi", true, "run.avi.multi"},
      {"run.avi.multi", false, "run.avi"}, {"run.AVI", false, "run.AVI.avi"},  // endings are case-sensitive
  };
  for (const Case& c : cases) {
    settings_->GetFileCtrlForTesting()->SetValue(c.typed);
    settings_->SetMultipleFiles(c.multi);
    EXPECT_EQ(settings_->GetFileCtrlForTesting()->GetValue(), c.expected) << c.typed;
  }
  // Setting the spin in code leaves the interval at 7200 s, so GetSettings does not simply read
  // the spin's current value.
  settings_->GetIntervalSpinForTesting()->SetValue(120);
  EXPECT_EQ(settings_->GetSettings().partInterval.GetSeconds(), 7200);

  // Notices: a click says 2 when the name changed, then 4 twice.
  std::vector<int> codes;
  // Command events rise from settings_ to panel_; the filter keeps only the panel's own notices,
  // and Skip lets the fixture's watch still see them.
  panel_->Bind(wxEVT_COMMAND_VALUE_CHANGED, [&](wxCommandEvent& e) {
    if (e.GetEventObject() == settings_) codes.push_back(e.GetInt());
    e.Skip();
  });
  // Unchecking turns "x.avi.multi" into "x.avi", so the click reports code 2 for the rename and
  // then code 4 twice.
  settings_->GetFileCtrlForTesting()->SetValue("x.avi.multi");
  ClickMultipleFiles(false);
  EXPECT_EQ(codes, (std::vector<int>{2, 4, 4}));
}

TEST_F(VideoSettingsPanelTest, BrowsingToAnIndexChecksMultipleFiles) {
  Make(0);
  settings_->SetMultipleFiles(false);
  // The handler stands in for the modal dialog, filling in the chosen path and answering OK.
  jex::modal::SetFileDialogHandler([](wxFileDialog*, wxString* path) {
    *path = "/data/rat7.avi.multi";
    return static_cast<int>(wxID_OK);
  });
  settings_->GetFileCtrlForTesting()->Browse();
  EXPECT_TRUE(settings_->GetMultipleFilesBoxForTesting()->GetValue());
  EXPECT_TRUE(settings_->GetIntervalSpinForTesting()->IsEnabled());
  EXPECT_EQ(settings_->GetSettings().fileName, "/data/rat7.avi.multi");
  EXPECT_TRUE(settings_->HasUserChosenFile());
}

TEST_F(VideoSettingsPanelTest, TheVideoIsNamedAfterTheExperimentUntilTheUserNamesIt) {
  Make(0);
  // "/data/rat12.edf" keeps its folder and base name, and its ending becomes ".avi.multi" while
  // the box is checked.
  settings_->SetExperimentFile("/data/rat12.edf");
  EXPECT_EQ(settings_->GetSettings().fileName, "/data/rat12.avi.multi");
  settings_->SetMultipleFiles(false);
  settings_->SetExperimentFile("/data/rat13.edf");
  EXPECT_EQ(settings_->GetSettings().fileName, "/data/rat13.avi");
  // Typing makes the name the user's own.
  settings_->GetFileCtrlForTesting()->GetTextCtrl()->SetValue("/videos/mine.avi");
  settings_->SetExperimentFile("/data/rat14.edf");
  EXPECT_EQ(settings_->GetSettings().fileName, "/videos/mine.avi");
}

TEST_F(VideoSettingsPanelTest, ACameraIsOnlyOpenedWhenThePreviewIsAskedFor) {
  Make(2);
  ASSERT_GE(settings_->GetSourceBoxForTesting()->GetCount(), 2u);
  // Construction picks 320 x 240 on the first camera and leaves it closed.
  EXPECT_EQ(settings_->GetResolutionBoxForTesting()->GetValue(), "320x240");
  EXPECT_EQ(settings_->GetSettings().width, 320);
  EXPECT_FALSE(Camera()->IsRunning());
  EXPECT_EQ(Camera()->GetViewForTesting()->GetMessageForTesting(), "No picture");

  // Choosing a camera previews that camera.
  int second = static_cast<int>(settings_->GetSourceBoxForTesting()->GetCount()) - 1;
  settings_->GetSourceBoxForTesting()->SetSelection(second);
  wxCommandEvent choose(wxEVT_COMBOBOX, Panel::kSourceId);
  Send(settings_->GetSourceBoxForTesting(), choose);
  EXPECT_EQ(settings_->GetPreviewCtrlForTesting()->GetMode(), wxVideoPreviewCapturePlayCtrl::kPreview);
  ASSERT_TRUE(Camera()->IsRunning());
  EXPECT_EQ(Camera()->GetSettings().sourceIndex, second);
  EXPECT_EQ(Camera()->GetFrameSize(), wxSize(320, 240));

  // A new size keeps the chosen camera.
  settings_->GetResolutionBoxForTesting()->SetSelection(3);
  wxCommandEvent size(wxEVT_COMBOBOX, Panel::kResolutionId);
  Send(settings_->GetResolutionBoxForTesting(), size);
  ASSERT_TRUE(Camera()->IsRunning());
  EXPECT_EQ(Camera()->GetSettings().sourceIndex, second);
  EXPECT_EQ(Camera()->GetSettings().sourceName, "Test pattern 2 (emulated)");
  EXPECT_EQ(Camera()->GetFrameSize(), wxSize(640, 480));
  settings_->SetResolution(320, 240);
  // 300 x 200 is not offered, so SetResolution returns false.
  EXPECT_FALSE(settings_->SetResolution(300, 200));
  // Counting frames confirms that pictures are actually flowing, not just that the control reports
  // running.
  EXPECT_TRUE(PumpUntil([&] { return Camera()->GetViewForTesting()->GetFramesShownForTesting() > 2; }));

  // Hiding the setting controls hides the name field.
  settings_->ShowSettingControls(false);
  EXPECT_FALSE(settings_->GetNameTextForTesting()->IsShown());
  std::string shot = SaveScreenshot(frame_, "video_settings_preview");
  EXPECT_FALSE(shot.empty());
  settings_->SetPreview(false);
  EXPECT_FALSE(Camera()->IsRunning());
}

}  // namespace
