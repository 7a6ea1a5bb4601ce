// Repaint of the live data plot: three lines of 20,000 points each (2000 Hz
// for 10 s), the grid and the overlays drawn into a memory DC, as the 500 ms
// timer has the plot do; plus the cost of one AddPoint on the device thread.
// Then the repaint zoomed in: the whole line, a tenth and a hundredth of it
// in view, for lines of 20,000 and 600,000 points (300 s at 2000 Hz), with
// every point mapped ("before") and with only the points in view ("after"),
// side by side in one run; these in the process's CPU time, which other
// work on the machine disturbs little.
// Prints "name: value unit" lines; --quick runs a short smoke pass.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "plot/plot2d/ComplexPlottableLine.h"
#include "plot/plot2d/DefaultPlotter.h"
#include "plot/plot2d/PlottableAnnotations.h"
#include "plot/plot2d/PlotterWindow.h"
#include "support/GuiBench.h"

namespace {

using jex::bench::Clock;
using jex::bench::Figures;
using jex::bench::Measure;
using jex::bench::Milliseconds;

double ProcessCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The median CPU time of the body.
template <typename Body>
double MeasureCpu(int repeats, Body body) {
  std::vector<double> times;
  for (int r = 0; r < repeats; ++r) {
    const double start = ProcessCpuMilliseconds();
    body();
    times.push_back(ProcessCpuMilliseconds() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

int Run(bool quick) {
  const int kPoints = 20000;  // 2000 Hz x 10 s
  const int repeats = quick ? 3 : 50;
  const wxSize plotSize(1200, 300);  // one of the frame's three plots, maximised

  auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1300, 400));
  auto* plot = new DefaultPlotter(frame);
  plot->ShowXAxis(false);
  plot->ShowGrid(true);
  frame->Show();

  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 40.0);
  ComplexPlottableLine lines[3];
  for (int c = 0; c < 3; ++c) {
    lines[c].SetMaxPoints(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      double t = i / 2000.0;
      lines[c].AddPoint(t, 150 * std::sin(t * (7 + c)) + noise(random));
    }
    plot->AddPlottable(&lines[c]);
  }
  PlottableAnnotations zero, ttl;
  zero.SetMarkerStyle(4);
  zero.SetOrientation(wxHORIZONTAL);
  zero.AddAnnotation(0, 0, "");
  ttl.SetMarkerStyle(4);
  ttl.SetLabelPosition(wxBOTTOM);
  ttl.AddAnnotation(2.5, 0, "TTL In = 1");
  ttl.AddAnnotation(7.5, 0, "TTL In = 0");
  plot->AddPlottable(&zero);
  plot->AddPlottable(&ttl);

  PlotterWindow* window = plot->GetPlotterWindow();
  plot_viewport_t view;
  view.Set(400, 0, 800, 10, 0, 0, plotSize.y, plotSize.x);
  window->SetViewport(view);

  wxBitmap buffer(plotSize.x, plotSize.y);
  wxMemoryDC dc(buffer);
  dc.SetBackground(*wxWHITE_BRUSH);

  // The plot area's own repaint: clear the buffer, draw every object.
  Figures repaint = Measure(repeats, [&] {
    dc.Clear();
    window->DrawPlottables(dc);
  });
  // The whole picture with the y axis, as the JPG export draws it.
  wxBitmap picture(plotSize.x + DefaultPlotter::kYAxisWidth, plotSize.y);
  wxMemoryDC pictureDC(picture);
  pictureDC.SetBackground(*wxWHITE_BRUSH);
  Figures render = Measure(quick ? 2 : 20, [&] {
    pictureDC.Clear();
    plot->RenderTo(pictureDC, picture.GetWidth(), picture.GetHeight());
  });

  // AddPoint at the limit: append and drop the oldest, as each sample does.
  const int adds = quick ? 100000 : 2000000;
  auto start = Clock::now();
  for (int i = 0; i < adds; ++i) lines[0].AddPoint(i * 0.0005, i & 255);
  double addNs = Milliseconds(start) * 1e6 / adds;

  std::printf("plot2d_repaint_3x20000_median: %.2f ms\n", repaint.median);
  std::printf("plot2d_repaint_3x20000_worst: %.2f ms\n", repaint.worst);
  std::printf("plot2d_render_with_axis_median: %.2f ms\n", render.median);
  std::printf("plot2d_add_point: %.1f ns\n", addNs);
  std::fflush(stdout);

  for (auto& line : lines) plot->RemovePlottable(&line);

  // Zoomed in: the lines only, as the plot area draws them.
  for (int points : {20000, 600000}) {
    if (quick && points > 20000) continue;
    ComplexPlottableLine zoomLines[3];
    for (int c = 0; c < 3; ++c) {
      zoomLines[c].SetMaxPoints(static_cast<unsigned>(points));
      for (int i = 0; i < points; ++i) {
        const double t = i / 2000.0;
        zoomLines[c].AddPoint(t, 150 * std::sin(t * (7 + c)) + noise(random));
      }
    }
    const double span = points / 2000.0;
    for (int share : {1, 10, 100}) {
      const double width = span / share;
      plot_viewport_t zoom;
      zoom.Set(400, span / 2 - width / 2, 800, width, 0, 0, plotSize.y, plotSize.x);
      for (bool search : {false, true}) {
        for (auto& line : zoomLines) line.SetViewSearch(search);
        const double median = MeasureCpu(quick ? 2 : (points > 20000 && !search ? 5 : 20), [&] {
          dc.Clear();
          for (auto& line : zoomLines) {
            plot_viewport_t lineView = zoom;
            line.Draw(dc, lineView);
          }
        });
        std::printf("plot2d_repaint_3x%d_1_of_%d_%s: %.2f ms\n", points, share, search ? "after" : "before", median);
      }
    }
  }
  std::fflush(stdout);
  plot->RemovePlottable(&zero);
  plot->RemovePlottable(&ttl);
  frame->Destroy();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return jex::bench::RunGuiBenchmark(argc, argv, Run); }
