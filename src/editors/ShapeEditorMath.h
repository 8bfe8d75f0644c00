#pragma once

// The arithmetic of the shape editor: handle sizes, point grabbing, the Shift axis lock and
// which style controls each shape kind uses. Pure functions of values.

#include "layers/Layer.h"

#include <QPoint>

#include <cstdint>

// Half the side of a point handle, and the reach of a grab: round(frame width / 320) + 7
// (halves to even): 8 on a 320-pixel frame, 13 on a 1920-pixel one.
int HandleHalfSide(int frameWidth);
// The reach of the hand pointer over a point: 7 pixels each way.
inline constexpr int kHandHoverReach = 7;
// The fewest points a finished shape keeps: polyline 2, curve 3, rectangle and ellipse 2.
int MinimumShapePoints(int32_t shapeKind);
// The first point (in order) that lies within reach of (x, y) horizontally and vertically,
// edges included; -1 when none does.
int PointWithin(const TArrayOfFixedPoint& points, int x, int y, int reach);
// Every point moved by (dx, dy) pixels, in whole 16.16 steps.
void MovePoints(TArrayOfFixedPoint& points, int dx, int dy);

// The Shift axis lock of a drag: the move keeps only the axis along which the pointer has
// travelled farther from where the lock started (equal distances keep the vertical one).
QPoint AxisLockedMove(QPoint axisStart, QPoint pointer, int dx, int dy);

// Which style controls a shape kind uses (the kind buttons enable these and disable the rest).
struct ShapeStyleEnables {
  bool LineArrow = false, LineArrowSize = false, LineClose = false, LineFill = false, LineColor = false;
  bool CurveArrow = false, CurveArrowSize = false;
  bool RFill = false, RFillColor = false;
  bool CirFill = false, CirFillColor = false;
  bool operator==(const ShapeStyleEnables&) const = default;
};
ShapeStyleEnables StyleEnablesOf(int32_t shapeKind);
