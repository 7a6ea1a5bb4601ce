#include "units/gui/RotavexHourBitmapButton.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "units/DaySchedule.h"

wxBEGIN_EVENT_TABLE(RotavexHourBitmapButton, wxPanel)
  EVT_PAINT(RotavexHourBitmapButton::OnPaint)
  EVT_ERASE_BACKGROUND(RotavexHourBitmapButton::OnEraseBackground)
  EVT_LEFT_DOWN(RotavexHourBitmapButton::OnMouseDown)
  EVT_RIGHT_DOWN(RotavexHourBitmapButton::OnMouseDown)
wxEND_EVENT_TABLE()

RotavexHourBitmapButton::RotavexHourBitmapButton(wxWindow* parent, wxWindowID id, uint8_t hour, const wxPoint& pos,
                                                 const wxSize& size, const wxString& name)
    : wxPanel(parent, id, pos, size, 0, name), hour_(hour) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetMinSize(size);
  Refresh();
}

void RotavexHourBitmapButton::SetValue(uint8_t value) {
  value_ = value;
  Refresh();
}

wxString RotavexHourBitmapButton::GetStateText() const {
  if (!IsEnabled()) return wxString();
  if (value_ == 0) return "Off";
  // The speed in tenths, as on the settings panel's speed slider.
  return wxString::Format("On %0.f", (value_ & 0x7F) * 10 / 100.0);
}

void RotavexHourBitmapButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  wxColour fill;
  wxColour text;
  if (!IsEnabled()) {
    fill = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    text = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
  } else if (value_ == 0) {
    fill = *wxWHITE;
    text = *wxBLACK;
  } else {
    fill = *wxBLACK;
    text = *wxWHITE;
  }
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  dc.SetBrush(wxBrush(fill));
  dc.SetPen(wxPen(text));
  dc.DrawRoundedRectangle(0, 0, kSide, kSide, 3);
  dc.SetFont(wxFontInfo(7).Family(wxFONTFAMILY_ROMAN).Light());
  dc.SetTextForeground(text);
  dc.DrawText(ScheduleHourLabel(hour_), 3, 1);
  dc.DrawText(GetStateText(), 3, 17);
}

void RotavexHourBitmapButton::OnEraseBackground(wxEraseEvent&) {}

void RotavexHourBitmapButton::OnMouseDown(wxMouseEvent& event) {
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  GetParent()->GetEventHandler()->ProcessEvent(click);
  event.Skip();
}
