/*
 * A fixed-size widget that shows one image centred on black, at the image's own size; Shown draws
 * the same layout offscreen.
 */
#include "effects/ui/PictureView.h"

#include <QPainter>

PictureView::PictureView(const QString& objectName, const QString& accessibleName, QSize size,
                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(objectName);
  setAccessibleName(accessibleName);
  // paintEvent fills every pixel, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(size);
}

void PictureView::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

QImage PictureView::Shown() const {
  QImage out(size(), QImage::Format_RGB32);
  out.fill(Qt::black);
  if (!picture_.isNull()) {
    QPainter p(&out);
    // A larger picture gets negative offsets and is cropped evenly: 340 wide in 320 starts at x =
    // -10.
    p.drawImage((width() - picture_.width()) / 2, (height() - picture_.height()) / 2, picture_);
  }
  return out;
}

void PictureView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!picture_.isNull())
    p.drawImage((width() - picture_.width()) / 2, (height() - picture_.height()) / 2, picture_);
}
