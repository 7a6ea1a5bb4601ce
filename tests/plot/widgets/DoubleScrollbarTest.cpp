#include <gtest/gtest.h>

#include "plot/widgets/DoubleScrollbar.h"
#include "support/WidgetTest.h"

namespace {

using DoubleScrollbarTest = jex::test::WidgetTest;

TEST_F(DoubleScrollbarTest, DefaultsAreAHundredPositionsOfOneUnit) {
  auto* bar = new wxDoubleScrollbar(panel_);
  EXPECT_EQ(bar->GetId(), 3);
  EXPECT_EQ(bar->GetName(), "doublescrollBar");
  EXPECT_TRUE(bar->IsVertical() == false);
  EXPECT_EQ(bar->GetRangeTicks(), 100);
  EXPECT_EQ(bar->GetPageTicks(), 10);
  EXPECT_DOUBLE_EQ(bar->GetTicksPerUnit(), 1.0);
  EXPECT_EQ(bar->GetRange(), 100);
  EXPECT_EQ(bar->GetThumbPosition(), 0);
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.0);
}

TEST_F(DoubleScrollbarTest, SeekBarScaleOfTheVideoControl) {
  auto* bar = new wxDoubleScrollbar(panel_);
  bar->SetStep(0.033);
  bar->SetPageSize(1.0);
  bar->SetRange(0.0, 100.0);
  EXPECT_EQ(bar->GetRangeTicks(), 3031);
  EXPECT_EQ(bar->GetPageTicks(), 30);
  EXPECT_NEAR(bar->GetTicksPerUnit(), 30.31, 1e-12);
  bar->SetValue(50.0);
  EXPECT_EQ(bar->GetThumbPosition(), 1515);
  EXPECT_DOUBLE_EQ(bar->GetValue(), 49.98350379412735);

  // A new range keeps the value where it can (each rescale truncates to a position).
  bar->SetRange(0.0, 200.0);
  EXPECT_NEAR(bar->GetValue(), 50.0, 2 * 0.033);
  // A size change rescales and keeps it too.
  bar->SetSize(wxSize(300, -1));
  jex::test::PumpEvents();
  EXPECT_NEAR(bar->GetValue(), 50.0, 2 * 0.033);
  // So does a finer step: more positions, the same value.
  bar->SetStep(0.01);
  EXPECT_NEAR(bar->GetRangeTicks(), 20000, 1);
  EXPECT_NEAR(bar->GetValue(), 50.0, 2 * 0.033);
  EXPECT_NEAR(bar->GetThumbPosition(), 5000, 7);
}

TEST_F(DoubleScrollbarTest, EdgeScales) {
  auto* bar = new wxDoubleScrollbar(panel_);
  // Narrower than one step: one position, every value reads as the minimum.
  bar->SetRange(0.0, 0.5);
  EXPECT_EQ(bar->GetRangeTicks(), 1);
  EXPECT_DOUBLE_EQ(bar->GetTicksPerUnit(), 0.0);
  bar->SetValue(0.4);
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.0);

  // A page smaller than the step: the page size becomes 1.0, the bar's page 0.
  bar->SetPageSize(0.5);
  bar->SetRange(0.0, 10.0);
  EXPECT_EQ(bar->GetPageTicks(), 0);
  EXPECT_DOUBLE_EQ(bar->GetPageSizeValue(), 1.0);

  // Maximum below the minimum: the count's absolute value, negative scale.
  bar->SetRange(10.0, 0.0);
  EXPECT_EQ(bar->GetRangeTicks(), 10);
  EXPECT_DOUBLE_EQ(bar->GetTicksPerUnit(), -1.0);
  bar->SetValue(7.0);
  EXPECT_EQ(bar->GetThumbPosition(), 3);
  EXPECT_DOUBLE_EQ(bar->GetValue(), 7.0);

  // Values beyond the range stop at its ends.
  bar->SetRange(0.0, 10.0);
  bar->SetValue(-5.0);
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.0);
}

}  // namespace
