#include "plot/pgl/pglMouseHandler.h"

#include "plot/pgl/pglViewport.h"

wxBEGIN_EVENT_TABLE(pgl_wxMouseHandler, wxEvtHandler)
  EVT_MOUSE_EVENTS(pgl_wxMouseHandler::HandleMouse)
wxEND_EVENT_TABLE()

pgl_wxMouseHandler::pgl_wxMouseHandler(const char* name) : pglRenderableObject(name), toolCursor_(wxNullCursor) {}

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
