#include <gtest/gtest.h>

#include <memory>
#include <wx/image.h>

#include "support/GrabAsShown.h"
#include "support/IdlePaint.h"
#include "support/WidgetTest.h"
#include "video/gui/VideoFrameView.h"

namespace {

using jex::test::DrawFrame;
using jex::test::GrabAsShown;
using jex::test::HeldPaint;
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

  // Hands a picture over as a pipeline does and waits until the view took
  // it (and asked for its paint).
  void Hand(std::shared_ptr<const VideoFrame> frame) {
    const uint64_t before = view_->GetFramesShownForTesting();
    view_->GetReceiver()(std::move(frame));
    ASSERT_TRUE(PumpUntil([&] { return view_->GetFramesShownForTesting() == before + 1; }));
  }
  // Hands a picture over and waits until the toolkit has drawn it: the
  // paint the view asked for comes in the next frame the toolkit draws.
  void Show(std::shared_ptr<const VideoFrame> frame) {
    ASSERT_NO_FATAL_FAILURE(Hand(std::move(frame)));
    ASSERT_TRUE(DrawFrame(frame_));
  }

  // The screen shows `colour` at (x, y); else what it shows there.
  static ::testing::AssertionResult Is(const wxImage& image, int x, int y, const wxColour& colour) {
    const int red = image.GetRed(x, y), green = image.GetGreen(x, y), blue = image.GetBlue(x, y);
    if (std::abs(red - colour.Red()) < 40 && std::abs(green - colour.Green()) < 40 &&
        std::abs(blue - colour.Blue()) < 40)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") shows " << red << ", " << green << ", " << blue;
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
  // The view's paints come late, only in the frames the test draws, as on a
  // loaded machine: a read that does not wait for a drawn frame sees what
  // lay there before.
  const HeldPaint late(view_);
  for (const Step& step : steps) {
    Show(Plain(step.width, step.height, step.colour));
    const wxImage shot = GrabAsShown(view_);
    ASSERT_TRUE(shot.IsOk()) << step.what;
    ASSERT_EQ(shot.GetSize(), wxSize(300, 100)) << step.what;
    for (int y : {1, 50, 98}) {
      for (int x : {step.left + 2, 150, step.right - 2}) EXPECT_TRUE(Is(shot, x, y, step.colour)) << step.what;
      for (int x : {1, step.left - 3, step.right + 3, 298}) EXPECT_TRUE(Is(shot, x, y, *wxBLACK)) << step.what;
    }
  }

  // Without a picture the message shows on black.
  view_->SetMessage("No Video");
  view_->ClearPicture();
  ASSERT_TRUE(DrawFrame(frame_));
  const wxImage shot = GrabAsShown(view_);
  ASSERT_TRUE(shot.IsOk());
  for (int x : {1, 90, 210, 298}) EXPECT_TRUE(Is(shot, x, 5, *wxBLACK));
  EXPECT_EQ(view_->GetShownFrameForTesting(), nullptr);
}

// The race the waits above are for, on any machine: the frame that paints a
// new picture comes before the test waits for one, and that paint is held
// back. What lay there before shows until the test draws a frame; in it the
// held paint comes, and then the picture shows.
TEST_F(VideoFrameViewTest, APictureWhosePaintIsHeldBackShowsOnceTheTestDrawsAFrame) {
  Show(Plain(40, 30, *wxBLUE));
  HeldPaint late(view_);
  Hand(Plain(40, 30, *wxRED));
  ASSERT_TRUE(jex::test::DrawFrameKeepingHeld(frame_));
  ASSERT_GE(late.Held(), 1);
  EXPECT_FALSE(Is(GrabAsShown(view_), 150, 50, *wxRED)) << "shown before its paint came";

  ASSERT_TRUE(DrawFrame(frame_));
  EXPECT_EQ(late.LetThrough(), 1);
  const wxImage shot = GrabAsShown(view_);
  for (int x : {85, 150, 214}) EXPECT_TRUE(Is(shot, x, 50, *wxRED));
  for (int x : {1, 80, 219, 298}) EXPECT_TRUE(Is(shot, x, 50, *wxBLACK));
}

}  // namespace
