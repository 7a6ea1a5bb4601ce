/*
 * Builds a tool bar of radio tools, one per mouse tool, and owns the tool objects behind them.
 * Each tool is added at the window id plus its ToolId. A table indexed by ToolId turns a command
 * id back into its tool through GetHandler, which subtracts GetId() to undo that addition. A
 * second table holds tools taken off the bar so the destructor can free them.
 */
#include "plot/pgl/pglMouseToolBar.h"

#include "plot/pgl/pglToolIcons.h"
#include "plot/plot2d/MouseZoomController.h"
#include "plot/plot2d/ZoomGeometry.h"

pgl_wxMouseToolBar::pgl_wxMouseToolBar(wxWindow* parent, const wxString& name)
    : wxToolBar(parent, kWindowId, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxNO_BORDER, name) {
  // The zoom, pan and box tools look as they do on the 2-D plot's tool bar.
  auto zoomIcon = [](int id) { return MouseZoomController::GetToolBitmap(id); };
  struct Tool {
    int id;
    const char* label;
    const char* help;
    wxBitmap bitmap;
  };
  const Tool tools[] = {
      {ID_PICKER, "Picking Tool", "Picking tools, varies", pglToolIcon(PglIcon::Picker)},
      {ID_X_ZOOM_IN, "Zoom In X", "Zoom in on the X-Axis", zoomIcon(kZoomX)},
      {ID_Y_ZOOM_IN, "Zoom In Y", "Zoom in on the Y-Axis", zoomIcon(kZoomY)},
      {ID_BOX_ZOOM, "Zoom Box", "Zoom in on a zoom box", zoomIcon(kZoomBox)},
      {ID_X_ZOOM_OUT, "Zoom Out X", "Zoom out on the X-Axis", zoomIcon(kZoomOutX)},
      {ID_Y_ZOOM_OUT, "Zoom Out Y", "Zoom out on the Y-Axis", zoomIcon(kZoomOutY)},
      {ID_ZOOM_OUT, "Zoom Out", "Zoom out", pglToolIcon(PglIcon::ZoomOut)},
      {ID_ZOOM_IN, "Zoom In", "Zoom in", pglToolIcon(PglIcon::ZoomIn)},
      {ID_PAN, "Pan Tool", "Grab and move.", zoomIcon(kZoomPan)},
      {ID_ROTATE_X, "Rotate X", "Rotate around the X-Axis.", pglToolIcon(PglIcon::RotateX)},
      {ID_ROTATE_Y, "Rotate Y", "Rotate around the Y-Axis.", pglToolIcon(PglIcon::RotateY)},
      {ID_ROTATE_Z, "Rotate Z", "Rotate around the Z-Axis.", pglToolIcon(PglIcon::RotateZ)},
  };
  // Radio items release the other tools when one is pressed; the bar shows them in this array's
  // order, not by id.
  for (const Tool& t : tools)
    AddTool(kWindowId + t.id, t.label, t.bitmap, wxNullBitmap, wxITEM_RADIO, t.help, wxEmptyString);
  Realize();

  // Slots 0, 1, 3, 12, 13, 17 and 18 have no tool and stay null, which GetHandler and
  // SetHandlersColor allow for.
  handlers_.fill(nullptr);
  removed_.fill(nullptr);
  handlers_[ID_PICKER] = &picker_;
  handlers_[ID_BOX_ZOOM] = &boxZoom_;
  handlers_[ID_ZOOM_IN] = &zoomIn_;
  handlers_[ID_ZOOM_OUT] = &zoomOut_;
  handlers_[ID_X_ZOOM_OUT] = &xZoomOut_;
  handlers_[ID_Y_ZOOM_OUT] = &yZoomOut_;
  handlers_[ID_X_ZOOM_IN] = &xZoomIn_;
  handlers_[ID_Y_ZOOM_IN] = &yZoomIn_;
  handlers_[ID_PAN] = &slide_;
  handlers_[ID_ROTATE_X] = &rotateX_;
  handlers_[ID_ROTATE_Y] = &rotateY_;
  handlers_[ID_ROTATE_Z] = &rotateZ_;
}

pgl_wxMouseToolBar::~pgl_wxMouseToolBar() {
  // Removed tools are no longer the bar's: delete them here.
  for (wxToolBarToolBase*& tool : removed_) {
    delete tool;
    tool = nullptr;
  }
}

pgl_wxMouseHandler* pgl_wxMouseToolBar::GetHandler(int toolId) const {
  const int index = toolId - GetId();
  // Example: GetId() + 11 gives index 11, the pan tool; an id below GetId(), or at GetId() + 19
  // and above, gives null.
  if (index < 0 || index >= kTableSize) return nullptr;
  return handlers_[static_cast<size_t>(index)];
}

void pgl_wxMouseToolBar::SetHandlersColor(const pglColor& colour) {
  for (pgl_wxMouseHandler* handler : handlers_)
    if (handler) handler->SetColor(colour);
}

void pgl_wxMouseToolBar::RemoveRotationTools() {
  // The flag also tells the menu, through RotationToolsShown, to list no rotation items; a repeat
  // call returns before touching the bar.
  if (!rotationToolsShown_) return;
  rotationToolsShown_ = false;
  // Indexes 13 to 18 take in the rotation ids 14 to 16, and RemoveTool gives null where no tool
  // exists. The rotation handlers stay in handlers_, so GetHandler still returns them.
  for (int index = 13; index < kTableSize; ++index) {
    if (wxToolBarToolBase* tool = RemoveTool(GetId() + index)) removed_[static_cast<size_t>(index)] = tool;
  }
  Realize();
}

wxToolBarToolBase* pgl_wxMouseToolBar::GetRemovedTool(int toolId) const {
  const int index = toolId - GetId();
  if (index < 0 || index >= kTableSize) return nullptr;
  return removed_[static_cast<size_t>(index)];
}
