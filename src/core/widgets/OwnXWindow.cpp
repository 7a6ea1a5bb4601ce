#include "core/widgets/OwnXWindow.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace jex::widgets {

namespace {

void MakeOwnXWindow(GtkWidget* widget, gpointer) {
  if (GdkWindow* window = gtk_widget_get_window(widget)) gdk_window_ensure_native(window);
}

}  // namespace

void GiveOwnXWindowWhenRealised(wxWindow* window) {
  // The widget that draws: the window's own, which the GL canvas draws into.
  auto* widget = static_cast<GtkWidget*>(window->GetHandle());
  if (!widget) return;
  g_signal_connect(widget, "realize", G_CALLBACK(MakeOwnXWindow), nullptr);
  if (gtk_widget_get_realized(widget)) MakeOwnXWindow(widget, nullptr);
}

}  // namespace jex::widgets
