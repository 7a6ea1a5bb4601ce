/*
 * Lists the rules of a ScoreRuleSet by name beside a ScoreRulePanel that edits the chosen rule.
 * The list rows match the store's indexes: SetRules fills them in order, AddRule appends to both,
 * and RemoveSelectedRule deletes the same index from both. Selecting a row hands that rule to the
 * editor, along with the baseline path and fresh values, and the editor's change notice rewrites
 * the selected row's name. The Open button stores the picker's path and lets the editor read the
 * file's channels; the picker's own notice only stores the path and hands it to the editor.
 */
#include "scoring/gui/ScoreRuleSetPanel.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "core/util/Utf8String.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/GuiUtil.h"
#include "core/widgets/WidgetEvents.h"
#include "scoring/ScoreRuleSet.h"
#include "scoring/gui/ScoreRulePanel.h"

namespace {

// Gives empty text for an index past the end or for a null slot, so a row is never filled from a
// missing rule.
wxString NameOf(ScoreRuleDataStore& rules, uint32_t index) {
  const ScoreRule* rule = index < rules.GetCount() ? rules.Get(index) : nullptr;
  return rule ? jex::utf8::ToWx(rule->GetName()) : wxString();
}

}  // namespace

ScoreRuleSetPanel::ScoreRuleSetPanel(wxWindow* parent, ScoreRuleSet* rules, const wxString* channelNames,
                                     int channelCount, wxWindowID id, const wxPoint& position, const wxSize& size,
                                     long style, const wxString& name)
    : wxPanel(parent, id, position, size, style, name) {
  file_ = new wxFileTextCtrl(this, ID_BASELINE_FILE, "Choose a file", wxEmptyString, wxEmptyString, "*.*");
  auto* open = new wxButton(this, ID_OPEN, "Open");
  auto* add = new wxButton(this, ID_ADD_RULE, "Add Rule");
  auto* remove = new wxButton(this, ID_REMOVE_RULE, "Remove Last");
  auto* clear = new wxButton(this, ID_CLEAR_RULES, "Clear ALL");
  list_ = new wxListBox(this, ID_RULE_LIST);
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Rule");
  // The editor is a child of the box's static box, as the box sizer needs for its contents.
  rulePanel_ = new ScoreRulePanel(box->GetStaticBox(), "ScoreRulePanel");
  box->Add(rulePanel_, 1, wxEXPAND, 0);

  auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
  fileRow->Add(new wxStaticText(this, wxID_ANY, "Baseline File:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  fileRow->Add(file_, 1, wxALIGN_CENTER_VERTICAL, 0);
  fileRow->Add(open, 0, wxALIGN_CENTER_VERTICAL, 0);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  for (wxButton* button : {add, remove, clear}) buttons->Add(button, 0, 0, 0);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(fileRow, 0, wxEXPAND | wxBOTTOM, 4);
  column->Add(buttons, 0, wxBOTTOM, 4);
  column->Add(list_, 1, wxEXPAND, 0);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(column, 0, wxEXPAND | wxALL, 4);
  row->Add(box, 1, wxEXPAND | wxALL, 4);
  SetSizer(row);

  // GetButton searches only these; the list box is not among them, so GetButton(ID_RULE_LIST)
  // returns null.
  buttons_ = {open, add, remove, clear};
  for (wxButton* button : buttons_) button->Bind(wxEVT_BUTTON, &ScoreRuleSetPanel::OnButton, this);
  list_->Bind(wxEVT_LISTBOX, &ScoreRuleSetPanel::OnSelect, this);
  // Only the rule editor's and the file picker's own notices; those of the
  // controls inside them travel on.
  jex::widgets::BindOwn(rulePanel_, wxEVT_COMMAND_VALUE_CHANGED, [this](wxCommandEvent&) { OnRuleChanged(); });
  jex::widgets::BindOwn(file_, wxEVT_COMMAND_VALUE_CHANGED, [this](wxCommandEvent&) { OnFileChosen(); });

  // SetRules must follow the editor's creation, since it clears the editor and sets its lock; the
  // channel names are set afterwards.
  SetRules(rules);
  rulePanel_->SetChannelNames(channelCount, channelNames);
}

// The rule is detached before the editor is destroyed along with the other children.
ScoreRuleSetPanel::~ScoreRuleSetPanel() { rulePanel_->SetRule(nullptr); }

wxButton* ScoreRuleSetPanel::GetButton(int id) const {
  for (wxButton* button : buttons_)
    if (button->GetId() == id) return button;
  return nullptr;
}

// The editor is detached and given the new set's lock before the list is rebuilt. With a null set,
// the list stays empty and the editor has no lock.
void ScoreRuleSetPanel::SetRules(ScoreRuleSet* rules) {
  rules_ = rules;
  rulePanel_->SetRule(nullptr);
  rulePanel_->SetEditLock(rules_ ? &rules_->GetLock() : nullptr);
  list_->Clear();
  if (!rules_) return;
  ScoreRuleDataStore& list = rules_->GetRules();
  for (uint32_t i = 0; i < list.GetCount(); ++i) list_->Append(NameOf(list, i));
}

// The list and the editor are emptied before the rules are cleared, so neither refers to a deleted
// rule.
void ScoreRuleSetPanel::ClearRules() {
  list_->Clear();
  rulePanel_->SetRule(nullptr);
  if (rules_) rules_->ClearRules();
}

// The editor opens the file, and an unreadable file is reported there; the path is stored and
// written back into the picker either way.
void ScoreRuleSetPanel::SetBaselineFile(const wxString& path) {
  baselineFile_ = path;
  rulePanel_->OpenBaseline(path);
  file_->SetValue(path);
}

void ScoreRuleSetPanel::RefreshValues() { rulePanel_->RefreshValues(); }

void ScoreRuleSetPanel::AddRule() {
  if (!rules_) return;
  ScoreRuleDataStore& list = rules_->GetRules();
  ScoreRule* rule = nullptr;
  {
    cpMutexLocker locker(rules_->GetLock());
    // The new rule's address is taken while the lock is still held, right after the rule is added
    // at index before; if the count did not grow, nothing else happens.
    const uint32_t before = list.GetCount();
    rules_->AddRule(ScoreRule("Rule", kScoreArtifact));
    if (list.GetCount() > before) rule = list.Get(before);
  }
  if (!rule) return;
  rulePanel_->SetRule(rule);
  rulePanel_->AddCondition();  // a new rule starts with one condition
  // AddCondition made the rule's first editor; this gives that editor the baseline path.
  rulePanel_->SetBaselineFile(baselineFile_);
  list_->Append(jex::utf8::ToWx(rule->GetName()));
  // This selects the new last row, which is the new rule's index as long as rows and rules stay in
  // step.
  list_->SetSelection(static_cast<int>(list_->GetCount()) - 1);
  RelayoutAncestors(this);
}

// Index selected is deleted from both the store and the list; the editor is cleared only when it
// shows that very rule.
void ScoreRuleSetPanel::RemoveSelectedRule() {
  const int selected = list_->GetSelection();
  if (!rules_ || selected == wxNOT_FOUND) return;
  ScoreRuleDataStore& list = rules_->GetRules();
  if (static_cast<uint32_t>(selected) < list.GetCount() &&
      rulePanel_->GetRule() == list.Get(static_cast<uint32_t>(selected))) {
    rulePanel_->SetRule(nullptr);  // the editor lets go before the rule is deleted
  }
  rules_->RemoveRuleAt(static_cast<uint32_t>(selected));
  list_->Delete(static_cast<unsigned>(selected));
}

void ScoreRuleSetPanel::SelectRule(int index) {
  if (!rules_) return;
  ScoreRuleDataStore& list = rules_->GetRules();
  // Indexes out of range, including wxNOT_FOUND, are ignored, which covers a list event with
  // nothing selected.
  if (index < 0 || static_cast<uint32_t>(index) >= list.GetCount()) return;
  list_->SetSelection(index);
  rulePanel_->SetRule(list.Get(static_cast<uint32_t>(index)));
  rulePanel_->SetBaselineFile(baselineFile_);
  rulePanel_->RefreshValues();
  RelayoutAncestors(this);
}

void ScoreRuleSetPanel::OnButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case ID_ADD_RULE: AddRule(); break;
    case ID_REMOVE_RULE: RemoveSelectedRule(); break;
    case ID_CLEAR_RULES: ClearRules(); break;
    case ID_OPEN: SetBaselineFile(file_->GetValue()); break;
    default: break;
  }
}

void ScoreRuleSetPanel::OnSelect(wxCommandEvent&) { SelectRule(list_->GetSelection()); }

// The selected row is rewritten from its rule's current name, so the list follows each keystroke
// in the name box.
void ScoreRuleSetPanel::OnRuleChanged() {
  const int selected = list_->GetSelection();
  if (!rules_ || selected == wxNOT_FOUND) return;
  ScoreRuleDataStore& list = rules_->GetRules();
  if (static_cast<uint32_t>(selected) < list.GetCount())
    list_->SetString(static_cast<unsigned>(selected), NameOf(list, static_cast<uint32_t>(selected)));
}

// The path is only stored and handed to the editor; unlike Open, the file is not read, so the
// channel list stays as it was.
void ScoreRuleSetPanel::OnFileChosen() {
  baselineFile_ = file_->GetValue();
  rulePanel_->SetBaselineFile(baselineFile_);
  file_->SetValue(baselineFile_);
}
