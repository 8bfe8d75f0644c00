#pragma once

// The editors' time line (TimeLine): a painted ruler with the play-head and key markers inside
// a horizontally scrolling box (ScrollBox1). It draws what it is given and reports the mouse
// in time line coordinates; the presenter decides what a press or a drag does.

#include "editors/EditorView.h"

#include <QScrollArea>
#include <QWidget>

class TimeLineWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TimeLineWidget(QWidget* parent = nullptr);

  void SetPicture(const TimeLinePicture& picture);
  const TimeLinePicture& Picture() const { return picture_; }
  void SetCursorShape(TimeLineCursor cursor);
  // The horizontal scroll position the ruler is drawn for (the box's).
  void SetScrollSource(QScrollArea* box) { box_ = box; }

  QSize sizeHint() const override;

 signals:
  void Pressed(int x, int y, bool shift);
  void Moved(int x, int y);
  void Released();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TimeLinePicture picture_;
  QScrollArea* box_ = nullptr;
  bool pressed_ = false;
};

// ScrollBox1: the black box with only a horizontal scroll bar that holds the time line.
QScrollArea* MakeTimeLineBox(TimeLineWidget* timeLine, QWidget* parent);
