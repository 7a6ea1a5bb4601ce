/*
 * Puts one borderless panel, stretched to fill, into a new vertical sizer on a scrolled window and
 * returns it to hold the controls.
 */
#include "core/widgets/ScrolledContent.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

namespace jex::widgets {

wxPanel* MakeScrolledContent(wxScrolledWindow* window) {
  auto* content =
      new wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(content, 1, wxEXPAND);
  window->SetSizer(sizer);
  return content;
}

}  // namespace jex::widgets
