/*
 * Shows a CoreVariableSet as a five-column grid, one row per variable in the set's order, with
 * Commit and Revert buttons above it. Refill rebuilds every row from the set and picks a per-type
 * editor for the New Value column. Commit parses each New Value cell into its variable with
 * FromString, and Revert copies the variables' values back into those cells; both then refresh the
 * Current Value column so it shows what the variables really hold. The grid borrows the set and
 * never deletes it. Rows change only through SetVariables, so Commit and Revert stop at the
 * smaller of the row count and the set's count.
 */
#include "core/variables/gui/CoreParametersGrid.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "core/variables/CoreType.h"
#include "core/variables/CoreVariableSet.h"
#include "core/widgets/GridTab.h"
#include "core/widgets/WidgetEvents.h"

namespace {

const char* kColumnLabels[CoreParametersGrid::COLUMN_COUNT] = {"Name", "Type", "Description", "Current Value",
                                                               "New Value"};

// The editor of a "New Value" cell by type id; null keeps the text editor.
// A number editor with a range is a spin control, whose range is an int: the
// unsigned 32-bit type gets a plain number editor, and Commit refuses what
// does not fit.
wxGridCellEditor* EditorFor(int typeId) {
  switch (typeId) {
    case CORE_TYPE_BOOL: return new wxGridCellBoolEditor();
    case CORE_TYPE_UINT8: return new wxGridCellNumberEditor(0, 255);
    case CORE_TYPE_SINT8: return new wxGridCellNumberEditor(-128, 127);
    case CORE_TYPE_UINT16: return new wxGridCellNumberEditor(0, 65535);
    case CORE_TYPE_SINT16: return new wxGridCellNumberEditor(-32768, 32767);
    case CORE_TYPE_UINT32: return new wxGridCellNumberEditor();
    case CORE_TYPE_SINT32: return new wxGridCellNumberEditor(-2147483647, 2147483647);
    case CORE_TYPE_FLOAT:
    case CORE_TYPE_DOUBLE: return new wxGridCellFloatEditor();
    default: return nullptr;
  }
}

}  // namespace

CoreParametersGrid::CoreParametersGrid(wxWindow* parent, CoreVariableSet* variables, const wxString& name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL, name) {
  // Ticked is "1", cleared "0": what a bool variable takes as text.
  wxGridCellBoolEditor::UseStringValues("1", "0");

  buttonSizer_ = new wxBoxSizer(wxHORIZONTAL);
  commitButton_ = new wxButton(this, ID_COMMIT, "Commit", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  revertButton_ = new wxButton(this, ID_REVERT, "Revert", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  jex::widgets::BindFrom(this, wxEVT_BUTTON, commitButton_, [this](wxCommandEvent&) { Commit(); });
  jex::widgets::BindFrom(this, wxEVT_BUTTON, revertButton_, [this](wxCommandEvent&) { Revert(); });
  buttonSizer_->Add(commitButton_, 0, wxALIGN_CENTER | wxALL, 2);
  buttonSizer_->Add(revertButton_, 0, wxALIGN_CENTER | wxALL, 2);

  grid_ = new wxGrid(this, 0, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid");
  // The grid starts with no rows; Refill appends one row per variable.
  grid_->CreateGrid(0, COLUMN_COUNT, wxGrid::wxGridSelectCells);
  for (int c = 0; c < COLUMN_COUNT; ++c) grid_->SetColLabelValue(c, kColumnLabels[c]);
  jex::widgets::LetTabLeaveGrid(grid_);

  mainSizer_ = new wxBoxSizer(wxVERTICAL);
  mainSizer_->Add(buttonSizer_, 0, wxALIGN_CENTER | wxALL, 3);
  mainSizer_->Add(grid_, 1, wxEXPAND | wxALL, 3);
  SetSizer(mainSizer_);

  SetVariables(variables);
}

// Clearing the set empties the grid before the window goes away.
CoreParametersGrid::~CoreParametersGrid() { SetVariables(nullptr); }

void CoreParametersGrid::SetVariables(CoreVariableSet* variables) {
  variables_ = variables;
  Refill();
}

wxString CoreParametersGrid::EditText(const CoreVariable& variable) {
  // The checkbox editor knows only its own two texts.
  if (variable.GetTypeId() == CORE_TYPE_BOOL) return variable.ToString() == "true" ? "1" : "0";
  return wxString::FromUTF8(variable.ToString());
}

void CoreParametersGrid::Refill() {
  grid_->BeginBatch();
  // Deleting the rows also drops the per-cell editors and renderers set by an earlier fill.
  if (grid_->GetNumberRows() > 0) grid_->DeleteRows(0, grid_->GetNumberRows());
  if (variables_) {
    const int rows = static_cast<int>(variables_->GetCount());
    if (rows > 0) grid_->AppendRows(rows);
    for (int i = 0; i < rows; ++i) {
      const CoreVariable* variable = variables_->At(static_cast<uint32_t>(i));
      // A null entry leaves an empty, editable row.
      if (!variable) continue;
      grid_->SetCellValue(i, COL_NAME, wxString::FromUTF8(variable->GetName()));
      grid_->SetCellValue(i, COL_TYPE, wxString::FromUTF8(variable->GetTypeName()));
      grid_->SetCellValue(i, COL_DESCRIPTION, wxString::FromUTF8(variable->GetDescription()));
      grid_->SetCellValue(i, COL_CURRENT, wxString::FromUTF8(variable->ToString()));
      grid_->SetCellValue(i, COL_NEW, EditText(*variable));
      // Only the New Value column stays editable.
      for (int c = COL_NAME; c <= COL_CURRENT; ++c) grid_->SetReadOnly(i, c);
      // "string" and "void *" rows keep the text editor. A "void *" text is later refused by
      // FromString, so Commit never changes a pointer.
      if (wxGridCellEditor* editor = EditorFor(variable->GetTypeId())) grid_->SetCellEditor(i, COL_NEW, editor);
      if (variable->GetTypeId() == CORE_TYPE_BOOL) grid_->SetCellRenderer(i, COL_NEW, new wxGridCellBoolRenderer());
    }
    UpdateCurrentValues();
    grid_->AutoSizeColumns(false);  // the labels and texts readable in full
  }
  grid_->EndBatch();
}

void CoreParametersGrid::Commit() {
  if (!variables_) return;
  grid_->BeginBatch();
  const int rows = grid_->GetNumberRows();
  // Both bounds are checked because the set may have changed size since the last Refill.
  for (uint32_t i = 0; i < variables_->GetCount() && static_cast<int>(i) < rows; ++i) {
    CoreVariable* variable = variables_->At(i);
    if (!variable) continue;
    const wxString text = grid_->GetTable() ? grid_->GetCellValue(static_cast<int>(i), COL_NEW) : wxString();
    // A refused text leaves the variable unchanged. For example, "70000" in a uint16 row fails the
    // range check: Current Value keeps the old number while the New Value cell still shows the
    // typed text.
    variable->FromString(text.utf8_str().data());
  }
  UpdateCurrentValues();
  grid_->EndBatch();
}

void CoreParametersGrid::Revert() {
  if (!variables_) return;
  grid_->BeginBatch();
  const int rows = grid_->GetNumberRows();
  for (uint32_t i = 0; i < variables_->GetCount() && static_cast<int>(i) < rows; ++i) {
    // Bool rows get "1" or "0" through EditText, so the checkbox matches the variable.
    if (const CoreVariable* variable = variables_->At(i))
      grid_->SetCellValue(static_cast<int>(i), COL_NEW, EditText(*variable));
  }
  UpdateCurrentValues();
  grid_->EndBatch();
}

// This method does not batch the grid itself; each caller wraps it between BeginBatch and
// EndBatch.
void CoreParametersGrid::UpdateCurrentValues() {
  if (!variables_) return;
  const int rows = grid_->GetNumberRows();
  for (uint32_t i = 0; i < variables_->GetCount() && static_cast<int>(i) < rows; ++i) {
    if (const CoreVariable* variable = variables_->At(i))
      grid_->SetCellValue(static_cast<int>(i), COL_CURRENT, wxString::FromUTF8(variable->ToString()));
  }
}
