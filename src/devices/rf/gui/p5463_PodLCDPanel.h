// The "LCD/RSSI" page of the receiver's settings panel: the receiver's LCD
// switch, and for each of the eight data streams (A1-A4 are streams 0-3, B1-B4
// streams 4-7) the signal strength its pod is heard with, as the largest of
// the last five values and as a bar coloured by grade (green 85 and more,
// yellow 75-84, red below).
//
// Threads. The strengths arrive on the receiver's packet thread through the
// block callbacks of its signal-strength streams. That thread keeps each
// slot's history and hands what is to be shown to the GUI thread
// (CallAfter); it never touches a window. Values that arrive while the page
// is not shown are ignored: the settings panel says when it is
// (SetShownForUpdates). Attaching another receiver and destruction remove
// the callbacks first, and a removal waits for a delivery in progress, so
// no callback reaches a destroyed panel; hand-overs still queued then go
// with the window.
#pragma once

#include <array>
#include <atomic>
#include <wx/panel.h>

#include "devices/rf/RfSignalHistory.h"

class RfSignalBar;
class cpHighTime;
class p5463;
class wxCheckBox;
class wxSpinCtrl;

class p5463_PodLCDPanel : public wxPanel {
 public:
  enum { kLcdId = 0 };
  static constexpr int kSlots = 8;

  p5463_PodLCDPanel(wxWindow* parent, const wxString& name = "p5463_PodLCDPanel");
  ~p5463_PodLCDPanel() override;

  // Removes the callbacks from the receiver held so far, keeps this one (or
  // none), adds its callbacks and enables the panel (disables it without).
  void SetDevice(p5463* receiver);
  p5463* GetDevice() const { return receiver_; }
  void AttachStreams();
  void DetachStreams();

  // Whether strengths are taken (the page is on show); any thread may ask.
  void SetShownForUpdates(bool shown) { shown_.store(shown); }
  bool IsShownForUpdates() const { return shown_.load(); }

  // One strength of slot k (0-7), on the delivering thread.
  void UpdateSignal(int slot, uint8_t value);

  wxCheckBox* GetLcdBoxForTesting() const { return lcdBox_; }
  wxSpinCtrl* GetStrengthControlForTesting(int slot) const { return spins_[Slot(slot)]; }
  RfSignalBar* GetBar(int slot) const { return bars_[Slot(slot)]; }

  void OnLCDControl(wxCommandEvent& event);

  // Bar colours of the grades 0-2.
  static wxColour GradeColour(int grade);

 private:
  struct SlotContext {
    p5463_PodLCDPanel* panel;
    int slot;
  };
  static size_t Slot(int slot) { return static_cast<size_t>(slot) % kSlots; }
  static void OnStrength(double* values, void* context, cpHighTime* time);
  // On the GUI thread.
  void ShowSignal(int slot, RfSignalHistory::Shown shown);

  p5463* receiver_ = nullptr;
  std::atomic<bool> shown_{false};
  wxCheckBox* lcdBox_;
  std::array<wxSpinCtrl*, kSlots> spins_{};
  std::array<RfSignalBar*, kSlots> bars_{};
  std::array<SlotContext, kSlots> contexts_{};
  // The delivering thread's own.
  std::array<RfSignalHistory, kSlots> histories_;
};
