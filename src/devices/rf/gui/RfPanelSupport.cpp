#include "devices/rf/gui/RfPanelSupport.h"

#include <chrono>
#include <thread>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "platform/modal/ModalSeam.h"

namespace rfgui {

void Pause(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Tell(wxWindow* parent, const wxString& message) {
  jex::modal::MessageBox(message, "Message", wxOK | wxCENTRE, parent);
}

void FitScrolled(wxScrolledWindow* window) {
  if (!window || !window->GetSizer()) return;
  window->SetMinClientSize(window->GetSizer()->GetMinSize());
  window->FitInside();
}

bool RunSteps(wxWindow* parent, int pauseMs, std::initializer_list<Step> steps) {
  for (const Step& step : steps) {
    const int result = step.send();
    Pause(pauseMs);
    if (result != 0) {
      Tell(parent, step.failure);
      return false;
    }
  }
  return true;
}

BusyWindow::BusyWindow(wxWindow* window) : window_(window), cursor_(std::make_unique<wxBusyCursor>()) {
  if (window_) window_->Disable();
}

BusyWindow::~BusyWindow() {
  if (window_) window_->Enable();
  cursor_.reset();
}

}  // namespace rfgui
