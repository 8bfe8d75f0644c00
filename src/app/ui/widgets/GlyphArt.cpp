/*
 * Draws the button pictures by code. Strip renders one image holding every GlyphFrame side by
 * side, calling PaintFrame for each frame. PaintFrame takes its colours from LookOf, draws the
 * outline for the face's Kind, then lays out the icon and caption inside it and hands the icon to
 * PaintIcon. PaintIcon draws each Icon in a 24 x 24 design space scaled to its box, with the small
 * path helpers. Art wraps Strip in a function that TGlyphButton calls with the size and pixel
 * ratio it needs, and Dress installs that art plus the accessible name and hint on a button.
 */
#include "app/ui/widgets/GlyphArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/ui/widgets/Skin.h"

namespace GlyphArt {

namespace {

// The colours of one frame.
struct FrameLook {
  // top and bottom are the ends of the body's vertical gradient, edge is its outline and ink is
  // the colour of icon and caption.
  QColor top, bottom, edge, ink;
  qreal offset = 0;  // pressed pictures sink by one pixel
};

// Disabled, and any value the switch does not list, falls through to the grey look after it.
// accented changes only the ink, while the Hover and Pressed edges take the accent whether
// accented or not.
FrameLook LookOf(GlyphFrame frame, bool accented) {
  const QColor accent = Skin::AccentColor();
  switch (frame) {
    case GlyphFrame::Normal:
      return {QColor(0x3d, 0x45, 0x52), QColor(0x2b, 0x31, 0x3a), QColor(0x4d, 0x56, 0x64),
              accented ? accent : QColor(0xd6, 0xdc, 0xe5)};
    case GlyphFrame::Hover:
      return {QColor(0x4a, 0x55, 0x66), QColor(0x35, 0x3d, 0x4a), accent,
              accented ? accent.lighter(125) : QColor(0xff, 0xff, 0xff)};
    case GlyphFrame::Pressed:
      return {QColor(0x23, 0x28, 0x2f), QColor(0x2f, 0x36, 0x40), accent.darker(120),
              accented ? accent : QColor(0xe9, 0xed, 0xf2), 1.0};
    case GlyphFrame::Disabled:
      break;
  }
  return {QColor(0x2c, 0x30, 0x37), QColor(0x28, 0x2c, 0x33), QColor(0x38, 0x3e, 0x47),
          QColor(0x62, 0x69, 0x74)};
}

// The pixel size is rounded to the nearest whole pixel and never goes below 8, so 11.63 becomes 12
// and 5 becomes 8.
QFont CaptionFont(qreal pixelSize) {
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(std::max(8, static_cast<int>(std::lround(pixelSize))));
  f.setBold(true);
  return f;
}

// The body is inset by half a pixel so the 1 px outline lands on pixel centres. The painter state
// is saved and restored so the frames of one strip do not pass pens, fonts or the pressed offset
// to each other.
void PaintFrame(QPainter& p, const Face& face, const QRectF& r, GlyphFrame frame) {
  const FrameLook look = LookOf(frame, face.accented);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF body = r.adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient g(body.topLeft(), body.bottomLeft());
  g.setColorAt(0, look.top);
  g.setColorAt(1, look.bottom);
  p.setPen(QPen(look.edge, 1));
  p.setBrush(g);
  // side, the shorter edge of r, sizes the circle, the corner radii and the Round and Knob
  // contents. Tile and Bar get radius side / 4 capped at 6, e.g. 6 for a 40 px tall bar and 4 for
  // a 16 px one.
  const qreal side = std::min(r.width(), r.height());
  switch (face.kind) {
    case Kind::Round:
      p.drawEllipse(
          QRectF(r.center().x() - side / 2 + 0.5, r.center().y() - side / 2 + 0.5, side - 1, side - 1));
      break;
    case Kind::Knob:
      p.drawRoundedRect(body, side / 3, side / 3);
      break;
    default:
      p.drawRoundedRect(body, std::min(6.0, side / 4), std::min(6.0, side / 4));
      break;
  }
  // A thin light line along the top edge, except when pressed.
  if (frame == GlyphFrame::Normal || frame == GlyphFrame::Hover) {
    p.setPen(QPen(QColor(255, 255, 255, frame == GlyphFrame::Hover ? 40 : 24), 1));
    // Only Tile and Bar get the line, inset 5 px from each side; Round and Knob frames skip it.
    if (face.kind == Kind::Tile || face.kind == Kind::Bar)
      p.drawLine(QPointF(body.left() + 5, body.top() + 1.5), QPointF(body.right() - 5, body.top() + 1.5));
  }
  // Everything drawn after this shifts down by look.offset, so in the pressed frame the icon and
  // caption move while the body stays put.
  p.translate(0, look.offset);
  const QRectF in = body.adjusted(3, 3, -3, -3);
  switch (face.kind) {
    case Kind::Tile: {
      const bool captioned = !face.caption.isEmpty();
      // For a 64 x 64 tile, in is 57 x 57, capH is max(11, 13.68) = 13.68, and iconSide is min(57,
      // 43.32) * 0.78 = 33.79. The icon sits 4.77 px below in's top, centred in the space above
      // the caption.
      const qreal capH = captioned ? std::max(11.0, in.height() * 0.24) : 0;
      const qreal iconSide = std::min(in.width(), in.height() - capH) * 0.78;
      const QRectF iconBox(in.center().x() - iconSide / 2, in.top() + (in.height() - capH - iconSide) / 2,
                           iconSide, iconSide);
      PaintIcon(p, face.icon, iconBox, look.ink);
      if (captioned) {
        p.setFont(CaptionFont(std::min(12.0, capH * 0.85)));
        // On an enabled accented tile the caption uses a fixed light colour instead of the accent
        // ink, so only the icon is tinted.
        p.setPen(face.accented && frame != GlyphFrame::Disabled ? QColor(0xee, 0xf2, 0xf6) : look.ink);
        p.drawText(QRectF(in.left(), in.bottom() - capH - 1, in.width(), capH), Qt::AlignCenter,
                   face.caption);
      }
      break;
    }
    case Kind::Bar: {
      // The icon is 80 % of the inner height, or zero for Icon::None, and the caption is measured
      // so that icon, gap and text are centred as one group. With in 20 px high and 60 px of text,
      // the icon is 16, the font is 12 px, the total is 81 and the group starts 40.5 px left of
      // the centre.
      const qreal iconSide = face.icon == Icon::None ? 0 : in.height() * 0.8;
      QRectF iconBox(in.left() + 4, in.center().y() - iconSide / 2, iconSide, iconSide);
      p.setFont(CaptionFont(std::min(12.0, in.height() * 0.6)));
      const QFontMetricsF fm(p.font());
      const qreal textW = fm.horizontalAdvance(face.caption);
      // The 5 px gap appears only when both an icon and a caption are present.
      const qreal gap = iconSide > 0 && !face.caption.isEmpty() ? 5 : 0;
      const qreal total = iconSide + gap + textW;
      iconBox.moveLeft(in.center().x() - total / 2);
      PaintIcon(p, face.icon, iconBox, look.ink);
      p.setPen(look.ink);
      p.drawText(QRectF(iconBox.right() + gap, in.top(), textW + 2, in.height()),
                 Qt::AlignVCenter | Qt::AlignLeft, face.caption);
      break;
    }
    case Kind::Round: {
      // Round gives the icon half the shorter side and centres it on r, not on the inset box.
      const qreal iconSide = side * 0.5;
      PaintIcon(p, face.icon,
                QRectF(r.center().x() - iconSide / 2, r.center().y() - iconSide / 2, iconSide, iconSide),
                look.ink);
      break;
    }
    case Kind::Knob: {
      p.setPen(QPen(look.ink, 1.2));
      const qreal cx = r.center().x();
      for (int i = -1; i <= 1; ++i)
        p.drawLine(QPointF(cx + i * 3, r.top() + side * 0.3), QPointF(cx + i * 3, r.bottom() - side * 0.3));
      break;
    }
  }
  p.restore();
}

// Helpers that draw in the 24 x 24 design space.
QPainterPath RoundRect(qreal x, qreal y, qreal w, qreal h, qreal rad) {
  QPainterPath path;
  path.addRoundedRect(QRectF(x, y, w, h), rad, rad);
  return path;
}

// Draws a page with a folded top-right corner: the outline cuts the corner from (13.5, 2.5) to
// (18.5, 7.5), and the two lines after it draw the fold.
void Document(QPainter& p) {
  QPainterPath doc;
  doc.moveTo(5, 2.5);
  doc.lineTo(13.5, 2.5);
  doc.lineTo(18.5, 7.5);
  doc.lineTo(18.5, 21.5);
  doc.lineTo(5, 21.5);
  doc.closeSubpath();
  p.drawPath(doc);
  p.drawLine(QPointF(13.5, 2.5), QPointF(13.5, 7.5));
  p.drawLine(QPointF(13.5, 7.5), QPointF(18.5, 7.5));
  // A film frame on the page.
  p.drawRect(QRectF(8, 10.5, 7, 5));
}

// Draws a filled circle of radius 5.2 at (18, 18), over the lower right of the page, carrying a
// dark minus; plus adds the vertical stroke. The caller's pen and brush are restored afterwards.
void Badge(QPainter& p, const QColor& color, bool plus) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(QPointF(18, 18), 5.2, 5.2);
  p.setPen(QPen(QColor(0x22, 0x26, 0x2d), 1.8, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(15.4, 18), QPointF(20.6, 18));
  if (plus) p.drawLine(QPointF(18, 15.4), QPointF(18, 20.6));
  p.restore();
}

// Builds the outline from teeth * 2 flat arcs that alternate between the outer and inner radius,
// each spanning 0.7 of a step of pi / teeth radians. The straight joins between neighbouring flats
// form the tooth flanks. With 8 teeth a step is 22.5 degrees and each flat covers 15.75 of them.
void Gear(QPainter& p, qreal cx, qreal cy, qreal outer, qreal inner, int teeth) {
  QPainterPath path;
  for (int i = 0; i < teeth * 2; ++i) {
    const qreal r = (i % 2 == 0) ? outer : inner;
    const qreal a0 = (i - 0.35) * M_PI / teeth;
    const qreal a1 = (i + 0.35) * M_PI / teeth;
    const QPointF p0(cx + r * std::cos(a0), cy + r * std::sin(a0));
    const QPointF p1(cx + r * std::cos(a1), cy + r * std::sin(a1));
    if (i == 0)
      path.moveTo(p0);
    else
      path.lineTo(p0);
    path.lineTo(p1);
  }
  path.closeSubpath();
  p.drawPath(path);
}

// Draws a four-point star: each quadratic curve runs between two tips at distance r with its
// control point at the centre, so the sides curve inward.
void Sparkle(QPainter& p, qreal cx, qreal cy, qreal r) {
  QPainterPath s;
  s.moveTo(cx, cy - r);
  s.quadTo(cx, cy, cx + r, cy);
  s.quadTo(cx, cy, cx, cy + r);
  s.quadTo(cx, cy, cx - r, cy);
  s.quadTo(cx, cy, cx, cy - r);
  p.drawPath(s);
}

// Draws the arc of the ellipse in box from startDeg over spanDeg degrees, counter-clockwise for
// positive spans as QPainterPath counts them, then a filled head at its end. Reset passes 110 and
// 280, so its head sits at 390, which is 30 degrees.
void ArcArrow(QPainter& p, const QRectF& box, qreal startDeg, qreal spanDeg, const QColor& color) {
  QPainterPath arc;
  arc.arcMoveTo(box, startDeg);
  arc.arcTo(box, startDeg, spanDeg);
  p.drawPath(arc);
  // Arrow head at the end of the arc, along its tangent.
  const qreal end = (startDeg + spanDeg) * M_PI / 180.0;
  const QPointF c = box.center();
  const qreal rx = box.width() / 2, ry = box.height() / 2;
  // Qt's arc angles grow upward on screen while y grows downward, hence the minus on the sine. The
  // tangent is the derivative of (cos, -sin), flipped for negative spans so the head points the
  // way the arc runs.
  const QPointF tip(c.x() + rx * std::cos(end), c.y() - ry * std::sin(end));
  const qreal dir = spanDeg > 0 ? 1 : -1;
  const QPointF tangent(-std::sin(end) * dir, -std::cos(end) * dir);
  const QPointF normal(-tangent.y(), tangent.x());
  QPainterPath head;
  // The head's tip lies 3.2 units ahead of the arc's end and its base 1.2 units behind, 6 units
  // wide, filled in the given colour without an outline.
  head.moveTo(tip + tangent * 3.2);
  head.lineTo(tip + normal * 3.0 - tangent * 1.2);
  head.lineTo(tip - normal * 3.0 - tangent * 1.2);
  head.closeSubpath();
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPath(head);
  p.restore();
}

}  // namespace

// Translating and scaling maps box onto the 24 x 24 design space, so all coordinates below are
// design units and the 1.8 stroke scales with the box. A box that is not square stretches the
// icon. An empty box or Icon::None paints nothing, and save and restore leave the caller's pen,
// brush and transform as they were.
void PaintIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& color) {
  if (icon == Icon::None || box.isEmpty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  p.scale(box.width() / 24.0, box.height() / 24.0);
  QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Filled shapes set this brush themselves; every other shape stays an outline because the brush
  // starts empty.
  const QBrush fill(color);
  switch (icon) {
    case Icon::None:
      break;
    case Icon::AddFiles:
      Document(p);
      Badge(p, color, true);
      break;
    case Icon::Remove:
      Document(p);
      Badge(p, color, false);
      break;
    case Icon::Clear: {
      p.drawLine(QPointF(4, 6), QPointF(20, 6));
      p.drawPath(RoundRect(9, 2.5, 6, 3.5, 1));
      QPainterPath can;
      can.moveTo(6, 6);
      can.lineTo(7.5, 21.5);
      can.lineTo(16.5, 21.5);
      can.lineTo(18, 6);
      p.drawPath(can);
      p.drawLine(QPointF(10, 10), QPointF(10.4, 18));
      p.drawLine(QPointF(14, 10), QPointF(13.6, 18));
      break;
    }
    case Icon::Play: {
      QPainterPath tri;
      tri.moveTo(7, 4);
      tri.lineTo(20, 12);
      tri.lineTo(7, 20);
      tri.closeSubpath();
      p.setBrush(fill);
      p.drawPath(tri);
      break;
    }
    case Icon::Pause:
      p.setBrush(fill);
      p.drawRoundedRect(QRectF(6, 4.5, 4, 15), 1, 1);
      p.drawRoundedRect(QRectF(14, 4.5, 4, 15), 1, 1);
      break;
    case Icon::Stop:
      p.setBrush(fill);
      p.drawRoundedRect(QRectF(5.5, 5.5, 13, 13), 1.5, 1.5);
      break;
    case Icon::Text: {
      QPainterPath t;
      t.moveTo(4, 6.5);
      t.lineTo(4, 3.5);
      t.lineTo(20, 3.5);
      t.lineTo(20, 6.5);
      p.drawPath(t);
      p.drawLine(QPointF(12, 3.5), QPointF(12, 20.5));
      p.drawLine(QPointF(8.5, 20.5), QPointF(15.5, 20.5));
      break;
    }
    case Icon::Image: {
      p.drawPath(RoundRect(2.5, 4.5, 19, 15, 2));
      QPainterPath hill;
      hill.moveTo(3.5, 17.5);
      hill.lineTo(9, 11);
      hill.lineTo(13, 15);
      hill.lineTo(16, 12);
      hill.lineTo(20.5, 17);
      p.drawPath(hill);
      p.setBrush(fill);
      p.drawEllipse(QPointF(16, 8.5), 1.6, 1.6);
      break;
    }
    case Icon::Shape: {
      p.drawRect(QRectF(3, 10, 10, 10));
      p.drawEllipse(QPointF(15, 9), 6, 6);
      break;
    }
    case Icon::Effect: {
      p.drawLine(QPointF(4, 20), QPointF(15, 9));
      p.setBrush(fill);
      Sparkle(p, 17.5, 5.5, 3.6);
      Sparkle(p, 8, 5, 2.2);
      Sparkle(p, 19.5, 15, 2.2);
      break;
    }
    case Icon::Run: {
      // A stamp: handle, neck and pad, over the line it prints.
      p.drawEllipse(QPointF(12, 5), 3.2, 3.2);
      p.drawLine(QPointF(12, 8.2), QPointF(12, 11));
      p.drawPath(RoundRect(4.5, 11, 15, 4.5, 1.2));
      p.drawLine(QPointF(6, 15.5), QPointF(18, 15.5));
      p.drawLine(QPointF(3.5, 20.5), QPointF(20.5, 20.5));
      break;
    }
    case Icon::Folder: {
      QPainterPath f;
      f.moveTo(2.5, 19.5);
      f.lineTo(2.5, 5);
      f.lineTo(9, 5);
      f.lineTo(11, 7.5);
      f.lineTo(21.5, 7.5);
      f.lineTo(21.5, 19.5);
      f.closeSubpath();
      p.drawPath(f);
      p.drawLine(QPointF(2.5, 10.5), QPointF(21.5, 10.5));
      break;
    }
    case Icon::Web:
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.drawEllipse(QPointF(12, 12), 4, 9);
      p.drawLine(QPointF(3, 12), QPointF(21, 12));
      p.drawLine(QPointF(12, 3), QPointF(12, 21));
      break;
    case Icon::Options:
      Gear(p, 12, 12, 9.5, 7, 8);
      p.drawEllipse(QPointF(12, 12), 3, 3);
      break;
    case Icon::Ok: {
      QPainterPath c;
      c.moveTo(4, 12.5);
      c.lineTo(9.5, 18);
      c.lineTo(20, 6);
      // The check and the cross use a heavier 2.4 stroke; the changed local pen only takes effect
      // after setPen.
      pen.setWidthF(2.4);
      p.setPen(pen);
      p.drawPath(c);
      break;
    }
    case Icon::Cancel:
      pen.setWidthF(2.4);
      p.setPen(pen);
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case Icon::Reset:
      ArcArrow(p, QRectF(4, 4, 16, 16), 110, 280, color);
      break;
    case Icon::Update:
      ArcArrow(p, QRectF(4, 4, 16, 16), 20, 150, color);
      ArcArrow(p, QRectF(4, 4, 16, 16), 200, 150, color);
      break;
    case Icon::Camera: {
      QPainterPath body;
      body.moveTo(2.5, 8);
      body.lineTo(7, 8);
      body.lineTo(9, 5);
      body.lineTo(15, 5);
      body.lineTo(17, 8);
      body.lineTo(21.5, 8);
      body.lineTo(21.5, 19.5);
      body.lineTo(2.5, 19.5);
      body.closeSubpath();
      p.drawPath(body);
      p.drawEllipse(QPointF(12, 13.5), 3.8, 3.8);
      break;
    }
    case Icon::DropDown: {
      QPainterPath tri;
      tri.moveTo(6, 9);
      tri.lineTo(18, 9);
      tri.lineTo(12, 16);
      tri.closeSubpath();
      p.setBrush(fill);
      p.drawPath(tri);
      break;
    }
    case Icon::Speaker:
    case Icon::Mute: {
      // Speaker and Mute share the filled cone. The brush is cleared again before the sound waves
      // or the cross so that those stay strokes.
      QPainterPath sp;
      sp.moveTo(3, 9);
      sp.lineTo(7, 9);
      sp.lineTo(12, 4.5);
      sp.lineTo(12, 19.5);
      sp.lineTo(7, 15);
      sp.lineTo(3, 15);
      sp.closeSubpath();
      p.setBrush(fill);
      p.drawPath(sp);
      p.setBrush(Qt::NoBrush);
      if (icon == Icon::Speaker) {
        QPainterPath w1, w2;
        // Draws two 100-degree arcs, from -50 to +50 degrees around the rightward direction, on a
        // small and a larger ellipse.
        w1.arcMoveTo(QRectF(10, 8, 8, 8), -50);
        w1.arcTo(QRectF(10, 8, 8, 8), -50, 100);
        w2.arcMoveTo(QRectF(8, 4, 14, 16), -50);
        w2.arcTo(QRectF(8, 4, 14, 16), -50, 100);
        p.drawPath(w1);
        p.drawPath(w2);
      } else {
        p.drawLine(QPointF(15, 9), QPointF(21, 15));
        p.drawLine(QPointF(21, 9), QPointF(15, 15));
      }
      break;
    }
    case Icon::Info:
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.drawLine(QPointF(12, 11), QPointF(12, 17));
      p.setBrush(fill);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(12, 7.5), 1.3, 1.3);
      break;
    case Icon::Back: {
      QPainterPath a;
      a.moveTo(10, 5);
      a.lineTo(3.5, 12);
      a.lineTo(10, 19);
      p.drawPath(a);
      p.drawLine(QPointF(4, 12), QPointF(20, 12));
      break;
    }
  }
  p.restore();
}

// Returns a null image for an empty frame size and treats a non-positive dpr as 1. Each frame gets
// ceil(width * ratio) device pixels. For example, a 40 x 30 frame at 1.5 gives 60-pixel frames, an
// image 60 * kGlyphFrameCount wide and 45 high, and a frameW of 40 logical pixels again.
QImage Strip(const Face& face, QSize frame, qreal dpr) {
  if (frame.isEmpty()) return {};
  const qreal ratio = dpr > 0 ? dpr : 1.0;
  QImage strip(static_cast<int>(std::ceil(frame.width() * ratio)) * kGlyphFrameCount,
               static_cast<int>(std::ceil(frame.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
  strip.setDevicePixelRatio(ratio);
  // The image is cleared to transparent first because round and rounded frames leave their corners
  // unpainted.
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  const qreal frameW = strip.width() / kGlyphFrameCount / ratio;
  for (int i = 0; i < kGlyphFrameCount; ++i)
    PaintFrame(p, face, QRectF(i * frameW, 0, frame.width(), frame.height()), static_cast<GlyphFrame>(i));
  return strip;
}

TGlyphButton::ArtFunction Art(const Face& face) {
  // The face is captured by value, so the function outlives the caller's Face and redraws the
  // strip for whatever size and ratio the button asks for.
  return [face](QSize frame, qreal dpr) { return Strip(face, frame, dpr); };
}

void Dress(TGlyphButton* button, const Face& face, const QString& hint) {
  button->SetArt(Art(face));
  // An empty caption or hint leaves the button's accessible name or hint as it was rather than
  // clearing it.
  if (!face.caption.isEmpty()) button->setAccessibleName(face.caption);
  if (!hint.isEmpty()) button->SetHint(hint);
}

}  // namespace GlyphArt
