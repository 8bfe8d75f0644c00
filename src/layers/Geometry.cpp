/*
 * Implements the fixed-point and angle helpers. Pixel values are scaled by 65536 and rounded
 * through RoundToInt32, and the fixed-point forms of Distance and DirectionAngle convert to pixels
 * and reuse the double forms.
 */
#include "layers/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rounds halves away from zero and clamps before the cast, since converting an out-of-range double
// to int32_t is undefined.
int32_t RoundToInt32(double v) {
  if (!(v == v)) return 0;  // NaN
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(std::round(v), lo, hi));
}

}  // namespace

int32_t ToFixed(double v) {
  // Example: 1.5 pixels gives 98304.
  return RoundToInt32(v * 65536.0);
}

FixedPoint MakeFixedPoint(double x, double y) {
  return {ToFixed(x), ToFixed(y)};
}

double Distance(double x1, double y1, double x2, double y2) {
  return std::hypot(x2 - x1, y2 - y1);
}

double Distance(FixedPoint p, FixedPoint q) {
  return Distance(FromFixed(p.X), FromFixed(p.Y), FromFixed(q.X), FromFixed(q.Y));
}

double DirectionAngle(double px, double py, double qx, double qy) {
  double dx = qx - px;
  double dy = qy - py;
  // When both differences are zero, dx becomes 0.0001 and then dy 0.0001, giving 45.
  if (dx == 0) dx = dy >= 0 ? 0.0001 : -0.0001;
  if (dy == 0) dy = dx >= 0 ? 0.0001 : -0.0001;
  const double t = std::atan(std::fabs(dx / dy)) * 180.0 / kPi;
  // With P at (0, 0): Q = (1, 1) gives 45, (1, -1) gives 135, (-1, -1) gives 225 and (-1, 1) gives
  // 315.
  if (dx > 0) return dy > 0 ? t : 180.0 - t;
  return dy < 0 ? 180.0 + t : 360.0 - t;
}

double DirectionAngle(FixedPoint p, FixedPoint q) {
  return DirectionAngle(FromFixed(p.X), FromFixed(p.Y), FromFixed(q.X), FromFixed(q.Y));
}

double MinValue(std::span<const double> values) {
  if (values.empty()) return 0;
  return *std::min_element(values.begin(), values.end());
}

double MaxValue(std::span<const double> values) {
  if (values.empty()) return 0;
  return *std::max_element(values.begin(), values.end());
}

double SmallestX(std::span<const FixedPoint> points) {
  if (points.empty()) return 0;
  // Compares the raw fixed values and converts only the minimum.
  int32_t m = points.front().X;
  for (const auto& p : points) m = std::min(m, p.X);
  return FromFixed(m);
}

double SmallestY(std::span<const FixedPoint> points) {
  if (points.empty()) return 0;
  int32_t m = points.front().Y;
  for (const auto& p : points) m = std::min(m, p.Y);
  return FromFixed(m);
}

bool PointInBox(double x, double y, double x1, double y1, double x2, double y2) {
  constexpr double eps = 1e-9;
  return x >= std::min(x1, x2) - eps && x <= std::max(x1, x2) + eps && y >= std::min(y1, y2) - eps &&
         y <= std::max(y1, y2) + eps;
}

FixedPoint RotatePoint(FixedPoint p, FixedPoint c, double angle) {
  const double cs = std::cos(angle);
  const double sn = std::sin(angle);
  // The difference is taken in 64 bits so that two far-apart int32 coordinates cannot overflow.
  const double dx = static_cast<double>(static_cast<int64_t>(p.X) - c.X);
  const double dy = static_cast<double>(static_cast<int64_t>(p.Y) - c.Y);
  // Example: p = (65536, 0) about (0, 0) by pi/2 gives (0, -65536), one pixel up on screen.
  return {RoundToInt32(dx * cs + dy * sn + c.X), RoundToInt32(dy * cs - dx * sn + c.Y)};
}
