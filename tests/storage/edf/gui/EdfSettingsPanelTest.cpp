// The EDF settings page: its defaults, what it applies to a file and what
// it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "core/widgets/FloatSpinCtrl.h"
#include "storage/edf/EDFFile.h"
#include "storage/edf/gui/EDFSettingsPanel.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"
#include "support/TestPaths.h"

namespace {

// Each test gets a shown frame holding the panel. Pumping events lets the frame lay out before any
// check. Destroying the frame also destroys the panels made with it as parent.
class EdfSettingsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "EDF settings", wxPoint(0, 0), wxSize(420, 200));
    panel_ = new EDFSettingsPanel(frame_);
    frame_->Show();
    jex::test::PumpEvents();
  }
  void TearDown() override {
    frame_->Destroy();
    jex::test::PumpEvents();
  }
  // ChangeValue sets the text without a change event, so the typed value is only parsed when
  // ApplyToFile reads it.
  void TypeEpoch(const wxString& text) { panel_->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue(text); }

  // The record-duration field of a header on disk.
  static std::string HeaderDuration(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string header(256, '\0');
    in.read(header.data(), 256);
    // In the EDF fixed header, 8 + 80 + 80 + 8 + 8 + 8 + 44 + 8 bytes come before the record
    // duration, so its 8 characters start at byte 244.
    return header.substr(244, 8);
  }

  wxFrame* frame_ = nullptr;
  EDFSettingsPanel* panel_ = nullptr;
  jex::test::TempDir dir_;
};

TEST_F(EdfSettingsPanelTest, StartsWithTheDefaults) {
  EXPECT_EQ(panel_->GetFileName(), "data.edf");
  EXPECT_EQ(panel_->GetExperiment(), "experiment");
  EXPECT_EQ(panel_->GetAnimal(), "animal");
  EXPECT_EQ(panel_->GetEpochControlForTesting()->GetTextCtrl()->GetValue(), "10.000");
  EXPECT_TRUE(jex::test::TextFieldsFit(frame_));
  // The screenshot is saved and then checked to show the frame.
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(frame_, "edf_settings_panel"), frame_));
}

TEST_F(EdfSettingsPanelTest, AppliesItsValuesToTheFile) {
  const std::string path = dir_.File("run.edf");
  panel_->SetFileName(path);
  panel_->SetExperiment("sleep deprivation 3");
  panel_->SetAnimal("mouse 17");
  TypeEpoch("2.5");

  EDFFile file;
  ASSERT_TRUE(panel_->ApplyToFile(file, true));
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetPatientId(), "mouse 17");
  EXPECT_EQ(file.GetRecordingId(), "sleep deprivation 3");
  EXPECT_FLOAT_EQ(file.GetRecordDuration(), 2.5f);

  // And back from the file into a fresh page.
  auto* other = new EDFSettingsPanel(frame_);
  other->LoadFromFile(file);
  EXPECT_EQ(other->GetFileName(), wxString(path));
  EXPECT_EQ(other->GetAnimal(), "mouse 17");
  EXPECT_EQ(other->GetExperiment(), "sleep deprivation 3");
  EXPECT_EQ(other->GetEpochControlForTesting()->GetTextCtrl()->GetValue(), "2.500");

  ASSERT_TRUE(file.Close());
  // The duration is checked on disk after Close, written in 8 characters as "2.500000".
  EXPECT_EQ(HeaderDuration(path), "2.500000");
}

TEST_F(EdfSettingsPanelTest, RefusesEpochLengthsOutOfRangeWithoutTouchingTheFile) {
  const std::string path = dir_.File("refused.edf");
  panel_->SetFileName(path);
  // 0, -10 and 0.5 lie below 1, 3600.5 lies above 3600, and "abc" and "" are not numbers. The
  // endpoints 1 and 3600 are accepted below, so the range includes both.
  for (const char* typed : {"0", "-10", "0.5", "3600.5", "abc", ""}) {
    SCOPED_TRACE(typed);
    TypeEpoch(typed);
    EDFFile file;
    wxString error;
    EXPECT_FALSE(panel_->ApplyToFile(file, true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(file.IsOpen());
    // No file exists after a refusal, so the epoch is checked before anything is opened.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  for (const char* typed : {"1", "3600"}) {
    SCOPED_TRACE(typed);
    TypeEpoch(typed);
    EDFFile file;
    EXPECT_TRUE(panel_->ApplyToFile(file, true));
  }
}

TEST_F(EdfSettingsPanelTest, EmptyPathOpensNothing) {
  panel_->SetFileName("");
  EDFFile file;
  EXPECT_FALSE(panel_->ApplyToFile(file, true));
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(EdfSettingsPanelTest, ClosedFileLoadsAsUnknown) {
  EDFFile closed;
  panel_->LoadFromFile(closed);
  // A page loaded from a file that is not open shows "Unknown" for both names and an empty path.
  EXPECT_EQ(panel_->GetAnimal(), "Unknown");
  EXPECT_EQ(panel_->GetExperiment(), "Unknown");
  EXPECT_EQ(panel_->GetFileName(), "");
  // A closed file has no record duration; the page shows its shortest epoch.
  EXPECT_EQ(panel_->GetEpochControlForTesting()->GetTextCtrl()->GetValue(), "1.000");
}

TEST_F(EdfSettingsPanelTest, IdentificationsStopAt80Characters) {
  panel_->SetFileName(dir_.File("long.edf"));
  panel_->SetAnimal(wxString('a', 100));
  // The page cuts 100 characters to 80 when they are set, and the file receives the same 80.
  EXPECT_EQ(panel_->GetAnimal().length(), 80u);
  EDFFile file;
  ASSERT_TRUE(panel_->ApplyToFile(file, true));
  EXPECT_EQ(file.GetPatientId(), std::string(80, 'a'));
}

}  // namespace
