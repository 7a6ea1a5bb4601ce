// Video capture and playback through the video control, as the experiment
// uses it:
//   - capture of an emulated live camera (test pattern) at 640 x 480 and
//     30 frames/s into timed parts with their index, for 60 s: the process's
//     CPU, frames produced against frames written, and how far the index's
//     times drift from the frames' own time stamps at the end;
//   - playback of a 10-part recording: time from a seek into the middle of
//     another part until its picture is shown, on a quiet machine and with
//     a busy loop on every core it may use (run it pinned, as
//     `taskset -c 0,1 bench_video`, to load two cores as a busy lab PC).
// Prints "name: value unit" lines; --quick runs a short smoke pass.
#include <sched.h>
#include <time.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "platform/modal/ModalSeam.h"
#include "support/GuiBench.h"
#include "video/MultiPartIndexFile.h"
#include "video/VideoDevices.h"
#include "video/VideoFixtures.h"
#include "video/VideoPlayer.h"
#include "video/gui/GStreamerVideoCaptureCtrl.h"
#include "video/gui/VideoFrameView.h"
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of the calling thread (the GUI thread here), in milliseconds.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void Pump() {
  while (wxTheApp->Pending()) wxTheApp->Dispatch();
  wxTheApp->ProcessIdle();
  wxTheApp->ProcessPendingEvents();
}

bool PumpUntil(const std::function<bool()>& done, double seconds) {
  for (auto start = Clock::now(); SecondsSince(start) < seconds;) {
    Pump();
    if (done()) return true;
    // Wait for the next event as the program's own loop does, not a fixed sleep.
    wxEventLoopBase::GetActive()->DispatchTimeout(2);
  }
  return done();
}

void Print(const char* name, double value, const char* unit) {
  std::printf("%s: %.3f %s\n", name, value, unit);
  std::fflush(stdout);
}

int Capture(wxFrame* frame, wxVideoPreviewCapturePlayCtrl* ctrl, const std::string& folder, bool quick) {
  const double seconds = quick ? 3.0 : 60.0;
  const double interval = quick ? 1.0 : 20.0;
  VideoCaptureSettings settings;
  settings.sourceIndex = static_cast<int>(jex::video::ListVideoInputs().size()) - 1;
  settings.compressorIndex = jex::video::PreferredCompressor(jex::video::ListVideoCompressors());
  settings.fileName = folder + "/bench.avi.multi";
  settings.multipleFiles = true;
  settings.partInterval = cpHighTime(interval);
  settings.width = 640;
  settings.height = 480;
  ctrl->SetSettings(settings);

  double cpuStart = ProcessCpuSeconds();
  auto start = Clock::now();
  if (!ctrl->StartCapture()) {
    std::fprintf(stderr, "capture did not start\n");
    return 1;
  }
  PumpUntil([] { return false; }, seconds);
  jex::video::CapturePipeline::Stats stats = ctrl->GetCaptureCtrl()->GetStats();
  ctrl->Stop();
  double wall = SecondsSince(start);
  double cpu = ProcessCpuSeconds() - cpuStart;

  MultiPartIndexFile index(settings.fileName);
  double mediaSeconds = 0.0, worstPartDrift = 0.0;
  int64_t framesInFiles = 0;
  for (int i = 0; i < index.GetPartCount(); ++i) {
    std::string path;
    cpHighTime partStart, partEnd;
    if (!index.ReadPart(i, &path, &partStart, &partEnd)) break;
    jex::video::VideoFileInfo info = jex::video::DiscoverVideoFile(path);
    if (!info.ok || info.width != 640 || info.height != 480) {
      std::fprintf(stderr, "part %d unreadable or of the wrong size: %s\n", i, info.error.c_str());
      return 1;
    }
    mediaSeconds += static_cast<double>(info.durationMs) / 1000.0;
    framesInFiles += std::llround(static_cast<double>(info.durationMs) * 30.0 / 1000.0);
    worstPartDrift = std::max(worstPartDrift, std::fabs((partEnd - partStart).ToDouble() - info.durationMs / 1000.0));
  }
  // The index spans the parts and the gaps between them; the frames tell
  // their own length. At the end both must agree to within a frame.
  double indexSpan = (index.GetLastEnd() - index.GetFirstStart()).ToDouble();
  Print("capture_640x480_30fps_seconds", wall, "s");
  Print("capture_cpu_process", 100.0 * cpu / wall, "%_of_one_core");
  Print("capture_parts", index.GetPartCount(), "parts");
  Print("capture_frames_produced", static_cast<double>(stats.framesIn), "frames");
  Print("capture_frames_written", static_cast<double>(stats.framesToFile), "frames");
  Print("capture_frames_in_files", static_cast<double>(framesInFiles), "frames");
  Print("capture_frames_dropped", static_cast<double>(stats.framesIn - stats.framesToFile), "frames");
  Print("capture_index_drift_at_end", 1000.0 * std::fabs(indexSpan - mediaSeconds), "ms");
  Print("capture_index_drift_worst_part", 1000.0 * worstPartDrift, "ms");
  frame->Refresh();
  return index.GetPartCount() > 0 ? 0 : 1;
}

// A busy loop on every core this process may use, each pinned to its core,
// as a loaded lab PC or a parallel build would take them; stopped when
// destroyed.
class CpuHog {
 public:
  CpuHog() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed)) continue;
      const pid_t child = fork();
      if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the benchmark
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (child > 0) children_.push_back(child);
    }
  }
  ~CpuHog() {
    for (pid_t child : children_) kill(child, SIGKILL);
    for (pid_t child : children_) waitpid(child, nullptr, 0);
  }
  CpuHog(const CpuHog&) = delete;
  CpuHog& operator=(const CpuHog&) = delete;
  size_t Count() const { return children_.size(); }

 private:
  std::vector<pid_t> children_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Recording {
  std::string indexPath;
  int parts = 10;
  double partSeconds = 10.0;
  cpHighTime start{1700000000, 0.0};
};

// Seeks from part to part, each time into a part not loaded yet, and once
// within the part shown; the time until the part has loaded (its pipeline
// built and prerolled) and until the picture at the target is shown.
int SeekTimes(wxVideoPreviewCapturePlayCtrl* ctrl, const Recording& recording, const char* label) {
  if (!ctrl->OpenPlayback(recording.indexPath, false) || !PumpUntil([&] { return ctrl->IsPartLoaded(); }, 5.0)) {
    std::fprintf(stderr, "the recording does not open\n");
    return 1;
  }
  const int targets[] = {5, 2, 8, 8, 1, 9, 4, 7, 0, 6};
  std::vector<double> times, loads, guiCpu;
  for (int part : targets) {
    double within = recording.partSeconds * 0.5 + (times.size() % 3) * 0.1;
    cpHighTime target = recording.start + part * (recording.partSeconds + 0.2) + within;
    int64_t wantMs = std::llround(within * 1000.0);
    auto begin = Clock::now();
    const double cpuBegin = ThreadCpuMs();
    if (!ctrl->Seek(target)) return 1;
    double loaded = -1;
    bool shown = PumpUntil(
        [&] {
          if (loaded < 0 && ctrl->GetCurrentPart() == part && ctrl->IsPartLoaded())
            loaded = SecondsSince(begin) * 1000.0;
          auto picture = ctrl->GetPlayerViewForTesting()->GetShownFrameForTesting();
          return ctrl->GetCurrentPart() == part && ctrl->IsPartLoaded() && picture &&
                 std::llabs(picture->timestampNs / 1000000 - wantMs) <= 34;
        },
        5.0);
    if (!shown) {
      auto picture = ctrl->GetPlayerViewForTesting()->GetShownFrameForTesting();
      std::fprintf(stderr, "the picture of part %d never showed (part %d, loaded %d, picture at %lld ms)\n", part,
                   ctrl->GetCurrentPart(), ctrl->IsPartLoaded(),
                   picture ? static_cast<long long>(picture->timestampNs / 1000000) : -1LL);
      return 1;
    }
    times.push_back(SecondsSince(begin) * 1000.0);
    guiCpu.push_back(ThreadCpuMs() - cpuBegin);
    if (times.size() != 4) loads.push_back(loaded);
  }
  const std::string name = std::string("seek_10_parts_640x480_") + label;
  Print((name + "_median").c_str(), Median(times), "ms (goal < 200)");
  Print((name + "_worst").c_str(), *std::max_element(times.begin(), times.end()), "ms");
  Print((name + "_part_loaded_median").c_str(), Median(loads), "ms");
  // How much of a seek the GUI thread itself works (the rest is waiting).
  Print((name + "_gui_thread_cpu_median").c_str(), Median(guiCpu), "ms");
  Print((std::string("seek_within_part_") + label).c_str(), times[3], "ms");
  ctrl->Stop();
  return 0;
}

int Seeks(wxVideoPreviewCapturePlayCtrl* ctrl, const std::string& folder, bool quick) {
  Recording recording;
  recording.partSeconds = quick ? 1.0 : 10.0;
  std::string error;
  recording.indexPath = jex::test::WriteTestRecording(folder, "seek", recording.parts, recording.partSeconds, 0.2,
                                                      recording.start, 640, 480, 30, &error);
  if (recording.indexPath.empty()) {
    std::fprintf(stderr, "cannot write the recording: %s\n", error.c_str());
    return 1;
  }
  int rc = SeekTimes(ctrl, recording, "quiet");
  if (rc != 0 || quick) return rc;
  CpuHog hog;
  Print("seek_hog_busy_loops", static_cast<double>(hog.Count()), "cores");
  return SeekTimes(ctrl, recording, "hogged");
}

int Run(bool quick) {
  // Pending() and Dispatch() need an active loop: the benchmark pumps it.
  wxGUIEventLoop loop;
  wxEventLoopActivator activate(&loop);
  delete wxLog::SetActiveTarget(new wxLogStderr);
  jex::video::SetEmulatedCameraCountForTesting(1);
  jex::modal::SetMessageBoxHandler([](const wxString& message, const wxString&, long, wxWindow*) {
    std::fprintf(stderr, "message: %s\n", message.utf8_str().data());
    return static_cast<int>(wxYES);
  });
  std::string folder = (std::filesystem::temp_directory_path() / "jex-video-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;

  auto* frame = new wxFrame(nullptr, wxID_ANY, "video bench", wxDefaultPosition, wxSize(700, 600));
  auto* ctrl = new wxVideoPreviewCapturePlayCtrl(frame);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(ctrl, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Show();
  Pump();

  int rc = Capture(frame, ctrl, folder, quick);
  if (rc == 0) rc = Seeks(ctrl, folder, quick);
  std::fflush(stdout);
  frame->Destroy();
  Pump();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return rc;
}

}  // namespace

int main(int argc, char** argv) { return jex::bench::RunGuiBenchmark(argc, argv, Run); }
