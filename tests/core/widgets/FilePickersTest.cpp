/*
 * Tests the two file pickers: wxFileTextCtrl, whose browse button opens a file dialog, and
 * wxFileBrowserCtrl, which asks a file selector. The fixture watches wxEVT_COMMAND_VALUE_CHANGED
 * so seen_ records every change notice. The dialog and selector calls go through jex::modal seams
 * that the tests replace with handlers giving set answers. TearDown restores the saved handlers
 * and clears the file-dialog handler.
 */
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include "core/widgets/FilePickers.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"
#include "support/WidgetTest.h"

namespace {

class FilePickersTest : public jex::test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    Watch(wxEVT_COMMAND_VALUE_CHANGED);
  }
  void TearDown() override {
    jex::modal::SetShowModalHandler(previousModal_);
    jex::modal::SetFileSelectorHandler(previousSelector_);
    jex::modal::SetFileDialogHandler(nullptr);
    WidgetTest::TearDown();
  }
  // Answers the next modal dialogs with `answer`, after `prepare` had them.
  void AnswerModal(std::function<int(wxDialog*)> handler) {
    auto previous = jex::modal::SetShowModalHandler(std::move(handler));
    // Only the first replaced handler is kept, so repeated calls in one test still let TearDown
    // put back the one that was there before the test.
    if (!previousModal_) previousModal_ = previous;
  }
  void AnswerSelector(jex::modal::FileSelectorHandler handler) {
    auto previous = jex::modal::SetFileSelectorHandler(std::move(handler));
    if (!previousSelector_) previousSelector_ = previous;
  }
  static void ClickBrowse(wxWindow* control) {
    // The browse button is found by its window name and must carry the label "...".
    auto* button = wxDynamicCast(control->FindWindow("button"), wxButton);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetLabel(), "...");
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    Send(button, click);
  }

  jex::modal::ShowModalHandler previousModal_;
  jex::modal::FileSelectorHandler previousSelector_;
};

TEST_F(FilePickersTest, FileTextCtrlStartsWithDirectoryAndFileJoined) {
  struct Case {
    const char* dir;
    const char* file;
    const char* text;
  };
  // The directory and the file are joined with one separator: a trailing slash is not doubled, and
  // an empty part leaves just the other.
  for (const Case& c : {Case{"/data", "run.edf", "/data/run.edf"}, Case{"", "run.edf", "run.edf"},
                        Case{"/data", "", "/data"}, Case{"/data/", "run.edf", "/data/run.edf"}, Case{"", "", ""}}) {
    auto* control = new wxFileTextCtrl(panel_, 7, "Save File", c.dir, c.file, "*.edf");
    EXPECT_EQ(control->GetValue(), c.text) << c.dir << " + " << c.file;
    control->Destroy();
  }
  // Building the control posts no change notice.
  EXPECT_TRUE(seen_.empty());
}

TEST_F(FilePickersTest, FileTextCtrlPostsOnlyAfterAFileIsChosen) {
  auto* control =
      new wxFileTextCtrl(panel_, 7, "Save File", "", "data.edf", "European Data Format (*.edf)|*.edf", wxFD_OPEN);

  // Typing (and setting the text from the program) posts nothing.
  control->GetTextCtrl()->SetValue("typed.edf");
  EXPECT_EQ(control->GetValue(), "typed.edf");
  control->SetValue("set.edf");
  EXPECT_EQ(control->GetValue(), "set.edf");
  EXPECT_TRUE(seen_.empty());

  // The dialog is made at the first click, with what the control was made with.
  EXPECT_EQ(control->GetFileDialogForTesting(), nullptr);

  // Cancelled (through the plain modal seam): nothing changes.
  int shown = 0;
  AnswerModal([&](wxDialog* dialog) {
    ++shown;
    // The dialog is made at the first click and kept, so this handler sees the control's own
    // instance.
    EXPECT_EQ(dialog, control->GetFileDialogForTesting()) << "the control's own dialog, reused";
    auto* files = static_cast<wxFileDialog*>(dialog);
    // An empty starting directory shows as the current working directory.
    EXPECT_EQ(files->GetDirectory(), wxGetCwd());
    EXPECT_EQ(files->GetMessage(), "Save File");
    EXPECT_EQ(files->GetWildcard(), "European Data Format (*.edf)|*.edf");
    EXPECT_EQ(files->GetFilename(), "data.edf");
    // Returning cancel leaves the text as it was and posts nothing.
    return static_cast<int>(wxID_CANCEL);
  });
  ClickBrowse(control);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(control->GetValue(), "set.edf");
  EXPECT_TRUE(seen_.empty());

  // Chosen: the path goes into the text and one change notice goes up.
  jex::modal::SetFileDialogHandler([&](wxFileDialog* dialog, wxString* path) {
    // Once this file-dialog handler is set, the second click reaches it rather than the plain
    // modal handler, and shown goes from 1 to 2. It writes the chosen path and answers OK.
    ++shown;
    EXPECT_EQ(dialog, control->GetFileDialogForTesting());
    EXPECT_EQ(dialog->GetDirectory(), wxGetCwd());
    *path = "/tmp/chosen.edf";
    return static_cast<int>(wxID_OK);
  });
  ClickBrowse(control);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(control->GetValue(), "/tmp/chosen.edf");
  // Exactly one notice is posted, carrying the control's id 7 and the control as its object.
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].id, 7);
  EXPECT_EQ(seen_[0].object, control);
}

TEST_F(FilePickersTest, FileBrowserCtrlOffersItsTextAndKeepsItOnCancel) {
  // This control takes no id argument, so its id is one the toolkit assigns, which is negative.
  auto* control = new wxFileBrowserCtrl(panel_, "Open File", "/fw/old.hex", "hex", "*");
  EXPECT_EQ(control->GetId() < 0, true) << "always a toolkit-chosen id";
  std::vector<wxString> offered;
  wxString answer;
  AnswerSelector([&](const wxString& message, const wxString& dir, const wxString& file, const wxString& ext,
                     const wxString& wildcard, int flags, wxWindow* parent) {
    EXPECT_EQ(message, "Open File");
    // The selector gets an empty directory and the control's whole current text as the file.
    EXPECT_TRUE(dir.empty());
    EXPECT_EQ(ext, "hex");
    EXPECT_EQ(wildcard, "*");
    EXPECT_EQ(flags, wxFD_OPEN);
    EXPECT_EQ(parent, control);
    offered.push_back(file);
    // An empty answer counts as cancel, and the text is kept.
    return answer;
  });

  ClickBrowse(control);  // cancelled
  EXPECT_EQ(control->GetValue(), "/fw/old.hex");
  answer = "/fw/new.hex";
  ClickBrowse(control);
  EXPECT_EQ(control->GetValue(), "/fw/new.hex");
  control->SetValue("/fw/typed.hex");
  ClickBrowse(control);

  // Each click offers the text current at that moment: the original text twice (cancelled, then
  // replaced), then the text set by the program.
  EXPECT_EQ(offered, (std::vector<wxString>{"/fw/old.hex", "/fw/old.hex", "/fw/typed.hex"}));
  // Unlike wxFileTextCtrl, neither a choice nor SetValue posts a change notice here.
  EXPECT_TRUE(seen_.empty()) << "it tells nobody";
}

}  // namespace
