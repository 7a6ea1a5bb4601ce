/*
 * Implements the canvas's mouse tools as handlers of wx mouse events. Each one returns at once
 * when Begin turns an event down, then works from the pixel and world position fields of its base
 * class. It changes the target view by Pan, by SetRange or through its transform, then asks for a
 * redraw. Drag tools reset their anchor after every step, so each motion applies only its own
 * movement. The picker runs a selection pass under the pointer, follows the nearest hit's name
 * path down the object tree and forwards the drag that follows to that object's drag tool.
 */
#include "plot/pgl/pglMouseTools.h"

#include <GL/gl.h>
#include <cstdlib>

#include "plot/pgl/pglGLCanvas.h"
#include "plot/pgl/pglViewport.h"

namespace {

bool LeftDown(const wxMouseEvent& e) { return e.GetEventType() == wxEVT_LEFT_DOWN; }
bool LeftUp(const wxMouseEvent& e) { return e.GetEventType() == wxEVT_LEFT_UP; }
bool Dragging(const wxMouseEvent& e) { return e.GetEventType() == wxEVT_MOTION && e.Dragging(); }

}  // namespace

// ---- pan ----

pgl_wxMouseSlideXY::pgl_wxMouseSlideXY() : pgl_wxMouseHandler("pgl_wxMouseSlideXY") {
  SetToolCursor(wxCursor(wxCURSOR_HAND));
}

void pgl_wxMouseSlideXY::OnMouseEvent(wxMouseEvent& event) {
  if (!Begin(event)) return;
  if (LeftDown(event)) {
    anchorX_ = currentX_;
    anchorY_ = currentY_;
    event.Skip();
  } else if (Dragging(event) && event.LeftIsDown()) {
    // The step is anchor minus current, so moving the pointer 10 pixels right gives pixelDx_ =
    // -10, which is multiplied by the units per pixel for the world step; y is negated because
    // window rows count downward.
    pixelDx_ = anchorX_ - currentX_;
    pixelDy_ = anchorY_ - currentY_;
    worldDx_ = target_->GetXPerPixel() * pixelDx_;
    worldDy_ = -(target_->GetYPerPixel() * pixelDy_);
    target_->Pan(worldDx_, worldDy_);
    RefreshTarget();
    anchorX_ = currentX_;
    anchorY_ = currentY_;
  } else {
    event.Skip();
  }
}

// ---- rotation ----

pgl_wxMouseRotate::pgl_wxMouseRotate(const char* name, int axis) : pgl_wxMouseHandler(name), axis_(axis) {}

void pgl_wxMouseRotate::OnMouseEvent(wxMouseEvent& event) {
  if (!Begin(event)) return;
  // Only the y axis follows horizontal drags; x and z follow vertical ones.
  const bool horizontal = axis_ == 1;
  if (LeftDown(event)) {
    anchorX_ = currentX_;
    anchorY_ = currentY_;
  } else if (Dragging(event)) {
    // A motion without the left button is dropped here without Skip, unlike other events this tool
    // does not use.
    if (!event.LeftIsDown()) return;
    // Example: a drag 5 pixels upward gives anchorY_ - currentY_ = 5, and the angle grows by 5.
    const int delta = horizontal ? anchorX_ - currentX_ : anchorY_ - currentY_;
    pglTransform* transform = target_->GetTransform();
    pglRotation& rotation = axis_ == 0 ? transform->rotX : axis_ == 1 ? transform->rotY : transform->rotZ;
    rotation.angle += static_cast<float>(delta);
    transform->Rebuild();
    RefreshTarget();
    anchorX_ = currentX_;
    anchorY_ = currentY_;
  } else {
    event.Skip();
  }
}

// ---- zoom around a click ----

pgl_wxMouseClickZoom::pgl_wxMouseClickZoom(const char* name, double factor, bool zoomX, bool zoomY)
    : pgl_wxMouseHandler(name), factor_(factor), zoomX_(zoomX), zoomY_(zoomY) {}

void pgl_wxMouseClickZoom::OnMouseEvent(wxMouseEvent& event) {
  if (!Begin(event)) return;
  if (LeftDown(event)) {
    Show();
  } else if (LeftUp(event)) {
    const pglBox& view = target_->GetBox();
    const double ex = static_cast<double>(view.max.x) - view.min.x;
    const double ey = static_cast<double>(view.max.y) - view.min.y;
    double x1 = view.min.x, x2 = view.max.x, y1 = view.min.y, y2 = view.max.y;
    // Example: x from 0 to 10, a click at 4 and factor 0.25 give 1.5 to 6.5, half the width;
    // factor 1 gives -6 to 14, twice the width. An axis that is not zoomed keeps the view's
    // bounds.
    if (zoomX_) {
      x1 = worldX_ - ex * factor_;
      x2 = worldX_ + ex * factor_;
    }
    if (zoomY_) {
      y1 = worldY_ - ey * factor_;
      y2 = worldY_ + ey * factor_;
    }
    // So close or so far that single precision cannot hold the view: stay.
    if (pglViewport::IsUsableRange(x1, x2) && pglViewport::IsUsableRange(y1, y2)) {
      target_->SetRange(x1, x2, y1, y2);
      RefreshTarget();
    }
    Hide();
  } else {
    event.Skip();
  }
}

// ---- zoom to a dragged box or band ----

pgl_wxMouseDragZoom::pgl_wxMouseDragZoom(const char* name, bool zoomX, bool zoomY, bool dashedOutline)
    : pgl_wxMouseHandler(name), zoomX_(zoomX), zoomY_(zoomY), dashed_(dashedOutline) {
  SetVisible(false);
  SetColor(pglColor(0, 0, 0, 0.5f));
  SetToolCursor(wxCursor(zoomX && zoomY ? wxCURSOR_CROSS : zoomX ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS));
}

void pgl_wxMouseDragZoom::OnMouseEvent(wxMouseEvent& event) {
  if (!Begin(event)) return;
  if (LeftDown(event)) {
    // dragging_ marks that the press reached this tool, so a release alone cannot zoom.
    dragging_ = true;
    pressX_ = currentX_;
    pressY_ = currentY_;
    startX_ = worldX_;
    startY_ = worldY_;
    Show();
  } else if (Dragging(event)) {
    if (event.LeftIsDown()) RefreshTarget();
  } else if (LeftUp(event)) {
    if (dragging_ && target_->Contains(currentX_, currentY_)) {
      const pglBox& view = target_->GetBox();
      // An axis moves only for a real drag along it: a plain click keeps the view.
      const bool moveX = zoomX_ && std::abs(currentX_ - pressX_) >= kPglMinZoomDragPixels;
      const bool moveY = zoomY_ && std::abs(currentY_ - pressY_) >= kPglMinZoomDragPixels;
      const double x1 = moveX ? startX_ : view.min.x, x2 = moveX ? worldX_ : view.max.x;
      const double y1 = moveY ? startY_ : view.min.y, y2 = moveY ? worldY_ : view.max.y;
      if ((moveX || moveY) && pglViewport::IsUsableRange(x1, x2) && pglViewport::IsUsableRange(y1, y2))
        target_->SetRange(x1, x2, y1, y2);
    }
    dragging_ = false;
    Hide();
    RefreshTarget();
  } else {
    event.Skip();
  }
}

void pgl_wxMouseDragZoom::Render(const pglBox& box, int mode) {
  // The overlay is left out of the picking pass, so it can never be hit.
  if (mode & kPglSelectionPass) return;
  double x1 = startX_, x2 = worldX_, y1 = startY_, y2 = worldY_;
  // On an axis the tool does not zoom, the overlay spans the whole view, which makes a band.
  if (!zoomX_) {
    x1 = box.min.x;
    x2 = box.max.x;
  }
  if (!zoomY_) {
    y1 = box.min.y;
    y2 = box.max.y;
  }
  const float corners[4][2] = {
      {float(x1), float(y1)}, {float(x1), float(y2)}, {float(x2), float(y2)}, {float(x2), float(y1)}};
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLineWidth(1);
  glBegin(GL_QUADS);
  for (const auto& c : corners) glVertex2f(c[0], c[1]);
  glEnd();
  if (dashed_) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x0F0F);
  }
  glColor3f(0, 0, 0);
  glBegin(GL_LINE_LOOP);
  for (const auto& c : corners) glVertex2f(c[0], c[1]);
  glEnd();
  if (dashed_) glDisable(GL_LINE_STIPPLE);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// ---- picking ----

std::vector<unsigned> pglNearestHitNames(const unsigned* buffer, int size, int hits) {
  // Each select-buffer record is a name count, the minimum and maximum depth, then that many
  // names; index always points at the start of the next record.
  std::vector<unsigned> best;
  if (!buffer || size <= 0 || hits <= 0) return best;
  bool found = false;
  unsigned bestDepth = 0;
  long index = 0;
  for (int h = 0; h < hits; ++h) {
    if (index + 3 > size) break;
    const unsigned names = buffer[index];
    const unsigned minDepth = buffer[index + 1];
    const long first = index + 3;
    if (first + static_cast<long>(names) > size) break;
    // Example: records {1, 500, 600, 2} and {2, 300, 400, 0, 4} give {0, 4}, the smaller depth; on
    // equal depths the strict less-than keeps the earlier record. Records with no names are
    // skipped.
    if (names > 0 && (!found || minDepth < bestDepth)) {
      found = true;
      bestDepth = minDepth;
      best.assign(buffer + first, buffer + first + names);
    }
    index = first + static_cast<long>(names);
  }
  return best;
}

pgl_wxMousePicker::pgl_wxMousePicker() : pgl_wxMouseHandler("pgl_MousePicker") {}

pglRenderableObject* pgl_wxMousePicker::PickAt(int x, int y) {
  hitCount_ = 0;
  if (!target_ || !target_->GetCanvas() || !target_->GetCanvas()->MakeCurrent()) return nullptr;
  target_->Pick(selectBuffer_.data(), x, y);
  glFlush();
  hitCount_ = glRenderMode(GL_RENDER);  // negative: the buffer overflowed, no hit
  const std::vector<unsigned> names = pglNearestHitNames(selectBuffer_.data(), kPglSelectBufferSize, hitCount_);
  pglRenderableObject* object = target_->GetRootGroup();
  // Each name is a child index, so the path {1, 0} means child 0 of child 1 of the root. A name
  // past a group's count, or a step into an object that is not a group, gives null.
  for (unsigned name : names) {
    auto* group = dynamic_cast<pglRenderableGroup*>(object);
    if (!group || name >= group->GetCount()) return nullptr;
    object = group->GetChild(name);
  }
  return names.empty() ? nullptr : object;
}

void pgl_wxMousePicker::TakeHit(pglRenderableObject* object) {
  hit_ = object;
  dragTool_ = object ? object->GetDragTool() : nullptr;
  if (dragTool_) dragTool_->SetTarget(target_);
}

void pgl_wxMousePicker::OnMouseEvent(wxMouseEvent& event) {
  if (!Begin(event)) return;
  const wxEventType type = event.GetEventType();
  // Hover picks again on every move and shows the hit object's own cursor if it has one, else the
  // picker's. Motion with a button held skips this step, so the object under a drag does not
  // change.
  if (type == wxEVT_MOTION && !event.Dragging()) {
    TakeHit(PickAt(currentX_, currentY_));
    if (pgl_wxGLCanvas* canvas = target_->GetCanvas())
      canvas->SetCursor(hit_ && hit_->HasOwnCursor() ? hit_->GetCursor() : GetToolCursor());
    event.Skip();
  } else if (type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP) {
    event.Skip();
  } else if (LeftDown(event)) {
    // A press picks again, then hands the press itself to the new drag tool, so that tool sees the
    // whole drag from its start.
    TakeHit(PickAt(currentX_, currentY_));
    if (dragTool_) dragTool_->OnMouseEvent(event);
  } else if (dragTool_) {
    dragTool_->OnMouseEvent(event);
  } else {
    event.Skip();
  }
}

void pgl_wxMousePicker::Render(const pglBox& box, int mode) {
  if (target_ && dragTool_) Draw(dragTool_, box, mode);
}

// ---- the draggable constant line ----

pgl_wxMouseSlideConstantLine::pgl_wxMouseSlideConstantLine() : pgl_wxMouseHandler("pgl_wxMouseSlideConstantLine") {
  SetToolCursor(wxCursor(wxCURSOR_HAND));
}

void pgl_wxMouseSlideConstantLine::MoveLineTo(int x, int y) {
  currentX_ = x;
  currentY_ = y;
  // Four pixels off the pointer, as the line has always been placed.
  worldX_ = target_->PixelToWorldX(x);
  worldY_ = target_->PixelToWorldY(y + 4);
  line_->SetPosition(worldX_, worldY_);
  anchorX_ = x;
  anchorY_ = y;
}

void pgl_wxMouseSlideConstantLine::OnMouseEvent(wxMouseEvent& event) {
  // This tool reads raw event coordinates and does not go through Begin; without a view or a line
  // every event is passed on.
  if (!target_ || !line_) {
    event.Skip();
    return;
  }
  const int x = event.GetX(), y = event.GetY();
  if (LeftDown(event)) {
    MoveLineTo(x, y);
    RefreshTarget();
  } else if (Dragging(event)) {
    if (!event.LeftIsDown()) return;
    // A line stops short of the edges it runs parallel to.
    const int width = target_->GetWidth(), height = target_->GetHeight();
    const uint8_t axis = line_->GetAxis();
    // A vertical line (axis 1) keeps x within 1 to width - 5, and a horizontal one (axis 0) keeps
    // y within 5 to height - 5. Example: a width of 200 refuses x = 196 and takes 195. A refused
    // move leaves the line where it was.
    if (axis == 1 && (x + 5 > width || x < 1)) return;
    if (axis == 0 && (y + 5 > height || y < 5)) return;
    MoveLineTo(x, y);
    target_->Refresh();
  } else {
    event.Skip();
  }
}

pglMovableConstantLine::pglMovableConstantLine(const pglPoint& position) : pglConstantLine(position) {
  // Once the line is hit, the picker reaches slide_ through this object's drag tool, and the hand
  // cursor shows on hover.
  slide_.SetLine(this);
  SetDragTool(&slide_);
  SetCursor(wxCursor(wxCURSOR_HAND));
  SetSelectable(true);
}
