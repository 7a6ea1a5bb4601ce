/*
 * Owns one pop-up menu, deleting it when it is replaced or when the handler is destroyed. Every
 * pop-up, owned or not, goes through one process-wide handler when one is installed, and otherwise
 * through wxWindow::PopupMenu.
 */
#include "plot/plot2d/RightClickMenuHandler.h"

#include <utility>
#include <wx/menu.h>
#include <wx/window.h>

#include "platform/modal/ModalSeam.h"

namespace {
wxRightClickMenuHandler::PopupHandler& InstalledPopupHandler() {
  // A function-local static, made on first use and shared by every instance.
  static wxRightClickMenuHandler::PopupHandler handler;
  return handler;
}
}  // namespace

wxRightClickMenuHandler::~wxRightClickMenuHandler() { delete popupMenu_; }

void wxRightClickMenuHandler::SetPopupMenu(wxMenu* menu) {
  // Setting the held menu again must not delete it.
  if (menu == popupMenu_) return;
  delete popupMenu_;
  popupMenu_ = menu;
}

void wxRightClickMenuHandler::PopupMenuAt(wxWindow* window, const wxPoint& position) {
  rightClick_ = position;
  ShowPopupMenu(window, popupMenu_, position);
}

void wxRightClickMenuHandler::ShowPopupMenu(wxWindow* window, wxMenu* menu, const wxPoint& position) {
  // Nothing is shown while jex::modal::IsEndingModalDialogs reports true.
  if (!menu || !window || jex::modal::IsEndingModalDialogs()) return;
  // Its loop runs until it hides: the window under it must stay meanwhile.
  jex::modal::ShowingPopupMenu showing(menu);
  if (InstalledPopupHandler())
    InstalledPopupHandler()(window, menu, position);
  else
    window->PopupMenu(menu, position);
}

wxRightClickMenuHandler::PopupHandler wxRightClickMenuHandler::SetPopupHandler(PopupHandler handler) {
  // The previous handler is returned, so a caller can put it back afterwards.
  return std::exchange(InstalledPopupHandler(), std::move(handler));
}
