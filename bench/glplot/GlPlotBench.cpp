// Frame time of the OpenGL time plot on this machine's OpenGL (Mesa's
// software renderer under Xvfb in the tests) for lines of window values as
// the baseline view draws them: one day and three days of 2-second windows
// (43,200 and 129,600 points) and 1,000,000 points, the whole line and a
// zoomed hour, replayed from the line's display list. Goal: under 50 ms a
// frame at 1,000 pixels width (run with LP_NUM_THREADS=0 for one thread). Also the first frame (which compiles the list) and
// the picking pass the picker runs on every mouse move over the whole line.
// The frame of an empty plot shows the fixed cost of clearing and showing.
// Prints "name: value unit" lines; --quick runs a short smoke pass.
#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "plot/pgl/pglGLCanvas.h"
#include "plot/pgl/pglMouseTools.h"
#include "plot/pgl/pglTimePlot.h"
#include "support/GuiBench.h"

namespace {

using jex::bench::Clock;
using jex::bench::Figures;
using jex::bench::Measure;
using jex::bench::Milliseconds;

void Pump() {
  for (int i = 0; i < 50 && wxTheApp->Pending(); ++i) wxTheApp->Dispatch();
  wxTheApp->ProcessIdle();
}

// Band values of 2-second windows: wake bouts high and noisy, sleep low;
// handed over as the baseline view does, an array and the window step.
void Fill(pglGradientLine& line, int points) {
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> values(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) {
    const bool awake = std::fmod(i * 2.0, 2400.0) < 700.0;
    values[static_cast<size_t>(i)] = awake ? 38 + 6 * noise(random) : 14 + 3 * noise(random);
  }
  ComplexArray array;
  array.LoadDoubles(values.data(), static_cast<uint32_t>(values.size()));
  line.SetData(array, 2.0);
}

int Run(bool quick) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxDefaultSize);
  auto* plot = new pgl_wxTimePlot(frame);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(plot, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->SetClientSize(1200, 450);
  frame->Show();
  pgl_wxGLCanvas* canvas = plot->GetCanvas();
  for (auto start = Clock::now(); Milliseconds(start) < 5000;) {
    Pump();
    if (canvas->IsShownOnScreen() && canvas->GetViewport()->GetWidth() > 600) break;
    wxMilliSleep(5);
  }
  if (!canvas->MakeCurrent()) {
    std::fprintf(stderr, "no OpenGL context\n");
    return 1;
  }
  std::fprintf(stderr, "renderer: %s, view %d x %d pixels\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
               canvas->GetViewport()->GetWidth(), canvas->GetViewport()->GetHeight());

  auto frameNow = [&] {
    canvas->RenderNow();
    glFinish();
  };
  pglGradientLine line;
  pglMovableConstantLine threshold(pglPoint(0, 26, 2, 0));
  threshold.SetAxis(0);
  threshold.SetLineWidth(2);
  threshold.SetColor(pglColor::Red);
  pglHorizontalBand band(20, 30, -1);
  band.SetColor(pglColor(1, 0, 0, 0.25f));
  pglRenderableGroup* root = canvas->GetRootGroup();
  root->Add(&band);
  root->Add(&line);
  root->Add(&threshold);
  pgl_wxMousePicker* picker = dynamic_cast<pgl_wxMousePicker*>(canvas->GetMouseHandler());

  {
    Figures empty = Measure(quick ? 3 : 30, frameNow);
    std::printf("glplot_empty_frame_median: %.2f ms\n", empty.median);
  }
  struct Case {
    const char* name;
    int points;
  };
  std::vector<Case> cases = {{"day_43200", 43200}, {"three_days_129600", 129600}, {"million", 1000000}};
  for (const Case& c : cases) {
    const int repeats = quick ? (c.points > 100000 ? 1 : 3) : 30;
    Fill(line, c.points);
    canvas->AutoScale();
    auto start = Clock::now();
    frameNow();  // compiles the display list
    const double first = Milliseconds(start);
    Figures whole = Measure(repeats, frameNow);
    Figures pick = Measure(quick ? 2 : 10, [&] {
      if (picker) picker->PickAt(canvas->GetViewport()->GetWidth() / 2, canvas->GetViewport()->GetHeight() / 2);
    });
    const pglBox all = canvas->GetViewport()->GetBox();
    canvas->GetViewport()->SetXRange(all.min.x, all.min.x + 3600.0);  // one hour
    Figures zoomed = Measure(repeats, frameNow);
    // A view that moves every frame (panning) compiles the line every frame.
    double shift = 0;
    canvas->GetViewport()->SetXRange(all.min.x, all.max.x);
    Figures panning = Measure(repeats, [&] {
      shift += 1.0;
      canvas->GetViewport()->SetXRange(all.min.x + shift, all.max.x + shift);
      frameNow();
    });
    std::printf("glplot_%s_first_frame: %.1f ms\n", c.name, first);
    std::printf("glplot_%s_whole_frame_median: %.2f ms (goal < 50)\n", c.name, whole.median);
    std::printf("glplot_%s_whole_frame_worst: %.2f ms\n", c.name, whole.worst);
    std::printf("glplot_%s_hour_frame_median: %.2f ms (goal < 50)\n", c.name, zoomed.median);
    std::printf("glplot_%s_hour_frame_worst: %.2f ms\n", c.name, zoomed.worst);
    std::printf("glplot_%s_panning_frame_median: %.2f ms\n", c.name, panning.median);
    std::printf("glplot_%s_whole_pick_median: %.2f ms\n", c.name, pick.median);
    std::fflush(stdout);
  }
  root->Clear();
  frame->Destroy();
  Pump();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return jex::bench::RunGuiBenchmark(argc, argv, Run); }
