/*
 * Edits one ScoreRule in a scrolled panel: a name box, a score list and a column of condition
 * editors, one ScoreRuleAtomWithBaselinePanel per condition. SetRule hides every editor, then
 * ShowCondition reuses editor i for condition i or appends a new one, so panels_ only grows and
 * the editors past the rule's last condition stay hidden with no condition. Each change to the
 * rule is made inside a cpMutexLocker on editLock_. Changed then lays the panel out again when
 * editors were added or hidden, and posts wxEVT_COMMAND_VALUE_CHANGED. The channel names, the
 * baseline path and the lock are kept here so that editors made later get the same ones.
 */
#include "scoring/gui/ScoreRulePanel.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

#include "core/util/Utf8String.h"
#include "core/util/cpMutex.h"
#include "core/widgets/GuiUtil.h"
#include "core/widgets/PageWheel.h"
#include "core/widgets/ScrolledContent.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"
#include "scoring/ScoreCode.h"
#include "scoring/ScoreRule.h"
#include "scoring/gui/ScoreRuleAtomPanel.h"
#include "scoring/gui/ScoreRuleAtomWithBaselinePanel.h"
#include "storage/datafiles/CreateDataFile.h"

namespace {

// Entry i of the score list shows kScoreOfChoice[i], because the constructor appends the names in
// this order; the last entry, kScoreUnscored, is the fallback for both lookups below.
constexpr ScoreCode kScoreOfChoice[ScoreRulePanel::kScoreChoices] = {kScoreArtifact, kScoreWake,  kScoreNonRem,
                                                                     kScoreRem,      kScoreSleep, kScoreUnscored};

}  // namespace

int ScoreRulePanel::ScoreOfChoice(int index) {
  // An index out of range, such as wxNOT_FOUND (-1) from a list with no selection, maps to
  // kScoreUnscored.
  return index >= 0 && index < kScoreChoices ? kScoreOfChoice[index] : kScoreUnscored;
}

// This is a linear search of the six codes; for example, kScoreRem gives 3.
int ScoreRulePanel::ChoiceOfScore(int score) {
  for (int i = 0; i < kScoreChoices; ++i)
    if (kScoreOfChoice[i] == score) return i;
  return kScoreChoices - 1;  // any other code shows as "unscored"
}

ScoreRulePanel::ScoreRulePanel(wxWindow* parent, const wxString& name, const wxPoint& position, const wxSize& size)
    : wxScrolledWindow(parent, kWindowId, position, size, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL, name) {
  // The content panel is scrolled as a whole, 10 pixels per scroll unit in each direction.
  SetScrollRate(10, 10);
  content_ = jex::widgets::MakeScrolledContent(this);
  auto* add = new wxButton(content_, ID_ADD_CONDITION, "Add Condition");
  auto* remove = new wxButton(content_, ID_REMOVE_CONDITION, "Remove Last Condition");
  auto* clear = new wxButton(content_, ID_CLEAR_CONDITIONS, "Clear All");
  // Because the list is read-only, it can only select one of the six listed codes; it starts on
  // the last one, unscored.
  score_ = new wxComboBox(content_, ID_SCORE, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                          wxCB_DROPDOWN | wxCB_READONLY);
  for (ScoreCode code : kScoreOfChoice) score_->Append(score_code_name(code));
  score_->SetSelection(kScoreChoices - 1);
  name_ = new wxTextCtrl(content_, ID_NAME, "Rule");

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxStaticText(content_, wxID_ANY, "Name"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  top->Add(name_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  top->Add(new wxStaticText(content_, wxID_ANY, "Score:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  top->Add(score_, 0, wxALIGN_CENTER_VERTICAL, 0);
  // The buttons have a row of their own, so that a narrow page never squeezes
  // the name below what a rule's name needs.
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(add, 0, wxALIGN_CENTER_VERTICAL, 0);
  buttons->Add(remove, 0, wxALIGN_CENTER_VERTICAL, 0);
  buttons->Add(clear, 0, wxALIGN_CENTER_VERTICAL, 0);
  // The minimum width is the box size needed for sixteen wide glyphs; -1 leaves the height to the
  // sizer.
  name_->SetMinSize(wxSize(name_->GetSizeFromTextSize(name_->GetTextExtent("WWWWWWWWWWWWWWWW").x).x, -1));
  conditions_ = new wxBoxSizer(wxVERTICAL);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(top, 0, wxEXPAND | wxBOTTOM, 4);
  column->Add(buttons, 0, wxBOTTOM, 4);
  // Only the conditions column takes spare height (proportion 1); the two rows above keep their
  // natural height.
  column->Add(conditions_, 1, wxEXPAND, 0);
  content_->SetSizer(column);
  // Tab reads the rule from the top: the name and score, then the buttons.
  name_->MoveBeforeInTabOrder(add);
  score_->MoveAfterInTabOrder(name_);
  jex::widgets::ScrollPageWithWheel(this);

  // All three buttons share one handler, which dispatches on the button id.
  for (wxButton* button : {add, remove, clear}) button->Bind(wxEVT_BUTTON, &ScoreRulePanel::OnButton, this);
  score_->Bind(wxEVT_COMBOBOX, &ScoreRulePanel::OnScore, this);
  name_->Bind(wxEVT_TEXT, &ScoreRulePanel::OnName, this);
  // The panel starts with no rule, so it is disabled until SetRule is given one.
  SetRule(nullptr);
}

// The condition editors go with the other child windows.
ScoreRulePanel::~ScoreRulePanel() = default;

// The lock is kept so that editors made later by ShowCondition get the same lock.
void ScoreRulePanel::SetEditLock(cpMutex* lock) {
  editLock_ = lock;
  for (ScoreRuleAtomWithBaselinePanel* panel : panels_) panel->SetEditLock(lock);
}

// Each editor lets go of its condition before it is hidden, so no hidden spare editor still points
// at a condition that may then be replaced or deleted.
void ScoreRulePanel::HideConditionPanels() {
  for (ScoreRuleAtomWithBaselinePanel* panel : panels_) {
    panel->SetAtom(nullptr);
    panel->Hide();
  }
}

// Hiding every editor first means a rule with fewer conditions than the previous one leaves the
// extra editors hidden and detached; editors 0 to n-1 are then filled for the rule's n conditions.
void ScoreRulePanel::SetRule(ScoreRule* rule) {
  HideConditionPanels();
  rule_ = rule;
  if (!rule_) {
    Disable();
    Relayout();
    return;
  }
  Enable();
  for (uint32_t i = 0; i < Shown().GetAtomCount(); ++i) ShowCondition(i);
  score_->SetSelection(ChoiceOfScore(Shown().GetScore()));
  name_->ChangeValue(jex::utf8::ToWx(Shown().GetName()));  // no text event: the name has not changed
  Relayout();
}

// Precondition: rule_ is non-null; every caller checks rule_ before calling this.
const ScoreRule& ScoreRulePanel::Shown() const { return *rule_; }

void ScoreRulePanel::Relayout() {
  FitInside();
  Layout();
}

// index must be below the rule's condition count. An existing editor is rebound and given the
// current channels and baseline path. Otherwise a new editor is built on content_ and appended to
// both panels_ and the conditions sizer, which keeps panels_[i] as editor i.
void ScoreRulePanel::ShowCondition(uint32_t index) {
  ScoreRuleAtom* atom = Shown().GetAtom(index);
  const int count = static_cast<int>(channelNames_.size());
  if (index < panels_.size()) {
    ScoreRuleAtomWithBaselinePanel* panel = panels_[index];
    panel->SetAtom(atom);
    panel->GetAtomPanel()->SetChannelNames(channelNames_.data(), count);
    panel->SetBaselineFile(baselineFile_);
    panel->Show();
    return;
  }
  auto* panel =
      new ScoreRuleAtomWithBaselinePanel(content_, atom, channelNames_.data(), count, "ScoreRuleAtomWithBaselinePanel");
  // A new editor gets the lock before it can be edited, matching what SetEditLock gave the
  // existing editors.
  panel->SetEditLock(editLock_);
  // Only the first condition carries the column labels.
  if (!panels_.empty()) panel->GetAtomPanel()->HideLabels();
  panel->SetBaselineFile(baselineFile_);
  conditions_->Add(panel, 1, wxEXPAND | wxALL, 0);
  panels_.push_back(panel);
}

// The names are copied here; a null names array with any count gives an empty list, and every
// editor is then given that list.
void ScoreRulePanel::SetChannelNames(int count, const wxString* names) {
  channelNames_.clear();
  if (names)
    for (int i = 0; i < count; ++i) channelNames_.push_back(names[i]);
  for (ScoreRuleAtomWithBaselinePanel* panel : panels_)
    panel->GetAtomPanel()->SetChannelNames(channelNames_.data(), static_cast<int>(channelNames_.size()));
}

// With no rule shown this does nothing. It also leaves baselineFile_ as it was, and ShowCondition
// hands baselineFile_ to each new editor.
void ScoreRulePanel::SetBaselineFile(const wxString& path) {
  if (!rule_) return;
  for (ScoreRuleAtomWithBaselinePanel* panel : panels_) panel->SetBaselineFile(path);
}

// The path and the channel list are replaced before the file is tried. So an unreadable file still
// becomes the baseline path and leaves the list empty, while an empty path clears both and counts
// as readable.
bool ScoreRulePanel::OpenBaseline(const wxString& path) {
  baselineFile_ = path;
  baselineChannels_.clear();
  bool readable = true;
  if (!path.empty()) {
    std::string why;
    std::unique_ptr<DataFileInterface> file = CreateDataFile(jex::utf8::FromWx(path), &why);
    if (file && file->GetEntryCount() > 0) {
      for (int i = 0; i < file->GetEntryCount(); ++i)
        baselineChannels_.push_back(jex::utf8::ToWx(file->GetEntryName(i)));
    } else {
      // A file that opened reports its own last error in place of why. With neither message, a
      // file with zero entries shows "...cannot be read: it holds no channels."
      if (file && !file->GetLastError().empty()) why = file->GetLastError();
      if (why.empty()) why = "it holds no channels";
      jex::modal::MessageBox(
          wxString::Format("The baseline file \"%s\" cannot be read: %s.", path, jex::utf8::ToWx(why)), "Baseline File",
          wxOK | wxICON_EXCLAMATION, this);
      readable = false;
    }
  }
  // Every editor gets the path even when the file could not be read.
  for (ScoreRuleAtomWithBaselinePanel* panel : panels_) panel->SetBaselineFile(path);
  return readable;
}

// Editors with no condition, which are the hidden spares, are skipped.
void ScoreRulePanel::RefreshValues() {
  if (!rule_) return;
  for (ScoreRuleAtomWithBaselinePanel* panel : panels_)
    if (panel->GetAtom()) panel->GetAtomPanel()->RefreshValues();
}

// The new condition is appended under the lock. If the count did not grow, no editor is shown and
// no change is announced.
void ScoreRulePanel::AddCondition() {
  if (!rule_) return;
  const uint32_t before = Shown().GetAtomCount();
  {
    cpMutexLocker locker(editLock_);
    // Channel 0, the full band, both thresholds 0: a condition that never holds until edited.
    rule_->TakeAtom(new ScoreRuleAtom(0, 0.0f, 10000.0f, 0.0f, 0.0f));
  }
  if (Shown().GetAtomCount() == before) return;
  // The new condition is the last one, at index before: for example, a rule that had 2 conditions
  // shows the new one in editor 2.
  ShowCondition(before);
  Changed(true);
}

void ScoreRulePanel::RemoveLastCondition() {
  // Besides doing nothing for a rule with no conditions, this guard keeps the unsigned last from
  // wrapping below zero.
  if (!rule_ || Shown().GetAtomCount() == 0) return;
  const uint32_t last = Shown().GetAtomCount() - 1;
  // The editor lets go of the condition before it is deleted.
  if (last < panels_.size()) {
    panels_[last]->SetAtom(nullptr);
    panels_[last]->Hide();
  }
  {
    cpMutexLocker locker(editLock_);
    rule_->RemoveAtomAt(last);
  }
  // true because an editor was hidden, so the layout changes.
  Changed(true);
}

// All editors let go of their conditions before the conditions are deleted under the lock.
void ScoreRulePanel::ClearConditions() {
  if (!rule_) return;
  HideConditionPanels();
  {
    cpMutexLocker locker(editLock_);
    rule_->ClearAtoms();
  }
  Changed(true);
}

void ScoreRulePanel::OnButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case ID_ADD_CONDITION: AddCondition(); break;
    case ID_REMOVE_CONDITION: RemoveLastCondition(); break;
    case ID_CLEAR_CONDITIONS: ClearConditions(); break;
    default: break;
  }
}

void ScoreRulePanel::OnScore(wxCommandEvent&) {
  if (!rule_) return;
  {
    cpMutexLocker locker(editLock_);
    // The list position is mapped back to a score code through kScoreOfChoice.
    rule_->SetScore(static_cast<ScoreCode>(ScoreOfChoice(score_->GetSelection())));
  }
  // false: the conditions did not change, so no new layout is needed.
  Changed(false);
}

// This runs on every keystroke, so the rule's name follows the box as it is typed.
void ScoreRulePanel::OnName(wxCommandEvent&) {
  if (!rule_) return;
  {
    cpMutexLocker locker(editLock_);
    rule_->SetName(jex::utf8::FromWx(name_->GetValue()));
  }
  Changed(false);
}

// relayout is true only when editors were added or hidden. The ancestors are laid out as well
// because the panel's needed size changes with them. The notice is posted in either case.
void ScoreRulePanel::Changed(bool relayout) {
  if (relayout) {
    Relayout();
    RelayoutAncestors(this);
  }
  jex::widgets::PostChange(this, wxEVT_COMMAND_VALUE_CHANGED);
}
