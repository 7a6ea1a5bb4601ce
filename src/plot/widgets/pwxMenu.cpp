/*
 * Gives each menu a block of command ids and routes commands to the menu that owns them. Build
 * clears the menu, has the subclass append its items, then builds every registered sub-menu from
 * the end of the ids used so far. Each block is bound on this menu and recorded in connections_,
 * so Clear and Disconnect can unbind exactly those ranges. DispatchCommand hands an id in the own
 * items' range to OnCommand and any other id to the sub-menu that holds its item.
 */
#include "plot/widgets/pwxMenu.h"

#include <algorithm>

JEX_DATA_STORE_INSTANTIATE(pwxSubMenuInfoDataStore_base);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(pwxSubMenuInfoDataStore_base);

pwxMenu::pwxMenu() : wxMenu(0) {}

pwxMenu::~pwxMenu() {
  Clear();
  while (subMenus_.GetCount() > 0) delete subMenus_.PopBack();
}

void pwxMenu::SetItemRange(int firstId, int itemsEnd) {
  firstId_ = firstId;
  // Example: (5, 3) gives the empty range [5, 5) instead of a negative span.
  itemsEnd_ = std::max(firstId, itemsEnd);
}

void pwxMenu::Connect(const pwxMenu* owner, int first, int end) {
  // Ids up to one before the end: the end is the next menu's first id, or an
  // item the owner appended itself.
  if (end <= first) return;
  Bind(wxEVT_MENU, &pwxMenu::DispatchCommand, this, first, end - 1);
  connections_.push_back({owner, first, end - 1});
}

void pwxMenu::Disconnect(const pwxMenu* owner) {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->owner == owner) {
      Unbind(wxEVT_MENU, &pwxMenu::DispatchCommand, this, it->first, it->last);
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void pwxMenu::AppendEntry(pwxSubMenuInfo* info) {
  info->item = new wxMenuItem(this, wxID_ANY, info->label, wxEmptyString, wxITEM_NORMAL, info->subMenu);
  Append(info->item);
}

// Example: built from 100 with three own items, the items take ids 100 to 102; a first sub-menu
// with two items takes 103 and 104, and the next one starts at 105.
void pwxMenu::Build(int firstId) {
  Clear();
  firstId_ = itemsEnd_ = firstId;
  AppendItems(firstId);
  rangeEnd_ = itemsEnd_;
  Connect(this, firstId_, itemsEnd_);
  for (uint32_t i = 0; i < subMenus_.GetCount(); ++i) {
    pwxSubMenuInfo* info = subMenus_.Get(i);
    if (!info) continue;
    info->subMenu->Build(rangeEnd_);
    Connect(info->subMenu, info->subMenu->GetFirstId(), info->subMenu->GetRangeEnd());
    // A sub-menu whose range end is lower never moves rangeEnd_ backwards.
    rangeEnd_ = std::max(rangeEnd_, info->subMenu->GetRangeEnd());
    AppendEntry(info);
  }
}

void pwxMenu::AddSubMenu(const wxString& label, pwxMenu* subMenu) {
  if (!subMenu || subMenu == this) return;
  subMenu->Build(rangeEnd_);
  Connect(subMenu, subMenu->GetFirstId(), subMenu->GetRangeEnd());
  rangeEnd_ = std::max(rangeEnd_, subMenu->GetRangeEnd());
  auto* info = new pwxSubMenuInfo{subMenu, label, nullptr};
  AppendEntry(info);
  subMenus_.PushBack(info);
}

int pwxMenu::RemoveSubMenu(pwxMenu* subMenu) {
  if (!subMenu) return static_cast<int>(subMenus_.GetCount());
  // i does not advance after a removal, since the next record moves into slot i; every duplicate
  // registration goes.
  for (uint32_t i = 0; i < subMenus_.GetCount();) {
    pwxSubMenuInfo* info = subMenus_.Get(i);
    if (!info || info->subMenu != subMenu) {
      ++i;
      continue;
    }
    if (info->item) Delete(info->item);  // the entry goes, the sub-menu object stays
    subMenus_.RemoveAt(i);
    delete info;
  }
  Disconnect(subMenu);
  return static_cast<int>(subMenus_.GetCount());
}

void pwxMenu::Clear() {
  for (uint32_t i = 0; i < subMenus_.GetCount(); ++i) {
    pwxSubMenuInfo* info = subMenus_.Get(i);
    if (info && info->item) {
      Delete(info->item);
      info->item = nullptr;
    }
  }
  for (int id = firstId_; id < itemsEnd_; ++id) {
    if (wxMenuItem* item = wxMenu::FindChildItem(id)) Delete(item);
  }
  for (const Connection& c : connections_) Unbind(wxEVT_MENU, &pwxMenu::DispatchCommand, this, c.first, c.last);
  connections_.clear();
  firstId_ = itemsEnd_ = rangeEnd_ = 0;
}

void pwxMenu::DispatchCommand(wxCommandEvent& event) {
  const int id = event.GetId();
  if (firstId_ <= id && id < itemsEnd_) {
    OnCommand(event);
    return;
  }
  wxMenu* holder = nullptr;
  // FindItem searches nested menus and reports which menu holds the item, so the command reaches
  // the owning sub-menu's own dispatch.
  if (FindItem(id, &holder) && holder && holder != this) {
    if (auto* owner = dynamic_cast<pwxMenu*>(holder)) {
      owner->DispatchCommand(event);
      return;
    }
  }
  event.Skip();  // no pwxMenu owns it: on to the window
}
