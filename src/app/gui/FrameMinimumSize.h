// The main window's smallest size: every control of every page can still be
// brought into view there, with the video shown at its full height above the
// notebook (as while a capture runs). The pages that scroll need only room
// for their tallest control; the "Data Plot" and "PC Schedule" pages, which
// do not, their own smallest size.
#pragma once

class wxFrame;
struct FrameWindows;

// Once the frame holds its pages, menu bar, tool bar and status bar. The
// smallest size holds for the inside of the window, whatever the window
// manager's frame around it.
void SetFrameMinimumSize(wxFrame& frame, const FrameWindows& windows);
