/*
 * Maps each tool icon name to its built-in XPM picture and returns it as a bitmap, or the null
 * bitmap if the switch gives no picture for the value.
 */
#include "plot/pgl/pglToolIcons.h"

#include <wx/image.h>

namespace {
#include "plot/pgl/PglToolIcons.inc"
}  // namespace

wxBitmap pglToolIcon(PglIcon icon) {
  const char* const* xpm = nullptr;
  switch (icon) {
    case PglIcon::Picker: xpm = pgl_picker_xpm; break;
    case PglIcon::ZoomIn: xpm = pgl_zoom_in_xpm; break;
    case PglIcon::ZoomOut: xpm = pgl_zoom_out_xpm; break;
    case PglIcon::RotateX: xpm = pgl_rotate_x_xpm; break;
    case PglIcon::RotateY: xpm = pgl_rotate_y_xpm; break;
    case PglIcon::RotateZ: xpm = pgl_rotate_z_xpm; break;
    case PglIcon::Save: xpm = pgl_save_xpm; break;
    case PglIcon::Print: xpm = pgl_print_xpm; break;
  }
  return xpm ? wxBitmap(wxImage(xpm)) : wxNullBitmap;
}
