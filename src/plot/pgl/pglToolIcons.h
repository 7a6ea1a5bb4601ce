// The OpenGL plot's own tool pictures (drawn by icons/make_pgl_icons.py);
// the zoom, pan and autoscale tools use the 2-D plot's pictures.
#pragma once

#include <wx/bitmap.h>

enum class PglIcon { Picker, ZoomIn, ZoomOut, RotateX, RotateY, RotateZ, Save, Print };

wxBitmap pglToolIcon(PglIcon icon);
