#pragma once

// A knob slider of the editors (JD_Button on its track, Opacity_JD, Rotate_JD, TITLE_JD and
// the picture editor's size knobs): a small knob moved along a track by the mouse. Its place
// is the knob's left edge in the design's coordinates (first..last); the widget reports the
// pointer's screen position and the presenter runs the knob protocol. Arrow keys move it by a
// pixel, Page Up and Down by ten, through the same signals.

#include <QWidget>

class ValueSlider : public QWidget {
  Q_OBJECT

 public:
  // first, last: the knob's left edge at the track's two ends. filled: the track is filled up
  // to the knob (the seek slider's JD_WIDTH).
  ValueSlider(int first, int last, const QString& objectName, const QString& accessibleName, bool filled,
              QWidget* parent = nullptr);

  void SetKnobLeft(int left);
  int KnobLeft() const { return left_; }
  int First() const { return first_; }
  // The knob's rectangle in widget coordinates.
  QRect KnobRect() const;

  QSize sizeHint() const override;

 signals:
  void Pressed(QPoint screen);
  void Moved(QPoint screen);
  void Released();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int first_, last_;
  int left_;
  bool filled_;
  bool pressed_ = false;
};
