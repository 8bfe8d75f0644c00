/*
 * Draws and hit-tests vector shape layers (polyline, quadratic-chain curve, rectangle, ellipse)
 * whose points are fixed-point frame coordinates. ShapeOutline turns a layer's State into pixel
 * points, flattening curves and ellipses by recursive halving; Paint and HitTest both use it, so
 * what is hit is what is painted. Paint first evaluates the keys into State for the given time,
 * then bakes Rotation into the stored points of a polyline or curve, recording AppliedRotation so
 * a shape without keys is turned only once. Rectangles and ellipses are turned only when their
 * outline is built. AddKey turns points back so keys hold unturned geometry.
 */
#include "layers/SignLayer.h"

#include "layers/KeyEval.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// Deep enough for any curve inside a 16.16 coordinate range to reach flatness.
constexpr int kMaxSubdivision = 24;

QPointF ToPixels(FixedPoint p) {
  return {FromFixed(p.X), FromFixed(p.Y)};
}

// Sums in 64 bits so two large coordinates cannot overflow before halving; the division truncates
// toward zero.
FixedPoint Midpoint(FixedPoint a, FixedPoint b) {
  return {static_cast<int32_t>((static_cast<int64_t>(a.X) + b.X) / 2),
          static_cast<int32_t>((static_cast<int64_t>(a.Y) + b.Y) / 2)};
}

void FlattenQuad(QPointF p0, QPointF p1, QPointF p2, int depth, std::vector<QPointF>& out) {
  // The curve's midpoint lies flat/4 from the chord's midpoint, so stopping below 1 keeps it
  // within about a quarter pixel.
  const double flat = std::fabs(p0.x() + p2.x() - 2 * p1.x()) + std::fabs(p0.y() + p2.y() - 2 * p1.y());
  // Only the end point is appended; the caller has already put the start in out. The depth cap and
  // the finiteness check keep NaN or huge coordinates from recursing without end.
  if (flat < 1 || depth >= kMaxSubdivision || !std::isfinite(flat)) {
    out.push_back(p2);
    return;
  }
  // Splits the curve at t = 0.5, giving two halves that together trace the same curve.
  const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, m = (a + b) / 2;
  FlattenQuad(p0, a, m, depth + 1, out);
  FlattenQuad(m, b, p2, depth + 1, out);
}

void FlattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, int depth, std::vector<QPointF>& out) {
  // Sum of both second differences of the control polygon; it is zero when the four points are
  // evenly spaced on a line.
  const double flat = std::fabs(p0.x() - 2 * p1.x() + p2.x()) + std::fabs(p0.y() - 2 * p1.y() + p2.y()) +
                      std::fabs(p1.x() - 2 * p2.x() + p3.x()) + std::fabs(p1.y() - 2 * p2.y() + p3.y());
  if (flat < 1 || depth >= kMaxSubdivision || !std::isfinite(flat)) {
    out.push_back(p3);
    return;
  }
  const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
  const QPointF ab = (a + b) / 2, bc = (b + c) / 2, m = (ab + bc) / 2;
  FlattenCubic(p0, a, ab, m, depth + 1, out);
  FlattenCubic(m, bc, c, p3, depth + 1, out);
}

FixedPoint Centre(FixedPoint a, FixedPoint b) {
  return Midpoint(a, b);
}

// In y-down pixels a positive angle turns counterclockwise on screen: with rad = pi/2, a point 1
// pixel right of c moves to 1 pixel above it.
QPointF Turn(QPointF p, QPointF c, double rad) {
  const double cs = std::cos(rad), sn = std::sin(rad);
  const double dx = p.x() - c.x(), dy = p.y() - c.y();
  return {dx * cs + dy * sn + c.x(), dy * cs - dx * sn + c.y()};
}

// Arrow head of the given size at the end of a line towards tip, as a filled triangle.
QPolygonF ArrowHead(QPointF from, QPointF tip, double size, QPointF* base) {
  // When from equals tip the direction falls back to +x.
  const double len = std::hypot(tip.x() - from.x(), tip.y() - from.y());
  const double ux = len > 0 ? (tip.x() - from.x()) / len : 1, uy = len > 0 ? (tip.y() - from.y()) / len : 0;
  // The head is 1.5 * size long and 2 * size wide: size 10 puts the base 15 pixels back from the
  // tip, with wings 10 pixels on either side.
  const double length = size * 1.5;
  const QPointF b(tip.x() - ux * length, tip.y() - uy * length);
  *base = b;
  return QPolygonF(
      {tip, QPointF(b.x() - uy * size, b.y() + ux * size), QPointF(b.x() + uy * size, b.y() - ux * size)});
}

}  // namespace

// With 4 points P0..P3 this flattens (P0, P1, mid(P1,P2)) then (mid(P1,P2), P2, P3); with exactly
// 3 it is the single curve (P0, P1, P2).
std::vector<QPointF> FlattenCurve(const TArrayOfFixedPoint& pts) {
  std::vector<QPointF> out;
  const std::size_t n = pts.size();
  if (n < 3) return out;
  out.push_back(ToPixels(pts[0]));
  FixedPoint start = pts[0];
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const FixedPoint end = i == n - 2 ? pts[n - 1] : Midpoint(pts[i], pts[i + 1]);
    FlattenQuad(ToPixels(start), ToPixels(pts[i]), ToPixels(end), 0, out);
    start = end;
  }
  return out;
}

std::vector<QPointF> EllipseOutline(FixedPoint p0, FixedPoint p1) {
  const double l = std::min(FromFixed(p0.X), FromFixed(p1.X)), r = std::max(FromFixed(p0.X), FromFixed(p1.X));
  const double t = std::min(FromFixed(p0.Y), FromFixed(p1.Y)), b = std::max(FromFixed(p0.Y), FromFixed(p1.Y));
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  // The factor is half the usual cubic quarter-circle constant (about 0.5523), halved because it
  // multiplies the full width rather than the radius.
  const double kx = 0.2761424 * (r - l), ky = 0.2761424 * (b - t);
  // Each arc appends only its end points, so the list closes back on this top point.
  std::vector<QPointF> out{QPointF(cx, t)};
  FlattenCubic({cx, t}, {cx + kx, t}, {r, cy - ky}, {r, cy}, 0, out);
  FlattenCubic({r, cy}, {r, cy + ky}, {cx + kx, b}, {cx, b}, 0, out);
  FlattenCubic({cx, b}, {cx - kx, b}, {l, cy + ky}, {l, cy}, 0, out);
  FlattenCubic({l, cy}, {l, cy - ky}, {cx - kx, t}, {cx, t}, 0, out);
  return out;
}

// Polylines and curves are not turned here, because Paint has already turned their stored points.
// A curve never counts as closed, and a rectangle or ellipse with fewer than two points yields an
// empty outline.
std::vector<QPointF> ShapeOutline(int32_t kind, const TMySign_LAYER& s, bool* closed) {
  std::vector<QPointF> out;
  bool isClosed = false;
  const double rad = DegToRad(static_cast<double>(s.Rotation));
  switch (kind) {
    case kShapePolyline:
      for (const auto& p : s.Points) out.push_back(ToPixels(p));
      isClosed = s.ClosePath != 0;
      break;
    case kShapeCurve:
      out = FlattenCurve(s.Points);
      break;
    case kShapeRectangle:
      if (s.Points.size() >= 2) {
        const FixedPoint p0 = s.Points[0], p1 = s.Points[1], c = Centre(p0, p1);
        for (const FixedPoint q : {p0, FixedPoint{p1.X, p0.Y}, p1, FixedPoint{p0.X, p1.Y}}) {
          out.push_back(ToPixels(RotatePoint(q, c, rad)));
        }
        isClosed = true;
      }
      break;
    case kShapeEllipse:
      if (s.Points.size() >= 2) {
        const QPointF c = ToPixels(Centre(s.Points[0], s.Points[1]));
        out = EllipseOutline(s.Points[0], s.Points[1]);
        if (s.Rotation != 0) {
          for (auto& p : out) p = Turn(p, c, rad);
        }
        isClosed = true;
      }
      break;
    default:
      break;
  }
  if (closed) *closed = isClosed;
  return out;
}

// Rejects by a box grown by 5 pixels, then measures the distance to the infinite line through a
// and b. Example a=(0,0), b=(10,0), p=(5,4): distance 4, so a hit. A zero-length segment never
// hits.
bool SegmentHit(QPointF a, QPointF b, double px, double py) {
  const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
  if (len == 0) return false;
  if (px < std::min(a.x(), b.x()) - 5 || px >= std::max(a.x(), b.x()) + 5) return false;
  if (py < std::min(a.y(), b.y()) - 5 || py >= std::max(a.y(), b.y()) + 5) return false;
  const double dist = std::fabs((a.y() - b.y()) * (px - a.x()) - (a.x() - b.x()) * (py - a.y())) / len;
  return dist <= 5;
}

// Starts with one point at the origin; out-of-range kinds become 0 or 3.
TSignLayer::TSignLayer(int32_t shapeKind) : TLayer(Kind::Shape), ShapeKind(std::clamp(shapeKind, 0, 3)) {
  State.Points = {FixedPoint{0, 0}};
  State.LineColor = -1;
  DrawMode = 0;
  SelPoint = -1;
}

TSignLayer::~TSignLayer() = default;

// Turning by -Rotation undoes the turn Paint bakes into the points of a polyline or curve.
void TSignLayer::AddKey() {
  auto key = std::make_unique<TMySign_LAYER>(State);
  if ((ShapeKind == kShapePolyline || ShapeKind == kShapeCurve) && State.Rotation != 0 &&
      !key->Points.empty()) {
    const FixedPoint c = key->Points.front();
    const double rad = DegToRad(-static_cast<double>(State.Rotation));
    for (auto& p : key->Points) p = RotatePoint(p, c, rad);
  }
  Keys.push_back(std::move(key));
  LastKey = Keys.back().get();
}

// LastKey points into Keys, so it is cleared before the keys are freed.
void TSignLayer::Dispose() {
  LastKey = nullptr;
  Keys.clear();
  Keys.shrink_to_fit();
  State.Points.clear();
  State.Points.shrink_to_fit();
}

void TSignLayer::SortKeys() {
  SortKeysByTime(Keys);
}

// Sorts before every evaluation so keys added out of order still play in time order; a false
// result makes Paint draw nothing.
bool TSignLayer::EvaluateKeys(int64_t timeUs) {
  SortKeys();
  return ::EvaluateKeys(State, Keys, timeUs);
}

bool TSignLayer::HitTest(double px, double py) const {
  bool closed = false;
  const std::vector<QPointF> outline = ShapeOutline(ShapeKind, State, &closed);
  // The rectangle's test runs back to its first corner; a polyline's never closes.
  const bool wrap = ShapeKind == kShapeRectangle && closed;
  for (std::size_t i = 0; i + 1 < outline.size(); ++i) {
    if (SegmentHit(outline[i], outline[i + 1], px, py)) return true;
  }
  return wrap && outline.size() >= 2 && SegmentHit(outline.back(), outline.front(), px, py);
}

// Works on a copy; empty lists and a zero angle come back unchanged.
TArrayOfFixedPoint TurnedPoints(const TArrayOfFixedPoint& points, int64_t degrees) {
  TArrayOfFixedPoint turned = points;
  if (turned.empty() || degrees == 0) return turned;
  const FixedPoint c = turned.front();
  const double rad = DegToRad(static_cast<double>(degrees));
  for (auto& p : turned) p = RotatePoint(p, c, rad);
  return turned;
}

// Matches the turn Paint applies to a shape without keys, so callers can foresee the points
// painting will leave.
bool TSignLayer::RotationPending() const {
  return Keys.empty() && (ShapeKind == kShapePolyline || ShapeKind == kShapeCurve) && !State.Points.empty() &&
         State.Rotation != State.AppliedRotation;
}

// Example: Rotation 30 with AppliedRotation 10 gives the points turned by a further 20 degrees.
TArrayOfFixedPoint TSignLayer::SettledPoints() const {
  return RotationPending() ? TurnedPoints(State.Points, State.Rotation - State.AppliedRotation)
                           : State.Points;
}

void TSignLayer::Paint(QImage& frame, PaintMode final, int64_t timeUs) {
  if (frame.isNull()) return;
  if (frame.format() != QImage::Format_RGB32 && frame.format() != QImage::Format_ARGB32) {
    frame.convertTo(QImage::Format_RGB32);
  }
  if (!EvaluateKeys(timeUs)) return;
  if (State.Opacity <= 0) return;
  // Opacity is capped at 255; zero or below also skips the border and handles.
  const int opacity = std::min(255, State.Opacity);
  const QColor lc = QColor::fromRgba(ColorToArgb(State.LineColor, opacity));
  const QColor fc = QColor::fromRgba(ColorToArgb(State.FillColor, opacity));

  // Points of a polyline or curve turn about their first point. Without keys they stay turned
  // and AppliedRotation says by how much; with keys they are rebuilt unturned every frame.
  if ((ShapeKind == kShapePolyline || ShapeKind == kShapeCurve) && !State.Points.empty()) {
    // With keys the points were just rebuilt unturned from the keys, so the full Rotation applies;
    // without keys only the part not yet applied.
    const int64_t by = Keys.empty() ? State.Rotation - State.AppliedRotation : State.Rotation;
    if (by != 0) State.Points = TurnedPoints(State.Points, by);
    // Also with keys: should they all be deleted later, the points are already turned by
    // Rotation and must not be turned again.
    State.AppliedRotation = State.Rotation;
  }

  QPainter p(&frame);
  p.setRenderHint(QPainter::Antialiasing);
  bool closed = false;
  std::vector<QPointF> outline = ShapeOutline(ShapeKind, State, &closed);
  if (outline.size() >= 2) {
    QPolygonF poly(outline.begin(), outline.end());
    const bool fill = State.Fill && closed;
    // The stroke is at least 1 pixel wide.
    QPen pen(lc, std::max(1, State.LineWidth), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    const bool arrow = State.Arrow && !closed && (ShapeKind == kShapePolyline || ShapeKind == kShapeCurve);
    if (arrow) {
      // Stop the line at the arrow's base so the stroke never shows beyond the tip.
      const QPointF tip = poly.back();
      // Steps back over points equal to the tip so the head points along the last real segment; if
      // every point equals the tip, j stops at 0 and the head points along +x.
      int j = poly.size() - 2;
      while (j > 0 && poly[j] == tip) --j;
      QPointF base;
      const QPolygonF head = ArrowHead(poly[j], tip, std::clamp(State.ArrowSize, 1, 50), &base);
      poly.back() = base;
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(poly);
      p.setPen(QPen(lc, 1));
      p.setBrush(lc);
      p.drawPolygon(head);
    } else {
      // One call fills first and strokes over the fill.
      p.setPen(pen);
      p.setBrush(fill ? QBrush(fc) : QBrush(Qt::NoBrush));
      if (closed) {
        p.drawPolygon(poly, Qt::OddEvenFill);
      } else {
        p.drawPolyline(poly);
      }
    }
  }

  const int fw = frame.width(), fh = frame.height();
  // Example: a 1920-pixel-wide frame gives 6 + 7 = 13; a 480-pixel one rounds 1.5 to 2, giving 9.
  const int handle = static_cast<int>(RoundHalfEven(fw / 320.0L)) + 7;
  if (DrawMode) {
    // Four pixels red, three black, repeating along the border.
    const QPolygonF border({QPointF(0, 0), QPointF(fw - 2, 0), QPointF(fw - 2, fh - 2), QPointF(0, fh - 2)});
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0), handle, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPolygon(border);
    QPen red(QColor(255, 0, 0), handle, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths are in pen widths, so dividing by handle gives 4 and 3 pixels; the black pass
    // beneath shows through the gaps.
    red.setDashPattern({4.0 / handle, 3.0 / handle});
    p.setPen(red);
    p.drawPolygon(border);
  }
  // Handles sit on the stored points, which for a turned rectangle or ellipse would not lie on the
  // painted outline.
  if (ShowHandles && State.Rotation == 0 && final == PaintMode::Preview) {
    p.setPen(QPen(QColor(0, 0, 0), 1));
    for (std::size_t i = 0; i < State.Points.size(); ++i) {
      const QPointF c = ToPixels(State.Points[i]);
      p.setBrush(static_cast<int>(i) == SelPoint ? QColor(255, 0, 0) : QColor(255, 255, 255));
      // Each handle is a square of side 2 * handle centred on its point.
      p.drawRect(QRectF(c.x() - handle, c.y() - handle, 2.0 * handle, 2.0 * handle));
    }
  }
}
