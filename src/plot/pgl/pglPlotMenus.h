// The right-click menu of the OpenGL time plot, made of id-range menus: an
// empty container holding "Zoom" (the mouse tools) and "AutoScale".
#pragma once

#include "plot/widgets/pwxMenu.h"

class pgl_wxGLCanvas;
class pgl_wxMouseToolBar;

// No items of its own: a container for sub-menus.
class pwxBlankMenu : public pwxMenu {
 public:
  pwxBlankMenu() { Build(0); }
  void AppendItems(int firstId) override { SetItemRange(firstId, firstId); }
  void OnCommand(wxCommandEvent& event) override;
};

// "AutoScale", "AutoScale X", "AutoScale Y" at first + 1 to first + 3.
class pgl_pwxAutoScaleMenu : public pwxMenu {
 public:
  static constexpr int kRange = 4;
  pgl_pwxAutoScaleMenu() { Build(0); }
  void AppendItems(int firstId) override;
  void OnCommand(wxCommandEvent& event) override;
  void SetCanvas(pgl_wxGLCanvas* canvas) { canvas_ = canvas; }

 private:
  pgl_wxGLCanvas* canvas_ = nullptr;
};

// The mouse tools by name, as check items at first + tool index; the tool
// bar's shown-tools flags decide which names are listed. Choosing one
// installs the tool on the canvas, presses it on the tool bar and ticks it.
class pgl_pwxMouseToolbarMenu : public pwxMenu {
 public:
  static constexpr int kRange = 19;
  pgl_pwxMouseToolbarMenu() { Build(0); }
  void AppendItems(int firstId) override;
  void OnCommand(wxCommandEvent& event) override;

  void SetCanvas(pgl_wxGLCanvas* canvas) { canvas_ = canvas; }
  // The tool bar whose tools are toggled (at tool index + offset) and the one
  // that supplies the handlers and the flags; the time plot gives the same.
  void SetToolBars(pgl_wxMouseToolBar* toggled, int idOffset, pgl_wxMouseToolBar* handlers) {
    toggled_ = toggled;
    idOffset_ = idOffset;
    handlers_ = handlers;
  }
  // Ticks the tool's item alone (nothing for an index without an item).
  void Tick(int toolIndex);

 private:
  pgl_wxGLCanvas* canvas_ = nullptr;
  pgl_wxMouseToolBar* toggled_ = nullptr;
  int idOffset_ = 0;
  pgl_wxMouseToolBar* handlers_ = nullptr;
};
