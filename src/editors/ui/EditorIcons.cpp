/*
 * Draws the editors' button icons as vector paths on a 24 x 24 design square, so they are sharp at
 * any size and pixel ratio. PaintEditorIcon holds every drawing. DrawnIcon wraps it in a QIcon
 * engine that picks the ink from the icon mode, and MakeEditorButton paints it once into each
 * frame of a TGlyphButton strip. MakePlacementGrid builds the nine placement buttons with
 * MakeEditorButton and lays them out in a 3 x 3 grid.
 */
#include "editors/ui/EditorIcons.h"

#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/TGlyphButton.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Paints one icon into a 24 x 24 design square scaled to the requested rectangle.
class DrawnIcon : public QIconEngine {
 public:
  // Holds only the kind, so each size or mode Qt asks for is drawn fresh rather than scaled from a
  // stored bitmap.
  explicit DrawnIcon(EditorIconKind kind) : kind_(kind) {}

  // Disabled icons are grey and active or selected ones blue; any other mode, such as Normal, gets
  // the dark ink.
  void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    QColor ink = mode == QIcon::Disabled ? QColor(140, 140, 140) : QColor(30, 30, 30);
    if (mode == QIcon::Active || mode == QIcon::Selected) ink = QColor(0, 90, 200);
    PaintEditorIcon(*p, kind_, rect, ink);
  }

  // The pixmap starts transparent so only the icon's strokes and fills are opaque; it is then
  // painted through the same path as paint().
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }

  // Qt copies icon engines through clone(), so the copy carries the same kind.
  QIconEngine* clone() const override { return new DrawnIcon(kind_); }

 private:
  EditorIconKind kind_;
};

}  // namespace

// save and restore keep the caller's transform, pen, brush and font as they were. The scale maps
// design units to the box: an 18 x 18 box gives 0.75, so the 2-unit pen is drawn 1.5 pixels wide.
void PaintEditorIcon(QPainter& painter, EditorIconKind kind, const QRectF& box, const QColor& ink) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.topLeft());
  painter.scale(box.width() / 24.0, box.height() / 24.0);
  QPainter& p = painter;
  {
    const QPen pen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Makes a rhombus of half-diagonal r around c; when filled it is filled green first and then
    // outlined in the ink.
    auto diamond = [&](QPointF c, double r, bool filled) {
      QPainterPath d;
      d.moveTo(c.x(), c.y() - r);
      d.lineTo(c.x() + r, c.y());
      d.lineTo(c.x(), c.y() + r);
      d.lineTo(c.x() - r, c.y());
      d.closeSubpath();
      if (filled) p.fillPath(d, QColor(0, 170, 0));
      p.drawPath(d);
    };
    // Triangles are filled only, with no outline, so their edges do not thicken with the pen
    // width.
    auto triangle = [&](QPointF a, QPointF b, QPointF c) {
      QPainterPath t;
      t.moveTo(a);
      t.lineTo(b);
      t.lineTo(c);
      t.closeSubpath();
      p.fillPath(t, ink);
    };
    switch (kind) {
      case EditorIconKind::Play:
        triangle({7, 5}, {19, 12}, {7, 19});
        break;
      case EditorIconKind::Pause:
        p.fillRect(QRectF(6, 5, 4, 14), ink);
        p.fillRect(QRectF(14, 5, 4, 14), ink);
        break;
      case EditorIconKind::Stop:
        p.fillRect(QRectF(6, 6, 12, 12), ink);
        break;
      case EditorIconKind::AddKey:
        diamond({10, 12}, 6, true);
        p.drawLine(QPointF(19, 4), QPointF(19, 12));
        p.drawLine(QPointF(15, 8), QPointF(23, 8));
        break;
      case EditorIconKind::DeleteKey:
        diamond({10, 12}, 6, true);
        p.drawLine(QPointF(16, 5), QPointF(22, 11));
        p.drawLine(QPointF(22, 5), QPointF(16, 11));
        break;
      case EditorIconKind::PreviousKey:
        diamond({15, 12}, 6, true);
        triangle({2, 12}, {8, 7}, {8, 17});
        break;
      case EditorIconKind::NextKey:
        diamond({9, 12}, 6, true);
        triangle({22, 12}, {16, 7}, {16, 17});
        break;
      case EditorIconKind::Minutes:
      case EditorIconKind::Seconds: {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 12), QPointF(12, 6));
        if (kind == EditorIconKind::Minutes) {
          p.drawLine(QPointF(12, 12), QPointF(17, 12));
        } else {
          p.drawLine(QPointF(12, 12), QPointF(16, 16));
        }
        break;
      }
      case EditorIconKind::DeleteLayer:
        p.drawRect(QRectF(7, 8, 10, 12));
        p.drawLine(QPointF(5, 6), QPointF(19, 6));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        p.drawLine(QPointF(10, 11), QPointF(10, 17));
        p.drawLine(QPointF(14, 11), QPointF(14, 17));
        break;
      case EditorIconKind::MoveUp:
        triangle({12, 4}, {20, 13}, {4, 13});
        p.fillRect(QRectF(9, 13, 6, 7), ink);
        break;
      case EditorIconKind::MoveDown:
        triangle({12, 20}, {20, 11}, {4, 11});
        p.fillRect(QRectF(9, 4, 6, 7), ink);
        break;
      // Both shackles rise from (8, 11) over the same half-circle. The locked one comes back down
      // to the body at y 11; the unlocked one stops at y 8 and leaves a gap.
      case EditorIconKind::Unlocked:
      case EditorIconKind::Locked: {
        p.fillRect(QRectF(5, 11, 14, 10), ink);
        QPainterPath shackle;
        if (kind == EditorIconKind::Locked) {
          shackle.moveTo(8, 11);
          shackle.lineTo(8, 7);
          shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
          shackle.lineTo(16, 11);
        } else {
          shackle.moveTo(8, 11);
          shackle.lineTo(8, 7);
          shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
          shackle.lineTo(16, 8);
        }
        p.drawPath(shackle);
        break;
      }
      case EditorIconKind::Place:
        p.fillRect(QRectF(8, 8, 8, 8), ink);
        break;
      case EditorIconKind::PlaceCentre:
        p.drawEllipse(QPointF(12, 12), 5, 5);
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
      // The font size is in design units, so the letter scales with the box like the other shapes.
      case EditorIconKind::Font: {
        QFont f(QStringLiteral("Serif"));
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("A"));
        break;
      }
      case EditorIconKind::Undo:
      case EditorIconKind::Redo: {
        p.save();
        // Redo mirrors Undo about the square's vertical centre: x becomes 24 − x, so the arrow
        // head at x 3 to 10 lands at x 14 to 21.
        if (kind == EditorIconKind::Redo) {
          p.translate(24, 0);
          p.scale(-1, 1);
        }
        QPainterPath arc;
        arc.moveTo(7, 10);
        arc.cubicTo(QPointF(12, 5), QPointF(21, 7), QPointF(19, 17));
        p.drawPath(arc);
        triangle({3, 8}, {10, 5}, {9, 13});
        p.restore();
        break;
      }
      // The knob sets its own pen, and the final restore undoes that for the caller.
      case EditorIconKind::Knob: {
        QPainterPath k;
        k.addRoundedRect(QRectF(3, 2, 18, 20), 4, 4);
        p.fillPath(k, QColor(70, 110, 170));
        p.setPen(QPen(QColor(230, 230, 230), 2));
        p.drawLine(QPointF(12, 6), QPointF(12, 18));
        break;
      }
    }
  }
  painter.restore();
}

QIcon EditorIcon(EditorIconKind kind) {
  return QIcon(new DrawnIcon(kind));
}

void ShowPlayOrPause(QWidget* play, QWidget* pause, bool playing) {
  (playing ? play : pause)->hide();
  (playing ? pause : play)->show();
}

TGlyphButton* MakeEditorButton(EditorIconKind kind, const QString& hint, const QString& objectName,
                               QWidget* parent, QSize size) {
  auto* b = new TGlyphButton(parent);
  b->setObjectName(objectName);
  b->setFixedSize(size);
  // The program's button body for each of the four frames, with this icon in the frame's ink.
  b->SetArt([kind](QSize frame, qreal dpr) {
    QImage strip =
        GlyphArt::Strip(GlyphArt::Face{GlyphArt::Icon::None, {}, GlyphArt::Kind::Round}, frame, dpr);
    const QColor inks[kGlyphFrameCount] = {QColor(0xd6, 0xdc, 0xe5), QColor(0xff, 0xff, 0xff),
                                           QColor(0xe9, 0xed, 0xf2), QColor(0x62, 0x69, 0x74)};
    QPainter p(&strip);
    // The strip's width is in device pixels, so dividing by the pixel ratio gives one frame's
    // width in the frame's own units, the units the icon is placed in.
    const qreal frameW = strip.width() / kGlyphFrameCount / strip.devicePixelRatio();
    const qreal side = std::min(frame.width(), frame.height()) * 0.72;
    for (int i = 0; i < kGlyphFrameCount; ++i) {
      // The third frame's icon is moved one unit lower than the others.
      const QPointF centre(i * frameW + frame.width() / 2.0, frame.height() / 2.0 + (i == 2 ? 1 : 0));
      PaintEditorIcon(p, kind, QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), inks[i]);
    }
    return strip;
  });
  b->SetHint(hint);
  b->setAccessibleName(hint);
  return b;
}

QGridLayout* MakePlacementGrid(QWidget* parent, const QString& namePrefix, TGlyphButton* (&buttons)[9]) {
  // QT_TRANSLATE_NOOP only marks the names for translation; they are translated when each button
  // is made, under the same "EditorControls" context.
  static const char* const names[9] = {QT_TRANSLATE_NOOP("EditorControls", "top left"),
                                       QT_TRANSLATE_NOOP("EditorControls", "top centre"),
                                       QT_TRANSLATE_NOOP("EditorControls", "top right"),
                                       QT_TRANSLATE_NOOP("EditorControls", "middle left"),
                                       QT_TRANSLATE_NOOP("EditorControls", "centre"),
                                       QT_TRANSLATE_NOOP("EditorControls", "middle right"),
                                       QT_TRANSLATE_NOOP("EditorControls", "bottom left"),
                                       QT_TRANSLATE_NOOP("EditorControls", "bottom centre"),
                                       QT_TRANSLATE_NOOP("EditorControls", "bottom right")};
  auto* grid = new QGridLayout;
  grid->setSpacing(2);
  for (int i = 0; i < 9; ++i) {
    const QString place = QCoreApplication::translate("EditorControls", names[i]);
    // Index 4, the middle of the grid, gets the centre icon, and the others get the plain square.
    // Object names count from 1, so the middle button is namePrefix + 5.
    buttons[i] = MakeEditorButton(i == 4 ? EditorIconKind::PlaceCentre : EditorIconKind::Place,
                                  QCoreApplication::translate("EditorControls", "Place at the %1").arg(place),
                                  namePrefix + QString::number(i + 1), parent, QSize(18, 18));
    // Row and column come from the index: index 5 gives row 1, column 2, the middle right place.
    grid->addWidget(buttons[i], i / 3, i % 3);
  }
  return grid;
}
