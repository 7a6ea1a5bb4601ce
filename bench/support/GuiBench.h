// What the benchmarks that open windows share: timing a repeated step, and
// running the measurement inside a wx application without an event loop of
// its own (the benchmark drives what it needs).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include <wx/app.h>
#include <wx/init.h>

namespace jex::bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

struct Figures {
  double median, worst;  // milliseconds
};

// Runs `body` `repeats` times (at least once) and returns the median and the worst time.
template <typename Body>
Figures Measure(int repeats, Body body) {
  std::vector<double> times;
  for (int r = 0; r < std::max(repeats, 1); ++r) {
    auto start = Clock::now();
    body();
    times.push_back(Milliseconds(start));
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back()};
}

// Starts wx, calls run(quick) with quick set by a "--quick" argument, and
// returns its result; 1 when wx cannot start (no display).
template <typename Run>
int RunGuiBenchmark(int argc, char** argv, Run run) {
  class BenchApp : public wxApp {
   public:
    bool OnInit() override { return true; }
  };
  bool quick = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot initialise wx (is DISPLAY set?)\n");
    return 1;
  }
  int rc = run(quick);
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}

}  // namespace jex::bench
