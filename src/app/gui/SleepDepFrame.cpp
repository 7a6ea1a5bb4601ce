#include "app/gui/SleepDepFrame.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "app/engine/ExperimentEngine.h"
#include "app/gui/ExperimentRunLog.h"
#include "app/gui/FrameArt.h"
#include "app/gui/FrameMinimumSize.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/PlaybackDialog.h"
#include "core/pod/PodProcedureRunner.h"
#include "core/widgets/AboutDialog.h"
#include "core/widgets/PopoutNotebook.h"
#include "core/widgets/RadioButtons.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

SleepDep_wxFrame::SleepDep_wxFrame() : SleepDep_wxFrame(EngineOptions{}) {}

SleepDep_wxFrame::SleepDep_wxFrame(const EngineOptions& engineOptions)
    : wxFrame(nullptr, wxID_ANY, frame::kTitle, wxDefaultPosition, wxSize(1024, 768), wxDEFAULT_FRAME_STYLE, "frame"),
      view_(*this, plots_),
      displayTimer_(this, frame::kDisplayTimerId),
      playbackTimer_(this, frame::kPlaybackTimerId) {
  // The engine starts with the frame's defaults: the "No Signal" first rule,
  // the two delta rules, a wake-off delay of 6 epochs (60 s) and "Rule Trigger".
  engine_ = std::make_unique<ExperimentEngine>(&view_, engineOptions);
  courseWorker_ = std::make_unique<PodProcedureRunner>("experiment");
  BuildNotebook();
  BuildMenus();
  BuildToolBar();
  // Says when an experiment is being started or ended; tool and menu help stay out of it.
  CreateStatusBar(1, wxSTB_DEFAULT_STYLE, wxID_ANY, "statusBar");
  SetStatusBarPane(-1);
  BindEvents();
  courseTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ContinueCourse(); });
  // The tool bar took its place after the sizer was set.
  Layout();
  SetFrameMinimumSize(*this, windows_);
}

SleepDep_wxFrame::~SleepDep_wxFrame() {
  displayTimer_.Stop();
  playbackTimer_.Stop();
  courseTimer_.Stop();
  SetPanelUnit(nullptr);  // the panel lets go of the unit before the engine deletes it
  // A start or an end on its way (the window closes only after it, but the
  // frame may be deleted outright) finishes with its waits cut short; one
  // not yet begun is dropped and the engine's own end does it below.
  courseWorker_.reset();
  // Ends a running experiment first (the last record is written), then the
  // motor goes off and the file is closed; no device thread runs afterwards.
  engine_.reset();
}

void SleepDep_wxFrame::BuildNotebook() {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  windows_.notebook = new pwxAuiPopoutNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                               "pwxAuiPopoutNotebook");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  BuildDataPlotPage();
  BuildAcquisitionPage();
  BuildDeprivationPage();
  BuildVideoPanel();
  windows_.notebook->AddPage(windows_.dataPlotPage, "Data Plot", true);
  windows_.notebook->AddPage(windows_.acquisitionPage, "5730 Settings", true);
  windows_.notebook->AddPage(windows_.deprivationPage, "Razoz Ivirivation Controls", true);
  sizer->Add(windows_.videoPanel, 0, wxALL, 0);
  sizer->Add(windows_.notebook, 1, wxEXPAND | wxALL, 0);
  SetSizer(sizer);
  ApplyMotorMode(frame::kRuleTriggerId);
  SetIcon(FrameIcon());
}

NewExperimentDialog* SleepDep_wxFrame::GetNewExperimentDialog() {
  if (!newExperimentDialog_)
    newExperimentDialog_ = new NewExperimentDialog(this, wxID_ANY, "New Experiment", wxDefaultPosition, wxSize(600, 600),
                                                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "NewExperimentDialog");
  return newExperimentDialog_;
}

AboutDialog* SleepDep_wxFrame::GetAboutDialog() {
  if (!aboutDialog_)
    aboutDialog_ =
        new AboutDialog(this, frame::kProgramName, frame::kVersion, frame::kBuildDate, frame::kBuildTime, wxID_ANY,
                        "About", wxDefaultPosition, wxSize(640, 480), wxDEFAULT_DIALOG_STYLE, "AboutDialog");
  return aboutDialog_;
}

PlaybackDialog* SleepDep_wxFrame::GetPlaybackDialog() {
  if (!playbackDialog_)
    playbackDialog_ = new PlaybackDialog(this, wxID_ANY, "Load Playback Files", wxDefaultPosition, wxSize(500, 200),
                                         wxDEFAULT_DIALOG_STYLE, "PlaybackDialog");
  return playbackDialog_;
}

void SleepDep_wxFrame::ApplyMotorMode(int mode) {
  if (!IsMotorMode(mode)) return;
  if (mode != engine_->GetMotorMode()) runlog::Write(runlog::MotorModeChanged(mode));
  engine_->ApplyMotorMode(mode);
  windows_.modeSelector->SetSelection(mode);
  Layout();
  Refresh();
}

void SleepDep_wxFrame::LockAcquisitionSettings(bool locked) { windows_.acquisitionPage->Enable(!locked); }

void SleepDep_wxFrame::ShowVideo(bool shown) {
  // The panel goes with the control: an empty panel left shown keeps its last
  // size on screen, over the tabs, and takes the clicks meant for them.
  windows_.videoControl->Show(shown);
  windows_.videoPanel->Show(shown);
  Layout();
}

void SleepDep_wxFrame::ShowDeprivationUnitPanel(bool attached) {
  windows_.ttlPanel->Show(!attached);
  windows_.deprivationPanel->Show(attached);
  windows_.motorControlPage->FitInside();
  windows_.motorControlPage->Layout();
}

void SleepDep_wxFrame::EnableDeprivationPanelControls(bool enabled) {
  windows_.deprivationPanel->EnableMotorButton(enabled);
  windows_.deprivationPanel->EnableDirectionChoice(enabled);
}
