// The base of the mouse tools of an OpenGL canvas. The canvas hands its
// current tool every mouse event; the tool changes the view (or a plot
// object) and can draw an overlay, since it is a drawable in the canvas's
// root group while it is current.
#pragma once

#include <wx/cursor.h>
#include <wx/event.h>

#include "plot/pgl/pglRenderableObject.h"

class pglViewport;

class pgl_wxMouseHandler : public wxEvtHandler, public pglRenderableObject {
 public:
  explicit pgl_wxMouseHandler(const char* name);
  ~pgl_wxMouseHandler() override;

  // The view the tool works on (not owned; null: the tool ignores events).
  virtual void SetTarget(pglViewport* viewport) { target_ = viewport; }
  // Handles one mouse event; a tool skips the events it does not use.
  virtual void OnMouseEvent(wxMouseEvent& event) = 0;
  // The overlay; none unless a tool draws one.
  void Render(const pglBox&, int) override {}

  pglViewport* GetTarget() const { return target_; }
  // Shown by the canvas while the tool is current.
  const wxCursor& GetToolCursor() const { return toolCursor_; }
  int GetCurrentX() const { return currentX_; }
  int GetCurrentY() const { return currentY_; }
  double GetWorldX() const { return worldX_; }
  double GetWorldY() const { return worldY_; }

 protected:
  // Stores the event's pixel position as current x, y and its world position.
  void Track(const wxMouseEvent& event);
  // The start of every tool's handling: without a target the event is
  // skipped and false returned; otherwise the position is tracked.
  bool Begin(wxMouseEvent& event);
  // Repaints the target's canvas, if any.
  void RefreshTarget();
  void SetToolCursor(const wxCursor& cursor) { toolCursor_ = cursor; }

  pglViewport* target_ = nullptr;
  int anchorX_ = 0, anchorY_ = 0;
  int currentX_ = 0, currentY_ = 0;
  double worldX_ = 0, worldY_ = 0;
  int pixelDx_ = 0, pixelDy_ = 0;
  double worldDx_ = 0, worldDy_ = 0;

 private:
  void HandleMouse(wxMouseEvent& event) { OnMouseEvent(event); }
  wxCursor toolCursor_;
};
