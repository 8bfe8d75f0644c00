/*
 * Paints the time line in one pass: a black background, ruler units 50 pixels wide starting just
 * before the visible part, black margins with border lines at both ends, the red play-head with
 * its two-tone grip, and diamond key markers with the selected one in white. All drawing is
 * clipped to the given rectangle, and the painter's settings are restored afterwards.
 */
#include "editors/TimeLinePainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPolygon>

#include <algorithm>

namespace {

// Ruler greens from dim to bright, and the grey outline of the grip and the markers.
const QColor kDim(0, 70, 0);
const QColor kMid(0, 100, 0);
const QColor kBright(0, 200, 0);
const QColor kOutline(180, 180, 180);

// A vertical line from y0 up to, not including, y1.
void VLine(QPainter& p, int x, int y0, int y1, const QColor& c) {
  p.fillRect(x, y0, 1, y1 - y0, c);
}

// A horizontal line from x0 up to, not including, x1.
void HLine(QPainter& p, int x0, int x1, int y, const QColor& c) {
  p.fillRect(x0, y, x1 - x0, 1, c);
}

QFont RulerFont() {
  QFont f(QStringLiteral("Sans Serif"));
  f.setPixelSize(10);
  return f;
}

void PaintRulerUnit(QPainter& p, const QFontMetrics& fm, int c, int unit) {
  // One unit spans 50 pixels: fine ticks every 5 pixels in the top 13 rows, a triple rule at rows
  // 13 to 15, a long tick at the unit's start, a medium one at its middle and short ones at the
  // other multiples of 5 around row 46.
  for (int t = 0; t < 50; t += 5) VLine(p, c + t, 0, 13, kDim);
  HLine(p, c, c + 50, 13, kDim);
  HLine(p, c, c + 50, 15, kMid);
  HLine(p, c, c + 50, 14, kBright);
  HLine(p, c, c + 50, 46, kMid);
  VLine(p, c, 31, 61, kMid);
  VLine(p, c + 25, 36, 56, kMid);
  for (int t = 5; t < 50; t += 5)
    if (t != 25) VLine(p, c + t, 41, 51, kMid);
  const QString text = QString::number(unit);
  // Unit 0 starts at its tick instead of centring on it, so its label does not reach left of the
  // origin.
  const int x = unit == 0 ? c : c - fm.horizontalAdvance(text) / 2;
  p.drawText(x, 18 + fm.ascent(), text);
}

}  // namespace

void PaintTimeLine(QPainter& p, const TimeLinePicture& pic, int scrollPos, int height, const QRect& clip) {
  p.fillRect(clip, Qt::black);
  if (!pic.Painted) return;
  const int w = pic.Width;
  p.save();
  p.setClipRect(clip);
  p.setRenderHint(QPainter::Antialiasing, false);

  // The ruler, from one unit before the view to past its right edge.
  const QFont font = RulerFont();
  p.setFont(font);
  p.setPen(kBright);
  const QFontMetrics fm(font);
  // The earlier of the two starting units, so a clip left of the scroll position still gets its
  // ruler.
  const int first = std::min(FirstRulerUnit(scrollPos), FirstRulerUnit(std::max(0, clip.left())));
  const int origin = kTimeLineMargin + 50 * first;
  // At least 23 units, or enough to pass the clip's right edge: with origin 10 and clip.right()
  // 2010 this is (2010 - 10) / 50 + 2 = 42.
  const int units = std::max(23, (clip.right() - origin) / 50 + 2);
  for (int i = 0; i < units; ++i) PaintRulerUnit(p, fm, origin + 50 * i, first + i);

  // The margins are painted after the ruler so they cover its ends.
  p.fillRect(0, 0, kTimeLineMargin, height, Qt::black);
  p.fillRect(w - kTimeLineMargin, 0, kTimeLineMargin, height, Qt::black);
  VLine(p, kTimeLineMargin, 0, height, kMid);
  VLine(p, w - kTimeLineMargin - 1, 0, height, kMid);

  // Play-head and grip.
  const int x = pic.PlayheadX;
  VLine(p, x, pic.PlayheadTop, height, QColor(255, 0, 0));
  p.setPen(kOutline);
  p.setBrush(Qt::black);
  p.drawPolygon(QPolygon({QPoint(x, 3), QPoint(x + 5, 0), QPoint(x, 13)}));
  p.setBrush(QColor(100, 100, 100));
  p.drawPolygon(QPolygon({QPoint(x, 3), QPoint(x - 5, 0), QPoint(x, 13)}));

  // Key markers that reach into the clip.
  for (std::size_t i = 0; i < pic.MarkerX.size(); ++i) {
    const int kx = pic.MarkerX[i];
    // The diamond spans kx + 2 to kx + 18, so a marker is skipped only when it lies wholly outside
    // the clip.
    if (kx + 18 < clip.left() || kx + 2 > clip.right()) continue;
    p.setBrush(static_cast<int>(i) == pic.SelectedMarker ? QColor(255, 255, 255) : QColor(0, 255, 0));
    p.drawPolygon(
        QPolygon({QPoint(kx + 10, 38), QPoint(kx + 18, 46), QPoint(kx + 10, 54), QPoint(kx + 2, 46)}));
  }
  p.restore();
}
