// A shown frame to hold one panel under test, and helpers that act on
// controls as the toolkit does when the user works them.
#pragma once

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "core/pod/gui/PanelProcedures.h"
#include "support/GuiTest.h"

namespace unitgui {

// What the panels started on their devices is done and shown.
inline void SettlePanels() {
  ASSERT_TRUE(jex::test::PumpUntil([] { return !PanelProcedures::AnyBusy(); }, 60000));
}

class PanelFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "unit panel", wxPoint(0, 0), wxSize(560, 640));
    frame_->Show();
    jex::test::PumpEvents();
  }
  void TearDown() override {
    frame_->Destroy();
    jex::test::PumpEvents();
  }

  static void Settle() { SettlePanels(); }
  // Hands a command event of `type` from `control` (its id) to its handlers,
  // then lets what it started on the device finish.
  static void Fire(wxWindow* control, wxEventType type, int value = 0) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
    Settle();
  }

  wxFrame* frame_ = nullptr;
};

}  // namespace unitgui
