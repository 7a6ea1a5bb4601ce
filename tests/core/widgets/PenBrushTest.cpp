/*
 * Tests the pen-and-brush settings dialog. The fixture builds a wxPenBrushDialog over the test
 * frame, records each pen- and brush-changed notice that reaches the dialog into seen_, and
 * reaches the pen and brush panels through their testing accessors. Each test drives the panels
 * with combo, spin and button events sent straight to the controls. It then checks the dialog's
 * pen or brush, the sample panel and the recorded notices. Colour picks go through the modal seam:
 * AnswerColour installs a handler that fills in or cancels the colour dialog, and TearDown puts
 * back the handler that was active before the first replacement.
 */
#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/spinctrl.h>

#include "core/widgets/PenBrushDialog.h"
#include "core/widgets/PenBrushStyles.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"
#include "support/FocusKeys.h"
#include "support/WidgetTest.h"

namespace {

class PenBrushTest : public jex::test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    dialog_ = new wxPenBrushDialog(frame_, "Pen/Brush Settings", wxSize(420, 350), "dialogBox");
    // Both notices are bound on the dialog itself, so a panel's notice is recorded only when it
    // travels up to the dialog as a command event.
    dialog_->Bind(wxEVT_COMMAND_PEN_CHANGED, [this](wxCommandEvent& e) { Record(e); });
    dialog_->Bind(wxEVT_COMMAND_BRUSH_CHANGED, [this](wxCommandEvent& e) { Record(e); });
    // The panels are looked up once here; the tests use them only while the dialog lives.
    pens_ = dialog_->GetPenPanelForTesting();
    brushes_ = dialog_->GetBrushPanelForTesting();
  }
  void TearDown() override {
    // This runs before Destroy. previousModal_ holds the handler from before the first
    // replacement, or its default value when no test replaced one.
    jex::modal::SetShowModalHandler(previousModal_);
    dialog_->Destroy();
    WidgetTest::TearDown();
  }
  void Record(wxCommandEvent& e) {
    // Only the type, id and sender are kept, because the event object belongs to the caller and
    // ends with its dispatch.
    seen_.push_back({e.GetEventType(), e.GetId(), e.GetEventObject()});
    e.Skip();  // the dialog's own table updates the sample
  }
  // Mirrors a user pick. The selection is set first, then a wxEVT_COMBOBOX carrying the position
  // as its int goes to the combo, so a handler that reads either the control or the event sees the
  // same entry.
  static void Choose(wxComboBox* combo, int position) {
    combo->SetSelection(position);
    wxCommandEvent chosen(wxEVT_COMBOBOX, combo->GetId());
    chosen.SetInt(position);
    Send(combo, chosen);
  }
  // A bare wxEVT_BUTTON with the button's id; no mouse is involved, so the button need not be on
  // screen.
  static void Click(wxButton* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    Send(button, click);
  }
  // The colour dialog is answered with `colour` (OK) or cancelled (invalid colour).
  void AnswerColour(const wxColour& colour) {
    auto previous = jex::modal::SetShowModalHandler([colour](wxDialog* dialog) {
      // If the seam is used for some other dialog, the cast fails, the expectation fails and the
      // dialog is answered with Cancel.
      auto* colours = wxDynamicCast(dialog, wxColourDialog);
      EXPECT_NE(colours, nullptr);
      if (!colours || !colour.IsOk()) return static_cast<int>(wxID_CANCEL);
      // The colour goes into the dialog's own colour data, which the panel reads after wxID_OK.
      colours->GetColourData().SetColour(colour);
      return static_cast<int>(wxID_OK);
    });
    // Later calls replace the handler again but keep the first predecessor. TearDown therefore
    // restores the state from before the test, not an earlier answer.
    if (!previousModal_) previousModal_ = previous;
  }

  wxPenBrushDialog* dialog_ = nullptr;
  wxPenSettingsPanel* pens_ = nullptr;
  wxBrushSettingsPanel* brushes_ = nullptr;
  jex::modal::ShowModalHandler previousModal_;
};

// Positions are indices into each style table, and PositionOf gives -1 for a constant the table
// lacks, such as wxPENSTYLE_STIPPLE.
TEST_F(PenBrushTest, ListsMapNamesToToolkitConstants) {
  using namespace jex::widgets;
  EXPECT_EQ(PenStyles().count, 11u);
  EXPECT_EQ(BrushStyles().count, 7u);
  EXPECT_STREQ(BrushStyles().entries[1].name, "Backword Diagonal Hatch");
  EXPECT_STREQ(PenStyles().entries[5].name, "Backward Diagonal Hatch");
  EXPECT_EQ(PenStyles().PositionOf(wxPENSTYLE_LONG_DASH), 2);
  EXPECT_EQ(PenStyles().PositionOf(wxPENSTYLE_STIPPLE), -1);
  EXPECT_EQ(PenCaps().PositionOf(wxCAP_BUTT), 2);
  EXPECT_EQ(PenJoins().PositionOf(wxJOIN_MITER), 2);
  // The combos are filled from the same tables: 11 pen entries, and brush entry 1 shows the
  // table's name string unchanged.
  EXPECT_EQ(pens_->GetStyleListForTesting()->GetCount(), 11u);
  EXPECT_EQ(brushes_->GetStyleListForTesting()->GetString(1), "Backword Diagonal Hatch");
  EXPECT_EQ(pens_->GetStyleListForTesting()->GetSelection(), wxNOT_FOUND) << "no selection before a pen";
}

// SetPen and SetBrush load values from code. They sync every control and the sample but must raise
// no notice, which the empty seen_ at the end checks.
TEST_F(PenBrushTest, APenHandedInSelectsItsEntriesAndPostsNothing) {
  wxPen pen(*wxRED, 3, wxPENSTYLE_LONG_DASH);
  pen.SetCap(wxCAP_BUTT);
  pen.SetJoin(wxJOIN_MITER);
  dialog_->SetPen(pen);
  EXPECT_EQ(pens_->GetStyleListForTesting()->GetStringSelection(), "Long Dash");
  EXPECT_EQ(pens_->GetCapListForTesting()->GetStringSelection(), "Butt");
  EXPECT_EQ(pens_->GetJoinListForTesting()->GetStringSelection(), "Miter");
  EXPECT_EQ(pens_->GetWidthCtrlForTesting()->GetValue(), 3);
  EXPECT_EQ(pens_->GetColourButtonForTesting()->GetBackgroundColour(), *wxRED);
  EXPECT_TRUE(dialog_->GetSample()->GetPen() == pen);

  // The null pen changes nothing; a style the list lacks keeps that list as it was.
  dialog_->SetPen(wxNullPen);
  EXPECT_TRUE(dialog_->GetPen() == pen);
  // wxPENSTYLE_TRANSPARENT has no entry, yet the cap still moves to Round, because each list is
  // updated independently of the others.
  wxPen transparent(*wxBLUE, 2, wxPENSTYLE_TRANSPARENT);
  transparent.SetCap(wxCAP_ROUND);
  dialog_->SetPen(transparent);
  EXPECT_EQ(pens_->GetStyleListForTesting()->GetStringSelection(), "Long Dash");
  EXPECT_EQ(pens_->GetCapListForTesting()->GetStringSelection(), "Round");

  // Brushes follow the same rules: a known style selects its entry, and wxNullBrush leaves the
  // stored green brush in place.
  dialog_->SetBrush(wxBrush(*wxGREEN, wxBRUSHSTYLE_CROSS_HATCH));
  EXPECT_EQ(brushes_->GetStyleListForTesting()->GetStringSelection(), "Cross Hatch");
  dialog_->SetBrush(wxNullBrush);
  EXPECT_EQ(dialog_->GetBrush().GetColour(), *wxGREEN);
  EXPECT_TRUE(seen_.empty());
}

// The cases run in order on one dialog without a reset, so each change builds on the previous
// ones. The cancelled colour case relies on the (10, 20, 30) set by the case before it.
TEST_F(PenBrushTest, EveryUserChangeEditsThePenAndNotifies) {
  dialog_->SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
  struct Case {
    const char* name;
    std::function<void()> change;
    std::function<bool(const wxPen&)> check;
  };
  const Case cases[] = {
      {"style", [&] { Choose(pens_->GetStyleListForTesting(), 3); },
       [](const wxPen& p) { return p.GetStyle() == wxPENSTYLE_SHORT_DASH; }},
      {"cap", [&] { Choose(pens_->GetCapListForTesting(), 1); },
       [](const wxPen& p) { return p.GetCap() == wxCAP_PROJECTING; }},
      {"join", [&] { Choose(pens_->GetJoinListForTesting(), 0); },
       [](const wxPen& p) { return p.GetJoin() == wxJOIN_BEVEL; }},
      {"width",
       [&] {
         pens_->GetWidthCtrlForTesting()->SetValue(7);
         // The event carries no position, so the expected width of 7 has to come from the
         // control's value set just before it.
         wxSpinEvent spun(wxEVT_SPINCTRL, wxPenSettingsPanel::ID_WIDTH);
         Send(pens_->GetWidthCtrlForTesting(), spun);
       },
       [](const wxPen& p) { return p.GetWidth() == 7; }},
      {"colour chosen",
       [&] {
         AnswerColour(wxColour(10, 20, 30));
         Click(pens_->GetColourButtonForTesting());
       },
       [](const wxPen& p) { return p.GetColour() == wxColour(10, 20, 30); }},
      {"colour cancelled",
       [&] {
         // An invalid wxColour makes the handler return wxID_CANCEL. The pen keeps its colour, yet
         // the loop below still expects exactly one notice for this case.
         AnswerColour(wxColour());
         Click(pens_->GetColourButtonForTesting());
       },
       [](const wxPen& p) { return p.GetColour() == wxColour(10, 20, 30); }},
  };
  // Every case must raise one pen notice with id 0 and the pen panel as sender, and must leave the
  // sample's pen equal to the dialog's pen.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen_.clear();
    c.change();
    EXPECT_TRUE(c.check(dialog_->GetPen()));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].type, wxEVT_COMMAND_PEN_CHANGED);
    EXPECT_EQ(seen_[0].id, 0);
    EXPECT_EQ(seen_[0].object, pens_);
    EXPECT_TRUE(dialog_->GetSample()->GetPen() == dialog_->GetPen()) << "the sample follows";
  }
  // After the cancelled pick, the colour button still shows the last accepted colour.
  EXPECT_EQ(pens_->GetColourButtonForTesting()->GetBackgroundColour(), wxColour(10, 20, 30));
  // The width control's range is 1 to 2048.
  EXPECT_EQ(pens_->GetWidthCtrlForTesting()->GetMin(), 1);
  EXPECT_EQ(pens_->GetWidthCtrlForTesting()->GetMax(), 2048);
}

// Brush notices carry id 1 where pen notices carry 0, so a handler on the dialog can tell the
// panels apart. The cancelled pick still notifies, which gives three notices for three actions.
TEST_F(PenBrushTest, BrushChangesNotifyWithTheBrushPanelsId) {
  dialog_->SetBrush(wxBrush(*wxWHITE, wxBRUSHSTYLE_SOLID));
  Choose(brushes_->GetStyleListForTesting(), 1);
  EXPECT_EQ(dialog_->GetBrush().GetStyle(), wxBRUSHSTYLE_BDIAGONAL_HATCH);
  AnswerColour(*wxBLUE);
  Click(brushes_->GetColourButtonForTesting());
  EXPECT_EQ(dialog_->GetBrush().GetColour(), *wxBLUE);
  AnswerColour(wxColour());
  Click(brushes_->GetColourButtonForTesting());
  EXPECT_EQ(dialog_->GetBrush().GetColour(), *wxBLUE);
  ASSERT_EQ(seen_.size(), 3u);
  for (const auto& e : seen_) {
    EXPECT_EQ(e.type, wxEVT_COMMAND_BRUSH_CHANGED);
    EXPECT_EQ(e.id, 1);
    EXPECT_EQ(e.object, brushes_);
  }
  EXPECT_TRUE(dialog_->GetSample()->GetBrush() == dialog_->GetBrush());
}

// No SetPen has happened here, yet a user change must yield a valid pen with the chosen style. Pen
// position 1 gives wxPENSTYLE_DOT and brush position 4 gives cross hatch.
TEST_F(PenBrushTest, ChangesBeforeAnyPenEditAPlainOne) {
  Choose(pens_->GetStyleListForTesting(), 1);
  EXPECT_TRUE(dialog_->GetPen().IsOk());
  EXPECT_EQ(dialog_->GetPen().GetStyle(), wxPENSTYLE_DOT);
  Choose(brushes_->GetStyleListForTesting(), 4);
  EXPECT_EQ(dialog_->GetBrush().GetStyle(), wxBRUSHSTYLE_CROSS_HATCH);
}

TEST_F(PenBrushTest, WithTheBrushHiddenTheSampleShowsOnlyTheLine) {
  dialog_->SetPen(wxPen(*wxRED, 1, wxPENSTYLE_SOLID));
  dialog_->SetBrush(wxBrush(*wxBLUE, wxBRUSHSTYLE_SOLID));
  wxSampleDrawPanel* sample = dialog_->GetSample();
  // A white background lets the circle and square, once hidden, read as white at the points they
  // covered.
  sample->SetBackgroundColour(*wxWHITE);
  auto render = [&] {
    // The sample points assume a 120 by 60 drawing in which the line passes (60, 5), the circle
    // covers (20, 30) and the square covers (60, 30).
    wxBitmap bitmap(120, 60);
    {
      wxMemoryDC dc(bitmap);
      sample->Draw(dc, 120);
    }
    // The inner scope ends the memory DC before conversion, so the drawing is in the bitmap when
    // it is read.
    return bitmap.ConvertToImage();
  };
  auto colourAt = [](const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  };
  wxImage all = render();
  EXPECT_EQ(colourAt(all, 60, 5), *wxRED) << "the line";
  EXPECT_EQ(colourAt(all, 20, 30), *wxBLUE) << "inside the circle";
  EXPECT_EQ(colourAt(all, 60, 30), *wxBLUE) << "inside the square";

  // Hiding the brush panel also turns off the circle and the square, leaving only the pen's line.
  dialog_->ShowBrush(false);
  EXPECT_FALSE(brushes_->IsShown());
  EXPECT_FALSE(sample->GetDrawCircle());
  EXPECT_FALSE(sample->GetDrawSquare());
  wxImage line = render();
  EXPECT_EQ(colourAt(line, 60, 5), *wxRED);
  EXPECT_EQ(colourAt(line, 20, 30), *wxWHITE);
  EXPECT_EQ(colourAt(line, 60, 30), *wxWHITE);
}

// Tab and Shift+Tab through the X server go as the rows read: the colour,
// the width and the lists; the sample is no stop.
TEST_F(PenBrushTest, TabGoesAsTheRowsRead) {
  // Focus traversal needs the dialog really shown, so the test stops here if it is not.
  ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
  wxWindow* penColour = pens_->GetColourButtonForTesting();
  wxWindow* width = pens_->GetWidthCtrlForTesting();
  wxWindow* brushStyle = brushes_->GetStyleListForTesting();
  // Each step gives a label, the window focused first, whether Shift is held, and the window that
  // must receive the focus.
  jex::test::ExpectTabSteps({
      {"the pen's colour, Tab", penColour, false, width},
      {"the width, Tab", width, false, pens_->GetStyleListForTesting()},
      {"the pen's style, Shift+Tab", pens_->GetStyleListForTesting(), true, width},
      {"the join, Tab, to the brush's colour", pens_->GetJoinListForTesting(), false, brushes_->GetColourButtonForTesting()},
      {"the brush's colour, Tab", brushes_->GetColourButtonForTesting(), false, brushStyle},
      {"the brush's style, Shift+Tab", brushStyle, true, brushes_->GetColourButtonForTesting()},
  });
  ASSERT_TRUE(jex::test::FocusOn(brushStyle));
  wxWindow* reached = jex::test::FocusAfterTab(brushStyle, false);
  // After the brush's style, either standard button may come next depending on the toolkit's
  // order, so both are accepted.
  EXPECT_TRUE(reached == dialog_->FindWindow(wxID_OK) || reached == dialog_->FindWindow(wxID_CANCEL))
      << "the brush's style, Tab, reached " << jex::test::Describe(reached) << ", not the dialog's buttons";
  dialog_->Hide();
}

// For each id, the handler queues a click on that button with CallAfter and then enters the real
// ShowModal. The queued click runs inside the modal loop and must end it with the button's id as
// the result.
TEST_F(PenBrushTest, OkAndCancelEndTheModalLoop) {
  for (int id : {static_cast<int>(wxID_OK), static_cast<int>(wxID_CANCEL)}) {
    auto previous = jex::modal::SetShowModalHandler([id](wxDialog* dialog) {
      dialog->CallAfter([dialog, id] {
        wxCommandEvent click(wxEVT_BUTTON, id);
        Send(dialog->FindWindow(id), click);
      });
      return dialog->ShowModal();
    });
    // Only the handler replaced first is saved, for TearDown.
    if (!previousModal_) previousModal_ = previous;
    EXPECT_EQ(jex::modal::ShowModal(dialog_), id);
  }
}

}  // namespace
