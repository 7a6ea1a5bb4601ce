// Start-up of the application to its first painted window, and the memory,
// processor time and main-loop wake-ups of the idle main window. Each measurement is a fresh process of this
// program (the application object itself, under another entry point), so
// that loading the program and starting the toolkit count as they do for the
// user; the first run warms the caches and is not counted. A last run shows
// each view a user meets in turn (every page and sub-page, the rule editor
// with a rule and then a baseline, the New Experiment dialog on each of its
// pages, the playback dialog) and measures the idle window in each.
//
//   bench_app [--quick]
//
// Prints "name: value unit" lines. Needs a display (the tests give it Xvfb).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glib.h>
#include <sys/resource.h>

#include <wx/timer.h>

#include "app/gui/SleepDepApp.h"
#include "app/gui/SleepDepFrame.h"
#include "app/gui/WindowViews.h"

namespace {

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t ProcessCpuNs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ns = [](const timeval& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_usec * 1000; };
  return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// Every time the main loop's poll returns, the loop woke up (a poll with a
// zero time-out only looks and does not sleep: not a wake-up).
int64_t wakeUps = 0;
GPollFunc toolkitPoll = nullptr;
gint CountingPoll(GPollFD* fds, guint count, gint timeout) {
  const gint ready = toolkitPoll(fds, count, timeout);
  if (timeout != 0) ++wakeUps;
  return ready;
}

long ResidentKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// ---------------------------------------------------------------- one run

// The application as the user starts it, noting when its window is first
// painted and how much memory it holds once idle; then it closes itself.
class MeasuredApp : public SleepDep_wxApp {
 public:
  bool OnInit() override {
    idleMs_ = std::getenv("BENCH_APP_IDLE_MS") ? std::atoi(std::getenv("BENCH_APP_IDLE_MS")) : 2000;
    const int64_t start = MonotonicNs();
    std::printf("init_ns %lld\n", static_cast<long long>(start));
    if (!SleepDep_wxApp::OnInit()) return false;
    std::printf("construction_ns %lld\n", static_cast<long long>(MonotonicNs() - start));
    return true;
  }
  // The application sees every event first.
  int FilterEvent(wxEvent& event) override {
    if (!painted_ && event.GetEventType() == wxEVT_PAINT) {
      painted_ = true;
      std::printf("first_paint_ns %lld\n", static_cast<long long>(MonotonicNs()));
      // The process's own CPU until then: what the start costs apart from the machine's load.
      std::printf("first_paint_cpu_ns %lld\n", static_cast<long long>(ProcessCpuNs()));
      // What start-up left to do (late layouts, first frames) settles first.
      CallAfter([this] { idle_.StartOnce(kSettleMs); });
    }
    return Event_Skip;
  }

 private:
  static constexpr int kSettleMs = 1000;

  // Measures the idle window from now for idleMs_, then calls `done` with
  // its wake-ups a second and the share of a core it used.
  void MeasureIdle(std::function<void(double, double)> done) {
    if (!toolkitPoll) {
      toolkitPoll = g_main_context_get_poll_func(nullptr);
      g_main_context_set_poll_func(nullptr, CountingPoll);
    }
    wakeUps = 0;
    cpuStart_ = ProcessCpuNs();
    wallStart_ = MonotonicNs();
    next_ = [this, done = std::move(done)] {
      const int64_t wall = MonotonicNs() - wallStart_;
      const int64_t cpu = ProcessCpuNs() - cpuStart_;
      // The timer that ends the measurement woke the loop once itself.
      done(std::max<int64_t>(0, wakeUps - 1) * 1e9 / wall, 100.0 * cpu / wall);
    };
    idle_.StartOnce(idleMs_);
  }

  void OnTimer(wxTimerEvent&) {
    if (next_) {
      auto next = std::move(next_);
      next_ = nullptr;
      next();
      return;
    }
    MeasureIdle([this](double wakeUpsPerS, double cpuPercent) {
      std::printf("idle_wakeups_per_s %.3f\n", wakeUpsPerS);
      std::printf("idle_cpu_percent %.4f\n", cpuPercent);
      std::printf("idle_rss_kib %ld\n", ResidentKib());
      std::fflush(stdout);
      if (std::getenv("BENCH_APP_VIEWS")) {
        auto* frame = dynamic_cast<SleepDep_wxFrame*>(GetTopWindow());
        const char* home = std::getenv("JEX_HOME_PATH");
        if (frame && home) views_ = windowviews::MainWindowViews(frame, std::string(home) + "/rest.edf");
        std::printf("view_count %zu\n", views_.size());
      }
      ShowNextView();
    });
  }

  // Each view is shown, left to settle, and measured; then the next.
  void ShowNextView() {
    if (view_ >= views_.size()) {
      if (shown_ && shown_ != GetTopWindow()) shown_->Hide();
      if (wxWindow* top = GetTopWindow()) top->Close(true);
      return;
    }
    shown_ = views_[view_].show();
    if (!shown_) {
      std::printf("view_failed %s\n", views_[view_].name.c_str());
      ++view_;
      CallAfter([this] { ShowNextView(); });
      return;
    }
    next_ = [this] {
      MeasureIdle([this](double wakeUpsPerS, double cpuPercent) {
        std::printf("view %s %.3f %.4f\n", views_[view_].name.c_str(), wakeUpsPerS, cpuPercent);
        std::fflush(stdout);
        ++view_;
        ShowNextView();
      });
    };
    idle_.StartOnce(kSettleMs);
  }

  bool painted_ = false;
  int64_t cpuStart_ = 0;
  int64_t wallStart_ = 0;
  int idleMs_ = 2000;
  std::function<void()> next_;
  std::vector<windowviews::View> views_;
  size_t view_ = 0;
  wxWindow* shown_ = nullptr;
  wxTimer idle_{this};
  bool bound_ = [this] {
    Bind(wxEVT_TIMER, &MeasuredApp::OnTimer, this);
    return true;
  }();
};

// ---------------------------------------------------------------- the runs

struct Run {
  double firstPaintMs = -1;
  double constructionMs = -1;
  double loadMs = -1;
  double firstPaintCpuMs = -1;
  double rssMib = -1;
  double wakeUpsPerS = -1;
  double cpuPercent = -1;
};

// The idle figures of one view: wake-ups a second and the share of a core.
struct ViewFigures {
  std::string name;
  double wakeUpsPerS = -1;
  double cpuPercent = -1;
};

bool RunOnce(const std::string& self, Run* run, std::vector<ViewFigures>* views = nullptr, size_t* viewCount = nullptr) {
  const int64_t start = MonotonicNs();
  const std::string command = (views ? "BENCH_APP_VIEWS=1 '" : "'") + self + "' --child";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return false;
  char line[256];
  while (std::fgets(line, sizeof line, child)) {
    long long value = 0;
    if (std::sscanf(line, "first_paint_ns %lld", &value) == 1) run->firstPaintMs = (value - start) / 1e6;
    if (std::sscanf(line, "construction_ns %lld", &value) == 1) run->constructionMs = value / 1e6;
    if (std::sscanf(line, "first_paint_cpu_ns %lld", &value) == 1) run->firstPaintCpuMs = value / 1e6;
    if (std::sscanf(line, "init_ns %lld", &value) == 1) run->loadMs = (value - start) / 1e6;
    if (std::sscanf(line, "idle_rss_kib %lld", &value) == 1) run->rssMib = value / 1024.0;
    double figure = 0;
    if (std::sscanf(line, "idle_wakeups_per_s %lf", &figure) == 1) run->wakeUpsPerS = figure;
    if (std::sscanf(line, "idle_cpu_percent %lf", &figure) == 1) run->cpuPercent = figure;
    char name[128];
    ViewFigures view;
    if (viewCount && std::sscanf(line, "view_count %zu", viewCount) == 1) continue;
    if (views && std::sscanf(line, "view %127s %lf %lf", name, &view.wakeUpsPerS, &view.cpuPercent) == 3) {
      view.name = name;
      views->push_back(view);
    }
    if (std::sscanf(line, "view_failed %127s", name) == 1) std::fprintf(stderr, "the view %s could not be shown\n", name);
  }
  const int status = pclose(child);
  return status == 0 && run->firstPaintMs >= 0 && run->rssMib >= 0 && run->wakeUpsPerS >= 0 && run->cpuPercent >= 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(MeasuredApp);

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return wxEntry(argc, argv);

  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  // Home folder, log and preferences of the runs go to a folder of their own.
  char folder[] = "/tmp/bench_app_XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("mkdtemp");
    return 1;
  }
  setenv("JEX_HOME_PATH", folder, 1);
  setenv("BENCH_APP_IDLE_MS", quick ? "300" : "5000", 1);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

  const int runs = quick ? 1 : 7;
  std::vector<double> paint, paintCpu, load, construction, rss, wakeUps, cpu;
  for (int r = 0; r <= runs; ++r) {
    Run run;
    if (!RunOnce(self, &run)) {
      std::fprintf(stderr, "run %d of the application failed\n", r);
      std::filesystem::remove_all(folder);
      return 1;
    }
    if (r == 0) continue;  // warms the caches
    paint.push_back(run.firstPaintMs);
    paintCpu.push_back(run.firstPaintCpuMs);
    load.push_back(run.loadMs);
    construction.push_back(run.constructionMs);
    rss.push_back(run.rssMib);
    wakeUps.push_back(run.wakeUpsPerS);
    cpu.push_back(run.cpuPercent);
  }
  // The views, once each, in a run of their own.
  Run viewsRun;
  std::vector<ViewFigures> views;
  size_t viewCount = 0;
  const bool viewsMeasured = RunOnce(self, &viewsRun, &views, &viewCount) && viewCount > 0 && views.size() == viewCount;
  std::filesystem::remove_all(folder);
  if (!viewsMeasured) {
    std::fprintf(stderr, "the run through the views failed (%zu of %zu measured)\n", views.size(), viewCount);
    return 1;
  }
  std::printf("app_startup_to_first_paint_median: %.1f ms (goal < 1000)\n", Median(paint));
  std::printf("app_startup_to_first_paint_worst: %.1f ms\n", *std::max_element(paint.begin(), paint.end()));
  std::printf("app_startup_cpu_to_first_paint_median: %.1f ms\n", Median(paintCpu));
  std::printf("app_load_and_toolkit_start_median: %.1f ms\n", Median(load));
  std::printf("app_services_and_frame_construction_median: %.1f ms\n", Median(construction));
  std::printf("app_idle_frame_resident_memory: %.1f MiB\n", Median(rss));
  std::printf("app_idle_frame_wakeups_median: %.2f per s (goal <= 5)\n", Median(wakeUps));
  std::printf("app_idle_frame_cpu_median: %.3f %% of a core (goal <= 0.5)\n", Median(cpu));
  for (const ViewFigures& view : views) {
    std::printf("app_idle_%s_cpu: %.3f %% of a core (goal <= 0.5)\n", view.name.c_str(), view.cpuPercent);
    std::printf("app_idle_%s_wakeups: %.2f per s (goal <= 5)\n", view.name.c_str(), view.wakeUpsPerS);
  }
  return 0;
}
