// Starting and ending an experiment in the main window: the GUI thread's
// longest gap (between two ticks of a 20 ms timer on it) from OK until the
// first epoch runs (its first samples drawn; with a silent 5730, until the
// start is done) and from End until the file is closed, at 1, 10, 300 and
// 3600 s epochs at 400 and 2000 Hz, with a 5730 that answers and with one
// that falls silent just before (goal: under 100 ms on a quiet machine).
// Beside each, the start's or end's own time on the window's worker (the
// preparation of the epochs, the units' waits).
// Prints "name: value unit" lines; --quick runs 1 s epochs at 400 Hz only.
// Needs a display (the tests give it Xvfb).
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "app/gui/SleepDepFrame.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "platform/modal/ModalSeam.h"
#include "podsim/Emulated5730.h"
#include "support/BenchReport.h"
#include "support/GuiBench.h"

namespace {

using jex::bench::Clock;
using jex::bench::Heartbeat;
using jex::bench::Print;
using jex::bench::RunEvents;
using jex::bench::RunEventsUntil;

struct Gap {
  double wall = 0.0;  // the longest gap, ms
  double cpu = 0.0;   // the GUI thread's CPU within it, ms
  double took = 0.0;  // the start's or end's own time, ms
};

struct Course {
  Gap start, end;
  bool ok = false;
};

bool Done(SleepDep_wxFrame& frame) { return !frame.IsStartingOrEnding(); }

Course StartAndEnd(SleepDep_wxFrame& frame, double epoch, int rate, bool silent, int round) {
  Course course;
  const std::string serial = "C5730" + std::to_string(round);
  auto mouse = std::make_shared<podsim::Emulated5730>();
  auto device = podsim::AddEmulatedDevice(mouse, serial);
  const std::string path = "/tmp/jex_bench_course_" + std::to_string(getpid()) + ".edf";
  std::string error;
  ExperimentSetup setup;
  setup.acquisition = OpenAcquisitionUnit(serial, rate, &error);
  setup.filePath = path;
  setup.epochLength = epoch;
  if (!setup.acquisition) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    jex::ftdi::emulation::RemoveDevice(device);
    return course;
  }
  RunEvents(0.1);
  {
    Heartbeat beat;
    RunEvents(0.1);
    mouse->SetSilent(silent);
    const auto start = Clock::now();
    frame.StartExperiment(setup);
    RunEventsUntil([&] { return Done(frame); }, 600.0);
    course.start.took = jex::bench::Milliseconds(start);
    // The first epoch runs once its samples reach the plots.
    if (!silent) RunEventsUntil([&] { return frame.GetPlotObjects().epochLines[0].GetCount() > 0; }, 60.0);
    RunEvents(0.1);
    course.start = {beat.Longest(), beat.LongestCpu(), course.start.took};
  }
  course.ok = frame.GetEngine().IsRunning();
  RunEvents(0.3);
  {
    Heartbeat beat;
    RunEvents(0.1);
    mouse->SetSilent(silent);
    const auto start = Clock::now();
    frame.EndExperiment();
    RunEventsUntil([&] { return Done(frame) && !frame.GetEngine().GetExperimentFile().IsOpen(); }, 600.0);
    course.end.took = jex::bench::Milliseconds(start);
    RunEvents(0.1);
    course.end = {beat.Longest(), beat.LongestCpu(), course.end.took};
  }
  std::remove(path.c_str());
  jex::ftdi::emulation::RemoveDevice(device);
  return course;
}

}  // namespace

int main(int argc, char** argv) {
  return jex::bench::RunGuiBenchmark(argc, argv, [](bool quick) {
    // A message (a video or file problem) is answered at once: only the course is timed.
    jex::modal::SetMessageBoxHandler([](const wxString&, const wxString&, long, wxWindow*) { return wxOK; });
    auto* frame = new SleepDep_wxFrame();
    frame->Show();
    RunEvents(0.5);
    int round = 0;
    const std::vector<double> epochs = quick ? std::vector<double>{1} : std::vector<double>{1, 10, 300, 3600};
    const std::vector<int> rates = quick ? std::vector<int>{400} : std::vector<int>{400, 2000};
    int failed = 0;
    for (double epoch : epochs) {
      for (int rate : rates) {
        for (bool silent : {false, true}) {
          const Course course = StartAndEnd(*frame, epoch, rate, silent, round++);
          if (!course.ok) ++failed;
          const std::string name = std::to_string(static_cast<int>(epoch)) + "s_" + std::to_string(rate) + "hz_" +
                                   (silent ? "silent" : "answering");
          Print("start_" + name + "_gui_longest_gap", course.start.wall, "ms");
          Print("start_" + name + "_gui_cpu_in_gap", course.start.cpu, "ms");
          Print("start_" + name + "_time", course.start.took, "ms");
          Print("end_" + name + "_gui_longest_gap", course.end.wall, "ms");
          Print("end_" + name + "_gui_cpu_in_gap", course.end.cpu, "ms");
          Print("end_" + name + "_time", course.end.took, "ms");
        }
      }
    }
    frame->Destroy();
    RunEvents(0.2);
    if (failed) std::fprintf(stderr, "bench: %d experiments did not start\n", failed);
    return failed ? 1 : 0;
  });
}
