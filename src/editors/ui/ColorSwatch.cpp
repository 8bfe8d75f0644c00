/*
 * A focusable swatch that paints its colour inside a grey 2-pixel frame, with a dotted rectangle
 * when focused. It emits Released on a mouse release inside it, and on Space or Enter, which count
 * as left-button.
 */
#include "editors/ui/ColorSwatch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

ColorSwatch::ColorSwatch(const QString& objectName, const QString& accessibleName, QWidget* parent)
    : QWidget(parent) {
  setObjectName(objectName);
  setAccessibleName(accessibleName);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

void ColorSwatch::SetColor(RgbColor color) {
  // Setting the same colour again skips the tooltip update and the repaint.
  if (color == color_) return;
  color_ = color;
  // The tooltip is the raw value in six hex digits, with a negative value shown as zero.
  setToolTip(QStringLiteral("#%1").arg(static_cast<uint32_t>(std::max(color, 0)), 6, 16, QLatin1Char('0')));
  update();
}

void ColorSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(120, 120, 120));
  p.fillRect(rect().adjusted(2, 2, -2, -2), QColor::fromRgb(ColorToArgb(color_)));
  if (hasFocus()) {
    p.setPen(QPen(QColor(0, 120, 215), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
  // A release after dragging outside the swatch emits nothing.
  if (rect().contains(event->position().toPoint())) emit Released(event->button() == Qt::RightButton);
}

void ColorSwatch::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit Released(false);
    return;
  }
  QWidget::keyPressEvent(event);
}
