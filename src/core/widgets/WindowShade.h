// A collapsible panel: a header with a boxed plus or minus sign and a title,
// and below it one content panel in a box. Each press on the sign (both of a
// double click) opens or closes the shade; the windows above it are laid out
// anew at their sizes and the top-level window fits itself to the new size
// (unless it is maximised).
#pragma once

#include <wx/panel.h>

class wxGenericStaticBitmap;
class wxStaticBoxSizer;
class wxStaticText;

class wxWindowShade : public wxPanel {
 public:
  wxWindowShade(wxWindow* parent, const wxString& title = wxEmptyString, const wxString& name = "wxWindowShade",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxTAB_TRAVERSAL);

  void SetTitle(const wxString& title);
  wxString GetTitle() const;

  // Puts `panel` (created as a child of the shade; may be null) into the box
  // and returns the panel it replaces, which is detached, not destroyed.
  wxWindow* SetPanel(wxWindow* panel);
  wxWindow* GetPanel() const { return panel_; }

  void SetExpanded(bool open);
  bool IsExpanded() const { return open_; }
  // Shows the content or not and fits the shade to it, leaving the windows
  // above alone: for the first state of a shade in a panel being built,
  // whose top-level window must keep its size.
  void ShowOpenState(bool open);

  wxGenericStaticBitmap* GetHeaderBitmapForTesting() const { return header_; }
  wxStaticBoxSizer* GetContentSizer() const { return content_; }

 private:
  void OnHeaderClick(wxMouseEvent& event);

  wxGenericStaticBitmap* header_;
  wxStaticText* title_;
  wxStaticBoxSizer* content_;
  wxWindow* panel_ = nullptr;
  bool open_ = false;
  wxBitmap openBitmap_;
  wxBitmap closedBitmap_;
};
