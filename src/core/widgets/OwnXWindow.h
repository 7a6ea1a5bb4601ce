// A window that draws through an X window of its own (an OpenGL canvas: the
// GL context draws into it, past the toolkit) shows only the part of it that
// the windows around it leave in view, as a window the toolkit draws does.
//
// The toolkit clips such a window to that part by shaping it, and only at
// the start of a frame's paint. A window that gets its own X window while a
// frame paints (as a GL canvas does when its context is first made current,
// in its first paint) shows whole until the next frame's paint, and longer
// when nothing else in the window asks for one: the part of it outside the
// page's view covers the notebook's edge and the status bar. Given its own
// X window when it is realised, before it is first painted, it is clipped
// from its first frame on.
//
// GUI thread only.
#pragma once

class wxWindow;

namespace jex::widgets {

// From now on `window` has an X window of its own from the moment it is
// realised (at once when it is realised already, and again whenever it is
// realised anew, as when its page pops out).
void GiveOwnXWindowWhenRealised(wxWindow* window);

}  // namespace jex::widgets
