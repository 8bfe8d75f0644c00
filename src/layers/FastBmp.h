#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

// The program's 24-bit top-down bitmap. Rows hold B, G, R bytes per pixel and are padded
// with (width mod 4) bytes so every row starts on a 4-byte boundary; total size is
// (width * 3 + padding) * height. A row pointer table gives O(1) access to each row.
// Sizes below 1 give an empty bitmap (no pixels, no rows); every operation accepts that.
class TFastBMP {
 public:
  TFastBMP() = default;
  // New bitmap of w x h, all pixels black.
  TFastBMP(int w, int h);
  // Pixels of a 32-bit frame (RGB32/ARGB32; other formats are converted first), alpha dropped.
  explicit TFastBMP(const QImage& frame);
  TFastBMP(const TFastBMP& other);
  TFastBMP& operator=(const TFastBMP& other);
  TFastBMP(TFastBMP&& other) noexcept;
  TFastBMP& operator=(TFastBMP&& other) noexcept;
  ~TFastBMP() = default;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
  // Bytes of padding at the end of each row: width mod 4.
  int Padding() const { return width_ & 3; }
  // Bytes per row including padding.
  int RowSize() const { return width_ * 3 + Padding(); }
  std::size_t Size() const { return bits_.size(); }

  uint8_t* Bits() { return bits_.data(); }
  const uint8_t* Bits() const { return bits_.data(); }
  // Start of row y (0 = top). y must lie in 0..Height()-1.
  uint8_t* Row(int y) { return rows_[static_cast<std::size_t>(y)]; }
  const uint8_t* Row(int y) const { return rows_[static_cast<std::size_t>(y)]; }
  // Pointer to pixel (x, y): bytes B, G, R.
  uint8_t* Pixel(int x, int y) { return Row(y) + x * 3; }
  const uint8_t* Pixel(int x, int y) const { return Row(y) + x * 3; }

  // Re-create at w x h, all pixels black.
  void SetSize(int w, int h);
  void Fill(uint8_t b, uint8_t g, uint8_t r);

  // Read a 32-bit frame of the same size (re-sizing this bitmap when it differs).
  void LoadFromImage(const QImage& frame);
  // A new RGB32 image with these pixels (alpha 255).
  QImage ToImage() const;
  // "Draw to a device context": plain copy of the whole bitmap into a 32-bit frame at (x, y),
  // clipped to the frame. The frame's alpha bytes are set to 255 where pixels are written.
  void DrawTo(QImage& frame, int x = 0, int y = 0) const;

  // Copy a w x h block from (sx, sy) of this bitmap to (dx, dy) of dst, clipped to both.
  void CopyRect(TFastBMP& dst, int dx, int dy, int sx, int sy, int w, int h) const;

 private:
  void RebuildRows();

  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> bits_;
  std::vector<uint8_t*> rows_;
};
