// What the benchmarks that open windows share: timing a repeated step, and
// running the measurement inside a wx application without an event loop of
// its own (the benchmark drives what it needs).
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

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

// Runs the GUI thread's event loop for `seconds`, as the program's own loop
// runs: waiting for events, not polling for them.
inline void RunEvents(double seconds) {
  if (seconds <= 0) return;
  class Stop : public wxTimer {
   public:
    explicit Stop(wxGUIEventLoop& loop) : loop_(loop) {}
    void Notify() override { loop_.Exit(); }

   private:
    wxGUIEventLoop& loop_;
  };
  wxGUIEventLoop loop;
  Stop stop(loop);
  stop.StartOnce(std::max(1, static_cast<int>(seconds * 1000)));
  loop.Run();
}

// Runs the event loop until `done()` holds (checked every 10 ms), or for
// `maxSeconds`; true when it held.
template <typename Condition>
bool RunEventsUntil(Condition done, double maxSeconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(maxSeconds);
  while (!done()) {
    if (Clock::now() >= deadline) return done();
    RunEvents(0.01);
  }
  return true;
}

// The GUI thread's own CPU time so far, in milliseconds.
inline double GuiThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A 20 ms timer on the GUI thread: the longest gap between its ticks is the
// longest time the thread did nothing else. The thread's CPU time within
// that gap tells its own work from waiting (a lock, or a busy machine).
class Heartbeat : public wxEvtHandler {
 public:
  Heartbeat() : timer_(this) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      const auto now = Clock::now();
      const double cpu = GuiThreadCpuMs();
      const double gap = std::chrono::duration<double, std::milli>(now - last_).count();
      if (started_ && gap > longest_) {
        longest_ = gap;
        longestCpu_ = cpu - lastCpu_;
      }
      last_ = now;
      lastCpu_ = cpu;
      started_ = true;
    });
    timer_.Start(20);
  }
  double Longest() const { return longest_; }
  double LongestCpu() const { return longestCpu_; }

 private:
  wxTimer timer_;
  Clock::time_point last_;
  double lastCpu_ = 0;
  bool started_ = false;
  double longest_ = 0;
  double longestCpu_ = 0;
};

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
