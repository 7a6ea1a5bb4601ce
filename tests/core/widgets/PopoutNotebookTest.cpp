/*
 * Tests the notebook whose pages can leave their tab for a floating frame, go full screen, and
 * return. The fixture fills an 800 by 600 frame with one notebook and hides the base panel. Pages
 * are added as static texts, which AddPage wraps in panels carrying a toolbar. Tools are driven by
 * sending wxEVT_TOOL to a panel's toolbar and then pumping events so that queued work runs before
 * the checks. Tool state is read as one enabled flag per id from ID_POP_OUT to ID_RESTORE and
 * compared with the three fixed patterns.
 */
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "core/widgets/PopoutNotebook.h"
#include "support/WidgetTest.h"

namespace {

using Panel = pwxAuiPopoutPanel;

class PopoutNotebookTest : public jex::test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    frame_->SetSize(800, 600);
    notebook_ = new pwxAuiPopoutNotebook(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                         "pwxAuiPopoutNotebook");
    // The base panel is hidden so that the notebook alone fills the frame's sizer.
    panel_->Hide();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Layout();
    jex::test::PumpEvents();
  }

  Panel* Add(const wxString& caption, const wxString& extra = wxEmptyString) {
    auto* page = new wxStaticText(frame_, wxID_ANY, caption);
    // Select is true, so each new page becomes the current tab. The floating title is the caption,
    // a blank and extra, so an empty extra leaves a trailing blank.
    return notebook_->AddPage(page, caption, true, extra);
  }
  static std::vector<bool> Tools(Panel* panel) {
    std::vector<bool> enabled;
    // The ids from ID_POP_OUT to ID_RESTORE are read as consecutive, so the vector holds one flag
    // per tool in id order.
    for (int id = Panel::ID_POP_OUT; id <= Panel::ID_RESTORE; ++id)
      enabled.push_back(panel->GetToolBar()->GetToolEnabled(id));
    return enabled;
  }
  static void ClickTool(Panel* panel, int id) {
    wxCommandEvent tool(wxEVT_TOOL, id);
    Send(panel->GetToolBar(), tool);
    jex::test::PumpEvents();
  }

  pwxAuiPopoutNotebook* notebook_ = nullptr;
};

// As a tab, pop out and full screen are enabled. Floating enables pop in and full screen. Full
// screen enables pop in and restore.
const std::vector<bool> kAsTab{true, false, true, false};
const std::vector<bool> kFloating{false, true, true, false};
const std::vector<bool> kFullScreen{false, true, false, true};

TEST_F(PopoutNotebookTest, NewPageIsTheSelectedLastTab) {
  EXPECT_TRUE(notebook_->GetManager().GetPane("PopoutNotebookMain").IsOk());
  Panel* plot = Add("Data Plot");
  Panel* settings = Add("5730 Settings");
  wxAuiNotebook* tabs = notebook_->GetNotebook();
  ASSERT_EQ(tabs->GetPageCount(), 2u);
  EXPECT_EQ(tabs->GetPage(1), settings);
  EXPECT_EQ(tabs->GetSelection(), 1);
  EXPECT_EQ(tabs->GetPageText(0), "Data Plot");
  EXPECT_EQ(plot->GetPage()->GetParent(), plot) << "the page moved into its wrapper";
  EXPECT_EQ(Tools(plot), kAsTab);
  EXPECT_EQ(plot->GetToolBar()->GetToolShortHelp(Panel::ID_POP_OUT), "Window");
  EXPECT_EQ(plot->GetFloatingFrame(), nullptr);
}

TEST_F(PopoutNotebookTest, PoppingOutFloatsOverTheNotebookAndComesBackWhereItWasLeft) {
  Add("Data Plot");
  Panel* page = Add("Razoz Ivirivation Controls", "(unit 1)");
  ClickTool(page, Panel::ID_POP_OUT);

  EXPECT_EQ(notebook_->GetNotebook()->GetPageIndex(page), wxNOT_FOUND);
  wxFrame* frame = page->GetFloatingFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetTitle(), "Razoz Ivirivation Controls (unit 1)");
  EXPECT_EQ(Tools(page), kFloating);

  // The first time: nine tenths of the notebook, centred over it.
  const wxSize nb = notebook_->GetSize();
  const wxPoint origin = notebook_->ClientToScreen(wxPoint(0, 0));
  wxAuiPaneInfo& pane = notebook_->GetManager().GetPane(page);
  EXPECT_EQ(pane.floating_size, wxSize(nb.x * 9 / 10, nb.y * 9 / 10));
  EXPECT_EQ(pane.floating_pos, wxPoint(origin.x + nb.x / 20, origin.y + nb.y / 20));

  // The user moves and resizes the frame; back to the tab and out again.
  const wxRect moved(120, 90, 350, 260);
  frame->SetSize(moved);
  jex::test::PumpEvents(300);
  // The rectangle is read back after pumping rather than taken from moved, because what the window
  // system applied is what the next pop-out must reuse.
  const wxRect left = frame->GetRect();
  EXPECT_EQ(left, moved) << "the window system did not move the frame";
  ClickTool(page, Panel::ID_POP_IN);
  EXPECT_EQ(page->GetFloatingFrame(), nullptr);
  EXPECT_EQ(notebook_->GetNotebook()->GetPageIndex(page), 1);
  EXPECT_EQ(notebook_->GetNotebook()->GetSelection(), 1);
  EXPECT_EQ(Tools(page), kAsTab);
  // Popping in keeps the pane layout, so the next pop-out uses the frame's last rectangle instead
  // of the nine-tenths default.
  EXPECT_FALSE(page->GetSavedLayout().empty());

  ClickTool(page, Panel::ID_POP_OUT);
  wxAuiPaneInfo& again = notebook_->GetManager().GetPane(page);
  EXPECT_EQ(again.floating_pos, left.GetPosition());
  EXPECT_EQ(again.floating_size, left.GetSize());
  ASSERT_NE(page->GetFloatingFrame(), nullptr);
  EXPECT_EQ(page->GetFloatingFrame()->GetTitle(), "Razoz Ivirivation Controls (unit 1)");
}

TEST_F(PopoutNotebookTest, FullScreenPopsATabOutFirstAndRestoreKeepsItFloating) {
  Panel* page = Add("Data Plot");
  // From a tab, full screen first floats the page in its own frame and then makes that frame full
  // screen.
  ClickTool(page, Panel::ID_FULL_SCREEN);
  wxFrame* frame = page->GetFloatingFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetTitle(), "Data Plot ") << "caption and one blank";
  EXPECT_TRUE(frame->IsFullScreen());
  EXPECT_EQ(Tools(page), kFullScreen);

  // Restore leaves full screen but keeps the same frame, so the tools return to the floating
  // pattern.
  ClickTool(page, Panel::ID_RESTORE);
  EXPECT_EQ(page->GetFloatingFrame(), frame) << "back to its floating frame, not to the tab";
  EXPECT_FALSE(frame->IsFullScreen());
  EXPECT_EQ(Tools(page), kFloating);

  ClickTool(page, 0);  // tools 0 and 5 do nothing
  ClickTool(page, 5);
  EXPECT_EQ(page->GetFloatingFrame(), frame);
  ClickTool(page, Panel::ID_POP_IN);
  EXPECT_EQ(Tools(page), kAsTab);
}

// Pane names must be unique in the manager. The first page keeps the caption and later ones get a
// four-digit suffix. Popping third out again picks the lowest free suffix, _0001, released when
// second popped in.
TEST_F(PopoutNotebookTest, FloatingPagesOfOneCaptionGetUniquePaneNames) {
  Panel* first = Add("Data Plot");
  Panel* second = Add("Data Plot");
  Panel* third = Add("Data Plot");
  first->PopOut();
  second->PopOut();
  third->PopOut();
  EXPECT_EQ(first->GetPaneName(), "Data Plot");
  EXPECT_EQ(second->GetPaneName(), "Data Plot_0001");
  EXPECT_EQ(third->GetPaneName(), "Data Plot_0002");
  second->PopIn();
  third->PopOut();  // out again: the first free number
  EXPECT_EQ(third->GetPaneName(), "Data Plot_0001");
}

// Destroying the notebook must take the floating and full-screen frames with it. Afterwards, every
// top-level window other than the fixture's frame must be being deleted.
TEST_F(PopoutNotebookTest, ClosingTheNotebookWithFloatingPagesFreesEverything) {
  Panel* out = Add("Data Plot");
  Add("5730 Settings");
  Panel* full = Add("Other");
  out->PopOut();
  full->FullScreen();
  jex::test::PumpEvents();
  notebook_->Destroy();
  jex::test::PumpEvents();
  for (wxWindow* w : wxTopLevelWindows)
    EXPECT_TRUE(w == frame_ || w->IsBeingDeleted())
        << w->GetClassInfo()->GetClassName() << " " << w->GetLabel() << " parent "
        << (w->GetParent() ? w->GetParent()->GetClassInfo()->GetClassName() : L"none");
}

// A floating page destroyed directly must leave both the panel list and the manager. The remaining
// tab, destroyed in turn, empties the notebook without any pumping.
TEST_F(PopoutNotebookTest, APageDestroyedWhileFloatingLeavesTheNotebook) {
  Panel* page = Add("Data Plot");
  Add("5730 Settings");
  page->PopOut();
  page->Destroy();
  jex::test::PumpEvents();
  EXPECT_EQ(notebook_->GetPanels().size(), 1u);
  EXPECT_FALSE(notebook_->GetManager().GetPane("Data Plot").IsOk());
  Panel* tab = notebook_->GetPanels()[0];
  tab->Destroy();
  EXPECT_EQ(notebook_->GetNotebook()->GetPageCount(), 0u);
}

}  // namespace
