// The "5730 Settings" and "Razoz Ivirivation Controls" pages, the latter's
// four sub-pages, and the video panel above the notebook. These pages scroll
// when the window cannot show them whole.
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/engine/ExperimentEngine.h"
#include "app/gui/SleepDepFrame.h"
#include "core/widgets/DipSwitch.h"
#include "core/widgets/PageWheel.h"
#include "core/widgets/ScrolledContent.h"
#include "core/widgets/PopoutNotebook.h"
#include "core/widgets/RadioButtons.h"
#include "scoring/gui/SchedulePanel.h"
#include "scoring/gui/ScoreRuleSetPanel.h"
#include "storage/edf/gui/EDFSettingsPanel.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

namespace {

wxPanel* NewPanel(wxWindow* parent) {
  return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
}

// A page that scrolls down to its controls when the window is too low to
// show them all (with the video shown, for instance), by its scroll bar or
// by the wheel anywhere over it. The window is never narrower than its
// pages. The controls go on its content panel (`content`), which the page
// scrolls as one.
wxScrolledWindow* NewScrolledPage(wxWindow* parent, wxPanel** content) {
  auto* page = new wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxVSCROLL | wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  page->SetScrollRate(0, 10);
  *content = jex::widgets::MakeScrolledContent(page);
  jex::widgets::ScrollPageWithWheel(page);
  return page;
}

}  // namespace

void SleepDep_wxFrame::BuildAcquisitionPage() {
  wxPanel* content = nullptr;
  wxScrolledWindow* page = NewScrolledPage(windows_.notebook, &content);
  windows_.connectionText = new wxStaticText(content, wxID_ANY, "Unconnected");
  windows_.acquisitionPanel = new Tamsel_1740_SettingsPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                            wxTAB_TRAVERSAL, "Tamsel_1740_SettingsPanel");
  windows_.edfPanel =
      new EDFSettingsPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "EDFSettingsPanel");
  windows_.edfPanel->Enable();

  auto* information = new wxStaticBoxSizer(wxVERTICAL, content, "Experiment Information");
  information->Add(windows_.edfPanel, 0, wxEXPAND);
  auto* acquisition = new wxStaticBoxSizer(wxVERTICAL, content, "5730 - Data Acquistion Settings");
  acquisition->Add(windows_.connectionText, 0, wxEXPAND);
  acquisition->Add(windows_.acquisitionPanel, 1, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(information, 0, wxEXPAND);
  sizer->Add(acquisition, 1, wxEXPAND);
  content->SetSizer(sizer);
  windows_.acquisitionPage = page;
}

void SleepDep_wxFrame::BuildDeprivationPage() {
  wxPanel* page = NewPanel(windows_.notebook);
  windows_.deprivationPage = page;
  windows_.controlNotebook = new wxAuiNotebook(
      page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
      wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_TAB_EXTERNAL_MOVE | wxAUI_NB_SCROLL_BUTTONS);
  windows_.modeSelector = new RadioButtons(page, frame::kModeSelectorId, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                           3, wxTAB_TRAVERSAL, "radioBox");
  windows_.modeSelector->AddButton("User Set", frame::kUserSetId);
  windows_.modeSelector->AddButton("Rule Trigger", frame::kRuleTriggerId);
  windows_.modeSelector->AddButton("PC Schedule", frame::kPcScheduleId);

  BuildRulesPage();
  BuildMotorControlPage();
  BuildSchedulePage();
  BuildTTLPulsePage();
  windows_.controlNotebook->AddPage(windows_.motorControlPage, "Motor Control", false);
  windows_.controlNotebook->AddPage(windows_.schedulePage, "PC Schedule", false);
  windows_.controlNotebook->AddPage(windows_.rulesPage, "Deprivation Rules", false);
  windows_.controlNotebook->AddPage(windows_.ttlPulsePage, "TTL Pulse", false);

  // Tab reads the page from the top: the mode, then the sub-pages' tabs.
  windows_.modeSelector->MoveBeforeInTabOrder(windows_.controlNotebook);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(windows_.modeSelector, 0, wxALL, 0);
  sizer->Add(windows_.controlNotebook, 1, wxEXPAND | wxALL, 3);
  page->SetSizer(sizer);
}

void SleepDep_wxFrame::BuildRulesPage() {
  wxPanel* content = nullptr;
  wxScrolledWindow* page = NewScrolledPage(windows_.controlNotebook, &content);
  windows_.wakeOffSpin = new wxSpinCtrl(content, frame::kWakeOffSpinId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                        wxSP_ARROW_KEYS, 0, 100, 0, "wxSpinCtrl");
  windows_.wakeOffSpin->SetValue(kDefaultWakeOffDelay);
  auto* label = new wxStaticText(content, wxID_ANY, "Wake Off Delay (Epochs):");

  auto* box = new wxStaticBoxSizer(wxVERTICAL, content, "Deprivation Rules");
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  row->Add(windows_.wakeOffSpin, 0);
  box->Add(row, 0, wxEXPAND);
  // The rule editor edits the engine's rules in place, under the rule set's
  // own lock, so an edit never meets an epoch's evaluation halfway.
  wxString channelNames[frame::kChannelCount];
  for (int channel = 0; channel < frame::kChannelCount; ++channel)
    channelNames[channel] = frame::kChannels[static_cast<size_t>(channel)].name;
  windows_.ruleSetPanel =
      new ScoreRuleSetPanel(content, &engine_->GetRuleSet(), channelNames, frame::kChannelCount, wxID_ANY,
                            wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ScoreRuleSetPanel");
  box->Add(windows_.ruleSetPanel, 1, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(box, 1, wxEXPAND);
  content->SetSizer(sizer);
  page->Show();
  windows_.rulesPage = page;
}

void SleepDep_wxFrame::BuildMotorControlPage() {
  // The unit's panel with its day schedule is taller than the page in a
  // window of ordinary size: the page scrolls to every hour of it. One of
  // the TTL panel and the unit's panel is hidden: both are in the content.
  wxPanel* content = nullptr;
  wxScrolledWindow* page = NewScrolledPage(windows_.controlNotebook, &content);
  wxPanel* ttl = NewPanel(content);
  auto* ttlBox = new wxStaticBoxSizer(wxVERTICAL, ttl, "TTL");
  windows_.dipSwitch = new wxDipSwitch(ttl, frame::kDipSwitchId, false, wxDefaultPosition, wxSize(12, 30),
                                       wxTAB_TRAVERSAL, "wxDipSwitch");
  ttlBox->Add(new wxStaticText(ttl, wxID_ANY, "On"), 0, wxALIGN_CENTER_HORIZONTAL);
  ttlBox->Add(windows_.dipSwitch, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 2);
  ttlBox->Add(new wxStaticText(ttl, wxID_ANY, "`Off"), 0, wxALIGN_CENTER_HORIZONTAL);
  ttl->SetSizer(ttlBox);

  windows_.deprivationPanel = new RotavexSettingsPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                       wxTAB_TRAVERSAL, "RotavexSettingsPanel");
  windows_.deprivationPanel->ShowLCDSettings(false);

  auto* box = new wxStaticBoxSizer(wxHORIZONTAL, content, "Motor Controls");
  box->Add(ttl, 0, wxEXPAND | wxALL, 3);
  box->Add(windows_.deprivationPanel, 1, wxEXPAND | wxALL, 3);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(box, 1, wxEXPAND);
  content->SetSizer(sizer);
  windows_.motorControlPage = page;
  windows_.ttlPanel = ttl;
  ShowDeprivationUnitPanel(engine_->HasDeprivationUnit());
}

void SleepDep_wxFrame::BuildSchedulePage() {
  // The schedule editor edits the engine's schedule in place, under the rule
  // set's lock. Its list scrolls; the window leaves room for its buttons.
  windows_.schedulePanel = new SchedulePanel(windows_.controlNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                             wxTAB_TRAVERSAL, "SchedulePanel");
  wxString actions[frame::kScheduleActions.size()];
  for (size_t action = 0; action < frame::kScheduleActions.size(); ++action)
    actions[action] = frame::kScheduleActions[action];
  windows_.schedulePanel->SetActionNames(static_cast<int>(frame::kScheduleActions.size()), actions);
  windows_.schedulePanel->SetSchedule(&engine_->GetRuleSet());
  windows_.schedulePage = windows_.schedulePanel;
}

void SleepDep_wxFrame::BuildTTLPulsePage() {
  wxPanel* content = nullptr;
  wxScrolledWindow* page = NewScrolledPage(windows_.controlNotebook, &content);
  windows_.pulseEnable = new wxCheckBox(content, frame::kPulseEnableId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                        wxDefaultValidator, "check");
  windows_.pulseWidth = new wxSpinCtrl(content, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                       1, 100000, kDefaultTtlPulseWidthMs, "wxSpinCtrl");
  windows_.idlesHigh =
      new wxCheckBox(content, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  windows_.pulseEnable->SetValue(false);
  windows_.idlesHigh->SetValue(false);

  auto* grid = new wxFlexGridSizer(2, 5, 10);
  const std::pair<const char*, wxWindow*> rows[] = {
      {"Enable TTL Pulse", windows_.pulseEnable},
      {"TTL Pulse Width (ms)", windows_.pulseWidth},
      {"TTL Idles High", windows_.idlesHigh},
  };
  for (const auto& [text, control] : rows) {
    grid->Add(new wxStaticText(content, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid, 0, wxALL, 10);
  content->SetSizer(sizer);
  windows_.ttlPulsePage = page;
}

void SleepDep_wxFrame::BuildVideoPanel() {
  wxPanel* panel = NewPanel(this);
  windows_.videoControl = new wxVideoPreviewCapturePlayCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                            wxTAB_TRAVERSAL, "VideoCapturePlaybackControl");
  windows_.videoControl->ShowStepButtons(false);
  windows_.videoControl->ShowStopButton(false);
  windows_.videoControl->ShowPauseButton(false);
  windows_.videoControl->ShowPlayButton(false);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(windows_.videoControl, 1, wxEXPAND);
  panel->SetSizer(sizer);
  // Shown when a capture or a playback with video starts.
  windows_.videoPanel = panel;
  ShowVideo(false);
}
