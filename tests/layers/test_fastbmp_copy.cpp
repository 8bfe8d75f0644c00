/*
 * Checks that TFastBMP copies and moves each end up with their own pixel buffer and row pointers,
 * that loading from other QImage formats resizes the bitmap and keeps padding zero, that DrawTo
 * clips and writes opaque pixels into a 32-bit frame, and that CopyRect works when source and
 * destination rectangles overlap in one bitmap. Ramp gives each pixel distinct bytes, so a
 * misplaced copy shows up.
 */
#include "layers/FastBmp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Pixel (x, y) gets the bytes (x, y, x + y).
TFastBMP Ramp(int w, int h) {
  TFastBMP b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      b.Pixel(x, y)[0] = static_cast<uint8_t>(x);
      b.Pixel(x, y)[1] = static_cast<uint8_t>(y);
      // For the small sizes used no byte wraps: pixel (4, 2) holds (4, 2, 6), which the move
      // checks read back.
      b.Pixel(x, y)[2] = static_cast<uint8_t>(x + y);
    }
  return b;
}

// Reads the bytes after Width() * 3 in each row, Padding() of them, and expects all to be zero.
bool PaddingIsZero(const TFastBMP& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int p = 0; p < b.Padding(); ++p)
      if (b.Row(y)[b.Width() * 3 + p] != 0) return false;
  return true;
}

}  // namespace

TEST(FastBmpCopy, CopiesOwnTheirPixelsAndRows) {
  TFastBMP a = Ramp(5, 3);
  TFastBMP b(a);
  TFastBMP c;
  c = a;
  a.Pixel(1, 1)[0] = 99;
  EXPECT_EQ(b.Pixel(1, 1)[0], 1);
  EXPECT_EQ(c.Pixel(1, 1)[0], 1);
  // The copy's rows must point into its own buffer, not into the original's.
  EXPECT_EQ(b.Row(2), b.Bits() + 2 * b.RowSize());
  EXPECT_EQ(c.Row(2), c.Bits() + 2 * c.RowSize());
  TFastBMP moved(std::move(b));
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(moved.Pixel(4, 2)[2], 6);
  c = std::move(moved);
  EXPECT_EQ(c.Pixel(4, 2)[2], 6);
  EXPECT_EQ(c.Row(2), c.Bits() + 2 * c.RowSize());
}

TEST(FastBmpCopy, LoadsOtherImageFormatsAndResizes) {
  QImage grey(3, 2, QImage::Format_Grayscale8);
  grey.fill(77);
  TFastBMP b(9, 9);
  // Loading replaces the 9x9 size with 3x2, and the grey value reaches every channel.
  b.LoadFromImage(grey);
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 2);
  EXPECT_EQ(b.Pixel(2, 1)[0], 77);
  EXPECT_EQ(b.Pixel(2, 1)[2], 77);
  EXPECT_TRUE(PaddingIsZero(b));
  QImage rgb(6, 1, QImage::Format_RGB888);
  rgb.fill(QColor(1, 2, 3));
  b.LoadFromImage(rgb);
  EXPECT_EQ(b.Width(), 6);
  // Bytes are stored blue first, so byte 0 holds the blue value 3.
  EXPECT_EQ(b.Pixel(5, 0)[0], 3);
  b.LoadFromImage(QImage());
  EXPECT_TRUE(b.IsEmpty());
}

TEST(FastBmpCopy, DrawToClipsAndSetsAlpha) {
  const TFastBMP b = Ramp(4, 3);
  QImage frame(5, 5, QImage::Format_ARGB32);
  frame.fill(qRgba(9, 9, 9, 0));
  b.DrawTo(frame, -2, 3);  // only source columns 2..3, rows 0..1 land, at (0..1, 3..4)
  // Source pixel (2, 0) holds bytes (2, 0, 2) read as blue, green, red, and lands with alpha 255;
  // pixel (3, 1) holds (3, 1, 4), giving red 4, green 1, blue 3.
  EXPECT_EQ(frame.pixel(0, 3), qRgba(2, 0, 2, 255));
  EXPECT_EQ(frame.pixel(1, 4), qRgba(4, 1, 3, 255));
  EXPECT_EQ(frame.pixel(2, 3), qRgba(9, 9, 9, 0));
  EXPECT_EQ(frame.pixel(0, 2), qRgba(9, 9, 9, 0));
  b.DrawTo(frame, 100, -100);  // nothing overlaps
  QImage small(2, 2, QImage::Format_RGB888);
  small.fill(Qt::white);
  b.DrawTo(small, 0, 0);  // not a 32-bit frame: left alone
  EXPECT_EQ(small.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(FastBmpCopy, CopyRectWithinOneBitmapOverlapsSafely) {
  struct Case {
    int dx, dy, sx, sy;
  };
  // Shifts down, up, right, left and diagonally, so the two 5x5 rectangles overlap in each
  // direction; results are compared with the untouched copy.
  const Case cases[] = {{0, 1, 0, 0}, {0, 0, 0, 1}, {2, 0, 0, 0}, {0, 0, 2, 0}, {1, 1, 0, 0}};
  for (const auto& c : cases) {
    TFastBMP b = Ramp(7, 6);
    const TFastBMP before = b;
    b.CopyRect(b, c.dx, c.dy, c.sx, c.sy, 5, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x)
        ASSERT_EQ(std::memcmp(b.Pixel(c.dx + x, c.dy + y), before.Pixel(c.sx + x, c.sy + y), 3), 0)
            << c.dx << "," << c.dy << " <- " << c.sx << "," << c.sy << " at " << x << "," << y;
    EXPECT_TRUE(PaddingIsZero(b));
  }
}
