/*
 * Decodes a picture one frame at a time through a QImageReader kept open between calls. When Qt
 * cannot read the file it falls back to ReadStillPicture. ReadFrame reopens the reader when the
 * path changes or an earlier frame is wanted, then reads forward to frame k, with nextIndex_
 * tracking how far the open reader has got. Each frame is split by ComposeOverWhite into an RGB
 * picture over white and a grey alpha mask. For GIF files, Open parses the stored delays from the
 * raw bytes, and these are preferred over Qt's.
 */
#include "layers/PictureReader.h"

#include "layers/AvPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

PictureReader::PictureReader() = default;
PictureReader::~PictureReader() = default;

void PictureReader::Close() {
  reader_.reset();
  path_.clear();
  frameCount_ = 0;
  nextIndex_ = 0;
  gifDelaysCs_.clear();
}

bool PictureReader::Open(const QString& path) {
  Close();
  auto reader = std::make_unique<QImageReader>(path);
  reader->setDecideFormatFromContent(true);
  if (!reader->canRead()) return false;
  // A count below 1 is taken as one frame, so k can always be clamped to 0..frameCount_ - 1.
  frameCount_ = std::max(1, reader->imageCount());
  if (reader->format() == "gif") {
    // Qt's reader rewrites very short GIF delays; the stored ones are read here instead.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) gifDelaysCs_ = GifDelaysCs(file.readAll());
  }
  reader_ = std::move(reader);
  path_ = path;
  return true;
}

bool PictureReader::ReadFrame(const QString& path, int k, PictureFrame& out) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    Close();
    return false;
  }
  if (!reader_ || path_ != path) {
    if (!Open(path)) return ReadStill(path, out);
  }
  k = std::clamp(k, 0, frameCount_ - 1);
  // Example: after frame 5 is read nextIndex_ is 6, so asking for frame 2 reopens the file and
  // decodes frames 0, 1 and 2.
  if (k < nextIndex_) {
    // Animations decode forwards only: start again from the first frame.
    if (!Open(path)) return false;
  }
  QImage image;
  while (nextIndex_ <= k) {
    image = reader_->read();
    if (image.isNull()) {
      // Fewer frames than announced, or a broken file. A still picture that Qt claimed but
      // could not decode (a plugin that claims more than it reads) may be one libavcodec reads.
      const bool still = frameCount_ == 1;
      Close();
      return still && ReadStill(path, out);
    }
    ++nextIndex_;
  }
  out.FrameCount = frameCount_;
  const std::size_t shown = static_cast<std::size_t>(nextIndex_ - 1);
  // nextIndex_ is one past the frame just decoded, so shown equals k. The stored GIF delay wins
  // when there is one, raised to at least 3; otherwise Qt's delay in milliseconds is converted,
  // e.g. 125 ms gives 12.
  out.DelayCs =
      shown < gifDelaysCs_.size() ? std::max(3, gifDelaysCs_[shown]) : DelayMsToCs(reader_->nextImageDelay());
  ComposeOverWhite(image, out.Picture, out.AlphaMask);
  return true;
}

bool PictureReader::ReadStill(const QString& path, PictureFrame& out) {
  const QImage image = ReadStillPicture(path);
  if (image.isNull()) return false;
  out.FrameCount = 1;
  out.DelayCs = 3;
  ComposeOverWhite(image, out.Picture, out.AlphaMask);
  return true;
}

int PictureReader::DelayMsToCs(int ms) {
  return std::max(3, ms / 10);
}

void PictureReader::ComposeOverWhite(const QImage& image, TFastBMP& picture, TFastBMP& mask) {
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
      // Without an alpha channel every pixel counts as opaque, so the colours pass unchanged and
      // the mask is all white. Example: a = 128 over black gives (0 + 255 * 127 + 127) / 255 =
      // 127.
      const int a = hasAlpha ? s[3] : 255;
      // Source-over onto white, rounded: c*a/255 + 255*(255-a)/255.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((s[c] * a + 255 * (255 - a) + 127) / 255);
      m[0] = m[1] = m[2] = static_cast<uint8_t>(a);
    }
  }
}

std::vector<int> PictureReader::GifDelaysCs(const QByteArray& bytes) {
  std::vector<int> delays;
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
  const std::size_t n = static_cast<std::size_t>(bytes.size());
  if (n < 13 || bytes.left(4) != "GIF8") return delays;
  std::size_t pos = 13;
  // A global colour table follows the header when bit 7 of the packed byte is set. Its size is 3
  // bytes times 2 << (low 3 bits), so 7 gives 256 entries and 768 bytes, and parsing resumes at
  // 781.
  if (d[10] & 0x80) pos += 3u * (2u << (d[10] & 7));
  // Skips a chain of data sub-blocks; false when it runs past the end.
  auto skipSubBlocks = [&]() {
    while (pos < n) {
      const std::size_t len = d[pos++];
      if (len == 0) return true;
      pos += len;
    }
    return false;
  };
  // pending carries the delay of the latest graphic control extension to the next image, which
  // records it. An image with no such extension before it records 0.
  int pending = 0;
  while (pos < n) {
    const uint8_t tag = d[pos++];
    if (tag == 0x3B) break;
    if (tag == 0x21) {
      if (pos >= n) break;
      const uint8_t label = d[pos++];
      // The delay is read from bytes 2 and 3 of the extension's first sub-block, low byte first.
      // That sub-block must be at least 4 bytes long and lie inside the data.
      if (label == 0xF9 && pos + 5 <= n && d[pos] >= 4) pending = d[pos + 2] | (d[pos + 3] << 8);
      if (!skipSubBlocks()) break;
    } else if (tag == 0x2C) {
      if (pos + 9 > n) break;
      const uint8_t packed = d[pos + 8];
      pos += 9;
      if (packed & 0x80) pos += 3u * (2u << (packed & 7));
      pos += 1;  // LZW minimum code size
      if (pos > n || !skipSubBlocks()) break;
      delays.push_back(pending);
      pending = 0;
    } else {
      break;
    }
  }
  return delays;
}
