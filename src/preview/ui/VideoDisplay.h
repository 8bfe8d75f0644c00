#pragma once

// Display: the black panel the preview plays into. The player hands it frames on its
// presentation thread; it keeps only the newest one (a shared, never rewritten picture) and asks
// the main thread for a repaint, which draws the picture scaled into the panel with its aspect
// ratio kept. The player's thread never waits for the main thread: it takes the lock only to swap
// a picture and posts at most one repaint at a time.

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "media/VideoSink.h"

class VideoDisplay : public QWidget, public VideoSink {
  Q_OBJECT
 public:
  explicit VideoDisplay(QWidget* parent = nullptr);

  // VideoSink (PresentFrame: the player's thread; Clear: the main thread).
  void PresentFrame(const PresentedFrame& frame) override;
  void Clear() override;

  // The newest picture handed over, and its time (-1 when none).
  QImage Picture() const;
  int64_t PictureTimeUs() const;
  // Frames handed over and frames painted since construction.
  int64_t FramesPresented() const { return presented_.load(); }
  int64_t FramesPainted() const { return painted_; }
  // Where the picture is drawn inside the widget for a frame of this size and aspect ratio.
  static QRect PictureRect(QSize widget, QSize frame, double aspect, QSize fixed);

 signals:
  // After a picture has been drawn on screen (main thread), with its presentation time.
  void framePainted(qint64 timeUs);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  mutable std::mutex mutex_;
  PresentedFrame frame_;    // guarded by mutex_
  bool haveFrame_ = false;  // guarded by mutex_
  std::atomic<bool> repaintPosted_{false};
  std::atomic<int64_t> presented_{0};
  int64_t painted_ = 0;  // main thread only
};
