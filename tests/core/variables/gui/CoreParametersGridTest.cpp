/*
 * Tests CoreParametersGrid over a five-variable CoreVariableSet shown in a frame. It checks one
 * row per variable with read-only columns, an editor in the new-value column chosen by each
 * variable's type, the Commit and Revert buttons, Tab leaving the grid, and refilling. The fixture
 * fills the set before it builds the grid because the grid only reads the set when it is built or
 * refilled; the last test shows that later additions appear only after Refill. The helpers write
 * cell text directly and send button events straight to the button's handler, so no editor or
 * pointer takes part.
 */
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>

#include "core/variables/CoreVariableSet.h"
#include "core/variables/gui/CoreParametersGrid.h"
#include "support/FocusKeys.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"

namespace {

class CoreParametersGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(700, 300));
    // Rows follow insertion order (Gain 0, Enabled 1, Label 2, Count 3, VRef+ 4), and the tests
    // address rows by these indexes.
    set_.AddWithText("Gain", "uint8", "5");
    set_.AddWithText("Enabled", "bool", "true");
    set_.AddWithText("Label", "string", "EEG1");
    set_.AddWithText("Count", "uint32", "7");
    set_.AddWithText("VRef+", "double", "2.048");
    grid_ = new CoreParametersGrid(frame_, &set_, "CoreVariableGrid");
    frame_->Show();
    jex::test::PumpEvents();
  }
  void TearDown() override {
    // Destroy only queues the deletion; pumping lets it run before the next test builds another
    // frame.
    frame_->Destroy();
    jex::test::PumpEvents();
  }
  wxString Cell(int row, int col) { return grid_->GetGrid()->GetCellValue(row, col); }
  // Writing the cell bypasses the editor, so text the editor would refuse, such as 300 for a uint8
  // or "abc", still reaches Commit.
  void Type(int row, const char* text) { grid_->GetGrid()->SetCellValue(row, CoreParametersGrid::COL_NEW, text); }
  template <typename Editor>
  bool EditorIs(int row) {
    // GetCellEditor hands back a counted reference; wrapping it in wxGridCellEditorPtr releases
    // that reference when the helper returns.
    wxGridCellEditorPtr editor = wxGridCellEditorPtr(grid_->GetGrid()->GetCellEditor(row, CoreParametersGrid::COL_NEW));
    return dynamic_cast<Editor*>(editor.get()) != nullptr;
  }
  void Click(int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    // The event goes to the button's own handler and propagates up to the grid, as a real click
    // would.
    click.SetEventObject(grid_->FindWindow(id));
    grid_->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
  }

  wxFrame* frame_ = nullptr;
  CoreVariableSet set_;
  CoreParametersGrid* grid_ = nullptr;
};

TEST_F(CoreParametersGridTest, OneRowPerVariableWithItsTexts) {
  wxGrid* grid = grid_->GetGrid();
  EXPECT_EQ(grid_->GetName(), "CoreVariableGrid");
  ASSERT_EQ(grid->GetNumberRows(), 5);
  ASSERT_EQ(grid->GetNumberCols(), 5);
  const char* labels[] = {"Name", "Type", "Description", "Current Value", "New Value"};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(grid->GetColLabelValue(c), labels[c]);
  EXPECT_EQ(Cell(0, 0), "Gain");
  EXPECT_EQ(Cell(0, 1), "uint8");
  EXPECT_EQ(Cell(0, 3), "5");
  EXPECT_EQ(Cell(0, 4), "5");
  EXPECT_EQ(Cell(1, 3), "true");
  EXPECT_EQ(Cell(1, 4), "1") << "the checkbox editor's own text";
  EXPECT_EQ(Cell(2, 4), "EEG1");
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(grid->IsReadOnly(0, c));
  EXPECT_FALSE(grid->IsReadOnly(0, 4));
  // Editors are picked by type: bool gets the check box, uint8 and uint32 get the number editor,
  // double gets the float editor and string gets plain text.
  EXPECT_TRUE(EditorIs<wxGridCellBoolEditor>(1));
  EXPECT_TRUE(EditorIs<wxGridCellNumberEditor>(0));
  EXPECT_TRUE(EditorIs<wxGridCellNumberEditor>(3));
  EXPECT_TRUE(EditorIs<wxGridCellFloatEditor>(4));
  EXPECT_TRUE(EditorIs<wxGridCellTextEditor>(2));
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(frame_, "core_parameters_grid"), frame_));
}

TEST_F(CoreParametersGridTest, CommitConvertsWhatFitsAndKeepsTheRest) {
  struct Case {
    int row;
    const char* typed;
    const char* stored;
  } cases[] = {
      {0, "200", "200"},
      {0, "300", "200"},
      {0, "abc", "200"},
      {1, "0", "false"},
      {1, "1", "true"},
      {2, "EEG 2", "EEG 2"},
      {3, "4294967295", "4294967295"},
      {3, "4294967296", "4294967295"},
      {4, "1.5", "1.5"},
  };
  // Cases run in order on the same set, so a rejected entry leaves the earlier value: row 0 keeps
  // "200" when "300" exceeds uint8's 255 and when "abc" does not parse, and row 3 keeps 4294967295
  // when 2^32 is typed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(c.row, c.typed);
    Click(CoreParametersGrid::ID_COMMIT);
    // Row index and variable index are the same, which is how Commit pairs cells with variables.
    EXPECT_EQ(set_.At(static_cast<uint32_t>(c.row))->ToString(), c.stored);
    EXPECT_EQ(Cell(c.row, CoreParametersGrid::COL_CURRENT), c.stored);
  }
}

TEST_F(CoreParametersGridTest, RevertPutsTheCurrentTextsBack) {
  Type(0, "42");
  Type(1, "0");
  Type(2, "typed");
  // Revert rewrites the new-value column from the current values and leaves the set untouched, so
  // Gain stays "5".
  Click(CoreParametersGrid::ID_REVERT);
  EXPECT_EQ(Cell(0, 4), "5");
  EXPECT_EQ(Cell(1, 4), "1");
  EXPECT_EQ(Cell(2, 4), "EEG1");
  EXPECT_EQ(set_.Find("Gain")->ToString(), "5");
}

TEST_F(CoreParametersGridTest, TheNumberEditorKeepsItsRange) {
  wxGrid* grid = grid_->GetGrid();
  grid->SetGridCursor(0, CoreParametersGrid::COL_NEW);
  grid->EnableCellEditControl();
  ASSERT_TRUE(grid->IsCellEditControlShown());
  wxGridCellEditorPtr editor(grid->GetCellEditor(0, CoreParametersGrid::COL_NEW));
  ASSERT_TRUE(editor.get());
  auto* spin = dynamic_cast<wxSpinCtrl*>(editor.get()->GetWindow());
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->GetMax(), 255);
  EXPECT_EQ(spin->GetMin(), 0);
  // The spin control's range is 0 to 255, and the test requires only that the text written back
  // when editing ends is at most 255.
  spin->SetValue(300);
  grid->DisableCellEditControl();
  long typed = 0;
  ASSERT_TRUE(Cell(0, 4).ToLong(&typed));
  EXPECT_LE(typed, 255);
}

// Through the X server: the grid wants Tab, yet Tab leaves it at a row's
// end and Shift+Tab at its start, and both leave a grid without rows.
TEST_F(CoreParametersGridTest, TabAndShiftTabLeaveTheGrid) {
  wxGrid* grid = grid_->GetGrid();
  wxWindow* commit = grid_->FindWindow(CoreParametersGrid::ID_COMMIT);
  wxWindow* revert = grid_->FindWindow(CoreParametersGrid::ID_REVERT);
  grid->SetGridCursor(1, CoreParametersGrid::COL_NEW);
  jex::test::ExpectTabSteps({{"a row's last cell, Tab, round to Commit", grid, false, commit}});
  grid->SetGridCursor(1, 0);
  jex::test::ExpectTabSteps({{"a row's first cell, Shift+Tab", grid, true, revert}});
  // With no set the grid has no rows, and Tab and Shift+Tab must still move focus out of it.
  grid_->SetVariables(nullptr);
  jex::test::ExpectTabSteps({
      {"no rows, Tab", grid, false, commit},
      {"no rows, Shift+Tab", grid, true, revert},
  });
}

TEST_F(CoreParametersGridTest, ChangingTheSetShowsOnlyAfterRefillAndNoSetMeansNoRows) {
  set_.AddWithText("Extra", "sint16", "-3");
  // Adding to the set does not add a row; the grid still shows five.
  EXPECT_EQ(grid_->GetGrid()->GetNumberRows(), 5);
  Type(0, "9");
  Click(CoreParametersGrid::ID_COMMIT);  // rows and variables are walked by index
  EXPECT_EQ(set_.Find("Gain")->ToString(), "9");
  grid_->Refill();
  EXPECT_EQ(grid_->GetGrid()->GetNumberRows(), 6);
  EXPECT_EQ(Cell(5, 4), "-3");
  grid_->SetVariables(nullptr);
  EXPECT_EQ(grid_->GetGrid()->GetNumberRows(), 0);
  // With no set and no rows, both buttons are clicked only to show that they return.
  Click(CoreParametersGrid::ID_COMMIT);
  Click(CoreParametersGrid::ID_REVERT);
}

}  // namespace
