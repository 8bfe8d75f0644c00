#pragma once

// The place the player shows video: the preview widget in the program, a recorder in the tests.

#include <QImage>

#include <cstdint>

struct PresentedFrame {
  QImage Image;        // Format_RGB32, the decoded frame with what the video hook drew; shared, never
                       // written by the player again once presented
  int64_t TimeUs = 0;  // presentation time from the file start
  // How the picture should be fitted: a fixed size in pixels (0 = fit the place it is shown in)
  // and the display aspect ratio width / height (0 = the picture's own).
  int ScreenWidth = 0, ScreenHeight = 0;
  double AspectRatio = 0.0;
};

class VideoSink {
 public:
  virtual ~VideoSink() = default;
  // Called on the player's presentation thread when a frame is due. Must return quickly and must
  // never wait for the main thread (the main thread may be waiting in TFFPlayer::Stop); a widget
  // keeps the frame and schedules its repaint with a queued call.
  virtual void PresentFrame(const PresentedFrame& frame) = 0;
  // Called on the main thread after playback of a file has stopped: forget the picture.
  virtual void Clear() {}
};
