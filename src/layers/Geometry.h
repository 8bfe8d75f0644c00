#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Geometry helpers shared by the layer kinds and the shape editor. Shape points are frame
// pixels in 16.16 fixed point.

// pi as used for turning text line origins and picture corners.
inline constexpr double kPiShort = 3.1415926;
// pi as used for turning points.
inline constexpr double kPi = 3.14159265358979323846;

struct FixedPoint {
  int32_t X, Y;
  bool operator==(const FixedPoint&) const = default;
};

inline constexpr int32_t kFixedOne = 65536;

// Pixels to 16.16 (rounded to the nearest step) and back.
int32_t ToFixed(double v);
inline constexpr double FromFixed(int32_t v) {
  return v / 65536.0;
}
FixedPoint MakeFixedPoint(double x, double y);

// Degrees to radians with the full pi (a = degrees / 180 * pi).
inline constexpr double DegToRad(double deg) {
  return deg / 180.0 * kPi;
}

// Euclidean distance. The fixed-point form answers in pixels.
double Distance(double x1, double y1, double x2, double y2);
double Distance(FixedPoint p, FixedPoint q);

// Direction angle in degrees 0..360 of the vector from P to Q such that sin follows the x
// difference and cos the y difference. A zero difference becomes +-0.0001 (the sign of the
// other difference, + when that is 0 too), so the angle is defined for every pair.
double DirectionAngle(double px, double py, double qx, double qy);
double DirectionAngle(FixedPoint p, FixedPoint q);

// Smallest / largest value of a list; 0 for an empty list.
double MinValue(std::span<const double> values);
double MaxValue(std::span<const double> values);
// Smallest x / y of a point array, in pixels; 0 for an empty array.
double SmallestX(std::span<const FixedPoint> points);
double SmallestY(std::span<const FixedPoint> points);

// Whether (x, y) lies within the rectangle spanned by the corners (x1, y1) and (x2, y2), in
// any order, with a tolerance of 1e-9.
bool PointInBox(double x, double y, double x1, double y1, double x2, double y2);

// Turn p about c by angle radians; positive turns counter-clockwise on screen (y down).
// Coordinates are rounded to whole 16.16 steps.
FixedPoint RotatePoint(FixedPoint p, FixedPoint c, double angle);
