// The main window's pages at the size it opens with and at its smallest,
// with the video shown above them as while a capture runs: every control of
// every page can be brought into view, the page scrolling where it does not
// fit, and the toolkit has nothing to complain of.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <wx/aui/auibook.h>
#include <wx/control.h>
#include <wx/listbox.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>

#include "app/gui/SleepDepFrame.h"
#include "core/widgets/PopoutNotebook.h"
#include "scoring/gui/ScoreRulePanel.h"
#include "scoring/gui/ScoreRuleSetPanel.h"
#include "support/GuiTest.h"
#include "support/ToolkitWarnings.h"

namespace {

using jex::test::PumpEvents;

// The most a scrolled page moves at one step.
constexpr int kStep = 10;

// The controls shown in the window, in the order they were made; a plot's
// own are the plot's business.
void CollectControls(wxWindow* window, std::vector<wxWindow*>* controls) {
  for (wxWindow* child : window->GetChildren()) {
    if (!child->IsShown() || child->GetName() == "DefaultPlotter") continue;
    if (dynamic_cast<wxControl*>(child) && !dynamic_cast<wxStaticBox*>(child)) controls->push_back(child);
    CollectControls(child, controls);
  }
}

wxRect ClientOnScreen(const wxWindow* window) {
  return wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
}

std::string Describe(const wxRect& r) {
  return std::to_string(r.width) + " x " + std::to_string(r.height) + " at " + std::to_string(r.x) + ", " +
         std::to_string(r.y);
}

// Scrolls each window around the control, innermost first, as the user
// does, until its top left lies at the view's top left; then the window
// around it that cuts it off (empty when the whole control shows).
std::string BringIntoView(wxWindow* control) {
  for (wxWindow* around = control->GetParent(); around && !around->IsTopLevel(); around = around->GetParent()) {
    auto* scrolled = dynamic_cast<wxScrollHelper*>(around);
    if (!scrolled || ClientOnScreen(around).Contains(control->GetScreenRect())) continue;
    int unitX = 0, unitY = 0;
    scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
    const wxPoint at = scrolled->CalcUnscrolledPosition(around->ScreenToClient(control->GetScreenPosition()));
    scrolled->Scroll(unitX > 0 ? at.x / unitX : -1, unitY > 0 ? at.y / unitY : -1);
  }
  PumpEvents(20);
  // What the windows around it leave in view.
  const wxRect rect = control->GetScreenRect();
  wxRect view = ClientOnScreen(control->GetParent());
  for (wxWindow* around = control->GetParent(); around && !around->IsTopLevel(); around = around->GetParent())
    if (!dynamic_cast<wxStaticBox*>(around)) view.Intersect(ClientOnScreen(around));
  // A control larger than that (a list, say) is in view when it fills it,
  // but for less than the step a page scrolls by.
  const wxRect shown = rect.Intersect(view);
  const auto fits = [](int part, int size, int room) { return size <= room ? part == size : part > room - kStep; };
  if (fits(shown.width, rect.width, view.width) && fits(shown.height, rect.height, view.height)) return "";
  return "the control (" + Describe(rect) + ") lies outside the view (" + Describe(view) + ")";
}

class FrameLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new SleepDep_wxFrame();
    ASSERT_TRUE(jex::test::ShowOnScreen(frame_));
    frame_->ShowVideo(true);
    // The rule editor shows the first rule's conditions.
    W().ruleSetPanel->SelectRule(0);
    PumpEvents();
  }
  void TearDown() override {
    frame_->Destroy();
    PumpEvents();
  }
  const FrameWindows& W() const { return frame_->GetWindows(); }

  // Shows each page and sub-page in turn and tries every control on it.
  void ExpectEveryControlReachable(const std::string& size) {
    struct Page {
      const char* name;
      int page;
      int subPage;
    };
    // "PC Schedule" does not scroll: the smallest size keeps room for it
    // whole. (Once the window has shrunk, the toolkit draws the buttons in
    // its inner box in place but reports them where they were before.)
    const Page pages[] = {{"Data Plot", 0, -1},       {"5730 Settings", 1, -1},     {"Motor Control", 2, 0},
                          {"Deprivation Rules", 2, 2}, {"TTL Pulse", 2, 3}};
    for (const Page& p : pages) {
      W().notebook->GetNotebook()->SetSelection(static_cast<size_t>(p.page));
      if (p.subPage >= 0) W().controlNotebook->SetSelection(static_cast<size_t>(p.subPage));
      PumpEvents();
      wxWindow* page = p.subPage >= 0 ? W().controlNotebook->GetPage(static_cast<size_t>(p.subPage))
                                      : W().notebook->GetNotebook()->GetPage(static_cast<size_t>(p.page));
      std::vector<wxWindow*> controls;
      CollectControls(page, &controls);
      ASSERT_FALSE(controls.empty()) << p.name;
      for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(BringIntoView(controls[i]), "")
            << "at " << size << ", control " << i << " of " << controls.size() << " on \"" << p.name << "\" ("
            << controls[i]->GetClassInfo()->GetClassName() << " \"" << controls[i]->GetLabel()
            << "\") cannot be brought into view";
    }
  }

  SleepDep_wxFrame* frame_ = nullptr;
};

TEST_F(FrameLayoutTest, EveryControlCanBeBroughtIntoViewAtTheOpeningAndTheSmallestSize) {
  jex::test::ToolkitWarnings warnings;
  // The rule editor's last control: the last condition's last field.
  std::vector<wxWindow*> ruleControls;
  CollectControls(W().ruleSetPanel->GetRulePanel(), &ruleControls);
  ASSERT_FALSE(ruleControls.empty());
  wxWindow* lastRuleControl = ruleControls.back();

  frame_->SetSize(1024, 768);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return frame_->GetSize() == wxSize(1024, 768); }));
  ExpectEveryControlReachable("1024 x 768");
  W().notebook->GetNotebook()->SetSelection(2);
  W().controlNotebook->SetSelection(2);
  EXPECT_EQ(BringIntoView(lastRuleControl), "") << "the last rule control at 1024 x 768";

  // No smaller than the smallest size, whatever is asked; that is smaller
  // than the size the window opens with.
  const wxSize smallest = frame_->GetMinSize();
  ASSERT_TRUE(smallest.x > 0 && smallest.y > 0);
  EXPECT_LE(smallest.x, 1024);
  EXPECT_LE(smallest.y, 768);
  frame_->SetSize(640, 480);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return frame_->GetSize() == smallest; }))
      << frame_->GetSize().x << " x " << frame_->GetSize().y;
  ExpectEveryControlReachable("the smallest size");
  for (const std::string& message : warnings.messages()) ADD_FAILURE() << "the toolkit: " << message;
  // With a 5790 attached, its panel with the day's hours.
  frame_->ShowDeprivationUnitPanel(true);
  ExpectEveryControlReachable("the smallest size with a 5790");
  frame_->ShowDeprivationUnitPanel(false);
}

}  // namespace
