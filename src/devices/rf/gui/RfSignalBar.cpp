/*
 * Draws a sunken bar whose filled width is the value's share of the client width. The background
 * is painted white, then filled in the bar colour. SetValue clamps the value to 0..range and
 * repaints only on a change. For example, range 100, value 25 and width 200 fill 50 pixels.
 */
#include "devices/rf/gui/RfSignalBar.h"

#include <algorithm>
#include <wx/dcbuffer.h>

RfSignalBar::RfSignalBar(wxWindow* parent, int range, const wxSize& size, const wxString& name)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE, name),
      range_(std::max(range, 1)) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetMinSize(size);
  Bind(wxEVT_PAINT, &RfSignalBar::OnPaint, this);
}

void RfSignalBar::SetValue(int value) {
  value = std::clamp(value, 0, range_);
  if (value == value_) return;
  value_ = value;
  Refresh(false);
}

void RfSignalBar::SetBarColour(const wxColour& colour) {
  colour_ = colour;
  Refresh(false);
}

void RfSignalBar::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(wxColour(255, 255, 255)));
  dc.Clear();
  const int width = size.GetWidth() * value_ / range_;
  if (width > 0) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour_));
    dc.DrawRectangle(0, 0, width, size.GetHeight());
  }
}
