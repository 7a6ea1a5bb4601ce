// The main window's pictures, built into the program from images/ (drawn by
// images/draw_images.py): its icon and the tool-bar tools "New", "Open",
// "Record" and "Stop".
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

wxIcon FrameIcon();        // 32 x 32
wxBitmap NewToolBitmap();  // 16 x 16 each
wxBitmap OpenToolBitmap();
wxBitmap RecordToolBitmap();
wxBitmap StopToolBitmap();
