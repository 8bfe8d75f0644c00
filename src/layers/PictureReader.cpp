#include "layers/PictureReader.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

TPictureReader::TPictureReader() = default;
TPictureReader::~TPictureReader() = default;

void TPictureReader::Close() {
  reader_.reset();
  path_.clear();
  frameCount_ = 0;
  nextIndex_ = 0;
}

bool TPictureReader::Open(const QString& path) {
  Close();
  auto reader = std::make_unique<QImageReader>(path);
  reader->setDecideFormatFromContent(true);
  if (!reader->canRead()) return false;
  frameCount_ = std::max(1, reader->imageCount());
  reader_ = std::move(reader);
  path_ = path;
  return true;
}

bool TPictureReader::ReadFrame(const QString& path, int k, TPictureFrame& out) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    Close();
    return false;
  }
  if (!reader_ || path_ != path) {
    if (!Open(path)) return false;
  }
  k = std::clamp(k, 0, frameCount_ - 1);
  if (k < nextIndex_) {
    // Animations decode forwards only: start again from the first frame.
    if (!Open(path)) return false;
  }
  QImage image;
  while (nextIndex_ <= k) {
    image = reader_->read();
    if (image.isNull()) {
      // Fewer frames than announced, or a broken file.
      Close();
      return false;
    }
    ++nextIndex_;
  }
  out.FrameCount = frameCount_;
  out.DelayCs = DelayMsToCs(reader_->nextImageDelay());
  ComposeOverWhite(image, out.Picture, out.AlphaMask);
  return true;
}

int TPictureReader::DelayMsToCs(int ms) { return std::max(3, ms / 10); }

void TPictureReader::ComposeOverWhite(const QImage& image, TFastBMP& picture, TFastBMP& mask) {
  const QImage src = image.convertToFormat(QImage::Format_ARGB32);
  const int w = src.width(), h = src.height();
  picture.SetSize(w, h);
  mask.SetSize(w, h);
  const bool hasAlpha = image.hasAlphaChannel();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.constScanLine(y);
    uint8_t* p = picture.Row(y);
    uint8_t* m = mask.Row(y);
    for (int x = 0; x < w; ++x, s += 4, p += 3, m += 3) {
      const int a = hasAlpha ? s[3] : 255;
      // Source-over onto white, rounded: c*a/255 + 255*(255-a)/255.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((s[c] * a + 255 * (255 - a) + 127) / 255);
      m[0] = m[1] = m[2] = static_cast<uint8_t>(a);
    }
  }
}
