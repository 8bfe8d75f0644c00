/*
 * Holds the program's fixed colours and applies the look to the whole application. Apply installs
 * SkinStyle, a palette built from the colour functions and the style sheet, in that order.
 * SkinStyle hands every primitive to Fusion except the check and radio indicators, which it paints
 * itself. The remaining functions paint by code: WindowBackground renders PaintWindowBackground
 * into an image at a pixel ratio, and PaintLogo puts PaintMark beside the program's name.
 */
#include "app/ui/widgets/Skin.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QRadialGradient>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>

namespace Skin {

// Each colour function returns a fixed value. The style sheet and the painting code below repeat
// several of these colours as literals, so changing a function does not reach them.
QColor WindowColor() {
  return QColor(0x24, 0x28, 0x2f);
}
QColor PanelColor() {
  return QColor(0x2e, 0x33, 0x3c);
}
QColor EdgeColor() {
  return QColor(0x45, 0x4d, 0x59);
}
QColor TextColor() {
  return QColor(0xe3, 0xe7, 0xed);
}
QColor DimTextColor() {
  return QColor(0x9a, 0xa3, 0xaf);
}
QColor AccentColor() {
  return QColor(0x3c, 0xc8, 0xb4);
}
QColor LinkColor() {
  return QColor(0x5c, 0xd6, 0x6a);
}

namespace {

// Applied after the palette in Apply, its rules take precedence over the palette and the style for
// menus, tooltips, line edits, combo boxes, group boxes, labels, check and radio texts, and push
// buttons.
const char* const kStyleSheet = R"(
QMenuBar { background: #1d2127; color: #e3e7ed; border-bottom: 1px solid #3a414c; }
QMenuBar::item { padding: 3px 9px; background: transparent; }
QMenuBar::item:selected { background: #3a4350; }
QMenuBar::item:disabled { color: #6b7380; }
QMenu { background: #2a2f37; color: #e3e7ed; border: 1px solid #4a5361; padding: 3px; }
QMenu::item { padding: 4px 24px 4px 22px; }
QMenu::item:selected { background: #3cc8b4; color: #15191e; }
QMenu::item:disabled { color: #6b7380; background: transparent; }
QMenu::separator { height: 1px; background: #434a55; margin: 3px 6px; }
QToolTip { background: #f3f5f7; color: #1b1f24; border: 1px solid #8a939f; padding: 2px; }
QLineEdit { background: #1b1f25; color: #e3e7ed; border: 1px solid #4a5361; border-radius: 3px; padding: 2px 4px;
            selection-background-color: #3cc8b4; selection-color: #15191e; }
QLineEdit:read-only { background: #20252c; }
QLineEdit:disabled { color: #6b7380; border-color: #373d47; }
QComboBox { background: #2c323b; color: #e3e7ed; border: 1px solid #4a5361; border-radius: 3px; padding: 2px 6px; }
QComboBox:hover { border-color: #3cc8b4; }
QComboBox:disabled { color: #6b7380; border-color: #373d47; }
QComboBox QAbstractItemView { background: #2a2f37; color: #e3e7ed; selection-background-color: #3cc8b4;
                              selection-color: #15191e; border: 1px solid #4a5361; }
QGroupBox { color: #e3e7ed; border: 1px solid #454d59; border-radius: 4px; margin-top: 9px; padding-top: 4px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }
QCheckBox, QRadioButton, QLabel { color: #e3e7ed; background: transparent; }
QCheckBox:disabled, QRadioButton:disabled, QLabel:disabled { color: #6b7380; }
QMessageBox { background: #2a2f37; }
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }
QPushButton { background: #38404b; color: #e3e7ed; border: 1px solid #4d5664; border-radius: 3px; padding: 4px 14px;
              min-width: 64px; }
QPushButton:hover { border-color: #3cc8b4; }
QPushButton:pressed { background: #262b32; }
QPushButton:focus { border-color: #3cc8b4; }
)";

// Fusion draws check and radio boxes with an edge taken from the window colour, which on this dark
// ground all but vanishes (an unchecked box could not be seen at all): they are drawn here, with
// an edge that shows and the accent for the mark, at any scale.
class SkinStyle : public QProxyStyle {
 public:
  // The Fusion base style comes from QStyleFactory, and the proxy takes ownership of it.
  SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                     const QWidget* widget) const override {
    // Only the check and radio indicators are painted here; every other primitive goes to Fusion
    // unchanged.
    const bool radio = element == PE_IndicatorRadioButton;
    if (!radio && element != PE_IndicatorCheckBox) {
      QProxyStyle::drawPrimitive(element, option, p, widget);
      return;
    }
    const QStyle::State state = option->state;
    const bool enabled = state & State_Enabled;
    // A box is hot when it is enabled and either under the mouse or pressed, and then its edge is
    // the accent. A disabled box gets a dim edge and any other box a grey one.
    const bool hot = enabled && (state & (State_MouseOver | State_Sunken));
    const QColor edge = !enabled ? QColor(0x4a, 0x52, 0x5e) : hot ? AccentColor() : QColor(0x8c, 0x96, 0xa5);
    const QColor mark = enabled ? AccentColor() : QColor(0x6b, 0x73, 0x80);
    // A square box centred in the option's rectangle, on the half pixel so that its edge is crisp.
    const qreal side = std::min(option->rect.width(), option->rect.height());
    const QRectF box(option->rect.x() + (option->rect.width() - side) / 2.0 + 0.5,
                     option->rect.y() + (option->rect.height() - side) / 2.0 + 0.5, side - 1, side - 1);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(edge, 1));
    // While pressed, the box is filled with the panel colour; otherwise it gets the darker base
    // colour.
    p->setBrush(state & State_Sunken ? PanelColor() : QColor(0x1b, 0x1f, 0x25));
    if (radio) {
      p->drawEllipse(box);
      if (state & State_On) {
        p->setPen(Qt::NoPen);
        p->setBrush(mark);
        // The radio dot's radius is 27 % of the box, about 3.2 px in a 12 px box.
        p->drawEllipse(box.center(), box.width() * 0.27, box.height() * 0.27);
      }
    } else {
      p->drawRoundedRect(box, 2, 2);
      const qreal w = box.width(), h = box.height();
      // The stroke width is the box width divided by 6.5 but never under 1.5, e.g. 12 / 6.5 = 1.85
      // for a 13 px indicator whose box is 12.
      p->setPen(QPen(mark, std::max<qreal>(1.5, w / 6.5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p->setBrush(Qt::NoBrush);
      if (state & State_On) {
        QPainterPath tick;
        // The tick is three points given as fractions of the box, so it scales with any indicator
        // size.
        tick.moveTo(box.left() + w * 0.22, box.top() + h * 0.52);
        tick.lineTo(box.left() + w * 0.42, box.top() + h * 0.72);
        tick.lineTo(box.left() + w * 0.78, box.top() + h * 0.28);
        p->drawPath(tick);
      } else if (state & State_NoChange) {
        p->drawLine(QPointF(box.left() + w * 0.25, box.center().y()),
                    QPointF(box.right() - w * 0.25, box.center().y()));
      }
    }
    p->restore();
  }
};

// Draws white lines at alpha 7 every 6 px, each rising at 45 degrees from the bottom edge to the
// top. Starting one height left of r makes lines that begin outside still cover the lower left,
// and the clip keeps them inside r.
void Grain(QPainter& p, const QRectF& r) {
  p.save();
  p.setClipRect(r);
  p.setPen(QPen(QColor(255, 255, 255, 7), 1));
  for (qreal x = r.left() - r.height(); x < r.right(); x += 6)
    p.drawLine(QPointF(x, r.bottom()), QPointF(x + r.height(), r.top()));
  p.restore();
}

}  // namespace

void Apply(QApplication& app) {
  // QApplication takes ownership of the style.
  app.setStyle(new SkinStyle);
  QPalette pal;
  pal.setColor(QPalette::Window, WindowColor());
  pal.setColor(QPalette::WindowText, TextColor());
  pal.setColor(QPalette::Base, QColor(0x1b, 0x1f, 0x25));
  pal.setColor(QPalette::AlternateBase, PanelColor());
  pal.setColor(QPalette::Text, TextColor());
  pal.setColor(QPalette::Button, PanelColor());
  pal.setColor(QPalette::ButtonText, TextColor());
  pal.setColor(QPalette::Highlight, AccentColor());
  pal.setColor(QPalette::HighlightedText, QColor(0x15, 0x19, 0x1e));
  pal.setColor(QPalette::ToolTipBase, QColor(0xf3, 0xf5, 0xf7));
  pal.setColor(QPalette::ToolTipText, QColor(0x1b, 0x1f, 0x24));
  pal.setColor(QPalette::Link, LinkColor());
  pal.setColor(QPalette::PlaceholderText, DimTextColor());
  // Disabled text in these three roles turns dim grey. setColor without a group set every other
  // role the same for all groups, so those roles keep their colour when disabled.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    pal.setColor(QPalette::Disabled, role, QColor(0x6b, 0x73, 0x80));
  app.setPalette(pal);
  app.setStyleSheet(QString::fromLatin1(kStyleSheet));
}

void PaintWindowBackground(QPainter& p, const QRectF& rect, int bandHeight) {
  p.save();
  QLinearGradient g(rect.topLeft(), rect.bottomLeft());
  g.setColorAt(0, QColor(0x2a, 0x2f, 0x37));
  g.setColorAt(1, QColor(0x1e, 0x22, 0x28));
  p.fillRect(rect, g);
  // The grain covers the whole rect and the band is painted over it, so the band itself has no
  // grain.
  Grain(p, rect);
  if (bandHeight > 0) {
    const QRectF band(rect.left(), rect.top(), rect.width(), bandHeight);
    QLinearGradient b(band.topLeft(), band.bottomLeft());
    b.setColorAt(0, QColor(0x34, 0x3b, 0x46));
    b.setColorAt(1, QColor(0x2a, 0x30, 0x39));
    p.fillRect(band, b);
    p.setPen(QPen(AccentColor().darker(160), 1));
    // The accent line sits on the band's last pixel row, offset by half a pixel so the 1 px line
    // falls on pixel centres.
    p.drawLine(QPointF(band.left(), band.bottom() - 0.5), QPointF(band.right(), band.bottom() - 0.5));
  }
  p.restore();
}

QImage WindowBackground(QSize size, qreal dpr, int bandHeight) {
  const qreal ratio = dpr > 0 ? dpr : 1.0;
  // The image is sized in device pixels and has no alpha; the gradient covers all of it, so no
  // fill is needed. For example, 300 x 200 at 1.25 gives 375 x 250 pixels.
  QImage img(static_cast<int>(std::ceil(size.width() * ratio)),
             static_cast<int>(std::ceil(size.height() * ratio)), QImage::Format_RGB32);
  img.setDevicePixelRatio(ratio);
  QPainter p(&img);
  // Painting is in logical units because the image carries the device pixel ratio.
  PaintWindowBackground(p, QRectF(QPointF(0, 0), QSizeF(size)), bandHeight);
  return img;
}

void PaintMark(QPainter& p, const QRectF& rect) {
  const qreal side = std::min(rect.width(), rect.height());
  const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  // From here the seal is drawn in a 64 x 64 design space, scaled to the square box centred in
  // rect.
  p.scale(side / 64.0, side / 64.0);
  // The seal.
  QRadialGradient g(QPointF(26, 22), 40);
  g.setColorAt(0, AccentColor().lighter(115));
  g.setColorAt(1, AccentColor().darker(150));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(QRectF(2, 2, 60, 60));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 150), 1.5, Qt::DashLine));
  p.drawEllipse(QRectF(7, 7, 50, 50));
  // The stamp: handle, neck and pad.
  const QColor ink(0x14, 0x2a, 0x2b);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawEllipse(QPointF(32, 20), 6, 6);
  p.drawRoundedRect(QRectF(29, 24, 6, 8), 1.5, 1.5);
  p.drawRoundedRect(QRectF(19, 31, 26, 8), 2, 2);
  // Its print: a ripple line, as a watermark runs across a picture.
  QPainterPath wave;
  wave.moveTo(15, 47);
  // Adds four quadratic segments 8.5 units wide, from x 15 to x 49. Their control points alternate
  // between y 42 and y 52 around the baseline 47, so the line goes up then down twice.
  for (int i = 0; i < 4; ++i) wave.quadTo(18.5 + i * 8.5, 42 + (i % 2) * 10, 23.5 + i * 8.5, 47);
  p.setPen(QPen(QColor(255, 255, 255, 230), 3, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(wave);
  p.restore();
}

void PaintLogo(QPainter& p, const QRectF& rect) {
  const qreal h = rect.height();
  // The mark takes a square of the rect's height at its left. The word starts 1.18 heights in, and
  // its font is 52 % of the height, at least 8 px. For h = 40 the text begins 47.2 px from the
  // left at 20 px.
  PaintMark(p, QRectF(rect.left(), rect.top(), h, h));
  p.save();
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(std::max(8, static_cast<int>(h * 0.52)));
  f.setBold(true);
  f.setLetterSpacing(QFont::PercentageSpacing, 104);
  p.setFont(f);
  p.setPen(TextColor());
  p.drawText(QRectF(rect.left() + h * 1.18, rect.top(), rect.width() - h * 1.18, h),
             Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Stampwise"));
  p.restore();
}

}  // namespace Skin
