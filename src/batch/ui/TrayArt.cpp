/*
 * Draws the progress pictures on transparent images: a disc in the window colour, a ring track, an
 * accent arc for k tenths, and in the middle the percentage or, below 32 logical pixels, the mark.
 * ProgressIcon collects six sizes into one icon.
 */
#include "batch/ui/TrayArt.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/ui/widgets/Skin.h"

namespace TrayArt {

QImage ProgressPicture(int k, int size, qreal dpr) {
  k = std::clamp(k, 0, kPictureCount - 1);
  // Device pixels: size 16 at ratio 1.5 gives 24.
  const int px = qMax(1, qRound(size * dpr));
  QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // The ring is 14 % of the size but at least 2: 2.24 at 16, 6.72 at 48.
  const qreal ring = qMax<qreal>(2.0, s * 0.14);
  const QRectF outer(ring / 2, ring / 2, s - ring, s - ring);

  // The dark disc, the empty ring and the filled part (clockwise from the top).
  p.setPen(Qt::NoPen);
  p.setBrush(Skin::WindowColor());
  p.drawEllipse(QRectF(0, 0, s, s));
  p.setBrush(Qt::NoBrush);
  QPen track(Skin::EdgeColor(), ring);
  track.setCapStyle(Qt::FlatCap);
  p.setPen(track);
  p.drawEllipse(outer);
  if (k > 0) {
    QPen fill(Skin::AccentColor(), ring);
    fill.setCapStyle(k == kPictureCount - 1 ? Qt::FlatCap : Qt::RoundCap);
    p.setPen(fill);
    // Angles are in 16ths of a degree: start at the top (90°), a negative span runs clockwise, 36°
    // per step, so k = 5 covers 180°.
    p.drawArc(outer, 90 * 16, -k * 36 * 16);
  }

  // Inside: the figure where it is legible, the mark otherwise.
  const QRectF inner = outer.adjusted(ring, ring, -ring, -ring);
  if (s >= 32) {
    QFont f(QStringLiteral("DejaVu Sans"));
    // "100" gets a smaller font than the two-digit figures so its three digits fit.
    f.setPixelSize(qMax(6, qRound(inner.height() * (k == 10 ? 0.36 : 0.46))));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Skin::TextColor());
    p.drawText(inner, Qt::AlignCenter, k == 10 ? QStringLiteral("100") : QString::number(k * 10));
  } else {
    Skin::PaintMark(p, inner);
  }
  return img;
}

QIcon ProgressIcon(int k) {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(ProgressPicture(k, size)));
  return icon;
}

}  // namespace TrayArt
