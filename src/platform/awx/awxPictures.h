// Pictures the awx widgets draw for themselves when the caller gives none.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>

class wxWindow;

// A 24 x 32 toggle switch: lever up and lit for on, lever down for off, greyed
// for disabled.
enum awxToggleLook { awxTOGGLE_OFF, awxTOGGLE_ON, awxTOGGLE_DISABLED };
wxBitmap awxToggleSwitchPicture(awxToggleLook look);

// A round lamp of the given colour, lit or dark, filling a size x size square.
wxBitmap awxLampPicture(const wxColour& colour, bool lit, int size);

// The colour an awx widget clears its area with: its own when one was set,
// else its parent's, so that it blends in as a native control would.
wxColour awxBackgroundOf(const wxWindow* window);
