/*
 * Drawing helpers for the collection's pictures: transparent canvases and painter setup,
 * fixed-family fonts turned into glyph paths, ways to fit or bend those paths, ready-made shapes,
 * and two passes over finished images that wear ink away or add a blurred shadow. Text goes
 * through TextPath, which adds to a process-wide list any text the font cannot show, and
 * MissingText returns that list. Glyph paths come out at the fonts' 100-pixel size and are then
 * scaled into a box by FitInto or laid round a circle by TextOnCircle.
 */
#include "ArtKit.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ArtKit {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

QFont Family(const char* family, bool bold) {
  QFont font(QString::fromLatin1(family));
  // The 100-pixel size is only a working scale; callers resize the resulting paths, so it never
  // sets the drawn size.
  font.setPixelSize(100);
  font.setBold(bold);
  font.setStyleStrategy(QFont::PreferOutline);
  return font;
}

// Box blur of one channel, radius r, in place along rows then columns.
void BoxBlur(std::vector<float>& a, int w, int h, int r) {
  std::vector<float> tmp(a.size());
  const float scale = 1.0f / float(2 * r + 1);
  for (int y = 0; y < h; ++y) {
    float sum = 0;
    // The first window covers -r..r, so at the left edge a[0] is counted r + 1 times.
    for (int x = -r; x <= r; ++x) sum += a[std::size_t(y) * w + std::clamp(x, 0, w - 1)];
    for (int x = 0; x < w; ++x) {
      tmp[std::size_t(y) * w + x] = sum * scale;
      sum += a[std::size_t(y) * w + std::min(x + r + 1, w - 1)] - a[std::size_t(y) * w + std::max(x - r, 0)];
    }
  }
  for (int x = 0; x < w; ++x) {
    float sum = 0;
    for (int y = -r; y <= r; ++y) sum += tmp[std::size_t(std::clamp(y, 0, h - 1)) * w + x];
    for (int y = 0; y < h; ++y) {
      a[std::size_t(y) * w + x] = sum * scale;
      sum +=
          tmp[std::size_t(std::min(y + r + 1, h - 1)) * w + x] - tmp[std::size_t(std::max(y - r, 0)) * w + x];
    }
  }
}

}  // namespace

QImage Canvas(int width, int height) {
  // Premultiplied and filled transparent, so anything left unpainted stays fully clear.
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void Prepare(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setPen(Qt::NoPen);
}

QFont SansBold() {
  return Family("DejaVu Sans", true);
}
QFont Sans() {
  return Family("DejaVu Sans", false);
}
QFont SerifBold() {
  return Family("Liberation Serif", true);
}
QFont MonoBold() {
  return Family("DejaVu Sans Mono", true);
}

bool Covers(const QFont& font, const QString& text) {
  if (QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) != 0) return false;
  const QFontMetricsF metrics(font);
  for (const uint ucs4 : text.toUcs4()) {
    if (ucs4 != ' ' && !metrics.inFontUcs4(ucs4)) return false;
  }
  return true;
}

// One list for the whole process; code in this file only ever appends to it.
static QStringList& Missing() {
  static QStringList missing;
  return missing;
}

QStringList MissingText() {
  return Missing();
}

QPainterPath TextPath(const QString& text, const QFont& font) {
  // Text the font cannot show is recorded, but the path is still built.
  if (!Covers(font, text)) Missing() << font.family() + QStringLiteral(": ") + text;
  QPainterPath path;
  // Text sits on a baseline at y = 0, so glyphs lie mostly at negative y; FitInto recentres them.
  path.addText(0, 0, font, text);
  return path;
}

QPainterPath FitInto(const QPainterPath& path, const QRectF& box, double stretch) {
  const QRectF b = path.boundingRect();
  // An empty bounding box would mean dividing by zero width or height, so the path is returned as
  // is.
  if (b.isEmpty()) return path;
  double sx, sy;
  // With stretch >= 1, sy fits the box and sx may grow to stretch * sy but never past the box
  // width. A 100 x 50 path in a 300 x 100 box gives sy = 2, and sx = 2 at stretch 1 or 3 at
  // stretch 1.5. With stretch < 1 the path is narrowed, and sy is limited so the narrowed width
  // still fits.
  if (stretch >= 1.0) {
    sy = std::min(box.width() / b.width(), box.height() / b.height());
    sx = std::min(box.width() / b.width(), sy * stretch);
  } else {
    sy = std::min(box.width() / (b.width() * stretch), box.height() / b.height());
    sx = sy * stretch;
  }
  QTransform t;
  // Transforms apply last-added first: the path is moved to centre on the origin, scaled, then
  // moved to the box centre.
  t.translate(box.center().x(), box.center().y());
  t.scale(sx, sy);
  t.translate(-b.center().x(), -b.center().y());
  return t.map(path);
}

QPainterPath TextOnCircle(const QString& text, const QFont& font, QPointF centre, double radius,
                          double angleDeg, bool bottom) {
  const QFontMetricsF metrics(font);
  const double total = metrics.horizontalAdvance(text);
  // The arc the text spans, in degrees: an advance of 157 on radius 100 spans about 90 degrees.
  const double spanDeg = total / radius / kDeg;
  QPainterPath out;
  double run = 0;
  for (const QChar ch : text) {
    const QString s(ch);
    const double w = metrics.horizontalAdvance(s);
    // Each character is measured alone and placed at the middle of its own advance along the arc.
    const double along = (run + w / 2) / radius / kDeg;
    run += w;
    // A space still advances along the arc but adds no glyph.
    if (ch.isSpace()) continue;
    QTransform t;
    t.translate(centre.x(), centre.y());
    if (!bottom) {
      t.rotate(angleDeg - spanDeg / 2 + along);
      t.translate(0, -radius);
    } else {
      // Below the centre the letters are turned a further 180 degrees and placed in reverse
      // angular order, so they stay upright and read left to right.
      t.rotate(angleDeg + spanDeg / 2 - along - 180.0);
      t.translate(0, radius);
    }
    t.translate(-w / 2, 0);
    out.addPath(t.map(TextPath(s, font)));
  }
  return out;
}

QPainterPath Star(QPointF centre, double outer, double inner, int points, double rotationDeg) {
  QPolygonF polygon;
  // Vertices alternate outer and inner radius, 180/points degrees apart; angle 0 points straight
  // up. With 5 points the step is 36 degrees, so turning by 72 gives the same star.
  for (int i = 0; i < 2 * points; ++i) {
    const double r = (i % 2) ? inner : outer;
    const double a = (rotationDeg + 180.0 * i / points) * kDeg;
    polygon << QPointF(centre.x() + r * std::sin(a), centre.y() - r * std::cos(a));
  }
  QPainterPath path;
  path.addPolygon(polygon);
  path.closeSubpath();
  return path;
}

// Six cubic curves in unit coordinates mapped into the box, with the cleft at (0.5, 0.26) and the
// tip at bottom centre (0.5, 1.0).
QPainterPath Heart(const QRectF& box) {
  auto p = [&](double x, double y) {
    return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
  };
  QPainterPath path(p(0.5, 0.26));
  path.cubicTo(p(0.5, 0.10), p(0.38, 0.0), p(0.25, 0.0));
  path.cubicTo(p(0.08, 0.0), p(0.0, 0.14), p(0.0, 0.30));
  path.cubicTo(p(0.0, 0.56), p(0.26, 0.74), p(0.5, 1.0));
  path.cubicTo(p(0.74, 0.74), p(1.0, 0.56), p(1.0, 0.30));
  path.cubicTo(p(1.0, 0.14), p(0.92, 0.0), p(0.75, 0.0));
  path.cubicTo(p(0.62, 0.0), p(0.5, 0.10), p(0.5, 0.26));
  path.closeSubpath();
  return path;
}

QPainterPath Arrow(QPointF tail, QPointF tip, double shaftWidth, double headWidth, double headLength) {
  const QPointF d = tip - tail;
  const double len = std::hypot(d.x(), d.y());
  // A zero-length arrow has no direction, so an empty path is returned.
  if (len <= 0) return {};
  const QPointF u = d / len, n(-u.y(), u.x());
  // The head takes headLength back from the tip, or the whole length if the arrow is shorter.
  const QPointF neck = tip - u * std::min(headLength, len);
  QPolygonF polygon;
  polygon << tail + n * (shaftWidth / 2) << neck + n * (shaftWidth / 2) << neck + n * (headWidth / 2) << tip
          << neck - n * (headWidth / 2) << neck - n * (shaftWidth / 2) << tail - n * (shaftWidth / 2);
  QPainterPath path;
  path.addPolygon(polygon);
  path.closeSubpath();
  return path;
}

QPainterPath BannerBand(const QRectF& band) {
  QPainterPath path;
  path.addRect(band);
  return path;
}

QPainterPath BannerTails(const QRectF& band, double tailLength, double drop) {
  QPainterPath path;
  const double h = band.height();
  for (int side = 0; side < 2; ++side) {
    const double dir = side == 0 ? -1.0 : 1.0;
    const double edge = side == 0 ? band.left() : band.right();
    // For a band with left edge 100 and tailLength 40, the left tail runs from x = 120 under the
    // band out to x = 60, with its notch at x = 74.
    const double inner = edge - dir * tailLength * 0.5;  // where the tail tucks under the band
    const double outer = edge + dir * tailLength;
    QPolygonF tail;
    tail << QPointF(inner, band.top() + drop) << QPointF(outer, band.top() + drop)
         << QPointF(outer - dir * tailLength * 0.35, band.top() + drop + h / 2)
         << QPointF(outer, band.bottom() + drop) << QPointF(inner, band.bottom() + drop);
    path.addPolygon(tail);
    path.closeSubpath();
  }
  return path;
}

QPainterPath Circle(QPointF centre, double r) {
  QPainterPath path;
  path.addEllipse(centre, r, r);
  return path;
}

QPainterPath Ring(QPointF centre, double outer, double inner) {
  QPainterPath path;
  path.addEllipse(centre, outer, outer);
  path.addEllipse(centre, inner, inner);
  // Odd-even filling leaves the inner disc unpainted.
  path.setFillRule(Qt::OddEvenFill);
  return path;
}

void WearInk(QImage& picture, uint32_t seed, double amount) {
  if (amount <= 0) return;
  Random random(seed);
  std::vector<QPoint> covered;
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(row[x]) > 0) covered.emplace_back(x, y);
    }
  }
  // With no covered pixel, the random picks below would take a modulo by zero, so nothing is
  // drawn.
  if (covered.empty()) return;
  QPainter p(&picture);
  Prepare(p);
  // DestinationOut removes destination alpha by the brush's alpha, so the specks and scratches
  // erase ink instead of adding colour.
  p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  const double speckArea = std::numbers::pi * 1.6 * 1.6;
  // Roughly amount times the inked area, counted in specks of radius 1.6: 1000 covered pixels at
  // 0.5 give 62 specks.
  const int specks = int(amount * double(covered.size()) / speckArea);
  for (int i = 0; i < specks; ++i) {
    // Specks are centred only on pixels that had ink, and the seed makes the wear the same on
    // every run.
    const QPoint at = covered[random.Next() % covered.size()];
    const double r = random.Range(0.5, 2.4);
    p.setBrush(QColor(0, 0, 0, int(random.Range(140, 255))));
    p.drawEllipse(QPointF(at) + QPointF(random.Unit(), random.Unit()), r * random.Range(0.6, 1.4), r);
  }
  // A few long faint scratches across the ink.
  const int scratches = 3 + int(random.Next() % 4);
  for (int i = 0; i < scratches; ++i) {
    const QPoint a = covered[random.Next() % covered.size()];
    const double angle = random.Range(0, std::numbers::pi);
    const double len = random.Range(0.15, 0.4) * picture.width();
    p.setPen(QPen(QColor(0, 0, 0, int(random.Range(90, 200))), random.Range(0.8, 2.0), Qt::SolidLine,
                  Qt::RoundCap));
    p.drawLine(QPointF(a), QPointF(a) + QPointF(std::cos(angle), std::sin(angle)) * len);
  }
}

QImage WithShadow(const QImage& picture, double dx, double dy, int radius, const QColor& colour) {
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  const int w = argb.width(), h = argb.height();
  std::vector<float> alpha(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < w; ++x) alpha[std::size_t(y) * w + x] = float(qAlpha(row[x]));
  }
  if (radius > 0) {
    // Two box-blur passes at half the radius; a radius of 1 still blurs with radius 1.
    for (int pass = 0; pass < 2; ++pass) BoxBlur(alpha, w, h, std::max(1, radius / 2));
  }
  QImage shadow(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // The blurred alpha is scaled by the shadow colour's own alpha, so a half-transparent colour
      // gives at most half-opaque shadow.
      const int a = int(std::lround(alpha[std::size_t(y) * w + x] * colour.alphaF()));
      row[x] = qRgba(colour.red(), colour.green(), colour.blue(), std::clamp(a, 0, 255));
    }
  }
  // The result keeps the picture's size, so any shadow shifted past the edge is cut off.
  QImage out = Canvas(w, h);
  QPainter p(&out);
  Prepare(p);
  p.drawImage(QPointF(dx, dy), shadow);
  // The original is drawn over the shadow, so the shadow shows only around it.
  p.drawImage(0, 0, picture);
  return out;
}

}  // namespace ArtKit
