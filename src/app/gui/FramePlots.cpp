// The "Data Plot" page: the read-outs above the three channel plots, and
// what the display timer shows on them.
#include <wx/datetime.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/engine/ExperimentEngine.h"
#include "app/gui/SleepDepFrame.h"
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

}  // namespace

void SleepDep_wxFrame::BuildDataPlotPage() {
  wxFont font = GetFont();
  font.SetPointSize(font.GetPointSize() + 2);
  font.SetWeight(wxFONTWEIGHT_BOLD);

  auto* page = new wxPanel(windows_.notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  auto* readouts =
      new wxPanel(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  auto* grid = new wxFlexGridSizer(6, 0, 0);
  for (int column = 0; column < 6; ++column) grid->AddGrowableCol(column, 1);
  for (const ReadoutStart& start : kReadoutGrid) {
    auto* caption =
        new wxStaticText(readouts, wxID_ANY, start.caption, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    auto* value = new wxStaticText(readouts, wxID_ANY, start.value);
    caption->SetFont(font);
    value->SetFont(font);
    grid->Add(caption, 1, wxEXPAND | wxALL, 3);
    grid->Add(value, 1, wxEXPAND | wxALL, 3);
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
  if (windows_.values[which]->GetLabel() != text) windows_.values[which]->SetLabel(text);
}

void SleepDep_wxFrame::UpdateReadouts() {
  RefreshPlots();
  const DisplayReadouts shown = engine_->ReadDisplay();
  SetReadout(kReadoutMotor, shown.motor);
  SetReadout(kReadoutScore, wxString::FromUTF8(shown.score));
  SetReadout(kReadoutRule, wxString::FromUTF8(shown.rule));
  if (windows_.captions[kReadoutReverse]->GetLabel() != wxString::FromUTF8(shown.reverseCaption)) {
    windows_.captions[kReadoutReverse]->SetLabel(wxString::FromUTF8(shown.reverseCaption));
  }
  SetReadout(kReadoutReverse, wxString::FromUTF8(shown.reverseValue));
  SetReadout(kReadoutTime, wxDateTime::Now().Format("%c"));
  windows_.readoutPanel->Layout();
  // The rule editor's conditions show their last values.
  windows_.ruleSetPanel->RefreshValues();
}

void SleepDep_wxFrame::RefreshPlots() {
  for (DefaultPlotter* plot : windows_.plots) plot->GetPlotterWindow()->Refresh(false);
}

void SleepDep_wxFrame::ReportProblem(const wxString& message) {
  // The engine has logged it; while one message is open, later ones only go to the log.
  if (showingProblem_) return;
  showingProblem_ = true;
  jex::modal::MessageBox(message, "Recording", wxOK | wxICON_WARNING | wxCENTRE, this);
  showingProblem_ = false;
}
