/*
 * A window that keeps two flags from the pointer, hover_ and pressed_, turns them and the enabled
 * state into a Look, and paints the matching picture, or a native push button, under a centred
 * label. OnMouse updates the flags from pointer and left-button events and asks for a repaint.
 * OnPaint reads the flags back through GetLook and GetPicture. A release inside the client area
 * after a press calls the virtual OnClick, and SendCommand delivers the resulting wxEVT_MENU event
 * synchronously through the window's own handler. Subclasses change the unpressed appearance
 * through RestingLook and the click's effect through OnClick.
 */
#include "platform/awx/awxButton.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>

#include "platform/awx/awxPictures.h"

awxButton::awxButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, const wxBitmap& up,
                     const wxBitmap& over, const wxBitmap& down, const wxBitmap& disabled, long style,
                     const wxString& name)
    : wxWindow(parent, id, pos, size, style, name), up_(up), over_(over), down_(down), disabled_(disabled) {
  // OnPaint clears and draws the whole area itself, so the system's background erase is switched
  // off; wxAutoBufferedPaintDC also relies on this style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // With wxDefaultSize this takes the best size from DoGetBestClientSize.
  SetInitialSize(size);
  Bind(wxEVT_PAINT, &awxButton::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &awxButton::OnMouse, this);
  // Without the double-click binding, the second press of a fast double click would be missed and
  // would not click.
  Bind(wxEVT_LEFT_DCLICK, &awxButton::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &awxButton::OnMouse, this);
  Bind(wxEVT_ENTER_WINDOW, &awxButton::OnMouse, this);
  Bind(wxEVT_LEAVE_WINDOW, &awxButton::OnMouse, this);
}

void awxButton::SetBitmaps(const wxBitmap& up, const wxBitmap& over, const wxBitmap& down, const wxBitmap& disabled) {
  up_ = up;
  over_ = over;
  down_ = down;
  disabled_ = disabled;
  // The best size follows the up picture, so it must be worked out again.
  InvalidateBestSize();
  Refresh();
}

void awxButton::SetLabel(const wxString& label) {
  wxWindow::SetLabel(label);
  InvalidateBestSize();
  Refresh();
}

bool awxButton::Enable(bool enable) {
  // Dropping the press here keeps a button that is enabled again from showing itself held, or
  // clicking on a stray release.
  if (!enable) pressed_ = false;
  bool changed = wxWindow::Enable(enable);
  Refresh();
  return changed;
}

awxButton::Look awxButton::RestingLook() const { return hover_ ? LookOver : LookUp; }

awxButton::Look awxButton::GetLook() const {
  if (!IsEnabled()) return LookDisabled;
  // If the button is held while the pointer is outside, it shows its resting look, so dragging off
  // the button visibly cancels the press.
  if (pressed_ && hover_) return LookDown;
  return RestingLook();
}

wxBitmap awxButton::GetPicture(Look look) const {
  switch (look) {
    case LookOver:
      if (over_.IsOk()) return over_;
      break;
    case LookDown:
      if (down_.IsOk()) return down_;
      break;
    case LookDisabled:
      if (disabled_.IsOk()) return disabled_;
      // With no disabled picture, the up picture is greyed on every paint.
      if (up_.IsOk()) return up_.ConvertToDisabled();
      break;
    case LookUp: break;
  }
  return up_;
}

wxSize awxButton::DoGetBestClientSize() const {
  if (up_.IsOk()) return up_.GetSize();
  // An unlabelled plain button is sized from one "M"; for example, a 10 x 13 extent gives a 26 x
  // 23 client area.
  wxSize text = GetTextExtent(GetLabel().empty() ? wxString("M") : GetLabel());
  return wxSize(text.x + 16, text.y + 10);
}

void awxButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(awxBackgroundOf(this)));
  dc.Clear();
  const wxSize client = GetClientSize();
  const Look look = GetLook();
  wxBitmap picture = GetPicture(look);
  if (picture.IsOk()) {
    // The picture is centred and may be clipped; for example, a 24 x 32 picture in a 40 x 30
    // client is drawn at (8, -1).
    dc.DrawBitmap(picture, (client.x - picture.GetWidth()) / 2, (client.y - picture.GetHeight()) / 2, true);
  } else {
    int flags = 0;
    if (look == LookDown) flags |= wxCONTROL_PRESSED;
    if (look == LookOver) flags |= wxCONTROL_CURRENT;
    if (look == LookDisabled) flags |= wxCONTROL_DISABLED;
    wxRendererNative::Get().DrawPushButton(this, dc, wxRect(client), flags);
  }
  if (!GetLabel().empty()) {
    dc.SetFont(GetFont());
    // Disabled text uses the system grey, whatever foreground colour was set.
    dc.SetTextForeground(look == LookDisabled ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)
                                              : GetForegroundColour());
    dc.DrawLabel(GetLabel(), wxRect(client), wxALIGN_CENTRE);
  }
}

void awxButton::OnMouse(wxMouseEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_ENTER_WINDOW) {
    hover_ = true;
    // A release outside the window may have gone unseen.
    if (pressed_ && !event.LeftIsDown()) pressed_ = false;
  } else if (type == wxEVT_LEAVE_WINDOW) {
    hover_ = false;
  } else if (!IsEnabled()) {
    return;
  } else if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
    pressed_ = true;
    hover_ = true;
  } else if (type == wxEVT_LEFT_UP) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    // A click needs the release to fall inside the client area, not merely a release after a
    // press.
    const bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
    hover_ = inside;
    // The flags are already cleared before OnClick runs, so a handler that calls GetLook sees the
    // released state; the early return skips the shared Refresh below.
    Refresh();
    if (wasPressed && inside) OnClick();
    return;
  }
  Refresh();
}

void awxButton::SendCommand(int value) {
  wxCommandEvent event(wxEVT_MENU, GetId());
  event.SetEventObject(this);
  event.SetInt(value);
  // The event is handled before SendCommand returns and, as a command event, can propagate to the
  // parent windows.
  GetEventHandler()->ProcessEvent(event);
}

void awxButton::OnClick() { SendCommand(0); }
