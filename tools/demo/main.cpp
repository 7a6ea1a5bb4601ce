// The README's run command: a whole experiment without a window. It opens
// the acquisition unit (5730) and the deprivation unit (5790) as the
// new-experiment dialog does, records from the first epoch, prints one line
// per epoch and, on Ctrl-C, SIGTERM or SIGHUP (or after --epochs N), ends
// the experiment properly so the EDF file is complete.
//
//   jex_demo [--epoch SECONDS] [--rate HZ] [--epochs N] [--file PATH [--overwrite]] [--seed N]
//
// With JEX_EMULATED_DEVICES=5730,5790 the units are emulated; the emulated
// 5730 records a mouse whose true stage of every epoch is known; the epochs
// are scored with the application's default rules, and the run ends by
// saying how well the scores agreed with the true stages.
//
// Exit status: 0 when the experiment ran, ended and every epoch recorded is
// in the file; 1 when it could not start (no unit, a file that cannot be
// made, that is not a regular file or that another recording is writing),
// when epochs were not written (a full disk) or when the file was removed or
// moved while it was written; 2 for bad options.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/engine/EndReports.h"
#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "core/io/FTDI_IOConnection.h"
#include "core/util/HomeFolder.h"
#include "core/util/LogWriter.h"
#include "core/util/PosixFile.h"
#include "core/util/RunLog.h"
#include "core/util/TextFormat.h"
#include "demo/DemoOptions.h"
#include "demo/EmulatedMouseAgreement.h"
#include "demo/NewFiles.h"
#include "demo/RealFolder.h"
#include "demo/RunLog.h"
#include "platform/ftdi/EmulatedKinds.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "podsim/PodSim.h"
#include "storage/edf/recording_lock.h"

namespace {

// The signal that asked the experiment to end (0: none yet).
volatile sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) { stopSignal = signal; }

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "Ctrl-C (SIGINT)";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP (the terminal was closed)";
    default: return "a signal";
  }
}

// Standard output, checked: once a write fails (a closed pipe, a full disk)
// nothing more is written there and the run ends as it would on SIGHUP.
class Output {
 public:
  bool Print(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (closed_) return false;
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vprintf(format, arguments);
    va_end(arguments);
    if (written < 0 || std::fflush(stdout) != 0) closed_ = true;
    return !closed_;
  }
  bool IsClosed() const { return closed_; }

 private:
  bool closed_ = false;
};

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
    return podsim::MakeEmulatedPeer(units.acquisition.back());
  });
  emulation::RegisterKind("5790", [&units] {
    std::lock_guard<std::mutex> lock(units.mutex);
    units.deprivation.push_back(std::make_shared<podsim::Emulated5790>());
    return podsim::MakeEmulatedPeer(units.deprivation.back());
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

// One epoch's line: "n" or "n/N", time, true stage, score, decision, motor.
std::string EpochLine(const EpochReport& report, int64_t epochs,
                      const std::shared_ptr<podsim::Emulated5730>& acquisition,
                      const std::shared_ptr<podsim::Emulated5790>& deprivation) {
  char number[48];
  if (epochs > 0) {
    std::snprintf(number, sizeof number, "%lld/%lld", static_cast<long long>(report.epochNumber),
                  static_cast<long long>(epochs));
  } else {
    std::snprintf(number, sizeof number, "%lld", static_cast<long long>(report.epochNumber));
  }
  char time[32] = "-";
  cpHighTime(report.startStamp, 0.0).FormatLocal(time, sizeof time, "%H:%M:%S");
  std::string motor = "-";
  if (deprivation) motor = OnOff(deprivation->GetMotor().state != 0);
  char line[160];
  std::snprintf(line, sizeof line, "%9s  %8s  %-8s  %-9s  %-8s  %s", number, time,
                Truth(acquisition, report.epochNumber).c_str(), score_code_name(report.score), OnOff(report.decision),
                motor.c_str());
  return line;
}

using jex::text::Counted;

// Where the experiment is recorded: a file the run made itself (removed again
// when the run never starts), or the one --file names, in its folder's real path.
struct ExperimentFile {
  std::string path;
  demo::ReservedFile reserved;  // held while this run made the file
};

// Picks and reserves the experiment file; false (with the reason) when the
// run must not go on.
bool ChooseExperimentFile(const demo::Options& options, const std::string& home, ExperimentFile* file,
                          std::string* error) {
  if (options.file.empty()) {
    char stamp[64] = "";
    cpHighTime::Now().FormatLocal(stamp, sizeof stamp, "%Y_%m_%d__%H_%M_%S");
    if (!file->reserved.CreateFresh(home + "/demo_" + stamp, ".edf", error)) return false;
    file->path = file->reserved.Path();
    return true;
  }
  // Named by its folder's real path from here on: the name keeps meaning the
  // file this run writes whatever happens to a link or a folder the user
  // typed on the way to it.
  std::string reason;
  if (!demo::NameInRealFolder(options.file, &file->path, &reason)) {
    *error = "The experiment file " + options.file + " cannot be created: " + reason + ".";
    return false;
  }
  const std::string& path = file->path;
  // Only a file is recorded or replaced: a named pipe would keep the run
  // waiting, and a device must stay as it is.
  const std::string kind = jex::posix_file::OtherKind(path.c_str());
  if (!kind.empty()) {
    *error = "The file " + path + " is " + kind + ", not a regular file: choose another name.";
    return false;
  }
  std::error_code code;
  if (std::filesystem::exists(path, code)) {
    // Asked before anything is opened; the creation asks again, for a run
    // that starts recording it meanwhile.
    if (edf_lock::IsBeingRecorded(path.c_str())) {
      *error = edf_lock::BeingRecordedMessage(path);
      return false;
    }
    if (options.overwrite) return true;
    *error = "The file " + path + " exists: choose another name, or add --overwrite to replace it.";
    return false;
  }
  reason = file->reserved.Create(path);
  if (!reason.empty()) {
    *error = "The experiment file " + path + " cannot be created: " + reason + ".";
    return false;
  }
  return true;
}

int Refuse(const std::string& message, ExperimentFile* file = nullptr) {
  std::fprintf(stderr, "%s\n", message.c_str());
  LogWriter::Instance().WriteLogLineString("Not started: " + message);
  if (file) file->reserved.RemoveIfUnused();
  jex::runlog::StopLogging();
  return 1;
}

// What the end says of the file: what this run wrote to it, counted by its
// writer (reading the path back could count another file).
std::string WhatTheFileHolds(const std::optional<RecordedFile>& recorded, int64_t complete, int64_t notWritten) {
  std::string held = recorded ? DescribeRecordedFile(*recorded) : std::string("no file was written");
  if (recorded && recorded->stillAtPath) {
    held += " (" + Counted(std::min(complete, recorded->records), "complete epoch") +
            (recorded->records > complete ? " and the partial last one)" : ")");
  }
  if (notWritten > 0)
    held += "; " + Counted(notWritten, "epoch") + (notWritten == 1 ? " was" : " were") + " not written";
  if (recorded && !recorded->closed) held += "; the file was not closed cleanly";
  return held;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed output pipe must not kill a running experiment: writes to it
  // fail instead, and are checked.
  signal(SIGPIPE, SIG_IGN);
  // Nor does a file-size limit: the record that would pass it is reported
  // as not written, and the file stays valid.
  signal(SIGXFSZ, SIG_IGN);
  Output out;

  demo::Options options;
  std::string problem;
  if (!demo::ParseOptions(argc, argv, &options, &problem)) {
    std::fprintf(stderr, "jex_demo: %s\n%s", problem.c_str(), demo::UsageText().c_str());
    return 2;
  }
  if (options.help) return out.Print("%s", demo::UsageText().c_str()) ? 0 : 1;

  if (!jex::home::SetupHomeFolder(&problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  const std::string home = jex::home::HomeFolder();
  const std::string logPath = demo::OpenRunLog(home, "jex_demo", &problem);
  if (logPath.empty()) std::fprintf(stderr, "The run log cannot be made (%s); going on without it.\n", problem.c_str());
  char settings[256];
  std::snprintf(settings, sizeof settings, "Settings: %g s epochs at %d Hz, %s, seed %llu", options.epoch, options.rate,
                options.epochs > 0 ? Counted(options.epochs, "epoch").c_str() : "until stopped",
                static_cast<unsigned long long>(options.seed));
  LogWriter::Instance().WriteLogLine(settings);

  ExperimentFile file;
  if (!ChooseExperimentFile(options, home, &file, &problem)) return Refuse(problem, &file);

  EmulatedUnits emulated;
  RegisterDemoKinds(emulated, options.seed, options.epoch);
  if (!jex::ftdi::emulation::AddDevicesFromEnvironment()) {
    // The FTDI layer said which kind it does not know.
    return Refuse("JEX_EMULATED_DEVICES names a kind that does not exist.", &file);
  }
  const std::string acquisitionSerial = FindDevice("5730");
  if (acquisitionSerial.empty()) {
    std::fprintf(stderr, "%s", demo::UsageText().c_str());
    return Refuse("No 5730 acquisition unit is attached.", &file);
  }
  ExperimentSetup setup;
  setup.acquisition = OpenAcquisitionUnit(acquisitionSerial, options.rate, &problem);
  if (!setup.acquisition) return Refuse(problem, &file);
  const std::string deprivationSerial = FindDevice("5790");
  if (!deprivationSerial.empty()) {
    setup.deprivation = OpenDeprivationUnit(deprivationSerial, &problem);
    if (!setup.deprivation) {
      std::fprintf(stderr, "%s\nGoing on without a deprivation unit: the TTL line carries the decision.\n",
                   problem.c_str());
      LogWriter::Instance().WriteLogLineString(problem + " Going on without a deprivation unit.");
    }
  }
  setup.filePath = file.path;
  setup.fileReserved = file.reserved.IsHeld();  // kept: removing and making it again would give the name away
  setup.animalId = "emulated mouse";
  setup.experiment = "jex_demo";
  setup.epochLength = options.epoch;
  setup.recordEpochs = options.epochs;
  const bool deprivationOpen = setup.deprivation != nullptr;

  std::shared_ptr<podsim::Emulated5730> acquisitionTwin;
  std::shared_ptr<podsim::Emulated5790> deprivationTwin;
  {
    std::lock_guard<std::mutex> lock(emulated.mutex);
    if (!emulated.acquisition.empty()) acquisitionTwin = emulated.acquisition.front();
    if (!emulated.deprivation.empty() && deprivationOpen) deprivationTwin = emulated.deprivation.front();
  }

  PrintingView view;
  ExperimentEngine engine(&view);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);

  const StartResult started = engine.NewExperiment(setup);
  if (!started.started) return Refuse("The experiment was not started: " + started.message, &file);
  if (!started.fileOpen || !engine.SetRecording(true)) {
    engine.EndExperiment();
    return Refuse(started.message.empty() ? "Recording cannot be switched on." : started.message, &file);
  }
  const std::string units =
      "5730 " + acquisitionSerial + ", 5790 " + (deprivationOpen ? deprivationSerial : std::string("none"));
  LogWriter::Instance().WriteLogLineString("Recording " + file.path + ": " + units);
  out.Print("Recording %s: %g s epochs at %d Hz, %s. Ctrl-C ends the experiment.\n", file.path.c_str(), options.epoch,
            options.rate, units.c_str());
  if (!logPath.empty()) out.Print("Run log: %s\n", logPath.c_str());
  out.Print("    epoch      time  truth     score      decision  5790 motor\n");

  int64_t printed = 0;
  demo::SleepWakeAgreement agreement;
  std::vector<std::string> problems;
  auto show = [&](std::chrono::milliseconds delay) {
    for (const EpochReport& report : view.TakeDue(delay, &problems)) {
      // The engine may score one more epoch before the run ends; it is not recorded.
      if (options.epochs > 0 && report.epochNumber > options.epochs) continue;
      const std::string line = EpochLine(report, options.epochs, acquisitionTwin, deprivationTwin);
      LogWriter::Instance().WriteLogLineString("Epoch " + line);
      out.Print("%s\n", line.c_str());
      ++printed;
      if (acquisitionTwin)
        agreement.Add(acquisitionTwin->GetHypnogram()->StageOfEpoch(static_cast<uint64_t>(report.epochNumber - 1)),
                      report.score);
    }
    for (const std::string& text : problems) std::fprintf(stderr, "%s\n", text.c_str());
  };
  while (!stopSignal && !out.IsClosed() && (options.epochs <= 0 || printed < options.epochs)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    show(std::chrono::milliseconds(700));
  }
  show(std::chrono::milliseconds(0));

  std::string how;
  if (stopSignal) {
    how = std::string("stopped by ") + SignalName(stopSignal);
  } else if (out.IsClosed()) {
    how = "stopped: the output was closed";
  } else {
    how = Counted(options.epochs, "epoch") + " done";
  }
  const int64_t complete = engine.GetRecordsWritten();
  engine.EndExperiment();
  show(std::chrono::milliseconds(0));  // what the end reported (the last record not written, ...)
  const int64_t notWritten = engine.GetRecordsNotWritten();
  const std::optional<RecordedFile>& recorded = engine.GetLastRecording();
  std::string held = WhatTheFileHolds(recorded, complete, notWritten);
  // What the end left the 5790's motor at, as the unit answered.
  if (const std::optional<MotorOffReport>& motorOff = engine.GetLastMotorOff()) held += "; " + DescribeMotorOff(*motorOff);
  LogWriter::Instance().WriteLogLineString("Experiment ended, " + how + ": " + held);
  out.Print("Experiment ended, %s: %s.\n", how.c_str(), held.c_str());
  if (agreement.Epochs() > 0) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Scores against the emulated mouse's true stages, asleep or awake: %.0f %% agreement, kappa %.2f "
                  "over %s",
                  100 * agreement.Agreement(), agreement.Kappa(), Counted(agreement.Epochs(), "epoch").c_str());
    LogWriter::Instance().WriteLogLineString(text);
    out.Print("%s.\n", text);
  }
  jex::runlog::StopLogging();
  const bool whole = recorded && recorded->stillAtPath && recorded->closed && notWritten == 0;
  return whole ? 0 : 1;
}
