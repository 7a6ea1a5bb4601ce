#include "core/widgets/FocuslessPanel.h"

namespace jex::widgets {

FocuslessPanel::FocuslessPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                               const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
  // A panel takes the focus itself while it holds no control that takes it.
  m_container.DisableSelfFocus();
}

}  // namespace jex::widgets
