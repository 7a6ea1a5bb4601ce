// The generic editor of a set of core variables: "Commit" and "Revert" above
// a grid of Name, Type, Description, Current Value and New Value. The user
// types new values and commits them into the variables, or reverts the edits.
// GUI thread only; the grid does not take the owner's lock.
#pragma once

#include <wx/grid.h>
#include <wx/scrolwin.h>

class wxButton;
class wxBoxSizer;
class CoreVariableSet;
class CoreVariable;

class CoreParametersGrid : public wxScrolledWindow {
 public:
  enum { ID_COMMIT = 1, ID_REVERT = 2 };
  enum Column { COL_NAME, COL_TYPE, COL_DESCRIPTION, COL_CURRENT, COL_NEW, COLUMN_COUNT };

  // The set is not owned; it must outlive the grid or be taken away first
  // (SetVariables(nullptr)).
  CoreParametersGrid(wxWindow* parent, CoreVariableSet* variables, const wxString& name = "CoreParametersGrid");
  ~CoreParametersGrid() override;

  // Shows another set (or none) and rebuilds the rows.
  void SetVariables(CoreVariableSet* variables);
  CoreVariableSet* GetVariablesForTesting() const { return variables_; }

  // One row per variable of the set, in its order.
  void Refill();
  // Converts every "New Value" into its variable; a text the variable refuses
  // leaves it as it was, and "Current Value" then shows what stayed.
  void Commit();
  // Puts every variable's current text back into "New Value".
  void Revert();
  void UpdateCurrentValues();

  wxGrid* GetGrid() const { return grid_; }

 private:
  // The text of a variable as its "New Value" editor expects it.
  static wxString EditText(const CoreVariable& variable);

  CoreVariableSet* variables_ = nullptr;
  wxGrid* grid_ = nullptr;
  wxBoxSizer* mainSizer_ = nullptr;
  wxBoxSizer* buttonSizer_ = nullptr;
  wxButton* commitButton_ = nullptr;
  wxButton* revertButton_ = nullptr;
};
