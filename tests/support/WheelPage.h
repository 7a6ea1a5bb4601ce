// A page that scrolls with the wheel as the program's pages do
// (jex::widgets::ScrollPageWithWheel), filling a frame of its own and
// holding one window at its top: with room below it the page scrolls,
// without it shows whole.
//
// GUI thread only.
#pragma once

#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "core/widgets/PageWheel.h"
#include "support/GuiTest.h"
#include "support/HandClick.h"

namespace jex::test {

class WheelPage {
 public:
  WheelPage() {
    frame_ = new wxFrame(nullptr, wxID_ANY, "page", wxPoint(0, 0), wxSize(500, 400));
    page_ = new wxScrolledWindow(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL, "page");
    page_->SetScrollRate(0, 10);
    jex::widgets::ScrollPageWithWheel(page_);
  }
  ~WheelPage() {
    frame_->Destroy();
    PumpEvents();
  }
  WheelPage(const WheelPage&) = delete;
  WheelPage& operator=(const WheelPage&) = delete;

  // Turns the wheel `notches` down over `at` in `window`, the pointer first
  // seen there, and handles events until the window has seen them all (or
  // the bound, which only ends a wait for what never comes). Returns the
  // turns it saw.
  static int TurnsSeenBy(wxWindow* window, const wxPoint& at, int notches) {
    int turns = 0;
    const auto seen = [&turns](wxMouseEvent& event) {
      ++turns;
      event.Skip();
    };
    window->Bind(wxEVT_MOUSEWHEEL, seen);
    if (BringPointerOver(window, at) && TurnWheelOver(window, at, notches))
      PumpUntil([&] { return turns >= notches; }, 5000);
    PumpEvents();
    window->Unbind(wxEVT_MOUSEWHEEL, seen);
    return turns;
  }

  // The parent of the window it holds.
  wxScrolledWindow* page() const { return page_; }
  int ViewTop() const { return page_->GetViewStart().y; }

  // Lays `window` (made on the page) out at its top at `size`, with
  // `roomBelow` pixels under it, and shows the frame.
  bool Show(wxWindow* window, const wxSize& size, int roomBelow) {
    window->SetMinSize(size);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(window, 0, wxALL, 8);
    column->AddSpacer(roomBelow);
    page_->SetSizer(column);
    return ShowOnScreen(frame_);
  }

 private:
  wxFrame* frame_ = nullptr;
  wxScrolledWindow* page_ = nullptr;
};

}  // namespace jex::test
