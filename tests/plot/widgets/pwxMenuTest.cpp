// Id-range menus: numbering, routing of a command to the menu that owns its
// id, and what happens to ids that no such menu owns.
#include <gtest/gtest.h>

#include <vector>

#include "plot/widgets/pwxMenu.h"
#include "support/WidgetTest.h"

namespace {

// A menu of n plain items that counts the commands it receives.
class CountingMenu : public pwxMenu {
 public:
  explicit CountingMenu(int items) : items_(items) {}
  void AppendItems(int firstId) override {
    for (int i = 0; i < items_; ++i) Append(firstId + i, wxString::Format("item %d", i));
    SetItemRange(firstId, firstId + items_);
  }
  void OnCommand(wxCommandEvent& event) override { received.push_back(event.GetId()); }
  std::vector<int> received;

 private:
  int items_;
};

class BlankMenu : public pwxMenu {
 public:
  BlankMenu() { Build(0); }
  void AppendItems(int firstId) override { SetItemRange(firstId, firstId); }
  void OnCommand(wxCommandEvent&) override {}
};

class pwxMenuTest : public jex::test::WidgetTest {
 protected:
  // Selects the item as a pop-up would: the menu holding it first, then the
  // window that popped the root up.
  bool Choose(wxMenu* root, wxMenu* holder, int id) {
    root->SetInvokingWindow(panel_);
    bool handled = holder->SendEvent(id);
    root->SetInvokingWindow(nullptr);
    return handled;
  }
  std::vector<int> windowSaw_;
  void WatchMenus() {
    panel_->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { windowSaw_.push_back(e.GetId()); });
  }
};

TEST_F(pwxMenuTest, SubMenusAreNumberedAfterEachOtherAndCommandsReachTheirOwner) {
  BlankMenu root;
  CountingMenu three(3), four(4);
  root.AddSubMenu("Three", &three);
  root.AddSubMenu("Four", &four);
  EXPECT_EQ(three.GetFirstId(), 0);
  EXPECT_EQ(three.GetItemsEnd(), 3);
  EXPECT_EQ(four.GetFirstId(), 3);
  EXPECT_EQ(four.GetItemsEnd(), 7);
  EXPECT_EQ(root.GetFirstId(), 0);
  EXPECT_EQ(root.GetItemsEnd(), 0);
  EXPECT_EQ(root.GetRangeEnd(), 7);
  EXPECT_NE(four.FindItem(6), nullptr);

  WatchMenus();
  EXPECT_TRUE(Choose(&root, &four, 5));
  EXPECT_EQ(four.received, std::vector<int>{5});
  EXPECT_TRUE(three.received.empty());
  EXPECT_TRUE(windowSaw_.empty());

  // Arriving at the root (as a parent menu would pass it) reaches the owner once too.
  wxCommandEvent atRoot(wxEVT_MENU, 1);
  EXPECT_TRUE(root.ProcessEvent(atRoot));
  EXPECT_EQ(three.received, std::vector<int>{1});

  EXPECT_EQ(root.RemoveSubMenu(&three), 1);
  EXPECT_EQ(root.RemoveSubMenu(&four), 0);
}

TEST_F(pwxMenuTest, IdsNoMenuOwnsTravelOnToTheWindow) {
  CountingMenu two(2);
  two.Build(10);
  EXPECT_EQ(two.GetFirstId(), 10);
  EXPECT_EQ(two.GetItemsEnd(), 12);
  EXPECT_EQ(two.GetRangeEnd(), 12);

  BlankMenu root;
  root.AddSubMenu("Two", &two);  // renumbered from 0
  root.AppendSeparator();
  root.Append(2, "Save JPG");  // the owner's own item, right after the range
  WatchMenus();
  EXPECT_TRUE(Choose(&root, &root, 2));
  EXPECT_EQ(windowSaw_, std::vector<int>{2});
  EXPECT_TRUE(two.received.empty());

  EXPECT_TRUE(Choose(&root, &two, 1));
  EXPECT_EQ(two.received, std::vector<int>{1});
  EXPECT_EQ(windowSaw_.size(), 1u);
  root.RemoveSubMenu(&two);
}

TEST_F(pwxMenuTest, ASubMenuAddedTwiceIsRemovedTwice) {
  BlankMenu root;
  CountingMenu a(1), b(1);
  root.AddSubMenu("A", &a);
  root.AddSubMenu("B", &b);
  root.AddSubMenu("A again", &a);
  EXPECT_EQ(root.GetSubMenuCountForTesting(), 3);
  EXPECT_EQ(root.GetMenuItemCount(), 3u);
  EXPECT_EQ(root.RemoveSubMenu(&a), 1);
  EXPECT_EQ(root.GetMenuItemCount(), 1u);
  EXPECT_EQ(root.RemoveSubMenu(nullptr), 1);
  EXPECT_EQ(root.RemoveSubMenu(&b), 0);
}

TEST_F(pwxMenuTest, ClearingTwiceIsHarmlessAndBuildShowsTheSubMenusAgain) {
  BlankMenu root;
  CountingMenu three(3);
  root.AddSubMenu("Three", &three);
  root.Clear();
  root.Clear();
  EXPECT_EQ(root.GetMenuItemCount(), 0u);
  EXPECT_EQ(root.GetRangeEnd(), 0);
  wxCommandEvent stale(wxEVT_MENU, 1);
  EXPECT_FALSE(root.ProcessEvent(stale));  // no connection survives

  root.Build(100);
  EXPECT_EQ(root.GetMenuItemCount(), 1u);
  EXPECT_EQ(three.GetFirstId(), 100);
  EXPECT_EQ(root.GetRangeEnd(), 103);
  EXPECT_TRUE(Choose(&root, &three, 102));
  EXPECT_EQ(three.received, std::vector<int>{102});
  root.RemoveSubMenu(&three);
}

TEST_F(pwxMenuTest, ASubMenuWithSubMenusOfItsOwnKeepsEveryIdReachable) {
  BlankMenu root;
  CountingMenu middle(2), inner(3), after(1);
  middle.Build(0);
  middle.AddSubMenu("Inner", &inner);  // 2..4
  root.AddSubMenu("Middle", &middle);  // renumbered: 0, 1 and inner 2..4
  root.AddSubMenu("After", &after);    // 5
  EXPECT_EQ(inner.GetFirstId(), 2);
  EXPECT_EQ(after.GetFirstId(), 5);
  for (int id : {0, 1, 2, 3, 4, 5}) {
    wxCommandEvent e(wxEVT_MENU, id);
    EXPECT_TRUE(root.ProcessEvent(e)) << id;
  }
  EXPECT_EQ(middle.received, (std::vector<int>{0, 1}));
  EXPECT_EQ(inner.received, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(after.received, std::vector<int>{5});
  root.RemoveSubMenu(&middle);
  root.RemoveSubMenu(&after);
  middle.RemoveSubMenu(&inner);
}

}  // namespace
