// A shown frame to put widgets on, and a record of the command events that
// reach it, in the order they arrive.
#pragma once

#include <gtest/gtest.h>

#include <vector>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "support/GuiTest.h"

namespace jex::test {

struct SeenEvent {
  wxEventType type;
  int id;
  wxObject* object;
};

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "widgets", wxPoint(0, 0), wxSize(500, 400));
    panel_ = new wxPanel(frame_, wxID_ANY);
    frame_->Show();
    PumpEvents();
  }
  void TearDown() override {
    frame_->Destroy();
    PumpEvents();
  }

  // Makes `window` (a child of the panel) fill the panel, and shows it laid out.
  void FillPanel(wxWindow* window) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    panel_->SetSizer(sizer);
    frame_->Layout();
    frame_->Raise();
    PumpEvents();
  }

  // Records events of `type` that reach the frame's panel (the widgets' parent).
  template <typename EventTag>
  void Watch(const EventTag& type) {
    panel_->Bind(type, [this](typename EventTag::EventClass& e) {
      seen_.push_back({e.GetEventType(), e.GetId(), e.GetEventObject()});
      e.Skip();
    });
  }
  size_t CountSeen(wxEventType type) const {
    size_t n = 0;
    for (const SeenEvent& e : seen_) n += e.type == type;
    return n;
  }

  // Hands `event` to `window` as the toolkit would.
  static void Send(wxWindow* window, wxEvent& event) {
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
  }

  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
  std::vector<SeenEvent> seen_;
};

}  // namespace jex::test
