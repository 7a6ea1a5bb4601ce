// A panel that only shows what is on it (texts, a drawing) or keeps room in
// a layout: it never takes the keyboard focus itself, so Tab never stops
// where the focus would show nowhere. A control put on it still takes the
// focus as any other.
#pragma once

#include <wx/panel.h>

namespace jex::widgets {

class FocuslessPanel : public wxPanel {
 public:
  FocuslessPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE,
                 const wxString& name = "panel");
};

}  // namespace jex::widgets
