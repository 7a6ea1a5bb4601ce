// Reads back what a window shows on the (virtual) screen.
#pragma once

#include <wx/image.h>

class wxWindow;

namespace jex::test {

// What X shows where the window lies now, as the window last painted it (no
// refresh first, so a part it failed to repaint shows); invalid on failure.
wxImage GrabAsShown(const wxWindow* window);

}  // namespace jex::test
