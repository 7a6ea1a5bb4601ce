// A pop-up menu that numbers its own command ids. A subclass says which items
// it has (AppendItems) and what a command does (OnCommand); the base numbers
// the items from a first id, nests other such menus as sub-menus that take the
// ids after its own, and routes every command of those ranges to the menu that
// owns the id. Independent menus can so be stacked into one pop-up without
// agreeing on id numbers beforehand.
//
// A command whose id no pwxMenu owns is skipped, so that it travels on to the
// window that popped the menu up (an item the owner appended itself, such as
// the time plot's "Save JPG").
#pragma once

#include <utility>
#include <vector>
#include <wx/menu.h>

#include "core/util/DataStore.h"

class pwxMenu;

// One registered sub-menu: the menu (not owned), its label, and the entry
// that shows it in the parent (none while the parent is cleared).
struct pwxSubMenuInfo {
  pwxMenu* subMenu = nullptr;
  wxString label;
  wxMenuItem* item = nullptr;
};

JEX_DATA_STORE_RECORD(pwxSubMenuInfoDataStore_base, pwxSubMenuInfo*, "pwxSubMenuInfoPtr");
JEX_DATA_STORE_WRAPPER(pwxSubMenuInfoDataStore, pwxSubMenuInfoDataStore_base);

class pwxMenu : public wxMenu {
 public:
  pwxMenu();
  // Clears the menu and frees the records; the sub-menu objects are left to
  // their owners.
  ~pwxMenu() override;
  pwxMenu(const pwxMenu&) = delete;
  pwxMenu& operator=(const pwxMenu&) = delete;

  // Appends the subclass's items with ids firstId, firstId + 1, ... and sets
  // the item range through SetItemRange.
  virtual void AppendItems(int firstId) = 0;
  // A command whose id lies in [GetFirstId(), GetItemsEnd()).
  virtual void OnCommand(wxCommandEvent& event) = 0;
  virtual int GetFirstId() const { return firstId_; }
  virtual int GetItemsEnd() const { return itemsEnd_; }
  // One past the last id this menu and its sub-menus use: the next free id.
  virtual int GetRangeEnd() const { return rangeEnd_; }
  // Deletes the menu's own items and its sub-menu entries and drops every
  // connection; the ids become 0. The registrations stay, so that Build
  // numbers and shows the sub-menus again.
  virtual void Clear();

  // (Re)creates the items from firstId on, then the registered sub-menus
  // after them, each numbered from the end of what comes before.
  void Build(int firstId);
  // Shows subMenu as a sub-menu labelled `label`, numbered after everything
  // this menu uses so far. Null does nothing. The menu is not owned.
  void AddSubMenu(const wxString& label, pwxMenu* subMenu);
  // Takes every registration of subMenu out; returns the number left.
  int RemoveSubMenu(pwxMenu* subMenu);
  // The handler of the menu's command ids: the owning menu's OnCommand.
  void DispatchCommand(wxCommandEvent& event);

  int GetSubMenuCountForTesting() const { return static_cast<int>(subMenus_.GetCount()); }

 protected:
  // Called by AppendItems: the items take the ids [firstId, itemsEnd).
  void SetItemRange(int firstId, int itemsEnd);

 private:
  struct Connection {
    const pwxMenu* owner;  // this menu for its own items, else the sub-menu
    int first;
    int last;  // inclusive
  };
  void Connect(const pwxMenu* owner, int first, int end);
  void Disconnect(const pwxMenu* owner);
  void AppendEntry(pwxSubMenuInfo* info);

  int firstId_ = 0;
  int itemsEnd_ = 0;
  int rangeEnd_ = 0;
  pwxSubMenuInfoDataStore subMenus_;
  std::vector<Connection> connections_;
};
