// A page that scrolls and holds still under the pointer. The toolkit's
// scrolled window brings a control that takes the focus into view, with the
// panel around it where that fits: a click on a control partly out of view
// moves the page under the pointer, and the next click at the same place
// hits another control; so does the control focused before when a click
// brings the window back to the front. Here a control focused by a click,
// or focused again as its window comes back, stays where it is; one reached
// from the keyboard (Tab) is still brought into view.
//
// GUI thread only.
#pragma once

#include <wx/scrolwin.h>

namespace jex::widgets {

class ScrolledPage : public wxScrolledWindow {
 public:
  using wxScrolledWindow::wxScrolledWindow;

 protected:
  bool ShouldScrollToChildOnFocus(wxWindow* child) override;
};

}  // namespace jex::widgets
