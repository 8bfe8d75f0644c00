/*
 * Tests the compositing routines on TFastBMP pictures of three bytes per pixel with row padding:
 * the blend table, masked blending with and without blend modes, bilinear resizing and tile
 * filling. Expected values are either worked from the rule by hand or come from slow references
 * written here, one pixel at a time, with random pictures drawn from fixed seeds. Tests that loop
 * over KernelLevels repeat every comparison at each kernel level SetCompositingKernelLevel
 * accepts. Offsets reach INT_MIN and INT_MAX to push the clipping arithmetic, which the references
 * do in 64 bits.
 */
#include "layers/Compositing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// All three channels of every pixel are set to v.
TFastBMP Uniform(int w, int h, uint8_t v) {
  TFastBMP b(w, h);
  b.Fill(v, v, v);
  return b;
}

// Only the w * 3 pixel bytes of each row are filled; padding keeps its constructed value. A seeded
// generator makes every failure repeatable.
TFastBMP Noise(int w, int h, std::mt19937& rng) {
  TFastBMP b(w, h);
  std::uniform_int_distribution<int> byte(0, 255);
  // The build tree's program folder: the reference every installed file is compared with, and
  // where the user-category marker is put before installing.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) b.Row(y)[x] = static_cast<uint8_t>(byte(rng));
  return b;
}

// dst + floor(a * (value - dst) / 256), written from the rule with a real floor.
int RuleBlend(int dst, int value, int a) {
  // a can fall to zero or below when mask + opacity <= 255. The floor rounds toward minus
  // infinity: RuleBlend(0, 255, 255) = floor(254.004) = 254, and RuleBlend(255, 0, 255) = 255 +
  // floor(-254.004) = 0.
  if (a <= 0) return dst;
  return dst + static_cast<int>(std::floor(a * (value - dst) / 256.0));
}

// Straightforward BlendMask: every source pixel, bounds-checked one by one.
void ReferenceBlendMask(const TFastBMP& s, const TFastBMP& m, TFastBMP& d, int o, int x, int y) {
  // Only the overlap of source and mask is blended; the rest of the larger one is ignored.
  for (int j = 0; j < std::min(s.Height(), m.Height()); ++j)
    for (int i = 0; i < std::min(s.Width(), m.Width()); ++i) {
      // In 64 bits, so x near INT_MAX plus i cannot overflow before the bounds test.
      const int64_t dx = int64_t{x} + i, dy = int64_t{y} + j;
      if (dx < 0 || dy < 0 || dx >= d.Width() || dy >= d.Height()) continue;
      uint8_t* dp = d.Pixel(static_cast<int>(dx), static_cast<int>(dy));
      for (int c = 0; c < 3; ++c)
        dp[c] = static_cast<uint8_t>(RuleBlend(dp[c], s.Pixel(i, j)[c], m.Pixel(i, j)[c] + o - 255));
    }
}

bool SameBytes(const TFastBMP& a, const TFastBMP& b) {
  // Compares Size() bytes from Bits(), padding included, so a routine writing into the padding
  // fails.
  return a.Width() == b.Width() && a.Height() == b.Height() && a.Size() == b.Size() &&
         std::memcmp(a.Bits(), b.Bits(), a.Size()) == 0;
}

// Every kernel level this processor runs, widest last; the widest is left in use afterwards.
std::vector<int> KernelLevels() {
  std::vector<int> levels;
  // A level counts as runnable when the setter returns the level that was asked for.
  for (int level = 0; level <= 2; ++level)
    if (SetCompositingKernelLevel(level) == level) levels.push_back(level);
  return levels;
}

}  // namespace

// Each entry is floor(a * d / 256). For example, 255 * 255 = 65025 and 65025 / 256 = 254.004 gives
// 254, while 100 * -3 = -300 gives -1.17, so -2.
TEST(BlendTable, EntriesAreFlooredProducts) {
  struct Case {
    int a, d, want;
  };
  const Case cases[] = {{0, 255, 0}, {255, 255, 254}, {255, -255, -255}, {128, 200, 100}, {1, -1, -1},
                        {1, 1, 0},   {255, -1, -1},   {128, -1, -1},     {100, -3, -2}};
  for (const auto& c : cases) EXPECT_EQ(BlendTableEntry(c.a, c.d), c.want) << c.a << "," << c.d;
  // Every entry e satisfies 256e <= a*d < 256(e+1).
  for (int a = 0; a < 256; ++a) {
    // Indexed with d from -255 to 255, so the returned pointer sits at the d = 0 entry of the row.
    const int32_t* row = BlendTableRow(a);
    for (int d = -255; d <= 255; ++d) {
      // The two bounds together prove a floor division, not a truncation toward zero, for negative
      // d.
      ASSERT_LE(256 * row[d], a * d) << a << "," << d;
      ASSERT_GT(256 * (row[d] + 1), a * d) << a << "," << d;
    }
  }
}

TEST(BlendMask, DocumentedPixelResults) {
  struct Case {
    uint8_t s, m, d;
    int o;
    uint8_t want;
    const char* what;
  };
  // The last case: alpha 45 gives floor(45 * 200 / 256) = floor(35.16) = 35.
  const Case cases[] = {
      {255, 255, 0, 255, 254, "full opacity reaches one step below"},
      {0, 255, 255, 255, 0, "full opacity downwards reaches the source"},
      {200, 128, 0, 255, 100, "mask 128 blends half way"},
      {200, 255, 17, 0, 17, "opacity 0 leaves dst"},
      {200, 0, 17, 255, 17, "mask 0 leaves dst"},
      {200, 200, 0, 100, 35, "alpha is mask + opacity - 255 = 45"},
  };
  for (const auto& c : cases) {
    // 9 pixels wide: the 27-byte rows run through both the 16-byte and the single-byte path.
    TFastBMP s = Uniform(9, 3, c.s), m = Uniform(9, 3, c.m), d = Uniform(9, 3, c.d);
    BlendMask(s, m, d, c.o, 0, 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 27; ++x) ASSERT_EQ(d.Row(y)[x], c.want) << c.what << " byte " << x;
  }
}

TEST(BlendMask, MaskActsPerChannel) {
  // d is expected to start at zero: blue gets floor(255 * 200 / 256) = 199 and red floor(128 * 200
  // / 256) = 100.
  TFastBMP s = Uniform(5, 1, 200), m(5, 1), d(5, 1);
  for (int x = 0; x < 5; ++x) {
    m.Pixel(x, 0)[0] = 255;  // blue fully
    m.Pixel(x, 0)[1] = 0;    // green not at all
    m.Pixel(x, 0)[2] = 128;  // red half way
  }
  BlendMask(s, m, d, 255, 0, 0);
  EXPECT_EQ(d.Pixel(4, 0)[0], 199);
  EXPECT_EQ(d.Pixel(4, 0)[1], 0);
  EXPECT_EQ(d.Pixel(4, 0)[2], 100);
}

// Random pictures at offsets that clip on every side: the result, padding bytes included,
// must match the one-pixel-at-a-time rule.
TEST(BlendMask, MatchesRuleAtEveryOffsetAndSize) {
  for (int level : KernelLevels()) {
    // Set again for each level, since KernelLevels leaves the widest in use.
    SetCompositingKernelLevel(level);
    // Reseeded per level, so every level blends the same pictures.
    std::mt19937 rng(7);
    struct Case {
      int sw, sh, mw, mh, dw, dh, x, y;
    };
    // The cases are: inside, clipped on each side, a source and mask of different sizes (overlap 7
    // x 6), a source just off the left edge (-21 + 21 = 0), one starting at the right edge, one
    // just above, and offsets whose sums would overflow 32 bits.
    const Case cases[] = {
        {40, 7, 40, 7, 53, 11, 5, 2},
        {40, 7, 40, 7, 53, 11, -3, -2},
        {40, 7, 40, 7, 53, 11, 20, 8},
        {40, 7, 40, 7, 33, 5, -4, -1},
        {1, 1, 1, 1, 3, 3, 2, 2},
        {17, 3, 17, 3, 17, 3, 0, 0},
        {13, 6, 7, 9, 30, 30, 1, 1},
        {21, 5, 21, 5, 10, 10, -21, 0},
        {21, 5, 21, 5, 10, 10, 10, 0},
        {21, 5, 21, 5, 10, 10, 0, -5},
        {21, 5, 21, 5, 10, 10, INT_MIN, INT_MIN},
        {21, 5, 21, 5, 10, 10, INT_MAX, INT_MAX},
        {21, 5, 21, 5, 10, 10, INT_MAX - 3, 0},
    };
    for (const auto& c : cases) {
      // With opacity 1, alpha is mask - 254, so only mask bytes of 255 blend at all.
      for (int o : {255, 180, 1}) {
        const TFastBMP s = Noise(c.sw, c.sh, rng), m = Noise(c.mw, c.mh, rng);
        TFastBMP d = Noise(c.dw, c.dh, rng);
        TFastBMP want = d;
        ReferenceBlendMask(s, m, want, o, c.x, c.y);
        BlendMask(s, m, d, o, c.x, c.y);
        EXPECT_TRUE(SameBytes(d, want))
            << c.sw << "x" << c.sh << " at " << c.x << "," << c.y << " o " << o << " level " << level;
      }
    }
  }
}

TEST(BlendMask, EmptyBitmapsAndOddOpacitiesAreHarmless) {
  TFastBMP empty, s = Uniform(4, 4, 200), m = Uniform(4, 4, 255), d = Uniform(4, 4, 9);
  const TFastBMP before = d;
  BlendMask(empty, m, d, 255, 0, 0);
  BlendMask(s, empty, d, 255, 0, 0);
  BlendMask(s, m, empty, 255, 0, 0);
  BlendMask(s, m, d, -40, 0, 0);  // below 0 counts as 0
  EXPECT_TRUE(SameBytes(d, before));
  BlendMask(s, m, d, 1000, 0, 0);  // above 255 counts as 255
  // 9 + floor(255 * 191 / 256) = 9 + floor(190.25) = 199.
  EXPECT_EQ(d.Pixel(3, 3)[0], RuleBlend(9, 200, 255));
}

TEST(BlendModeResult, DocumentedValues) {
  struct Case {
    int mode, s, d, want;
  };
  // Modes 9 and -1 give the source, as mode 0 does. Multiply: 128 * 128 / 255 = 64.25 gives 64.
  // Difference: |10 - 250| = 240 in either order.
  const Case cases[] = {
      {0, 77, 200, 77},  {1, 200, 100, 255}, {1, 20, 30, 50},   {2, 200, 100, 45},  {2, 100, 100, 0},
      {3, 255, 10, 10},  {3, 128, 128, 64},  {4, 255, 10, 255}, {4, 100, 100, 161}, {5, 3, 9, 9},
      {6, 3, 9, 3},      {7, 255, 255, 2},   {7, 255, 0, 255},  {7, 128, 128, 128}, {8, 10, 250, 240},
      {8, 250, 10, 240}, {9, 77, 200, 77},   {-1, 77, 200, 77},
  };
  for (const auto& c : cases) EXPECT_EQ(BlendModeResult(c.mode, c.s, c.d), c.want) << "mode " << c.mode;
  EXPECT_STREQ(kBlendModeNames[3], "Multiply");
  EXPECT_STREQ(kBlendModeNames[8], "Difference");
}

// Every (s, d) pair for every mode: source x against destination y. The scratch source must
// hold the mode result and the destination the blend of it.
TEST(BlendMaskMode, AllPairsInEveryMode) {
  for (int level : KernelLevels())
    for (int mode = 0; mode < 9; ++mode) {
      SetCompositingKernelLevel(level);
      // The source channel value is the column and the destination value is the row, so every (s,
      // d) pair from 0 to 255 appears once.
      TFastBMP s(256, 256), d(256, 256);
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
          std::memset(s.Pixel(x, y), x, 3);
          std::memset(d.Pixel(x, y), y, 3);
        }
      // A full mask at opacity 200 makes alpha 200 everywhere.
      const TFastBMP m = Uniform(256, 256, 255);
      BlendMaskMode(s, m, d, 200, 0, 0, mode);
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
          const int r = BlendModeResult(mode, x, y);
          // All channels hold equal values, so checking one channel of the source and another of
          // the destination is enough.
          ASSERT_EQ(s.Pixel(x, y)[1], r) << "mode " << mode << " s " << x << " d " << y << " level " << level;
          ASSERT_EQ(d.Pixel(x, y)[2], RuleBlend(y, r, 200))
              << "mode " << mode << " s " << x << " d " << y << " level " << level;
        }
    }
}

TEST(BlendMaskMode, ClipsLikeBlendMaskAndTouchesOnlyTheOverlap) {
  std::mt19937 rng(11);
  // The offsets are: clipped at the top left, clipped at the bottom right, fully inside, and
  // entirely off to the left with an overflowing sum.
  for (auto [x, y] : {std::pair{-5, -2}, {30, 4}, {3, 3}, {INT_MIN, 0}}) {
    TFastBMP s = Noise(23, 6, rng);
    const TFastBMP m = Noise(23, 6, rng), s0 = s;
    TFastBMP d = Noise(35, 9, rng);
    TFastBMP want = d, wantSrc = s0;
    // Reference: mode result into the scratch, then the plain blend.
    for (int j = 0; j < 6; ++j)
      for (int i = 0; i < 23; ++i) {
        const int64_t dx = int64_t{x} + i, dy = int64_t{y} + j;
        if (dx < 0 || dy < 0 || dx >= 35 || dy >= 9) continue;
        // The scratch is written only where the source lies over the destination; outside that,
        // wantSrc stays equal to s0, so a write beyond the overlap shows up in the source
        // comparison.
        for (int c = 0; c < 3; ++c)
          wantSrc.Pixel(i, j)[c] = static_cast<uint8_t>(BlendModeResult(
              3, s0.Pixel(i, j)[c], want.Pixel(static_cast<int>(dx), static_cast<int>(dy))[c]));
      }
    ReferenceBlendMask(wantSrc, m, want, 230, x, y);
    BlendMaskMode(s, m, d, 230, x, y, 3);
    EXPECT_TRUE(SameBytes(d, want)) << x << "," << y;
    EXPECT_TRUE(SameBytes(s, wantSrc)) << x << "," << y;
  }
}

TEST(ResizeBilinear, KnownSmallResults) {
  TFastBMP s(2, 2);
  std::memset(s.Pixel(0, 0), 0, 3);
  std::memset(s.Pixel(1, 0), 90, 3);
  std::memset(s.Pixel(0, 1), 180, 3);
  std::memset(s.Pixel(1, 1), 255, 3);
  TFastBMP d(3, 3);
  ResizeBilinear(s, d);
  const int want[3][3] = {{0, 29, 59}, {59, 88, 116}, {119, 146, 173}};
  // Only channel 1 is checked; all three channels hold the same value.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(d.Pixel(x, y)[1], want[y][x]) << x << "," << y;

  // One row high: the lower row is the same row.
  TFastBMP row(2, 1);
  // The first pixel of row keeps its constructed value; the expected columns step by 50 from 0 to
  // 150.
  std::memset(row.Pixel(1, 0), 200, 3);
  TFastBMP wide(4, 2);
  ResizeBilinear(row, wide);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(wide.Pixel(x, y)[0], 50 * x) << x << "," << y;
}

TEST(ResizeBilinear, OneColumnSourceUsesNearestNeighbour) {
  TFastBMP s(1, 4);
  // The four source rows hold 10, 20, 30, 40. Stretched to 8 rows, each is repeated twice: row y
  // shows 10 * (y / 2 + 1).
  for (int y = 0; y < 4; ++y) std::memset(s.Pixel(0, y), 10 * (y + 1), 3);
  TFastBMP d(3, 8);
  ResizeBilinear(s, d);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(d.Pixel(x, y)[2], 10 * (y / 2 + 1)) << x << "," << y;
  TFastBMP shrink(2, 3);
  ResizeBilinear(s, shrink);  // rows floor(i * 4 / 3) = 0, 1, 2
  EXPECT_EQ(shrink.Pixel(1, 0)[0], 10);
  EXPECT_EQ(shrink.Pixel(1, 1)[0], 20);
  EXPECT_EQ(shrink.Pixel(1, 2)[0], 30);
}

TEST(ResizeBilinear, UniformStaysUniformAndPaddingStaysZero) {
  struct Case {
    int w, h, W, H;
  };
  // The cases cover enlarging, shrinking, equal sizes, an extreme aspect ratio and a one-row
  // source.
  const Case cases[] = {{37, 23, 101, 9}, {101, 9, 13, 50}, {5, 5, 5, 5}, {2, 300, 7, 2}, {64, 1, 3, 3}};
  for (const auto& c : cases) {
    const TFastBMP s = Uniform(c.w, c.h, 201);
    TFastBMP d(c.W, c.H);
    ResizeBilinear(s, d);
    for (int y = 0; y < c.H; ++y) {
      for (int x = 0; x < c.W * 3; ++x)
        ASSERT_EQ(d.Row(y)[x], 201) << c.w << "x" << c.h << "->" << c.W << "x" << c.H;
      // The padding bytes after each row's W * 3 pixel bytes must remain zero after resizing.
      for (int p = 0; p < d.Padding(); ++p) ASSERT_EQ(d.Row(y)[c.W * 3 + p], 0);
    }
  }
}

TEST(ResizeBilinear, EqualSizesCopyAndEmptyBitmapsDoNothing) {
  std::mt19937 rng(3);
  const TFastBMP s = Noise(7, 5, rng);
  TFastBMP d(7, 5);
  ResizeBilinear(s, d);
  // Equal sizes give an exact byte copy, padding included.
  EXPECT_TRUE(SameBytes(s, d));
  TFastBMP empty;
  ResizeBilinear(s, empty);
  EXPECT_TRUE(empty.IsEmpty());
  TFastBMP keep = Uniform(3, 3, 4);
  // An empty source must leave the destination as it was.
  ResizeBilinear(TFastBMP(), keep);
  EXPECT_EQ(keep.Pixel(2, 2)[0], 4);
}

namespace {

// TileFill done literally: column doubling over all rows, then row doubling.
void ReferenceTileFill(const TFastBMP& tile, TFastBMP& canvas, int gap) {
  // A negative gap counts as 0.
  gap = std::max(gap, 0);
  tile.CopyRect(canvas, 0, 0, 0, 0, tile.Width(), tile.Height());
  // Each pass copies the first f columns to column f, doubling the filled width. With a tile 3
  // wide, gap 2 and a canvas 17 wide, f is 5, then 10, and the second copy is clipped at 17. Gap
  // columns carry whatever the canvas held in the first period.
  for (int f = tile.Width() + gap; f < canvas.Width(); f *= 2)
    canvas.CopyRect(canvas, f, 0, 0, 0, f, canvas.Height());
  for (int e = tile.Height() + gap; e < canvas.Height(); e *= 2)
    canvas.CopyRect(canvas, 0, e, 0, 0, canvas.Width(), e);
}

}  // namespace

TEST(TileFill, RepeatsWithPeriodTileAndGap) {
  struct Case {
    int w, h, gap, W, H;
  };
  // The cases include a tile larger than the canvas, a negative gap, and a gap wider than the
  // canvas.
  const Case cases[] = {{3, 2, 2, 17, 11}, {3, 2, 0, 17, 11},  {5, 4, 1, 4, 3},  {1, 1, 0, 9, 9},
                        {4, 3, -6, 13, 7}, {2, 2, 30, 20, 20}, {7, 7, 3, 64, 33}};
  std::mt19937 rng(5);
  for (const auto& c : cases) {
    const TFastBMP tile = Noise(c.w, c.h, rng);
    TFastBMP canvas(c.W, c.H);
    TileFill(tile, canvas, c.gap);
    const int g = std::max(c.gap, 0);
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) {
        // The canvas repeats with period tile size + gap; with w = 3 and gap 2, column 8 gives 8 %
        // 5 = 3, a gap column, so its expected value is 0.
        const int tx = x % (c.w + g), ty = y % (c.h + g);
        const bool inTile = tx < c.w && ty < c.h;
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_EQ(canvas.Pixel(x, y)[ch], inTile ? tile.Pixel(tx, ty)[ch] : 0)
              << c.w << "x" << c.h << " gap " << c.gap << " at " << x << "," << y;
      }
  }
}

TEST(TileFill, SameAsLiteralDoublingOnAnyCanvas) {
  std::mt19937 rng(9);
  for (int gap : {0, 1, 4}) {
    const TFastBMP tile = Noise(6, 5, rng);
    // A noisy canvas shows which bytes TileFill keeps in the gaps and beyond the first period.
    TFastBMP canvas = Noise(50, 41, rng);
    TFastBMP want = canvas;
    ReferenceTileFill(tile, want, gap);
    TileFill(tile, canvas, gap);
    EXPECT_TRUE(SameBytes(canvas, want)) << gap;
  }
}

TEST(TileFill, EmptyTileOrCanvasDoesNothing) {
  TFastBMP canvas = Uniform(5, 5, 8), empty;
  TileFill(empty, canvas, 0);
  EXPECT_EQ(canvas.Pixel(4, 4)[0], 8);
  // An empty canvas stays empty however the tile is filled.
  TileFill(Uniform(2, 2, 1), empty, 0);
  EXPECT_TRUE(empty.IsEmpty());
}
