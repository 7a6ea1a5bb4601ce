// "Open Baseline": the delta rules' thresholds from a recording of the
// animal at rest. The analysis is the engine's; the frame asks for the
// file, shows the progress and tells the user when the file cannot be used.
#include <wx/filename.h>
#include <wx/progdlg.h>

#include <memory>

#include "app/engine/ExperimentEngine.h"
#include "app/gui/ExperimentRunLog.h"
#include "app/gui/SleepDepFrame.h"
#include "core/util/Utf8String.h"
#include "platform/modal/ModalSeam.h"
#include "scoring/gui/ScoreRuleSetPanel.h"

void SleepDep_wxFrame::OpenBaseline() {
  AnalyzeBaseline(jex::modal::FileSelector("Open Data File", "", "", "", "*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST));
}

bool SleepDep_wxFrame::AnalyzeBaseline(const wxString& path) {
  if (path.empty() || !wxFileName::FileExists(path)) return false;  // cancelled
  std::unique_ptr<wxProgressDialog> progress;
  auto report = [&](int32_t record, int32_t records) {
    if (!progress) {
      progress =
          std::make_unique<wxProgressDialog>("Analyzing Baseline", wxString::Format("Epoch 0/%d", records), records,
                                             this, wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH | wxPD_REMAINING_TIME);
    }
    progress->Update(record, record < records ? wxString::Format("Epoch %d/%d", record, records) : wxString());
  };
  BaselineThresholds baseline;
  std::string message;
  const bool analysed = AnalyzeBaselineFile(jex::utf8::FromWx(path), &baseline, &message, report);
  progress.reset();
  if (!analysed) {
    jex::modal::MessageBox(jex::utf8::ToWx(message) + "\nThe deprivation rules stay as they were.", "Open Baseline",
                           wxOK | wxICON_WARNING | wxCENTRE, this);
    return false;
  }
  for (int channel : {2, 0, 1}) SetBaselineThreshold(channel, baseline.thresholds[static_cast<size_t>(channel)]);
  ApplyBaselineRules(engine_->GetRuleSet(), baseline);
  runlog::Write(runlog::BaselineApplied(path.utf8_string(), baseline));
  engine_->ForgetMatchedRule();
  // The rule editor lists the new rules, and its condition editors analyse this file.
  windows_.ruleSetPanel->SetRules(&engine_->GetRuleSet());
  windows_.ruleSetPanel->SetBaselineFile(path);
  return true;
}

void SleepDep_wxFrame::SetBaselineThreshold(int channel, double value) {
  if (channel < 0 || channel >= kBaselineChannels) return;
  baselineThresholds_[static_cast<size_t>(channel)] = value;
  Refresh();
}
