/*
 * The lamp is painted from three values: state_, colour_ and lit_. SetState fixes lit_ and starts
 * or stops a wxTimer whose ticks flip lit_ while the lamp is blinking. OnPaint greys the colour
 * when disabled and draws awxLampPicture centred in the largest square that fits the client area.
 */
#include "platform/awx/awxLed.h"

#include <algorithm>
#include <wx/dcbuffer.h>

#include "platform/awx/awxPictures.h"

namespace {

wxColour LampColour(awxLedColour colour) {
  switch (colour) {
    case awxLED_GREEN: return wxColour(30, 200, 50);
    case awxLED_YELLOW: return wxColour(240, 200, 20);
    case awxLED_BLUE: return wxColour(40, 110, 240);
    case awxLED_RED: break;
  }
  // Red is also what any value outside the listed colours gets.
  return wxColour(230, 30, 30);
}

}  // namespace

awxLed::awxLed(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, awxLedColour colour,
               awxLedState state, long style, const wxString& name)
    : wxWindow(parent, id, pos, size, style, name), state_(awxLED_OFF), colour_(colour) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetInitialSize(size);
  Bind(wxEVT_PAINT, &awxLed::OnPaint, this);
  timer_.Bind(wxEVT_TIMER, &awxLed::OnTimer, this);
  SetState(state);
}

// The timer is stopped here so that no further tick reaches OnTimer.
awxLed::~awxLed() { timer_.Stop(); }

void awxLed::SetState(awxLedState state) {
  state_ = state;
  if (state == awxLED_BLINK) {
    // Asking to blink again while already blinking keeps the phase and period, so repeated calls
    // do not restart the timer.
    if (!timer_.IsRunning()) {
      lit_ = true;
      timer_.Start(blinkMilliseconds_);
    }
  } else {
    timer_.Stop();
    lit_ = state == awxLED_ON;
  }
  Refresh();
}

void awxLed::SetColour(awxLedColour colour) {
  colour_ = colour;
  Refresh();
}

void awxLed::SetBlinkInterval(int milliseconds) {
  // Values below 1 ms are raised to 1; a running timer is restarted with the new period.
  blinkMilliseconds_ = std::max(1, milliseconds);
  if (timer_.IsRunning()) timer_.Start(blinkMilliseconds_);
}

void awxLed::OnTimer(wxTimerEvent&) {
  // A tick already queued when SetState stopped the timer can still arrive and is ignored.
  if (state_ != awxLED_BLINK) return;
  lit_ = !lit_;
  Refresh();
}

void awxLed::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(awxBackgroundOf(this)));
  dc.Clear();
  const wxSize client = GetClientSize();
  const int size = std::min(client.x, client.y);
  if (size <= 0) return;
  wxColour colour = LampColour(colour_);
  if (!IsEnabled()) {
    // The luminance, from 0 to 1, is scaled to one grey level from 0 to 255.
    const auto grey = static_cast<unsigned char>(colour.GetLuminance() * 255);
    colour = wxColour(grey, grey, grey);
  }
  dc.DrawBitmap(awxLampPicture(colour, lit_, size), (client.x - size) / 2, (client.y - size) / 2, true);
}
