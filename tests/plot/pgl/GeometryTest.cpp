// The OpenGL plot's arithmetic on its own: boxes, transforms, the view and
// its autoscale, groups, gradients, lines, and the reading of pick results.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "core/widgets/WidgetEvents.h"
#include "plot/pgl/pglMouseTools.h"
#include "plot/pgl/pglViewport.h"
#include "support/GuiTest.h"

namespace {

// Builds a point with w set to 0. z defaults to 0 for 2D cases.
pglPoint P(float x, float y, float z = 0) { return pglPoint(x, y, z, 0); }

// Compares x, y and z only, each as a float; w is not checked.
void ExpectPoint(const pglPoint& p, float x, float y, float z) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
  EXPECT_FLOAT_EQ(p.z, z);
}

TEST(BoxTest, NormalizeUnionExtend) {
  pglBox box(P(3, 1, 0), P(1, 2, 0));
  box.Normalize();
  ExpectPoint(box.min, 1, 1, 0);
  ExpectPoint(box.max, 3, 2, 0);

  pglBox other(P(-1, 5, 2), P(0, 4, -3));  // corners in any order
  // Union takes per-axis extremes over all four corners. x: min(1, -1, 0) = -1. y: min(1, 5, 4) =
  // 1. z: min(0, 2, -3) = -3. The maxima are 3, 5 and 2.
  box.Union(other);
  ExpectPoint(box.min, -1, 1, -3);
  ExpectPoint(box.max, 3, 5, 2);

  pglBox reversed(P(2, 2, 2), P(0, 0, 0));
  reversed.Extend(P(1, 7, -1));  // normalised first
  // After normalising to (0,0,0)-(2,2,2), adding (1,7,-1) raises max.y to 7 and lowers min.z to
  // -1, and leaves x alone.
  ExpectPoint(reversed.min, 0, 0, -1);
  ExpectPoint(reversed.max, 2, 7, 2);
}

TEST(TransformTest, TranslationScaleThenRotationsZYX) {
  pglTransform t;
  t.translation = pglTranslation(10, 0, 0);
  t.scale = pglScale(2, 2, 2);
  t.rotZ.angle = 90;
  t.Rebuild();
  const auto& m = t.GetMatrix();  // column-major
  // (1, 0, 0) turns to (0, 1, 0), doubles, then moves by 10 in x.
  EXPECT_NEAR(m[0] * 1 + m[12], 10, 1e-5);
  EXPECT_NEAR(m[1] * 1 + m[13], 2, 1e-5);
  EXPECT_NEAR(m[15], 1, 1e-6);

  pglTransform both;
  both.rotX.angle = 90;
  both.rotY.angle = 90;
  both.Rebuild();
  // Ry · Rx applied to (0, 1, 0): Rx gives (0, 0, 1), Ry gives (1, 0, 0).
  const auto& b = both.GetMatrix();
  // b[4..6] is column 1, the image of the y unit vector.
  EXPECT_NEAR(b[4], 1, 1e-6);
  EXPECT_NEAR(b[5], 0, 1e-6);
  EXPECT_NEAR(b[6], 0, 1e-6);

  t.Reset();
  const auto& identity = t.GetMatrix();
  // The diagonal indices 0, 5, 10 and 15 are exactly those where i % 5 == 0.
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(identity[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST(ViewportTest, StartsAtPlusMinusOneAndMapsPixelsToWorld) {
  pglViewport view;
  ExpectPoint(view.GetBox().min, -1, -1, -10000);
  ExpectPoint(view.GetBox().max, 1, 1, 10000);
  // With a width of one pixel, each per-pixel factor is the whole extent: 2 for x, 20000 for the
  // ±10000 z range.
  EXPECT_EQ(view.GetWidth(), 1);
  EXPECT_DOUBLE_EQ(view.GetXPerPixel(), 2);  // the extents themselves
  EXPECT_DOUBLE_EQ(view.GetZPerPixel(), 20000);

  // 200 × 100 pixels over 0..10 × 5..15 gives 0.05 x units and 0.1 y units per pixel.
  view.SetPixelRect(0, 0, 200, 100);
  view.SetRange(0, 10, 5, 15);
  EXPECT_DOUBLE_EQ(view.PixelToWorldX(0), 0);
  EXPECT_DOUBLE_EQ(view.PixelToWorldY(100), 5);  // pixel (0, height) is (min.x, min.y)
  EXPECT_FLOAT_EQ(view.PixelToWorldX(200), 10);  // single-precision factors
  EXPECT_FLOAT_EQ(view.PixelToWorldY(0), 15);
  // Contains accepts the far edge (200, 100) itself but rejects 201 and -1.
  EXPECT_TRUE(view.Contains(200, 100));
  EXPECT_FALSE(view.Contains(201, 0));
  EXPECT_FALSE(view.Contains(0, -1));

  // Factors in single precision, as the box.
  view.SetXRange(0, 1);
  view.SetPixelRect(0, 0, 3, 100);
  // 1/3 is computed in float and then widened, so the expected value is the float-rounded third,
  // not the double one.
  EXPECT_DOUBLE_EQ(view.GetXPerPixel(), static_cast<double>(1.0f / 3.0f));
}

TEST(ViewportTest, RangesNormaliseButABoxIsTakenAsItIs) {
  pglViewport view;
  // Reversed range ends are swapped into order.
  view.SetXRange(5, 2);
  EXPECT_FLOAT_EQ(view.GetBox().min.x, 2);
  EXPECT_FLOAT_EQ(view.GetBox().max.x, 5);
  // SetBox keeps min.y 4 above max.y 3, and that box is then reported unusable.
  view.SetBox(pglBox(P(0, 4), P(1, 3)));
  EXPECT_FLOAT_EQ(view.GetBox().min.y, 4);
  EXPECT_FALSE(view.IsUsable());
  // Pan adds world offsets to both corners: min.x 0 + 1 = 1, max.y 3 - 1 = 2.
  view.Pan(1, -1);
  EXPECT_FLOAT_EQ(view.GetBox().min.x, 1);
  EXPECT_FLOAT_EQ(view.GetBox().max.y, 2);

  EXPECT_TRUE(pglViewport::IsUsableRange(0, 1));
  EXPECT_FALSE(pglViewport::IsUsableRange(1, 1));
  EXPECT_FALSE(pglViewport::IsUsableRange(1000, 1000 + 1e-9));  // one float
  // 1e300 is beyond the largest float.
  EXPECT_FALSE(pglViewport::IsUsableRange(0, 1e300));
  EXPECT_FALSE(pglViewport::IsUsableRange(0, NAN));
}

TEST(ViewportTest, AutoScaleFitsTheRootGroup) {
  pglViewport view;
  pglGradientLine line;
  line.AddPoint(0, 2);
  line.AddPoint(10, 4);
  view.GetRootGroup()->Add(&line);
  view.AutoScale();
  EXPECT_FLOAT_EQ(view.GetBox().min.x, 0);  // no margin on x
  EXPECT_FLOAT_EQ(view.GetBox().max.x, 10);
  // The y span is 2, and 10 % of it, 0.2, is added on each side: 1.8 and 4.2. x gets no margin.
  EXPECT_FLOAT_EQ(view.GetBox().min.y, 1.8f);  // 10 % on each side of y
  EXPECT_FLOAT_EQ(view.GetBox().max.y, 4.2f);
  EXPECT_FLOAT_EQ(view.GetBox().min.z, -10000);

  // All y equal: AutoScale changes nothing, the x axis alone still fits.
  pglGradientLine flat;
  // The y span of this line is zero.
  flat.AddPoint(-5, 3);
  flat.AddPoint(5, 3);
  view.GetRootGroup()->Clear();
  view.GetRootGroup()->Add(&flat);
  view.SetRange(0, 1, 0, 1);
  // With a flat line, AutoScale leaves the whole box alone, x included, and AutoScaleAxis(1)
  // likewise keeps y. AutoScaleAxis(0) still fits x to -5..5.
  view.AutoScale();
  EXPECT_FLOAT_EQ(view.GetBox().max.x, 1);
  view.AutoScaleAxis(1);
  EXPECT_FLOAT_EQ(view.GetBox().max.y, 1);
  view.AutoScaleAxis(0);
  EXPECT_FLOAT_EQ(view.GetBox().min.x, -5);
  EXPECT_FLOAT_EQ(view.GetBox().max.x, 5);

  view.GetRootGroup()->Clear();  // nothing with bounds: the view stays
  view.AutoScale();
  EXPECT_FLOAT_EQ(view.GetBox().min.x, -5);
}

TEST(GroupTest, BoundsComeFromTheChildrenThatHaveThem) {
  pglRenderableGroup group;
  // A constant line has no bounds, and a null child is accepted. After recomputing, the group has
  // no bounds and its box stays all zero.
  pglConstantLine constant(P(0, 0));
  group.Add(&constant);
  group.Add(nullptr);
  group.RecomputeBounds();
  EXPECT_FALSE(group.HasBounds());
  ExpectPoint(group.GetBounds().max, 0, 0, 0);
  EXPECT_FALSE(group.IsSelectable());

  pglGradientLine a, b;
  a.AddPoint(1, 1);
  b.AddPoint(-2, 5);
  group.Add(&a);
  EXPECT_TRUE(group.IsSelectable());
  // The first bounded child sets the box outright. Points get z = 1, so the min is (1,1,1) rather
  // than a union with the origin.
  ExpectPoint(group.GetBounds().min, 1, 1, 1);  // the child's box, not the origin
  group.Add(&b);
  group.RecomputeBounds();
  ExpectPoint(group.GetBounds().min, -2, 1, 1);
  ExpectPoint(group.GetBounds().max, 1, 5, 1);
  // The count of 4 includes the constant line and the null entry.
  EXPECT_EQ(group.GetCount(), 4u);
  EXPECT_TRUE(group.Remove(&a));
  // Removing a child that is already gone returns false.
  EXPECT_FALSE(group.Remove(&a));
  group.Clear();
  EXPECT_EQ(group.GetCount(), 0u);
  EXPECT_FALSE(group.HasBounds());
}

TEST(GradientTest, ColourByValue) {
  // Each stop lists position, then r, g, b, a. Values between stops interpolate: 0.25 gives grey
  // 0.25. Values past either end clamp to that end's colour.
  const pglColorGradient stops = {{0, 0, 0, 0, 1}, {1, 1, 1, 1, 1}};
  struct Row {
    double value;
    float grey;
  };
  for (const Row& r : {Row{0.25, 0.25f}, Row{1, 1}, Row{2, 1}, Row{-1, 0}, Row{0, 0}}) {
    pglColor c = pglGradientColor(stops, r.value);
    EXPECT_FLOAT_EQ(c.r, r.grey) << r.value;
    EXPECT_FLOAT_EQ(c.b, r.grey) << r.value;
    EXPECT_FLOAT_EQ(c.a, 1) << r.value;
  }
  // An empty gradient gives opaque black. A single stop gives its own colour for any value.
  EXPECT_EQ(pglGradientColor({}, 0.5), pglColor(0, 0, 0, 1));
  EXPECT_EQ(pglGradientColor({{5, 0.1f, 0.2f, 0.3f, 0.4f}}, 9), pglColor(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(GradientLineTest, SetDataAndThePointLimit) {
  ComplexArray data;
  for (double v : {3.0, -1.0, 4.0, 1.0, 5.0}) data.Append({v, 0});
  pglGradientLine line;
  // x is index × 0.5, y the real part, z 1. Five points span x 0..2 and y -1..5.
  line.SetData(data, 0.5);
  ASSERT_EQ(line.GetPointCount(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    pgl_gradient_point_t p = line.GetPoints().Get(i);
    EXPECT_FLOAT_EQ(p.x, 0.5f * i);
    EXPECT_FLOAT_EQ(p.y, static_cast<float>(data.Get(i).re));
    EXPECT_FLOAT_EQ(p.z, 1);
  }
  ExpectPoint(line.GetBounds().min, 0, -1, 1);
  ExpectPoint(line.GetBounds().max, 2, 5, 1);
  // GetLowestValue gives 1 here even though the smallest y is -1.
  EXPECT_DOUBLE_EQ(line.GetLowestValue(), 1);

  pglGradientLine limited;
  limited.SetPointLimit(true, 5000);
  for (int i = 0; i <= 5000; ++i) limited.AddPoint(i, i % 7);
  // The 5001st point pushes out the oldest, so the first stored x becomes 1.
  EXPECT_EQ(limited.GetPointCount(), 5000u);
  EXPECT_FLOAT_EQ(limited.GetPoints().Get(0).x, 1);
  EXPECT_FLOAT_EQ(limited.GetBounds().min.x, 0);  // the box still covers the dropped point

  limited.Clear();
  EXPECT_EQ(limited.GetPointCount(), 0u);
  // Clear empties the points but keeps HasBounds true and resets the lowest value to DBL_MAX.
  EXPECT_TRUE(limited.HasBounds());
  EXPECT_DOUBLE_EQ(limited.GetLowestValue(), DBL_MAX);
}

TEST(ConstantLineTest, SetPositionMovesAlongItsAxisAndPostsOneNotice) {
  wxEvtHandler owner;
  std::vector<int> notices;
  owner.Bind(wxEVT_COMMAND_VALUE_CHANGED, [&](wxCommandEvent& e) { notices.push_back(e.GetId()); });
  struct Row {
    uint8_t axis;
    float x, y;
  };
  // Axis 0 changes only y, axis 1 only x, and axis 2 neither, for the same SetPosition(3, 7).
  for (const Row& r : {Row{0, 0, 7}, Row{1, 3, 0}, Row{2, 0, 0}}) {
    pglConstantLine line(P(0, 0));
    line.SetAxis(r.axis);
    line.SetNotifyHandler(&owner);
    line.SetId(4000 + r.axis);
    notices.clear();
    line.SetPosition(3, 7);
    line.SetPosition(3, 7);  // a second change before the first notice arrived
    jex::test::PumpEvents();
    EXPECT_FLOAT_EQ(line.GetPosition().x, r.x);
    EXPECT_FLOAT_EQ(line.GetPosition().y, r.y);
    // Two changes before pumping collapse into one notice carrying the line's id.
    EXPECT_EQ(notices, std::vector<int>{4000 + r.axis});
  }
  // A line gone before its notice arrived posts nothing.
  notices.clear();
  {
    pglConstantLine line(P(0, 0));
    line.SetNotifyHandler(&owner);
    line.SetPosition(1, 1);
  }
  jex::test::PumpEvents();
  EXPECT_TRUE(notices.empty());
}

TEST(PickTest, NearestHitByMinimumDepth) {
  // Records: name count, min depth, max depth, names.
  const unsigned buffer[] = {2, 500,         900, 0, 3,  // group 0, child 3
                             1, 200,         300, 5,     // child 5: nearest
                             1, 200,         100, 6,     // equal depth: the first stays
                             1, 0xFFFFFFF0u, 0,   7};
  // With four hits, record 1 (min depth 200) is nearest. Record 2 ties at 200 and record 3's min
  // 0xFFFFFFF0 is far. 5 + 4 + 4 + 4 = 17 words.
  EXPECT_EQ(pglNearestHitNames(buffer, 17, 4), std::vector<unsigned>{5});
  // With a hit count of 1, only the first record is read, giving both of its names.
  EXPECT_EQ(pglNearestHitNames(buffer, 17, 1), (std::vector<unsigned>{0, 3}));
  EXPECT_TRUE(pglNearestHitNames(buffer, 17, 0).empty());
  EXPECT_TRUE(pglNearestHitNames(buffer, 17, -1).empty());  // an overflowed buffer
  // A record that claims more names than the buffer holds is not read.
  const unsigned truncated[] = {1, 9, 9, 2, 40, 1, 1};
  // The second record claims 40 names but has none left in the buffer. It is skipped even though
  // its depth of 1 is nearer.
  EXPECT_EQ(pglNearestHitNames(truncated, 7, 2), std::vector<unsigned>{2});
  // A null buffer with zero size gives no names.
  EXPECT_TRUE(pglNearestHitNames(nullptr, 0, 3).empty());
}

}  // namespace
