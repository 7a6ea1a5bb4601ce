/*
 * Keeps each page in a pwxAuiPopoutPanel that is either a tab of the wxAuiNotebook or a floating
 * pane of the wxAuiManager that manages the outer panel, and the panel's tool bar moves it between
 * the two. The notebook keeps a list of its panels, and each panel keeps a pointer back to the
 * notebook. A panel's destructor takes it out of the list, its tab and its pane, while the
 * notebook's destructor clears every back pointer first so that those later destructors do
 * nothing. PopIn saves the floating pane's description as a string, and PopOut loads it again, so
 * a page reopens where it last floated.
 */
#include "core/widgets/PopoutNotebook.h"

#include <algorithm>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "core/widgets/GuiUtil.h"
#include "core/widgets/WidgetEvents.h"
#include "core/widgets/WidgetImages.h"

namespace {

// A pane name the manager does not hold yet: the base itself, else
// "<base>_0001", "<base>_0002", ...
wxString UniquePaneName(wxAuiManager& manager, const wxString& base) {
  if (!manager.GetPane(base).IsOk()) return base;
  // The loop stops only at a free name: with "Log" and "Log_0001" taken it returns "Log_0002";
  // past 9999 the number simply grows wider.
  for (int n = 1;; ++n) {
    const wxString name = wxString::Format("%s_%04d", base, n);
    if (!manager.GetPane(name).IsOk()) return name;
  }
}

}  // namespace

pwxAuiPopoutNotebook::pwxAuiPopoutNotebook(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                           long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
  // The manager lays out this panel's children; the notebook becomes its centre pane and fills
  // whatever space the page panes leave.
  manager_.SetManagedWindow(this);
  manager_.SetFlags(wxAUI_MGR_DEFAULT);
  // The notebook shares this panel's window id, so notebook events that reach the parent carry the
  // panel's id; the flags let tabs be split, moved, and dragged to other notebooks.
  notebook_ = new wxAuiNotebook(
      this, GetId(), wxDefaultPosition, wxDefaultSize,
      wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_TAB_EXTERNAL_MOVE | wxAUI_NB_SCROLL_BUTTONS);
  // Bound on the manager, which sees this panel's events first.
  manager_.Bind(wxEVT_DESTROY, &pwxAuiPopoutNotebook::OnDestroying, this);
  manager_.AddPane(notebook_, wxAuiPaneInfo()
                                  .Name("PopoutNotebookMain")
                                  .Caption(wxEmptyString)
                                  .CaptionVisible(false)
                                  .CloseButton(false)
                                  .CenterPane());
  // The pane just added takes effect only with this Update.
  manager_.Update();
}

pwxAuiPopoutNotebook::~pwxAuiPopoutNotebook() {
  // The panels are destroyed after this body runs, as children of this window; with a null back
  // pointer their destructors return at once instead of reaching into a notebook and manager that
  // are being torn down.
  for (pwxAuiPopoutPanel* panel : panels_) panel->notebook_ = nullptr;
  panels_.clear();
  // UnInit has to run before the member manager is destroyed together with the window it manages.
  manager_.UnInit();
}

void pwxAuiPopoutNotebook::OnDestroying(wxWindowDestroyEvent& event) {
  // The manager lets go of this panel when it sees it go; before that, bring
  // the floating pages home, so that they are destroyed with this panel as its
  // children and no frame outlives the manager.
  if (event.GetEventObject() == this) {
    // Only pages the manager still holds as panes, floating or docked, need detaching; tabs
    // already sit inside the notebook.
    for (pwxAuiPopoutPanel* panel : panels_)
      if (manager_.GetPane(panel).IsOk()) manager_.DetachPane(panel);
  }
  // Skipping lets the manager's own destroy handling and any other handler still see the event.
  event.Skip();
}

pwxAuiPopoutPanel* pwxAuiPopoutNotebook::AddPage(wxWindow* page, const wxString& caption, bool /*select*/,
                                                 const wxString& extra, const wxBitmap& bitmap) {
  // `select` is not passed on because the panel's constructor already makes it the selected tab;
  // the new panel takes the notebook's current tool bar style and dockability.
  auto* panel = new pwxAuiPopoutPanel(this, page, caption, toolBarStyle_, pagesDockable_, extra, bitmap);
  panels_.push_back(panel);
  return panel;
}

pwxAuiPopoutPanel* pwxAuiPopoutNotebook::AddPage(wxWindow* page, const wxString& caption, bool select,
                                                 const wxBitmap& bitmap) {
  return AddPage(page, caption, select, wxEmptyString, bitmap);
}

void pwxAuiPopoutNotebook::Forget(pwxAuiPopoutPanel* panel) {
  // The erase-remove idiom drops every copy of the pointer; a panel that is not in the list leaves
  // it unchanged.
  panels_.erase(std::remove(panels_.begin(), panels_.end(), panel), panels_.end());
}

pwxAuiPopoutPanel::pwxAuiPopoutPanel(pwxAuiPopoutNotebook* notebook, wxWindow* page, const wxString& caption,
                                     long toolBarStyle, bool dockable, const wxString& extra, const wxBitmap& bitmap)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel"),
      notebook_(notebook),
      page_(page),
      caption_(caption),
      extra_(extra),
      dockable_(dockable),
      tabBitmap_(bitmap) {
  // The pane is described as floating from the start, but it stays a tab until PopOut adds it to
  // the manager; this name is replaced by a unique one at each PopOut.
  pane_.Float()
      .Floatable(true)
      .Show()
      .CloseButton(false)
      .PinButton(false)
      .MaximizeButton(true)
      .MinimizeButton(true)
      .Name(caption_)
      .Caption(FrameCaption())
      .Dockable(dockable_);

  namespace img = jex::widgets::images;
  toolBar_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, toolBarStyle, "toolbar");
  toolBar_->AddTool(ID_POP_OUT, "Pop", GetBitmapFromMemory(img::tool_popout_png, img::tool_popout_png_size), "Window");
  toolBar_->AddTool(ID_POP_IN, "Tab", GetBitmapFromMemory(img::tool_popin_png, img::tool_popin_png_size), "Tab");
  toolBar_->AddTool(ID_FULL_SCREEN, "Full Screen",
                    GetBitmapFromMemory(img::tool_fullscreen_png, img::tool_fullscreen_png_size), "Full Screen");
  toolBar_->AddTool(ID_RESTORE, "Restore", GetBitmapFromMemory(img::tool_restore_png, img::tool_restore_png_size),
                    "Restore");
  toolBar_->Realize();
  jex::widgets::BindFrom(this, wxEVT_TOOL, toolBar_, [this](wxCommandEvent& event) { OnTool(event); });

  // Reparenting moves the page into this panel, so it follows the panel between tab and frame; a
  // null page gives a panel that holds only its tool bar.
  if (page_) page_->Reparent(this);
  // A vertical tool bar sits as a column beside the page; a horizontal one sits as a row above it.
  auto* sizer = new wxBoxSizer((toolBarStyle & wxTB_VERTICAL) ? wxHORIZONTAL : wxVERTICAL);
  sizer->Add(toolBar_, 0, wxEXPAND | wxALL, 1);
  if (page_) sizer->Add(page_, 1, wxEXPAND | wxALL, 0);
  SetSizer(sizer);

  // Since the panel has not floated and is not a pane yet, this only appends it as the selected
  // tab, with Pop and Full Screen enabled.
  PopIn();
}

pwxAuiPopoutPanel::~pwxAuiPopoutPanel() {
  // The pointer is null when the notebook's destructor ran first; then there is no list, tab or
  // pane to leave.
  if (!notebook_) return;
  pwxAuiPopoutNotebook* notebook = notebook_;
  notebook_ = nullptr;
  notebook->Forget(this);
  const int index = notebook->GetNotebook()->GetPageIndex(this);
  // RemovePage only takes the tab out; unlike DeletePage it does not destroy this panel, which is
  // already being destroyed.
  if (index != wxNOT_FOUND) notebook->GetNotebook()->RemovePage(index);
  // A page that is floating or docked is also a pane; the Update that follows removes its frame.
  if (notebook->GetManager().GetPane(this).IsOk()) {
    notebook->GetManager().DetachPane(this);
    notebook->GetManager().Update();
  }
}

wxFrame* pwxAuiPopoutPanel::GetFloatingFrame() {
  if (!notebook_) return nullptr;
  wxAuiPaneInfo& info = notebook_->GetManager().GetPane(this);
  // A docked pane has no frame, and wxDynamicCast gives null for a frame that is not a wxFrame;
  // either way the result is null.
  return info.IsOk() ? wxDynamicCast(info.frame, wxFrame) : nullptr;
}

void pwxAuiPopoutPanel::EnableTools(bool popOut, bool popIn, bool fullScreen, bool restore) {
  toolBar_->EnableTool(ID_POP_OUT, popOut);
  toolBar_->EnableTool(ID_POP_IN, popIn);
  toolBar_->EnableTool(ID_FULL_SCREEN, fullScreen);
  toolBar_->EnableTool(ID_RESTORE, restore);
}

void pwxAuiPopoutPanel::PopOut() {
  if (!notebook_) return;
  wxAuiNotebook* tabs = notebook_->GetNotebook();
  wxAuiManager& manager = notebook_->GetManager();

  const int index = tabs->GetPageIndex(this);
  if (index != wxNOT_FOUND) tabs->RemovePage(index);

  // This stays empty until a floated page returns to its tab, so the first PopOut uses the
  // description set in the constructor.
  if (!savedLayout_.empty()) {
    // Back where and as large as it was when it last returned to its tab.
    manager.LoadPaneInfo(savedLayout_, pane_);
    // LoadPaneInfo overwrites the caption and the state with the saved ones, so the current title
    // and the floating state are set again afterwards.
    pane_.Caption(FrameCaption());
    pane_.Float();
  }
  if (!hasFloated_) {
    // First time out: nine tenths of the notebook, centred over it.
    const wxSize size = notebook_->GetSize();
    const wxPoint origin = notebook_->ClientToScreen(wxPoint(0, 0));
    // Example: an 800 by 600 notebook gives a 720 by 540 frame placed 40 and 30 pixels in from the
    // notebook's top left corner, which centres it.
    pane_.FloatingSize(size.x * 9 / 10, size.y * 9 / 10);
    pane_.FloatingPosition(origin.x + size.x / 20, origin.y + size.y / 20);
  }
  // A pane the manager already holds, floating or docked, is detached first so AddPane does not
  // add it a second time.
  if (manager.GetPane(this).IsOk()) manager.DetachPane(this);
  // Two pages can share a caption; the suffix keeps each pane name distinct for the manager's
  // lookups.
  pane_.Name(UniquePaneName(manager, caption_));
  pane_.window = nullptr;
  pane_.frame = nullptr;
  // AddPane records this panel as the pane's window, and the Update below creates the floating
  // frame.
  manager.AddPane(this, pane_);
  manager.Update();

  // From now on, PopIn saves the floating layout and PopOut no longer recentres the frame.
  hasFloated_ = true;
  EnableTools(false, true, true, false);
  Layout();
}

void pwxAuiPopoutPanel::PopIn() {
  if (!notebook_) return;
  wxAuiManager& manager = notebook_->GetManager();
  wxAuiPaneInfo& current = manager.GetPane(this);
  // `current` refers into the manager's own pane list, so the frame's place and size written into
  // it are what gets saved; an invalid pane means the page is already a tab.
  if (hasFloated_ && current.IsOk()) {
    // Keep the frame's last place and size (the window system may have moved
    // it without the manager noticing).
    if (current.frame) {
      current.FloatingPosition(current.frame->GetPosition());
      current.FloatingSize(current.frame->GetSize());
    }
    // The pane is copied out before DetachPane drops the manager's entry; its window and frame
    // pointers are cleared because the frame goes away with the detach.
    pane_ = current;
    pane_.window = nullptr;
    pane_.frame = nullptr;
    // PopOut loads this text description back into pane_ the next time the page floats.
    savedLayout_ = manager.SavePaneInfo(pane_);
  }
  // Detaching and updating remove the floating frame before the panel goes back into the notebook.
  if (current.IsOk()) manager.DetachPane(this);
  manager.Update();

  // The panel is appended as the last tab and selected, with the bitmap that was given at AddPage.
  notebook_->GetNotebook()->AddPage(this, caption_, true, tabBitmap_);
  EnableTools(true, false, true, false);
  Layout();
}

void pwxAuiPopoutPanel::FullScreen() {
  if (!notebook_) return;
  // A tab is popped out first; if there is still no frame afterwards, as with a docked pane,
  // nothing changes.
  if (!GetFloatingFrame()) PopOut();
  wxFrame* frame = GetFloatingFrame();
  if (!frame) return;
  toolBar_->EnableTool(ID_FULL_SCREEN, false);
  toolBar_->EnableTool(ID_RESTORE, true);
  frame->ShowFullScreen(true, wxFULLSCREEN_ALL);
  Layout();
}

void pwxAuiPopoutPanel::Restore() {
  if (!notebook_) return;
  wxFrame* frame = GetFloatingFrame();
  if (!frame) return;
  toolBar_->EnableTool(ID_FULL_SCREEN, true);
  toolBar_->EnableTool(ID_RESTORE, false);
  frame->ShowFullScreen(false);
  Layout();
}

void pwxAuiPopoutPanel::OnTool(wxCommandEvent& event) {
  switch (event.GetId()) {
    case ID_POP_OUT: PopOut(); break;
    case ID_POP_IN: PopIn(); break;
    case ID_FULL_SCREEN: FullScreen(); break;
    case ID_RESTORE: Restore(); break;
    default: event.Skip(); break;  // not one of ours: it goes on up
  }
}
