/*
 * Small pure helpers for the shape editor, each computed from its arguments alone: the handle size
 * from the frame width, the fewest points a kind keeps, a square hit test over 16.16 points, a
 * clamped move of every point, the Shift axis choice and which style controls a kind enables.
 */
#include "editors/ShapeEditorMath.h"

#include "editors/EditorMath.h"
#include "layers/SignLayer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

int HandleHalfSide(int frameWidth) {
  // Halves go to even: an 800-pixel frame gives 2.5, which rounds to 2, so the half side is 9.
  return RoundEvenInt(frameWidth / 320.0L) + 7;
}

int MinimumShapePoints(int32_t shapeKind) {
  return shapeKind == kShapeCurve ? 3 : 2;
}

int PointWithin(const TArrayOfFixedPoint& points, int x, int y, int reach) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double px = FromFixed(points[i].X), py = FromFixed(points[i].Y);
    // The reach is a square, not a circle: with reach 7 a point at (10, 10) is hit from (17, 3).
    if (std::abs(px - x) <= reach && std::abs(py - y) <= reach) return static_cast<int>(i);
  }
  return -1;
}

void MovePoints(TArrayOfFixedPoint& points, int dx, int dy) {
  // 16.16 keeps +-32767 pixels; a move that would leave it stops at its edge.
  const auto shift = [](int32_t v, int d) {
    // Worked in 64 bits so the sum cannot overflow before the clamp to the 32-bit range.
    const int64_t moved = static_cast<int64_t>(v) + static_cast<int64_t>(d) * kFixedOne;
    return static_cast<int32_t>(
        std::clamp<int64_t>(moved, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  };
  for (FixedPoint& p : points) {
    p.X = shift(p.X, dx);
    p.Y = shift(p.Y, dy);
  }
}

QPoint AxisLockedMove(QPoint axisStart, QPoint pointer, int dx, int dy) {
  // A tie goes to the vertical axis: from (0, 0) to (5, 5) the move keeps only dy.
  if (std::abs(pointer.x() - axisStart.x()) > std::abs(pointer.y() - axisStart.y())) return QPoint(dx, 0);
  return QPoint(0, dy);
}

ShapeStyleEnables StyleEnablesOf(int32_t shapeKind) {
  ShapeStyleEnables e;
  switch (shapeKind) {
    case kShapeCurve:
      e.CurveArrow = e.CurveArrowSize = true;
      break;
    case kShapeRectangle:
      e.RFill = e.RFillColor = true;
      break;
    case kShapeEllipse:
      e.CirFill = e.CirFillColor = true;
      break;
    // Any kind not named above, polyline included, gets the line controls.
    default:
      e.LineArrow = e.LineArrowSize = e.LineClose = e.LineFill = e.LineColor = true;
      break;
  }
  return e;
}
