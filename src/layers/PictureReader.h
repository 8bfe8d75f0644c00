#pragma once

#include "layers/FastBmp.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class QImageReader;

// One picture frame as the picture layer keeps it.
struct PictureFrame {
  TFastBMP Picture;    // the frame composed over white, 24-bit
  TFastBMP AlphaMask;  // the frame's alpha as grey; all white when it has no alpha
  int FrameCount = 1;  // frames in the file (1 for a still picture)
  int DelayCs = 3;     // this frame's delay in hundredths of a second, at least 3
};

// Reads still and animated pictures frame by frame. Keeps the file open between calls so
// that reading frame k + 1 after frame k does not decode the animation from its start.
// Files Qt's image plugins do not read go to libavcodec (see AvPicture.h) as still pictures:
// one frame, delay 3, decoded again on each call and not kept open.
// Not thread-safe; each picture layer owns one.
class PictureReader {
 public:
  PictureReader();
  ~PictureReader();
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;

  // Frame k of the file at path (k outside the animation is clamped to it). False when the
  // file is missing or does not decode; out is then left untouched.
  bool ReadFrame(const QString& path, int k, PictureFrame& out);
  // Closes the open file.
  void Close();

  // Split an image into the picture composed over white and its alpha as a grey mask.
  static void ComposeOverWhite(const QImage& image, TFastBMP& picture, TFastBMP& mask);
  // A delay in milliseconds as hundredths of a second, raised to 3 when below 3.
  static int DelayMsToCs(int ms);
  // The delay of every frame of a GIF file's bytes, in hundredths of a second as stored (no
  // minimum applied). Stops quietly at the first malformed block; empty for other files.
  static std::vector<int> GifDelaysCs(const QByteArray& bytes);

 private:
  bool Open(const QString& path);
  // The libavcodec path: the whole file as one still frame.
  static bool ReadStill(const QString& path, PictureFrame& out);

  std::unique_ptr<QImageReader> reader_;
  QString path_;
  int frameCount_ = 0;
  std::vector<int> gifDelaysCs_;  // the stored delays when the file is a GIF
  int nextIndex_ = 0;             // index of the frame the open reader returns next
};
