// A shown frame for the preamplifier family's panels, helpers that act on
// controls as the toolkit does when the user works them, and the check of a
// screenshot.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <wx/button.h>
#include <wx/image.h>

#include "core/widgets/WidgetEvents.h"
#include "devices/preamp/PreampTestSupport.h"
#include "platform/modal/ModalSeam.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"
#include "units/gui/PanelFrame.h"

namespace preamptest {

// The units' panel frame, with what the preamplifier family's tests add.
class PanelTest : public unitgui::PanelFrame {
 protected:
  // Pumps events until the condition holds (values arriving from a device).
  static bool PumpUntil(const std::function<bool()>& done) { return jex::test::PumpUntil(done, 30000); }

  // Saves the window's picture and checks it is a picture of something: at
  // least the size asked, more than one colour over a tenth of it, and
  // nothing in it cut off by its parent.
  static void CheckScreenshot(wxWindow* window, const std::string& name, const wxSize& minimum) {
    if (window->IsTopLevel()) jex::test::FitWhenStyled(window);  // no empty area around the panel
    const std::string path = jex::test::SaveScreenshot(window, name);
    ASSERT_FALSE(path.empty()) << name;
    wxImage image(path, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk()) << path;
    EXPECT_GE(image.GetWidth(), minimum.x) << name;
    EXPECT_GE(image.GetHeight(), minimum.y) << name;
    std::map<unsigned long, long> colours;
    const unsigned char* rgb = image.GetData();
    const long pixels = static_cast<long>(image.GetWidth()) * image.GetHeight();
    for (long i = 0; i < pixels; ++i) ++colours[(rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2]];
    long commonest = 0;
    for (const auto& [colour, count] : colours) commonest = std::max(commonest, count);
    EXPECT_GT(pixels - commonest, pixels / 10) << name << " is nearly blank";
    EXPECT_TRUE(jex::test::ChildrenFit(window)) << name;
  }

  // A click on the button with `id` nearest to `panel` (inner panels reuse
  // small ids), as the toolkit sends it; then what it started is done.
  static void Press(wxWindow* panel, int id) {
    std::deque<wxWindow*> queue{panel};
    while (!queue.empty()) {
      wxWindow* window = queue.front();
      queue.pop_front();
      if (dynamic_cast<wxButton*>(window) && window->GetId() == id) return Fire(window, wxEVT_BUTTON);
      for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel()) queue.push_back(child);
    }
    FAIL() << "no button " << id;
  }

  // Puts the panel alone into the frame.
  void Hold(wxWindow* panel) {
    frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
    frame_->GetSizer()->Add(panel, 1, wxEXPAND);
    frame_->Layout();
  }
};

// While it lives, every dialog shown modally is answered with `answer` and counted.
class ModalAnswer {
 public:
  explicit ModalAnswer(int answer, std::function<void(wxDialog*)> look = nullptr) {
    previous_ = jex::modal::SetShowModalHandler([this, answer, look](wxDialog* dialog) {
      ++shown_;
      if (look) look(dialog);
      return answer;
    });
  }
  ~ModalAnswer() { jex::modal::SetShowModalHandler(previous_); }
  int Shown() const { return shown_; }

 private:
  jex::modal::ShowModalHandler previous_;
  int shown_ = 0;
};

}  // namespace preamptest

#include "devices/preamp/p5310.h"

namespace preamptest {

// An emulated 5310 and its device, connected, with short replies.
class Preamp5310PanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    device_ = MakePodDevice<p5310>();
    Shorten(*device_);
    device_->AttachConnection(usb_.Open(p5310::kBaudRate));
    ASSERT_TRUE(device_->GetConnection()->IsConnected());
  }
  podsim::Emulated5310& unit() { return *usb_.unit; }
  int Sent(const std::string& command) { return usb_.pod().CountReceived(command); }

  Usb5310 usb_;
  PodDevicePtr<p5310> device_;
};

}  // namespace preamptest
