// The program as "jex" runs, with a hand that opens one modal dialog, for the
// test of how a signal ends it (ProgramTest): the application object is the
// program's own, so are its start-up, its signal handling and its end.
//
//   jex_signal_probe KIND EXPERIMENT FILE
//
// KIND is what is open when the signal comes: "about" (the About box), "new"
// (File > New Experiment: the dialog, or with an experiment running the
// question before it), "new-box" (the dialog's OK refused with a message box
// over it), "exit" (File > Exit asking whether to end the experiment),
// "baseline" (Open Baseline's file dialog) or "playback" (the playback
// dialog). With EXPERIMENT 1 an experiment records into FILE on emulated
// units, the 5790's motor on, before the dialog opens. It prints "ready"
// once the dialog shows, and at its end whether the units are still open and
// the motor's state.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <wx/timer.h>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/MotorModes.h"
#include "app/engine/PodUnits.h"
#include "app/gui/FrameIds.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/SleepDepApp.h"
#include "app/gui/SleepDepFrame.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "platform/modal/ModalSeam.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"

namespace {

// The epoch outlasts the run: the file's one record is the last, partial one.
constexpr double kEpochSeconds = 60.0;

class SignalProbe : public SleepDep_wxApp {
 public:
  bool OnInit() override {
    if (argc < 4) {
      std::fprintf(stderr, "usage: jex_signal_probe KIND EXPERIMENT FILE\n");
      return false;
    }
    kind_ = argv[1].utf8_string();
    experiment_ = argv[2] == "1";
    file_ = argv[3].utf8_string();
    if (!SleepDep_wxApp::OnInit()) return false;
    mouse_ = std::make_shared<podsim::Emulated5730>();
    rotor_ = std::make_shared<podsim::Emulated5790>();
    mouseDevice_ = podsim::AddEmulatedDevice(mouse_, "SIG5730");
    rotorDevice_ = podsim::AddEmulatedDevice(rotor_, "SIG5790");
    if (experiment_ && !StartExperiment()) return false;
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); });
    timer_.Start(20);
    return true;
  }

  int OnExit() override {
    timer_.Stop();
    const int status = SleepDep_wxApp::OnExit();
    // The window and the units are gone by now, the experiment ended.
    std::printf("end: 5730 %s, 5790 %s, motor %d\n", mouseDevice_->IsOpen() ? "open" : "released",
                rotorDevice_->IsOpen() ? "open" : "released", rotor_->GetMotor().state);
    std::fflush(stdout);
    jex::ftdi::emulation::RemoveDevice(mouseDevice_);
    jex::ftdi::emulation::RemoveDevice(rotorDevice_);
    return status;
  }

 private:
  bool StartExperiment() {
    std::string error;
    ExperimentSetup setup;
    setup.acquisition = OpenAcquisitionUnit("SIG5730", 400, &error);
    if (setup.acquisition) setup.deprivation = OpenDeprivationUnit("SIG5790", &error);
    if (!setup.acquisition || !setup.deprivation) {
      std::fprintf(stderr, "probe: %s\n", error.c_str());
      return false;
    }
    setup.filePath = file_;
    setup.epochLength = kEpochSeconds;
    SleepDep_wxFrame* frame = GetFrame();
    // The start runs on the window's worker; the probe goes on once it runs.
    frame->StartExperiment(setup, nullptr, [this, frame] {
      if (!frame->StartRecording()) return;
      frame->ApplyMotorMode(kMotorModeUserSet);
      frame->GetEngine().SetMotorState(true);
      started_ = true;
    });
    return true;
  }

  // Waits for the experiment to have samples and the motor to run, opens the
  // dialog, and says when it shows.
  void Step() {
    SleepDep_wxFrame* frame = GetFrame();
    if (!frame || jex::modal::IsEndingModalDialogs()) return;
    if (!opened_) {
      // A second of the experiment: samples in its record, the motor on.
      if (experiment_ && (!started_ || ++ticks_ < 50)) return;
      opened_ = true;
      CallAfter([this] { Open(); });
      return;
    }
    const size_t depth = kind_ == "new-box" && !experiment_ ? 2 : 1;
    if (!ready_ && jex::modal::ShownModalDialogCount() == depth) {
      ready_ = true;
      std::printf("ready\n");
      std::fflush(stdout);
    }
  }

  void Open() {
    SleepDep_wxFrame* frame = GetFrame();
    int command = frame::kAboutId;
    if (kind_ == "new" || kind_ == "new-box") command = frame::kNewExperimentId;
    if (kind_ == "exit") command = frame::kExitId;
    if (kind_ == "baseline") command = frame::kOpenBaselineId;
    if (kind_ == "playback") command = frame::kPlayBackId;
    if (kind_ == "new-box" && !experiment_) {
      // OK without a 5730, once the dialog shows: a message box over it.
      NewExperimentDialog* dialog = frame->GetNewExperimentDialog();
      dialog->CallAfter([dialog] { dialog->Confirm(); });
    }
    wxCommandEvent event(wxEVT_MENU, command);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);  // returns once the dialog has
  }

  std::string kind_;
  bool experiment_ = false;
  std::string file_;
  int ticks_ = 0;
  bool started_ = false;
  bool opened_ = false;
  bool ready_ = false;
  wxTimer timer_;
  std::shared_ptr<podsim::Emulated5730> mouse_;
  std::shared_ptr<podsim::Emulated5790> rotor_;
  std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> mouseDevice_, rotorDevice_;
};

}  // namespace

wxIMPLEMENT_APP(SignalProbe);
