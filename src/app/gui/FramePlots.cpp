// The "Data Plot" page: the read-outs above the three channel plots, and
// what the display timer shows on them.
#include <algorithm>
#include <array>

#include <wx/datetime.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/engine/ExperimentEngine.h"
#include "app/gui/SleepDepFrame.h"
#include "core/widgets/FocuslessPanel.h"
#include "core/widgets/PopoutNotebook.h"
#include "platform/modal/ModalSeam.h"
#include "plot/plot2d/DefaultPlotter.h"
#include "plot/plot2d/PlotterWindow.h"
#include "scoring/gui/ScoreRuleSetPanel.h"

namespace {

struct ReadoutStart {
  FrameReadout which;
  const char* caption;
  const char* value;
};

// Row by row, as the grid shows them: caption, value, caption, value, ...
constexpr ReadoutStart kReadoutGrid[] = {
    {kReadoutScore, "Score:", "Unknown"}, {kReadoutEpoch, "Epoch #:", "0"},
    {kReadoutTime, "Time:", "12:00"},     {kReadoutRule, "Rule:", "Unknown"},
    {kReadoutMotor, "Motor:", "Unknown"}, {kReadoutReverse, frame::kBlankReadout, frame::kBlankReadout},
};

// The longest texts each column is made wide enough for: the captions, and
// the values of each of the three columns (the time is measured as shown).
constexpr const char* kReadoutCaptionTexts[] = {
    "Score:", "Epoch #:", "Time:", "Rule:", "Motor:", "Reverse:", "Off In:"};
constexpr const char* kReadoutValueTexts[][2] = {
    {"unscored", "EEG1 Delta"}, {"88888 (5730 not answering)", "Off (5790 not answering)"}, {"", "1000 seconds"}};

}  // namespace

void SleepDep_wxFrame::BuildDataPlotPage() {
  wxFont font = GetFont();
  font.SetPointSize(font.GetPointSize() + 2);
  font.SetWeight(wxFONTWEIGHT_BOLD);

  auto* page = new wxPanel(windows_.notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  // Texts only: Tab passes the read-outs by.
  auto* readouts = new jex::widgets::FocuslessPanel(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                    wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  auto* grid = new wxFlexGridSizer(6, 0, 0);
  // The room left goes to the rule, the longest text.
  grid->AddGrowableCol(1, 1);
  // Every column keeps one width whatever its text, so that nothing jumps
  // twice a second; a longer text is cut short (the rule's tooltip holds it whole).
  wxClientDC measure(readouts);
  measure.SetFont(font);
  int captionWidth = 0;
  for (const char* text : kReadoutCaptionTexts) captionWidth = std::max(captionWidth, measure.GetTextExtent(text).x);
  std::array<int, 3> valueWidths{};
  for (size_t column = 0; column < valueWidths.size(); ++column) {
    for (const char* text : kReadoutValueTexts[column])
      valueWidths[column] = std::max(valueWidths[column], measure.GetTextExtent(text).x);
  }
  const wxString longDate = wxDateTime(28, wxDateTime::Sep, 2011, 12, 26, 30).Format("%c") + "  ";
  valueWidths[2] = std::max(valueWidths[2], measure.GetTextExtent(longDate).x);
  size_t column = 0;
  for (const ReadoutStart& start : kReadoutGrid) {
    auto* caption = new wxStaticText(readouts, wxID_ANY, start.caption, wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    auto* value = new wxStaticText(readouts, wxID_ANY, start.value, wxDefaultPosition, wxDefaultSize,
                                   wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    caption->SetFont(font);
    value->SetFont(font);
    caption->SetMinSize(wxSize(captionWidth, caption->GetBestSize().y));
    value->SetMinSize(wxSize(valueWidths[column++ % valueWidths.size()], value->GetBestSize().y));
    grid->Add(caption, 0, wxEXPAND | wxALL, 3);
    grid->Add(value, 0, wxEXPAND | wxALL, 3);
    windows_.captions[start.which] = caption;
    windows_.values[start.which] = value;
  }
  readouts->SetSizer(grid);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(readouts, 0, wxEXPAND | wxALL, 3);
  for (int channel = 0; channel < frame::kChannelCount; ++channel) {
    const frame::ChannelLook& look = frame::kChannels[static_cast<size_t>(channel)];
    auto* plot =
        new DefaultPlotter(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "DefaultPlotter");
    plot_viewport_t view;
    // From +400 uV down to -400 uV over the first 10 s of the epoch.
    view.Set(400.0, 0.0, 800.0, 10.0, 0, 0, 100, 100);
    plot->SetViewport(view);
    plot->SetTitle(look.name);
    plot->SetXLabel("Time (s)");
    plot->SetYLabel(wxString(look.name) + " uV");
    plot->ShowXAxis(false);
    plot->ShowGrid(false);
    plot->AddPlottable(&plots_.zeroLine);
    plot->AddPlottable(&plots_.noSignal);
    plot->AddPlottable(&plots_.notRecording);
    plot->AddPlottable(&plots_.epochLines[static_cast<size_t>(channel)]);
    plot->AddPlottable(&plots_.deviceAnnotations);
    sizer->Add(plot, 1, wxEXPAND | wxALL, 0);
    windows_.plots[static_cast<size_t>(channel)] = plot;
  }
  windows_.plots.back()->ShowXAxis(true);
  page->SetSizer(sizer);
  windows_.dataPlotPage = page;
  windows_.readoutPanel = readouts;
}

void SleepDep_wxFrame::SetReadout(FrameReadout which, const wxString& text) {
  if (windows_.values[which]->GetLabel() == text) return;
  windows_.values[which]->SetLabel(text);
  if (which == kReadoutRule) windows_.values[which]->SetToolTip(text);
}

void SleepDep_wxFrame::ShowClock(const wxDateTime& time) { SetReadout(kReadoutTime, time.Format("%c")); }

void SleepDep_wxFrame::ClearReadouts() {
  for (FrameReadout which : {kReadoutMotor, kReadoutScore, kReadoutRule, kReadoutReverse}) SetReadout(which, "");
  windows_.captions[kReadoutReverse]->SetLabel("");
  ShowNoRunEpochAndTime();
  windows_.readoutPanel->Layout();
}

void SleepDep_wxFrame::ShowNoRunEpochAndTime() {
  for (const ReadoutStart& start : kReadoutGrid)
    if (start.which == kReadoutEpoch || start.which == kReadoutTime) SetReadout(start.which, start.value);
}

void SleepDep_wxFrame::UpdateReadouts() {
  RefreshPlots();
  const DisplayReadouts shown = engine_->ReadDisplay();
  SetReadout(kReadoutMotor, shown.deprivationSilent ? wxString::FromUTF8(shown.motor) + " (5790 not answering)"
                                                    : wxString::FromUTF8(shown.motor));
  ShowMotorOnPanel(shown.motorOn);
  if (const std::optional<int64_t> count = engine_->GetEpochCount()) {
    const wxString epochs = wxString::Format("%lld", static_cast<long long>(*count));
    SetReadout(kReadoutEpoch, shown.acquisitionSilent ? epochs + " (5730 not answering)" : epochs);
  }
  SetReadout(kReadoutScore, wxString::FromUTF8(shown.score));
  SetReadout(kReadoutRule, wxString::FromUTF8(shown.rule));
  if (windows_.captions[kReadoutReverse]->GetLabel() != wxString::FromUTF8(shown.reverseCaption)) {
    windows_.captions[kReadoutReverse]->SetLabel(wxString::FromUTF8(shown.reverseCaption));
  }
  SetReadout(kReadoutReverse, wxString::FromUTF8(shown.reverseValue));
  ShowClock(wxDateTime::Now());
  windows_.readoutPanel->Layout();
  // The rule editor's conditions show their last values.
  windows_.ruleSetPanel->RefreshValues();
}

void SleepDep_wxFrame::RefreshPlots() {
  for (DefaultPlotter* plot : windows_.plots) plot->GetPlotterWindow()->Refresh(false);
}

void SleepDep_wxFrame::ReportProblem(const wxString& message) {
  // The engine has logged it; while one message is open, later ones only go
  // to the log, and so do those that come once the window is closing.
  if (showingProblem_ || closing_) return;
  showingProblem_ = true;
  jex::modal::MessageBox(message, "Recording", wxOK | wxICON_WARNING | wxCENTRE, this);
  showingProblem_ = false;
}
