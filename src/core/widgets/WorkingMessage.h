// A small busy window: one bold message followed by a trail of dots that grows
// by one every second (1, 2, 3, 4, none, ...) while the GUI thread runs its
// event loop. Created hidden; the caller places it (CentreOnPanel), shows it
// and changes its message while it works.
#pragma once

#include <cstdint>
#include <wx/frame.h>
#include <wx/timer.h>

class wxStaticText;

class wxWorkingMessage : public wxFrame {
 public:
  static constexpr int kTickMilliseconds = 1000;

  wxWorkingMessage(const wxString& message, wxWindow* parent = nullptr, wxWindowID id = wxID_ANY,
                   const wxString& title = wxEmptyString, const wxString& name = "wxWorkingMessage",
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR);
  ~wxWorkingMessage() override;

  // Shows the message without dots, refits the frame and repaints it at once.
  void SetMessage(const wxString& message);
  const wxString& GetMessage() const { return message_; }
  // What the window shows now: the message and its dots.
  wxString GetShownText() const;

 private:
  // Sizes the frame to the message followed by four dots.
  void FitToMessage();
  void OnTimer(wxTimerEvent& event);

  wxString message_;
  wxStaticText* text_;
  wxFont font_;
  std::uint8_t dots_ = 0;
  wxTimer timer_;
};
