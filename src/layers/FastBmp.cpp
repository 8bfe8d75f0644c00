/*
 * Implements the 24-bit bitmap. bits_ holds every row back to back, RowSize() bytes each, and
 * rows_ holds one pointer per row into bits_. The copy constructor, copy assignment and SetSize
 * replace bits_ and then call RebuildRows, so Row and Pixel point into the current buffer.
 * LoadFromImage and DrawTo move pixels between 32-bit QImage frames and this layout, and CopyRect
 * moves clipped blocks between bitmaps or within one.
 */
#include "layers/FastBmp.h"

#include <algorithm>
#include <cstring>

TFastBMP::TFastBMP(int w, int h) {
  SetSize(w, h);
}

TFastBMP::TFastBMP(const QImage& frame) {
  LoadFromImage(frame);
}

// Copied row pointers would point into other's buffer, so the table is rebuilt over this object's
// own copy of bits_.
TFastBMP::TFastBMP(const TFastBMP& other) : width_(other.width_), height_(other.height_), bits_(other.bits_) {
  RebuildRows();
}

TFastBMP& TFastBMP::operator=(const TFastBMP& other) {
  if (this != &other) {
    width_ = other.width_;
    height_ = other.height_;
    bits_ = other.bits_;
    RebuildRows();
  }
  return *this;
}

TFastBMP::TFastBMP(TFastBMP&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      bits_(std::move(other.bits_)),
      rows_(std::move(other.rows_)) {
  // Moving a vector keeps its heap buffer, so the moved rows_ pointers stay valid here. The source
  // is reset so that its sizes agree with its emptied vectors.
  other.width_ = other.height_ = 0;
  other.bits_.clear();
  other.rows_.clear();
}

TFastBMP& TFastBMP::operator=(TFastBMP&& other) noexcept {
  if (this != &other) {
    width_ = other.width_;
    height_ = other.height_;
    bits_ = std::move(other.bits_);
    rows_ = std::move(other.rows_);
    other.width_ = other.height_ = 0;
    other.bits_.clear();
    other.rows_.clear();
  }
  return *this;
}

void TFastBMP::SetSize(int w, int h) {
  // A size below 1 on either side empties both, so 5 x 0 becomes 0 x 0 and IsEmpty, RowSize and
  // the row table agree.
  if (w < 1 || h < 1) {
    w = 0;
    h = 0;
  }
  width_ = w;
  height_ = h;
  // Example: width 5 gives 15 + 1 = 16 bytes per row, so a 5 x 2 bitmap holds 32 zero (black)
  // bytes.
  bits_.assign(static_cast<std::size_t>(RowSize()) * static_cast<std::size_t>(h), 0);
  RebuildRows();
}

void TFastBMP::RebuildRows() {
  // assign may move the buffer, so this must follow every change to bits_.
  rows_.resize(static_cast<std::size_t>(height_));
  const std::size_t stride = static_cast<std::size_t>(RowSize());
  for (int y = 0; y < height_; ++y) rows_[static_cast<std::size_t>(y)] = bits_.data() + stride * y;
}

void TFastBMP::Fill(uint8_t b, uint8_t g, uint8_t r) {
  for (int y = 0; y < height_; ++y) {
    uint8_t* p = Row(y);
    for (int x = 0; x < width_; ++x, p += 3) {
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
}

void TFastBMP::LoadFromImage(const QImage& frame) {
  if (frame.isNull()) {
    SetSize(0, 0);
    return;
  }
  const bool direct = frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32;
  const QImage src = direct ? frame : frame.convertToFormat(QImage::Format_RGB32);
  // The buffer is only re-created when the size differs; otherwise the pixels are overwritten in
  // place.
  if (src.width() != width_ || src.height() != height_) SetSize(src.width(), src.height());
  for (int y = 0; y < height_; ++y) {
    const uint8_t* s = src.constScanLine(y);
    uint8_t* d = Row(y);
    // Each source pixel is four bytes, whose first three are copied as B, G, R; the fourth is
    // dropped.
    for (int x = 0; x < width_; ++x, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
}

QImage TFastBMP::ToImage() const {
  if (IsEmpty()) return QImage();
  QImage img(width_, height_, QImage::Format_RGB32);
  DrawTo(img, 0, 0);
  return img;
}

void TFastBMP::DrawTo(QImage& frame, int x, int y) const {
  if (IsEmpty() || frame.isNull() || frame.depth() != 32) return;
  // Clipping example: x = -2 with width 5 on a 10-wide frame gives x0 = 0 and x1 = 3, and reading
  // starts at source column 2.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(frame.width(), x + width_), y1 = std::min(frame.height(), y + height_);
  for (int fy = y0; fy < y1; ++fy) {
    const uint8_t* s = Pixel(x0 - x, fy - y);
    uint8_t* d = frame.scanLine(fy) + x0 * 4;
    for (int fx = x0; fx < x1; ++fx, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = 255;
    }
  }
}

void TFastBMP::CopyRect(TFastBMP& dst, int dx, int dy, int sx, int sy, int w, int h) const {
  // Clip the block to the source, then to the destination.
  if (sx < 0) {
    // Example: sx = -3, dx = 0, w = 10 becomes sx = 0, dx = 3, w = 7, so the block keeps its
    // placement and loses the columns left of the source.
    dx -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    h += sy;
    sy = 0;
  }
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  // After the shifts, the block is cut to what remains in both bitmaps; a block wholly outside
  // either ends with w or h at most 0.
  w = std::min({w, width_ - sx, dst.width_ - dx});
  h = std::min({h, height_ - sy, dst.height_ - dy});
  if (w <= 0 || h <= 0) return;
  const std::size_t bytes = static_cast<std::size_t>(w) * 3;
  if (&dst == this) {
    // Overlapping copy inside one bitmap: pick the row order that never reads a written row.
    if (dy > sy) {
      for (int j = h - 1; j >= 0; --j) std::memmove(dst.Pixel(dx, dy + j), Pixel(sx, sy + j), bytes);
    } else {
      // memmove rather than memcpy also covers overlap within a row when only dx and sx differ.
      for (int j = 0; j < h; ++j) std::memmove(dst.Pixel(dx, dy + j), Pixel(sx, sy + j), bytes);
    }
    return;
  }
  for (int j = 0; j < h; ++j) std::memcpy(dst.Pixel(dx, dy + j), Pixel(sx, sy + j), bytes);
}
