// The data line of the 2-D plot: a poly-line through (x, y) points that the
// device thread appends to while the GUI thread draws it.
#pragma once

#include <atomic>
#include <vector>
#include <wx/gdicmn.h>
#include <wx/icon.h>
#include <wx/string.h>

#include "core/dsp/ComplexArray.h"
#include "core/util/cpMutex.h"
#include "plot/plot2d/LineDrawPlan.h"
#include "plot/plot2d/PlottableObject.h"

class wxMenuItem;

struct PlotPoint {
  double x;
  double y;
  bool operator==(const PlotPoint&) const = default;
};

class ComplexPlottableLine : public PlottableObject {
 public:
  // Context-menu command ids.
  enum { ID_SAVE_CSV = 4, ID_SHOW_POINTS = 5, ID_SHOW_LINES = 6 };

  ComplexPlottableLine();
  ~ComplexPlottableLine() override;

  // Any thread. Keeps the newest `limit` points (see SetMaxPoints).
  void AddPoint(double x, double y);
  void Clear();
  // Keeps at most the newest n points from now on (2000 at construction).
  void SetMaxPoints(unsigned n);
  unsigned GetMaxPoints() const;
  size_t GetCount() const;
  // Limits above this are kept but not reserved up front.
  static constexpr uint32_t kMaxReservedPoints = 1u << 20;
  // A copy of the points, oldest first.
  std::vector<PlotPoint> GetPoints();

  void ShowLines(bool show);
  void ShowPoints(bool show);
  bool AreLinesShown() const { return showLines_; }
  bool ArePointsShown() const { return showPoints_; }
  // 0 pixel, 1 circle, 2 triangle, 3 square, 4 polygon, 5 icon.
  void SetPointStyle(int style);
  void SetPolygonSides(unsigned sides);  // up to 8; larger is ignored
  void SetIcon(const wxIcon& icon) { icon_ = icon; }
  void SetRestartAtLimit(bool restart);

  // Draws the poly-line, broken at NaN points, whose neighbours get small
  // circles. The point markers and show flags are for DrawCached. A line
  // whose x values only grow (every live plot) draws only the points in
  // view and one on each side, found by binary search.
  void Draw(wxDC& dc, plot_viewport_t& view) override;
  // On by default; off, every line maps every point (benchmarks compare).
  void SetViewSearch(bool on) { viewSearch_.store(on); }
  // True while every x value is a number not below the one before.
  bool XOnlyGrows() const;
  plot_bounds_t GetBounds() override;
  // Draws from cached pixel segments, with the show flags and point markers.
  virtual void DrawCached(wxDC& dc, plot_viewport_t& view);

  void OnMenuCommand(wxCommandEvent& event) override;

  // Asks for a file name and writes the points there ("%e, %e" a line).
  void SaveCsv();
  // Writes the points to the file; on failure the user is told and false returned.
  bool SaveCsvTo(const wxString& path);

 private:
  void RebuildPolygon();
  // Calls fn(x, y) for every point, oldest first; the caller holds the mutex.
  template <class Fn>
  void ForEachPointLocked(Fn&& fn);
  // The same for the points [begin, end).
  template <class Fn>
  void ForEachPointLocked(uint32_t begin, uint32_t end, Fn&& fn);
  // The points Draw needs for the view (caller holds the mutex): all of
  // them, or for a line whose x only grows those in view with their
  // neighbours.
  std::pair<uint32_t, uint32_t> PointsToDrawLocked(const plot_viewport_t& view);
  void DropOldestLocked(uint32_t keep);

  // One element a point, the value in the real part; used as rings: the
  // newest point goes in at the tail, the oldest drops off the head.
  ComplexArray xValues_;
  ComplexArray yValues_;
  bool showLines_ = true;
  bool showPoints_ = false;
  int pointStyle_ = 1;
  wxIcon icon_;
  int polygonSides_ = 4;
  std::vector<wxPoint> polygon_;
  int markerSize_ = 2;
  wxMenuItem* saveItem_ = nullptr;
  wxMenuItem* showPointsItem_ = nullptr;
  wxMenuItem* showLinesItem_ = nullptr;
  std::atomic<bool> changed_{true};
  unsigned limit_ = 0;
  mutable cpMutex mutex_;
  bool restartAtLimit_ = false;
  bool xGrows_ = true;  // under the mutex, like the points
  std::atomic<bool> viewSearch_{true};
  std::vector<std::vector<wxPoint>> segments_;  // DrawCached's pixel segments
  LineDrawPlan plan_;                           // Draw's scratch, GUI thread only
};
