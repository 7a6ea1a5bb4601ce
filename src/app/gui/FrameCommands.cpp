// What the menus, the tool bar and the frame's controls do, and the display timer.
#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/toolbar.h>

#include "app/engine/ExperimentEngine.h"
#include "app/gui/SleepDepFrame.h"
#include "core/widgets/AboutDialog.h"
#include "core/widgets/DipSwitch.h"
#include "core/widgets/RadioButtons.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"
#include "plot/plot2d/DefaultPlotter.h"
#include "plot/plot2d/MouseZoomController.h"

void SleepDep_wxFrame::BindEvents() {
  Bind(wxEVT_MENU, &SleepDep_wxFrame::OnCommand, this, 0, frame::kLastCommandId);
  Bind(wxEVT_MENU, &SleepDep_wxFrame::OnPlotMenu, this, frame::kFirstPlotToolId, frame::kLastPlotToolId);
  Bind(wxEVT_TIMER, &SleepDep_wxFrame::OnDisplayTimer, this, frame::kDisplayTimerId);
  Bind(wxEVT_TIMER, &SleepDep_wxFrame::OnPlaybackTimer, this, frame::kPlaybackTimerId);
  Bind(wxEVT_CLOSE_WINDOW, &SleepDep_wxFrame::OnClose, this);
  // The controls' own events, so that a control of the same id inside one of
  // the pages' panels can never reach these handlers.
  windows_.modeSelector->Bind(wxEVT_RADIOBUTTON, &SleepDep_wxFrame::OnModeSelected, this);
  windows_.dipSwitch->Bind(wxEVT_COMMAND_DIPSWITCH_TOGGLED, &SleepDep_wxFrame::OnDipSwitch, this);
  windows_.wakeOffSpin->Bind(wxEVT_SPINCTRL, &SleepDep_wxFrame::OnWakeOffDelay, this);
  windows_.pulseEnable->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { MirrorPulseSettings(); });
  windows_.idlesHigh->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { MirrorPulseSettings(); });
  windows_.pulseWidth->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { MirrorPulseSettings(); });
  MirrorPulseSettings();
}

void SleepDep_wxFrame::OnCommand(wxCommandEvent& event) {
  // Queued before the window began to close.
  if (closing_) return;
  // The engine is the course worker's while an experiment starts or ends.
  if (IsStartingOrEnding()) {
    switch (event.GetId()) {
      case frame::kRecordId:
      case frame::kPlayBackId:
      case frame::kVideoPlayId:
      case frame::kVideoPauseId: return;
      default: break;
    }
  }
  switch (event.GetId()) {
    case frame::kOpenBaselineId: OpenBaseline(); break;
    case frame::kNewExperimentId: NewExperiment(); break;
    case frame::kEndExperimentId: EndExperiment("End Experiment"); break;
    case frame::kStopId: EndExperiment("Stop"); break;
    case frame::kPlayBackId: PlayBackExperiment(); break;
    case frame::kExitId: Close(); break;  // asks first while an experiment runs
    case frame::kRecordId: StartRecording(); break;
    case frame::kVideoPlayId: StartPlayback(); break;
    case frame::kVideoPauseId: PausePlayback(); break;
    case frame::kAboutId: jex::modal::ShowModal(GetAboutDialog()); break;
    default: break;  // any other id in the range has no action
  }
}

void SleepDep_wxFrame::OnModeSelected(wxCommandEvent& event) {
  // The selector's own notice; the buttons' notices that follow it are not needed.
  if (event.GetId() != frame::kModeSelectorId) {
    event.Skip();
    return;
  }
  ApplyMotorMode(windows_.modeSelector->GetSelection());
}

void SleepDep_wxFrame::OnDipSwitch(wxCommandEvent&) { engine_->SetDipSwitch(windows_.dipSwitch->GetValue()); }

void SleepDep_wxFrame::OnPlotMenu(wxCommandEvent& event) {
  // From the tool bar, or from a plot's own menu once that plot has acted on
  // it. A tool chosen for one plot is chosen for all three; the autoscale
  // commands scale each plot at once and keep the tool in use, which a
  // plot's own "Auto Scale" has just set aside.
  const int id = event.GetId();
  if (IsAutoScaleCommand(id))
    for (DefaultPlotter* plot : windows_.plots) plot->SelectZoomTool(id);
  UsePlotTool(IsZoomTool(id) ? id : plotTool_);
}

void SleepDep_wxFrame::UsePlotTool(int tool) {
  plotTool_ = tool;
  for (DefaultPlotter* plot : windows_.plots) plot->SelectZoomTool(tool);
  // The bar's zoom tools are check tools kept here as one group: the tool
  // in use is pressed (again, when a click on it released it), the others
  // are not, and none is for a tool the bar lacks.
  for (int id : MouseZoomController::ToolBarZoomTools()) windows_.toolBar->ToggleTool(id, id == tool);
}

void SleepDep_wxFrame::OnDisplayTimer(wxTimerEvent&) {
  // A tick queued before an end began.
  if (!IsStartingOrEnding()) UpdateReadouts();
}

void SleepDep_wxFrame::OnWakeOffDelay(wxSpinEvent&) { engine_->SetWakeOffDelay(windows_.wakeOffSpin->GetValue()); }

void SleepDep_wxFrame::MirrorPulseSettings() {
  // The epoch cycle reads these on the device thread: it gets copies, never the controls.
  engine_->SetTtlPulseSettings(windows_.pulseEnable->GetValue(), windows_.idlesHigh->GetValue(),
                               windows_.pulseWidth->GetValue());
}
