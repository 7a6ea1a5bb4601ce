// The program the README's run command starts until the application window
// exists: a whole experiment without a window. It opens the acquisition unit
// (5730) and the deprivation unit (5790) as the new-experiment dialog will,
// records from the first epoch, prints one line per epoch and, on Ctrl-C or
// SIGTERM, ends the experiment properly so the EDF file is complete.
//
//   jex_demo [--epoch SECONDS] [--rate HZ] [--file PATH] [--epochs N] [--seed N]
//
// With JEX_EMULATED_DEVICES=5730,5790 the units are emulated; the emulated
// 5730 records a mouse whose true stage of every epoch is known, and the
// epochs are scored with rules written from its documented signal model.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "core/io/FTDI_IOConnection.h"
#include "core/util/LogWriter.h"
#include "demo/EmulatedMouseRules.h"
#include "demo/RunLog.h"
#include "platform/ftdi/EmulatedKinds.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "podsim/PodSim.h"

namespace {

std::atomic<bool> stopRequested{false};

void OnStopSignal(int) { stopRequested = true; }

struct Arguments {
  double epoch = 10.0;
  int rate = 400;
  std::string file;
  long epochs = 0;  // 0: until stopped
  uint64_t seed = 1;
};

bool ParseArguments(int argc, char** argv, Arguments* out) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") return false;
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n", name.c_str());
      return false;
    }
    const char* value = argv[++i];
    char* end = nullptr;
    if (name == "--epoch") {
      out->epoch = std::strtod(value, &end);
    } else if (name == "--rate") {
      out->rate = static_cast<int>(std::strtol(value, &end, 10));
    } else if (name == "--epochs") {
      out->epochs = std::strtol(value, &end, 10);
    } else if (name == "--seed") {
      out->seed = std::strtoull(value, &end, 10);
    } else if (name == "--file") {
      out->file = value;
      continue;
    } else {
      std::fprintf(stderr, "unknown option %s\n", name.c_str());
      return false;
    }
    if (!end || *end != '\0') {
      std::fprintf(stderr, "%s: not a number: %s\n", name.c_str(), value);
      return false;
    }
  }
  return true;
}

// The emulated units this process made, so their ground truth and motor can be shown.
struct EmulatedUnits {
  std::mutex mutex;
  std::vector<std::shared_ptr<podsim::Emulated5730>> acquisition;
  std::vector<std::shared_ptr<podsim::Emulated5790>> deprivation;
};

void RegisterDemoKinds(EmulatedUnits& units, uint64_t seed, double epoch) {
  namespace emulation = jex::ftdi::emulation;
  podsim::RegisterEmulatedKinds();
  emulation::RegisterKind("5730", [&units, seed, epoch] {
    std::lock_guard<std::mutex> lock(units.mutex);
    podsim::Emulated5730::Options options;
    options.seed = seed + units.acquisition.size();
    // Its stages change at the same boundaries as the experiment's epochs.
    options.hypnogram = podsim::Hypnogram::LightPhase(options.seed, epoch);
    units.acquisition.push_back(std::make_shared<podsim::Emulated5730>(options));
    return podsim::MakeEmulated5730Peer(units.acquisition.back());
  });
  emulation::RegisterKind("5790", [&units] {
    std::lock_guard<std::mutex> lock(units.mutex);
    units.deprivation.push_back(std::make_shared<podsim::Emulated5790>());
    return podsim::MakeEmulated5790Peer(units.deprivation.back());
  });
}

// The serial number of the first attached device whose description names the model.
std::string FindDevice(const std::string& model) {
  std::vector<std::unique_ptr<FTDI_ConnectionSettings>> devices;
  if (FTDI_IOConnection::ListDevices(&devices, "*") < 0) return "";
  for (const auto& device : devices) {
    if (device->GetDescriptionMask().find(model) != std::string::npos) return device->GetSerialMask();
  }
  return "";
}

// Hands each finished epoch to the main thread, which prints it a little
// later: by then the display tick has carried the decision to the 5790.
class PrintingView : public EngineView {
 public:
  void OnEpochScored(const EpochReport& report) override {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back({report, std::chrono::steady_clock::now()});
  }
  void OnRecordingProblem(const std::string& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    problems_.push_back(message);
  }
  // Reports older than `delay`, and every problem so far.
  std::vector<EpochReport> TakeDue(std::chrono::milliseconds delay, std::vector<std::string>* problems) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<EpochReport> due;
    const auto now = std::chrono::steady_clock::now();
    while (!pending_.empty() && now - pending_.front().second >= delay) {
      due.push_back(pending_.front().first);
      pending_.pop_front();
    }
    problems->swap(problems_);
    problems_.clear();
    return due;
  }

 private:
  std::mutex mutex_;
  std::deque<std::pair<EpochReport, std::chrono::steady_clock::time_point>> pending_;
  std::vector<std::string> problems_;
};

const char* OnOff(bool on) { return on ? "on" : "off"; }

std::string Truth(const std::shared_ptr<podsim::Emulated5730>& unit, int64_t epochNumber) {
  if (!unit) return "-";
  return podsim::SleepStageName(unit->GetHypnogram()->StageOfEpoch(static_cast<uint64_t>(epochNumber - 1)));
}

void PrintEpoch(const EpochReport& report, const std::shared_ptr<podsim::Emulated5730>& acquisition,
                const std::shared_ptr<podsim::Emulated5790>& deprivation) {
  char time[32] = "-";
  cpHighTime(report.startStamp, 0.0).FormatLocal(time, sizeof time, "%H:%M:%S");
  std::string motor = "-";
  if (deprivation) motor = OnOff(deprivation->GetMotor().state != 0);
  std::printf("%5lld  %8s  %-8s  %-9s  %-8s  %s\n", static_cast<long long>(report.epochNumber), time,
              Truth(acquisition, report.epochNumber).c_str(), score_code_name(report.score), OnOff(report.decision),
              motor.c_str());
  std::fflush(stdout);
}

void Usage() {
  std::printf(
      "usage: jex_demo [--epoch SECONDS] [--rate HZ] [--file PATH] [--epochs N] [--seed N]\n"
      "Runs an experiment on a 5730 and a 5790 until Ctrl-C (or N epochs). Without units attached:\n"
      "  JEX_EMULATED_DEVICES=5730,5790 bash scripts/run.sh\n");
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!ParseArguments(argc, argv, &arguments)) {
    Usage();
    return 2;
  }
  std::string problem;
  const std::string home = demo::SetUpHomeFolder(&problem);
  if (home.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  const std::string logPath = demo::OpenRunLog(home, "jex_demo");
  if (logPath.empty()) std::fprintf(stderr, "The run log cannot be opened in %s; going on without it.\n", home.c_str());

  EmulatedUnits emulated;
  RegisterDemoKinds(emulated, arguments.seed, arguments.epoch);
  if (!jex::ftdi::emulation::AddDevicesFromEnvironment()) {
    demo::StopLogging();
    return 1;  // the FTDI layer said which kind it does not know
  }

  const std::string acquisitionSerial = FindDevice("5730");
  if (acquisitionSerial.empty()) {
    std::fprintf(stderr, "No 5730 acquisition unit is attached.\n");
    Usage();
    demo::StopLogging();
    return 1;
  }
  ExperimentSetup setup;
  setup.acquisition = OpenAcquisitionUnit(acquisitionSerial, arguments.rate, &problem);
  if (!setup.acquisition) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    demo::StopLogging();
    return 1;
  }
  const std::string deprivationSerial = FindDevice("5790");
  if (!deprivationSerial.empty()) {
    setup.deprivation = OpenDeprivationUnit(deprivationSerial, &problem);
    if (!setup.deprivation) {
      std::fprintf(stderr, "%s\nGoing on without a deprivation unit: the TTL line carries the decision.\n",
                   problem.c_str());
    }
  }
  char stamp[64] = "";
  cpHighTime::Now().FormatLocal(stamp, sizeof stamp, "%Y_%m_%d__%H_%M_%S");
  setup.filePath = arguments.file.empty() ? home + "/demo_" + stamp + ".edf" : arguments.file;
  setup.animalId = "emulated mouse";
  setup.experiment = "jex_demo";
  setup.epochLength = arguments.epoch;

  std::shared_ptr<podsim::Emulated5730> acquisitionTwin;
  std::shared_ptr<podsim::Emulated5790> deprivationTwin;
  {
    std::lock_guard<std::mutex> lock(emulated.mutex);
    if (!emulated.acquisition.empty()) acquisitionTwin = emulated.acquisition.front();
    if (!emulated.deprivation.empty() && setup.deprivation) deprivationTwin = emulated.deprivation.front();
  }

  PrintingView view;
  ExperimentEngine engine(&view);
  if (acquisitionTwin) demo::ApplyEmulatedMouseRules(engine.GetRuleSet());
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  const StartResult started = engine.NewExperiment(setup);
  if (!started.started) {
    std::fprintf(stderr, "The experiment was not started: %s\n", started.message.c_str());
    demo::StopLogging();
    return 1;
  }
  if (!started.fileOpen || !engine.SetRecording(true)) {
    std::fprintf(stderr, "%s\n", started.message.c_str());
  }
  std::printf("Recording %s: %g s epochs at %d Hz, 5730 %s, 5790 %s. Ctrl-C ends the experiment.\n",
              setup.filePath.c_str(), arguments.epoch, arguments.rate, acquisitionSerial.c_str(),
              deprivationSerial.empty() ? "none" : deprivationSerial.c_str());
  if (!logPath.empty()) std::printf("Run log: %s\n", logPath.c_str());
  std::printf("epoch      time  truth     score      decision  5790 motor\n");
  std::fflush(stdout);

  long printed = 0;
  std::vector<std::string> problems;
  while (!stopRequested && (arguments.epochs <= 0 || printed < arguments.epochs)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const EpochReport& report : view.TakeDue(std::chrono::milliseconds(700), &problems)) {
      PrintEpoch(report, acquisitionTwin, deprivationTwin);
      ++printed;
    }
    for (const std::string& text : problems) std::fprintf(stderr, "%s\n", text.c_str());
  }
  for (const EpochReport& report : view.TakeDue(std::chrono::milliseconds(0), &problems)) {
    PrintEpoch(report, acquisitionTwin, deprivationTwin);
  }
  const int64_t written = engine.GetEpochCycle() ? engine.GetEpochCycle()->GetRecordsWritten() : 0;
  engine.EndExperiment();
  std::printf("Experiment ended: %lld complete epochs recorded in %s.\n", static_cast<long long>(written),
              setup.filePath.c_str());
  demo::StopLogging();
  return 0;
}
