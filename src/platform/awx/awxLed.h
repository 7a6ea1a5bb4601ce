// A status lamp: off, on, or blinking (lit and dark in turn, on the GUI
// thread's timer). Red unless another colour is asked for. It sends no events.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

enum awxLedState { awxLED_OFF = 0, awxLED_ON, awxLED_BLINK };
enum awxLedColour { awxLED_RED = 0, awxLED_GREEN, awxLED_YELLOW, awxLED_BLUE };

class awxLed : public wxWindow {
 public:
  static constexpr int kDefaultBlinkMilliseconds = 500;

  awxLed(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
         awxLedColour colour = awxLED_RED, awxLedState state = awxLED_OFF, long style = wxBORDER_NONE,
         const wxString& name = "awxLed");
  ~awxLed() override;

  void SetState(awxLedState state);
  awxLedState GetState() const { return state_; }
  // Shorthand for SetState(on ? awxLED_ON : awxLED_OFF).
  void SetOn(bool on) { SetState(on ? awxLED_ON : awxLED_OFF); }

  void SetColour(awxLedColour colour);
  awxLedColour GetColour() const { return colour_; }

  // Half period of the blinking; takes effect at once while blinking.
  void SetBlinkInterval(int milliseconds);
  int GetBlinkInterval() const { return blinkMilliseconds_; }

  // Whether the lamp is drawn lit now (always for on, never for off, in turn while blinking).
  bool IsLit() const { return lit_; }

  bool AcceptsFocus() const override { return false; }
  bool ShouldInheritColours() const override { return true; }

 protected:
  wxSize DoGetBestClientSize() const override { return wxSize(16, 16); }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnTimer(wxTimerEvent& event);

  awxLedState state_;
  awxLedColour colour_;
  bool lit_ = false;
  int blinkMilliseconds_ = kDefaultBlinkMilliseconds;
  wxTimer timer_;  // its own owner: it calls OnTimer directly
};
