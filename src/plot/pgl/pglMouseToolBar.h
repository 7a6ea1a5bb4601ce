// The tool bar above the OpenGL time plot, from which the user picks the
// canvas's mouse tool. It owns one of each mouse tool and maps a tool's
// command id to it; the commands themselves travel to the parent plot, which
// installs the tool on its canvas.
#pragma once

#include <array>
#include <wx/toolbar.h>

#include "plot/pgl/pglMouseTools.h"

class pgl_wxMouseToolBar : public wxToolBar {
 public:
  static constexpr int kWindowId = 0;
  static constexpr int kTableSize = 19;
  enum ToolId {
    ID_PICKER = 2,
    ID_BOX_ZOOM = 4,
    ID_ZOOM_IN = 5,
    ID_ZOOM_OUT = 6,
    ID_X_ZOOM_OUT = 7,
    ID_Y_ZOOM_OUT = 8,
    ID_X_ZOOM_IN = 9,
    ID_Y_ZOOM_IN = 10,
    ID_PAN = 11,
    ID_ROTATE_X = 14,
    ID_ROTATE_Y = 15,
    ID_ROTATE_Z = 16,
  };

  pgl_wxMouseToolBar(wxWindow* parent, const wxString& name);
  ~pgl_wxMouseToolBar() override;

  // The mouse tool of a tool id; null for an empty slot or an id outside the table.
  pgl_wxMouseHandler* GetHandler(int toolId) const;
  // The colour every tool draws its overlay in.
  void SetHandlersColor(const pglColor& colour);
  // Takes the rotation tools off the bar (kept, not deleted); for a flat plot.
  void RemoveRotationTools();

  bool ZoomToolsShown() const { return zoomToolsShown_; }
  bool RotationToolsShown() const { return rotationToolsShown_; }
  // A tool taken off the bar, by its id (null: none).
  wxToolBarToolBase* GetRemovedTool(int toolId) const;

 private:
  pgl_wxMouseSlideXY slide_;
  pgl_wxMouseBoxZoom boxZoom_;
  pgl_wxMouseXZoomIn xZoomIn_;
  pgl_wxMouseYZoomIn yZoomIn_;
  pgl_wxMouseZoomIn zoomIn_;
  pgl_wxMouseXZoomOut xZoomOut_;
  pgl_wxMouseYZoomOut yZoomOut_;
  pgl_wxMouseZoomOut zoomOut_;
  pgl_wxMouseRotateX rotateX_;
  pgl_wxMouseRotateY rotateY_;
  pgl_wxMouseRotateZ rotateZ_;
  pgl_wxMousePicker picker_;
  std::array<pgl_wxMouseHandler*, kTableSize> handlers_{};
  std::array<wxToolBarToolBase*, kTableSize> removed_{};
  bool zoomToolsShown_ = true;
  bool rotationToolsShown_ = true;
};
