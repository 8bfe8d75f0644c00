/*
 * Shows the editor's current frame scaled by nearest neighbour into a fit rectangle measured in
 * device pixels, and turns mouse events back into frame coordinates. ShowFrame records the frame
 * size and stores the scaled copy; paintEvent draws that copy at the fit's offset, with any hint
 * lines over it. A resize emits NeedsFrame so the owner sends the frame again at the new size.
 * Press, move and release are reported as frame points after Confine has kept the point inside the
 * widget while confined.
 */
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/EditorAccessibility.h"

#include "editors/EditorMath.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Nearest-neighbour scaling of a 32-bit picture, sampling each target pixel's centre.
QImage ScaleNearest(const QImage& src, QSize to) {
  // The source is sampled at each target pixel's centre, (2x + 1) / (2 · target width) of the
  // source width, in 64-bit arithmetic so large sizes cannot overflow. With 4 source and 8 target
  // columns, x 0, 3 and 7 read columns 0, 1 and 3. The index stays below the source width.
  if (to == src.size()) return src.copy();
  QImage out(to, QImage::Format_RGB32);
  const int sw = src.width(), sh = src.height();
  std::vector<int> sx(static_cast<std::size_t>(to.width()));
  for (int x = 0; x < to.width(); ++x)
    sx[static_cast<std::size_t>(x)] = static_cast<int>((2LL * x + 1) * sw / (2LL * to.width()));
  for (int y = 0; y < to.height(); ++y) {
    const int syy = static_cast<int>((2LL * y + 1) * sh / (2LL * to.height()));
    // Reads pixels as 32-bit words, so the source must be RGB32 or ARGB32, which ShowFrame
    // ensures.
    const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(syy));
    auto* d = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < to.width(); ++x) d[x] = s[sx[static_cast<std::size_t>(x)]];
  }
  return out;
}

}  // namespace

// An opaque paint event lets Qt skip clearing the background, which paintEvent covers by filling
// black first. Mouse tracking makes moves arrive without a held button.
FrameDisplay::FrameDisplay(const QString& objectName, QWidget* parent) : QWidget(parent) {
  InstallEditorAccessibility();
  setObjectName(objectName);
  setAccessibleName(tr("Frame display"));
  setAccessibleDescription(tr("The frame with the layers; drag the selected layer to move it"));
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(160, 120);
}

QSize FrameDisplay::DeviceSize() const {
  const qreal dpr = devicePixelRatioF();
  return QSize(qRound(width() * dpr), qRound(height() * dpr));
}

void FrameDisplay::ShowFrame(const QImage& frame) {
  // The frame size is kept even when nothing can be shown, so a later resize still emits
  // NeedsFrame.
  frameSize_ = frame.size();
  const QRect fit = FitRect(frame.size(), DeviceSize());
  if (fit.isEmpty() || frame.isNull()) {
    shown_ = QImage();
  } else {
    const QImage src = frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32
                           ? frame
                           : frame.convertToFormat(QImage::Format_RGB32);
    shown_ = ScaleNearest(src, fit.size());
    shown_.setDevicePixelRatio(devicePixelRatioF());
  }
  hint_.clear();
  update();
}

void FrameDisplay::ShowHint(const QStringList& lines) {
  hint_ = lines;
  update();
}

void FrameDisplay::SetCursorShape(Qt::CursorShape shape) {
  if (shape == Qt::ArrowCursor) {
    unsetCursor();
  } else {
    setCursor(shape);
  }
}

void FrameDisplay::SetConfined(bool on) {
  if (on == confined_) return;
  confined_ = on;
  if (on) {
    grabMouse();
  } else {
    releaseMouse();
  }
}

QPointF FrameDisplay::Confine(QPointF p) {
  // Example: with a width of 200, a point at x 250 becomes 199, and the pointer itself is moved
  // there.
  if (!confined_ || rect().contains(p.toPoint())) return p;
  const QPointF inside(std::clamp(p.x(), 0.0, static_cast<double>(width() - 1)),
                       std::clamp(p.y(), 0.0, static_cast<double>(height() - 1)));
  QCursor::setPos(mapToGlobal(inside.toPoint()));
  return inside;
}

void FrameDisplay::hideEvent(QHideEvent*) {
  // A hidden display holds no mouse.
  if (confined_) releaseMouse();
  // Resetting the flag lets the next SetConfined(true) grab the mouse again.
  confined_ = false;
}

void FrameDisplay::SetMoveCursor(bool move) {
  if (move) {
    setCursor(Qt::SizeAllCursor);
  } else {
    unsetCursor();
  }
}

void FrameDisplay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (shown_.isNull()) return;
  const QRect fit = FitRect(frameSize_, DeviceSize());
  const qreal dpr = devicePixelRatioF();
  // The fit rectangle is in device pixels, so its offset is divided by the pixel ratio to give
  // logical coordinates.
  p.drawImage(QPointF(fit.x() / dpr, fit.y() / dpr), shown_);
  if (hint_.isEmpty()) return;
  QFont font = p.font();
  font.setBold(true);
  font.setPointSize(12);
  p.setFont(font);
  for (int i = 0; i < hint_.size(); ++i) {
    const QRect line(100, 160 + 20 * i, width(), 20);
    p.setPen(Qt::black);
    // The black copy, one pixel down and right, is drawn first so the white text sits on its
    // shadow.
    p.drawText(line.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, hint_[i]);
    p.setPen(Qt::white);
    p.drawText(line, Qt::AlignLeft | Qt::AlignTop, hint_[i]);
  }
}

void FrameDisplay::resizeEvent(QResizeEvent*) {
  if (!frameSize_.isEmpty()) emit NeedsFrame();
}

QPointF FrameDisplay::ToFrame(QPointF widgetPoint) const {
  return AreaToFrame(widgetPoint * devicePixelRatioF(), frameSize_, DeviceSize());
}

void FrameDisplay::mousePressEvent(QMouseEvent* event) {
  // A second press while one is held is ignored, and nothing is reported until a frame has been
  // shown.
  if (pressed_ || frameSize_.isEmpty()) return;
  pressed_ = true;
  emit Pressed(ToFrame(Confine(event->position())), event->button());
}

void FrameDisplay::mouseMoveEvent(QMouseEvent* event) {
  if (frameSize_.isEmpty()) return;
  emit Moved(ToFrame(Confine(event->position())), event->modifiers() & Qt::ShiftModifier);
}

void FrameDisplay::mouseReleaseEvent(QMouseEvent* event) {
  // Released is emitted only once every button is up, and only after a press that was reported.
  if (!pressed_ || event->buttons() != Qt::NoButton) return;
  pressed_ = false;
  emit Released();
}
