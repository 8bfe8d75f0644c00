// The animated pictures of the collection (GIF). A GIF pixel is either opaque or transparent, so
// these are drawn without soft shadows or see-through colours; fades are shades instead.

#include "ArtKit.h"
#include "Collection.h"

#include <QPainter>
#include <QPen>

#include <cmath>
#include <numbers>

using namespace ArtKit;

namespace {

constexpr double kPi = std::numbers::pi;

QPen RoundPen(const QColor& c, double width) {
  return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// count frames of w x h, frame i drawn by draw(painter, i) and shown for delayCs(i).
template <typename Draw, typename Delay>
std::vector<GifFrame> Frames(int count, int w, int h, Draw draw, Delay delayCs) {
  std::vector<GifFrame> frames;
  for (int i = 0; i < count; ++i) {
    QImage image = Canvas(w, h);
    {
      QPainter p(&image);
      Prepare(p);
      draw(p, i);
    }
    frames.push_back({image, delayCs(i)});
  }
  return frames;
}

void Add(std::vector<CollectionPicture>& out, const char* name,
         std::function<std::vector<GifFrame>()> frames) {
  out.push_back({QStringLiteral("Animated"),
                 QString::fromLatin1(name) + QStringLiteral(".gif"),
                 {},
                 std::move(frames)});
}

void OutlinedText(QPainter& p, const QString& text, const QRectF& box, const QColor& fill,
                  const QColor& edge) {
  const QPainterPath path = FitInto(TextPath(text, SansBold()), box);
  p.setPen(RoundPen(edge, 6));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(path);
}

}  // namespace

void AddAnimations(std::vector<CollectionPicture>& out) {
  // The recording light: on longer than off.
  Add(out, "rec-blink", [] {
    return Frames(
        2, 300, 120,
        [](QPainter& p, int i) {
          if (i == 0) {
            p.setPen(RoundPen(Qt::white, 5));
            p.setBrush(QColor(230, 30, 30));
            p.drawEllipse(QPointF(60, 60), 34, 34);
          }
          OutlinedText(p, QStringLiteral("REC"), QRectF(112, 28, 170, 64), Qt::white, QColor(30, 30, 30));
        },
        [](int i) { return i == 0 ? 60 : 40; });
  });
  // A five-pointed star turning through one point period (72 degrees), so the loop is seamless.
  Add(out, "spinning-star", [] {
    return Frames(
        12, 200, 200,
        [](QPainter& p, int i) {
          p.setPen(RoundPen(QColor(150, 100, 0), 5));
          p.setBrush(QColor(245, 190, 40));
          p.drawPath(Star({100, 100}, 92, 38, 5, i * 6.0));
        },
        [](int) { return 8; });
  });
  Add(out, "beating-heart", [] {
    return Frames(
        8, 220, 200,
        [](QPainter& p, int i) {
          const double beat = 1.0 + 0.12 * std::sin(i * 2 * kPi / 8);
          const double w = 170 * beat, h = 158 * beat;
          p.setPen(RoundPen(Qt::white, 5));
          p.setBrush(QColor(208, 32, 48));
          p.drawPath(Heart(QRectF(110 - w / 2, 100 - h / 2, w, h)));
        },
        [](int) { return 10; });
  });
  // "SAMPLE" running right to left through a box; the strip repeats after one word.
  Add(out, "sample-marquee", [] {
    return Frames(
        16, 360, 90,
        [](QPainter& p, int i) {
          p.setPen(RoundPen(QColor(196, 22, 42), 6));
          p.setBrush(Qt::white);
          p.drawRoundedRect(QRectF(4, 4, 352, 82), 12, 12);
          p.setClipRect(QRectF(12, 10, 336, 70));
          const double period = 240;
          const QPainterPath word =
              FitInto(TextPath(QStringLiteral("SAMPLE"), SansBold()), QRectF(0, 20, 200, 50));
          p.setPen(Qt::NoPen);
          p.setBrush(QColor(196, 22, 42));
          for (int k = -1; k < 3; ++k) p.drawPath(word.translated(k * period - i * period / 16 + 20, 0));
        },
        [](int) { return 6; });
  });
  // Twelve dots around a ring, the bright one moving round; the trail is darker shades.
  Add(out, "loading-spinner", [] {
    return Frames(
        12, 160, 160,
        [](QPainter& p, int i) {
          for (int d = 0; d < 12; ++d) {
            const int age = (i - d + 12) % 12;  // 0 = the leading dot
            const int shade = 40 + std::max(0, 200 - age * 30);
            p.setBrush(QColor(shade / 3, shade * 2 / 3, shade));
            const double a = d * kPi / 6;
            p.drawEllipse(QPointF(80 + 58 * std::sin(a), 80 - 58 * std::cos(a)), 12 - age * 0.5,
                          12 - age * 0.5);
          }
        },
        [](int) { return 5; });
  });
  Add(out, "twinkle", [] {
    return Frames(
        6, 240, 200,
        [](QPainter& p, int i) {
          const struct {
            QPointF c;
            double size;
            int phase;
          } sparkles[] = {{{70, 80}, 56, 0}, {{170, 60}, 40, 2}, {{150, 150}, 48, 4}};
          for (const auto& s : sparkles) {
            const double k = 0.35 + 0.65 * (0.5 + 0.5 * std::cos((i + s.phase) * 2 * kPi / 6));
            p.setBrush(QColor(255, 220, 90));
            p.drawPath(Star(s.c, s.size * k, s.size * k * 0.22, 4, 0));
            p.setBrush(Qt::white);
            p.drawEllipse(s.c, 5 * k, 5 * k);
          }
        },
        [](int) { return 12; });
  });
  Add(out, "bouncing-arrow", [] {
    return Frames(
        8, 160, 220,
        [](QPainter& p, int i) {
          const double lift = 36 * std::abs(std::sin(i * kPi / 8));
          p.setPen(RoundPen(Qt::white, 5));
          p.setBrush(QColor(245, 124, 0));
          p.drawPath(Arrow({80, 20 + 36 - lift}, {80, 200 - lift}, 44, 120, 80));
        },
        [](int) { return 7; });
  });
  // A turning starburst with a fixed word; it rests on the first frame before each turn.
  Add(out, "new-burst-spin", [] {
    return Frames(
        10, 220, 220,
        [](QPainter& p, int i) {
          p.setBrush(QColor(208, 32, 48));
          p.drawPath(Star({110, 110}, 104, 82, 18, i * 2.0));
          p.setBrush(QColor(240, 180, 30));
          p.drawPath(Star({110, 110}, 88, 70, 18, 10 + i * 2.0));
          p.setBrush(Qt::white);
          p.drawPath(FitInto(TextPath(QStringLiteral("NEW"), SansBold()), QRectF(58, 86, 104, 48)));
        },
        [](int i) { return i == 0 ? 50 : 8; });
  });
  // Flakes falling through the picture; each wraps round to the top, a whole fall per loop.
  Add(out, "snowfall", [] {
    return Frames(
        10, 240, 240,
        [](QPainter& p, int i) {
          Random random(2024);
          for (int f = 0; f < 18; ++f) {
            const double x = random.Range(16, 224), y0 = random.Range(0, 240), r = random.Range(4, 10);
            const double y = std::fmod(y0 + i * 24.0, 240.0);
            p.setPen(RoundPen(QColor(120, 170, 230), 2));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(x, y), r, r);
          }
        },
        [](int) { return 10; });
  });
}
