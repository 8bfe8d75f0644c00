/*
 * Paints a fixed-height ruler whose width follows the picture passed to SetPicture, and turns
 * mouse input into Pressed, Moved and Released signals in widget coordinates. MakeTimeLineBox
 * wraps the widget in a horizontal scroll area, gives it that box as its scroll source and
 * repaints it on every scroll. pressed_ pairs each Pressed with one Released.
 */
#include "editors/ui/TimeLineWidget.h"
#include "editors/ui/EditorAccessibility.h"

#include "editors/TimeLinePainter.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr int kTimeLineHeight = 80;
}

TimeLineWidget::TimeLineWidget(QWidget* parent) : QWidget(parent) {
  InstallEditorAccessibility();
  setObjectName(QStringLiteral("TimeLine"));
  setAccessibleName(tr("Time line"));
  setAccessibleDescription(tr("Ruler with the play-head and the key points of the selected layer"));
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedHeight(kTimeLineHeight);
  resize(picture_.Width, kTimeLineHeight);
}

QSize TimeLineWidget::sizeHint() const {
  return QSize(picture_.Width, kTimeLineHeight);
}

void TimeLineWidget::SetPicture(const TimeLinePicture& picture) {
  // An equal picture changes nothing, so no repaint is requested.
  if (picture == picture_) return;
  const bool resized = picture.Width != picture_.Width;
  picture_ = picture;
  // The scroll area does not resize the widget, so the width is fixed here. The minimum of 1 turns
  // a width of 0 into 1.
  if (resized) setFixedWidth(std::max(picture_.Width, 1));
  update();
}

void TimeLineWidget::SetCursorShape(TimeLineCursor cursor) {
  switch (cursor) {
    case TimeLineCursor::Split:
      setCursor(Qt::SplitHCursor);
      break;
    case TimeLineCursor::Hand:
      setCursor(Qt::PointingHandCursor);
      break;
    case TimeLineCursor::Default:
      unsetCursor();
      break;
  }
}

void TimeLineWidget::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // Without a scroll source the ruler is drawn unscrolled. Only the damaged rectangle is
  // repainted.
  const int scroll = box_ ? box_->horizontalScrollBar()->value() : 0;
  PaintTimeLine(p, picture_, scroll, height(), event->rect());
}

void TimeLineWidget::mousePressEvent(QMouseEvent* event) {
  // A second button pressed while one is held is ignored.
  if (pressed_) return;  // one button at a time
  pressed_ = true;
  const QPoint p = event->position().toPoint();
  emit Pressed(p.x(), p.y(), event->modifiers() & Qt::ShiftModifier);
}

// Mouse tracking is on, so moves are reported even when no button is held.
void TimeLineWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit Moved(p.x(), p.y());
}

void TimeLineWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Released fires only after every button is up, so letting go of one of two held buttons does
  // not end the press.
  if (!pressed_ || event->buttons() != Qt::NoButton) return;
  pressed_ = false;
  emit Released();
}

QScrollArea* MakeTimeLineBox(TimeLineWidget* timeLine, QWidget* parent) {
  auto* box = new QScrollArea(parent);
  box->setObjectName(QStringLiteral("ScrollBox1"));
  box->setFrameShape(QFrame::NoFrame);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // widgetResizable is false, which leaves the time line's width to SetPicture.
  box->setWidgetResizable(false);
  box->setWidget(timeLine);
  QPalette pal = box->palette();
  pal.setColor(QPalette::Window, Qt::black);
  box->setPalette(pal);
  box->setBackgroundRole(QPalette::Window);
  box->setAutoFillBackground(true);
  box->viewport()->setAutoFillBackground(true);
  box->viewport()->setPalette(pal);
  // The box is exactly as tall as the ruler plus the scroll bar, so nothing ever needs to scroll
  // vertically.
  box->setFixedHeight(kTimeLineHeight + box->horizontalScrollBar()->sizeHint().height());
  timeLine->SetScrollSource(box);
  // The ruler is drawn for the visible part only: a scroll redraws it.
  QObject::connect(box->horizontalScrollBar(), &QScrollBar::valueChanged, timeLine,
                   [timeLine] { timeLine->update(); });
  return box;
}
