#include "core/widgets/FirstShow.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

void ShowAtItsOwnSize(wxTopLevelWindow& window) {
  // Realised now, while it has no allocation yet, the window is laid out at
  // its default size (the one wx gave it); realised by the held show, at two
  // pixels. Once realised, this does nothing.
  if (auto* widget = static_cast<GtkWidget*>(window.GetHandle())) gtk_widget_realize(widget);
  window.Show(true);
}
