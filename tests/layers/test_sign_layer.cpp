// Shape layer: fills, closing and arrow heads, rotation rules, handles, border, hit test,
// curve and ellipse geometry.
#include "layers/SignLayer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds an opaque black RGB32 frame, 120 x 90 by default, so that any pixel a paint leaves
// untouched reads as 0 and a whole frame can be compared with a fresh Black().
QImage Black(int w = 120, int h = 90) {
  QImage f(w, h, QImage::Format_RGB32);
  f.fill(qRgb(0, 0, 0));
  return f;
}

// Replaces the single default point a new layer starts with by the given points in fixed point,
// then sets a red line and a yellow fill, so red alone marks outline and red plus green marks
// fill.
std::unique_ptr<TSignLayer> Shape(int32_t kind, std::initializer_list<std::pair<double, double>> pts) {
  auto layer = std::make_unique<TSignLayer>(kind);
  layer->State.Points.clear();
  for (const auto& [x, y] : pts) layer->State.Points.push_back(MakeFixedPoint(x, y));
  layer->State.LineColor = kColorRed;
  layer->State.FillColor = kColorYellow;
  return layer;
}

// A new layer starts with one point at the origin, no line colour (-1), no selected point (-1),
// visible and without keys.
TEST(SignLayer, ConstructorDefaults) {
  TSignLayer layer(kShapeEllipse);
  EXPECT_EQ(layer.LayerKind, TLayer::Kind::Shape);
  EXPECT_EQ(layer.ShapeKind, kShapeEllipse);
  ASSERT_EQ(layer.State.Points.size(), 1u);
  EXPECT_EQ(layer.State.Points[0].X, 0);
  EXPECT_EQ(layer.State.LineColor, -1);
  EXPECT_EQ(layer.SelPoint, -1);
  EXPECT_EQ(layer.Visible, 1);
  EXPECT_TRUE(layer.Keys.empty());
}

// The kind of shape, whether a polyline is closed, and whether its inside is expected to be
// filled.
struct FillCase {
  int32_t kind;
  uint8_t closePath;
  bool filled;
};

TEST(SignLayerPaint, FillsInsideAndNothingOutside) {
  const FillCase cases[] = {{kShapeRectangle, 0, true},
                            {kShapeEllipse, 0, true},
                            {kShapePolyline, 1, true},
                            {kShapePolyline, 0, false}};
  for (const auto& c : cases) {
    // Polylines get the four corners of the box 20..100 x 20..70, while rectangles and ellipses
    // get its two opposite corners, so (60, 45) is inside every shape and (110, 45) lies right of
    // all of them.
    auto layer = c.kind == kShapePolyline ? Shape(c.kind, {{20, 20}, {100, 20}, {100, 70}, {20, 70}})
                                          : Shape(c.kind, {{20, 20}, {100, 70}});
    layer->State.Fill = 1;
    layer->State.ClosePath = c.closePath;
    layer->State.LineWidth = 2;
    QImage f = Black();
    layer->Paint(f, PaintMode::Final, 0);
    // An open polyline stays unfilled even with Fill set: only its closed form is filled.
    EXPECT_EQ(f.pixel(60, 45) & 0xFFFFFF, c.filled ? 0xFFFF00u : 0u) << c.kind;
    EXPECT_EQ(f.pixel(110, 45) & 0xFFFFFF, 0u) << c.kind;
    EXPECT_EQ(f.pixel(5, 5) & 0xFFFFFF, 0u) << c.kind;
    // At (60, 20) the outline on the top edge shows with green 0, so no yellow fill shows there.
    EXPECT_GT(qRed(f.pixel(60, 20)), 200) << "outline at the top edge, kind " << c.kind;
    EXPECT_EQ(qGreen(f.pixel(60, 20)), 0) << c.kind;
  }
}

TEST(SignLayerPaint, OpacityAppliesToLineAndFill) {
  auto layer = Shape(kShapeRectangle, {{20, 20}, {100, 70}});
  layer->State.Fill = 1;
  // Opacity 128 of 255 blends the yellow fill onto black at about half strength, giving red and
  // green near 128, with 1 allowed for rounding.
  layer->State.Opacity = 128;
  QImage f = Black();
  layer->Paint(f, PaintMode::Final, 0);
  EXPECT_NEAR(qRed(f.pixel(60, 45)), 128, 1);
  EXPECT_NEAR(qGreen(f.pixel(60, 45)), 128, 1);

  // At opacity 0 the frame must come out equal to a fresh black one.
  layer->State.Opacity = 0;
  QImage g = Black();
  layer->Paint(g, PaintMode::Final, 0);
  EXPECT_EQ(g, Black());
}

// The same closed triangle is painted with and without an arrow, and the two pictures must match.
TEST(SignLayerPaint, ClosedPolylineNeverShowsAnArrow) {
  auto with = Shape(kShapePolyline, {{20, 20}, {100, 20}, {60, 70}});
  with->State.ClosePath = 1;
  with->State.Arrow = 1;
  with->State.ArrowSize = 20;
  auto without = Shape(kShapePolyline, {{20, 20}, {100, 20}, {60, 70}});
  without->State.ClosePath = 1;
  QImage a = Black(), b = Black();
  with->Paint(a, PaintMode::Final, 0);
  without->Paint(b, PaintMode::Final, 0);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, Black());
}

// A horizontal line at y 45 ending at x 100: (92, 41) is 4 px above the line and 8 px before the
// tip, where only an 8 px head reaches.
TEST(SignLayerPaint, ArrowHeadSitsAtTheLastPointAndIsCappedAtFifty) {
  auto plain = Shape(kShapePolyline, {{10, 45}, {60, 45}, {100, 45}});
  QImage p = Black();
  plain->Paint(p, PaintMode::Final, 0);
  auto arrow = Shape(kShapePolyline, {{10, 45}, {60, 45}, {100, 45}});
  arrow->State.Arrow = 1;
  arrow->State.ArrowSize = 8;
  QImage a = Black();
  arrow->Paint(a, PaintMode::Final, 0);
  // The head widens the line just before the tip, and nowhere near the start.
  EXPECT_EQ(qRed(p.pixel(92, 41)), 0);
  EXPECT_GT(qRed(a.pixel(92, 41)), 100);
  EXPECT_EQ(a.pixel(12, 40), p.pixel(12, 40));

  // Arrow sizes above 50 give the same picture as 50 itself.
  QImage big = Black(400, 300), capped = Black(400, 300);
  auto huge = Shape(kShapePolyline, {{20, 150}, {300, 150}});
  huge->State.Arrow = 1;
  huge->State.ArrowSize = 200;
  huge->Paint(big, PaintMode::Final, 0);
  auto fifty = Shape(kShapePolyline, {{20, 150}, {300, 150}});
  fifty->State.Arrow = 1;
  fifty->State.ArrowSize = 50;
  fifty->Paint(capped, PaintMode::Final, 0);
  EXPECT_EQ(big, capped);
}

TEST(SignLayerPaint, TurnedRectangleKeepsItsCorners) {
  auto layer = Shape(kShapeRectangle, {{40, 35}, {80, 55}});
  layer->State.Fill = 1;
  // Turning 90 degrees about the centre (60, 45) makes the 40 x 20 box span x 50..70 and y 25..65,
  // while the stored corner points stay as they were.
  layer->State.Rotation = 90;
  QImage f = Black();
  layer->Paint(f, PaintMode::Final, 0);
  // Turned about its centre (60, 45): now 20 wide and 40 tall.
  EXPECT_EQ(f.pixel(60, 30) & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(f.pixel(45, 45) & 0xFFFFFF, 0u);
  EXPECT_EQ(layer->State.Points[0].X, MakeFixedPoint(40, 35).X);
  EXPECT_EQ(layer->State.Points[1].Y, MakeFixedPoint(80, 55).Y);
  EXPECT_EQ(layer->State.AppliedRotation, 0) << "rectangles never turn their points";
}

// Without keys, Paint turns the points about the first point by Rotation minus AppliedRotation and
// then records Rotation as applied, so a second paint turns them by 0.
TEST(SignLayerPaint, KeylessPolylineTurnsItsPointsOnce) {
  auto layer = Shape(kShapePolyline, {{10, 10}, {50, 10}});
  layer->State.Rotation = 30;
  QImage f = Black();
  layer->Paint(f, PaintMode::Final, 0);
  const FixedPoint once = RotatePoint(MakeFixedPoint(50, 10), MakeFixedPoint(10, 10), DegToRad(30));
  EXPECT_EQ(layer->State.Points[1].X, once.X);
  EXPECT_EQ(layer->State.Points[1].Y, once.Y);
  EXPECT_EQ(layer->State.AppliedRotation, 30);
  layer->Paint(f, PaintMode::Final, 0);
  EXPECT_EQ(layer->State.Points[1].X, once.X) << "the second paint turns by 0";
  // The turned end's y falls below 10: with y growing downwards, this is a counter-clockwise turn
  // on screen.
  EXPECT_LT(layer->State.Points[1].Y, MakeFixedPoint(0, 10).Y) << "counter-clockwise on screen";
}

// The keys sit at 0 and 2000000 µs with rotations 0 and 180, so painting at 1000000 µs
// interpolates to 90, and (50, 10) turned about (10, 10) lands on (10, -30).
TEST(SignLayerPaint, KeyedPolylineTurnsTheInterpolatedPoints) {
  auto layer = Shape(kShapePolyline, {{10, 10}, {50, 10}});
  // Keys hold unturned points; only their rotation differs.
  for (int64_t r : {0, 180}) {
    layer->Keys.push_back(std::make_unique<TMySign_LAYER>(layer->State));
    layer->Keys.back()->KeyTime = r * 2000000 / 180;
    layer->Keys.back()->Rotation = r;
  }
  QImage f = Black();
  layer->Paint(f, PaintMode::Final, 1000000);
  EXPECT_EQ(layer->State.Rotation, 90);
  EXPECT_NEAR(FromFixed(layer->State.Points[1].X), 10, 1e-4);
  EXPECT_NEAR(FromFixed(layer->State.Points[1].Y), -30, 1e-4);
  // Deleting every key leaves the points turned; the next paint must not turn them again.
  layer->Keys.clear();
  layer->LastKey = nullptr;
  layer->Paint(f, PaintMode::Final, 1000000);
  EXPECT_NEAR(FromFixed(layer->State.Points[1].Y), -30, 1e-4);
}

// Whether handles are enabled, the paint mode, the rotation, and whether handles are expected.
struct HandleCase {
  uint8_t show;
  PaintMode final;
  int64_t rotation;
  bool drawn;
};

// Handles need all three at once: ShowHandles set, Preview mode and rotation 0. (25, 25) lies 5 px
// from P0 and (95, 65) lies 5 px from P1, so both fall inside the squares of half side 7.
TEST(SignLayerPaint, HandlesOnlyInEditorPreviewAndUnturned) {
  const HandleCase cases[] = {{1, PaintMode::Preview, 0, true},
                              {1, PaintMode::Final, 0, false},
                              {1, PaintMode::Preview, 30, false},
                              {0, PaintMode::Preview, 0, false}};
  for (const auto& c : cases) {
    auto layer = Shape(kShapeRectangle, {{30, 30}, {90, 60}});
    layer->State.Rotation = c.rotation;
    layer->ShowHandles = c.show;
    layer->SelPoint = 1;
    QImage f = Black();
    layer->Paint(f, c.final, 0);
    // Half side round(120/320) + 7 = 7: white square around P0, red around P1.
    EXPECT_EQ(f.pixel(25, 25) & 0xFFFFFF, c.drawn ? 0xFFFFFFu : 0u)
        << int(c.show) << int(c.final) << c.rotation;
    EXPECT_EQ(f.pixel(95, 65) & 0xFFFFFF, c.drawn ? 0xFF0000u : 0u)
        << int(c.show) << int(c.final) << c.rotation;
  }
}

// With DrawMode 1 a dashed red and black border runs along the frame's top row in both modes,
// while the single point at (60, 45) leaves the blue background there.
TEST(SignLayerPaint, DrawModeBorderIsRedAndBlackInEveryMode) {
  for (PaintMode final : {PaintMode::Preview, PaintMode::Final}) {
    auto layer = Shape(kShapePolyline, {{60, 45}});
    layer->DrawMode = 1;
    QImage f = Black();
    f.fill(qRgb(0, 0, 255));
    layer->Paint(f, final, 0);
    int red = 0, black = 0;
    for (int x = 10; x < 100; ++x) {
      const QRgb p = f.pixel(x, 0) & 0xFFFFFF;
      red += p == 0xFF0000u;
      black += p == 0u;
    }
    EXPECT_GT(red, 40) << int(final);
    EXPECT_GT(black, 30) << int(final);
    EXPECT_EQ(f.pixel(60, 45) & 0xFFFFFF, 0x0000FFu);
  }
}

// A query point and whether it should hit.
struct HitCase {
  double x, y;
  bool hit;
};

// A point hits when it is at most 5 px from a segment and inside the segment's box grown by 5 px,
// closed on its low side and open on its high side. For the segment at y 10 that means y 5 hits
// but y 15 misses, and for the one at x 50, x 54.9 hits but x 55 misses.
TEST(SignLayerHit, FivePixelRuleWithHalfOpenBox) {
  auto layer = Shape(kShapePolyline, {{10, 10}, {50, 10}, {50, 50}});
  const HitCase cases[] = {
      {30, 5, true},
      {30, 4, false},
      {5, 10, true},
      {30, 15, false},  // distance 5, but the box's far
                        // side is open
      {4.9, 10, false},
      {54.9, 30, true},
      {55, 30, false},
      {50, 55, false},
      {50, 54.9, true},
      {30, 30, false},  // on the missing closing segment: polylines have none
  };
  for (const auto& c : cases) EXPECT_EQ(layer->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// The segment is 50 long. The points (17, 19) and (23, 11) are 5 along the normal from (20, 15)
// and hit, while the pair 6 along it miss. (44, 33) lies 5 past the end and stays inside the box,
// whose x reaches 45, but (46, 34.5) lies beyond it.
TEST(SignLayerHit, DistanceFiveHitsAndSixMisses) {
  // Segment along (0.8, 0.6); its normal is (-0.6, 0.8).
  auto layer = Shape(kShapePolyline, {{0, 0}, {40, 30}});
  const HitCase cases[] = {{17, 19, true}, {16.4, 19.8, false}, {23, 11, true},   {23.6, 10.2, false},
                           {20, 15, true}, {44, 33, true},      {46, 34.5, false}};
  for (const auto& c : cases) EXPECT_EQ(layer->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// A rectangle given by two corners tests all four sides, including the closing left one; the
// middle (40, 30) is 10 px from the nearest edge.
TEST(SignLayerHit, RectangleClosesAndTurns) {
  auto layer = Shape(kShapeRectangle, {{20, 20}, {60, 40}});
  EXPECT_TRUE(layer->HitTest(20, 30));   // left edge, the closing side
  EXPECT_FALSE(layer->HitTest(40, 30));  // inside but far from every edge
  layer->State.Rotation = 90;            // now x 30..50, y 10..50
  EXPECT_TRUE(layer->HitTest(40, 10));
  EXPECT_FALSE(layer->HitTest(20, 30));
  // Both points equal, so the only segment has zero length and nothing can hit.
  auto dot = Shape(kShapePolyline, {{20, 20}, {20, 20}});
  EXPECT_FALSE(dot->HitTest(20, 20)) << "zero-length segments are skipped";
}

// Corners 20..100 x 20..60 give centre (60, 40) and radii 40 and 20. (60, 24) is 4 px inside the
// top of the outline, while the box corner (100, 22) is too far from the curve.
TEST(SignLayerHit, EllipseOutlineOnly) {
  auto layer = Shape(kShapeEllipse, {{20, 20}, {100, 60}});
  EXPECT_TRUE(layer->HitTest(100, 40));
  EXPECT_TRUE(layer->HitTest(60, 24));
  EXPECT_FALSE(layer->HitTest(60, 40));
  EXPECT_FALSE(layer->HitTest(100, 22));  // the box corner lies outside the ellipse
}

// Each inner control point is shaped by the midpoints of its neighbouring segments, so the
// flattened curve passes through (60, 40), halfway from (40, 80) to (80, 0), and steps less than
// 12 px at a time. Two points give no curve at all.
TEST(ShapeGeometry, CurveRunsFromFirstToLastThroughMidpoints) {
  const TArrayOfFixedPoint pts{MakeFixedPoint(0, 0), MakeFixedPoint(40, 80), MakeFixedPoint(80, 0),
                               MakeFixedPoint(120, 80)};
  const auto curve = FlattenCurve(pts);
  ASSERT_GT(curve.size(), 8u);
  EXPECT_EQ(curve.front(), QPointF(0, 0));
  EXPECT_EQ(curve.back(), QPointF(120, 80));
  EXPECT_NE(std::find(curve.begin(), curve.end(), QPointF(60, 40)), curve.end())
      << "segment ends at the midpoint";
  for (std::size_t i = 1; i < curve.size(); ++i) {
    EXPECT_LT(std::hypot(curve[i].x() - curve[i - 1].x(), curve[i].y() - curve[i - 1].y()), 12.0);
  }
  EXPECT_TRUE(FlattenCurve({MakeFixedPoint(0, 0), MakeFixedPoint(5, 5)}).empty());
}

// The corners may come in either order. Each outline point must satisfy ((x - 60) / 40)^2 + ((y -
// 40) / 20)^2 = 1 within 0.01, and the outline closes on its starting point.
TEST(ShapeGeometry, EllipseOutlineStaysOnTheEllipse) {
  const auto pts = EllipseOutline(MakeFixedPoint(100, 60), MakeFixedPoint(20, 20));
  ASSERT_GT(pts.size(), 16u);
  EXPECT_EQ(pts.front(), pts.back());
  for (const QPointF& p : pts) {
    const double e = std::pow((p.x() - 60) / 40, 2) + std::pow((p.y() - 40) / 20, 2);
    EXPECT_NEAR(e, 1.0, 0.01) << p.x() << "," << p.y();
  }
}

// A curve with two points, or a rectangle or ellipse with one, draws nothing even with Fill set.
TEST(SignLayerPaint, ShortShapesDrawNothing) {
  for (int32_t kind : {kShapeCurve, kShapeRectangle, kShapeEllipse}) {
    auto layer = kind == kShapeCurve ? Shape(kind, {{10, 10}, {80, 80}}) : Shape(kind, {{10, 10}});
    layer->State.Fill = 1;
    QImage f = Black();
    layer->Paint(f, PaintMode::Final, 0);
    EXPECT_EQ(f, Black()) << kind;
  }
}

}  // namespace
