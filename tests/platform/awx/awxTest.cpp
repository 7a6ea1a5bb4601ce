/*
 * Tests the awx widgets (picture button, check button, lamp and their drawn pictures) inside a
 * shown frame. The fixture binds wxEVT_MENU on the frame, so every command a child sends is
 * recorded in commands_ with its id, sender and int value. The Mouse and Click helpers hand
 * synthetic mouse events straight to a widget's own handler, so looks and commands are checked
 * without moving the real pointer. One test drives a real click through wxUIActionSimulator
 * instead. The last test lays out one of each widget and checks the saved screenshot against the
 * frame.
 */
#include <gtest/gtest.h>

#include <vector>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "platform/awx/awxButton.h"
#include "platform/awx/awxCheckButton.h"
#include "platform/awx/awxLed.h"
#include "platform/awx/awxPictures.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"

namespace {

// One recorded command; value carries the event's int, which for the check button is its new state
// (1 on, 0 off).
struct Command {
  int id;
  wxObject* object;
  int value;
};

// A shown frame that records the menu commands its children send.
class AwxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "awx", wxDefaultPosition, wxSize(300, 200));
    // Command events from the children propagate up to this frame, so commands_ lists them in the
    // order sent; tests clear it between cases.
    frame_->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
      commands_.push_back({e.GetId(), e.GetEventObject(), e.GetInt()});
    });
    frame_->Show();
    jex::test::PumpEvents();
  }
  // Destroy on a top-level frame is deferred, so events are pumped to finish it; the widgets each
  // test creates are the frame's children and go with it.
  void TearDown() override {
    frame_->Destroy();
    jex::test::PumpEvents();
  }

  // The event goes only to this window's handler, with (x, y) in its own coordinates; leftDown
  // sets the left-button-held flag that enter and leave events also carry.
  static void Mouse(wxWindow* window, wxEventType type, int x, int y, bool leftDown = false) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(window);
    event.SetId(window->GetId());
    event.SetLeftDown(leftDown);
    window->GetEventHandler()->ProcessEvent(event);
  }
  // Entering first makes the widget see the pointer over it; (5, 5) lies inside every widget these
  // tests click.
  static void Click(wxWindow* window) {
    Mouse(window, wxEVT_ENTER_WINDOW, 5, 5);
    Mouse(window, wxEVT_LEFT_DOWN, 5, 5, true);
    Mouse(window, wxEVT_LEFT_UP, 5, 5);
  }

  // A 20x20 single-colour bitmap, so a picture button built from it has a known best size of 20x20
  // and each look can be told apart by colour.
  static wxBitmap Solid(const wxColour& colour) {
    wxImage image(20, 20);
    image.SetRGB(wxRect(0, 0, 20, 20), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
  }

  wxFrame* frame_ = nullptr;
  std::vector<Command> commands_;
};

TEST_F(AwxTest, ButtonSendsOneCommandOnlyForAPressAndReleaseOverIt) {
  struct Step {
    wxEventType type;
    int x, y;
  };
  struct Case {
    const char* name;
    bool enabled;
    std::vector<Step> steps;
    size_t commands;
  };
  // Each case gives the enabled state, the mouse steps and the expected command count; (5, 500)
  // lies far below the 20x20 button, so that release happens outside it.
  const std::vector<Case> cases = {
      {"press and release over it", true, {{wxEVT_LEFT_DOWN, 5, 5}, {wxEVT_LEFT_UP, 6, 6}}, 1},
      {"double click counts as a second press",
       true,
       {{wxEVT_LEFT_DOWN, 5, 5}, {wxEVT_LEFT_UP, 5, 5}, {wxEVT_LEFT_DCLICK, 5, 5}, {wxEVT_LEFT_UP, 5, 5}},
       2},
      {"released outside", true, {{wxEVT_LEFT_DOWN, 5, 5}, {wxEVT_LEFT_UP, 5, 500}}, 0},
      {"release without a press", true, {{wxEVT_LEFT_UP, 5, 5}}, 0},
      {"right button", true, {{wxEVT_RIGHT_DOWN, 5, 5}, {wxEVT_RIGHT_UP, 5, 5}}, 0},
      {"disabled", false, {{wxEVT_LEFT_DOWN, 5, 5}, {wxEVT_LEFT_UP, 5, 5}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh button per case, so a press still held from an earlier case cannot carry over; it is
    // destroyed at the end of each pass.
    auto* button = new awxButton(frame_, 42, wxDefaultPosition, wxDefaultSize, Solid(*wxBLUE));
    button->Enable(c.enabled);
    commands_.clear();
    // Only a left-down step is marked as holding the button, so the double-click step carries no
    // held flag yet still counts as a press.
    for (const Step& s : c.steps) Mouse(button, s.type, s.x, s.y, s.type == wxEVT_LEFT_DOWN);
    ASSERT_EQ(commands_.size(), c.commands);
    for (const Command& command : commands_) {
      EXPECT_EQ(command.id, 42);
      EXPECT_EQ(command.object, button);
    }
    button->Destroy();
  }
}

TEST_F(AwxTest, ButtonShowsThePictureOfItsState) {
  const wxBitmap up = Solid(*wxBLUE), over = Solid(*wxGREEN), down = Solid(*wxRED), disabled = Solid(*wxLIGHT_GREY);
  auto* full = new awxButton(frame_, 1, wxDefaultPosition, wxDefaultSize, up, over, down, disabled);
  EXPECT_EQ(full->GetBestSize(), wxSize(20, 20));
  EXPECT_EQ(full->GetLook(), awxButton::LookUp);
  Mouse(full, wxEVT_ENTER_WINDOW, 5, 5);
  EXPECT_EQ(full->GetLook(), awxButton::LookOver);
  Mouse(full, wxEVT_LEFT_DOWN, 5, 5, true);
  EXPECT_EQ(full->GetLook(), awxButton::LookDown);
  // Leaving with the button held shows the resting picture; re-entering with it still held returns
  // to the pressed one, so the release that follows lands over the button.
  Mouse(full, wxEVT_LEAVE_WINDOW, 50, 50, true);
  EXPECT_EQ(full->GetLook(), awxButton::LookUp) << "held down but the pointer left";
  Mouse(full, wxEVT_ENTER_WINDOW, 5, 5, true);
  EXPECT_EQ(full->GetLook(), awxButton::LookDown);
  Mouse(full, wxEVT_LEFT_UP, 5, 5);
  EXPECT_EQ(full->GetLook(), awxButton::LookOver);
  full->Disable();
  EXPECT_EQ(full->GetLook(), awxButton::LookDisabled);
  EXPECT_TRUE(full->GetPicture(awxButton::LookDisabled).IsSameAs(disabled));

  // Pictures not given fall back on the one at rest.
  auto* bare = new awxButton(frame_, 2, wxDefaultPosition, wxDefaultSize, up);
  EXPECT_TRUE(bare->GetPicture(awxButton::LookOver).IsSameAs(up));
  EXPECT_TRUE(bare->GetPicture(awxButton::LookDown).IsSameAs(up));
  // For the disabled look only the picture's presence and size are checked, not its pixels.
  EXPECT_TRUE(bare->GetPicture(awxButton::LookDisabled).IsOk());
  EXPECT_EQ(bare->GetPicture(awxButton::LookDisabled).GetSize(), up.GetSize());

  // Without pictures it is a plain button around its label.
  auto* plain = new awxButton(frame_, 3);
  plain->SetLabel("Reset");
  EXPECT_FALSE(plain->GetPicture(awxButton::LookUp).IsOk());
  EXPECT_GT(plain->GetBestSize().x, plain->GetTextExtent("Reset").x);
}

TEST_F(AwxTest, CheckButtonTogglesOnClickAndReportsTheNewState) {
  auto* toggle = new awxCheckButton(frame_, 15);
  EXPECT_FALSE(toggle->GetValue());
  // 24x32 is also the size of the toggle-switch picture checked in the picture test below.
  EXPECT_EQ(toggle->GetBestSize(), wxSize(24, 32)) << "the drawn toggle switch";

  Click(toggle);
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0].id, 15);
  EXPECT_EQ(commands_[0].object, toggle);
  EXPECT_EQ(commands_[0].value, 1);
  EXPECT_TRUE(toggle->GetValue());
  EXPECT_EQ(toggle->GetLook(), awxButton::LookDown) << "on shows the pressed picture";

  Click(toggle);
  ASSERT_EQ(commands_.size(), 2u);
  EXPECT_EQ(commands_[1].value, 0);
  EXPECT_FALSE(toggle->GetValue());
  EXPECT_EQ(toggle->GetLook(), awxButton::LookOver) << "off, with the pointer over it";

  // Setting the state from the program sends nothing.
  toggle->SetValue(true);
  EXPECT_TRUE(toggle->GetValue());
  EXPECT_EQ(commands_.size(), 2u);

  toggle->Disable();
  EXPECT_EQ(toggle->GetLook(), awxButton::LookDisabled);
  Click(toggle);
  EXPECT_EQ(commands_.size(), 2u);
  EXPECT_TRUE(toggle->GetValue());
}

TEST_F(AwxTest, CheckButtonAnswersARealClick) {
  auto* toggle = new awxCheckButton(frame_, 16, wxPoint(40, 40));
  frame_->Layout();
  jex::test::PumpEvents(200);
  wxUIActionSimulator sim;
  // (12, 16) is half of the 24x32 best size, so the pointer lands in the toggle's centre; pumping
  // between move and click lets the widget see the pointer arrive first.
  const wxPoint centre = toggle->GetScreenRect().GetPosition() + wxPoint(12, 16);
  sim.MouseMove(centre);
  jex::test::PumpEvents(100);
  sim.MouseClick();
  // Waits up to 30 s for the command to come back through the real event queue.
  jex::test::PumpUntil([&] { return !commands_.empty(); }, 30000);
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0].id, 16);
  EXPECT_TRUE(toggle->GetValue());
}

TEST_F(AwxTest, LedStates) {
  auto* led = new awxLed(frame_, wxID_ANY);
  EXPECT_EQ(led->GetColour(), awxLED_RED) << "red by default";
  EXPECT_EQ(led->GetState(), awxLED_OFF);
  EXPECT_FALSE(led->IsLit());
  EXPECT_EQ(led->GetBestSize(), wxSize(16, 16));

  struct Case {
    awxLedState state;
    bool lit;
  };
  // Blink counts as lit at the moment it is set; the final ON after BLINK checks that blinking
  // stops leaving the lamp lit.
  for (Case c : {Case{awxLED_ON, true}, Case{awxLED_OFF, false}, Case{awxLED_BLINK, true}, Case{awxLED_ON, true}}) {
    led->SetState(c.state);
    EXPECT_EQ(led->GetState(), c.state);
    EXPECT_EQ(led->IsLit(), c.lit);
  }
  led->SetOn(false);
  EXPECT_EQ(led->GetState(), awxLED_OFF);
  auto* green = new awxLed(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, awxLED_GREEN, awxLED_ON);
  EXPECT_EQ(green->GetColour(), awxLED_GREEN);
  EXPECT_TRUE(green->IsLit());
}

TEST_F(AwxTest, BlinkingLedTurnsLitAndDarkInTurn) {
  auto* led = new awxLed(frame_, wxID_ANY);
  // A 10 ms interval makes three changes come quickly; the predicate records only changes of
  // IsLit, so seen ends as lit, dark, lit.
  led->SetBlinkInterval(10);
  led->SetState(awxLED_BLINK);
  std::vector<bool> seen{led->IsLit()};
  jex::test::PumpUntil(
      [&] {
        if (led->IsLit() != seen.back()) seen.push_back(led->IsLit());
        return seen.size() >= 3;
      },
      30000);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
  led->SetState(awxLED_OFF);
  // Pumping for 50 ms gives any blink tick still pending time to run; the lamp must stay dark
  // afterwards.
  jex::test::PumpEvents(50);
  EXPECT_FALSE(led->IsLit());
}

TEST(AwxPictures, LampsAreLitBrighterThanDark) {
  const wxImage lit = awxLampPicture(*wxRED, true, 16).ConvertToImage();
  const wxImage dark = awxLampPicture(*wxRED, false, 16).ConvertToImage();
  ASSERT_TRUE(lit.HasAlpha());
  EXPECT_EQ(lit.GetAlpha(0, 0), 0) << "corners stay transparent";
  // Pixel (8, 10) lies near the middle of the 16-pixel lamp; its red must be more than 60 higher
  // when lit.
  EXPECT_GT(lit.GetRed(8, 10), dark.GetRed(8, 10) + 60);
  const wxImage on = awxToggleSwitchPicture(awxTOGGLE_ON).ConvertToImage();
  const wxImage off = awxToggleSwitchPicture(awxTOGGLE_OFF).ConvertToImage();
  EXPECT_EQ(on.GetSize(), wxSize(24, 32));
  // The lever's tip sits in the upper half when on, in the lower half when off.
  EXPECT_GT(on.GetAlpha(12, 9), 0);
  EXPECT_NE(on.GetRed(12, 27), off.GetRed(12, 27));
}

}  // namespace

namespace {

// Builds its own frame without the fixture, with 6 pixels of padding around each widget; the last
// lamp is given 24x24 to check that a size other than the default renders.
TEST(AwxScreenshot, EachWidgetRenders) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "awx widgets", wxDefaultPosition, wxSize(260, 90));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* plain = new awxButton(frame, 1);
  plain->SetLabel("Button");
  row->Add(plain, 0, wxALL, 6);
  row->Add(new awxCheckButton(frame, 2), 0, wxALL, 6);
  auto* on = new awxCheckButton(frame, 3);
  on->SetValue(true);
  row->Add(on, 0, wxALL, 6);
  auto* off = new awxCheckButton(frame, 4);
  off->Disable();
  row->Add(off, 0, wxALL, 6);
  row->Add(new awxLed(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, awxLED_RED, awxLED_ON), 0, wxALL, 6);
  row->Add(new awxLed(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, awxLED_GREEN, awxLED_ON), 0, wxALL, 6);
  row->Add(new awxLed(frame, wxID_ANY, wxDefaultPosition, wxSize(24, 24), awxLED_GREEN, awxLED_OFF), 0, wxALL, 6);
  frame->SetSizer(row);
  frame->Show();
  frame->Layout();
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(frame, "awx-widgets"), frame));
  frame->Destroy();
  jex::test::PumpEvents();
}

}  // namespace
