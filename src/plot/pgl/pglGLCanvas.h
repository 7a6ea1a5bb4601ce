// The OpenGL window of the plot: owns one view (pglViewport), paints it,
// hands mouse input to the current mouse tool, shows a context menu on a
// right click, posts a change notice whenever the view may have changed, and
// reads its picture back for screenshots, the JPEG export and printing.
#pragma once

#include <cstdint>
#include <memory>
#include <wx/glcanvas.h>
#include <wx/image.h>

#include "plot/pgl/pglViewport.h"

class pgl_wxMouseHandler;
class wxMenu;

class pgl_wxGLCanvas : public wxGLCanvas {
 public:
  static constexpr int kWindowId = 25;

  // attributes: an OpenGL attribute list for wxGLCanvas, or null for the
  // toolkit's default pixel format.
  pgl_wxGLCanvas(wxWindow* parent, const wxString& name = "pgl_wxGLCanvas", const int* attributes = nullptr);
  ~pgl_wxGLCanvas() override;

  // A drawing worked by the mouse only, which shows no focus: Tab passes it by.
  bool AcceptsFocusFromKeyboard() const override { return false; }

  // Replaces the current tool (null removes it); the tool becomes the last
  // child of the root group, so that its overlay is drawn over the plot.
  void SetMouseHandler(pgl_wxMouseHandler* tool);
  pgl_wxMouseHandler* GetMouseHandler() const { return tool_; }
  void SetClearColor(const pglColor& colour);
  const pglColor& GetClearColor() const { return clearColour_; }
  // Fits the view to the root group's bounds and posts the change notice.
  void AutoScale();
  // Draws the view afresh and reads it back: top row first, the physical
  // pixel size of the view. An invalid image when the canvas is not on
  // screen or memory is short.
  wxImage GetScreenshot();
  // Draws and shows the view now, when the canvas is on screen.
  void RenderNow();
  // Queues the change notice (wxEVT_COMMAND_VALUE_CHANGED, the canvas's id).
  void PostChangeEvent();
  // Makes the canvas's context current; false when it cannot be (not on screen).
  bool MakeCurrent();
  // Back to the defaults: white, no tool, no context menu, GL set up again.
  void Reset();

  pglViewport* GetViewport() { return viewport_.get(); }
  pglRenderableGroup* GetRootGroup() { return viewport_->GetRootGroup(); }
  // The menu shown on a right click (not owned; null: none).
  void SetContextMenu(wxMenu* menu) { contextMenu_ = menu; }
  wxMenu* GetContextMenu() const { return contextMenu_; }
  // The pointer's world position as a tool tip (off by default).
  void ShowPositionToolTip(bool x, bool y) {
    showXInToolTip_ = x;
    showYInToolTip_ = y;
  }
  void SetRedrawOnIdle(bool on) { redrawOnIdle_ = on; }
  uint64_t GetContextSerial() const { return contextSerial_; }

 private:
  void InitGL();
  void Render();
  void UpdatePixelRect();
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}  // OpenGL paints every pixel
  void OnMouse(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);

  std::unique_ptr<wxGLContext> context_;
  uint64_t contextSerial_;
  bool needsSetUp_ = true;
  pgl_wxMouseHandler* tool_ = nullptr;
  wxMenu* contextMenu_ = nullptr;
  pglColor clearColour_{1, 1, 1, 1};
  wxSize windowSize_;
  std::unique_ptr<pglViewport> viewport_;
  bool showXInToolTip_ = false;
  bool showYInToolTip_ = false;
  bool redrawOnIdle_ = false;
};
