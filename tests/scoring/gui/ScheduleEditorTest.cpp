// The schedule editor over a live rule set's schedule.
#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/modal/ModalSeam.h"
#include "plot/widgets/DateTimeCtrl.h"
#include "scoring/ScheduleFile.h"
#include "scoring/ScoreRuleSet.h"
#include "scoring/gui/ScheduleEntryPanel.h"
#include "scoring/gui/SchedulePanel.h"
#include "support/FocusKeys.h"
#include "support/ScopedTimeZone.h"
#include "support/ScreenshotChecks.h"
#include "support/TestPaths.h"
#include "support/WidgetTest.h"

namespace {

// The action names every editor here is given; an entry's action code is the index of its name, so
// 0 is "Use Rules", 1 "On" and 2 "Off".
const wxString kActions[] = {"Use Rules", "On", "Off"};

// Builds a time at hour and minute on the same fixed month and year, with `day` defaulting to 4.
// Moving `day` to 5 puts a time on the following day, as the overnight entries below need.
wxDateTime At(int hour, int minute = 0, int day = 4) {
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Mar, 2024,
                    static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute));
}

// Answers the entry dialog (after `fill` set it up, if given) with `answer`.
class DialogAnswer {
 public:
  // Installs a ShowModal handler that counts each call and never shows the dialog. For the entry
  // dialog it first lets `fill` set up the entry panel, then returns `answer` as if a button had
  // closed it.
  explicit DialogAnswer(int answer, std::function<void(ScheduleEntryPanel*)> fill = {}) {
    // The earlier handler is saved so the destructor can put it back; nested or later answers then
    // see the handler that was there before this one.
    previous_ = jex::modal::SetShowModalHandler([this, answer, fill](wxDialog* dialog) {
      ++shown;
      // Other dialogs are answered too, but only the entry dialog gets `fill`.
      auto* edit = dynamic_cast<ScheduleEntryEditDialog*>(dialog);
      if (edit && fill) fill(edit->GetEntryPanel());
      return answer;
    });
  }
  ~DialogAnswer() { jex::modal::SetShowModalHandler(previous_); }
  // How many dialogs were answered while this handler was installed.
  int shown = 0;

 private:
  jex::modal::ShowModalHandler previous_;
};

// Answers the file selector with `path`, recording what it was asked.
class FileAnswer {
 public:
  // Installs a file-selector handler that records the prompt, default file name, extension,
  // wildcard and flags, then returns `path` as if the user had picked it.
  explicit FileAnswer(const wxString& path) {
    previous_ = jex::modal::SetFileSelectorHandler([this, path](const wxString& message, const wxString&,
                                                                const wxString& file, const wxString& extension,
                                                                const wxString& wildcard, int flags, wxWindow*) {
      messages.push_back(message);
      lastFile = file;
      lastExtension = extension;
      lastWildcard = wildcard;
      lastFlags = flags;
      return path;
    });
  }
  // Restores the previous selector handler at the end of the scope.
  ~FileAnswer() { jex::modal::SetFileSelectorHandler(previous_); }
  std::vector<wxString> messages;
  wxString lastFile, lastExtension, lastWildcard;
  int lastFlags = 0;

 private:
  jex::modal::FileSelectorHandler previous_;
};

class ScheduleEditorTest : public jex::test::WidgetTest {
 protected:
  // Each test starts with an editor that has no schedule and three action names.
  void SetUp() override {
    WidgetTest::SetUp();
    editor_ = new SchedulePanel(panel_);
    editor_->SetActionNames(3, kActions);
  }
  // Six entries starting at 10:00, 11:00, ... 15:00, each an hour long.
  void FillSix() {
    ScheduleEntryArray six;
    // Each entry runs from h:00 to h:59, with action (h - 10) % 3. Hours 10 to 15 therefore get
    // the actions 0, 1, 2, 0, 1, 2, so row 2, at 12:00, shows "Off".
    for (int h = 10; h < 16; ++h) six.Add(ScheduleEntry(At(h), At(h, 59), (h - 10) % 3));
    rules_.SetSchedule(six);
    // The editor is pointed at rules_, whose schedule it reads and writes in place.
    editor_->SetSchedule(&rules_);
  }
  // Reads the stored schedule, not the grid, so removals are checked where they take effect.
  std::vector<int> StartHours() {
    std::vector<int> hours;
    const ScheduleEntryArray schedule = rules_.CopySchedule();
    for (size_t i = 0; i < schedule.GetCount(); ++i) hours.push_back(schedule[i].Start.GetHour());
    return hours;
  }

  // A fixed UTC zone keeps the times the grid formats from depending on the host's zone.
  jex::test::ScopedTimeZone zone_{"UTC0"};
  ScoreRuleSet rules_;
  // Made in SetUp as a child of the fixture's panel, so the test never deletes it directly.
  SchedulePanel* editor_ = nullptr;
};

// One grid row per entry: the start, the end and the action's name.
TEST_F(ScheduleEditorTest, TheGridShowsEveryEntryAndAnActionWithoutANameSaysSo) {
  FillSix();
  wxGrid* grid = editor_->GetGrid();
  ASSERT_EQ(grid->GetNumberRows(), 6);
  EXPECT_EQ(grid->GetColLabelValue(0), "Start Time");
  EXPECT_EQ(grid->GetColSize(2), 100);
  EXPECT_EQ(grid->GetCellValue(0, 0), "03/04/24 10:00");
  EXPECT_EQ(grid->GetCellValue(0, 1), "03/04/24 10:59");
  EXPECT_EQ(grid->GetCellValue(0, 2), "Use Rules");
  EXPECT_EQ(grid->GetCellValue(2, 2), "Off");
  // Only two names: action 2 has none to show.
  editor_->SetActionNames(2, kActions);
  // With only two names, action 2 has none and shows "Unknown" with its code. ActionName does the
  // same for a negative code and for one past the end.
  EXPECT_EQ(grid->GetCellValue(2, 2), "Unknown (2)");
  EXPECT_EQ(editor_->ActionName(-1), "Unknown (-1)");
  EXPECT_EQ(editor_->ActionName(7), "Unknown (7)");
}

TEST_F(ScheduleEditorTest, RemovingRowsThreeAndFiveRemovesExactlyThoseInEitherSelectionOrder) {
  // Both selection orders must give the same result. Removing by index in one order would
  // otherwise shift the later row onto the wrong entry.
  for (const std::vector<int>& order : {std::vector<int>{3, 5}, std::vector<int>{5, 3}}) {
    FillSix();
    // The first SelectRow replaces the selection; each later one passes true to add to it.
    for (size_t i = 0; i < order.size(); ++i) editor_->GetGrid()->SelectRow(order[i], i > 0);
    {
      // Return, like No, keeps them.
      jex::test::MessageBoxRecorder returnKey(jex::test::MessageBoxRecorder::Key::kReturn);
      editor_->RemoveSelectedEntries();
      ASSERT_EQ(returnKey.shown().size(), 1u);
      EXPECT_EQ(returnKey.shown()[0].message, "Delete Selected?");
      EXPECT_EQ(returnKey.shown()[0].caption, "Are you sure?");
    }
    // Return answered the question without a Yes, so all six entries remain.
    EXPECT_EQ(StartHours().size(), 6u);
    jex::test::MessageBoxRecorder yes(wxYES);
    editor_->RemoveSelectedEntries();
    // Rows 3 and 5 hold the entries starting at 13:00 and 15:00, so removing them leaves the start
    // hours 10, 11, 12 and 14.
    EXPECT_EQ(StartHours(), (std::vector<int>{10, 11, 12, 14})) << order[0] << " then " << order[1];
    EXPECT_EQ(editor_->GetGrid()->GetNumberRows(), 4);
  }
  // Cells without a whole row: "Remove" and "Edit" do nothing.
  editor_->GetGrid()->SelectBlock(1, 0, 2, 1);
  // Counts any dialog that opens; none may, since a block of cells is not a row selection.
  DialogAnswer never(wxID_OK);
  editor_->RemoveSelectedEntries();
  editor_->EditEntry();
  EXPECT_EQ(never.shown, 0);
  EXPECT_EQ(StartHours().size(), 4u);

  {
    jex::test::MessageBoxRecorder returnKey(jex::test::MessageBoxRecorder::Key::kReturn);
    editor_->ClearEntries();
    EXPECT_EQ(returnKey.shown().size(), 1u);
  }
  // Answered with Return, the clear leaves the four entries.
  EXPECT_EQ(StartHours().size(), 4u);
  jex::test::MessageBoxRecorder yes(wxYES);
  editor_->ClearEntries();
  // Only Yes clears, and it empties both the stored schedule and the grid.
  EXPECT_EQ(yes.shown()[0].message, "Clear ENTIRE Schedule?");
  EXPECT_EQ(rules_.CopySchedule().GetCount(), 0u);
  EXPECT_EQ(editor_->GetGrid()->GetNumberRows(), 0);
}

// The duration control counts whole minutes between start and end, kept within the control's
// range.
TEST_F(ScheduleEditorTest, DurationsInWholeMinutesWithinTheControlsRange) {
  ScheduleEntryPanel* entry = editor_->GetDialog()->GetEntryPanel();
  entry->SetEntry(ScheduleEntry(At(10), At(11, 30), kScheduleOn));
  entry->SetDurationByEnd();
  // 10:00 to 11:30 is 90 minutes.
  EXPECT_EQ(entry->GetDurationCtrl()->GetValue(), 90);
  entry->GetDurationCtrl()->SetValue(45);
  // Going the other way, 45 minutes after 10:00 gives an end of 10:45. The action is left alone.
  entry->SetEndByDuration();
  EXPECT_EQ(entry->GetEntry().End, At(10, 45));
  EXPECT_EQ(entry->GetEntry().Action, kScheduleOn);

  const struct {
    wxDateTime end;
    int minutes;
  } cases[] = {{At(9), 0}, {At(10, 0) + wxTimeSpan::Seconds(59), 0}, {At(12, 1), 100}, {At(11, 40), 100}};
  for (const auto& c : cases) {
    entry->SetEntry(ScheduleEntry(At(10), c.end, kScheduleOff));
    entry->SetDurationByEnd();
    EXPECT_EQ(entry->GetDurationCtrl()->GetValue(), c.minutes) << c.end.FormatISOCombined().utf8_str();
  }
}

TEST_F(ScheduleEditorTest, AddTwiceEditAndNoScheduleSet) {
  // Without a schedule the dialog shows but nothing is added; the other
  // buttons do nothing, the file buttons ask for a file and stop there.
  {
    DialogAnswer ok(wxID_OK);
    editor_->AddEntry();
    // The entry dialog still opens without a schedule, and its OK adds nothing.
    EXPECT_EQ(ok.shown, 1);
    FileAnswer file("/nowhere/x.sched");
    editor_->SaveSchedule();
    editor_->LoadSchedule();
    // Both file actions ask for a file, with the prompts, default name, wildcard and extension
    // checked here, and stop once they have one.
    EXPECT_EQ(file.messages, (std::vector<wxString>{"Save Schedule", "Load Schedule"}));
    EXPECT_EQ(file.lastFile, "schedule.sched");
    EXPECT_EQ(file.lastWildcard, "*.sched");
    EXPECT_EQ(file.lastExtension, "sched");
    editor_->ClearEntries();  // no question without a schedule
    EXPECT_EQ(editor_->GetGrid()->GetNumberRows(), 0);
  }

  // From here on the editor edits rules_'s schedule.
  editor_->SetSchedule(&rules_);
  {
    // Fills in an overnight entry from 22:00 to 06:00 the next day, with the action "On".
    DialogAnswer ok(wxID_OK, [](ScheduleEntryPanel* panel) {
      panel->GetStartEditor()->SetValue(At(22));
      panel->GetEndEditor()->SetValue(At(6, 0, 5));
      panel->GetActionBox()->SetSelection(kScheduleOn);
    });
    editor_->AddEntry();
  }
  {
    // The dialog keeps what it last held, so a second OK adds the same entry again; the checks
    // below compare the two entries' starts.
    DialogAnswer untouched(wxID_OK);  // the dialog as it was left
    editor_->AddEntry();
  }
  ScheduleEntryArray schedule = rules_.CopySchedule();
  ASSERT_EQ(schedule.GetCount(), 2u);
  EXPECT_EQ(schedule[0].Start, schedule[1].Start);
  EXPECT_EQ(schedule[1].End, At(6, 0, 5));
  EXPECT_EQ(schedule[1].Action, kScheduleOn);
  // The grid shows the new row's action by name.
  EXPECT_EQ(editor_->GetGrid()->GetCellValue(1, 2), "On");

  // Edit the second row: it loads the entry and its duration.
  editor_->GetGrid()->SelectRow(1);
  int shownDuration = -1;
  {
    DialogAnswer ok(wxID_OK, [&](ScheduleEntryPanel* panel) {
      shownDuration = panel->GetDurationCtrl()->GetValue();
      panel->GetStartEditor()->SetValue(At(8));
      panel->GetActionBox()->SetSelection(kScheduleOff);
    });
    editor_->EditEntry();
  }
  // 22:00 to 06:00 is 480 minutes, which the control holds at 100.
  EXPECT_EQ(shownDuration, 100);  // 8 h, kept within the control's range
  schedule = rules_.CopySchedule();
  ASSERT_EQ(schedule.GetCount(), 2u);
  EXPECT_EQ(schedule[0].Start, At(8));  // sorted again
  // The edit replaced the entry's action as well as its start.
  EXPECT_EQ(schedule[0].Action, kScheduleOff);
  EXPECT_EQ(schedule[1].Start, At(22));
  // "Cancel" changes nothing.
  editor_->GetGrid()->SelectRow(0);
  DialogAnswer cancel(wxID_CANCEL, [](ScheduleEntryPanel* panel) { panel->GetActionBox()->SetSelection(0); });
  editor_->EditEntry();
  // With Cancel, the selection the fill made is discarded and the schedule is unchanged.
  EXPECT_EQ(rules_.CopySchedule(), schedule);
}

TEST_F(ScheduleEditorTest, AnActionThatIsNoNameIsRefusedWithAMessage) {
  editor_->SetSchedule(&rules_);
  jex::test::MessageBoxRecorder boxes;
  DialogAnswer typed(wxID_OK, [](ScheduleEntryPanel* panel) {
    // Clearing the selection and typing text leaves an action that matches no name.
    panel->GetActionBox()->SetSelection(wxNOT_FOUND);
    panel->GetActionBox()->SetValue("Sometimes");
  });
  editor_->AddEntry();
  // Such an entry is refused: nothing is added, and one message says why.
  EXPECT_EQ(rules_.CopySchedule().GetCount(), 0u);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].message.Find("Choose one of the actions"), wxNOT_FOUND);
}

TEST_F(ScheduleEditorTest, SaveAndLoadSayWhenTheyFailAndABadFileKeepsTheSchedule) {
  jex::test::TempDir dir;
  FillSix();
  const ScheduleEntryArray six = rules_.CopySchedule();
  const std::string good = dir.File("week.sched");
  {
    // The file does not exist yet, so saving asks no overwrite question.
    FileAnswer file(good);
    jex::test::MessageBoxRecorder none;
    editor_->SaveSchedule();
    EXPECT_TRUE(none.shown().empty()) << "a new file needs no question";
  }
  ASSERT_TRUE(std::filesystem::exists(good));

  jex::test::MessageBoxRecorder boxes;
  const std::string bad = dir.File("bad.sched");
  { std::ofstream(bad) << "<?xml version=\"1.0\"?>\n<Schedule>\n\t<ScheduleEntry StartTime=\"soon\" Action=\"1\"/>\n"; }
  {
    FileAnswer file(bad);
    // The bad file's start time is not a time, so the load fails.
    editor_->LoadSchedule();
  }
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].message.Find("the current one is kept"), wxNOT_FOUND);
  // A failed load reports itself and leaves both the schedule and the grid as they were.
  EXPECT_EQ(rules_.CopySchedule(), six);
  EXPECT_EQ(editor_->GetGrid()->GetNumberRows(), 6);

  {
    // A path into a folder that does not exist cannot be written, and the failure is reported.
    FileAnswer file(dir.File("no/such/folder/x.sched"));
    editor_->SaveSchedule();
  }
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_NE(boxes.shown()[1].message.Find("was not saved"), wxNOT_FOUND);

  {
    // Clears the schedule, so the next save would write an empty one.
    jex::test::MessageBoxRecorder yes(wxYES);
    editor_->ClearEntries();
  }
  // Saving the empty schedule over the week's, answered with Return, keeps the week's.
  {
    jex::test::MessageBoxRecorder returnKey(jex::test::MessageBoxRecorder::Key::kReturn);
    FileAnswer file(good);
    editor_->SaveSchedule();
    ASSERT_EQ(returnKey.shown().size(), 1u);
    EXPECT_EQ(returnKey.shown()[0].message, wxString::Format("File %s exists.  Overwrite?", good));
  }
  {
    // Loading the week's file back gives the six entries, proving the refused overwrite left the
    // file intact.
    FileAnswer file(good);
    editor_->LoadSchedule();
  }
  EXPECT_EQ(rules_.CopySchedule(), six);
  EXPECT_EQ(editor_->GetGrid()->GetCellValue(5, 0), "03/04/24 15:00");
}

// The keys through the X server: the grid wants them (Tab among them), yet
// Tab, Shift+Tab, Ctrl+Tab and Ctrl+Shift+Tab leave it, empty or with rows.
// With rows Tab first goes along the current row, and leaves at its end.
TEST_F(ScheduleEditorTest, TheKeysLeaveTheGridEmptyOrWithRows) {
  // A field before the editor gives Shift+Tab somewhere to land when it leaves the grid.
  auto* before = new wxTextCtrl(panel_, wxID_ANY, "before");
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(before, 0, wxALL, 4);
  column->Add(editor_, 1, wxEXPAND);
  panel_->SetSizer(column);
  frame_->Layout();
  wxGrid* grid = editor_->GetGrid();
  wxWindow* add = editor_->FindWindow(SchedulePanel::ID_ADD);
  ASSERT_NE(add, nullptr);
  // The grid is empty here, so the first steps cover the grid with no rows.
  ASSERT_EQ(grid->GetNumberRows(), 0);
  // The optional fifth value holds Ctrl as well.
  jex::test::ExpectTabSteps({
      {"into the grid", before, false, grid},
      {"Add, Shift+Tab, into the grid", add, true, grid},
      {"the empty grid, Tab", grid, false, add},
      {"the empty grid, Shift+Tab", grid, true, before},
      {"the empty grid, Ctrl+Tab", grid, false, add, true},
      {"the empty grid, Ctrl+Shift+Tab", grid, true, before, true},
  });

  FillSix();
  struct Row {
    const char* name;
    int column;  // of the current cell, in row 2
    bool backward;
    bool control;
    wxWindow* to;  // null: the next cell of the row, the focus kept
  };
  // Tab moves along the current row and leaves at its end in either direction. Ctrl with Tab
  // leaves at once, even from a middle cell.
  const Row rows[] = {
      {"the row's last cell, Tab", 2, false, false, add},
      {"the row's first cell, Shift+Tab", 0, true, false, before},
      {"a middle cell, Tab", 1, false, false, nullptr},
      {"a middle cell, Shift+Tab", 1, true, false, nullptr},
      {"a middle cell, Ctrl+Tab", 1, false, true, add},
      {"a middle cell, Ctrl+Shift+Tab", 1, true, true, before},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Row 2 is used throughout, so only the column and direction change between cases.
    grid->SetGridCursor(2, row.column);
    ASSERT_TRUE(jex::test::FocusOn(grid));
    // Cases that leave the grid compare where the focus ends up; the rest are checked below by the
    // cursor's move.
    if (row.to) {
      wxWindow* reached = jex::test::FocusAfterTab(grid, row.backward, row.control);
      EXPECT_EQ(reached, row.to) << "reached " << jex::test::Describe(reached);
      continue;
    }
    // Moving back from column 1 lands on 0, and moving forward lands on 2.
    const int next = row.column + (row.backward ? -1 : 1);
    ASSERT_TRUE(row.backward ? jex::test::PressKeys({XK_Shift_L, XK_Tab}) : jex::test::PressKey(XK_Tab));
    // Key events arrive asynchronously from the X server, so the test waits until the cursor moves
    // instead of checking once.
    EXPECT_TRUE(jex::test::PumpUntil([&] { return grid->GetGridCursorCol() == next; }))
        << "the current cell is column " << grid->GetGridCursorCol();
    EXPECT_EQ(grid->GetGridCursorRow(), 2);
    // Moving within the row keeps the focus on the grid.
    EXPECT_EQ(wxWindow::FindFocus(), grid) << jex::test::Describe(wxWindow::FindFocus());
  }
}

// The entry dialog's other settings through the X server: Tab reads them
// row by row, the duration and its two buttons, then the action.
TEST_F(ScheduleEditorTest, TheEntryDialogsKeysGoRowByRow) {
  ScheduleEntryEditDialog* dialog = editor_->GetDialog();
  // Real key presses need the dialog actually shown on screen, not just created.
  ASSERT_TRUE(jex::test::ShowOnScreen(dialog));
  ScheduleEntryPanel* entry = dialog->GetEntryPanel();
  wxWindow* byEnd = entry->FindWindow(ScheduleEntryPanel::ID_DURATION_BY_END);
  wxWindow* action = entry->GetActionBox();
  jex::test::ExpectTabSteps({
      {"the duration, Tab", entry->GetDurationCtrl(), false, entry->FindWindow(ScheduleEntryPanel::ID_END_BY_DURATION)},
      {"Set Duration by End Time, Tab, to the next row", byEnd, false, action},
      {"the action, Shift+Tab", action, true, byEnd},
      {"the action, Tab, to the dialog's buttons", action, false, dialog->FindWindow(wxID_OK)},
  });
  // Hidden again, since the editor keeps the same dialog for later use.
  dialog->Hide();
}

TEST_F(ScheduleEditorTest, Screenshot) {
  FillSix();
  // A fixed client size makes the saved picture the same size on every run.
  frame_->SetClientSize(620, 260);
  editor_->SetSize(frame_->GetClientSize());
  editor_->Layout();
  jex::test::PumpEvents();
  const std::string path = jex::test::SaveScreenshot(editor_, "schedule_editor");
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(jex::test::IsPictureOf(path, editor_));
  // Reads the saved file back, so the check covers what was written and not the live window.
  wxImage picture(path, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(picture.IsOk());
  // The grid's text is drawn: dark pixels in its first row of cells.
  int dark = 0;
  const wxRect cell = editor_->GetGrid()->CellToRect(0, 0);
  // Cell rectangles are in the grid window's coordinates; this offset moves them into the editor's
  // picture.
  const wxPoint origin = editor_->GetGrid()->GetGridWindow()->GetScreenPosition() - editor_->GetScreenPosition();
  for (int y = cell.y; y < cell.GetBottom(); ++y)
    for (int x = cell.x; x < cell.GetRight(); ++x) {
      const int px = origin.x + x, py = origin.y + y;
      // Pixels falling outside the picture are skipped, and a red channel below 100 counts as dark
      // text.
      if (px < picture.GetWidth() && py < picture.GetHeight() && picture.GetRed(px, py) < 100) ++dark;
    }
  // More than 20 dark pixels means text was drawn in the cell.
  EXPECT_GT(dark, 20);

  // The entry dialog with its two date-and-time editors.
  ScheduleEntryEditDialog* dialog = editor_->GetDialog();
  // An overnight entry, 22:15 to 06:30 the next day, so both date-and-time editors show values.
  dialog->GetEntryPanel()->SetEntry(ScheduleEntry(At(22, 15), At(6, 30, 5), kScheduleOn));
  dialog->GetEntryPanel()->SetDurationByEnd();
  dialog->Show();
  // Waits until the window manager has actually mapped the dialog before taking the shot.
  ASSERT_TRUE(jex::test::PumpUntil([&] { return dialog->IsShownOnScreen(); }));
  const std::string dialogPath = jex::test::SaveScreenshot(dialog, "schedule_entry_dialog");
  dialog->Hide();
  ASSERT_FALSE(dialogPath.empty());
  EXPECT_TRUE(jex::test::IsPictureOf(dialogPath, dialog));
  // Checks that the text shown in each field fits within it.
  EXPECT_TRUE(jex::test::TextFieldsFit(dialog));
  // The end editor's hour box shows the hour as "6".
  EXPECT_EQ(dialog->GetEntryPanel()->GetEndEditor()->GetHourBox()->GetValue(), "6");
}

}  // namespace
