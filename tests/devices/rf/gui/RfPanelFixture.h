// A shown frame with an emulated receiver and its p5463 for the receiver's
// panels, helpers that work controls as the user does, and checks of a
// screenshot.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include "core/pod/gui/PanelProcedures.h"
#include "devices/rf/ReceiverFixture.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"

namespace rfgui_test {

using namespace rftest;

class RfPanelFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "receiver panel", wxPoint(0, 0), wxSize(900, 760));
    frame_->Show();
    jex::test::PumpEvents();
  }
  void TearDown() override {
    frame_->Destroy();
    jex::test::PumpEvents();
    receiver_.reset();
  }
  // Puts the panel into the frame, filling it.
  void Fill(wxWindow* panel) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Layout();
  }
  // The receiver device on the emulated receiver.
  void Open(uint16_t type = 17) {
    receiver_.reset();
    emulated_ = std::make_unique<EmulatedReceiverOnUsb>(type);
    receiver_ = emulated_->Connect();
  }

  // What the panels started on the receiver is done and shown.
  static void Settle() {
    ASSERT_TRUE(jex::test::PumpUntil([] { return !PanelProcedures::AnyBusy(); }, 60000));
  }
  // A command event of `type` from `control` (its id), handed to its
  // handlers; then what it started is done.
  static void Fire(wxWindow* control, wxEventType type, int value = 0) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  static void Press(wxWindow* button) { Fire(button, wxEVT_BUTTON); }
  static void Choose(wxComboBox* combo, int item) {
    combo->SetSelection(item);
    Fire(combo, wxEVT_COMBOBOX, item);
  }
  // The ids of the requests the emulated receiver got, in order.
  std::vector<unsigned> RequestIds() const {
    std::vector<unsigned> ids;
    for (const auto& packet : emulated_->pod().Received()) ids.push_back(packet.id);
    return ids;
  }
  std::vector<podsim::SimPacket> RequestsOf(unsigned id) const {
    std::vector<podsim::SimPacket> found;
    for (const auto& packet : emulated_->pod().Received())
      if (packet.id == id) found.push_back(packet);
    return found;
  }

  wxFrame* frame_ = nullptr;
  std::unique_ptr<EmulatedReceiverOnUsb> emulated_;
  PodDevicePtr<p5463> receiver_;
};

// Saves the window's picture and checks it: the window's size, more than a
// handful of colours, (when given) a colour drawn somewhere in it, and
// nothing in it cut off by its parent.
inline void CheckScreenshot(wxWindow* window, const std::string& name, const wxColour* drawn = nullptr) {
  const std::string path = jex::test::SaveScreenshot(window, name);
  ASSERT_FALSE(path.empty());
  wxImage image(path, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(image.GetWidth(), window->GetScreenRect().width);
  EXPECT_EQ(image.GetHeight(), window->GetScreenRect().height);
  std::vector<uint32_t> colours;
  bool found = drawn == nullptr;
  const unsigned char* rgb = image.GetData();
  for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, rgb += 3) {
    const uint32_t c = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
    if (colours.size() < 64 && std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    if (drawn && rgb[0] == drawn->Red() && rgb[1] == drawn->Green() && rgb[2] == drawn->Blue()) found = true;
  }
  EXPECT_GT(colours.size(), 8u) << "a nearly blank picture";
  EXPECT_TRUE(found) << "the expected colour is not drawn";
  EXPECT_TRUE(jex::test::ChildrenFit(window)) << name;
}

}  // namespace rfgui_test
