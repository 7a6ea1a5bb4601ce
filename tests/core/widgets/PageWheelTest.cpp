// The wheel over a page that scrolls, turned as the user does (through the
// X server): it scrolls the page wherever the pointer is, and no control the
// pointer is over (or that the page carries under it) changes its value; a
// plot's drawing keeps its wheel, a list with lines out of view scrolls them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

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

using jex::test::MovePointerOver;
using jex::test::PumpEvents;
using jex::test::PumpUntil;
using jex::test::TurnWheelOver;

// Holds the toolkit's input back as it does itself from a frame's start to
// the frame's paint, here for `milliseconds`: a frame is started with no
// input waiting, and its paint is put off (the window's updates frozen)
// until the time is up. Input made meanwhile waits at the toolkit's door
// while nothing is left for it to do.
class HeldInput {
 public:
  HeldInput(wxWindow* top, unsigned milliseconds)
      : window_(gtk_widget_get_window(static_cast<GtkWidget*>(top->GetHandle()))), milliseconds_(milliseconds) {}

  // Returns once the toolkit has stopped reading input.
  bool Begin() {
    GdkFrameClock* clock = window_ ? gdk_window_get_frame_clock(window_) : nullptr;
    if (!clock) return false;
    held_ = false;
    const gulong handler = g_signal_connect(clock, "flush-events", G_CALLBACK(OnFrameStart), this);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_FLUSH_EVENTS);
    PumpUntil([this] { return held_; }, 5000);
    g_signal_handler_disconnect(clock, handler);
    return held_;
  }

 private:
  // After the toolkit's own handler, which stops its reading.
  static void OnFrameStart(GdkFrameClock*, gpointer data) {
    auto* self = static_cast<HeldInput*>(data);
    if (self->held_) return;
    self->held_ = true;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_freeze_toplevel_updates_libgtk_only(self->window_);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_timeout_add_full(G_PRIORITY_DEFAULT, self->milliseconds_, Release, g_object_ref(self->window_), g_object_unref);
  }
  static gboolean Release(gpointer data) {
    auto* window = static_cast<GdkWindow*>(data);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (!gdk_window_is_destroyed(window)) gdk_window_thaw_toplevel_updates_libgtk_only(window);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return G_SOURCE_REMOVE;
  }

  GdkWindow* window_;
  unsigned milliseconds_;
  bool held_ = false;
};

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
    // Where a control lies is read only once the page is laid out on the
    // screen at its size.
    ASSERT_TRUE(jex::test::ShowOnScreen(frame_));
    ASSERT_TRUE(PumpUntil([this] { return list_->GetPosition().y > 400; }, 30000)) << "the page was never laid out";
  }

  // Scrolls the page so that `window` shows near the view's top; returns
  // where the view then starts.
  int BringToTop(wxWindow* window) {
    page_->Scroll(-1, 0);
    PumpEvents();
    const int y = window->GetScreenPosition().y - page_->GetScreenPosition().y;
    page_->Scroll(-1, std::max(y - 40, 0) / 10);
    PumpEvents();
    return ViewTop();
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
  // A notch's size is the program's, not one seen: a notch handled twice
  // scrolls twice as far.
  const int notch = jex::widgets::NotchUnits(page_, true);
  ASSERT_GT(notch, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wxWindow* control = row.control();
    const wxPoint middle(control->GetClientSize().x / 2, control->GetClientSize().y / 2);
    const int top = BringToTop(control);
    ASSERT_TRUE(MovePointerOver(control, middle));
    ASSERT_EQ(ViewTop(), top) << "the page moved as the pointer came over it";
    const std::string before = row.value();
    // Each turn has been handled whole when it returns. One notch: the
    // control is still under the pointer; two more, and the page carries
    // the controls below it under the pointer.
    ASSERT_TRUE(TurnWheelOver(control, middle, 1));
    EXPECT_EQ(ViewTop() - top, notch) << "one notch over the control";
    ASSERT_TRUE(TurnWheelOver(page_, page_->ScreenToClient(wxGetMousePosition()), 2));
    EXPECT_EQ(ViewTop() - top, 3 * notch) << "the wheel does not scroll the page on";
    EXPECT_EQ(row.value(), before) << "the turn changed the control";
    // Back up, the pointer where it is (over whatever the page brought
    // there), one notch past where the row began.
    ASSERT_TRUE(TurnWheelOver(page_, page_->ScreenToClient(wxGetMousePosition()), -4));
    EXPECT_EQ(ViewTop(), std::max(top - notch, 0)) << "the wheel does not scroll the page back";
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

// Between a frame's start and its paint the toolkit reads no input, and
// has nothing else to do until the paint is due: a turn made then has still
// been handled whole when it returns (a notch left over would move the
// page under the next step).
TEST_F(PageWheelTest, ATurnMadeWhileTheToolkitHoldsItsInputIsHandledWhenItReturns) {
  const int notch = jex::widgets::NotchUnits(page_, true);
  const int top = BringToTop(combo_);
  ASSERT_TRUE(MovePointerOver(page_, wxPoint(20, 20)));
  HeldInput held(frame_, 300);
  int holds = 0;
  jex::test::SetBeforeNotch([&] { holds += held.Begin() ? 1 : 0; });
  const bool turned = TurnWheelOver(page_, wxPoint(20, 20), 2);
  jex::test::SetBeforeNotch(nullptr);
  ASSERT_TRUE(turned);
  EXPECT_EQ(holds, 2) << "the toolkit's input was not held";
  EXPECT_EQ(ViewTop() - top, 2 * notch);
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
