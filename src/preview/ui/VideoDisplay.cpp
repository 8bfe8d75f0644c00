/*
 * Receives frames on the player's thread, stores the newest one under a mutex and requests at most
 * one queued repaint at a time. The repaint, on the main thread, copies the frame under the lock
 * and draws it outside the lock, fitted by PictureRect. Picture and PictureTimeUs read the same
 * stored frame. Clear drops the frame and repaints black.
 */
#include "preview/ui/VideoDisplay.h"

#include <QMetaObject>
#include <QPainter>

VideoDisplay::VideoDisplay(QWidget* parent) : QWidget(parent) {
  // paintEvent fills the whole rectangle black first, so Qt need not erase the background before
  // each paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  setAccessibleName(tr("Video"));
}

void VideoDisplay::PresentFrame(const PresentedFrame& frame) {
  {
    std::lock_guard lock(mutex_);
    frame_ = frame;  // shares the picture; the player never writes it again
    haveFrame_ = true;
  }
  // Atomic because it is bumped on the player's thread and read from others.
  ++presented_;
  // One repaint request in flight at a time: a busy main thread then paints only the newest frame.
  if (!repaintPosted_.exchange(true))
    QMetaObject::invokeMethod(
        this,
        [this] {
          // The flag is cleared before update, so a frame presented after this point posts a new
          // repaint instead of being left unpainted.
          repaintPosted_ = false;
          update();
        },
        Qt::QueuedConnection);
}

void VideoDisplay::Clear() {
  {
    std::lock_guard lock(mutex_);
    frame_ = {};
    haveFrame_ = false;
  }
  update();
}

QImage VideoDisplay::Picture() const {
  std::lock_guard lock(mutex_);
  return frame_.Image;
}

int64_t VideoDisplay::PictureTimeUs() const {
  std::lock_guard lock(mutex_);
  // -1 stands for "no frame": after construction or Clear.
  return haveFrame_ ? frame_.TimeUs : -1;
}

// With no fixed size and no aspect, a 98×66 frame in a 398×262 widget scales by min(4.06, 3.97) to
// 389×262, placed at x (398 − 389) / 2 = 4. An aspect of 2 first widens 98×66 to 132×66. A fixed
// size that the widget could exceed is used as is, not enlarged.
QRect VideoDisplay::PictureRect(QSize widget, QSize frame, double aspect, QSize fixed) {
  if (frame.isEmpty() || widget.isEmpty()) return {};
  QSizeF want = fixed.width() > 0 && fixed.height() > 0 ? QSizeF(fixed) : QSizeF(frame);
  if (aspect > 0) want.setWidth(want.height() * aspect);
  // Fit inside the widget, aspect kept, never larger than a fixed size asks for.
  QSizeF fitted = want.scaled(QSizeF(widget), Qt::KeepAspectRatio);
  if (fixed.width() > 0 && fixed.height() > 0 && fitted.width() > want.width()) fitted = want;
  // Rounding can reach zero for a tiny widget; at least one pixel each way keeps the rectangle
  // non-empty.
  const QSize s(qMax(1, qRound(fitted.width())), qMax(1, qRound(fitted.height())));
  return QRect(QPoint((widget.width() - s.width()) / 2, (widget.height() - s.height()) / 2), s);
}

void VideoDisplay::paintEvent(QPaintEvent*) {
  PresentedFrame f;
  bool have = false;
  {
    std::lock_guard lock(mutex_);
    // The frame is copied under the lock and drawn after releasing it, so the player's thread
    // waits only for this copy, never for the drawing.
    f = frame_;
    have = haveFrame_;
  }
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!have || f.Image.isNull()) return;
  const QRect target =
      PictureRect(size(), f.Image.size(), f.AspectRatio, QSize(f.ScreenWidth, f.ScreenHeight));
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, f.Image);
  ++painted_;
  // Emitted only when a picture was actually drawn, not for the black-only paints above.
  emit framePainted(f.TimeUs);
}
