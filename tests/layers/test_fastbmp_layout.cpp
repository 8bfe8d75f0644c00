/*
 * Checks the row layout, where each row holds three bytes a pixel padded up to a multiple of four.
 * Also checks that non-positive sizes give an empty bitmap, that a QImage round trip stores blue
 * first and drops alpha, and that CopyRect clips against both bitmaps.
 */
#include "layers/FastBmp.h"

#include <gtest/gtest.h>

struct LayoutCase {
  int w, h, padding, rowSize;
};

TEST(FastBmpLayout, RowsArePaddedToFourBytes) {
  // For example, width 5 gives 15 bytes padded by 1 to 16, and width 4 gives 12 bytes with no
  // padding.
  const LayoutCase cases[] = {{1, 1, 1, 4}, {2, 3, 2, 8}, {3, 2, 3, 12}, {4, 5, 0, 12}, {5, 1, 1, 16}};
  for (const auto& c : cases) {
    TFastBMP b(c.w, c.h);
    EXPECT_EQ(b.Padding(), c.padding) << c.w;
    EXPECT_EQ(b.RowSize(), c.rowSize) << c.w;
    EXPECT_EQ(b.Size(), static_cast<std::size_t>(c.rowSize * c.h)) << c.w;
    EXPECT_EQ(b.Row(c.h - 1) - b.Row(0), static_cast<std::ptrdiff_t>(c.rowSize) * (c.h - 1));
  }
}

TEST(FastBmpLayout, NonPositiveSizesGiveAnEmptyBitmap) {
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 4}, {4, -1}}) {
    TFastBMP b(w, h);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.Size(), 0u);
    EXPECT_TRUE(b.ToImage().isNull());
  }
}

TEST(FastBmpLayout, ImageRoundTripKeepsBgrOrderAndDropsAlpha) {
  QImage img(3, 2, QImage::Format_ARGB32);
  img.fill(QColor(10, 20, 30, 40));
  // Alpha 0 must still come back as colour with alpha 255.
  img.setPixel(2, 1, qRgba(200, 100, 50, 0));
  TFastBMP b(img);
  ASSERT_EQ(b.Width(), 3);
  const uint8_t* p = b.Pixel(0, 0);
  EXPECT_EQ(p[0], 30);  // blue first
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);
  QImage back = b.ToImage();
  EXPECT_EQ(back.pixel(2, 1), qRgb(200, 100, 50));
  EXPECT_EQ(qAlpha(back.pixel(0, 0)), 255);
}

TEST(FastBmpLayout, CopyRectClipsToBothBitmapsWithNegativeOffsets) {
  TFastBMP src(4, 4), dst(3, 3);
  src.Fill(9, 9, 9);
  src.CopyRect(dst, -1, -1, 0, 0, 4, 4);  // only source (1..3, 1..3) lands at dst (0..2, 0..2)
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.Pixel(x, y)[0], 9);
  TFastBMP dst2(3, 3);
  src.CopyRect(dst2, 2, 2, 0, 0, 4, 4);
  EXPECT_EQ(dst2.Pixel(2, 2)[1], 9);
  // At offset (2, 2) only source (0, 0) lands, at (2, 2); the neighbour keeps its starting zero.
  EXPECT_EQ(dst2.Pixel(1, 2)[1], 0);
  src.CopyRect(dst2, 10, 10, 0, 0, 4, 4);  // nothing overlaps: no write
}
