// The program as "jex" runs, with a hand that opens one modal dialog, for the
// test of how a signal ends it (ProgramTest): the application object is the
// program's own, so are its start-up, its signal handling and its end.
//
//   jex_signal_probe KIND EXPERIMENT FILE
//
// KIND is what is open or under way when the signal comes: "about" (the
// About box), "new" (File > New Experiment: the dialog, or with an
// experiment running the question before it), "new-box" (the dialog's OK
// refused with a message box over it), "exit" (File > Exit asking whether to
// end the experiment), "baseline" (Open Baseline's file dialog), "playback"
// (the playback dialog), "menu" (a plot's context menu), "starting" (the experiment's start, its 5730 held
// silent) or "ending" (End Experiment, its 5730 held silent). A held 5730 is
// let go once the signal has been seen, as a busy unit answers late. With
// "session" no signal is needed: once the About box shows, the window gets
// a close that cannot be refused, as at the desktop session's end.
//
// With EXPERIMENT 1 an experiment records into FILE on emulated units, the
// 5790's motor on in "Rule Trigger" (as if the rules had decided so); with
// EXPERIMENT ttl it runs without a 5790, its TTL line up ("User Set" with
// the dip switch on). Either runs before the dialog opens (or the end
// begins). It prints "ready" once the dialog shows (or the start or end is
// under way), and at its end whether the units are still open, the motor's
// state and the TTL line's last level.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <wx/menu.h>
#include <wx/timer.h>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/MotorModes.h"
#include "app/engine/PodUnits.h"
#include "app/gui/FrameIds.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/SleepDepApp.h"
#include "app/gui/SleepDepFrame.h"
#include "core/widgets/DipSwitch.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "platform/modal/ModalSeam.h"
#include "plot/plot2d/DefaultPlotter.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"

namespace {

// The epoch outlasts the run: the file's one record is the last, partial one.
constexpr double kEpochSeconds = 60.0;

}  // namespace

// Outside the unnamed namespace: the toolkit's wxGetApp for it must not be unused.
class SignalProbe : public SleepDep_wxApp {
 public:
  bool OnInit() override {
    if (argc < 4) {
      std::fprintf(stderr, "usage: jex_signal_probe KIND EXPERIMENT FILE\n");
      return false;
    }
    kind_ = argv[1].utf8_string();
    withRotor_ = argv[2] == "1";
    experiment_ = withRotor_ || argv[2] == "ttl";
    file_ = argv[3].utf8_string();
    if (!SleepDep_wxApp::OnInit()) return false;
    mouse_ = std::make_shared<podsim::Emulated5730>();
    rotor_ = std::make_shared<podsim::Emulated5790>();
    mouseDevice_ = podsim::AddEmulatedDevice(mouse_, "SIG5730");
    rotorDevice_ = podsim::AddEmulatedDevice(rotor_, "SIG5790");
    if (experiment_ && !StartExperiment(kind_ == "starting")) return false;
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); });
    timer_.Start(20);
    return true;
  }

  int OnExit() override {
    timer_.Stop();
    const int status = SleepDep_wxApp::OnExit();
    // The window and the units are gone by now, the experiment ended.
    std::printf("end: 5730 %s, 5790 %s, motor %d, ttl %d\n", mouseDevice_->IsOpen() ? "open" : "released",
                rotorDevice_->IsOpen() ? "open" : "released", rotor_->GetMotor().state, mouse_->GetTtlOut() ? 1 : 0);
    std::fflush(stdout);
    jex::ftdi::emulation::RemoveDevice(mouseDevice_);
    jex::ftdi::emulation::RemoveDevice(rotorDevice_);
    return status;
  }

 private:
  bool StartExperiment(bool held) {
    std::string error;
    ExperimentSetup setup;
    setup.acquisition = OpenAcquisitionUnit("SIG5730", 400, &error);
    if (setup.acquisition && withRotor_) setup.deprivation = OpenDeprivationUnit("SIG5790", &error);
    if (!setup.acquisition || (withRotor_ && !setup.deprivation)) {
      std::fprintf(stderr, "probe: %s\n", error.c_str());
      return false;
    }
    setup.filePath = file_;
    setup.epochLength = kEpochSeconds;
    SleepDep_wxFrame* frame = GetFrame();
    Hold(held);
    // The start runs on the window's worker; the probe goes on once it runs.
    frame->StartExperiment(setup, nullptr, [this, frame] {
      if (!frame->StartRecording()) return;
      if (withRotor_) {
        // As if the rules had decided so: the display ticks keep the motor on.
        frame->ApplyMotorMode(kMotorModeRuleTrigger);
        frame->GetEngine().SetDipSwitch(true);
      } else {
        frame->ApplyMotorMode(kMotorModeUserSet);
        frame->GetWindows().dipSwitch->SetValue(true);  // its notice reaches the frame
      }
      started_ = true;
    });
    return true;
  }

  void Hold(bool held) { mouse_->GetPod().Hold(held); }
  // The 5790's motor runs, or the TTL line is up.
  bool OutputOn() const { return withRotor_ ? rotor_->GetMotor().state == 1 : mouse_->GetTtlOut(); }

  // Waits for the experiment to have samples and the motor to run, opens the
  // dialog, and says when it shows.
  void Step() {
    SleepDep_wxFrame* frame = GetFrame();
    if (jex::modal::IsEndingModalDialogs()) {
      Hold(false);  // the signal came: the busy 5730 answers now
      return;
    }
    if (!frame) return;
    if (!opened_) {
      // A second of the experiment: samples in its record, the output on.
      if (experiment_ && kind_ != "starting" && (!started_ || ++ticks_ < 50 || !OutputOn())) return;
      opened_ = true;
      CallAfter([this] { Open(); });
      return;
    }
    const size_t depth = kind_ == "new-box" && !experiment_ ? 2 : 1;
    bool shown = jex::modal::ShownModalDialogCount() == depth;
    if (kind_ == "starting" || kind_ == "ending") shown = frame->IsStartingOrEnding();
    // The toolkit's own flag: its menu loop runs while it is set.
    if (kind_ == "menu") shown = frame->GetWindows().plots[0]->GetPopupMenu()->m_popupShown;
    if (!ready_ && shown) {
      ready_ = true;
      std::printf("ready\n");
      std::fflush(stdout);
      if (kind_ == "session") frame->Close(true);
    }
  }

  void Open() {
    SleepDep_wxFrame* frame = GetFrame();
    if (kind_ == "starting") return;  // under way since the start
    if (kind_ == "menu") {
      DefaultPlotter* plot = frame->GetWindows().plots[0];
      plot->PopupMenuAt(plot, wxPoint(40, 40));  // returns once the menu has gone
      return;
    }
    if (kind_ == "ending") Hold(true);
    int command = frame::kAboutId;  // also for "session"
    if (kind_ == "new" || kind_ == "new-box") command = frame::kNewExperimentId;
    if (kind_ == "exit") command = frame::kExitId;
    if (kind_ == "baseline") command = frame::kOpenBaselineId;
    if (kind_ == "playback") command = frame::kPlayBackId;
    if (kind_ == "ending") command = frame::kEndExperimentId;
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
  bool withRotor_ = false;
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

wxIMPLEMENT_APP(SignalProbe);
