#pragma once

#include "layers/Layer.h"

#include <QImage>

#include <memory>
#include <vector>

enum : int32_t { kShapePolyline = 0, kShapeCurve = 1, kShapeRectangle = 2, kShapeEllipse = 3 };

// A vector shape watermark: polyline, curve, rectangle or ellipse in frame pixels.
class TSignLayer : public TLayer {
 public:
  // shapeKind 0 polyline, 1 curve, 2 rectangle, 3 ellipse (other values are clamped).
  explicit TSignLayer(int32_t shapeKind);
  ~TSignLayer() override;

  void Paint(QImage& frame, int final, int64_t timeUs) override;
  // Appends a copy of State; a turned polyline or curve stores its points turned back by
  // -Rotation about the first point, so keys hold unturned geometry.
  void AddKey() override;
  void Dispose() override;

  void SortKeys();
  bool EvaluateKeys(int64_t timeUs);
  // True when (px, py) (frame pixels) lies within 5 pixels of the shape's outline.
  bool HitTest(double px, double py) const;

  int32_t ShapeKind = kShapePolyline;
  uint8_t DrawMode = 0;      // the editor is collecting points for this shape
  uint8_t ShowHandles = 0;   // the editor shows point handles
  int32_t SelPoint = -1;
  TMySign_LAYER State;
  TMySign_LAYER* LastKey = nullptr;
  std::vector<std::unique_ptr<TMySign_LAYER>> Keys;
};
