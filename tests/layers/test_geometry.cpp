/*
 * Tests the geometry helpers: 16.16 fixed-point conversion with rounding and clamping, pixel
 * distances, direction angles in degrees measured from the positive y axis towards positive x,
 * minimum and maximum values and smallest coordinates over lists that may be empty, box
 * containment with a small tolerance in any corner order, and point rotation on a screen whose y
 * axis grows downwards. The tests share no state. The DirectionAngle and Distance results are also
 * checked together, by rebuilding the original vector from them with sine and cosine.
 */
#include "layers/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST(Geometry, FixedPointConversionsRoundAndClamp) {
  EXPECT_EQ(ToFixed(1.0), 65536);
  // -2.5 * 65536 is exactly -163840, so negative values keep their sign without any rounding step.
  EXPECT_EQ(ToFixed(-2.5), -163840);
  EXPECT_EQ(ToFixed(1.0 / 65536 * 0.6), 1);  // nearest step
  // Values beyond the int32 range clamp to its limits instead of wrapping, and NaN maps to 0.
  EXPECT_EQ(ToFixed(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ToFixed(-1e12), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(ToFixed(std::nan("")), 0);
  EXPECT_DOUBLE_EQ(FromFixed(ToFixed(123.25)), 123.25);
  const FixedPoint p = MakeFixedPoint(3.5, -1);
  // 3.5 px is 3.5 * 65536 = 229376 steps.
  EXPECT_EQ(p.X, 229376);
  EXPECT_EQ(p.Y, -65536);
  EXPECT_DOUBLE_EQ(DegToRad(180), kPi);
  // kPiShort is exactly the seven-decimal value, kept apart from the full-precision kPi.
  EXPECT_DOUBLE_EQ(kPiShort, 3.1415926);
}

TEST(Geometry, DistanceInPixels) {
  // A 3-4-5 triangle: dx = 3 and dy = 4 give a distance of 5.
  EXPECT_DOUBLE_EQ(Distance(1, 2, 4, 6), 5);
  EXPECT_DOUBLE_EQ(Distance(MakeFixedPoint(-1, -1), MakeFixedPoint(2, 3)), 5);
  EXPECT_DOUBLE_EQ(Distance(7, 7, 7, 7), 0);
}

TEST(Geometry, DirectionAngleQuadrantsAndAxes) {
  struct Case {
    double dx, dy, want;
  };
  // Angles grow from +y (0) through +x (90). For (3, sqrt 3), tan t = dx / dy = sqrt 3, so t is 60
  // degrees.
  const Case cases[] = {
      {1, 1, 45}, {1, -1, 135}, {-1, -1, 225}, {-1, 1, 315}, {3, std::sqrt(3.0), 60},
      {0, 5, 0},  {0, -5, 180}, {5, 0, 90},    {-5, 0, 270},
  };
  for (const auto& c : cases) {
    const double t = DirectionAngle(10, 20, 10 + c.dx, 20 + c.dy);
    EXPECT_NEAR(t, c.want, 0.01) << c.dx << "," << c.dy;
    // Every result, the axis cases included, must lie in [0, 360].
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 360);
  }
  // Coincident points still give a number.
  EXPECT_TRUE(std::isfinite(DirectionAngle(3, 3, 3, 3)));
}

// The contract callers rely on: Q = P + d * (sin t, cos t) with t in degrees.
TEST(Geometry, DirectionAngleRebuildsTheVector) {
  // These cover every quadrant and both axes. The origin is skipped because its angle has no
  // defined direction.
  for (double dx : {-7.0, -0.3, 0.0, 2.0, 40.0})
    for (double dy : {-9.0, 0.0, 0.5, 13.0}) {
      if (dx == 0 && dy == 0) continue;
      // The angle comes back in degrees and is turned into radians for sin and cos.
      const double t = DirectionAngle(FixedPoint{0, 0}, MakeFixedPoint(dx, dy)) * kPi / 180;
      const double d = Distance(0, 0, dx, dy);
      EXPECT_NEAR(std::sin(t) * d, dx, 1e-3) << dx << "," << dy;
      EXPECT_NEAR(std::cos(t) * d, dy, 1e-3) << dx << "," << dy;
    }
}

TEST(Geometry, MinMaxAndSmallestCoordinates) {
  const std::vector<double> values{3, -2.5, 8, 0};
  EXPECT_DOUBLE_EQ(MinValue(values), -2.5);
  EXPECT_DOUBLE_EQ(MaxValue(values), 8);
  EXPECT_DOUBLE_EQ(MinValue({}), 0);
  const std::vector<FixedPoint> pts{MakeFixedPoint(5, 9), MakeFixedPoint(-1.5, 12), MakeFixedPoint(7, 2.25)};
  EXPECT_DOUBLE_EQ(SmallestX(pts), -1.5);
  EXPECT_DOUBLE_EQ(SmallestY(pts), 2.25);
  EXPECT_DOUBLE_EQ(SmallestX({}), 0);
}

TEST(Geometry, PointInBoxWithToleranceAndAnyCornerOrder) {
  struct Case {
    double x, y;
    bool in;
  };
  // A point 1e-10 outside the box still counts as inside and one 1e-8 outside does not, so the
  // tolerance lies between those two values.
  const Case cases[] = {{5, 5, true},          {0, 0, true},      {10, 10, true},    {10 + 1e-10, 5, true},
                        {10 + 1e-8, 5, false}, {-1e-8, 5, false}, {5, -1e-10, true}, {11, 5, false}};
  for (const auto& c : cases) {
    // The same cases run with the corners given as min/max, as max/min and as mixed, so the box
    // must be normalised first.
    EXPECT_EQ(PointInBox(c.x, c.y, 0, 0, 10, 10), c.in) << c.x << "," << c.y;
    EXPECT_EQ(PointInBox(c.x, c.y, 10, 10, 0, 0), c.in) << c.x << "," << c.y << " reversed";
    EXPECT_EQ(PointInBox(c.x, c.y, 0, 10, 10, 0), c.in) << c.x << "," << c.y << " mixed";
  }
}

TEST(Geometry, RotatePointTurnsCounterClockwiseOnScreen) {
  const FixedPoint c = MakeFixedPoint(100, 50);
  struct Case {
    double px, py, deg, wx, wy;
  };
  const Case cases[] = {
      {110, 50, 90, 100, 40},                           // right of the centre goes up (y grows downwards)
      {110, 50, -90, 100, 60},                          // negative turns clockwise
      {110, 50, 180, 90, 50},  {100, 60, 90, 110, 50},  // below goes right
      {110, 50, 0, 110, 50},   {110, 50, 360, 110, 50},
  };
  for (const auto& k : cases) {
    // The angle is passed in radians, and the result is compared exactly in 16.16 steps after
    // rounding.
    const FixedPoint r = RotatePoint(MakeFixedPoint(k.px, k.py), c, DegToRad(k.deg));
    EXPECT_EQ(r.X, ToFixed(k.wx)) << k.deg;
    EXPECT_EQ(r.Y, ToFixed(k.wy)) << k.deg;
  }
  // Sub-pixel positions survive: 16.16 steps, rounded once.
  const FixedPoint p{c.X + 3, c.Y};
  const FixedPoint r = RotatePoint(p, c, DegToRad(60));
  // The point is 3 steps right of the centre. At 60 degrees, x gains 3 * 0.5 = 1.5, which lround
  // makes 2, and y loses 3 * 0.866 = 2.598, which becomes 3.
  EXPECT_EQ(r.X, c.X + static_cast<int32_t>(std::lround(3 * std::cos(kPi / 3))));
  EXPECT_EQ(r.Y, c.Y - static_cast<int32_t>(std::lround(3 * std::sin(kPi / 3))));
  // Far-apart points do not overflow.
  const FixedPoint far =
      RotatePoint({std::numeric_limits<int32_t>::max(), 0}, {std::numeric_limits<int32_t>::min(), 0}, 0);
  // The offset between the int32 extremes is about 2^32, beyond the int32 range. A zero turn must
  // still return the point unchanged.
  EXPECT_EQ(far.X, std::numeric_limits<int32_t>::max());
}
