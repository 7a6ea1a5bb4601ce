#include "plot/plot2d/ComplexPlottableLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <wx/dc.h>
#include <wx/filedlg.h>
#include <wx/graphics.h>
#include <wx/menu.h>

#include "platform/modal/ModalSeam.h"
#include "plot/plot2d/AliasedDrawing.h"
#include "plot/plot2d/PlotterWindow.h"
#include "plot/plot2d/PolygonMarker.h"

ComplexPlottableLine::ComplexPlottableLine() {
  auto* menu = new wxMenu;
  saveItem_ = menu->Append(ID_SAVE_CSV, "Save CSV", "Save currently displayed values as CSV");
  showLinesItem_ = menu->Append(ID_SHOW_LINES, "Show Lines", "Show connecting lines of the points.");
  showPointsItem_ = menu->Append(ID_SHOW_POINTS, "Show Points", "Show points that make up the line.");
  SetContextMenu(menu);
  drawsWithPen_ = true;
  fillsWithBrush_ = true;
  autoscale_ = true;
  colour_ = *wxBLACK;
  pen_ = *wxBLACK_PEN;
  brush_ = *wxBLACK_BRUSH;
  ShowLines(true);
  ShowPoints(false);
  SetPolygonSides(4);
  SetMaxPoints(2000);
}

ComplexPlottableLine::~ComplexPlottableLine() = default;

template <class Fn>
void ComplexPlottableLine::ForEachPointLocked(Fn&& fn) {
  ForEachPointLocked(0, std::numeric_limits<uint32_t>::max(), std::forward<Fn>(fn));
}

template <class Fn>
void ComplexPlottableLine::ForEachPointLocked(uint32_t begin, uint32_t end, Fn&& fn) {
  xValues_.MakeContiguous();
  yValues_.MakeContiguous();
  uint32_t n = std::min({xValues_.GetCount(), yValues_.GetCount(), end});
  const complex_t* xs = xValues_.Data();
  const complex_t* ys = yValues_.Data();
  if (!xs || !ys) return;
  for (uint32_t i = begin; i < n; ++i) fn(xs[i].re, ys[i].re);
}

std::pair<uint32_t, uint32_t> ComplexPlottableLine::PointsToDrawLocked(const plot_viewport_t& view) {
  xValues_.MakeContiguous();
  yValues_.MakeContiguous();
  const uint32_t n = std::min(xValues_.GetCount(), yValues_.GetCount());
  // Two pixels wider: points just outside round into the edge columns.
  const double margin = 2 * std::fabs(view.xPerPixel);
  const double lo = std::min(view.left, view.right) - margin, hi = std::max(view.left, view.right) + margin;
  if (!viewSearch_.load() || !xGrows_ || n == 0 || !(lo <= hi)) return {0, n};
  const complex_t* xs = xValues_.Data();
  const complex_t* ys = yValues_.Data();
  uint32_t first = static_cast<uint32_t>(
      std::lower_bound(xs, xs + n, lo, [](const complex_t& p, double v) { return p.re < v; }) - xs);
  uint32_t end = static_cast<uint32_t>(
      std::upper_bound(xs, xs + n, hi, [](double v, const complex_t& p) { return v < p.re; }) - xs);
  // One point beyond each edge, so that the lines into and out of the view
  // are drawn; past a gap at an edge to the point beside it, so that the
  // gap's circle is drawn as with the whole line.
  if (first > 0) --first;
  while (first > 0 && std::isnan(ys[first].re)) --first;
  if (end < n) ++end;
  while (end < n && std::isnan(ys[end - 1].re)) ++end;
  return {first, end};
}

bool ComplexPlottableLine::XOnlyGrows() const {
  cpMutexLocker lock(mutex_);
  return xGrows_;
}

void ComplexPlottableLine::AddPoint(double x, double y) {
  cpMutexLocker lock(mutex_);
  if (xGrows_) {
    const uint32_t count = xValues_.GetCount();
    // NaN is not ordered: such a line keeps the plain path.
    if (std::isnan(x) || (count > 0 && !(x >= xValues_.Get(count - 1).re))) xGrows_ = false;
  }
  xValues_.Append({x, 0});
  yValues_.Append({y, 0});
  if (xValues_.GetCount() > limit_) {
    if (restartAtLimit_ && limit_ > 0) {
      xValues_.Clear();
      yValues_.Clear();
      xValues_.Append({x, 0});
      yValues_.Append({y, 0});
      xGrows_ = !std::isnan(x);
    } else {
      DropOldestLocked(limit_);
    }
  }
  changed_.store(true);
}

void ComplexPlottableLine::Clear() {
  cpMutexLocker lock(mutex_);
  xValues_.Clear();
  yValues_.Clear();
  xGrows_ = true;
  changed_.store(true);
}

void ComplexPlottableLine::SetMaxPoints(unsigned n) {
  cpMutexLocker lock(mutex_);
  limit_ = n;
  if (xValues_.GetCount() > n) {
    DropOldestLocked(n);
  } else {
    // Room for the whole line up front, so that appends at the sample rate
    // do not grow the arrays; an absurd limit is not reserved.
    uint32_t room = std::min<uint32_t>(n, kMaxReservedPoints) + 10;
    xValues_.GetStore().reserve(room);
    yValues_.GetStore().reserve(room);
  }
  changed_.store(true);
}

unsigned ComplexPlottableLine::GetMaxPoints() const {
  cpMutexLocker lock(mutex_);
  return limit_;
}

void ComplexPlottableLine::SetRestartAtLimit(bool restart) {
  cpMutexLocker lock(mutex_);
  restartAtLimit_ = restart;
}

void ComplexPlottableLine::DropOldestLocked(uint32_t keep) {
  // Popping the head of a ring moves no data.
  while (xValues_.GetCount() > keep) xValues_.PopFront();
  while (yValues_.GetCount() > keep) yValues_.PopFront();
}

size_t ComplexPlottableLine::GetCount() const {
  cpMutexLocker lock(mutex_);
  return std::min(xValues_.GetCount(), yValues_.GetCount());
}

std::vector<PlotPoint> ComplexPlottableLine::GetPoints() {
  std::vector<PlotPoint> copy;
  cpMutexLocker lock(mutex_);
  ForEachPointLocked([&](double x, double y) { copy.push_back({x, y}); });
  return copy;
}

void ComplexPlottableLine::ShowLines(bool show) {
  showLines_ = show;
  changed_.store(true);
  if (showLinesItem_) showLinesItem_->SetItemLabel(show ? "Hide Lines" : "Show Lines");
}

void ComplexPlottableLine::ShowPoints(bool show) {
  showPoints_ = show;
  if (showPointsItem_) showPointsItem_->SetItemLabel(show ? "Hide Points" : "Show Points");
}

void ComplexPlottableLine::SetPointStyle(int style) {
  pointStyle_ = style;
  if (style == 2) SetPolygonSides(3);
  if (style == 3) SetPolygonSides(4);
  changed_.store(true);
}

void ComplexPlottableLine::SetPolygonSides(unsigned sides) {
  if (sides > 8) return;
  polygonSides_ = static_cast<int>(sides);
  RebuildPolygon();
  changed_.store(true);
}

void ComplexPlottableLine::RebuildPolygon() { polygon_ = RegularPolygonVertices(polygonSides_, markerSize_); }

namespace {

// A dense segment's column spans. With a plain one-pixel pen on a context
// that draws through a graphics context, they are filled as one path of
// one-pixel-wide rectangles on whole pixels, the column's rows from top to
// bottom: a stroke a span costs several times the drawing on a wide plot,
// and the rectangles' edges never fall on a pixel's centre, so each covers
// exactly its rows (stroked spans' ends rounded a row either way).
void DrawColumnSpans(wxDC& dc, size_t start, size_t end, const LineDrawPlan& plan) {
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  const wxPen& pen = dc.GetPen();
  if (!gc || pen.GetWidth() > 1 || pen.GetStyle() != wxPENSTYLE_SOLID) {
    plan.ForEachColumnSpan(start, end, [&dc](int x, int top, int bottom) { dc.DrawLine(x, top, x, bottom + 1); });
    return;
  }
  wxGraphicsPath path = gc->CreatePath();
  plan.ForEachColumnSpan(start, end,
                         [&path](int x, int top, int bottom) { path.AddRectangle(x, top, 1, bottom - top + 1); });
  gc->SetBrush(wxBrush(pen.GetColour()));
  gc->FillPath(path);
  gc->SetBrush(dc.GetBrush());
}

}  // namespace

void ComplexPlottableLine::Draw(wxDC& dc, plot_viewport_t& view) {
  AliasedDrawing aliased(dc);
  dc.SetPen(pen_);
  dc.SetBrush(brush_);
  {
    // Only the mapping to pixels holds the lock, so the device thread never
    // waits for the drawing itself.
    cpMutexLocker lock(mutex_);
    LineDrawPlanner planner(view, plan_);
    const auto [begin, end] = PointsToDrawLocked(view);
    ForEachPointLocked(begin, end, [&](double x, double y) { planner.Add(x, y); });
    planner.Finish();
  }
  size_t start = 0;
  for (size_t s = 0; s < plan_.segmentEnds.size(); ++s) {
    const size_t end = plan_.segmentEnds[s];
    const size_t n = end - start;
    if (plan_.segmentDense[s])
      DrawColumnSpans(dc, start, end, plan_);
    else if (n == 1)
      dc.DrawLine(plan_.points[start], plan_.points[start]);
    else
      dc.DrawLines(static_cast<int>(n), &plan_.points[start]);
    start = end;
  }
  for (const wxPoint& p : plan_.gapMarks) dc.DrawEllipse(p.x - 2, p.y - 2, 4, 4);
}

plot_bounds_t ComplexPlottableLine::GetBounds() {
  // NaN marks a gap and an infinite value cannot be shown: only finite
  // values count. A line without any gives zeros.
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  {
    cpMutexLocker lock(mutex_);
    ForEachPointLocked([&](double x, double y) {
      if (std::isfinite(x)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
      if (std::isfinite(y)) {
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
    });
  }
  plot_bounds_t b;
  if (minX <= maxX) {
    b.left = minX;
    b.right = maxX;
  }
  if (minY <= maxY) {
    b.bottom = minY;
    b.top = maxY;
  }
  bounds_ = b;
  return b;
}

void ComplexPlottableLine::DrawCached(wxDC& dc, plot_viewport_t& view) {
  AliasedDrawing aliased(dc);
  dc.SetPen(pen_);
  dc.SetBrush(brush_);
  if (view != lastViewport_ || changed_.load()) {
    lastViewport_ = view;
    changed_.store(false);
    segments_.clear();
    segments_.emplace_back();
    cpMutexLocker lock(mutex_);
    ForEachPointLocked([&](double x, double y) {
      if (std::isnan(x) || std::isnan(y))
        segments_.emplace_back();
      else
        segments_.back().emplace_back(view.XToPixel(x), view.YToPixel(y));
    });
  }
  for (const auto& segment : segments_) {
    if (showLines_) {
      if (segment.size() == 1)
        dc.DrawEllipse(segment[0].x - 2, segment[0].y - 2, 4, 4);
      else if (segment.size() > 1)
        dc.DrawLines(static_cast<int>(segment.size()), segment.data());
    }
    if (!showPoints_) continue;
    const int s = markerSize_;
    for (const wxPoint& p : segment) {
      if (p.x <= 0 || p.y <= 0) continue;
      switch (pointStyle_) {
        case 0: dc.DrawPoint(p); break;
        case 1: dc.DrawEllipse(p.x - s, p.y - s, 2 * s, 2 * s); break;
        case 2:
        case 3:
        case 4:
          if (!polygon_.empty())
            dc.DrawPolygon(static_cast<int>(polygon_.size()), polygon_.data(), p.x, p.y, wxODDEVEN_RULE);
          break;
        case 5:
          if (icon_.IsOk()) dc.DrawIcon(icon_, p.x - icon_.GetWidth() / 2, p.y - icon_.GetHeight() / 2);
          break;
        default: break;
      }
    }
  }
}

void ComplexPlottableLine::OnMenuCommand(wxCommandEvent& event) {
  switch (event.GetId()) {
    case ID_SAVE_CSV: SaveCsv(); return;
    case ID_SHOW_POINTS: ShowPoints(!showPoints_); break;
    case ID_SHOW_LINES: ShowLines(!showLines_); break;
    default: return;
  }
  if (owner_) owner_->Update();
}

void ComplexPlottableLine::SaveCsv() {
  // The toolkit's own overwrite prompt would replace on Return: ours keeps the file.
  wxString path = jex::modal::FileSelector("Save Data CSV", "", "data.csv", "*.csv", "*.csv", wxFD_SAVE, nullptr);
  if (path.empty() || !jex::modal::AskToReplaceFile(path, nullptr)) return;
  SaveCsvTo(path);
}

bool ComplexPlottableLine::SaveCsvTo(const wxString& path) {
  std::FILE* file = std::fopen(path.fn_str(), "w");
  if (!file) {
    jex::modal::MessageBox("Error opening file", "Message", wxOK);
    return false;
  }
  // Formatted without the C locale's help: "%e" with a point, whatever
  // LC_NUMERIC says, and two exponent digits at least.
  auto write = [](double v, char* buf, char* end) {
    auto r = std::to_chars(buf, end, v, std::chars_format::scientific, 6);
    return r.ptr;
  };
  bool ok = true;
  std::vector<PlotPoint> points = GetPoints();
  char line[128];
  for (const auto& p : points) {
    char* end = write(p.x, line, line + 60);
    *end++ = ',';
    *end++ = ' ';
    end = write(p.y, end, end + 60);
    *end++ = '\n';
    size_t length = static_cast<size_t>(end - line);
    if (std::fwrite(line, 1, length, file) != length) {
      ok = false;
      break;
    }
  }
  if (std::fflush(file) != 0) ok = false;
  if (std::fclose(file) != 0) ok = false;
  if (!ok) jex::modal::MessageBox("Error writing file " + path, "Message", wxOK | wxICON_ERROR);
  return ok;
}
