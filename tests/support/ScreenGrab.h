// Reads back what the (virtual) screen shows.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

namespace jex::test {

// What X shows in `rect` (screen coordinates) now: every window's pixels as
// they were last drawn, nothing repainted first. Invalid when the rectangle
// is empty or lies off the screen.
wxImage GrabScreen(const wxRect& rect);

}  // namespace jex::test
