/*
 * Hands each mouse event bound to the tool to its OnMouseEvent; tools start handling with Begin,
 * which stores pixel and world position through Track, and repaint through RefreshTarget.
 */
#include "plot/pgl/pglMouseHandler.h"

#include "core/widgets/MouseEvents.h"
#include "plot/pgl/pglViewport.h"

pgl_wxMouseHandler::pgl_wxMouseHandler(const char* name) : pglRenderableObject(name), toolCursor_(wxNullCursor) {
  jex::widgets::BindMouse(this, [this](wxMouseEvent& event) { HandleMouse(event); });
}

pgl_wxMouseHandler::~pgl_wxMouseHandler() = default;

void pgl_wxMouseHandler::Track(const wxMouseEvent& event) {
  currentX_ = event.GetX();
  currentY_ = event.GetY();
  if (target_) {
    worldX_ = target_->PixelToWorldX(currentX_);
    worldY_ = target_->PixelToWorldY(currentY_);
  }
}

bool pgl_wxMouseHandler::Begin(wxMouseEvent& event) {
  if (!target_) {
    event.Skip();
    return false;
  }
  Track(event);
  return true;
}

void pgl_wxMouseHandler::RefreshTarget() {
  if (target_) target_->Refresh();
}
