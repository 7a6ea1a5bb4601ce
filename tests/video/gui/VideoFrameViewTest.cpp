#include <gtest/gtest.h>

#include <memory>
#include <wx/image.h>

#include "support/GrabAsShown.h"
#include "support/WidgetTest.h"
#include "video/gui/VideoFrameView.h"

namespace {

using jex::test::GrabAsShown;
using jex::test::PumpEvents;
using jex::test::PumpUntil;
using jex::video::VideoFrame;

std::shared_ptr<const VideoFrame> Plain(int width, int height, const wxColour& colour) {
  auto frame = std::make_shared<VideoFrame>();
  frame->width = width;
  frame->height = height;
  frame->rgb.resize(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < frame->rgb.size(); i += 3) {
    frame->rgb[i] = colour.Red();
    frame->rgb[i + 1] = colour.Green();
    frame->rgb[i + 2] = colour.Blue();
  }
  return frame;
}

class VideoFrameViewTest : public jex::test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    view_ = new VideoFrameView(panel_, wxID_ANY, wxSize(300, 100));
    view_->SetSize(0, 0, 300, 100);
    PumpEvents();
  }

  // Hands a picture over as a pipeline does and waits until it is shown.
  void Show(std::shared_ptr<const VideoFrame> frame) {
    const uint64_t before = view_->GetFramesShownForTesting();
    view_->GetReceiver()(std::move(frame));
    ASSERT_TRUE(PumpUntil([&] { return view_->GetFramesShownForTesting() == before + 1; }));
    view_->Update();
    PumpEvents(300);
  }

  static bool Is(const wxImage& image, int x, int y, const wxColour& colour) {
    return std::abs(image.GetRed(x, y) - colour.Red()) < 40 && std::abs(image.GetGreen(x, y) - colour.Green()) < 40 &&
           std::abs(image.GetBlue(x, y) - colour.Blue()) < 40;
  }

  VideoFrameView* view_ = nullptr;
};

TEST_F(VideoFrameViewTest, EachPictureFillsItsFittedPlaceAndOnlyBlackLiesBesideIt) {
  // 4:3 in a 300 x 100 view: 133 x 100, centred at x 83 .. 216.
  struct Step {
    const char* what;
    int width, height;
    wxColour colour;
    int left, right;  // the picture's columns
  } steps[] = {
      {"the first picture", 40, 30, *wxRED, 83, 216},
      {"a picture of the same size", 40, 30, *wxBLUE, 83, 216},
      {"a narrower picture: where the last one was is black", 30, 40, *wxGREEN, 112, 187},
      {"wider again", 40, 30, *wxRED, 83, 216},
  };
  for (const Step& step : steps) {
    Show(Plain(step.width, step.height, step.colour));
    const wxImage shot = GrabAsShown(view_);
    ASSERT_TRUE(shot.IsOk()) << step.what;
    ASSERT_EQ(shot.GetSize(), wxSize(300, 100)) << step.what;
    for (int y : {1, 50, 98}) {
      for (int x : {step.left + 2, 150, step.right - 2}) EXPECT_TRUE(Is(shot, x, y, step.colour)) << step.what << " " << x;
      for (int x : {1, step.left - 3, step.right + 3, 298}) EXPECT_TRUE(Is(shot, x, y, *wxBLACK)) << step.what << " " << x;
    }
  }

  // Without a picture the message shows on black.
  view_->SetMessage("No Video");
  view_->ClearPicture();
  view_->Update();
  PumpEvents(300);
  const wxImage shot = GrabAsShown(view_);
  ASSERT_TRUE(shot.IsOk());
  for (int x : {1, 90, 210, 298}) EXPECT_TRUE(Is(shot, x, 5, *wxBLACK)) << x;
  EXPECT_EQ(view_->GetShownFrameForTesting(), nullptr);
}

}  // namespace
