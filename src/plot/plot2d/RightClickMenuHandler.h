// Mix-in of the panels that open a pop-up menu on a right click: it owns the
// menu and remembers where the last right click that opened it landed.
#pragma once

#include <functional>
#include <wx/gdicmn.h>

class wxMenu;
class wxWindow;

class wxRightClickMenuHandler {
 public:
  // Shows a pop-up menu; the default handler is wxWindow::PopupMenu. Tests
  // install their own, since a real pop-up waits for a person.
  using PopupHandler = std::function<void(wxWindow* window, wxMenu* menu, const wxPoint& position)>;

  wxRightClickMenuHandler() = default;
  ~wxRightClickMenuHandler();
  wxRightClickMenuHandler(const wxRightClickMenuHandler&) = delete;
  wxRightClickMenuHandler& operator=(const wxRightClickMenuHandler&) = delete;

  wxMenu* GetPopupMenu() const { return popupMenu_; }
  // Takes ownership; a menu held before is deleted.
  void SetPopupMenu(wxMenu* menu);

  const wxPoint& GetRightClickPosition() const { return rightClick_; }

  // Remembers the position and shows the menu over the window there.
  void PopupMenuAt(wxWindow* window, const wxPoint& position);

  // Shows a menu over a window through the installed handler, or for real.
  // For windows that pop up a menu they do not own.
  static void ShowPopupMenu(wxWindow* window, wxMenu* menu, const wxPoint& position);

  // Installing an empty handler restores the real pop-up; returns the previous one.
  static PopupHandler SetPopupHandler(PopupHandler handler);

 private:
  wxMenu* popupMenu_ = nullptr;
  wxPoint rightClick_;
};
