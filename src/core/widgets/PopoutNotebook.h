// A tabbed notebook whose pages can leave it and float in frames of their own,
// be shown full screen, and return to their tab. Each page is wrapped in a
// pwxAuiPopoutPanel with a small tool bar: "Pop" (float), "Tab" (return),
// "Full Screen" and "Restore". The floating frames are the AUI manager's.
#pragma once

#include <vector>
#include <wx/aui/aui.h>
#include <wx/panel.h>

class wxToolBar;
class pwxAuiPopoutPanel;

class pwxAuiPopoutNotebook : public wxPanel {
 public:
  pwxAuiPopoutNotebook(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                       const wxString& name = "pwxAuiPopoutNotebook");
  ~pwxAuiPopoutNotebook() override;

  // Wraps `page` in a new tab, always selected (`select` is kept for callers).
  // `extra` follows the caption, after one blank, in the floating frame's title.
  pwxAuiPopoutPanel* AddPage(wxWindow* page, const wxString& caption, bool select = true,
                             const wxString& extra = wxEmptyString, const wxBitmap& bitmap = wxNullBitmap);
  pwxAuiPopoutPanel* AddPage(wxWindow* page, const wxString& caption, bool select, const wxBitmap& bitmap);

  wxAuiManager& GetManager() { return manager_; }
  wxAuiNotebook* GetNotebook() const { return notebook_; }
  long GetPageToolBarStyle() const { return toolBarStyle_; }
  bool ArePagesDockable() const { return pagesDockable_; }
  const std::vector<pwxAuiPopoutPanel*>& GetPanels() const { return panels_; }

 private:
  friend class pwxAuiPopoutPanel;
  void Forget(pwxAuiPopoutPanel* panel);
  void OnDestroying(wxWindowDestroyEvent& event);

  wxAuiManager manager_;
  wxAuiNotebook* notebook_;
  long toolBarStyle_ = wxTB_VERTICAL | wxBORDER_NONE;
  bool pagesDockable_ = true;
  std::vector<pwxAuiPopoutPanel*> panels_;
};

class pwxAuiPopoutPanel : public wxPanel {
 public:
  enum { ID_POP_OUT = 1, ID_POP_IN = 2, ID_FULL_SCREEN = 3, ID_RESTORE = 4 };

  // Starts as the notebook's last tab.
  pwxAuiPopoutPanel(pwxAuiPopoutNotebook* notebook, wxWindow* page, const wxString& caption, long toolBarStyle,
                    bool dockable, const wxString& extra, const wxBitmap& bitmap);
  ~pwxAuiPopoutPanel() override;

  // Each does nothing once the panel has no notebook.
  void PopOut();
  void PopIn();
  void FullScreen();
  void Restore();

  // The page's floating frame, or null while it is a tab.
  wxFrame* GetFloatingFrame();
  wxToolBar* GetToolBar() const { return toolBar_; }
  wxWindow* GetPage() const { return page_; }
  const wxString& GetCaption() const { return caption_; }
  // The pane's name in the manager (the caption, made unique).
  wxString GetPaneName() const { return pane_.name; }
  // The pane's description saved when the page last returned to its tab.
  const wxString& GetSavedLayout() const { return savedLayout_; }

 private:
  friend class pwxAuiPopoutNotebook;
  void OnTool(wxCommandEvent& event);
  void EnableTools(bool popOut, bool popIn, bool fullScreen, bool restore);
  wxString FrameCaption() const { return caption_ + " " + extra_; }

  pwxAuiPopoutNotebook* notebook_;
  wxToolBar* toolBar_;
  wxWindow* page_;
  wxString caption_;
  wxString extra_;
  wxAuiPaneInfo pane_;
  wxString savedLayout_;
  bool hasFloated_ = false;
  bool dockable_;
  wxBitmap tabBitmap_;
};
