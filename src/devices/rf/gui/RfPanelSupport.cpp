/*
 * Helpers for the receiver's panels: Tell shows a centred OK message box through the modal seam,
 * and FitScrolled sizes a scrolled window to its sizer's minimum.
 */
#include "devices/rf/gui/RfPanelSupport.h"

#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include "platform/modal/ModalSeam.h"

namespace rfgui {

void Tell(wxWindow* parent, const wxString& message) {
  jex::modal::MessageBox(message, "Message", wxOK | wxCENTRE, parent);
}

void FitScrolled(wxScrolledWindow* window) {
  // A null window, or one without a sizer, is left unchanged.
  if (!window || !window->GetSizer()) return;
  window->SetMinClientSize(window->GetSizer()->GetMinSize());
  window->FitInside();
}

}  // namespace rfgui
