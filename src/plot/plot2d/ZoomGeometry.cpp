/*
 * Pure view arithmetic: each function copies the view and returns the changed copy, and nothing is
 * applied here. Pixel positions become world values through the source view's PixelToX and
 * PixelToY.
 */
#include "plot/plot2d/ZoomGeometry.h"

#include <algorithm>

namespace {

int Clamp(int value, int lo, int hi) { return std::max(lo, std::min(value, hi)); }

}  // namespace

std::optional<plot_viewport_t> ZoomOnRelease(int tool, const plot_viewport_t& V, wxPoint press, wxPoint release) {
  plot_viewport_t N = V;
  auto Wx = [&V](int c) { return V.PixelToX(c); };
  auto Wy = [&V](int r) { return V.PixelToY(r); };
  // Ordering the corners makes the drag direction irrelevant.
  int xmin = std::min(press.x, release.x), xmax = std::max(press.x, release.x);
  int ymin = std::min(press.y, release.y), ymax = std::max(press.y, release.y);
  bool changed = false;

  switch (tool) {
    case kZoomBox:
      xmin = Clamp(xmin, V.pixelLeft, V.pixelRight);
      xmax = Clamp(xmax, V.pixelLeft, V.pixelRight);
      ymin = Clamp(ymin, V.pixelTop, V.pixelBottom);
      ymax = Clamp(ymax, V.pixelTop, V.pixelBottom);
      // An axis dragged across no pixels is left alone; if neither axis changes, the release
      // yields nothing.
      if (xmax != xmin) {
        N.SetWidth(Wx(xmax) - Wx(xmin));
        N.SetLeft(Wx(xmin));
        changed = true;
      }
      if (ymax != ymin) {
        // The upper row ymin gives the top edge, and the height is the world distance down to row
        // ymax.
        N.SetTop(Wy(ymin));
        N.SetHeight(Wy(ymin) - Wy(ymax));
        changed = true;
      }
      break;
    case kZoomIn:
      // Centred on the press, with half of each extent, and the release is ignored. For example,
      // width 8 with the press at x 3 gives left 1 and width 4.
      N.SetTop(Wy(press.y) + V.height / 4);
      N.SetLeft(Wx(press.x) - V.width / 4);
      N.SetWidth(V.width / 2);
      N.SetHeight(V.height / 2);
      changed = true;
      break;
    case kZoomOut:
      // Doubles both extents around the press: width 8 with the press at x 3 gives left -5 and
      // width 16.
      N.SetTop(Wy(press.y) + V.height);
      N.SetLeft(Wx(press.x) - V.width);
      N.SetWidth(2 * V.width);
      N.SetHeight(2 * V.height);
      changed = true;
      break;
    case kZoomOutX:
      N.SetLeft(Wx(press.x) - V.width);
      N.SetWidth(2 * V.width);
      changed = true;
      break;
    case kZoomOutY:
      N.SetTop(Wy(press.y) + V.height);
      N.SetHeight(2 * V.height);
      changed = true;
      break;
    case kZoomX:
      // A band that left the plot vertically cancels the zoom.
      if (ymin < V.pixelTop || ymax > V.pixelBottom) return std::nullopt;  // the band left the plot
      xmin = Clamp(xmin, V.pixelLeft, V.pixelRight);
      xmax = Clamp(xmax, V.pixelLeft, V.pixelRight);
      if (xmin != xmax) {
        N.SetLeft(Wx(xmin));
        N.SetWidth(Wx(xmax) - Wx(xmin));
        changed = true;
      }
      break;
    case kZoomY:
      if (xmin < V.pixelLeft || xmax > V.pixelRight) return std::nullopt;
      ymin = Clamp(ymin, V.pixelTop, V.pixelBottom);
      ymax = Clamp(ymax, V.pixelTop, V.pixelBottom);
      if (ymin != ymax) {
        N.SetTop(Wy(ymin));
        N.SetHeight(Wy(ymin) - Wy(ymax));
        changed = true;
      }
      break;
    // Pan, none and the autoscale ids yield nothing here.
    default: break;
  }
  if (!changed) return std::nullopt;
  return N;
}

plot_viewport_t PanView(const plot_viewport_t& V, wxPoint from, wxPoint to) {
  plot_viewport_t N = V;
  // A view typed in edge by edge keeps its far edges; a pan must move them
  // along instead of stretching the view.
  N.keepRight = false;
  N.keepBottom = false;
  // Dragging 10 pixels to the right with xPerPixel 0.5 lowers left by 5, so the content follows
  // the mouse. Rows are handled the same way through negYPerPixel.
  N.SetLeft(V.left + (from.x - to.x) * V.xPerPixel);
  N.SetTop(V.top + (from.y - to.y) * V.negYPerPixel);
  return N;
}
