/*
 * Checks the pure geometry behind the interface without building a scene: rectangles placed from
 * anchors, containment and intersection, the canvas scale factor, and the polygons for partly
 * filled images. Most checks compare a computed value with a hand-worked one from a table. Fill
 * polygons are checked by area first and then by position, since a correct area alone would not
 * show a wrong starting side or direction.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/fill.h"
#include "platform/ui/rect.h"

namespace zv::ui {
namespace {

// The pairs in a layout act, in order, as lower anchor, upper anchor, pivot, offset, and size
// added to the span between the anchors.
struct RectCase {
  const char* name;
  RectLayout layout;
  Rect expected;
};

// For the bottom right case the anchor point is (1100, 550); the offset moves it to (1090, 540),
// and a pivot of (1, 1) takes off the full 50 by 40, giving (1040, 500). For the inset case the
// anchors span 1000 by 500, the size pair takes 20 from each, and the centred pivot leaves 10 on
// every side.
TEST(RectLayoutMath, PlacesInsideTheParent) {
  const Rect parent{100.f, 50.f, 1000.f, 500.f};
  const RectCase cases[] = {
      {"centred fixed size", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {200.f, 100.f}},
       {500.f, 250.f, 200.f, 100.f}},
      {"top left corner, offset", {{0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}, {10.f, 20.f}, {50.f, 40.f}},
       {110.f, 70.f, 50.f, 40.f}},
      {"bottom right corner, pivot at its own corner", {{1.f, 1.f}, {1.f, 1.f}, {1.f, 1.f}, {-10.f, -10.f}, {50.f, 40.f}},
       {1040.f, 500.f, 50.f, 40.f}},
      {"stretched with inset", {{0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {-20.f, -20.f}},
       {110.f, 60.f, 980.f, 480.f}},
      {"top strip, growing downwards", {{0.f, 0.f}, {1.f, 0.f}, {0.5f, 0.f}, {0.f, 0.f}, {0.f, 80.f}},
       {100.f, 50.f, 1000.f, 80.f}},
      {"right half", {{0.5f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}},
       {600.f, 50.f, 500.f, 500.f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rect r = ComputeRect(parent, c.layout);
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.width, c.expected.width);
    EXPECT_FLOAT_EQ(r.height, c.expected.height);
  }
}

// Left and top edges belong to a rectangle, right and bottom edges do not, so a point on the
// border shared by two neighbours hits just one of them. Rectangles that do not meet give an
// intersection of width zero, not a negative one.
TEST(RectLayoutMath, ContainsIsHalfOpen) {
  Rect r{0.f, 0.f, 10.f, 10.f};
  EXPECT_TRUE(r.Contains({0.f, 0.f}));
  EXPECT_TRUE(r.Contains({9.99f, 9.99f}));
  EXPECT_FALSE(r.Contains({10.f, 5.f}));
  EXPECT_FALSE(r.Contains({5.f, -0.01f}));
  EXPECT_EQ(r.Intersect({5.f, 5.f, 10.f, 10.f}), (Rect{5.f, 5.f, 5.f, 5.f}));
  EXPECT_EQ(r.Intersect({20.f, 20.f, 5.f, 5.f}).width, 0.f);
}

// A match of 0 follows the width and 1 follows the height. The blend is geometric: 2400 by 1080
// has ratios 1.25 and 1, so halfway is the square root of 1.25, about 1.118, and not the average
// 1.125. A screen without width falls back to a scale of 1.
TEST(CanvasScale, FollowsWidthHeightOrABlend) {
  struct C {
    Vec2 screen;
    float match;
    float expected;
  };
  const C cases[] = {
      {{1920.f, 1080.f}, 0.5f, 1.f},  {{960.f, 540.f}, 0.5f, 0.5f},   {{3840.f, 2160.f}, 0.f, 2.f},
      {{2400.f, 1080.f}, 0.f, 1.25f}, {{2400.f, 1080.f}, 1.f, 1.f},   {{2400.f, 1080.f}, 0.5f, std::sqrt(1.25f)},
      {{0.f, 1080.f}, 0.5f, 1.f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(CanvasScaleFactor(c.screen, {1920.f, 1080.f}, c.match), c.expected, 1e-5f)
        << c.screen.x << "x" << c.screen.y << " match " << c.match;
  }
}

// Area of a triangle fan in the unit square.
float FanArea(const std::vector<Vec2>& fan) {
  float area = 0.f;
  // Writing i + 1 < size instead of subtracting from the unsigned size keeps an empty fan from
  // wrapping round; it simply has area zero.
  for (size_t i = 1; i + 1 < fan.size(); ++i) {
    Vec2 a = fan[i] - fan[0], b = fan[i + 1] - fan[0];
    // The absolute value makes the result independent of winding, so clockwise and anticlockwise
    // fills can be compared with the same amount.
    area += std::abs(a.x * b.y - a.y * b.x) * 0.5f;
  }
  return area;
}

TEST(Fill, AreaMatchesTheAmount) {
  for (FillMethod m : {FillMethod::Horizontal, FillMethod::Vertical}) {
    for (float amount : {0.1f, 0.25f, 0.4f, 0.63f, 0.9f, 1.f}) {
      EXPECT_NEAR(FanArea(FillPolygon(m, 0, amount, true)), amount, 1e-4f) << int(m) << " " << amount;
    }
  }
  // Radial fill sweeps an angle; from the middle of an edge, each eighth of a turn covers
  // an eighth of the square.
  for (float amount : {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.875f, 1.f}) {
    for (int origin = 0; origin < 4; ++origin) {
      // An eighth of a turn from the middle of an edge reaches a corner, a triangle with two sides
      // of 0.5 and area 0.125. The parity of the origin alternates the turning direction, so both
      // are exercised.
      EXPECT_NEAR(FanArea(FillPolygon(FillMethod::Radial360, origin, amount, origin % 2 == 0)), amount, 1e-4f)
          << origin << " " << amount;
    }
  }
  // Between those, the swept triangle grows with the tangent of the angle.
  EXPECT_NEAR(FanArea(FillPolygon(FillMethod::Radial360, 0, 1.f / 16.f, true)), 0.25f * std::tan(glm::radians(22.5f)) * 0.5f,
              1e-4f);
  // Zero and negative amounts give no points at all, not a flat polygon.
  EXPECT_TRUE(FillPolygon(FillMethod::Radial360, 0, 0.f, true).empty());
  EXPECT_TRUE(FillPolygon(FillMethod::Horizontal, 0, -1.f, true).empty());
}

TEST(Fill, StartsAtTheOriginAndTurnsTheRightWay) {
  // Horizontal from the right: the filled part is the right-hand strip.
  auto right = FillPolygon(FillMethod::Horizontal, fill_origin::kRight, 0.25f, true);
  // A quarter filled from the far side starts at 1 - 0.25 = 0.75; the small margin absorbs
  // rounding.
  for (Vec2 p : right) EXPECT_GE(p.x, 0.75f - 1e-6f);
  // Vertical from the bottom: the strip at the bottom (y grows downwards).
  auto bottom = FillPolygon(FillMethod::Vertical, fill_origin::kBottom, 0.25f, true);
  for (Vec2 p : bottom) EXPECT_GE(p.y, 0.75f - 1e-6f);
  // A quarter, clockwise from the top, covers the top right quadrant; anticlockwise the top left.
  auto cw = FillPolygon(FillMethod::Radial360, fill_origin::kRadialTop, 0.25f, true);
  auto ccw = FillPolygon(FillMethod::Radial360, fill_origin::kRadialTop, 0.25f, false);
  // Point 1 is where the sweep starts, the middle of the top edge, and the last point is where it
  // ends, the middle of the right edge.
  EXPECT_EQ(cw[1], (Vec2{0.5f, 0.f}));
  for (Vec2 p : cw) EXPECT_GE(p.x, 0.5f - 1e-5f);
  for (Vec2 p : ccw) EXPECT_LE(p.x, 0.5f + 1e-5f);
  for (Vec2 p : cw) EXPECT_LE(p.y, 0.5f + 1e-5f);
  EXPECT_NEAR(cw.back().x, 1.f, 1e-5f);
  EXPECT_NEAR(cw.back().y, 0.5f, 1e-5f);
}

}  // namespace
}  // namespace zv::ui
