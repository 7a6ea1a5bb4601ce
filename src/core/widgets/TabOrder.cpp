#include "core/widgets/TabOrder.h"

#include <gtk/gtk.h>

#include <wx/aui/auibook.h>
#include <wx/combobox.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <unordered_set>
#include <vector>

namespace jex::widgets {
namespace {

bool MovesFocus(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:  // Shift+Tab
    case GDK_KEY_KP_Tab:
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_Up:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Left:
    case GDK_KEY_KP_Right:
    case GDK_KEY_KP_Up:
    case GDK_KEY_KP_Down:
      return true;
    default:
      return false;
  }
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
bool HoldsChain(GtkContainer* container, const GList* wanted) {
  GList* current = nullptr;
  bool same = gtk_container_get_focus_chain(container, &current);
  const GList *a = current, *b = wanted;
  for (; same && a && b; a = a->next, b = b->next) same = a->data == b->data;
  same = same && !a && !b;
  g_list_free(current);
  return same;
}

void SetChain(GtkContainer* container, GList* chain) {
  if (!HoldsChain(container, chain)) gtk_container_set_focus_chain(container, chain);
}
G_GNUC_END_IGNORE_DEPRECATIONS

void NoFocusOnButtons(GtkWidget* widget, gpointer) {
  if (GTK_IS_TOGGLE_BUTTON(widget))
    gtk_widget_set_can_focus(widget, FALSE);
  else if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), NoFocusOnButtons, nullptr);
}

// A combo box with a text: the text is the stop. Its button still opens
// the list when clicked.
void MakeOneStop(wxComboBox* combo) {
  auto* widget = static_cast<GtkWidget*>(combo->GetHandle());
  if (widget && GTK_IS_COMBO_BOX(widget) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(widget)))
    gtk_container_forall(GTK_CONTAINER(widget), NoFocusOnButtons, nullptr);
}

// The children of `window` in the order Tab goes through them: the order
// they were made in, except in a notebook of tabs of the program's own kind
// (AUI). There each strip of tabs comes right before the pages it shows: a
// page is made before it is added, and the notebook makes a strip only when
// it first needs one (a strip split off by dragging a tab is made last).
std::vector<wxWindow*> InTabOrder(wxWindow* window) {
  std::vector<wxWindow*> order;
  for (wxWindow* child : window->GetChildren()) order.push_back(child);
  if (!dynamic_cast<wxAuiNotebook*>(window)) return order;
  std::vector<wxWindow*> strips;
  std::unordered_set<wxWindow*> placed;
  for (wxWindow* child : order) {
    auto* tabs = dynamic_cast<wxAuiTabCtrl*>(child);
    if (!tabs) continue;
    strips.push_back(tabs);
    const wxAuiNotebookPageArray& pages = tabs->GetPages();
    for (size_t i = 0; i < pages.GetCount(); ++i) {
      wxWindow* page = pages.Item(i).window;
      if (page && page->GetParent() == window && placed.insert(page).second) strips.push_back(page);
    }
  }
  for (wxWindow* child : order)
    if (!dynamic_cast<wxAuiTabCtrl*>(child) && !placed.count(child)) strips.push_back(child);
  return strips;
}

// The focus chains of `window` and every window in it, from the windows as
// they are now. The window that has the focus (`focus`) stays in its chain
// though Tab never stops there (a drawing the program gave the focus): the
// keys lead on from it to its neighbours, not out of its window.
void BuildTabOrder(wxWindow* window, const wxWindow* focus) {
  GList* chain = nullptr;
  for (wxWindow* child : InTabOrder(window)) {
    if (child->IsTopLevel()) continue;
    if (auto* combo = dynamic_cast<wxComboBox*>(child)) MakeOneStop(combo);
    BuildTabOrder(child, focus);
    // As wxWidgets chooses, but from the state the child is in now.
    if (child->AcceptsFocusFromKeyboard() || child == focus) chain = g_list_prepend(chain, child->GetHandle());
  }
  chain = g_list_reverse(chain);
  // The children's widgets lie in the window's inner widget (wxGTK's own field).
  GtkWidget* inner = window->m_wxwindow;
  if (inner && GTK_IS_CONTAINER(inner) && !window->GetChildren().empty()) SetChain(GTK_CONTAINER(inner), chain);
  g_list_free(chain);
}

// Every key a top-level window gets, before anything handles it (the
// toolkit, or wxWidgets' own handler, which the window runs first of all).
gboolean BeforeKey(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 2) return TRUE;
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  const auto* event = static_cast<const GdkEvent*>(g_value_get_boxed(&values[1]));
  if (!GTK_IS_WINDOW(widget) || !event || event->type != GDK_KEY_PRESS || !MovesFocus(event->key.keyval))
    return TRUE;
  for (wxWindow* top : wxTopLevelWindows) {
    if (top->GetHandle() == widget) {
      BuildTabOrder(top, wxWindow::FindFocus());
      break;
    }
  }
  return TRUE;  // stays hooked
}

}  // namespace

void KeepTabOrderCurrent() {
  // Never removed: it serves as long as the program runs.
  static const gulong hook = [] {
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));  // its signals exist from here on
    return g_signal_add_emission_hook(g_signal_lookup("key-press-event", GTK_TYPE_WIDGET), 0, BeforeKey, nullptr,
                                      nullptr);
  }();
  (void)hook;
}

}  // namespace jex::widgets
