#pragma once

#include "layers/Layer.h"

#include <QImage>
#include <QPointF>

#include <memory>
#include <vector>

enum : int32_t { kShapePolyline = 0, kShapeCurve = 1, kShapeRectangle = 2, kShapeEllipse = 3 };

// A vector shape watermark: polyline, curve, rectangle or ellipse in frame pixels.
class TSignLayer : public TLayer {
 public:
  // shapeKind 0 polyline, 1 curve, 2 rectangle, 3 ellipse (other values are clamped).
  explicit TSignLayer(int32_t shapeKind);
  ~TSignLayer() override;

  void Paint(QImage& frame, PaintMode final, int64_t timeUs) override;
  // Appends a copy of State; a turned polyline or curve stores its points turned back by
  // -Rotation about the first point, so keys hold unturned geometry.
  void AddKey() override;
  void Dispose() override;

  void SortKeys();
  bool EvaluateKeys(int64_t timeUs);
  // True when (px, py) (frame pixels) lies within 5 pixels of the shape's outline.
  bool HitTest(double px, double py) const;
  // Whether painting will turn the points of a polyline or curve without keys by a rotation
  // that has not been applied to them yet (Rotation - AppliedRotation); SettledPoints are the
  // points it then leaves in State.
  bool RotationPending() const;
  TArrayOfFixedPoint SettledPoints() const;

  int32_t ShapeKind = kShapePolyline;
  uint8_t DrawMode = 0;     // the editor is collecting points for this shape
  uint8_t ShowHandles = 0;  // the editor shows point handles
  int32_t SelPoint = -1;
  TMySign_LAYER State;
  TMySign_LAYER* LastKey = nullptr;
  std::vector<std::unique_ptr<TMySign_LAYER>> Keys;
};

// Shape geometry, pure. Results are in frame pixels.

// The quadratic chain through points (control points Pi, ends at the midpoints of Pi and
// Pi+1, the last at Pn-1), subdivided until flat; starts with P0. Empty for fewer than 3.
std::vector<QPointF> FlattenCurve(const TArrayOfFixedPoint& points);
// The ellipse inscribed in the rectangle spanned by p0 and p1, as four cubic quarter arcs,
// flattened; the first point is repeated at the end.
std::vector<QPointF> EllipseOutline(FixedPoint p0, FixedPoint p1);
// points turned by degrees about the first point.
TArrayOfFixedPoint TurnedPoints(const TArrayOfFixedPoint& points, int64_t degrees);
// The outline points of a shape as it is painted (turned), and whether the outline closes.
std::vector<QPointF> ShapeOutline(int32_t shapeKind, const TMySign_LAYER& state, bool* closed);
// Whether (px, py) is within 5 pixels of segment a-b by the half-open box and line distance.
bool SegmentHit(QPointF a, QPointF b, double px, double py);
