/*
 * Draws stamp pictures on transparent canvases from ArtKit helpers. Each drawing function makes a
 * Canvas of fixed size and prepares a QPainter. It builds glyph outlines with TextPath, scales
 * them into a box with FitInto and fills them. The styles share three helpers: HaloFill puts a
 * white rim under inked shapes, SealRing draws the rings and curved text of both seals, and
 * RingLetterPath builds the ringed C. Where WearInk or WithShadow follows, the painter is ended
 * first, so the image is no longer being painted when it is handed on.
 */
#include "Stamps.h"

#include "ArtKit.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>

using namespace ArtKit;

namespace Stamps {
namespace {

// Takes the colour by value, so the caller's colour keeps its own alpha.
QColor WithAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

// Draws path with a white edge of the given width under the ink.
void HaloFill(QPainter& p, const QPainterPath& path, const QColor& ink, double halo) {
  // The stroke is centred on the outline, so half its width lies outside the shape. The fill drawn
  // next covers the inner half, leaving a rim of halo / 2, for example 5 px for a halo of 10.
  p.setPen(QPen(QColor(255, 255, 255, 235), halo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawPath(path);
}

void DrawSign(QPainter& p, Sign sign, const QRectF& box, const QColor& ink) {
  // Maps fractions of the box to points. In the 60 x 60 box that Rubber passes, at(0.5, 0.5) is
  // the box centre and the pen below is 0.17 x 60 = 10.2 px wide.
  auto at = [&](double x, double y) {
    return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
  };
  const QPen pen(ink, box.width() * 0.17, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  switch (sign) {
    // Returns before the pen reset at the end, so the caller's pen is left as it was.
    case Sign::None:
      return;
    case Sign::Tick:
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({at(0.12, 0.55), at(0.40, 0.82), at(0.90, 0.18)}));
      break;
    case Sign::Cross:
      p.setPen(pen);
      p.drawLine(at(0.15, 0.15), at(0.85, 0.85));
      p.drawLine(at(0.85, 0.15), at(0.15, 0.85));
      break;
    case Sign::Exclamation: {
      // The triangle is outlined with a thinner pen than the tick or cross, and the "!" is filled
      // into its lower middle.
      p.setPen(QPen(ink, box.width() * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPolygon(QPolygonF({at(0.5, 0.04), at(0.97, 0.92), at(0.03, 0.92)}));
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawPath(FitInto(TextPath(QStringLiteral("!"), SansBold()), QRectF(at(0.38, 0.30), at(0.62, 0.84))));
      break;
    }
  }
  // Leaves no pen, so the caller's next fill gets no outline.
  p.setPen(Qt::NoPen);
}

QImage Rubber(const QString& word, Sign sign, const QColor& ink, uint32_t seed) {
  QImage image = Canvas(480, 240);
  const QPainterPath text = TextPath(word, SansBold());
  const QRectF tb = text.boundingRect();
  const double signWidth = sign == Sign::None ? 0.0 : 74.0;
  // The text is scaled to at most 76 px high and to the width left beside the sign. For a 200 x 50
  // outline with no sign, scale = min(1.52, 1.8) = 1.52, giving 304 x 76 and a body of 368 x 128.
  // With a sign the width limit is 286, so scale = 1.43.
  const double scale = std::min(76.0 / tb.height(), (360.0 - signWidth) / tb.width());
  const double textWidth = tb.width() * scale, textHeight = tb.height() * scale;
  const double bodyWidth = textWidth + signWidth + 64;
  // A sign needs at least 60 px of height, so short text does not squeeze the body below it.
  const double bodyHeight = std::max(textHeight, sign == Sign::None ? 0.0 : 60.0) + 52;
  const QRectF body(-bodyWidth / 2, -bodyHeight / 2, bodyWidth, bodyHeight);
  const QColor c = WithAlpha(ink, 235);

  QPainter p(&image);
  Prepare(p);
  // The body rectangle is centred on (0, 0), so moving the origin to the canvas centre and
  // rotating there tilts the stamp about its own middle.
  p.translate(240, 120);
  p.rotate(-8);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(c, 9));
  p.drawRoundedRect(body, 14, 14);
  p.setPen(QPen(c, 3));
  p.drawRoundedRect(body.adjusted(13, 13, -13, -13), 7, 7);
  p.setPen(Qt::NoPen);
  // The sign spans body.left() + 30 to + 90. The text starts at body.left() + 32 + 74 = + 106,
  // leaving a 16 px gap.
  if (sign != Sign::None) DrawSign(p, sign, QRectF(body.left() + 30, -30, 60, 60), c);
  p.setBrush(c);
  p.drawPath(FitInto(text, QRectF(body.left() + 32 + signWidth, -textHeight / 2, textWidth, textHeight)));
  p.end();
  // Runs after p.end(), on the finished pixels.
  WearInk(image, seed, 0.10);
  return image;
}

QImage BandStyle(const QString& word, const QColor& ink) {
  QImage image = Canvas(480, 300);
  QPainter p(&image);
  Prepare(p);
  p.translate(240, 150);
  // The text box and the two rules, 20 px beyond its top and bottom, are all rotated together
  // about the canvas centre.
  p.rotate(-24);
  const QColor line = WithAlpha(ink, 210);
  p.setPen(QPen(line, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The letters are filled with translucent white and outlined in ink, so whatever lies beneath
  // shows through them.
  p.setBrush(QColor(255, 255, 255, 170));
  p.drawPath(FitInto(TextPath(word, SansBold()), QRectF(-210, -42, 420, 84)));
  p.setPen(QPen(line, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(-214, -62), QPointF(214, -62));
  p.drawLine(QPointF(-214, 62), QPointF(214, 62));
  return image;
}

// The ring of a seal around (0, 0) with text along its top and three stars at the bottom.
void SealRing(QPainter& p, const QString& text, const QColor& c) {
  p.setBrush(c);
  // Two bands are drawn, from 143 to 152 and from 105 to 110. Text at radius 116 and stars at
  // radius 127 fall in the gap between them.
  p.drawPath(Ring({0, 0}, 152, 143));
  p.drawPath(Ring({0, 0}, 110, 105));
  // As large as the band allows, smaller when the text would reach too far round the ring.
  QFont font = SansBold();
  font.setPixelSize(36);
  constexpr double kMaxSpanRad = 170.0 * 3.14159265358979 / 180.0;
  // Advance divided by radius gives the angle the text covers. For example, 400 px / 116 = 3.45
  // rad, which is over the limit of about 2.97 rad, so the font steps down by 2 px. The loop stops
  // at 14 px even if the text is still too long.
  while (QFontMetricsF(font).horizontalAdvance(text) / 116.0 > kMaxSpanRad && font.pixelSize() > 14)
    font.setPixelSize(font.pixelSize() - 2);
  const QPainterPath ring = TextOnCircle(text, font, {0, 0}, 116, 0);
  p.drawPath(ring);
  for (const double a : {150.0, 180.0, 210.0}) {
    // (0, -127) is the top of the circle, because y points down. Rotating it by 180 degrees puts
    // it at the bottom, and 150 and 210 degrees flank it.
    const QPointF at = QTransform().rotate(a).map(QPointF(0, -127));
    p.drawPath(Star(at, 13, 5.5, 5, a + 180));
  }
}

QImage SealStyle(const QString& word, const QColor& ink, uint32_t seed) {
  QImage image = Canvas(320, 320);
  QPainter p(&image);
  Prepare(p);
  p.translate(160, 160);
  p.rotate(-10);
  const QColor c = WithAlpha(ink, 235);
  SealRing(p, word, c);
  // The centre star sits 4 px below the middle.
  p.drawPath(Star({0, 4}, 64, 27, 5));
  p.end();
  WearInk(image, seed, 0.08);
  return image;
}

QImage RibbonStyle(const QString& text, const QColor& band, const QColor& textColour) {
  QImage image = Canvas(480, 200);
  QPainter p(&image);
  Prepare(p);
  const QRectF body(70, 50, 340, 84);
  p.setBrush(band.darker(140));
  // The tails are drawn before the band, so the band covers their inner ends.
  p.drawPath(BannerTails(body, 56, 26));
  p.setBrush(band.darker(200));
  // Darker triangles under each bottom corner, 28 px wide and 26 px deep, read as the folds where
  // band meets tail.
  p.drawPolygon(QPolygonF(
      {body.bottomLeft(), body.bottomLeft() + QPointF(28, 26), body.bottomLeft() + QPointF(28, 0)}));
  p.drawPolygon(QPolygonF(
      {body.bottomRight(), body.bottomRight() + QPointF(-28, 26), body.bottomRight() + QPointF(-28, 0)}));
  // The band shades from a lighter tone at the top edge to the plain band colour at the bottom.
  QLinearGradient shade(body.topLeft(), body.bottomLeft());
  shade.setColorAt(0, band.lighter(125));
  shade.setColorAt(1, band);
  p.setBrush(shade);
  p.drawPath(BannerBand(body));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 150), 2, Qt::DashLine));
  p.drawRect(body.adjusted(7, 7, -7, -7));
  p.setPen(Qt::NoPen);
  p.setBrush(textColour);
  p.drawPath(FitInto(TextPath(text, SansBold()), body.adjusted(24, 18, -24, -18)));
  return image;
}

QImage BoldStyle(const QString& word, const QColor& ink) {
  QImage image = Canvas(480, 200);
  QPainter p(&image);
  Prepare(p);
  HaloFill(p, FitInto(TextPath(word, SansBold()), QRectF(24, 30, 424, 124)), ink, 10);
  p.end();
  // The shadow pass returns a new image, which is why the painter is ended just before it.
  return WithShadow(image, 4, 5, 8, QColor(0, 0, 0, 110));
}

// A ring with a letter inside, around centre with outer radius r.
QPainterPath RingLetterPath(const QString& letter, QPointF centre, double r) {
  // The ring's width is 17% of r. The letter box is 1.16 x 1.24 of the inner radius and centred,
  // so its corners sit about 0.85 of the inner radius from the centre, inside the hole.
  QPainterPath path = Ring(centre, r, r * 0.83);
  const double inner = r * 0.83;
  path.addPath(
      FitInto(TextPath(letter, SerifBold()),
              QRectF(centre.x() - inner * 0.58, centre.y() - inner * 0.62, inner * 1.16, inner * 1.24)));
  return path;
}

}  // namespace

QImage Word(const QString& word, Style style, const QColor& ink, uint32_t seed) {
  switch (style) {
    case Style::Rubber:
      return Rubber(word, Sign::None, ink, seed);
    case Style::Band:
      return BandStyle(word, ink);
    case Style::Seal:
      return SealStyle(word, ink, seed);
    case Style::Ribbon:
      return RibbonStyle(word, ink, Qt::white);
    case Style::Bold:
      return BoldStyle(word, ink);
  }
  // Reached only for a value outside the enum, and returns a null image.
  return {};
}

QImage SignedStamp(const QString& word, Sign sign, const QColor& ink, uint32_t seed) {
  return Rubber(word, sign, ink, seed);
}

QImage RingedLetter(const QString& letter, const QColor& ink) {
  QImage image = Canvas(256, 256);
  QPainter p(&image);
  Prepare(p);
  // An outer radius of 116 on a 256 canvas leaves 12 px, which holds the 4.5 px white rim.
  HaloFill(p, RingLetterPath(letter, {128, 128}, 116), ink, 9);
  return image;
}

QImage Superscript(const QString& letters, const QColor& ink) {
  QImage image = Canvas(256, 160);
  QPainter p(&image);
  Prepare(p);
  HaloFill(p, FitInto(TextPath(letters, SansBold()), QRectF(16, 16, 224, 128)), ink, 9);
  return image;
}

QImage CopyrightLine(const QString& text, const QColor& ink) {
  QImage image = Canvas(520, 110);
  QPainter p(&image);
  Prepare(p);
  // The ring spans x 12 to 100, so the text box starting at 114 keeps a 14 px gap.
  QPainterPath path = RingLetterPath(QStringLiteral("C"), {56, 55}, 44);
  path.addPath(FitInto(TextPath(text, SansBold()), QRectF(114, 32, 392, 46)));
  HaloFill(p, path, ink, 7);
  return image;
}

QImage CopyrightSeal(const QString& ringText, const QColor& ink, uint32_t seed) {
  QImage image = Canvas(320, 320);
  QPainter p(&image);
  Prepare(p);
  p.translate(160, 160);
  p.rotate(8);
  const QColor c = WithAlpha(ink, 235);
  SealRing(p, ringText, c);
  // The C's outer radius of 74 keeps it inside the seal's inner band at 105.
  p.drawPath(RingLetterPath(QStringLiteral("C"), {0, 2}, 74));
  p.end();
  WearInk(image, seed, 0.06);
  return image;
}

QImage Tag(const QString& text, const QColor& fill, const QColor& textColour) {
  QImage image = Canvas(400, 140);
  QPainter p(&image);
  Prepare(p);
  p.setBrush(fill);
  // A corner radius of half the 100 px height makes fully round ends. The inner outline is inset 8
  // px with a matching radius of 42.
  p.drawRoundedRect(QRectF(12, 18, 372, 100), 50, 50);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 200), 3));
  p.drawRoundedRect(QRectF(20, 26, 356, 84), 42, 42);
  p.setPen(Qt::NoPen);
  p.setBrush(textColour);
  p.drawPath(FitInto(TextPath(text, SansBold()), QRectF(52, 44, 292, 48)));
  p.end();
  return WithShadow(image, 3, 4, 6, QColor(0, 0, 0, 100));
}

QImage Banner(const QString& text, const QColor& band, const QColor& textColour) {
  return RibbonStyle(text, band, textColour);
}

}  // namespace Stamps
