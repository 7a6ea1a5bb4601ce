/*
 * Tests four small controls: the floating-point spin field, the DIP switch, the radio button group
 * and the collapsible shade. Most tests send events straight to a control and count the notices
 * that WidgetTest records into seen_ for the type watched in each fixture's SetUp. Others draw a
 * control into a memory bitmap with Render and read pixels with Pixel. Tests that go through the X
 * server use real keys and pointer buttons, wait for the toolkit to deliver them, and depend on a
 * display with keyboard focus and on the toolkit's timing, such as the arrows' repeat delay.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>
#include <wx/dcmemory.h>
#include <wx/generic/statbmpg.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "core/widgets/DipSwitch.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/GuiUtil.h"
#include "core/widgets/PageWheel.h"
#include "core/widgets/RadioButtons.h"
#include "core/widgets/WidgetEvents.h"
#include "core/widgets/WidgetImages.h"
#include "core/widgets/WindowShade.h"
#include "support/FocusKeys.h"
#include "support/HandClick.h"
#include "support/IdlePaint.h"
#include "support/ReleasesSeen.h"
#include "support/ScreenshotChecks.h"
#include "support/SpinArrows.h"
#include "support/ToolkitWarnings.h"
#include "support/WidgetTest.h"

#include <X11/keysym.h>

namespace {

using jex::test::SeenEvent;

// The DC is released at the end of the inner scope, before conversion, so the drawing is in the
// bitmap when it is read.
wxImage Render(const std::function<void(wxDC&)>& draw, wxSize size) {
  wxBitmap bitmap(size);
  {
    wxMemoryDC dc(bitmap);
    draw(dc);
  }
  return bitmap.ConvertToImage();
}

// Only red, green and blue are compared; alpha is ignored.
wxColour Pixel(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// ---- wxFloatSpinCtrl -------------------------------------------------------

class FloatSpinTest : public jex::test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // Only float-spin updates are recorded, so seen_ counts exactly those notices.
    Watch(wxEVT_COMMAND_FLOATSPIN_UPDATED);
  }
  // ChangeValue sets the text without a text event, so nothing is committed until Enter, a focus
  // loss or a spin.
  static void Type(wxFloatSpinCtrl* spin, const wxString& text) { spin->GetTextCtrl()->ChangeValue(text); }
  static void Enter(wxFloatSpinCtrl* spin) {
    // The same text-enter event that pressing Return sends to the inner text control.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, 0);
    Send(spin->GetTextCtrl(), enter);
  }
  static void LoseFocus(wxFloatSpinCtrl* spin) {
    wxFocusEvent lost(wxEVT_KILL_FOCUS, 0);
    Send(spin->GetTextCtrl(), lost);
  }
  static void Escape(wxFloatSpinCtrl* spin) {
    // Escape reaches the text control as a char-hook event, where the field reverts the typed
    // text.
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    Send(spin->GetTextCtrl(), key);
  }
  static void Spin(wxFloatSpinCtrl* spin, wxEventType direction) {
    // The event carries id 1, not the field's id; the notices checked afterwards still carry the
    // field's id 3.
    wxSpinEvent click(direction, 1);
    Send(spin->GetSpinButton(), click);
  }
};

// Zero is clamped into each range: 1..5 starts at 1.000 and -5..-1 at -1.000. Ranges that contain
// zero, including the single point 0..0, show 0.000. Creating the field posts nothing.
TEST_F(FloatSpinTest, StartsAtZeroBroughtIntoItsLimits) {
  struct Case {
    double min, max;
    const char* text;
  };
  for (const Case& c :
       {Case{1, 5, "1.000"}, Case{-5, -1, "-1.000"}, Case{-5, 5, "0.000"}, Case{0, 0, "0.000"}, Case{-5, 0, "0.000"}}) {
    auto* spin = new wxFloatSpinCtrl(panel_, 3, c.min, c.max, 1.0, "%0.3f", "FloatSpinButton");
    EXPECT_EQ(spin->GetTextCtrl()->GetValue(), c.text) << c.min << ".." << c.max;
    spin->Destroy();
  }
  EXPECT_TRUE(seen_.empty());
}

// The field shows every value of its range whole: it is at least as wide as
// the toolkit needs for the longer limit in the control's format.
TEST_F(FloatSpinTest, TheFieldFitsTheLongestValueOfItsRange) {
  struct Case {
    double min, max;
    const char* format;
    const char* widest;
  } cases[] = {
      {0, 100, "%0.2f", "100.00"},
      {0, 40, "%0.3f", "40.000"},
      {-1000, 10, "%0.3f", "-1000.000"},
      {0, 20000, "%0.1f", "20000.0"},
      {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), "%0.3f", "888888888888"},
  };
  for (const Case& c : cases) {
    auto* spin = new wxFloatSpinCtrl(panel_, 3, c.min, c.max, 1.0, c.format, "FloatSpinButton");
    EXPECT_EQ(spin->GetWidestText(), c.widest);
    spin->SetValue(c.max);
    frame_->Layout();
    jex::test::PumpEvents();
    wxTextCtrl* text = spin->GetTextCtrl();
    // needed is the outer width the text control asks for to hold the widest text. Both the
    // control's actual width and the field's best width must reach it.
    const int needed = text->GetSizeFromTextSize(text->GetTextExtent(c.widest).x).x;
    EXPECT_GE(text->GetSize().x, needed) << c.widest;
    EXPECT_GE(spin->GetBestSize().x, needed) << c.widest;
    spin->Destroy();
  }
  // A new range or format widens the field with it.
  auto* spin = new wxFloatSpinCtrl(panel_, 3, 0, 10, 1.0, "%0.1f", "FloatSpinButton");
  const int narrow = spin->GetTextCtrl()->GetSize().x;
  spin->SetRange(0, 100000);
  spin->SetFormat("%0.4f");
  // 100000 with four decimals gives 100000.0000, wider than 10.0.
  EXPECT_EQ(spin->GetWidestText(), "100000.0000");
  EXPECT_GT(spin->GetTextCtrl()->GetSize().x, narrow);
  spin->Destroy();
}

// A field's size is known when it is made, on a window not shown yet as on
// one shown: being shown and drawn changes nothing, the text of its range
// fits, and the toolkit gets every part at least the room its theme needs
// (it complains otherwise).
TEST_F(FloatSpinTest, ItsSizeIsKnownWhenMadeAndDrawingChangesNothing) {
  // Collects toolkit warnings for the whole test; any message fails the final expectation.
  jex::test::ToolkitWarnings warnings;
  auto* later = new wxFrame(nullptr, wxID_ANY, "later", wxPoint(0, 300), wxSize(400, 200));
  auto* page = new wxPanel(later);
  // early is made on a frame not yet shown and shown on the fixture's visible panel. They share
  // range and format, so their minimum sizes must match.
  auto* early = new wxFloatSpinCtrl(page, 3, -1000, 10, 1.0, "%0.3f", "FloatSpinButton");
  auto* shown = new wxFloatSpinCtrl(panel_, 4, -1000, 10, 1.0, "%0.3f", "FloatSpinButton");
  const wxSize made = early->GetMinSize();
  EXPECT_EQ(shown->GetMinSize(), made);
  ASSERT_TRUE(jex::test::ShowOnScreen(later));
  // Three rounds of drawing both frames give layout and theme updates time to arrive; sizes must
  // still equal those known at construction.
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(jex::test::DrawFrame(later));
    ASSERT_TRUE(jex::test::DrawFrame(frame_));
  }
  for (wxFloatSpinCtrl* spin : {early, shown}) {
    EXPECT_EQ(spin->GetMinSize(), made);
    EXPECT_EQ(spin->GetSize(), made);
    // The arrows must get at least the height the theme asks for.
    EXPECT_GE(spin->GetSpinButton()->GetSize().y, spin->GetSpinButton()->GetBestSize().y);
  }
  EXPECT_TRUE(jex::test::TextFieldsFit(later));
  EXPECT_TRUE(jex::test::TextFieldsFit(frame_));
  EXPECT_TRUE(warnings.messages().empty()) << warnings.messages().front();
  later->Destroy();
  shown->Destroy();
}

TEST_F(FloatSpinTest, CommitsAndStepsWithTheSpecifiedNotices) {
  enum Action { kEnter, kLoseFocus, kEscape, kSpinUp, kSpinDown };
  struct Case {
    const char* name;
    double start;       // set before the action
    const char* typed;  // typed into the field first (null: nothing)
    Action action;
    const char* text;  // shown afterwards
    double value;
    size_t notices;
  };
  // The range is 1..5 with step 0.5. Enter and focus loss post one notice, and a spin posts two.
  // Text that is not a number, a partial number or nan keeps the old value but still posts. Escape
  // restores the text and posts nothing. A spin after typing 3 steps from 3, so down gives 2.5.
  const Case cases[] = {
      {"typed above the maximum", 2, "7", kEnter, "5.000", 5, 1},
      {"typed below the minimum", 2, "-3", kEnter, "1.000", 1, 1},
      {"typed within", 2, " 2.5 ", kEnter, "2.500", 2.5, 1},
      {"no number keeps the value", 3, "abc", kEnter, "3.000", 3, 1},
      {"half a number keeps the value", 3, "4abc", kEnter, "3.000", 3, 1},
      {"nan keeps the value", 3, "nan", kEnter, "3.000", 3, 1},
      {"focus lost commits", 2, "4.25", kLoseFocus, "4.250", 4.25, 1},
      {"escape reverts", 2, "4", kEscape, "2.000", 2, 0},
      {"spin up", 2, nullptr, kSpinUp, "2.500", 2.5, 2},
      {"spin up at the maximum", 5, nullptr, kSpinUp, "5.000", 5, 2},
      {"spin down at the minimum", 1, nullptr, kSpinDown, "1.000", 1, 2},
      {"spin steps from the typed text", 2, "3", kSpinDown, "2.500", 2.5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh field per case, in the default three-decimal format.
    auto* spin = new wxFloatSpinCtrl(panel_, 3, 1.0, 5.0, 0.5);
    spin->SetValue(c.start);
    seen_.clear();
    if (c.typed) Type(spin, c.typed);
    switch (c.action) {
      case kEnter: Enter(spin); break;
      case kLoseFocus: LoseFocus(spin); break;
      case kEscape: Escape(spin); break;
      case kSpinUp: Spin(spin, wxEVT_SPIN_UP); break;
      case kSpinDown: Spin(spin, wxEVT_SPIN_DOWN); break;
    }
    EXPECT_EQ(spin->GetTextCtrl()->GetValue(), c.text);
    EXPECT_EQ(spin->GetValue(), c.value);
    ASSERT_EQ(seen_.size(), c.notices);
    for (const SeenEvent& e : seen_) {
      EXPECT_EQ(e.id, 3);
      EXPECT_EQ(e.object, spin);
    }
    spin->Destroy();
  }
}

// The returned flag is checked per value: 3 and 1 give true, and 5, 9, 0.5 and NaN give false. 9
// stores 5, while 0.5 and NaN store 1.
TEST_F(FloatSpinTest, SetValueReportsClampingAndGetValueLeavesTheText) {
  auto* spin = new wxFloatSpinCtrl(panel_, 3, 1.0, 5.0, 1.0);
  struct Case {
    double in;
    bool inside;
    double stored;
    const char* text;
  };
  for (const Case& c :
       {Case{3, true, 3, "3.000"}, Case{5, false, 5, "5.000"}, Case{9, false, 5, "5.000"}, Case{1, true, 1, "1.000"},
        Case{0.5, false, 1, "1.000"}, Case{std::numeric_limits<double>::quiet_NaN(), false, 1, "1.000"}}) {
    EXPECT_EQ(spin->SetValue(c.in), c.inside) << c.in;
    EXPECT_EQ(spin->GetValue(), c.stored) << c.in;
    EXPECT_EQ(spin->GetTextCtrl()->GetValue(), c.text) << c.in;
  }
  Type(spin, "9");
  // GetValue parses the text and clamps it, so 9 reads as 5.
  EXPECT_EQ(spin->GetValue(), 5);
  EXPECT_EQ(spin->GetTextCtrl()->GetValue(), "9") << "reading does not rewrite the text";

  // New limits and format: the value waits for SetValue, the format applies at once.
  spin->SetRange(10, 20);
  spin->SetIncrement(2);
  EXPECT_EQ(spin->GetMin(), 10);
  spin->SetFormat("%0.1f");
  // The text is reformatted at once from the stored 5, giving 5.0, although 5 lies outside 10..20.
  EXPECT_EQ(spin->GetTextCtrl()->GetValue(), "5.0");
  // Reading clamps the text's 5.0 against the new limits, which gives 10.
  EXPECT_EQ(spin->GetValue(), 10) << "the text read against the new limits";
  // UpdateText writes the clamped value back into the field.
  spin->UpdateText();
  EXPECT_EQ(spin->GetTextCtrl()->GetValue(), "10.0");
  EXPECT_TRUE(seen_.empty()) << "nothing here posts";
}

// Real keys: 4 and Return commit once; 9 and Escape revert with no second notice. The test is
// skipped where the display gives no keyboard focus.
TEST_F(FloatSpinTest, RealKeysCommitAndRevert) {
  auto* spin = new wxFloatSpinCtrl(panel_, 3, 1.0, 5.0, 1.0);
  spin->SetValue(2);
  panel_->Layout();
  frame_->Raise();
  spin->GetTextCtrl()->SetFocus();
  jex::test::PumpEvents(200);
  if (wxWindow::FindFocus() != spin->GetTextCtrl()) GTEST_SKIP() << "no keyboard focus on this display";
  // Selecting all lets the typed 4 replace 2.000 instead of being inserted into it.
  spin->GetTextCtrl()->SelectAll();
  wxUIActionSimulator sim;
  sim.Text("4");
  sim.Char(WXK_RETURN);
  jex::test::PumpEvents(200);
  EXPECT_EQ(spin->GetTextCtrl()->GetValue(), "4.000");
  EXPECT_EQ(seen_.size(), 1u);
  sim.Text("9");
  sim.Char(WXK_ESCAPE);
  jex::test::PumpEvents(200);
  EXPECT_EQ(spin->GetTextCtrl()->GetValue(), "4.000");
  EXPECT_EQ(seen_.size(), 1u);
}

// The arrows worked as a hand works them, through the X server.
class FloatSpinArrowsTest : public FloatSpinTest {
 protected:
  // A field on a page that shows it whole, the focus on its arrows (the
  // field's text losing the focus to a first click would commit once more).
  wxFloatSpinCtrl* MakeField(double minimum, double maximum, double increment) {
    page_ = new wxScrolledWindow(panel_, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxVSCROLL, "page");
    // The page scrolls only vertically, in steps of 10, and at 300 by 200 it shows the field
    // whole, a premise the wheel test checks.
    page_->SetScrollRate(0, 10);
    auto* field = new wxFloatSpinCtrl(page_, 3, minimum, maximum, increment);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(field, 0, wxALL, 20);
    page_->SetSizer(column);
    // ScrollPageWithWheel governs how wheel turns over the page and its children are handled; the
    // wheel test relies on the field keeping them when the page cannot scroll.
    jex::widgets::ScrollPageWithWheel(page_);
    FillPanel(page_);
    arrows_ = field->GetSpinButton();
    // The release counter is attached before any input, so each later input's release can be
    // awaited by count.
    releases_ = std::make_unique<jex::test::ReleasesSeen>(arrows_);
    arrows_->SetFocus();
    // Waits up to five seconds for the focus to reach the arrows; the test continues with a
    // failure if it never does.
    EXPECT_TRUE(jex::test::PumpUntil([&] { return wxWindow::FindFocus() == arrows_; }, 5000));
    return field;
  }
  // Each returns once the input's release reached the arrows. A click held
  // past the toolkit's repeat delay is taken back with its notices and made
  // again.
  ::testing::AssertionResult Click(wxFloatSpinCtrl* field, int direction, unsigned button = 1) {
    // before is the notice count at the call. A taken-back click cuts seen_ back to it, so the
    // repeated notices vanish before the click is made again.
    const size_t before = seen_.size();
    return jex::test::ClickArrow(field, direction, {button, [this, before] { seen_.resize(before); }});
  }
  bool Hold(const wxPoint& at, int milliseconds) {
    // Succeeds only if the hold itself succeeds and one more release than before reaches the
    // arrows.
    const int before = releases_->count();
    return jex::test::HoldPointerButtonOver(arrows_, at, milliseconds) && releases_->WaitFor(before + 1);
  }
  bool Key(unsigned long keysym) {
    // Same wait as Hold: the key press plus one more release seen by the arrows.
    const int before = releases_->count();
    return jex::test::PressKey(keysym) && releases_->WaitFor(before + 1);
  }
  static wxPoint Plus(wxFloatSpinCtrl* field) { return jex::test::ArrowPoint(field, 1); }
  static wxPoint Minus(wxFloatSpinCtrl* field) { return jex::test::ArrowPoint(field, -1); }
  // Every notice, from any input, must carry the field's id 3 and the field itself as sender, not
  // the inner arrows.
  void ExpectNoticesFrom(wxFloatSpinCtrl* field) const {
    for (const SeenEvent& e : seen_) {
      EXPECT_EQ(e.id, 3);
      EXPECT_EQ(e.object, field);
    }
  }

  wxScrolledWindow* page_ = nullptr;
  wxSpinButton* arrows_ = nullptr;
  std::unique_ptr<jex::test::ReleasesSeen> releases_;
};

TEST_F(FloatSpinArrowsTest, EachClickOrKeyStepsOnceWithTwoNotices) {
  enum Input { kPlus, kMinus, kRightClickPlus, kRightClickMinus, kUpKey, kDownKey };
  struct Case {
    const char* name;
    double start;
    std::vector<Input> inputs;
    const char* text;  // shown afterwards
    size_t notices;
  };
  // The range is 1..5 with step 0.5, and each click or key posts two notices. Steps clamp: 4.8
  // plus 0.5 shows 5.000, and 1.2 minus 0.5 shows 1.000.
  const Case cases[] = {
      {"+", 2, {kPlus}, "2.500", 2},
      {"-", 2, {kMinus}, "1.500", 2},
      {"three clicks on +", 2, {kPlus, kPlus, kPlus}, "3.500", 6},
      {"+ then -", 2, {kPlus, kMinus}, "2.000", 4},
      {"+ at the maximum", 5, {kPlus}, "5.000", 2},
      {"+ brought to the maximum", 4.8, {kPlus}, "5.000", 2},
      {"- at the minimum", 1, {kMinus}, "1.000", 2},
      {"- brought to the minimum", 1.2, {kMinus}, "1.000", 2},
      {"Up", 2, {kUpKey}, "2.500", 2},
      {"Down twice", 2, {kDownKey, kDownKey}, "1.000", 4},
      // The toolkit moves the button's own position to its end for a right
      // click: unused, it stays where it was, and the arrows go on stepping.
      {"a right click on + and +", 2, {kRightClickPlus, kPlus}, "3.000", 4},
      {"a right click on - and -", 4, {kRightClickMinus, kMinus}, "3.000", 4},
  };
  // One field serves every case. SetValue resets it and seen_ is cleared, so text and counts are
  // per case.
  wxFloatSpinCtrl* field = MakeField(1.0, 5.0, 0.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    field->SetValue(c.start);
    seen_.clear();
    for (Input input : c.inputs) {
      switch (input) {
        case kPlus: ASSERT_TRUE(Click(field, 1)); break;
        case kMinus: ASSERT_TRUE(Click(field, -1)); break;
        case kRightClickPlus: ASSERT_TRUE(Click(field, 1, 3)); break;
        case kRightClickMinus: ASSERT_TRUE(Click(field, -1, 3)); break;
        case kUpKey: ASSERT_TRUE(Key(XK_Up)); break;
        case kDownKey: ASSERT_TRUE(Key(XK_Down)); break;
      }
    }
    EXPECT_EQ(field->GetTextCtrl()->GetValue().ToStdString(), c.text);
    EXPECT_EQ(seen_.size(), c.notices);
    ExpectNoticesFrom(field);
  }
}

// A click whose release the machine handles later than the toolkit's repeat
// delay steps on until then: the arrows' click takes it back and clicks
// again, and a prompt click still steps once.
TEST_F(FloatSpinArrowsTest, AClickHeldPastTheRepeatDelayIsTakenBackAndMadeAgain) {
  wxFloatSpinCtrl* field = MakeField(1.0, 100.0, 0.5);
  for (int direction : {1, -1}) {
    SCOPED_TRACE(direction > 0 ? "+" : "-");
    field->SetValue(10);
    seen_.clear();
    size_t heldNotices = 0;
    // Records how many notices the held click produced before discarding them, so the repeat is
    // checked apart from the final single step.
    const auto takeBack = [&] {
      heldNotices = seen_.size();
      seen_.clear();
    };
    ASSERT_TRUE(jex::test::ClickArrow(field, direction, {1, takeBack, 1}));
    EXPECT_GT(heldNotices, 2u) << "the held click did not repeat";
    // After the retried click the value is 10 plus or minus 0.5: one step with two notices.
    EXPECT_EQ(field->GetTextCtrl()->GetValue().ToStdString(), direction > 0 ? "10.500" : "9.500");
    EXPECT_EQ(seen_.size(), 2u);
    ExpectNoticesFrom(field);
  }
}

// GTK repeats the step while the button is held, faster as it goes on.
TEST_F(FloatSpinArrowsTest, AHeldArrowStepsOneIncrementAtEachRepeat) {
  wxFloatSpinCtrl* field = MakeField(-1000.0, 1000.0, 0.25);
  for (int direction : {1, -1}) {
    SCOPED_TRACE(direction > 0 ? "+" : "-");
    field->SetValue(10);
    seen_.clear();
    ASSERT_TRUE(Hold(direction > 0 ? Plus(field) : Minus(field), 1500));
    // Each repeat posts two notices, so steps is half the count, and the count must be even. The
    // value must move one increment per step: 4 steps up from 10 give 11.
    const size_t steps = seen_.size() / 2;
    EXPECT_GE(steps, 2u) << "the held button did not repeat";
    EXPECT_EQ(seen_.size(), 2 * steps);
    EXPECT_EQ(field->GetValue(), 10 + direction * 0.25 * static_cast<double>(steps));
    ExpectNoticesFrom(field);
  }
}

// On a page shown whole the wheel is the field's: each notch over the
// arrows is one step, down to smaller values.
TEST_F(FloatSpinArrowsTest, EachWheelNotchOverTheArrowsOnAPageShownWholeIsOneStep) {
  wxFloatSpinCtrl* field = MakeField(1.0, 100.0, 0.5);
  // The premise of the test: the page must not be able to scroll.
  ASSERT_LE(page_->GetVirtualSize().y, page_->GetClientSize().y);
  field->SetValue(50);
  seen_.clear();
  // Two notches with a positive count take 50 down to 49, which is two steps of 0.5 with two
  // notices each, four in all.
  ASSERT_TRUE(jex::test::TurnWheelOver(field->GetSpinButton(), Plus(field), 2));
  EXPECT_TRUE(jex::test::PumpUntil([&] { return field->GetValue() == 49; }, 5000)) << field->GetValue();
  EXPECT_EQ(seen_.size(), 4u);
  // Three notches the other way add 1.5, from 49 to 50.5, and six more notices make ten.
  ASSERT_TRUE(jex::test::TurnWheelOver(field->GetSpinButton(), Minus(field), -3));
  EXPECT_TRUE(jex::test::PumpUntil([&] { return field->GetValue() == 50.5; }, 5000)) << field->GetValue();
  EXPECT_EQ(seen_.size(), 10u);
  ExpectNoticesFrom(field);
}

// ---- wxDipSwitch ----------------------------------------------------------

class DipSwitchTest : public jex::test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    Watch(wxEVT_COMMAND_DIPSWITCH_TOGGLED);
  }
  // x stays at 6 and only y varies, since the switch decides by which half of its height a press
  // and release fall in.
  static void Mouse(wxDipSwitch* dip, wxEventType type, int y) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(6, y));
    Send(dip, event);
  }
};

TEST_F(DipSwitchTest, PressAndReleaseOnTheSameHalfSwitches) {
  struct Case {
    const char* name;
    bool initial;
    std::vector<std::pair<wxEventType, int>> mouse;  // client height 40: the middle is 20
    bool after;
    size_t notices;
  };
  // A left press and release in the same half toggle: the upper half sets on, the lower sets off,
  // and a switch already in that state still notifies. y of 20, the middle, counts for neither
  // half. A double click counts as the press.
  const Case cases[] = {
      {"click in the upper half", false, {{wxEVT_LEFT_DOWN, 5}, {wxEVT_LEFT_UP, 8}}, true, 1},
      {"click in the lower half", true, {{wxEVT_LEFT_DOWN, 35}, {wxEVT_LEFT_UP, 30}}, false, 1},
      {"same state still notifies", true, {{wxEVT_LEFT_DOWN, 5}, {wxEVT_LEFT_UP, 5}}, true, 1},
      {"drag down across the middle", true, {{wxEVT_LEFT_DOWN, 5}, {wxEVT_LEFT_UP, 35}}, true, 0},
      {"drag up across the middle", false, {{wxEVT_LEFT_DOWN, 35}, {wxEVT_LEFT_UP, 5}}, false, 0},
      {"exactly on the middle", false, {{wxEVT_LEFT_DOWN, 20}, {wxEVT_LEFT_UP, 20}}, false, 0},
      {"right click", false, {{wxEVT_RIGHT_DOWN, 5}, {wxEVT_RIGHT_UP, 5}}, false, 0},
      {"release without a press", false, {{wxEVT_MOTION, 5}, {wxEVT_LEFT_UP, 5}}, false, 0},
      {"double click", false, {{wxEVT_LEFT_DCLICK, 5}, {wxEVT_LEFT_UP, 5}}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* dip = new wxDipSwitch(panel_, 11, c.initial, wxDefaultPosition, wxSize(20, 40));
    // The cases' y values assume a client height of exactly 40.
    ASSERT_EQ(dip->GetClientSize().y, 40);
    seen_.clear();
    for (auto [type, y] : c.mouse) Mouse(dip, type, y);
    EXPECT_EQ(dip->GetValue(), c.after);
    ASSERT_EQ(seen_.size(), c.notices);
    for (const SeenEvent& e : seen_) {
      EXPECT_EQ(e.id, 11);
      EXPECT_EQ(e.object, dip);
    }
    dip->Destroy();
  }
}

// SetValue notifies before returning, even when the value is unchanged: setting true twice gives
// two notices. The handler on the parent reads the new value through the event's sender.
TEST_F(DipSwitchTest, SetValueNotifiesBeforeItReturns) {
  auto* dip = new wxDipSwitch(panel_, 6, false);
  // With the default size, the minimum size is 12 by 30.
  EXPECT_EQ(dip->GetMinSize(), wxSize(12, 30));
  bool valueSeenByHandler = false;
  panel_->Bind(wxEVT_COMMAND_DIPSWITCH_TOGGLED, [&](wxCommandEvent& e) {
    valueSeenByHandler = static_cast<wxDipSwitch*>(e.GetEventObject())->GetValue();
    e.Skip();
  });
  dip->SetValue(true);
  EXPECT_TRUE(valueSeenByHandler);
  dip->SetValue(true);
  EXPECT_EQ(seen_.size(), 2u);
}

// Drawn at 20 by 40. When on, the lever covers (8, 8) in the foreground colour; when off and
// disabled, it covers (8, 28) in the database's GREY.
TEST_F(DipSwitchTest, LeverSitsInTheHalfOfItsStateAndGreysWhenDisabled) {
  auto* dip = new wxDipSwitch(panel_, 6, true, wxDefaultPosition, wxSize(20, 40));
  dip->SetForegroundColour(*wxRED);
  dip->SetBackgroundColour(*wxWHITE);
  const wxSize size(20, 40);
  wxImage on = Render([&](wxDC& dc) { dip->Draw(dc, size); }, size);
  EXPECT_EQ(Pixel(on, 8, 8), *wxRED) << "lever in the upper half";
  EXPECT_EQ(Pixel(on, 8, 28), *wxWHITE);
  EXPECT_EQ(Pixel(on, 0, 0), *wxWHITE);

  dip->SetValue(false);
  dip->Disable();
  EXPECT_EQ(dip->DrawingColour(), wxTheColourDatabase->Find("GREY"));
  wxImage off = Render([&](wxDC& dc) { dip->Draw(dc, size); }, size);
  EXPECT_EQ(Pixel(off, 8, 28), wxTheColourDatabase->Find("GREY")) << "lever in the lower half, grey";
  EXPECT_EQ(Pixel(off, 8, 8), *wxWHITE);
}

// Through the X server: Tab stops at the switch, which then shows the
// focus, and Space or Return switches it over.
TEST_F(DipSwitchTest, TheKeysReachAndSwitchItAndTheFocusShows) {
  auto* before = new wxTextCtrl(panel_, wxID_ANY, "before", wxPoint(10, 10));
  auto* dip = new wxDipSwitch(panel_, 6, false, wxPoint(50, 50), wxSize(20, 40));
  dip->SetForegroundColour(*wxRED);
  dip->SetBackgroundColour(*wxWHITE);
  const wxSize size(20, 40);
  // The frame's left edge, left of the lever, on the white background.
  const auto framed = [&] {
    const wxImage picture = Render([&](wxDC& dc) { dip->Draw(dc, size); }, size);
    for (int y = 4; y < 30; ++y)
      if (Pixel(picture, 0, y) != *wxWHITE) return true;  // the dots are red, smoothed
    return false;
  };
  EXPECT_FALSE(framed());
  // One Tab from the text field must land on the switch.
  jex::test::ExpectTabSteps({{"the field before, Tab", before, false, dip}});
  EXPECT_TRUE(framed()) << "the focus shows nowhere";
  // Space and then Return each must flip the value once with one notice, so the switch goes on and
  // then off.
  for (unsigned long key : {XK_space, XK_Return}) {
    const bool was = dip->GetValue();
    seen_.clear();
    ASSERT_TRUE(jex::test::PressKey(key));
    EXPECT_TRUE(jex::test::PumpUntil([&] { return dip->GetValue() != was; })) << key;
    EXPECT_EQ(seen_.size(), 1u) << key;
  }
  // With the focus moved away, the frame must disappear again.
  ASSERT_TRUE(jex::test::FocusOn(before));
  EXPECT_FALSE(framed());
}

TEST_F(DipSwitchTest, RealClickSwitchesOn) {
  // A real click at (10, 8) falls in the upper half and turns the switch on; the test waits up to
  // 30 seconds for the notice.
  auto* dip = new wxDipSwitch(panel_, 6, false, wxPoint(50, 50), wxSize(20, 40));
  jex::test::PumpEvents(200);
  wxUIActionSimulator sim;
  sim.MouseMove(dip->GetScreenPosition() + wxPoint(10, 8));
  jex::test::PumpEvents(50);
  sim.MouseClick();
  jex::test::PumpUntil([&] { return !seen_.empty(); }, 30000);
  EXPECT_TRUE(dip->GetValue());
  EXPECT_EQ(seen_.size(), 1u);
}

// ---- RadioButtons ---------------------------------------------------------

class RadioButtonsTest : public jex::test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // Both the group's own radio event and each button's event are recorded.
    Watch(wxEVT_RADIOBUTTON);
    // Created with no labels; the three buttons are then added with ids 100 to 102 in three
    // columns.
    radios_ = new RadioButtons(panel_, 40, wxDefaultPosition, wxDefaultSize, 0, nullptr, 1, wxTAB_TRAVERSAL);
    radios_->SetColumns(3);
    radios_->AddButton("User Set", 100);
    radios_->AddButton("Rule Trigger", 101);
    radios_->AddButton("PC Schedule", 102);
    panel_->SetSizer(new wxBoxSizer(wxVERTICAL));
    panel_->GetSizer()->Add(radios_);
    panel_->Layout();
  }
  std::vector<bool> Checked() const {
    std::vector<bool> checked;
    for (const RadioEntry& e : radios_->GetEntries()) checked.push_back(e.button->GetValue());
    return checked;
  }
  void Select(int index) {
    wxRadioButton* button = radios_->GetEntries()[index].button;
    button->SetValue(true);  // as the toolkit does before it tells
    // The event comes from the button, with its id and an int of 1, the way the toolkit sends it.
    wxCommandEvent selected(wxEVT_RADIOBUTTON, button->GetId());
    selected.SetInt(1);
    Send(button, selected);
  }
  RadioButtons* radios_ = nullptr;
};

// The selection is the button's window id, not its index, and -1 when none is checked. The group
// posts its own event, id 40, before the button's event, id 101, arrives.
TEST_F(RadioButtonsTest, SelectionIsByWindowIdAndThePanelTellsFirst) {
  EXPECT_EQ(radios_->GetSelection(), -1);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(static_cast<wxFlexGridSizer*>(radios_->GetSizer())->GetCols(), 3);

  Select(1);
  EXPECT_EQ(radios_->GetSelection(), 101);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].id, 40) << "the panel's own event first";
  EXPECT_EQ(seen_[0].object, radios_);
  EXPECT_EQ(seen_[1].id, 101) << "then the button's";

  Select(2);
  EXPECT_EQ(radios_->GetSelection(), 102);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));
}

TEST_F(RadioButtonsTest, SetSelectionChecksOneOrNoneAndPostsNothing) {
  struct Case {
    int id;
    std::vector<bool> checked;
    int selection;
  };
  for (const Case& c : {Case{100, {true, false, false}, 100}, Case{102, {false, false, true}, 102},
                        Case{555, {false, false, false}, 102}, Case{101, {false, true, false}, 101}}) {
    radios_->SetSelection(c.id);
    EXPECT_EQ(Checked(), c.checked) << c.id;
    EXPECT_EQ(radios_->GetSelection(), c.selection) << c.id;
  }
  EXPECT_TRUE(seen_.empty());
}

// Buttons built from a label array get ids from the toolkit instead of wxID_ANY. Each entry's id
// matches its button's, and each button is named radioButton.
TEST_F(RadioButtonsTest, ButtonsFromLabelsGetToolkitIds) {
  const wxString labels[] = {"Data", "Bias Offset"};
  auto* two =
      new RadioButtons(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, labels, 1, wxTAB_TRAVERSAL, "radioBox");
  ASSERT_EQ(two->GetEntries().size(), 2u);
  for (const RadioEntry& e : two->GetEntries()) {
    EXPECT_EQ(e.id, e.button->GetId());
    EXPECT_NE(e.id, wxID_ANY);
    EXPECT_EQ(e.button->GetName(), "radioButton");
  }
  two->SetSelection(two->GetEntries()[1].id);
  EXPECT_EQ(two->GetSelection(), two->GetEntries()[1].id);
}

TEST_F(RadioButtonsTest, RealClickLeavesExactlyOneOn) {
  radios_->SetSelection(100);
  jex::test::PumpEvents(200);
  wxRadioButton* third = radios_->GetEntries()[2].button;
  wxUIActionSimulator sim;
  sim.MouseMove(third->GetScreenPosition() + wxPoint(8, third->GetSize().y / 2));
  jex::test::PumpEvents(50);
  sim.MouseClick();
  // A real click must leave only the third button checked, with the group's notice followed by the
  // button's.
  jex::test::PumpUntil([&] { return seen_.size() >= 2; }, 30000);
  EXPECT_EQ(radios_->GetSelection(), 102);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].id, 40);
  EXPECT_EQ(seen_[1].id, 102);
}

// ---- wxWindowShade --------------------------------------------------------

using WindowShadeTest = jex::test::WidgetTest;

// The shade starts expanded. Collapsing hides the content and its static box and shrinks the frame
// by more than 100 pixels; expanding brings the frame back to within 5 pixels of its open height.
TEST_F(WindowShadeTest, ClosingHidesTheContentAndFitsTheFrame) {
  auto* shade = new wxWindowShade(panel_, "LCD Settings");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(shade, 0, wxEXPAND);
  panel_->SetSizer(sizer);
  auto* frameSizer = new wxBoxSizer(wxVERTICAL);
  frameSizer->Add(panel_, 1, wxEXPAND);
  frame_->SetSizer(frameSizer);
  EXPECT_TRUE(shade->IsExpanded()) << "starts open";
  EXPECT_EQ(shade->GetTitle(), "LCD Settings");

  auto* content = new wxPanel(shade, wxID_ANY, wxDefaultPosition, wxSize(200, 150));
  content->SetMinSize(wxSize(200, 150));
  // SetPanel returns the panel it replaces, and null for the first one.
  EXPECT_EQ(shade->SetPanel(content), nullptr);
  shade->SetExpanded(true);
  jex::test::PumpEvents();
  const int openHeight = frame_->GetSize().y;
  EXPECT_TRUE(content->IsShown());
  EXPECT_GE(shade->GetSize().y, 150);

  const wxImage openSign =
      GetBitmapFromMemory(jex::widgets::images::shade_open_png, jex::widgets::images::shade_open_png_size)
          .ConvertToImage();
  const wxImage closedSign =
      GetBitmapFromMemory(jex::widgets::images::shade_closed_png, jex::widgets::images::shade_closed_png_size)
          .ConvertToImage();
  // Compares the header bitmap with a sign by size and by the red value at (4, 2) and (4, 4).
  auto showsSign = [&](const wxImage& sign) {
    wxImage shown = shade->GetHeaderBitmapForTesting()->GetBitmap().ConvertToImage();
    return shown.GetSize() == sign.GetSize() && shown.GetRed(4, 2) == sign.GetRed(4, 2) &&
           shown.GetRed(4, 4) == sign.GetRed(4, 4);
  };
  EXPECT_TRUE(showsSign(openSign));

  // A click on the sign closes it.
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  Send(shade->GetHeaderBitmapForTesting(), press);
  jex::test::PumpEvents();
  EXPECT_FALSE(shade->IsExpanded());
  EXPECT_FALSE(content->IsShown());
  EXPECT_FALSE(shade->GetContentSizer()->GetStaticBox()->IsShown());
  EXPECT_TRUE(showsSign(closedSign));
  // The frame resizes later, so its height is polled rather than read once.
  EXPECT_TRUE(jex::test::PumpUntil([&] { return frame_->GetSize().y < openHeight - 100; }))
      << "the frame fits the closed shade: " << frame_->GetSize().y << " vs " << openHeight;

  Send(shade->GetHeaderBitmapForTesting(), press);
  jex::test::PumpEvents();
  EXPECT_TRUE(shade->IsExpanded());
  EXPECT_TRUE(content->IsShown());
  EXPECT_TRUE(jex::test::PumpUntil([&] { return frame_->GetSize().y >= openHeight - 5; }))
      << frame_->GetSize().y << " vs " << openHeight;

  // Replacing the panel hands the old one back, alive, and hides a new one while closed.
  shade->SetExpanded(false);
  auto* other = new wxPanel(shade, wxID_ANY);
  EXPECT_EQ(shade->SetPanel(other), content);
  EXPECT_FALSE(other->IsShown());
  EXPECT_EQ(content->GetParent(), shade);
  // The old panel leaves the content sizer but stays a child of the shade, so the test destroys
  // it.
  EXPECT_EQ(shade->GetContentSizer()->GetItem(content), nullptr);
  content->Destroy();
}

// A real double click on the box toggles the shade twice, as two single
// presses do: the toolkit hands the second press over as a double click.
TEST_F(WindowShadeTest, EachPressOfADoubleClickOnTheBoxToggles) {
  auto* shade = new wxWindowShade(panel_, "Motor Control");
  auto* content = new wxPanel(shade, wxID_ANY, wxDefaultPosition, wxSize(200, 150));
  shade->SetPanel(content);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(shade, 0, wxEXPAND);
  panel_->SetSizer(sizer);
  panel_->Layout();
  jex::test::PumpEvents();
  int toggles = 0;  // each shows or hides the content
  content->Bind(wxEVT_SHOW, [&toggles](wxShowEvent& event) {
    ++toggles;
    event.Skip();
  });
  // A real double click at (4, 4) on the sign. Each press toggles, so two shows leave the shade
  // expanded.
  ASSERT_TRUE(jex::test::ClickByHand(shade->GetHeaderBitmapForTesting(), wxPoint(4, 4), 2));
  EXPECT_EQ(toggles, 2);
  EXPECT_TRUE(shade->IsExpanded()) << "closed and opened again";
  // A single click makes the third toggle and leaves the shade closed.
  ASSERT_TRUE(jex::test::ClickByHand(shade->GetHeaderBitmapForTesting(), wxPoint(4, 4)));
  EXPECT_EQ(toggles, 3);
  EXPECT_FALSE(shade->IsExpanded());
}

}  // namespace
