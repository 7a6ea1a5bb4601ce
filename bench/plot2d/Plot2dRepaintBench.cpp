// Repaint of the live data plot: three lines of 20,000 points each (2000 Hz
// for 10 s), the grid and the overlays drawn into a memory DC, as the 500 ms
// timer has the plot do; plus the cost of one AddPoint on the device thread.
// Prints "name: value unit" lines; --quick runs a short smoke pass.
#include <cmath>
#include <cstdio>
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

int Run(bool quick) {
  const int kPoints = 20000;   // 2000 Hz x 10 s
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
  plot->RemovePlottable(&zero);
  plot->RemovePlottable(&ttl);
  frame->Destroy();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return jex::bench::RunGuiBenchmark(argc, argv, Run); }
