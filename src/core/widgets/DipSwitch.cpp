/*
 * Paints the switch into a kept off-screen bitmap that is then copied to the window, and turns
 * left-button presses and releases and key presses into SetValue. OnMouse records where the button
 * went down and decides on release. SetValue stores the state, posts the toggled event and asks
 * for a repaint, which OnPaint serves by drawing at the client size.
 */
#include "core/widgets/DipSwitch.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>

#include "core/widgets/MouseEvents.h"
#include "core/widgets/WidgetEvents.h"

wxDipSwitch::wxDipSwitch(wxWindow* parent, wxWindowID id, bool state, const wxPoint& pos, const wxSize& size,
                         long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name), state_(state) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);  // the bitmap covers the whole client area
  SetMinSize(wxSize(12, 30));
  Bind(wxEVT_PAINT, &wxDipSwitch::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, &wxDipSwitch::OnEraseBackground, this);
  Bind(wxEVT_SIZE, &wxDipSwitch::OnSize, this);
  jex::widgets::BindMouse(this, [this](wxMouseEvent& event) { OnMouse(event); });
  jex::widgets::BindPressKeys(this, [this] { SetValue(!state_); });
}

void wxDipSwitch::SetValue(bool state) {
  state_ = state;
  jex::widgets::PostChange(this, wxEVT_COMMAND_DIPSWITCH_TOGGLED);
  Refresh();
}

wxColour wxDipSwitch::DrawingColour() const {
  return IsEnabled() ? GetForegroundColour() : wxTheColourDatabase->Find("GREY");
}

void wxDipSwitch::Draw(wxDC& dc, const wxSize& size) {
  const int w = size.x, h = size.y;
  if (w <= 0 || h <= 0) return;
  // The bitmap is reused while the size stays and made afresh after a resize.
  if (!surface_.IsOk() || surface_.GetSize() != size) surface_.Create(w, h);
  wxMemoryDC mem(surface_);
  const wxColour background = GetBackgroundColour();
  const wxColour colour = DrawingColour();
  mem.SetBrush(wxBrush(background, wxBRUSHSTYLE_SOLID));
  mem.SetPen(wxPen(background, 1, wxPENSTYLE_SOLID));
  mem.DrawRectangle(0, 0, w, h);
  mem.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
  // The outline is inset: for a 12 by 30 switch it starts at (2, 2) and is 6 by 24.
  mem.DrawRectangle(2, 2, w - 6, h - 6);
  mem.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
  // The lever fills one half: at height 30 the on lever spans y 2 to 15, the off lever y 13 to 26.
  if (state_)
    mem.DrawRectangle(2, 2, w - 6, h / 2 - 2);
  else
    mem.DrawRectangle(2, h / 2 - 2, w - 6, h / 2 - 2);
  if (HasFocus()) {
    mem.SetPen(wxPen(colour, 1, wxPENSTYLE_DOT));
    mem.SetBrush(*wxTRANSPARENT_BRUSH);
    mem.DrawRectangle(0, 0, w - 2, h - 2);
  }
  dc.Blit(0, 0, w, h, &mem, 0, 0, wxCOPY);
}

void wxDipSwitch::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  Draw(dc, GetClientSize());
}

// Nothing is erased: Draw paints every pixel of the client area.
void wxDipSwitch::OnEraseBackground(wxEraseEvent&) {}

void wxDipSwitch::OnSize(wxSizeEvent& event) {
  // The bitmap must be redrawn at the new size; Skip lets the default size handling go on.
  Refresh();
  event.Skip();
}

void wxDipSwitch::OnMouse(wxMouseEvent& event) {
  lastMouse_ = event.GetPosition();
  if (event.LeftDown() || event.LeftDClick()) {
    pressAt_ = lastMouse_;
    pressed_ = true;
  } else if (event.LeftUp() && pressed_) {
    pressed_ = false;
    const int half = GetClientSize().y / 2;
    // Both the press and the release must lie on the same side; a point exactly at the middle row
    // changes nothing.
    if (half < lastMouse_.y && half < pressAt_.y)
      SetValue(false);
    else if (lastMouse_.y < half && pressAt_.y < half)
      SetValue(true);
  }
  // Other handlers, such as focus on click, still see the event.
  event.Skip();
}
