// What the receiver's panels share: the message box of a failure and the
// fitting of a scrolled page.
#pragma once

#include <wx/string.h>

class wxScrolledWindow;
class wxWindow;

namespace rfgui {

// "Message" box with an OK button, centred, through the modal seam.
void Tell(wxWindow* parent, const wxString& message);

// A scrolled panel asks its parent for all its sizer needs (a scrolled
// window would settle for less), and scrolls when given less.
void FitScrolled(wxScrolledWindow* window);

}  // namespace rfgui
