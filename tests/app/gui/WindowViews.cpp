/*
 * Builds the ordered list of named views of the main frame that the tests and the idle benchmark
 * step through. Each view is a closure: page views switch the frame's notebook and sub-notebook,
 * and dialog views show a modeless dialog. One weak reference, shared by all closures, remembers
 * the dialog shown last, so the next view hides it first. The baseline view writes an EDF
 * recording and opens it by sending the frame's "Open Baseline" menu event, with the file selector
 * swapped for one that returns that path.
 */
#include "app/gui/WindowViews.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <wx/aui/auibook.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/weakref.h>

#include "app/gui/FrameIds.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/PlaybackDialog.h"
#include "app/gui/SleepDepFrame.h"
#include "core/widgets/PopoutNotebook.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"
#include "scoring/gui/ScoreRuleSetPanel.h"
#include "storage/edf/EDFFile.h"

namespace windowviews {
namespace {

// A recording of the animal at rest: three 10 s records of "EEG1", "EEG2"
// and "EMG" at 400 Hz, tones of a few microvolts.
bool WriteBaseline(const std::string& path) {
  // 4000 samples per 10 s record gives 400 Hz.
  constexpr int kSamples = 4000;
  EDFFile file;
  // Every step that fails returns false at once, so the caller never opens a half-written
  // recording.
  if (!file.Open(path, true) || !file.SetRecordDuration(10.0)) return false;
  for (const char* label : {"EEG1", "EEG2", "EMG"})
    if (!file.AddSignal(EDFSignal(label, "test", "uV", -500.0, 500.0, -32768, 32767, "", kSamples))) return false;
  if (!file.WriteHeader()) return false;
  // One record object is refilled and appended three times.
  EDFDataRecord record = file.MakeRecord();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < kSamples; ++i) {
        // Time runs on across records: r = 1, i = 0 gives t = 4000 / 400 = 10 s, so the sines
        // continue without a jump at record edges.
        const double t = (r * kSamples + i) / 400.0;
        // Channel 2 ("EMG") is a 10 uV sine at 100 Hz; the two EEG channels are 30 uV sines at 2
        // Hz.
        record.SetPhysical(c, i, (c == 2 ? 10.0 : 30.0) * std::sin(2.0 * std::numbers::pi * (c == 2 ? 100.0 : 2.0) * t));
      }
    if (!file.AppendRecord(record)) return false;
  }
  return file.Close();
}

// Does nothing when the rule list is empty. SetSelection alone sends no wxWidgets event, so a
// list-box change is posted for the panel to react to.
void SelectFirstRule(SleepDep_wxFrame* frame) {
  wxListBox* list = frame->GetWindows().ruleSetPanel->GetRuleList();
  if (list->GetCount() == 0) return;
  list->SetSelection(0);
  jex::widgets::PostChange(list, wxEVT_LISTBOX, 0);
}

// The dialog a view showed last, hidden when another view is shown.
using ShownDialog = std::shared_ptr<wxWeakRef<wxWindow>>;

// The weak reference turns null once the dialog is destroyed, so a destroyed dialog is never
// hidden. Showing the same dialog twice does not hide it.
wxWindow* ShowDialog(const ShownDialog& shown, wxWindow* dialog) {
  if (*shown && shown->get() != dialog) (*shown)->Hide();
  *shown = dialog;
  dialog->Show();
  return dialog;
}

// A subPage of -1 leaves the control notebook on whatever page it had. The frame is returned as
// the top-level window.
wxWindow* ShowPage(SleepDep_wxFrame* frame, const ShownDialog& shown, int page, int subPage = -1) {
  if (*shown) (*shown)->Hide();
  const FrameWindows& w = frame->GetWindows();
  w.notebook->GetNotebook()->SetSelection(static_cast<size_t>(page));
  if (subPage >= 0) w.controlNotebook->SetSelection(static_cast<size_t>(subPage));
  return frame;
}

}  // namespace

std::vector<View> MainWindowViews(SleepDep_wxFrame* frame, const std::string& baselinePath) {
  // Held by shared_ptr so that every closure copies the same weak reference.
  const auto shown = std::make_shared<wxWeakRef<wxWindow>>();
  std::vector<View> views = {
      {"data_plot", [frame, shown] { return ShowPage(frame, shown, 0); }},
      {"5730_settings", [frame, shown] { return ShowPage(frame, shown, 1); }},
      {"motor_control", [frame, shown] { return ShowPage(frame, shown, 2, 0); }},
      {"pc_schedule", [frame, shown] { return ShowPage(frame, shown, 2, 1); }},
      {"deprivation_rules", [frame, shown] { return ShowPage(frame, shown, 2, 2); }},
      {"deprivation_rules_rule_selected",
       [frame, shown] {
         wxWindow* top = ShowPage(frame, shown, 2, 2);
         SelectFirstRule(frame);
         return top;
       }},
      {"deprivation_rules_baseline_opened",
       [frame, shown, baselinePath] {
         wxWindow* top = ShowPage(frame, shown, 2, 2);
         // Null tells the caller that this view could not be shown.
         if (!WriteBaseline(baselinePath)) return static_cast<wxWindow*>(nullptr);
         // Every file request during the menu event gets baselinePath; the previous handler is
         // kept and put back afterwards.
         const auto previous = jex::modal::SetFileSelectorHandler(
             [baselinePath](const wxString&, const wxString&, const wxString&, const wxString&, const wxString&, int,
                            wxWindow*) { return wxString::FromUTF8(baselinePath); });
         // ProcessEvent runs the frame's handler for "Open Baseline" before returning, so the file
         // is already read when the rule is selected.
         wxCommandEvent open(wxEVT_MENU, frame::kOpenBaselineId);
         open.SetEventObject(frame);
         frame->GetEventHandler()->ProcessEvent(open);
         jex::modal::SetFileSelectorHandler(previous);
         SelectFirstRule(frame);
         return top;
       }},
      {"ttl_pulse", [frame, shown] { return ShowPage(frame, shown, 2, 3); }},
  };
  // Index order matches the New Experiment dialog's notebook pages, since the index is used as the
  // page selection.
  static const char* const kDialogPages[] = {"experiment", "5730", "5790", "video"};
  for (size_t page = 0; page < std::size(kDialogPages); ++page)
    views.push_back({std::string("new_experiment_") + kDialogPages[page], [frame, shown, page] {
                       NewExperimentDialog* dialog = frame->GetNewExperimentDialog();
                       ShowDialog(shown, dialog);
                       dialog->GetNotebookForTesting()->SetSelection(page);
                       return static_cast<wxWindow*>(dialog);
                     }});
  views.push_back({"playback", [frame, shown] { return ShowDialog(shown, frame->GetPlaybackDialog()); }});
  return views;
}

}  // namespace windowviews
