// What the dialog tests share: working a control as the user does, and
// checking a screenshot for being a picture of the window.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/scrolwin.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "app/engine/ExperimentEngine.h"
#include "app/gui/SleepDepFrame.h"
#include "core/pod/gui/PanelProcedures.h"
#include "core/widgets/WidgetEvents.h"
#include "support/GuiTest.h"
#include "support/HandClick.h"
#include "support/IdlePaint.h"
#include "support/ScreenshotChecks.h"

namespace dialogtest {

// Works a control as the user does: its event goes to its handlers and up to the dialog.
inline void Click(wxWindow* button) { jex::widgets::PostChange(button, wxEVT_BUTTON); }

inline void SetChecked(wxCheckBox* box, bool checked) {
  box->SetValue(checked);
  jex::widgets::PostChange(box, wxEVT_CHECKBOX, checked ? 1 : 0);
}

// Selects the line in the list and raises the selection event, as a click does.
inline void PickLine(wxListBox* list, const std::string& line) {
  const int index = list->FindString(wxString::FromUTF8(line), true);
  ASSERT_NE(index, wxNOT_FOUND) << line;
  list->SetSelection(index);
  jex::widgets::PostChange(list, wxEVT_LISTBOX, index);
  // The user waits until the unit picked has been identified and read.
  jex::test::PumpEvents();
  ASSERT_TRUE(jex::test::PumpUntil([] { return !PanelProcedures::AnyBusy(); }, 60000));
}

// A menu item or tool-bar tool of the window, as a click sends it.
inline void MenuCommand(wxWindow* window, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

// The user waits while the main window starts or ends an experiment (it
// does so on its worker, answering meanwhile). False if it never ends.
inline bool WaitForCourse(SleepDep_wxFrame* frame) {
  // Nothing to wait for: the events queued meanwhile stay for the test to see.
  if (!frame->IsStartingOrEnding()) return true;
  return jex::test::PumpUntil([frame] { return !frame->IsStartingOrEnding(); }, 120000);
}

// The main window's command, and the start or end it began carried through.
inline void MenuCommand(SleepDep_wxFrame* frame, int id) {
  MenuCommand(static_cast<wxWindow*>(frame), id);
  EXPECT_TRUE(WaitForCourse(frame)) << "the experiment's start or end never finished";
}

// Starts as New Experiment's OK does, and waits until the experiment runs
// (true) or was refused.
inline bool StartAndWait(SleepDep_wxFrame* frame, ExperimentSetup& setup, const VideoCaptureSettings* video = nullptr) {
  frame->StartExperiment(setup, video);
  return WaitForCourse(frame) && frame->GetEngine().IsRunning();
}

// Ends as End Experiment does, and waits until it has ended.
inline void EndAndWait(SleepDep_wxFrame* frame) {
  frame->EndExperiment();
  EXPECT_TRUE(WaitForCourse(frame)) << "the experiment's end never finished";
}

// Clicks the notebook's tab of that page with the pointer, at the tab's
// place on the screen (so whatever lies over it takes the click instead);
// true when the page is then the selected one.
inline bool ClickTab(wxAuiNotebook* book, size_t page) {
  wxAuiTabCtrl* tabs = nullptr;
  int index = -1;
  if (!book->FindTab(book->GetPage(page), &tabs, &index)) return false;
  const wxRect tab = tabs->GetPage(static_cast<size_t>(index)).rect;
  wxUIActionSimulator mouse;
  mouse.MouseMove(tabs->ClientToScreen(wxPoint(tab.x + tab.width / 2, tab.y + tab.height / 2)));
  jex::test::PumpEvents(50);
  mouse.MouseClick();
  return jex::test::PumpUntil([&] { return book->GetSelection() == static_cast<int>(page); });
}

// The window's own child of that id (not one deeper inside a panel).
inline wxWindow* OwnChild(wxWindow* parent, int id) {
  for (wxWindow* child : parent->GetChildren())
    if (child->GetId() == id) return child;
  return nullptr;
}

// Scrolls each window around the control, innermost first, as the user
// does, until its top left lies at the view's top left (or as near as the
// window scrolls); then handles what the scrolling brought.
inline void ScrollIntoView(wxWindow* control) {
  for (wxWindow* around = control->GetParent(); around && !around->IsTopLevel(); around = around->GetParent()) {
    auto* scrolled = dynamic_cast<wxScrollHelper*>(around);
    const wxRect view(around->ClientToScreen(wxPoint(0, 0)), around->GetClientSize());
    if (!scrolled || view.Contains(control->GetScreenRect())) continue;
    int unitX = 0, unitY = 0;
    scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
    const wxPoint at = scrolled->CalcUnscrolledPosition(around->ScreenToClient(control->GetScreenPosition()));
    scrolled->Scroll(unitX > 0 ? at.x / unitX : -1, unitY > 0 ? at.y / unitY : -1);
  }
  jex::test::PumpEvents(20);
}

// A click by hand on a control that may lie out of view: scrolled into view
// first, and again if a layout still on its way moves it after that.
inline bool ClickInView(wxWindow* control) {
  if (!control) return false;
  const wxPoint middle(control->GetClientSize().x / 2, control->GetClientSize().y / 2);
  return jex::test::BringPointerOver(control, middle, [control] { ScrollIntoView(control); }) &&
         jex::test::ClickByHand(control, middle);
}

// Clicks the list's line by hand, through the X server, where the toolkit
// shows it (scrolled into view first), and waits as the user does until
// what the click started is done. False when the line is not listed or the
// click never arrived.
inline bool ClickLine(wxListBox* list, const std::string& line) {
  const int index = list->FindString(wxString::FromUTF8(line), true);
  if (index == wxNOT_FOUND) return false;
  list->EnsureVisible(index);
  ScrollIntoView(list);
  if (!jex::test::DrawUntilStill(list)) return false;
  // The line's rows of pixels, as the toolkit tells them, and their middle.
  const wxSize size = list->GetClientSize();
  int top = -1, bottom = -1;
  for (int y = 0; y < size.y; ++y) {
    if (list->HitTest(wxPoint(size.x / 2, y)) != index) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  if (top < 0) return false;
  if (!jex::test::ClickByHand(list, wxPoint(size.x / 2, (top + bottom) / 2))) return false;
  jex::test::PumpEvents();
  return jex::test::PumpUntil([] { return !PanelProcedures::AnyBusy(); }, 60000);
}

// Presses the dialog's OK; the user then waits until what it started on
// the units is done (the dialog ends once the units took their settings).
inline void PressOk(wxWindow* dialog) {
  Click(OwnChild(dialog, wxID_OK));
  ASSERT_TRUE(jex::test::PumpUntil([] { return !PanelProcedures::AnyBusy(); }, 60000));
}

// Saves the window's picture and checks that it is one: the window's size,
// more than a few colours (text and frames drawn, not a blank area), and
// nothing in it cut off by its parent.
inline void ExpectScreenshot(wxWindow* window, const std::string& name) {
  const std::string path = jex::test::SaveScreenshot(window, name);
  ASSERT_FALSE(path.empty()) << name;
  wxImage picture(wxString::FromUTF8(path));
  ASSERT_TRUE(picture.IsOk()) << path;
  EXPECT_EQ(picture.GetSize(), window->GetScreenRect().GetSize()) << name;
  std::set<unsigned long> colours;
  const unsigned char* rgb = picture.GetData();
  const long pixels = static_cast<long>(picture.GetWidth()) * picture.GetHeight();
  for (long i = 0; i < pixels && colours.size() < 16; i += 7)
    colours.insert((static_cast<unsigned long>(rgb[3 * i]) << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2]);
  EXPECT_GE(colours.size(), 4u) << name << ": hardly anything drawn";
  EXPECT_TRUE(jex::test::ChildrenFit(window)) << name;
}

}  // namespace dialogtest
