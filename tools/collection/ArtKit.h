#pragma once

// Drawing pieces for the picture collection: text as outlines fitted into boxes, text along a
// circle, stars, hearts, arrows, banners, and the worn-ink look of a rubber stamp. All geometry is
// in pixels of the picture being drawn; nothing here depends on the screen.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace ArtKit {

// A transparent 32-bit picture with premultiplied alpha, ready for a QPainter.
QImage Canvas(int width, int height);
// A painter's usual settings for the collection: antialiasing and smooth transforms.
void Prepare(class QPainter& painter);

// The families the collection draws with (from the fonts the build installs).
QFont SansBold();
QFont Sans();
QFont SerifBold();
QFont MonoBold();
// True when the font resolves to the family asked for and has a glyph for every character.
bool Covers(const QFont& font, const QString& text);

// The text's outline with its baseline origin at (0, 0). Text the font does not cover (a
// missing family or glyph) is still drawn, and remembered for MissingText().
QPainterPath TextPath(const QString& text, const QFont& font);
// Every text drawn so far that its font did not cover, as "family: text".
QStringList MissingText();
// path scaled and moved so that its bounding box is centred in box and fits it; when stretch > 1
// the width may grow up to stretch times (or shrink, for stretch < 1) the proportional width to
// fill the box better.
QPainterPath FitInto(const QPainterPath& path, const QRectF& box, double stretch = 1.0);
// Each character of text placed along a circle around centre, upright to the circle, its
// baseline on radius; the text is centred on angleDeg (0 = top, clockwise positive), the letters
// standing outside the circle. With bottom the letters run the other way round and stand inside
// the circle, so that text centred at the bottom (angleDeg 180) reads left to right.
QPainterPath TextOnCircle(const QString& text, const QFont& font, QPointF centre, double radius,
                          double angleDeg, bool bottom = false);

// A star with points tips, the first pointing up (rotated by rotationDeg).
QPainterPath Star(QPointF centre, double outer, double inner, int points, double rotationDeg = 0);
// A heart filling box.
QPainterPath Heart(const QRectF& box);
// A straight arrow from tail to tip.
QPainterPath Arrow(QPointF tail, QPointF tip, double shaftWidth, double headWidth, double headLength);
// A banner: the band with forked tails folded behind it at both ends; returns the band, tails
// separately (drawn darker, behind).
QPainterPath BannerBand(const QRectF& band);
QPainterPath BannerTails(const QRectF& band, double tailLength, double drop);
// A circle of radius r as a path.
QPainterPath Circle(QPointF centre, double r);
// A ring between two radii.
QPainterPath Ring(QPointF centre, double outer, double inner);

// Worn ink: clears small specks and thin scratches of the picture's alpha, the same for the same
// seed. amount is roughly the share of covered pixels taken away (0..1).
void WearInk(QImage& picture, uint32_t seed, double amount);

// A soft drop shadow: the picture's own shape in colour, moved by (dx, dy) and spread over
// radius pixels, drawn behind it.
QImage WithShadow(const QImage& picture, double dx, double dy, int radius, const QColor& colour);

// A small seedable generator so that every build draws the same pictures.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uniform in [0, 1).
  double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }

 private:
  uint32_t state_;
};

}  // namespace ArtKit
