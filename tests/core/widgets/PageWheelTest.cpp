// The wheel over a page that scrolls, turned as the user does (through the
// X server): it scrolls the page wherever the pointer is, and no control the
// pointer is over (or that the page carries under it) changes its value; a
// plot's drawing keeps its wheel, a list with lines out of view scrolls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/PageWheel.h"
#include "support/GuiTest.h"
#include "support/WidgetTest.h"

namespace {

using jex::test::PumpEvents;
using jex::test::PumpUntil;
using jex::test::TurnWheelOver;

class PageWheelTest : public jex::test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    page_ = new wxScrolledWindow(panel_, wxID_ANY, wxDefaultPosition, wxSize(400, 300), wxVSCROLL, "page");
    page_->SetScrollRate(0, 10);
    auto* column = new wxBoxSizer(wxVERTICAL);
    const auto add = [&](wxWindow* window) { column->Add(window, 0, wxALL, 8); };
    spin_ = new wxSpinCtrl(page_, wxID_ANY, "50", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 100, 50);
    add(spin_);
    const wxString items[] = {"one", "two", "three", "four"};
    choice_ = new wxChoice(page_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 4, items);
    choice_->SetSelection(1);
    add(choice_);
    combo_ = new wxComboBox(page_, wxID_ANY, "two", wxDefaultPosition, wxDefaultSize, 4, items, wxCB_READONLY);
    combo_->SetSelection(1);
    add(combo_);
    slider_ = new wxSlider(page_, wxID_ANY, 5, 0, 10, wxDefaultPosition, wxSize(200, -1));
    add(slider_);
    floatSpin_ = new wxFloatSpinCtrl(page_, wxID_ANY, 0.0, 100.0, 1.0, "%0.3f", "FloatSpinButton");
    floatSpin_->SetValue(50.0);
    add(floatSpin_);
    // A device's settings panel: a scrolled window with nothing to scroll.
    inner_ = new wxScrolledWindow(page_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL, "inner");
    inner_->SetScrollRate(10, 10);
    innerSpin_ = new wxSpinCtrl(inner_, wxID_ANY, "7", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 100, 7);
    auto* innerSizer = new wxBoxSizer(wxVERTICAL);
    innerSizer->Add(innerSpin_, 0, wxALL, 20);
    inner_->SetSizer(innerSizer);
    inner_->SetMinSize(innerSizer->GetMinSize());
    add(inner_);
    // The list and the plot lie well below: no turn over the controls above
    // brings them under the pointer.
    column->AddSpacer(400);
    list_ = new wxListBox(page_, wxID_ANY, wxDefaultPosition, wxSize(200, 90));
    for (int line = 0; line < 40; ++line) list_->Append(wxString::Format("line %d", line));
    add(list_);
    // A plot's drawing: it sees the turns and leaves them unused.
    plot_ = new wxPanel(page_, wxID_ANY, wxDefaultPosition, wxSize(200, 120));
    plot_->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
      ++plotTurns_;
      event.Skip();
    });
    jex::widgets::KeepOwnWheel(plot_);
    add(plot_);
    column->AddSpacer(900);
    page_->SetSizer(column);
    jex::widgets::ScrollPageWithWheel(page_);
    FillPanel(page_);
  }

  // Scrolls the page so that `window` shows near the view's top.
  void BringToTop(wxWindow* window) {
    page_->Scroll(-1, 0);
    PumpEvents();
    const int y = window->GetScreenPosition().y - page_->GetScreenPosition().y;
    page_->Scroll(-1, std::max(y - 40, 0) / 10);
    PumpEvents();
  }
  int ViewTop() const { return page_->GetViewStart().y; }

  wxScrolledWindow* page_ = nullptr;
  wxSpinCtrl* spin_ = nullptr;
  wxChoice* choice_ = nullptr;
  wxComboBox* combo_ = nullptr;
  wxSlider* slider_ = nullptr;
  wxFloatSpinCtrl* floatSpin_ = nullptr;
  wxScrolledWindow* inner_ = nullptr;
  wxSpinCtrl* innerSpin_ = nullptr;
  wxListBox* list_ = nullptr;
  wxPanel* plot_ = nullptr;
  int plotTurns_ = 0;
};

TEST_F(PageWheelTest, OverEveryControlTheWheelScrollsThePageAndChangesNothing) {
  struct Row {
    const char* name;
    std::function<wxWindow*()> control;
    std::function<std::string()> value;
  };
  const Row rows[] = {
      {"spin control", [this] { return spin_; }, [this] { return std::to_string(spin_->GetValue()); }},
      {"choice", [this] { return choice_; }, [this] { return std::to_string(choice_->GetSelection()); }},
      {"combo box", [this] { return combo_; }, [this] { return std::to_string(combo_->GetSelection()); }},
      {"slider", [this] { return slider_; }, [this] { return std::to_string(slider_->GetValue()); }},
      {"number field", [this] { return floatSpin_->GetTextCtrl(); },
       [this] { return std::to_string(floatSpin_->GetValue()); }},
      {"spin control in a scrolled panel", [this] { return innerSpin_; },
       [this] { return std::to_string(innerSpin_->GetValue()); }},
      {"scrolled panel", [this] { return inner_; }, [this] { return std::to_string(innerSpin_->GetValue()); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wxWindow* control = row.control();
    BringToTop(control);
    const std::string before = row.value();
    const int top = ViewTop();
    // One notch: the control is still under the pointer; two more, and the
    // page carries the controls below it under the pointer.
    ASSERT_TRUE(TurnWheelOver(control, wxPoint(control->GetClientSize().x / 2, control->GetClientSize().y / 2), 1));
    ASSERT_TRUE(PumpUntil([&] { return ViewTop() > top; }, 5000)) << "the wheel does not scroll the page";
    // Each wait below is for the last notch of its turn: the toolkit may
    // hand a turn's notches over late, and one left over would move the
    // page under the next row.
    const int notch = ViewTop() - top;
    ASSERT_TRUE(TurnWheelOver(page_, page_->ScreenToClient(wxGetMousePosition()), 2));
    EXPECT_TRUE(PumpUntil([&] { return ViewTop() == top + 3 * notch; }, 5000))
        << "the wheel does not scroll the page on: " << ViewTop() - top << " of " << 3 * notch;
    EXPECT_EQ(row.value(), before) << "the turn changed the control";
    // Back up, the pointer where it is (over whatever the page brought there).
    ASSERT_TRUE(TurnWheelOver(page_, page_->ScreenToClient(wxGetMousePosition()), -4));
    EXPECT_TRUE(PumpUntil([&] { return ViewTop() == std::max(top - notch, 0); }, 5000))
        << "the wheel does not scroll the page back: at " << ViewTop() << ", not " << std::max(top - notch, 0);
    EXPECT_EQ(row.value(), before) << "the turn changed the control";
  }
  EXPECT_EQ(spin_->GetValue(), 50);
  EXPECT_EQ(choice_->GetSelection(), 1);
  EXPECT_EQ(combo_->GetSelection(), 1);
  EXPECT_EQ(slider_->GetValue(), 5);
}

TEST_F(PageWheelTest, APlotKeepsItsWheelAndAListScrollsItsOwnLines) {
  BringToTop(list_);
  const int top = ViewTop();
  ASSERT_EQ(list_->GetTopItem(), 0);
  ASSERT_TRUE(TurnWheelOver(list_, wxPoint(20, 20), 2));
  EXPECT_TRUE(PumpUntil([&] { return list_->GetTopItem() > 0; }, 5000)) << "the list does not scroll its lines";
  EXPECT_EQ(ViewTop(), top) << "the page scrolled under the list";

  BringToTop(plot_);
  const int plotTop = ViewTop();
  ASSERT_TRUE(TurnWheelOver(plot_, wxPoint(20, 20), 3));
  EXPECT_TRUE(PumpUntil([&] { return plotTurns_ >= 3; }, 5000)) << "the plot did not get the turns";
  PumpEvents();
  EXPECT_EQ(ViewTop(), plotTop) << "the page scrolled under the plot";
}

// A page shown whole does not scroll: its controls take the wheel, as the
// toolkit has them do.
TEST_F(PageWheelTest, APageShownWholeLeavesTheWheelToItsControls) {
  page_->GetSizer()->Clear(false);
  page_->GetSizer()->Add(spin_, 0, wxALL, 8);
  for (wxWindow* other : std::initializer_list<wxWindow*>{choice_, combo_, slider_, floatSpin_, inner_, list_, plot_})
    other->Hide();
  page_->FitInside();
  page_->Layout();
  PumpEvents();
  ASSERT_LE(page_->GetVirtualSize().y, page_->GetClientSize().y);
  ASSERT_TRUE(TurnWheelOver(spin_, wxPoint(10, spin_->GetClientSize().y / 2), -1));
  EXPECT_TRUE(PumpUntil([&] { return spin_->GetValue() != 50; }, 5000));
}

}  // namespace
