#pragma once

// The editors' frame display (TEXT_DISPLAY, IMAGE_DISPLAY, SIGN_DISPLAY): the current frame with
// the layers, scaled to fit keeping its aspect ratio, centred, nearest-neighbour, on black. It
// reports the mouse in frame pixels (the inverse of its own fit). While it is confined (the shape
// editor draws a shape), it holds the mouse and keeps the pointer inside itself.

#include <QImage>
#include <QPointF>
#include <QStringList>
#include <QWidget>

class FrameDisplay : public QWidget {
  Q_OBJECT

 public:
  explicit FrameDisplay(const QString& objectName, QWidget* parent = nullptr);

  // Takes a scaled copy of the frame: the display keeps no reference to the caller's bitmap.
  void ShowFrame(const QImage& frame);
  void SetMoveCursor(bool move);
  // Any pointer shape; Qt::ArrowCursor is the default one.
  void SetCursorShape(Qt::CursorShape shape);
  // On: the display grabs the mouse, and a pointer that leaves it is put back on its edge (the
  // events report the edge). Off: the pointer is free again.
  void SetConfined(bool on);
  bool Confined() const { return confined_; }
  // Lines written over the picture (bold, white with a black shadow, from (100, 160) down, 20
  // pixels apart) until the next frame is shown.
  void ShowHint(const QStringList& lines);
  const QStringList& Hint() const { return hint_; }
  QSize FrameSize() const { return frameSize_; }
  // What the display shows now, at its own size (device pixels).
  QImage Shown() const { return shown_; }

  QSize sizeHint() const override { return QSize(481, 361); }

 signals:
  void Pressed(QPointF frame, Qt::MouseButton button);
  void Moved(QPointF frame, bool shift);
  void Released();
  // The display changed size and needs the frame again.
  void NeedsFrame();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QPointF ToFrame(QPointF widgetPoint) const;
  // The point itself, or, while confined, the nearest point inside the display (the pointer is
  // moved there).
  QPointF Confine(QPointF widgetPoint);
  QSize DeviceSize() const;

  QSize frameSize_;
  QImage shown_;  // the frame scaled to the fit rectangle, device pixels
  bool pressed_ = false;
  bool confined_ = false;
  QStringList hint_;
};
