/*
 * Draws one hour of the day plan as a square, buffered panel and turns presses into button events
 * for its parent. The side is fixed in the constructor from FittingSide. The paint handler picks
 * its colours from the enabled state and value_. Each mouse press and each press key goes through
 * Press, which hands a wxEVT_BUTTON with this window's id to the parent's handler. SetValue only
 * stores the byte and repaints; the plan itself belongs to the day panel.
 */
#include "units/gui/RotavexHourBitmapButton.h"

#include <algorithm>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "core/widgets/WidgetEvents.h"
#include "units/DaySchedule.h"

RotavexHourBitmapButton::RotavexHourBitmapButton(wxWindow* parent, wxWindowID id, uint8_t hour, const wxPoint& pos,
                                                 const wxSize& size, const wxString& name)
    : wxPanel(parent, id, pos, size, 0, name), hour_(hour) {
  // With paint style and an empty erase handler the toolkit does no erase of its own; the buffered
  // paint covers every pixel.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The larger of the fitted side and the requested size's longer side is used for both
  // dimensions, so the button stays square.
  const int side = std::max(FittingSide(this), std::max(size.x, size.y));
  SetMinSize(wxSize(side, side));
  SetSize(wxSize(side, side));
  Bind(wxEVT_PAINT, &RotavexHourBitmapButton::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, &RotavexHourBitmapButton::OnEraseBackground, this);
  // The toolkit hands the second press of a double click over as a double
  // click, not as a press: each is a press all the same.
  for (const wxEventTypeTag<wxMouseEvent>* press :
       {&wxEVT_LEFT_DOWN, &wxEVT_LEFT_DCLICK, &wxEVT_RIGHT_DOWN, &wxEVT_RIGHT_DCLICK})
    Bind(*press, &RotavexHourBitmapButton::OnMouseDown, this);
  jex::widgets::BindPressKeys(this, [this] { Press(); });
  Refresh();
}

wxFont RotavexHourBitmapButton::LabelFont() { return wxFont(wxFontInfo(7).Family(wxFONTFAMILY_ROMAN).Light()); }

int RotavexHourBitmapButton::FittingSide(wxWindow* window) {
  wxClientDC dc(window);
  dc.SetFont(LabelFont());
  int widest = 0, tallest = 0;
  auto measure = [&](const wxString& text) {
    const wxSize extent = dc.GetTextExtent(text);
    widest = std::max(widest, extent.x);
    tallest = std::max(tallest, extent.y);
  };
  // The side has to fit every hour label and each of the three state texts.
  for (int hour = 0; hour < kScheduleHours; ++hour) measure(ScheduleHourLabel(hour));
  for (const char* state : {"Off", "On 10", "On 0"}) measure(state);
  // Width needs the widest text plus a margin on each side; height needs two lines, three gaps and
  // two border pixels. Example: a 30-pixel-wide label with 10-pixel lines gives max(35, 36, 25) =
  // 36.
  return std::max({kSide, widest + 2 * kMargin, 2 * tallest + 3 * kLineGap + 2});
}

void RotavexHourBitmapButton::SetValue(uint8_t value) {
  value_ = value;
  Refresh();
}

wxString RotavexHourBitmapButton::GetStateText() const {
  // A disabled button shows no state line.
  if (!IsEnabled()) return wxString();
  // A zero byte is "Off". Otherwise the low seven bits are scaled: 100 gives 100 × 10 / 100.0 =
  // 10.0, printed as "On 10".
  if (value_ == 0) return "Off";
  // The speed in tenths, as on the settings panel's speed slider.
  return wxString::Format("On %0.f", (value_ & 0x7F) * 10 / 100.0);
}

void RotavexHourBitmapButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  wxColour fill;
  wxColour text;
  // The disabled look comes first. An enabled zero byte is white with black text, and any other
  // value is the inverse.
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
  // Cleared to the parent's colour so the corners outside the rounded rectangle match the
  // background behind the button.
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  dc.SetBrush(wxBrush(fill));
  dc.SetPen(wxPen(text));
  const wxSize size = GetClientSize();
  dc.DrawRoundedRectangle(0, 0, size.x, size.y, 3);
  dc.SetFont(LabelFont());
  dc.SetTextForeground(text);
  // The second line starts at half the height, or one text height plus a gap below the top if that
  // is lower. Example: height 36 and text 10 give max(11, 17) = 17, so it is drawn at 18.
  const int line = std::max(dc.GetTextExtent("0").y + kLineGap, size.y / 2 - 1);
  dc.DrawText(ScheduleHourLabel(hour_), kMargin, kLineGap);
  dc.DrawText(GetStateText(), kMargin, kLineGap + line);
  // The dotted focus frame is drawn last, one pixel inside the border, and only while the button
  // has focus.
  if (HasFocus()) {
    dc.SetPen(wxPen(text, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(1, 1, size.x - 2, size.y - 2);
  }
}

void RotavexHourBitmapButton::OnEraseBackground(wxEraseEvent&) {}

void RotavexHourBitmapButton::Press() {
  // ProcessEvent handles the click at the parent before Press returns, and the event carries this
  // button as its source.
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  GetParent()->GetEventHandler()->ProcessEvent(click);
}

void RotavexHourBitmapButton::OnMouseDown(wxMouseEvent& event) {
  Press();
  // Skipped so that the toolkit's own handling of the press still runs.
  event.Skip();
}
