// Long lines of window values as the baseline view shows them (a day and
// three days of 2-second windows), compared pixel for pixel with pictures
// kept beside this file: whatever the line does to draw fast, the user sees
// the same picture, at full view, zoomed in, and after points were added.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include "plot/pgl/PglTestSupport.h"
#include "plot/pgl/pglPlotObjects.h"
#include "support/TestPaths.h"

namespace {

// Wake bouts high and noisy, sleep low, from a fixed seed.
class WindowValues {
 public:
  double Next(double t) {
    const bool awake = std::fmod(t, 2400.0) < 700.0;
    return awake ? 38 + 6 * noise_(random_) : 14 + 3 * noise_(random_);
  }

 private:
  std::mt19937 random_{5};
  std::normal_distribution<double> noise_{0.0, 1.0};
};

struct PictureCase {
  const char* name;
  int windows;
  bool zoomToOneHour;  // after a frame of the whole line
  int addedAfterFirstFrame;
};

class LinePictureTest : public jex::test::CanvasFixture, public ::testing::WithParamInterface<PictureCase> {
 protected:
  void SetUp() override { MakeCanvas(wxSize(1000, 400)); }
};

TEST_P(LinePictureTest, LooksAsItAlwaysDid) {
  const PictureCase& c = GetParam();
  WindowValues values;
  pglGradientLine line;
  int i = 0;
  for (; i < c.windows; ++i) line.AddPoint(i * 2.0, values.Next(i * 2.0));
  pglHorizontalBand band(20, 30, -1);
  band.SetColor(pglColor(1, 0, 0, 0.25f));
  canvas_->GetRootGroup()->Add(&band);
  canvas_->GetRootGroup()->Add(&line);
  // Out of the canvas before they go, whichever way the test ends.
  struct Drop {
    pglRenderableGroup* root;
    ~Drop() { root->Clear(); }
  } drop{canvas_->GetRootGroup()};
  canvas_->AutoScale();
  if (c.addedAfterFirstFrame > 0) {  // room for what comes
    const pglBox all = canvas_->GetViewport()->GetBox();
    canvas_->GetViewport()->SetXRange(all.min.x, all.min.x + 2.0 * (c.windows + c.addedAfterFirstFrame));
  }
  ASSERT_TRUE(canvas_->GetScreenshot().IsOk());
  if (c.zoomToOneHour) {
    const pglBox all = canvas_->GetViewport()->GetBox();
    canvas_->GetViewport()->SetXRange(all.min.x + 7200.0, all.min.x + 10800.0);
  }
  for (int added = 0; added < c.addedAfterFirstFrame; ++added, ++i) line.AddPoint(i * 2.0, values.Next(i * 2.0));

  const wxImage picture = canvas_->GetScreenshot();
  ASSERT_TRUE(picture.IsOk());
  const std::string file = std::string("pgl_line_") + c.name + ".png";
  std::filesystem::path saved = std::filesystem::path(jex::test::BinaryDir()) / "screenshots";
  std::filesystem::create_directories(saved);
  ASSERT_TRUE(picture.SaveFile((saved / file).string(), wxBITMAP_TYPE_PNG));

  const std::filesystem::path kept =
      std::filesystem::path(jex::test::SourceDir()) / "tests" / "plot" / "pgl" / "pictures" / file;
  wxImage expected;
  ASSERT_TRUE(expected.LoadFile(kept.string(), wxBITMAP_TYPE_PNG)) << kept;
  ASSERT_EQ(picture.GetSize(), expected.GetSize());
  const size_t bytes = static_cast<size_t>(picture.GetWidth()) * picture.GetHeight() * 3;
  size_t differing = 0, first = bytes;
  for (size_t b = 0; b < bytes; ++b)
    if (picture.GetData()[b] != expected.GetData()[b]) {
      ++differing;
      first = std::min(first, b);
    }
  EXPECT_EQ(differing, 0u) << "first at pixel (" << (first / 3) % picture.GetWidth() << ", "
                           << (first / 3) / picture.GetWidth() << "); see " << (saved / file);
}

INSTANTIATE_TEST_SUITE_P(Days, LinePictureTest,
                         ::testing::Values(PictureCase{"day", 43200, false, 0},
                                           PictureCase{"three_days", 129600, false, 0},
                                           PictureCase{"day_then_one_hour", 43200, true, 0},
                                           PictureCase{"day_and_an_hour_more", 43200, false, 1800}),
                         [](const auto& picture) { return std::string(picture.param.name); });

}  // namespace
