// The experiment's course in the main window: New Experiment, Record, End
// Experiment (and Stop), and the closing of the window. The engine runs the
// experiment; the frame takes its units and settings from the
// new-experiment dialog, starts and ends the video capture with it and
// keeps the acquisition settings locked while it runs. The engine's start
// and end wait for the units and prepare the epochs: they run on the course
// worker, and the window takes their results once they are done
// (FrameCourse.cpp carries the course on from there).
#include <optional>
#include <utility>
#include <wx/stattext.h>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "app/gui/ExperimentRunLog.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/SleepDepFrame.h"
#include "platform/modal/ModalSeam.h"
#include "plot/plot2d/DefaultPlotter.h"
#include "storage/edf/gui/EDFSettingsPanel.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

bool SleepDep_wxFrame::ConfirmEndOfRunningExperiment(const wxString& command) {
  if (!engine_->IsRunning()) return true;
  // Return keeps it running: one key must not end a day's recording.
  return jex::modal::AskBeforeLoss(
      "An experiment is running. End it (its last record is written) and go on with " + command + "?", command,
      wxICON_QUESTION | wxCENTRE, this);
}

void SleepDep_wxFrame::NewExperiment() {
  if (IsStartingOrEnding() || IsCloseUnderWay() || !ConfirmEndOfRunningExperiment("New Experiment"))
    return;
  // What runs ends first: a running experiment writes its last record and
  // gives its units back before the dialog opens.
  EndExperiment("New Experiment", [this] { AskOnceNoPopUpIsOpen([this] { AskForNewExperiment(); }); });
}

void SleepDep_wxFrame::AskForNewExperiment() {
  NewExperimentDialog* dialog = GetNewExperimentDialog();
  dialog->PrepareToShow();
  if (jex::modal::ShowModal(dialog) != wxID_OK) return;  // the dialog keeps its units

  PodDevicePtr<Tamsel1740> acquisition = dialog->TakeAcquisitionUnit();
  if (!acquisition) {
    jex::modal::MessageBox("No Acquisition Device Selected", "Message", wxOK | wxCENTRE, this);
    return;
  }
  ExperimentSetup setup;
  const EDFSettingsPanel& file = dialog->GetEDFSettings();
  setup.filePath = file.GetFileName().utf8_string();
  setup.animalId = file.GetAnimal().utf8_string();
  setup.experiment = file.GetExperiment().utf8_string();
  wxString error;
  if (!file.GetEpochLength(&setup.epochLength, &error)) {
    jex::modal::MessageBox(error, "New Experiment", wxOK | wxICON_WARNING | wxCENTRE, this);
    return;  // the unit taken is released
  }
  const Tamsel1740* shownUnit = acquisition.get();
  PodDevicePtr<Rotavex> deprivation = dialog->TakeDeprivationUnit();
  Rotavex* panelUnit = deprivation.get();
  const VideoCaptureSettings video = dialog->GetVideoSettings();
  const bool capture = dialog->IsVideoCaptureOn();
  // Described while the units are still idle in this thread's hands.
  const std::string started =
      runlog::ExperimentStarted(setup.filePath, *acquisition, panelUnit, setup.epochLength, engine_->GetMotorMode(),
                                engine_->GetWakeOffDelay(), capture ? video.fileName : std::string());
  setup.acquisition = MakeAcquisitionUnit(std::move(acquisition));
  setup.deprivation = MakeDeprivationUnit(std::move(deprivation));
  // The units belong to the engine from here on; they live while it runs.
  StartExperiment(setup, capture ? &video : nullptr, [this, started, panelUnit, shownUnit] {
    runlog::Write(started);
    SetPanelUnit(panelUnit);
    // The locked page shows what the experiment runs with; nothing is sent again.
    windows_.acquisitionPanel->ShowSettingsOf(*shownUnit);
  });
}

void SleepDep_wxFrame::StartExperiment(ExperimentSetup& setup, const VideoCaptureSettings* video,
                                       std::function<void()> onStarted) {
  // Once the window is to close, nothing new starts.
  if (IsStartingOrEnding() || IsCloseUnderWay()) return;
  auto owned = std::make_shared<ExperimentSetup>(std::move(setup));
  auto capture = std::make_shared<std::optional<VideoCaptureSettings>>();
  if (video) *capture = *video;
  EndExperiment("New Experiment", [this, owned, capture, onStarted = std::move(onStarted)] {
    ShowNoRunEpochAndTime();
    auto started = std::make_shared<StartResult>();
    RunCourse(
        Course::kStarting,
        [this, owned, started] {
          *started = engine_->NewExperiment(*owned);
          // Units of a refused setup go here, not on the GUI thread.
          owned->acquisition.reset();
          owned->deprivation.reset();
        },
        [this, owned, capture, started, onStarted] {
          FinishStart(*started, owned->epochLength, *capture ? &**capture : nullptr, onStarted);
        });
  });
}

void SleepDep_wxFrame::FinishStart(const StartResult& started, double epochLength, const VideoCaptureSettings* video,
                                   const std::function<void()>& onStarted) {
  if (!started.started) {
    runlog::Write("New Experiment not started: " + started.message);
    LockAcquisitionSettings(false);
    // Told once nothing is open over the window (a question may be, answered
    // later); not at all once the window is to close.
    if (!IsCloseUnderWay()) refusal_ = wxString::FromUTF8(started.message);
    return;
  }
  LockAcquisitionSettings(true);
  windows_.connectionText->SetLabel(started.serialNumber
                                        ? wxString::Format("Connect To:  USB EEG/EMG %u", *started.serialNumber)
                                        : wxString("Connect To:  USB EEG/EMG (serial number unreadable)"));
  windows_.edfPanel->LoadFromFile(engine_->GetExperimentFile());
  SetPlotSpan(epochLength);
  displayTimer_.Start(frame::kDisplayPeriodMs);
  UpdateReadouts();
  if (onStarted) onStarted();
  // The capture may ask (an earlier recording) or tell (it cannot start):
  // the course starts it once no close question is open, and not at all
  // once a close is asked.
  if (video && !IsCloseUnderWay()) captureToStart_ = *video;
}

void SleepDep_wxFrame::StartVideoCapture(const VideoCaptureSettings& video) {
  // The recording is named after the experiment file unless the user named it.
  windows_.videoControl->SetSettings(video);
  const bool started = windows_.videoControl->StartCapture();
  const char* problem = "The video capture could not be started; the experiment runs without video.";
  // Its boxes ran loops of their own: what runs now may be no longer the
  // experiment it was started for, or be about to close.
  if (IsCloseUnderWay() || IsStartingOrEnding() || !engine_->IsRunning()) {
    windows_.videoControl->Stop();
    // A capture that failed before a close stays told in the log; a start
    // kept from going on by the user or by an ended box is no failure.
    if (!started && !windows_.videoControl->WasStartDeclined() && IsCloseUnderWay()) runlog::Write(problem);
    return;
  }
  if (started) {
    ShowVideo(true);
  } else {
    runlog::Write(problem);
    ReportProblem(problem);
  }
  Layout();
}

void SleepDep_wxFrame::EndExperiment(const std::string& how, std::function<void()> then) {
  if (IsStartingOrEnding()) return;
  if (WaitForDeprivationPage([this, how, then] { EndExperiment(how, then); })) return;
  // A close that cannot be refused cut the wait short (or came first): it
  // is what ends the run now.
  const std::string ended = closeAsked_ == CloseAsked::kCannotBeRefused ? closeHow_ : how;
  const bool wasPlaying = GetPlayback().IsOpen();
  const std::string played = wasPlaying ? GetPlayback().GetFile().GetFileName() : std::string();
  const bool wasRunning = engine_->IsRunning();
  const bool drove = wasPlaying && !wasRunning && engine_->HasDeprivationUnit();
  StopPlayback();
  displayTimer_.Stop();
  SetPanelUnit(nullptr);
  const auto finish = [this, wasRunning, wasPlaying, played, ended](const std::optional<MotorOffReport>& motorOff) {
    if (wasPlaying) runlog::Write(runlog::PlaybackEnded(ended, played, motorOff));
    FinishEnd(wasRunning, wasPlaying, ended);
  };
  if (!wasRunning && !drove) {
    // Nothing runs and no unit goes: none is waited for.
    engine_->EndExperiment();
    finish(std::nullopt);
    if (then && !IsCloseUnderWay()) then();
    return;
  }
  if (wasRunning) {
    // The capture ends before the units are let go.
    windows_.videoControl->Stop();
    ShowVideo(false);
  }
  endingPlayback_ = !wasRunning;
  auto motorOff = std::make_shared<std::optional<MotorOffReport>>();
  RunCourse(
      Course::kEnding,
      [this, drove, motorOff] {
        // A playback's unit goes as an experiment's does: its motor off waited for.
        if (drove) *motorOff = engine_->ReleaseDeprivationUnit();
        engine_->EndExperiment();
      },
      [this, finish, motorOff, then = std::move(then)] {
        finish(*motorOff);
        // A close asked meanwhile goes on instead.
        if (then && !IsCloseUnderWay()) then();
      });
}

void SleepDep_wxFrame::FinishEnd(bool wasRunning, bool wasPlaying, const std::string& how) {
  if (wasRunning) {
    runlog::Write(runlog::ExperimentEnded(how, engine_->GetLastRecording(), engine_->GetLastMotorOff()));
    windows_.connectionText->SetLabel("Unconnected");
    LockAcquisitionSettings(false);
    Layout();
  }
  if (wasRunning || wasPlaying) {
    RefreshPlots();
    ClearReadouts();
  }
}

bool SleepDep_wxFrame::StartRecording() {
  const bool was = engine_->IsRecording();
  if (engine_->SetRecording(true)) {
    if (!was) runlog::Write(runlog::RecordingOn());
    return true;
  }
  jex::modal::MessageBox(engine_->IsRunning()
                             ? "The experiment file could not be made, so nothing can be recorded. End the "
                               "experiment and start a new one with a file that can be written."
                             : "Recording needs a running experiment: choose New Experiment first, then Record.",
                         "Record", wxOK | wxICON_WARNING | wxCENTRE, this);
  return false;
}

void SleepDep_wxFrame::SetPanelUnit(Rotavex* unit) {
  if (unit == panelUnit_) return;
  panelUnit_ = unit;
  windows_.deprivationPanel->SetDevice(unit);
  // The unit's motor button and direction choice stay as the motor mode has them.
  EnableDeprivationPanelControls(unit && engine_->GetMotorMode() == kMotorModeUserSet);
}

bool SleepDep_wxFrame::WaitForDeprivationPage(std::function<void()> then) {
  if (!panelUnit_ || !windows_.deprivationPanel->IsSending() || closeAsked_ == CloseAsked::kCannotBeRefused)
    return false;
  afterDeprivationPage_ = std::move(then);
  onWorker_ = Course::kEnding;
  endingPlayback_ = !engine_->IsRunning();
  ShowCourse();
  const uint64_t wait = ++deprivationPageWait_;
  windows_.deprivationPanel->WhenSent([this, wait] {
    if (wait == deprivationPageWait_) GoOnAfterDeprivationPage();
  });
  return true;
}

void SleepDep_wxFrame::GoOnAfterDeprivationPage() {
  if (!afterDeprivationPage_) return;
  const std::function<void()> then = std::exchange(afterDeprivationPage_, nullptr);
  ++deprivationPageWait_;
  onWorker_ = Course::kIdle;
  ShowCourse();
  then();
  ContinueCourse();
}

void SleepDep_wxFrame::ShowMotorOnPanel(bool on) {
  if (panelUnit_ && engine_->GetMotorMode() != kMotorModeUserSet) windows_.deprivationPanel->ShowMotorState(on);
}

void SleepDep_wxFrame::SetPlotSpan(double seconds) {
  if (!(seconds > 0.0)) return;
  for (DefaultPlotter* plot : windows_.plots) {
    plot_viewport_t view = plot->GetViewport();
    view.left = 0.0;
    view.SetWidth(seconds);
    plot->SetViewport(view);
  }
}
