// What a left-button release does to the view with each zoom tool: the view
// arithmetic of the mouse zoom controller on its own.
#pragma once

#include <optional>
#include <wx/gdicmn.h>

#include "plot/plot2d/PlotViewport.h"

// Command ids of the zoom tools; the same ids serve the options menu and the
// application's tool bar.
enum ZoomToolId {
  kZoomNone = 31485,
  kZoomBox = 31486,
  kZoomIn = 31487,
  kZoomOut = 31488,
  kZoomOutX = 31489,
  kZoomOutY = 31490,
  kZoomX = 31491,
  kZoomY = 31492,
  kAutoScaleX = 31493,
  kAutoScaleY = 31494,
  kAutoScale = 31495,
  kZoomPan = 31496,
};

// A tool the left button works with, as opposed to the autoscale commands.
inline bool IsZoomTool(int id) { return (id >= kZoomNone && id <= kZoomY) || id == kZoomPan; }
inline bool IsAutoScaleCommand(int id) { return id >= kAutoScaleX && id <= kAutoScale; }

// The view after a release at `release` of a drag that began at `press`, for
// the tools that act on release (box, zoom in/out, zoom out x/y, zoom x/y).
// Empty when the view stays: a cancelled band, an empty box, another tool.
std::optional<plot_viewport_t> ZoomOnRelease(int tool, const plot_viewport_t& view, wxPoint press, wxPoint release);

// One pan step: the world point under `from` moves under `to`.
plot_viewport_t PanView(const plot_viewport_t& view, wxPoint from, wxPoint to);
