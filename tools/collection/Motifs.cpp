// Still pictures of the collection that are drawn shapes rather than words: hearts, festive
// things, round icons, frames and arrows, display-style badges, cute faces and everyday things.

#include "ArtKit.h"
#include "Collection.h"
#include "Stamps.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>
#include <numbers>
#include <tuple>

using namespace ArtKit;

namespace {

// Builds the still pictures of the collection from vector shapes. Each category function appends
// entries to a caller-owned list through Add; an entry holds a category, a ".png" file name and a
// callback that paints the picture only when it is invoked. Most callbacks go through Paint, which
// makes a canvas, runs a drawing lambda on it and may add a shadow; the lambdas mix ArtKit shapes
// and text paths with plain QPainter calls. Pen and brush carry over from one step to the next
// within a picture, so the helpers leave a known pen and brush that later steps rely on or
// replace. AddMotifs runs the categories in a fixed order, which fixes the order of the entries.
constexpr double kPi = std::numbers::pi;

// Shared base colours; variants are derived on the spot with lighter() and darker() rather than
// stored as more constants.
const QColor kRed(208, 32, 48);
const QColor kPink(240, 98, 146);
const QColor kGold(240, 180, 30);
const QColor kNavy(30, 60, 120);
const QColor kGreen(46, 125, 50);
const QColor kSky(66, 165, 245);
const QColor kOrange(245, 124, 0);
const QColor kBrown(121, 85, 72);
const QColor kInk(40, 40, 40);

// Round caps and joins give open strokes rounded tips, so a wide halo stroke drawn under a
// narrower one shows an even edge all round, ends included.
QPen RoundPen(const QColor& c, double width) {
  return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Angles run clockwise from straight up, because image y grows downward: 0 degrees gives (0, -r)
// and 90 gives (r, 0). For example, Polar({150, 150}, 112, 0) is (150, 38). Passing centre {0, 0}
// yields a bare offset vector.
QPointF Polar(QPointF centre, double r, double deg) {
  const double a = deg * kPi / 180.0;
  return centre + QPointF(r * std::sin(a), -r * std::cos(a));
}

// Runs draw on a fresh canvas and returns the picture, optionally with a soft shadow.
template <typename Draw>
QImage Paint(int w, int h, Draw draw, bool shadow = false) {
  // The painter lives in its own block, so it is destroyed, and painting has ended, before the
  // image is returned or handed to WithShadow.
  QImage image = Canvas(w, h);
  {
    QPainter p(&image);
    Prepare(p);
    draw(p);
  }
  // The shadow uses fixed WithShadow arguments, so every shadowed picture gets the same shadow.
  return shadow ? WithShadow(image, 3, 4, 6, QColor(0, 0, 0, 90)) : image;
}

void Add(std::vector<CollectionPicture>& out, const char* category, const char* name,
         std::function<QImage()> draw) {
  // The draw callback is stored, not called, so nothing is painted while the list is built. The
  // file name always gets ".png" appended, and the fourth member is left value-initialised.
  out.push_back({QString::fromLatin1(category),
                 QString::fromLatin1(name) + QStringLiteral(".png"),
                 std::move(draw),
                 {}});
}

// ---- Love ----

void ShinyHeart(QPainter& p, const QRectF& box, const QColor& c) {
  // The gradient centre sits at 35% across and 30% down the box, with radius 0.8 of its width, so
  // the light side is upper left whatever the box size.
  QRadialGradient g(box.left() + box.width() * 0.35, box.top() + box.height() * 0.3, box.width() * 0.8);
  g.setColorAt(0, c.lighter(140));
  g.setColorAt(1, c.darker(115));
  // The outline width scales with the box (3% of its width), so small and large hearts keep the
  // same look.
  p.setPen(RoundPen(QColor(255, 255, 255, 220), box.width() * 0.03));
  p.setBrush(g);
  p.drawPath(Heart(box));
  // After this the pen is NoPen and the brush a translucent white; steps drawn after a heart set
  // their own brush.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 110));
  p.drawEllipse(QRectF(box.left() + box.width() * 0.14, box.top() + box.height() * 0.12, box.width() * 0.2,
                       box.height() * 0.14));
}

void AddLove(std::vector<CollectionPicture>& out) {
  Add(out, "Love", "red-heart", [] {
    return Paint(
        256, 240,
        [](QPainter& p) {
          ShinyHeart(p, {20, 20, 216, 200}, kRed);
        },
        true);
  });
  Add(out, "Love", "two-hearts", [] {
    return Paint(
        320, 240,
        [](QPainter& p) {
          // save and restore keep the first heart's rotation from reaching the second; the second
          // transform is never undone, which is harmless because nothing is drawn after it.
          p.save();
          p.translate(120, 120);
          p.rotate(-14);
          ShinyHeart(p, {-95, -90, 180, 170}, kPink);
          p.restore();
          p.translate(200, 130);
          p.rotate(12);
          ShinyHeart(p, {-85, -80, 165, 155}, kRed);
        },
        true);
  });
  Add(out, "Love", "heart-outline", [] {
    return Paint(256, 240, [](QPainter& p) {
      const QPainterPath heart = Heart({28, 28, 200, 184});
      // The 24-px white stroke goes under the 14-px red one, leaving a 5-px white edge on each
      // side of the red outline.
      p.setPen(RoundPen(QColor(255, 255, 255, 230), 24));
      p.drawPath(heart);
      p.setPen(RoundPen(kRed, 14));
      p.drawPath(heart);
    });
  });
  Add(out, "Love", "heart-banner", [] {
    return Paint(400, 300, [](QPainter& p) {
      ShinyHeart(p, {90, 20, 220, 205}, kRed);
      // The target height is 400 * 200 / 480, about 166.7, so the rectangle has a 480:200 shape at
      // 400 px wide.
      p.drawImage(QRectF(0, 140, 400, 400 * 200 / 480.0),
                  Stamps::Banner(QStringLiteral("LOVE"), kPink.darker(115), Qt::white));
    });
  });
  Add(out, "Love", "heart-arrow", [] {
    return Paint(360, 260, [](QPainter& p) {
      ShinyHeart(p, {90, 30, 190, 180}, kRed);
      p.setBrush(kGold.darker(130));
      // The shaft runs from (40, 200) to (330, 60), a slope of about -0.48, close to the feather
      // step below.
      p.drawPath(Arrow({40, 200}, {330, 60}, 8, 34, 40));
      p.setBrush(kPink);
      for (int i = 0; i < 3; ++i) {  // the feathers
        // Each base moves 14 right and 7 up, a slope of -0.5, so the three feathers sit along the
        // shaft near its tail.
        const QPointF base(52 + i * 14, 194 - i * 7);
        p.drawPolygon(
            QPolygonF({base, base + QPointF(-18, -20), base + QPointF(-4, -24), base + QPointF(8, -6)}));
      }
    });
  });
  Add(out, "Love", "heart-balloon", [] {
    return Paint(220, 320, [](QPainter& p) {
      p.setPen(RoundPen(QColor(90, 90, 90), 3));
      p.setBrush(Qt::NoBrush);
      // The string and the knot are drawn before the heart, so the heart covers their top ends.
      QPainterPath string(QPointF(110, 196));
      string.cubicTo(QPointF(90, 240), QPointF(135, 270), QPointF(105, 312));
      p.drawPath(string);
      p.setPen(Qt::NoPen);
      p.setBrush(kRed.darker(120));
      p.drawPolygon(QPolygonF({QPointF(110, 186), QPointF(100, 200), QPointF(120, 200)}));
      ShinyHeart(p, {15, 10, 190, 180}, kRed);
    });
  });
  Add(out, "Love", "heart-wreath", [] {
    return Paint(300, 300, [](QPainter& p) {
      for (int i = 0; i < 12; ++i) {
        // Twelve hearts at 30-degree steps on a radius of 112; each is rotated by its own angle,
        // so every heart faces the same way relative to the centre.
        const QPointF c = Polar({150, 150}, 112, i * 30.0);
        p.save();
        p.translate(c);
        p.rotate(i * 30.0);
        // Colours alternate by index, pink on odd and red on even.
        p.setBrush(i % 2 ? kPink : kRed);
        p.drawPath(Heart({-24, -22, 48, 44}));
        p.restore();
      }
    });
  });
  Add(out, "Love", "love-script", [] {
    return Paint(
        400, 200,
        [](QPainter& p) {
          QFont font = SerifBold();
          font.setItalic(true);
          QPainterPath text = FitInto(TextPath(QStringLiteral("Love"), font), QRectF(20, 20, 300, 160));
          // The halo stroke is drawn first and the fill over it, so only the outer 5 px of the
          // 10-px white pen shows around the letters.
          p.setPen(RoundPen(QColor(255, 255, 255, 230), 10));
          p.drawPath(text);
          p.setPen(Qt::NoPen);
          p.setBrush(kRed);
          p.drawPath(text);
          ShinyHeart(p, {316, 40, 70, 64}, kPink);
        },
        true);
  });
}

// ---- Festival ----

void AddFestival(std::vector<CollectionPicture>& out) {
  Add(out, "Festival", "gold-star", [] {
    return Paint(
        256, 256,
        [](QPainter& p) {
          QLinearGradient g(0, 20, 0, 236);
          g.setColorAt(0, QColor(255, 226, 110));
          g.setColorAt(1, kGold.darker(125));
          p.setPen(RoundPen(QColor(150, 100, 0), 6));
          p.setBrush(g);
          p.drawPath(Star({128, 136}, 118, 50, 5));
        },
        true);
  });
  Add(out, "Festival", "new-burst", [] {
    return Paint(
        260, 260,
        [](QPainter& p) {
          // Two stacked 18-point stars with a white word fitted on top; later layers cover earlier
          // ones, so the order of these draws matters.
          p.setBrush(kRed);
          p.drawPath(Star({130, 130}, 122, 96, 18));
          p.setBrush(kGold);
          p.drawPath(Star({130, 130}, 104, 84, 18, 10));
          p.setBrush(Qt::white);
          p.drawPath(FitInto(TextPath(QStringLiteral("NEW"), SansBold()), QRectF(70, 100, 120, 60)));
        },
        true);
  });
  Add(out, "Festival", "snowflake", [] {
    return Paint(256, 256, [](QPainter& p) {
      const QPointF c(128, 128);
      // The first pass draws every line wide and translucent white, the second the same geometry
      // narrower and blue, which leaves a 4-px white edge around every line.
      for (int pass = 0; pass < 2; ++pass) {
        p.setPen(RoundPen(pass == 0 ? QColor(255, 255, 255, 230) : QColor(80, 160, 230), pass == 0 ? 16 : 8));
        for (int arm = 0; arm < 6; ++arm) {
          const double a = arm * 60.0;
          p.drawLine(c, Polar(c, 112, a));
          // Side branches leave each arm at distances 52 and 82 from the centre.
          for (const double along : {52.0, 82.0}) {
            const QPointF base = Polar(c, along, a);
            // Branches nearer the tip are shorter: 82 is above 60, so its branches get 22 px,
            // while those at 52 get 30 px.
            const double branch = along > 60 ? 22 : 30;
            // Polar around {0, 0} gives an offset, turned 45 degrees either side of the arm, which
            // is then added to the branch base.
            p.drawLine(base, base + (Polar({0, 0}, branch, a - 45)));
            p.drawLine(base, base + (Polar({0, 0}, branch, a + 45)));
          }
        }
      }
    });
  });
  Add(out, "Festival", "gift-box", [] {
    return Paint(
        256, 256,
        [](QPainter& p) {
          // Drawn back to front: box, wider lid, ribbon over both, then the bow loops as unfilled
          // rings and a knot that covers where they meet.
          p.setBrush(kRed);
          p.drawRect(QRectF(38, 104, 180, 132));
          p.setBrush(kRed.lighter(120));
          p.drawRect(QRectF(28, 78, 200, 36));
          p.setBrush(kGold);
          p.drawRect(QRectF(114, 78, 28, 158));
          p.setPen(RoundPen(kGold, 14));
          p.setBrush(Qt::NoBrush);
          p.drawEllipse(QRectF(66, 30, 62, 48));
          p.drawEllipse(QRectF(128, 30, 62, 48));
          p.setPen(Qt::NoPen);
          p.setBrush(kGold.darker(115));
          p.drawEllipse(QPointF(128, 76), 16, 14);
        },
        true);
  });
  Add(out, "Festival", "balloons", [] {
    return Paint(300, 320, [](QPainter& p) {
      const struct {
        QPointF c;
        QColor colour;
      } balloons[] = {{{90, 110}, kSky}, {{210, 100}, kPink}, {{150, 80}, kGold}};
      // All strings are drawn in their own loop first so that no balloon is crossed by another
      // balloon's string; each starts 70 px below its balloon's centre and meets at (150, 310).
      for (const auto& b : balloons) {
        p.setPen(RoundPen(QColor(100, 100, 100), 2.5));
        p.drawLine(b.c + QPointF(0, 70), QPointF(150, 310));
      }
      for (const auto& b : balloons) {
        QRadialGradient g(b.c + QPointF(-18, -24), 80);
        g.setColorAt(0, b.colour.lighter(150));
        g.setColorAt(1, b.colour);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(b.c, 52, 64);
        p.setBrush(b.colour.darker(120));
        // The knot triangle starts at 60 px below the centre, inside the 64-px vertical radius, so
        // it joins the balloon without a gap.
        p.drawPolygon(QPolygonF({b.c + QPointF(0, 60), b.c + QPointF(-9, 74), b.c + QPointF(9, 74)}));
      }
    });
  });
  Add(out, "Festival", "fireworks", [] {
    return Paint(300, 300, [](QPainter& p) {
      const QColor colours[] = {kRed, kGold, kSky, kPink, kGreen};
      const QPointF c(150, 150);
      // 24 rays at 15-degree steps. Odd rays are thinner (5 px) and shorter (ending at 110 instead
      // of 138), and their dots sit 12 px beyond their end (122 or 146).
      for (int i = 0; i < 24; ++i) {
        const double a = i * 15.0;
        p.setPen(RoundPen(colours[i % 5], i % 2 ? 5 : 7));
        p.drawLine(Polar(c, 30, a), Polar(c, i % 2 ? 110 : 138, a));
        p.setPen(Qt::NoPen);
        // The dot colour index is offset by 2 from the ray's, so a dot never matches its own ray.
        p.setBrush(colours[(i + 2) % 5]);
        p.drawEllipse(Polar(c, i % 2 ? 122 : 146, a), 5, 5);
      }
    });
  });
  Add(out, "Festival", "happy-birthday",
      [] { return Stamps::Banner(QStringLiteral("HAPPY BIRTHDAY"), kPink.darker(110), Qt::white); });
  Add(out, "Festival", "happy-new-year", [] {
    return Paint(
        480, 220,
        [](QPainter& p) {
          const QPainterPath text =
              FitInto(TextPath(QStringLiteral("HAPPY NEW YEAR"), SansBold()), QRectF(20, 70, 440, 80));
          p.setPen(RoundPen(QColor(120, 80, 0), 6));
          p.drawPath(text);
          QLinearGradient g(0, 70, 0, 150);
          g.setColorAt(0, QColor(255, 230, 120));
          g.setColorAt(1, kGold.darker(120));
          p.setPen(Qt::NoPen);
          p.setBrush(g);
          p.drawPath(text);
          p.setBrush(kGold);
          for (const QPointF s :
               {QPointF(40, 40), QPointF(240, 30), QPointF(440, 44), QPointF(120, 186), QPointF(360, 190)}) {
            p.drawPath(Star(s, 18, 7, 5));
          }
        },
        true);
  });
  Add(out, "Festival", "christmas-tree", [] {
    return Paint(
        256, 300,
        [](QPainter& p) {
          p.setBrush(kBrown);
          p.drawRect(QRectF(112, 244, 32, 44));
          const QColor greens[] = {kGreen.darker(120), kGreen, kGreen.lighter(115)};
          for (int i = 0; i < 3; ++i) {
            // Tiers start at y 40, 100 and 160, each 110 tall, with half-widths 62, 82 and 102, so
            // each lower tier is wider and covers the base of the one above.
            const double top = 40 + i * 60, half = 62 + (2 - i) * 0 + i * 20;
            p.setBrush(greens[i]);
            p.drawPolygon(QPolygonF(
                {QPointF(128, top), QPointF(128 + half, top + 110), QPointF(128 - half, top + 110)}));
          }
          const QColor baubles[] = {kRed, kGold, kSky, kPink};
          const QPointF spots[] = {{110, 120}, {150, 150}, {96, 200}, {168, 214},
                                   {128, 250}, {200, 262}, {60, 262}};
          int n = 0;
          for (const QPointF s : spots) {
            // Seven spots cycle through the four bauble colours, so the colours repeat from the
            // fifth spot on.
            p.setBrush(baubles[n++ % 4]);
            p.drawEllipse(s, 9, 9);
          }
          p.setBrush(kGold);
          p.drawPath(Star({128, 38}, 30, 12, 5));
        },
        true);
  });
  Add(out, "Festival", "confetti", [] {
    return Paint(300, 300, [](QPainter& p) {
      // A fixed seed makes every call start from the same random state, so positions, turns and
      // shapes repeat as long as Random's sequence is the same.
      Random random(77);
      const QColor colours[] = {kRed, kGold, kSky, kPink, kGreen, kOrange};
      for (int i = 0; i < 90; ++i) {
        // The square root pushes values toward 1 (0.25 becomes 0.5), so fewer pieces crowd the
        // centre than a linear radius would give.
        const double r = 135 * std::sqrt(random.Unit());
        const QPointF at = Polar({150, 150}, r, random.Range(0, 360));
        p.save();
        p.translate(at);
        p.rotate(random.Range(0, 180));
        p.setBrush(colours[i % 6]);
        // Every third piece is a round dot and the rest are small rectangles; colours cycle every
        // six pieces.
        if (i % 3 == 0) {
          p.drawEllipse(QPointF(0, 0), 5, 5);
        } else {
          p.drawRect(QRectF(-8, -3, 16, 6));
        }
        p.restore();
      }
    });
  });
}

// ---- Icon: white glyphs on round badges ----

void Badge(QPainter& p, const QColor& c) {
  // The gradient spans y 8 to 248, just wider than the circle's 10 to 246, so both ends of the
  // ramp fall at the badge edges.
  QLinearGradient g(0, 8, 0, 248);
  g.setColorAt(0, c.lighter(125));
  g.setColorAt(1, c.darker(115));
  p.setPen(RoundPen(QColor(255, 255, 255, 230), 6));
  p.setBrush(g);
  p.drawEllipse(QPointF(128, 128), 118, 118);
  // The glyph lambdas rely on this closing state, no pen and a white brush, to fill in white
  // without setting it themselves.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
}

void AddIcons(std::vector<CollectionPicture>& out) {
  // The icon lambda captures out by reference and is only used inside AddIcons; c and glyph are
  // copied into the stored callback, so they outlive this function.
  auto icon = [&](const char* name, QColor c, std::function<void(QPainter&)> glyph) {
    Add(out, "Icon", name, [c, glyph] {
      return Paint(
          256, 256,
          [&](QPainter& p) {
            Badge(p, c);
            glyph(p);
          },
          true);
    });
  };
  icon("play", kRed, [](QPainter& p) {
    p.drawPolygon(QPolygonF({QPointF(100, 70), QPointF(190, 128), QPointF(100, 186)}));
  });
  icon("pause", kNavy, [](QPainter& p) {
    p.drawRoundedRect(QRectF(82, 70, 34, 116), 6, 6);
    p.drawRoundedRect(QRectF(140, 70, 34, 116), 6, 6);
  });
  icon("camera", QColor(69, 90, 100), [](QPainter& p) {
    QPainterPath body;
    body.addRoundedRect(QRectF(54, 88, 148, 100), 16, 16);
    body.addRoundedRect(QRectF(96, 70, 64, 30), 8, 8);
    body.addEllipse(QPointF(128, 138), 36, 36);
    body.addEllipse(QPointF(128, 138), 22, 22);
    // Odd-even filling cuts out the lens: inside the body, the 36-px circle is covered twice and
    // left empty, while the 22-px circle is covered three times and filled again, giving a gap
    // ring with a solid centre.
    body.setFillRule(Qt::OddEvenFill);
    p.drawPath(body);
  });
  icon("film", QColor(55, 71, 79), [](QPainter& p) {
    QPainterPath strip;
    strip.addRect(QRectF(74, 58, 108, 140));
    for (int i = 0; i < 5; ++i) {
      strip.addRect(QRectF(82, 66 + i * 27, 12, 16));
      strip.addRect(QRectF(162, 66 + i * 27, 12, 16));
    }
    strip.addRect(QRectF(102, 70, 52, 52));
    strip.addRect(QRectF(102, 134, 52, 52));
    // Each hole and picture window lies inside the strip once, so odd-even filling leaves them
    // empty.
    strip.setFillRule(Qt::OddEvenFill);
    p.drawPath(strip);
  });
  icon("microphone", QColor(94, 53, 177), [](QPainter& p) {
    p.drawRoundedRect(QRectF(104, 52, 48, 96), 24, 24);
    // From here the glyph switches to stroked white lines, so the brush is cleared to keep the arc
    // from being filled.
    p.setPen(RoundPen(Qt::white, 10));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree: starting at 180 degrees (the left side) and
    // sweeping 180 degrees counter-clockwise through the bottom gives a U under the capsule.
    p.drawArc(QRectF(84, 82, 88, 96), 180 * 16, 180 * 16);
    p.drawLine(QPointF(128, 178), QPointF(128, 204));
    p.drawLine(QPointF(104, 206), QPointF(152, 206));
  });
  icon("music", kPink.darker(120), [](QPainter& p) {
    p.drawEllipse(QPointF(96, 178), 26, 20);
    p.drawEllipse(QPointF(172, 160), 26, 20);
    p.drawRect(QRectF(112, 70, 10, 108));
    p.drawRect(QRectF(188, 52, 10, 108));
    p.drawPolygon(QPolygonF({QPointF(112, 70), QPointF(198, 52), QPointF(198, 78), QPointF(112, 96)}));
  });
  icon("location", kGreen, [](QPainter& p) {
    QPainterPath pin(QPointF(128, 212));
    pin.cubicTo(QPointF(100, 160), QPointF(72, 140), QPointF(72, 104));
    // The arc starts at 180 degrees, which is the point (72, 104) where the first curve ended, and
    // sweeps -180 degrees (clockwise) over the top to (184, 104).
    pin.arcTo(QRectF(72, 48, 112, 112), 180, -180);
    pin.cubicTo(QPointF(184, 140), QPointF(156, 160), QPointF(128, 212));
    pin.addEllipse(QPointF(128, 104), 22, 22);
    // The 22-px circle lies inside the pin once, so odd-even filling turns it into a hole.
    pin.setFillRule(Qt::OddEvenFill);
    p.drawPath(pin);
  });
  icon("mail", kSky.darker(115), [](QPainter& p) {
    p.drawRoundedRect(QRectF(58, 82, 140, 96), 10, 10);
    // The flap is stroked in the badge's own colour over the white envelope, so it shows as a cut
    // line rather than a white shape.
    p.setPen(RoundPen(kSky.darker(115), 8));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(66, 92), QPointF(128, 140), QPointF(190, 92)}));
  });
  icon("phone", kOrange, [](QPainter& p) {
    // A handset: a bent grip with the ear and mouth pieces at its ends, turned on its side.
    p.translate(128, 128);
    // The translation and rotation are not undone; they last only until this picture's painter
    // ends.
    p.rotate(45);
    QPainterPath grip;
    grip.moveTo(-58, -26);
    grip.cubicTo(-30, 20, 30, 20, 58, -26);
    QPainterPathStroker stroker;
    stroker.setWidth(30);
    stroker.setCapStyle(Qt::FlatCap);
    // The stroker turns the bent centre line into a 30-px-wide filled outline with square-cut
    // ends, which the end pieces then cover.
    QPainterPath handset = stroker.createStroke(grip);
    for (const double side : {-1.0, 1.0}) {
      QPainterPath piece;
      piece.addRoundedRect(QRectF(-24, -18, 48, 36), 12, 12);
      QTransform t;
      t.translate(side * 62, -38);
      t.rotate(side * -58);
      // Each end piece is shifted 62 px sideways and 38 px up and tilted by 58 degrees the
      // opposite way on each side, then united with the grip so the overlaps become one outline
      // instead of separate overlapping shapes.
      handset = handset.united(t.map(piece));
    }
    // simplified merges the united pieces into one outline without overlapping edges before it is
    // filled.
    p.drawPath(handset.simplified());
  });
  icon("globe", QColor(0, 131, 143), [](QPainter& p) {
    p.setPen(RoundPen(Qt::white, 8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(128, 128), 76, 76);
    p.drawEllipse(QPointF(128, 128), 32, 76);
    p.drawLine(QPointF(52, 128), QPointF(204, 128));
    p.drawLine(QPointF(128, 52), QPointF(128, 204));
    // At y 90, which is 38 px from the centre, the circle spans about 62 to 194, so the line from
    // 68 to 188 stops about 6 px short of the rim on each side; the line at 166 is placed the same
    // way.
    p.drawLine(QPointF(68, 90), QPointF(188, 90));
    p.drawLine(QPointF(68, 166), QPointF(188, 166));
  });
}

// ---- Feature: frames, arrows, highlights ----

void AddFeature(std::vector<CollectionPicture>& out) {
  Add(out, "Feature", "frame-rounded", [] {
    return Paint(400, 300, [](QPainter& p) {
      // An 18-px translucent white stroke under the 6-px ink stroke leaves a 6-px light edge on
      // each side.
      p.setPen(RoundPen(QColor(255, 255, 255, 235), 18));
      p.drawRoundedRect(QRectF(16, 16, 368, 268), 36, 36);
      p.setPen(RoundPen(kInk, 6));
      p.drawRoundedRect(QRectF(16, 16, 368, 268), 36, 36);
    });
  });
  Add(out, "Feature", "frame-double", [] {
    return Paint(400, 300, [](QPainter& p) {
      p.setPen(QPen(kGold.darker(110), 10));
      p.drawRect(QRectF(10, 10, 380, 280));
      p.setPen(QPen(kGold, 3));
      p.drawRect(QRectF(26, 26, 348, 248));
      p.setPen(Qt::NoPen);
      p.setBrush(kGold.darker(110));
      for (const QPointF c : {QPointF(26, 26), QPointF(374, 26), QPointF(26, 274), QPointF(374, 274)}) {
        // The small stars sit on the corners of the inner line, covering the points where its
        // sides meet.
        p.drawPath(Star(c, 14, 6, 4));
      }
    });
  });
  Add(out, "Feature", "corner-brackets", [] {
    return Paint(400, 300, [](QPainter& p) {
      for (int pass = 0; pass < 2; ++pass) {
        // The same brackets are drawn twice, first 16 px wide in translucent black and then 9 px
        // in white, so the dark pass shows as a 3.5-px rim on each side.
        p.setPen(pass == 0 ? RoundPen(QColor(0, 0, 0, 120), 16) : RoundPen(Qt::white, 9));
        // Corners are inset 14 px from each edge, and k is the length of each bracket arm.
        const double l = 14, t = 14, r = 386, b = 286, k = 70;
        p.drawPolyline(QPolygonF({QPointF(l, t + k), QPointF(l, t), QPointF(l + k, t)}));
        p.drawPolyline(QPolygonF({QPointF(r - k, t), QPointF(r, t), QPointF(r, t + k)}));
        p.drawPolyline(QPolygonF({QPointF(r, b - k), QPointF(r, b), QPointF(r - k, b)}));
        p.drawPolyline(QPolygonF({QPointF(l + k, b), QPointF(l, b), QPointF(l, b - k)}));
      }
    });
  });
  Add(out, "Feature", "film-strip-frame", [] {
    return Paint(420, 300, [](QPainter& p) {
      QPainterPath strip;
      // The whole canvas and a window are both added; with odd-even filling the window and every
      // hole come out transparent and only the border is filled.
      strip.addRect(QRectF(0, 0, 420, 300));
      strip.addRect(QRectF(36, 40, 348, 220));
      for (int i = 0; i < 12; ++i) {
        // Twelve holes at 34-px steps from x = 14; the last spans 388 to 406, inside the 420-px
        // width.
        strip.addRoundedRect(QRectF(14 + i * 34, 12, 18, 18), 3, 3);
        strip.addRoundedRect(QRectF(14 + i * 34, 270, 18, 18), 3, 3);
      }
      for (int i = 0; i < 6; ++i) {
        // The side holes run from y 50 to 238, within the window's height (40 to 260), and inside
        // the 36-px side borders.
        strip.addRoundedRect(QRectF(10, 50 + i * 34, 16, 18), 3, 3);
        strip.addRoundedRect(QRectF(394, 50 + i * 34, 16, 18), 3, 3);
      }
      strip.setFillRule(Qt::OddEvenFill);
      p.setBrush(QColor(25, 25, 25, 235));
      p.drawPath(strip);
    });
  });
  Add(out, "Feature", "oval-frame", [] {
    return Paint(
        320, 400,
        [](QPainter& p) {
          p.setBrush(kGold.darker(105));
          p.drawPath([] {
            QPainterPath ring;
            ring.addEllipse(QRectF(10, 10, 300, 380));
            // The two ellipses differ by 24 px all round, so odd-even filling leaves a 24-px ring.
            ring.addEllipse(QRectF(34, 34, 252, 332));
            ring.setFillRule(Qt::OddEvenFill);
            return ring;
          }());
          p.setBrush(QColor(255, 240, 200));
          for (int i = 0; i < 36; ++i) {
            const double a = i * 10.0 * kPi / 180.0;
            // The dots follow an ellipse with radii 138 and 178, halfway between the ring's outer
            // (150, 190) and inner (126, 166) radii, so they run down the middle of the ring;
            // angles start at the top and go clockwise, as in Polar.
            p.drawEllipse(QPointF(160 + 138 * std::sin(a), 200 - 178 * std::cos(a)), 4, 4);
          }
        },
        true);
  });
  Add(out, "Feature", "arrow-right", [] {
    return Paint(
        360, 180,
        [](QPainter& p) {
          QLinearGradient g(0, 40, 0, 140);
          g.setColorAt(0, kOrange.lighter(130));
          g.setColorAt(1, kOrange.darker(110));
          p.setPen(RoundPen(Qt::white, 6));
          p.setBrush(g);
          p.drawPath(Arrow({24, 90}, {336, 90}, 56, 140, 110));
        },
        true);
  });
  Add(out, "Feature", "arrow-curved", [] {
    return Paint(320, 300, [](QPainter& p) {
      QPainterPath curve(QPointF(40, 260));
      curve.cubicTo(QPointF(40, 120), QPointF(120, 60), QPointF(236, 70));
      // The 34-px white stroke goes under the 22-px red one for a 6-px white edge; the head is
      // drawn last with its own white outline so it covers the curve's end at (236, 70).
      p.setPen(RoundPen(Qt::white, 34));
      p.drawPath(curve);
      p.setPen(RoundPen(kRed, 22));
      p.drawPath(curve);
      p.setPen(RoundPen(Qt::white, 6));
      p.setBrush(kRed);
      p.drawPolygon(QPolygonF({QPointF(220, 24), QPointF(300, 74), QPointF(224, 120)}));
    });
  });
  Add(out, "Feature", "arrow-double", [] {
    return Paint(
        400, 160,
        [](QPainter& p) {
          QPainterPath both = Arrow({200, 80}, {384, 80}, 40, 110, 80);
          // Both arrows start at the middle and point outward; uniting them first keeps the white
          // outline from drawing a seam where they meet.
          both = both.united(Arrow({200, 80}, {16, 80}, 40, 110, 80));
          p.setPen(RoundPen(Qt::white, 6));
          p.setBrush(kNavy);
          p.drawPath(both);
        },
        true);
  });
  Add(out, "Feature", "circle-highlight", [] {
    return Paint(360, 240, [](QPainter& p) {
      // The loop starts at (250, 30) and ends at (160, 30) without closing, so its two ends
      // overlap like a hand-drawn circle.
      QPainterPath loop(QPointF(250, 30));
      loop.cubicTo(QPointF(100, 0), QPointF(0, 80), QPointF(40, 160));
      loop.cubicTo(QPointF(90, 250), QPointF(330, 230), QPointF(345, 130));
      loop.cubicTo(QPointF(356, 50), QPointF(250, 18), QPointF(160, 30));
      p.setPen(RoundPen(QColor(255, 255, 255, 200), 16));
      p.drawPath(loop);
      p.setPen(RoundPen(kRed, 9));
      p.drawPath(loop);
    });
  });
  Add(out, "Feature", "speech-bubble", [] {
    return Paint(
        360, 280,
        [](QPainter& p) {
          QPainterPath bubble;
          bubble.addRoundedRect(QRectF(16, 16, 328, 190), 48, 48);
          QPainterPath tail;
          // The tail's top edge, at y 190 to 198, lies inside the body (whose bottom is 206);
          // uniting the two gives one outline with no line across the joint.
          tail.addPolygon(QPolygonF({QPointF(80, 190), QPointF(60, 264), QPointF(150, 198)}));
          bubble = bubble.united(tail);
          p.setPen(RoundPen(kInk, 7));
          p.setBrush(QColor(255, 255, 255, 235));
          p.drawPath(bubble);
        },
        true);
  });
  Add(out, "Feature", "pointer", [] {
    return Paint(
        200, 280,
        [](QPainter& p) {
          // The pointer is drawn with drawPolygon, which closes the shape back to the first point.
          const QPolygonF arrow({QPointF(30, 20), QPointF(30, 224), QPointF(78, 178), QPointF(110, 256),
                                 QPointF(146, 240), QPointF(114, 164), QPointF(178, 164)});
          p.setPen(RoundPen(Qt::white, 12));
          p.setBrush(kInk);
          p.drawPolygon(arrow);
        },
        true);
  });
}

// ---- Digital: screen-style badges ----

// One seven-segment digit (or ':' when digit < 0) in box.
void SevenSegment(QPainter& p, int digit, const QRectF& box) {
  // The segment thickness t is 18% of the box width and the gap g between segments 12% of t; for a
  // 64-px digit, t is 11.52 and g about 1.38.
  const double w = box.width(), h = box.height(), t = w * 0.18, g = t * 0.12;
  if (digit < 0) {
    // A colon is two dots at 30% and 70% of the height, each with radius 0.24 of the box width.
    p.drawEllipse(QPointF(box.center().x(), box.top() + h * 0.3), w * 0.24, w * 0.24);
    p.drawEllipse(QPointF(box.center().x(), box.top() + h * 0.7), w * 0.24, w * 0.24);
    return;
  }
  // Bit s of masks[digit] lights segments[s], so the order of the segments array below fixes which
  // bit means which segment; digit must be 0..9 to index this table.
  static const int masks[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  auto horizontal = [&](double y) {
    // Each horizontal segment is a hexagon pointed at both ends, running across the box inset by g
    // on each side so neighbouring segments do not touch.
    const double x0 = box.left() + g, x1 = box.right() - g;
    return QPolygonF({QPointF(x0, y), QPointF(x0 + t / 2, y - t / 2), QPointF(x1 - t / 2, y - t / 2),
                      QPointF(x1, y), QPointF(x1 - t / 2, y + t / 2), QPointF(x0 + t / 2, y + t / 2)});
  };
  auto vertical = [&](double x, double y0, double y1) {
    y0 += g;
    y1 -= g;
    return QPolygonF({QPointF(x, y0), QPointF(x + t / 2, y0 + t / 2), QPointF(x + t / 2, y1 - t / 2),
                      QPointF(x, y1), QPointF(x - t / 2, y1 - t / 2), QPointF(x - t / 2, y0 + t / 2)});
  };
  // The centre lines are inset by t / 2 so that every segment's outer edge stays inside the box.
  const double l = box.left() + t / 2, r = box.right() - t / 2, top = box.top() + t / 2,
               mid = box.center().y(), bottom = box.bottom() - t / 2;
  // Segment order: top, upper right, lower right, bottom, lower left, upper left, middle.
  const QPolygonF segments[7] = {horizontal(top),    vertical(r, top, mid),    vertical(r, mid, bottom),
                                 horizontal(bottom), vertical(l, mid, bottom), vertical(l, top, mid),
                                 horizontal(mid)};
  for (int s = 0; s < 7; ++s) {
    if (masks[digit] & (1 << s)) p.drawPolygon(segments[s]);
  }
}

void SevenSegmentText(QPainter& p, const QString& text, QPointF at, double digitWidth, double height) {
  double x = at.x();
  for (const QChar ch : text) {
    const bool colon = ch == QLatin1Char(':');
    // A colon takes 40% of a digit's width; ch.digitValue() supplies the digit index for every
    // other character.
    const double w = colon ? digitWidth * 0.4 : digitWidth;
    SevenSegment(p, colon ? -1 : ch.digitValue(), QRectF(x, at.y(), w, height));
    // The advance is the glyph width plus 22% of a digit width. For "12:00" at 64 px this is 4 *
    // 64 + 25.6 + 4 * 14.08, about 337.9 px, so starting at x = 40 it ends near 378, inside the
    // 394-px panel.
    x += w + digitWidth * 0.22;
  }
}

void TextBadge(QPainter& p, const QRectF& box, const QString& text, const QColor& fill,
               const QColor& textColour, double radius) {
  // The brush is set before the call, so the box is filled with fill and outlined in white;
  // afterwards the pen is NoPen and the brush textColour.
  p.setPen(RoundPen(QColor(255, 255, 255, 230), 5));
  p.setBrush(fill);
  p.drawRoundedRect(box, radius, radius);
  p.setPen(Qt::NoPen);
  p.setBrush(textColour);
  // The text is inset by 30% of the box height on the left and right and 22% at the top and
  // bottom; for the 130-px-tall badges this is 39 px and 28.6 px.
  p.drawPath(FitInto(TextPath(text, SansBold()), box.adjusted(box.height() * 0.3, box.height() * 0.22,
                                                              -box.height() * 0.3, -box.height() * 0.22)));
}

void AddDigital(std::vector<CollectionPicture>& out) {
  Add(out, "Digital", "clock", [] {
    return Paint(400, 170, [](QPainter& p) {
      p.setBrush(QColor(20, 20, 20, 200));
      p.drawRoundedRect(QRectF(6, 6, 388, 158), 18, 18);
      p.setBrush(QColor(255, 60, 40));
      // Set before the call, the brush colours every segment, because SevenSegment only draws
      // shapes and sets no brush of its own.
      SevenSegmentText(p, QStringLiteral("12:00"), {40, 30}, 64, 110);
    });
  });
  Add(out, "Digital", "timecode", [] {
    return Paint(480, 120, [](QPainter& p) {
      p.setBrush(QColor(0, 0, 0, 170));
      p.drawRoundedRect(QRectF(4, 4, 472, 112), 12, 12);
      p.setBrush(QColor(80, 255, 120));
      // Eight digits, three colons and ten gaps at 34 px come to about 387.6 px, so starting at 44
      // the text ends near 432, inside the 476-px panel.
      SevenSegmentText(p, QStringLiteral("00:00:00:00"), {44, 24}, 34, 72);
    });
  });
  Add(out, "Digital", "rec", [] {
    return Paint(300, 120, [](QPainter& p) {
      p.setPen(RoundPen(Qt::white, 5));
      p.setBrush(QColor(230, 30, 30));
      p.drawEllipse(QPointF(60, 60), 34, 34);
      const QPainterPath text =
          FitInto(TextPath(QStringLiteral("REC"), SansBold()), QRectF(112, 28, 170, 64));
      // The dark outline is stroked first and the white fill drawn over it, so only its outer 4 px
      // show as a rim.
      p.setPen(RoundPen(QColor(0, 0, 0, 170), 8));
      p.drawPath(text);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawPath(text);
    });
  });
  Add(out, "Digital", "hd", [] {
    return Paint(220, 150, [](QPainter& p) {
      TextBadge(p, {10, 10, 200, 130}, QStringLiteral("HD"), kNavy, Qt::white, 18);
    });
  });
  Add(out, "Digital", "uhd-4k", [] {
    return Paint(300, 150, [](QPainter& p) {
      TextBadge(p, {10, 10, 280, 130}, QStringLiteral("4K UHD"), QColor(30, 30, 30), kGold, 18);
    });
  });
  Add(out, "Digital", "live", [] {
    return Paint(260, 120, [](QPainter& p) {
      TextBadge(p, {8, 8, 244, 104}, QStringLiteral("LIVE"), QColor(220, 30, 40), Qt::white, 14);
    });
  });
  Add(out, "Digital", "battery", [] {
    return Paint(300, 150, [](QPainter& p) {
      p.setPen(RoundPen(Qt::white, 12));
      p.setBrush(QColor(0, 0, 0, 90));
      p.drawRoundedRect(QRectF(16, 20, 240, 110), 16, 16);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRectF(262, 52, 24, 46), 6, 6);
      p.setBrush(QColor(90, 220, 90));
      // Three cells at 54-px steps end at x = 188, leaving the rest of the body's inside empty.
      for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(36 + i * 54, 38, 44, 74), 6, 6);
    });
  });
  Add(out, "Digital", "signal", [] {
    return Paint(240, 200, [](QPainter& p) {
      for (int i = 0; i < 4; ++i) {
        // Bar heights grow 40, 84, 128 and 172, each placed so its bottom sits on y = 190; the
        // last bar is drawn in translucent white.
        const double h = 40 + i * 44;
        p.setPen(RoundPen(QColor(0, 0, 0, 120), 4));
        p.setBrush(i < 3 ? QColor(255, 255, 255) : QColor(255, 255, 255, 90));
        p.drawRoundedRect(QRectF(20 + i * 54, 190 - h, 40, h), 6, 6);
      }
    });
  });
  Add(out, "Digital", "pixel-heart", [] {
    return Paint(264, 240, [](QPainter& p) {
      // Each row must hold 11 characters for the x loop below; an 'X' marks a filled cell.
      static const char* rows[] = {"..XX...XX..", ".XXXX.XXXX.", "XXXXXXXXXXX", "XXXXXXXXXXX", "XXXXXXXXXXX",
                                   ".XXXXXXXXX.", "..XXXXXXX..", "...XXXXX...", "....XXX....", ".....X....."};
      for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 11; ++x) {
          if (rows[y][x] != 'X') continue;
          const bool shine = (y == 1 && (x == 1 || x == 2)) || (y == 2 && x == 1);
          p.setBrush(shine ? QColor(255, 200, 200) : kRed);
          // The 22-px cells start at (12, 10), so the 11 by 10 grid ends at (254, 230), inside the
          // 264 by 240 canvas.
          p.drawRect(QRectF(12 + x * 22, 10 + y * 22, 22, 22));
        }
      }
    });
  });
  Add(out, "Digital", "on-air", [] {
    return Paint(320, 150, [](QPainter& p) {
      // The glow fades to full transparency at radius 160 from the centre, so filling the whole
      // canvas leaves no visible rectangle edge.
      QRadialGradient glow(160, 75, 160);
      glow.setColorAt(0, QColor(255, 80, 60, 160));
      glow.setColorAt(1, QColor(255, 80, 60, 0));
      p.setBrush(glow);
      p.drawRect(QRectF(0, 0, 320, 150));
      TextBadge(p, {30, 25, 260, 100}, QStringLiteral("ON AIR"), QColor(200, 20, 20), QColor(255, 235, 230),
                12);
    });
  });
}

// ---- Cute ----

void Face(QPainter& p, QPointF c, double scale) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  // Every offset and size is multiplied by scale, so the face grows around c as one unit.
  p.drawEllipse(c + QPointF(-22, -8) * scale, 7 * scale, 9 * scale);
  p.drawEllipse(c + QPointF(22, -8) * scale, 7 * scale, 9 * scale);
  p.setBrush(QColor(255, 120, 140, 170));
  p.drawEllipse(c + QPointF(-36, 12) * scale, 9 * scale, 6 * scale);
  p.drawEllipse(c + QPointF(36, 12) * scale, 9 * scale, 6 * scale);
  p.setPen(RoundPen(kInk, 5 * scale));
  p.setBrush(Qt::NoBrush);
  // An arc starting at 200 degrees and sweeping 140 counter-clockwise passes the bottom (270
  // degrees), which makes a smile.
  p.drawArc(QRectF(c + QPointF(-16, -6) * scale, QSizeF(32, 26) * scale), 200 * 16, 140 * 16);
  // The face ends with no pen and no brush, so a caller drawing after it must set its own.
  p.setPen(Qt::NoPen);
}

void AddCute(std::vector<CollectionPicture>& out) {
  Add(out, "Cute", "smiling-sun", [] {
    return Paint(
        256, 256,
        [](QPainter& p) {
          p.setBrush(kOrange);
          // The 12-point star is drawn first and the disc over it, so only the star's points show
          // as rays around the face.
          p.drawPath(Star({128, 128}, 122, 86, 12));
          p.setBrush(kGold);
          p.drawEllipse(QPointF(128, 128), 80, 80);
          Face(p, {128, 132}, 1.3);
        },
        true);
  });
  Add(out, "Cute", "happy-cloud", [] {
    return Paint(
        320, 220,
        [](QPainter& p) {
          QPainterPath cloud;
          cloud.addRoundedRect(QRectF(40, 120, 240, 76), 38, 38);
          for (const auto& [c, rx, ry] :
               {std::tuple{QPointF(110, 118), 62.0, 58.0}, std::tuple{QPointF(186, 98), 74.0, 72.0},
                std::tuple{QPointF(246, 138), 48.0, 44.0}}) {
            QPainterPath puff;
            puff.addEllipse(c, rx, ry);
            // The puffs are united into one path so the outline is stroked only around the
            // outside, not across the places where puffs overlap.
            cloud = cloud.united(puff);
          }
          p.setPen(RoundPen(QColor(120, 170, 220), 6));
          p.setBrush(Qt::white);
          p.drawPath(cloud);
          Face(p, {170, 140}, 1.1);
        },
        true);
  });
  Add(out, "Cute", "cat", [] {
    return Paint(
        256, 240,
        [](QPainter& p) {
          p.setBrush(kOrange.lighter(115));
          // The ears are drawn before the head, so the head covers their bases.
          p.drawPolygon(QPolygonF({QPointF(40, 110), QPointF(52, 14), QPointF(116, 60)}));
          p.drawPolygon(QPolygonF({QPointF(216, 110), QPointF(204, 14), QPointF(140, 60)}));
          p.drawEllipse(QPointF(128, 136), 104, 90);
          p.setBrush(kPink.lighter(130));
          p.drawPolygon(QPolygonF({QPointF(58, 80), QPointF(62, 36), QPointF(96, 62)}));
          p.drawPolygon(QPolygonF({QPointF(198, 80), QPointF(194, 36), QPointF(160, 62)}));
          Face(p, {128, 140}, 1.2);
          p.setPen(RoundPen(kInk, 3));
          // Two whiskers per side, 12 px apart at the cheek and 24 px apart at the tip, so they
          // fan outward.
          for (const int dy : {-6, 6}) {
            p.drawLine(QPointF(60, 150 + dy), QPointF(12, 144 + dy * 2));
            p.drawLine(QPointF(196, 150 + dy), QPointF(244, 144 + dy * 2));
          }
        },
        true);
  });
  Add(out, "Cute", "paw-print", [] {
    return Paint(240, 256, [](QPainter& p) {
      p.setPen(RoundPen(QColor(255, 255, 255, 230), 8));
      p.setBrush(kBrown);
      p.drawEllipse(QPointF(120, 170), 62, 54);
      p.drawEllipse(QPointF(42, 108), 26, 32);
      p.drawEllipse(QPointF(92, 62), 26, 34);
      p.drawEllipse(QPointF(148, 62), 26, 34);
      p.drawEllipse(QPointF(198, 108), 26, 32);
    });
  });
  Add(out, "Cute", "smiling-star", [] {
    return Paint(
        256, 256,
        [](QPainter& p) {
          p.setPen(RoundPen(QColor(230, 150, 0), 8));
          p.setBrush(kGold);
          p.drawPath(Star({128, 138}, 118, 58, 5));
          Face(p, {128, 140}, 1.0);
        },
        true);
  });
  Add(out, "Cute", "bear", [] {
    return Paint(
        256, 240,
        [](QPainter& p) {
          p.setBrush(kBrown);
          p.drawEllipse(QPointF(56, 54), 40, 40);
          p.drawEllipse(QPointF(200, 54), 40, 40);
          // The head goes over the outer ears, and the inner ears are drawn after it, so they stay
          // on top.
          p.drawEllipse(QPointF(128, 132), 104, 96);
          p.setBrush(QColor(215, 180, 150));
          p.drawEllipse(QPointF(56, 54), 22, 22);
          p.drawEllipse(QPointF(200, 54), 22, 22);
          p.drawEllipse(QPointF(128, 162), 46, 36);
          p.setBrush(kInk);
          p.drawEllipse(QPointF(128, 146), 16, 11);
          p.drawEllipse(QPointF(92, 112), 9, 11);
          p.drawEllipse(QPointF(164, 112), 9, 11);
          p.setPen(RoundPen(kInk, 5));
          p.setBrush(Qt::NoBrush);
          // The mouth uses the same 200-to-340-degree smile arc as Face.
          p.drawArc(QRectF(108, 150, 40, 28), 200 * 16, 140 * 16);
        },
        true);
  });
  Add(out, "Cute", "chick", [] {
    return Paint(
        240, 256,
        [](QPainter& p) {
          p.setBrush(QColor(255, 214, 64));
          p.drawEllipse(QPointF(120, 160), 92, 86);
          p.drawEllipse(QPointF(120, 84), 62, 58);
          p.setBrush(kOrange);
          p.drawPolygon(QPolygonF({QPointF(108, 96), QPointF(132, 96), QPointF(120, 114)}));
          p.drawRect(QRectF(84, 240, 20, 12));
          p.drawRect(QRectF(136, 240, 20, 12));
          p.setBrush(kInk);
          p.drawEllipse(QPointF(98, 78), 8, 10);
          p.drawEllipse(QPointF(142, 78), 8, 10);
          p.setBrush(QColor(255, 190, 40));
          // The wings are drawn last, so they sit on top of the body.
          p.drawEllipse(QPointF(60, 160), 24, 44);
          p.drawEllipse(QPointF(180, 160), 24, 44);
        },
        true);
  });
  Add(out, "Cute", "ladybug", [] {
    return Paint(
        256, 256,
        [](QPainter& p) {
          p.setBrush(kInk);
          p.drawEllipse(QPointF(128, 62), 46, 40);
          p.setPen(RoundPen(kInk, 5));
          p.drawLine(QPointF(110, 30), QPointF(90, 6));
          p.drawLine(QPointF(146, 30), QPointF(166, 6));
          p.setPen(Qt::NoPen);
          p.setBrush(kRed);
          // The body covers the lower part of the head drawn before it, leaving only its top
          // showing.
          p.drawEllipse(QPointF(128, 150), 100, 96);
          p.setPen(RoundPen(kInk, 5));
          // The centre line is drawn after the body and starts at y 56, so it also crosses the
          // visible part of the head.
          p.drawLine(QPointF(128, 56), QPointF(128, 246));
          p.setPen(Qt::NoPen);
          p.setBrush(kInk);
          for (const QPointF s : {QPointF(84, 110), QPointF(172, 110), QPointF(70, 170), QPointF(186, 170),
                                  QPointF(100, 214), QPointF(156, 214)}) {
            p.drawEllipse(s, 15, 15);
          }
          // The eyes are drawn last, so they sit on top of the head and the body's upper edge.
          p.setBrush(Qt::white);
          p.drawEllipse(QPointF(112, 50), 7, 7);
          p.drawEllipse(QPointF(144, 50), 7, 7);
        },
        true);
  });
}

// ---- Life ----

void AddLife(std::vector<CollectionPicture>& out) {
  Add(out, "Life", "leaf", [] {
    return Paint(
        256, 256,
        [](QPainter& p) {
          QPainterPath leaf(QPointF(40, 220));
          leaf.cubicTo(QPointF(20, 100), QPointF(120, 20), QPointF(230, 26));
          // The second curve returns to the start point (40, 220), closing the leaf outline.
          leaf.cubicTo(QPointF(236, 140), QPointF(150, 240), QPointF(40, 220));
          QLinearGradient g(40, 220, 230, 26);
          g.setColorAt(0, kGreen.darker(115));
          g.setColorAt(1, QColor(130, 200, 80));
          p.setBrush(g);
          p.drawPath(leaf);
          p.setPen(RoundPen(QColor(230, 255, 200), 5));
          p.drawLine(QPointF(40, 220), QPointF(200, 56));
          for (int i = 1; i <= 4; ++i) {
            // Vein bases step 32 right and 33 up, following the midrib from (40, 220) toward (200,
            // 56).
            const QPointF base(40 + i * 32, 220 - i * 33);
            p.drawLine(base, base + QPointF(-10, -44));
            p.drawLine(base, base + QPointF(42, 10));
          }
          p.setPen(RoundPen(kGreen.darker(140), 8));
          p.drawLine(QPointF(40, 220), QPointF(16, 246));
        },
        true);
  });
  Add(out, "Life", "tree", [] {
    return Paint(
        256, 300,
        [](QPainter& p) {
          p.setBrush(kBrown);
          // The trunk is drawn first so the canopy ellipses cover its top.
          p.drawRect(QRectF(112, 180, 32, 110));
          p.setBrush(kGreen);
          for (const QPointF c : {QPointF(128, 90), QPointF(70, 140), QPointF(186, 140), QPointF(100, 60),
                                  QPointF(156, 60), QPointF(128, 150)}) {
            p.drawEllipse(c, 58, 54);
          }
          p.setBrush(kRed);
          for (const QPointF c :
               {QPointF(90, 120), QPointF(160, 96), QPointF(140, 170), QPointF(60, 160), QPointF(200, 150)}) {
            p.drawEllipse(c, 9, 9);
          }
        },
        true);
  });
  Add(out, "Life", "house", [] {
    return Paint(
        256, 256,
        [](QPainter& p) {
          p.setBrush(QColor(250, 235, 210));
          p.drawRect(QRectF(48, 110, 160, 130));
          p.setBrush(kRed.darker(110));
          p.drawPolygon(QPolygonF({QPointF(24, 120), QPointF(128, 24), QPointF(232, 120)}));
          // The chimney is drawn after the roof, in the roof's colour, so it reads as part of it.
          p.drawRect(QRectF(168, 44, 24, 50));
          p.setBrush(kBrown);
          p.drawRect(QRectF(112, 160, 40, 80));
          p.setBrush(kSky.lighter(120));
          p.drawRect(QRectF(64, 136, 34, 34));
          p.drawRect(QRectF(166, 136, 34, 34));
        },
        true);
  });
  Add(out, "Life", "coffee-cup", [] {
    return Paint(
        256, 256,
        [](QPainter& p) {
          p.setPen(RoundPen(QColor(180, 180, 180), 5));
          p.setBrush(Qt::NoBrush);
          for (const double x : {92.0, 128.0, 164.0}) {
            QPainterPath steam(QPointF(x, 90));
            steam.cubicTo(QPointF(x - 16, 70), QPointF(x + 16, 50), QPointF(x, 24));
            p.drawPath(steam);
          }
          p.setPen(RoundPen(Qt::white, 14));
          // The handle ring is stroked before the cup body, so the cup covers its inner half and
          // only the outer half shows.
          p.drawEllipse(QRectF(178, 120, 56, 60));
          p.setPen(Qt::NoPen);
          p.setBrush(Qt::white);
          QPainterPath cup(QPointF(50, 104));
          cup.lineTo(206, 104);
          cup.cubicTo(QPointF(206, 190), QPointF(180, 220), QPointF(128, 220));
          cup.cubicTo(QPointF(76, 220), QPointF(50, 190), QPointF(50, 104));
          p.drawPath(cup);
          p.setBrush(kBrown);
          p.drawEllipse(QRectF(58, 98, 140, 16));
          p.setBrush(QColor(235, 235, 235));
          // The saucer is drawn last, covering the cup's bottom from y 212 down to 220.
          p.drawEllipse(QRectF(24, 212, 208, 28));
        },
        true);
  });
  Add(out, "Life", "flower", [] {
    return Paint(
        256, 300,
        [](QPainter& p) {
          p.setPen(RoundPen(kGreen, 10));
          p.drawLine(QPointF(128, 140), QPointF(128, 290));
          p.setPen(Qt::NoPen);
          p.setBrush(kGreen);
          p.drawEllipse(QRectF(130, 200, 60, 26));
          p.setBrush(kPink);
          for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(128, 110);
            p.rotate(i * 45.0);
            // In each rotated frame the petal spans -96 to -20 above the centre; the 30-px centre
            // disc drawn afterwards covers the inner ends.
            p.drawEllipse(QRectF(-22, -96, 44, 76));
            p.restore();
          }
          p.setBrush(kGold);
          p.drawEllipse(QPointF(128, 110), 30, 30);
        },
        true);
  });
  Add(out, "Life", "umbrella", [] {
    return Paint(
        256, 280,
        [](QPainter& p) {
          QPainterPath canopy(QPointF(16, 130));
          canopy.arcTo(QRectF(16, 20, 224, 220), 180, -180);
          // Four scallops of 56 px each return from x = 240 to 184, 128, 72 and then 16, which is
          // the start point, closing the canopy; their control points at y 110 curve each one
          // upward.
          for (int i = 0; i < 4; ++i) canopy.quadTo(QPointF(212 - i * 56, 110), QPointF(184 - i * 56, 130));
          p.setBrush(kSky);
          p.drawPath(canopy);
          p.setPen(RoundPen(kInk, 8));
          p.setBrush(Qt::NoBrush);
          QPainterPath handle(QPointF(128, 126));
          handle.lineTo(128, 240);
          // The arc starts at 0 degrees, which is (128, 240), the line's end, and sweeps clockwise
          // through the bottom to (96, 240), forming the hook.
          handle.arcTo(QRectF(96, 220, 32, 40), 0, -180);
          p.drawPath(handle);
        },
        true);
  });
  Add(out, "Life", "mountains", [] {
    return Paint(
        320, 220,
        [](QPainter& p) {
          p.setBrush(kGold);
          p.drawEllipse(QPointF(240, 60), 34, 34);
          p.setBrush(QColor(96, 125, 139));
          p.drawPolygon(QPolygonF({QPointF(10, 210), QPointF(120, 50), QPointF(230, 210)}));
          p.setBrush(QColor(69, 90, 100));
          // The nearer mountain is drawn after the farther one so that it overlaps it.
          p.drawPolygon(QPolygonF({QPointF(130, 210), QPointF(220, 96), QPointF(310, 210)}));
          p.setBrush(Qt::white);
          // The snowcap starts at the back mountain's peak (120, 50), so it covers the tip
          // exactly.
          p.drawPolygon(QPolygonF({QPointF(120, 50), QPointF(150, 94), QPointF(132, 86), QPointF(118, 100),
                                   QPointF(104, 84), QPointF(90, 94)}));
        },
        true);
  });
  Add(out, "Life", "bicycle", [] {
    return Paint(320, 220, [](QPainter& p) {
      p.setPen(RoundPen(kInk, 9));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(76, 150), 56, 56);
      p.drawEllipse(QPointF(244, 150), 56, 56);
      p.setPen(RoundPen(kRed, 9));
      // The frame runs from the rear hub to the pedal point, up to the head, back to the seat top
      // and down to the rear hub again, forming two triangles.
      p.drawPolyline(QPolygonF(
          {QPointF(76, 150), QPointF(140, 150), QPointF(210, 78), QPointF(120, 78), QPointF(76, 150)}));
      p.drawLine(QPointF(140, 150), QPointF(110, 56));
      p.drawLine(QPointF(210, 78), QPointF(244, 150));
      p.drawLine(QPointF(210, 78), QPointF(200, 40));
      p.setPen(RoundPen(kInk, 10));
      p.drawLine(QPointF(92, 54), QPointF(128, 54));
      p.drawLine(QPointF(188, 40), QPointF(222, 34));
    });
  });
}

}  // namespace

void AddMotifs(std::vector<CollectionPicture>& out) {
  // The categories run in this order, and each appends to out without clearing it, so the entries
  // come out in this order after any already in the list.
  AddLove(out);
  AddFestival(out);
  AddIcons(out);
  AddFeature(out);
  AddDigital(out);
  AddCute(out);
  AddLife(out);
}
