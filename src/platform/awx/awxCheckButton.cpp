/*
 * Adds an on/off state to awxButton. RestingLook shows the down picture while the button is on.
 * OnClick flips the state before sending it as the event's int. When no up picture is given, the
 * constructor installs program-drawn toggle switch pictures.
 */
#include "platform/awx/awxCheckButton.h"

#include "platform/awx/awxPictures.h"

awxCheckButton::awxCheckButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                               const wxBitmap& up, const wxBitmap& over, const wxBitmap& down, const wxBitmap& disabled,
                               long style, const wxString& name)
    : awxButton(parent, id, pos, size, up, over, down, disabled, style, name) {
  if (!up.IsOk()) {
    SetBitmaps(awxToggleSwitchPicture(awxTOGGLE_OFF), awxToggleSwitchPicture(awxTOGGLE_OFF),
               awxToggleSwitchPicture(awxTOGGLE_ON), awxToggleSwitchPicture(awxTOGGLE_DISABLED));
    // The switch pictures change the best size, so the initial size is set again.
    SetInitialSize(size);
  }
}

void awxCheckButton::SetValue(bool on) {
  on_ = on;
  Refresh();
}

awxButton::Look awxCheckButton::RestingLook() const {
  // While on, the button shows the down picture even when the pointer is over it; the over picture
  // appears only while off.
  if (on_) return LookDown;
  return awxButton::RestingLook();
}

void awxCheckButton::OnClick() {
  on_ = !on_;
  Refresh();
  SendCommand(on_ ? 1 : 0);
}
