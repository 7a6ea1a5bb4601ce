// The base of every device settings panel: a scrolled window through which its
// holder refreshes the panel from the device and switches it between states.
// Each device panel keeps its own device and state; in states 2 and 3 device
// panels disable the controls that must not change then.
#pragma once

#include <wx/scrolwin.h>

class wxStaticText;

class PodControlPanel : public wxScrolledWindow {
 public:
  PodControlPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxScrolledWindowStyle,
                  const wxString& name = "PodControlPanel");

  // Reads the attached device's state into the controls.
  virtual void UpdateFromDevice() = 0;
  // Keeps the state and adapts the controls to it.
  virtual void SetState(int state) = 0;
  // The state last given to SetState, where the panel keeps one.
  virtual int GetState() = 0;
  // Something the panel sent or asked its device is not yet answered
  // (a panel that waits for its device on a worker says so).
  virtual bool IsBusy() const { return false; }
};

// Shown for a device without a panel of its own: one line of text.
class BlankPodControlPanel : public PodControlPanel {
 public:
  BlankPodControlPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxScrolledWindowStyle,
                       const wxString& text = wxEmptyString);

  void UpdateFromDevice() override {}
  void SetState(int) override {}
  int GetState() override { return 0; }

  wxStaticText* GetText() const { return text_; }

 private:
  wxStaticText* text_;
};
