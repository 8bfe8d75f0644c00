/*
 * Draws a knob on a track whose position is set from outside through SetKnobLeft, in units from
 * first to last. The slider never moves its own knob. Presses on the knob and arrow or page keys
 * become Pressed, Moved and Released signals with global positions, and the receiver decides the
 * new value.
 */
#include "editors/ui/ValueSlider.h"
#include "editors/ui/EditorAccessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kKnobWidth = 13;
constexpr int kKnobHeight = 14;
constexpr int kPad = 1;
}  // namespace

ValueSlider::ValueSlider(int first, int last, const QString& objectName, const QString& accessibleName,
                         bool filled, QWidget* parent)
    : QWidget(parent), first_(first), last_(last), left_(first), filled_(filled) {
  InstallEditorAccessibility();
  setObjectName(objectName);
  setAccessibleName(accessibleName);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(sizeHint());
}

QSize ValueSlider::sizeHint() const {
  // Width is the span plus the knob, the padding and 2 pixels: with first 0 and last 100 that is
  // 100+13+2+2 = 117, and the height is 16.
  return QSize(last_ - first_ + kKnobWidth + 2 * kPad + 2, kKnobHeight + 2 * kPad);
}

// With left_ equal to first_ the knob sits at x=2; with left_ one below first_ it sits at x=1.
QRect ValueSlider::KnobRect() const {
  // The design lets a knob rest one pixel before its first place (the seek knob at rest).
  return QRect(left_ - first_ + kPad + 1, kPad, kKnobWidth, kKnobHeight);
}

void ValueSlider::SetKnobLeft(int left) {
  // An unchanged position skips the repaint.
  if (left == left_) return;
  left_ = left;
  update();
}

void ValueSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect knob = KnobRect();
  // The track starts under the knob's centre at the first place (x=8.5) and is last-first pixels
  // long, so it ends under the knob's centre at the last place.
  const QRectF track(kPad + 1 + kKnobWidth / 2.0, height() / 2.0 - 2, last_ - first_, 4);
  QPainterPath t;
  t.addRoundedRect(track, 2, 2);
  p.fillPath(t, QColor(90, 90, 90));
  if (filled_) {
    QPainterPath f;
    // The fill runs from the track start to the knob's offset from its first place. It is 0 wide
    // at first_, and the clamp keeps it at 0 when the knob rests one place before.
    f.addRoundedRect(QRectF(track.left(), track.top(), std::max(0, knob.left() - kPad - 1), track.height()),
                     2, 2);
    p.fillPath(f, QColor(0, 200, 0));
  }
  QPainterPath k;
  k.addRoundedRect(QRectF(knob).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  const bool focused = hasFocus();
  p.fillPath(k,
             isEnabled() ? (focused ? QColor(60, 120, 210) : QColor(70, 100, 150)) : QColor(150, 150, 150));
  p.setPen(QPen(QColor(220, 220, 220), 1));
  p.drawPath(k);
}

void ValueSlider::mousePressEvent(QMouseEvent* event) {
  // Only a press on the knob starts a drag; clicks on the track are ignored.
  if (pressed_ || !KnobRect().contains(event->position().toPoint())) return;
  pressed_ = true;
  emit Pressed(event->globalPosition().toPoint());
}

void ValueSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  // Global positions let the drag continue when the pointer leaves the widget.
  emit Moved(event->globalPosition().toPoint());
}

void ValueSlider::mouseReleaseEvent(QMouseEvent* event) {
  // As in the time line, the press ends only when all buttons are up.
  if (!pressed_ || event->buttons() != Qt::NoButton) return;
  pressed_ = false;
  emit Released();
}

void ValueSlider::keyPressEvent(QKeyEvent* event) {
  int step = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      step = -1;
      break;
    case Qt::Key_Right:
      step = 1;
      break;
    case Qt::Key_PageDown:
      step = -10;
      break;
    case Qt::Key_PageUp:
      step = 10;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // Keys do nothing while a mouse drag is in progress.
  if (pressed_) return;
  // The same protocol as a drag: press, move by the step, release.
  const QPoint from = mapToGlobal(KnobRect().center());
  emit Pressed(from);
  // Right moves one pixel from the knob's global centre, and PageUp moves ten. The receiver turns
  // the distance into a value.
  emit Moved(from + QPoint(step, 0));
  emit Released();
}
