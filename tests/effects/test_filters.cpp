/*
 * Checks the frame filters against plain per-pixel versions in ref, and pins down edge values of
 * the noise, film multiply, scratch line and random-number helpers. Each comparison copies one
 * picture, runs the fast filter on one copy and the matching ref function on the other, then
 * compares the two with FirstDifference. EveryKernel repeats a body at each kernel level that
 * SetFrameFilterKernelLevel accepts, starting from 0, and restores the saved level when it goes
 * out of scope. The level is set through a free function and outlives each test, so tests that
 * change it go through EveryKernel.
 */
#include "effects/EffectRandom.h"
#include "effects/EffectsTestUtil.h"
#include "effects/FrameFilters.h"
#include "effects/OldLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Plain per-pixel versions of the filters, written straight from their definitions. The filters
// themselves walk rows in bulk; these keep them honest.
namespace ref {

// Clamps to a channel byte, since the formulas can leave 0..255 before the cast.
int C(int v) {
  return std::clamp(v, 0, 255);
}
// Clamps a coordinate to 0..hi, so any read past an edge repeats the edge pixel.
int Ci(int v, int hi) {
  return std::clamp(v, 0, hi);
}

// Positive a moves each channel toward 255 by a/256 of the gap, and negative a moves it toward 0
// by |a|/256 of its value. Example: a = 255 on 0 gives 255*255/256 = 254, and a = -255 on 255
// gives 255 - 254 = 1, the values EdgeValuesOfTheToneFilters expects.
void Brightness(TFastBMP& b, int a) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      for (int c = 0; c < 3; ++c) {
        const int i = b.Pixel(x, y)[c];
        b.Pixel(x, y)[c] =
            static_cast<uint8_t>(a <= 0 ? C(i - (i * std::abs(a)) / 256) : C(i + (a * (255 - i)) / 256));
      }
}

void Contrast(TFastBMP& b, int a) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      for (int c = 0; c < 3; ++c) {
        const int i = b.Pixel(x, y)[c];
        // t is a/256 of the distance from 128, and division truncates toward zero. With a = -255,
        // a channel of 0 gets t = -127 and becomes 127, and 200 gets t = -71 and becomes 129.
        const int t = (std::abs(128 - i) * a) / 256;
        // Values below 127 go down and 127 and above go up, so 127 takes the upper branch even
        // though its distance is measured from 128.
        b.Pixel(x, y)[c] = static_cast<uint8_t>(i < 127 ? C(i - t) : C(i + t));
      }
}

// k scales in 1/256 steps: 256 keeps the colour, 0 gives grey at the channel mean, and larger k
// spreads the channels away from the mean.
void Saturation(TFastBMP& b, int k) {
  auto s = [k](int i) { return (k * i) >> 8; };
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      uint8_t* p = b.Pixel(x, y);
      const int sum = p[0] + p[1] + p[2];
      // g is the mean minus its scaled copy, so each channel becomes mean + s(channel) - s(mean).
      // Example with k = 510 on 30, 60, 90: s(60) = 119 and g = -59, so the channels become 0, 60,
      // 120.
      const int g = sum / 3 - s(sum / 3);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(C(g + s(p[c])));
    }
}

void MirrorH(TFastBMP& b) {
  // Reads from a snapshot so pixels already written in the row don't feed later ones.
  const TFastBMP src(b);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) std::copy_n(src.Pixel(b.Width() - 1 - x, y), 3, b.Pixel(x, y));
}

void Mosaic(TFastBMP& b, int bw, int bh) {
  const TFastBMP src(b);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      // bx and by are the top-left corner of the block holding (x, y).
      const int bx = x - x % bw, by = y - y % bh;
      // Samples near the block's middle, at ceil(bw/2) but at most bw - 1, clamped to the last
      // column. bw = 4 gives offset 2, and bw = 1 gives 0 so the picture stays as it is. A cut-off
      // block at x 12 of a 13-wide picture samples column 12.
      const int sx = std::min(bx + std::min(bw / 2 + bw % 2, bw - 1), b.Width() - 1);
      const int sy = std::min(by + std::min(bh / 2 + bh % 2, bh - 1), b.Height() - 1);
      std::copy_n(src.Pixel(sx, sy), 3, b.Pixel(x, y));
    }
}

// Averages the four diagonal neighbours at distance d, clamped to the edges. It works in place, so
// neighbours at row y - d, and any clamped onto pixels already visited, already carry new values.
// The comparison therefore also fixes the order in which the fast filter must update pixels.
void SplitBlur(TFastBMP& b, int d) {
  const int w = b.Width(), h = b.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        // Because of the clamping, a 1x1 picture averages its own value four times and stays
        // unchanged.
        auto p = [&](int px, int py) { return b.Pixel(Ci(px, w - 1), Ci(py, h - 1))[c]; };
        b.Pixel(x, y)[c] = static_cast<uint8_t>(
            (p(x + d, y + d) + p(x + d, y - d) + p(x - d, y + d) + p(x - d, y - d)) >> 2);
      }
}

// The result is (256*centre - 16*sum of the eight neighbours at distance d)/128, roughly twice the
// centre minus the neighbour mean. On a flat picture of v the sum is 8v and the result is v. Like
// SplitBlur it updates in place, so neighbours already visited contribute their new values.
void Sharpen(TFastBMP& b, int d) {
  const int w = b.Width(), h = b.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        auto p = [&](int px, int py) { return b.Pixel(Ci(px, w - 1), Ci(py, h - 1))[c]; };
        int s = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i)
            if (i != 0 || j != 0) s += p(x + i * d, y + j * d);
        const int centre = p(x, y);
        b.Pixel(x, y)[c] = static_cast<uint8_t>(C((256 * centre - 16 * s) / 128));
      }
}

void Emboss(TFastBMP& b) {
  // before holds the unfiltered picture for the neighbour q. b's own pixel is read only at its own
  // position, just before it is written, so it is the old value too.
  const TFastBMP before(b);
  const int w = b.Width(), h = b.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        // Rows up to h - 3 take q from one row down and one column right, clamped. The last two
        // rows take q from column 1 of the last row, or column 0 if w is 1. The output is (v + 255
        // - q) >> 1, so a flat picture becomes 127.
        const int q = y <= h - 3 ? before.Pixel(std::min(x + 1, w - 1), y + 1)[c]
                                 : before.Pixel(std::min(1, w - 1), h - 1)[c];
        b.Pixel(x, y)[c] = static_cast<uint8_t>((b.Pixel(x, y)[c] + 255 - q) >> 1);
      }
}

}  // namespace ref

namespace {

using Filter = std::function<void(TFastBMP&)>;

// One named case: the filter under test and its ref counterpart called with the same arguments.
struct PairCase {
  const char* name;
  Filter fast, plain;
};

const PairCase kPairs[] = {
    {"Brightness 60", [](TFastBMP& b) { Brightness(b, 60); }, [](TFastBMP& b) { ref::Brightness(b, 60); }},
    {"Brightness -200", [](TFastBMP& b) { Brightness(b, -200); },
     [](TFastBMP& b) { ref::Brightness(b, -200); }},
    {"Contrast 60", [](TFastBMP& b) { Contrast(b, 60); }, [](TFastBMP& b) { ref::Contrast(b, 60); }},
    {"Contrast -255", [](TFastBMP& b) { Contrast(b, -255); }, [](TFastBMP& b) { ref::Contrast(b, -255); }},
    {"Saturation 355", [](TFastBMP& b) { Saturation(b, 355); }, [](TFastBMP& b) { ref::Saturation(b, 355); }},
    {"Saturation 30", [](TFastBMP& b) { Saturation(b, 30); }, [](TFastBMP& b) { ref::Saturation(b, 30); }},
    {"Mosaic 3x3", [](TFastBMP& b) { Mosaic(b, 3, 3); }, [](TFastBMP& b) { ref::Mosaic(b, 3, 3); }},
    {"Mosaic 4x7", [](TFastBMP& b) { Mosaic(b, 4, 7); }, [](TFastBMP& b) { ref::Mosaic(b, 4, 7); }},
    {"SplitBlur 1", [](TFastBMP& b) { SplitBlur(b, 1); }, [](TFastBMP& b) { ref::SplitBlur(b, 1); }},
    {"SplitBlur 4", [](TFastBMP& b) { SplitBlur(b, 4); }, [](TFastBMP& b) { ref::SplitBlur(b, 4); }},
    {"Blur 3", [](TFastBMP& b) { Blur(b, 3); },
     [](TFastBMP& b) {
       // Blur is checked against SplitBlur at distance 3, then 2, then 1, each pass working on the
       // previous result.
       for (int d = 3; d >= 1; --d) ref::SplitBlur(b, d);
     }},
    {"Sharpen 1", [](TFastBMP& b) { Sharpen(b, 1); }, [](TFastBMP& b) { ref::Sharpen(b, 1); }},
    {"Sharpen 2", [](TFastBMP& b) { Sharpen(b, 2); }, [](TFastBMP& b) { ref::Sharpen(b, 2); }},
    {"Sharpen 10", [](TFastBMP& b) { Sharpen(b, 10); }, [](TFastBMP& b) { ref::Sharpen(b, 10); }},
    {"Emboss", [](TFastBMP& b) { Emboss(b); }, [](TFastBMP& b) { ref::Emboss(b); }},
};

// Sizes cover 1-pixel pictures, every row padding and pictures narrower or shorter than the
// filters' reach.
const std::pair<int, int> kSizes[] = {{1, 1}, {2, 1}, {1, 5}, {3, 2}, {5, 4}, {6, 7}, {17, 9}, {40, 23}};

}  // namespace

TEST(FrameFilters, MatchThePlainDefinitionOnRandomPictures) {
  // Incremented per case, so every pair and size gets its own picture.
  uint64_t seed = 1;
  for (const auto& pc : kPairs) {
    for (auto [w, h] : kSizes) {
      TFastBMP fast = RandomPicture(w, h, seed++);
      // Copied before either filter runs, so both start from the same pixels.
      TFastBMP plain(fast);
      pc.fast(fast);
      pc.plain(plain);
      EXPECT_EQ(FirstDifference(fast, plain), "") << pc.name << " at " << w << "x" << h;
    }
  }
}

// Runs the body once per kernel level (plain code first), then restores the level in use.
class EveryKernel {
 public:
  // Saves the level in use, because Run leaves the top level set and the destructor must restore
  // the old one.
  EveryKernel() : saved_(FrameFilterKernelLevel()) {}
  ~EveryKernel() { SetFrameFilterKernelLevel(saved_); }
  template <typename Body>
  void Run(Body body) {
    // Asks for levels 0, 1, 2 and so on. SetFrameFilterKernelLevel returns the level it actually
    // set, and the first time that is lower than the one asked for, the top has been passed. Each
    // supported level therefore runs once.
    for (int level = 0;; ++level) {
      if (SetFrameFilterKernelLevel(level) != level) break;
      SCOPED_TRACE("kernel level " + std::to_string(level));
      // A failing ASSERT in the body returns only from the body, so later levels still run.
      body(level);
    }
  }

 private:
  int saved_;
};

TEST(FrameFilters, KernelLevelIsClampedToWhatTheProcessorRuns) {
  EveryKernel restore;
  // Levels below 0 are clamped to 0, and 100 is clamped to the highest level available, between 0
  // and 3.
  EXPECT_EQ(SetFrameFilterKernelLevel(-3), 0);
  EXPECT_EQ(FrameFilterKernelLevel(), 0);
  const int top = SetFrameFilterKernelLevel(100);
  EXPECT_GE(top, 0);
  EXPECT_LE(top, 3);
  EXPECT_EQ(FrameFilterKernelLevel(), top);
#if defined(__x86_64__)
  // Every x86-64 processor this runs on in practice has SSSE3; without it the vector paths
  // would silently go untested.
  EXPECT_GE(top, 1);
#endif
}

// Every width from 1 to 130 puts the ends of the vector blocks (16, 32 and 64 pixels) and the
// plain remainder at every place in a row (the mirror's blocks meet in the middle, the others run
// from the left), and 1919 and 1920 run the blocks over full-HD rows. The padding bytes carry a
// pattern that must survive.
TEST(FrameFilters, VectorKernelsMatchThePlainDefinitionOnEveryWidth) {
  struct Case {
    const char* name;
    Filter fast, plain;
  };
  const Case cases[] = {
      {"MirrorH", [](TFastBMP& b) { MirrorH(b); }, [](TFastBMP& b) { ref::MirrorH(b); }},
      {"Brightness 60", [](TFastBMP& b) { Brightness(b, 60); }, [](TFastBMP& b) { ref::Brightness(b, 60); }},
      {"Brightness 255", [](TFastBMP& b) { Brightness(b, 255); },
       [](TFastBMP& b) { ref::Brightness(b, 255); }},
      {"Brightness -1", [](TFastBMP& b) { Brightness(b, -1); }, [](TFastBMP& b) { ref::Brightness(b, -1); }},
      {"Brightness -255", [](TFastBMP& b) { Brightness(b, -255); },
       [](TFastBMP& b) { ref::Brightness(b, -255); }},
      {"Contrast 60", [](TFastBMP& b) { Contrast(b, 60); }, [](TFastBMP& b) { ref::Contrast(b, 60); }},
      {"Contrast 255", [](TFastBMP& b) { Contrast(b, 255); }, [](TFastBMP& b) { ref::Contrast(b, 255); }},
      {"Contrast -1", [](TFastBMP& b) { Contrast(b, -1); }, [](TFastBMP& b) { ref::Contrast(b, -1); }},
      {"Contrast -255", [](TFastBMP& b) { Contrast(b, -255); }, [](TFastBMP& b) { ref::Contrast(b, -255); }},
      {"Contrast 700", [](TFastBMP& b) { Contrast(b, 700); }, [](TFastBMP& b) { ref::Contrast(b, 700); }},
      {"Saturation 0", [](TFastBMP& b) { Saturation(b, 0); }, [](TFastBMP& b) { ref::Saturation(b, 0); }},
      {"Saturation 30", [](TFastBMP& b) { Saturation(b, 30); }, [](TFastBMP& b) { ref::Saturation(b, 30); }},
      {"Saturation 256", [](TFastBMP& b) { Saturation(b, 256); },
       [](TFastBMP& b) { ref::Saturation(b, 256); }},
      {"Saturation 510", [](TFastBMP& b) { Saturation(b, 510); },
       [](TFastBMP& b) { ref::Saturation(b, 510); }},
      // The largest factor the vector kernel takes, the next one (plain code) and a negative one.
      {"Saturation 32512", [](TFastBMP& b) { Saturation(b, 32512); },
       [](TFastBMP& b) { ref::Saturation(b, 32512); }},
      {"Saturation 32513", [](TFastBMP& b) { Saturation(b, 32513); },
       [](TFastBMP& b) { ref::Saturation(b, 32513); }},
      {"Saturation -40", [](TFastBMP& b) { Saturation(b, -40); },
       [](TFastBMP& b) { ref::Saturation(b, -40); }},
      {"SplitBlur 1", [](TFastBMP& b) { SplitBlur(b, 1); }, [](TFastBMP& b) { ref::SplitBlur(b, 1); }},
      {"SplitBlur 7", [](TFastBMP& b) { SplitBlur(b, 7); }, [](TFastBMP& b) { ref::SplitBlur(b, 7); }},
      {"Blur 2", [](TFastBMP& b) { Blur(b, 2); },
       [](TFastBMP& b) {
         for (int d = 2; d >= 1; --d) ref::SplitBlur(b, d);
       }},
  };
  std::vector<int> widths;
  for (int w = 1; w <= 130; ++w) widths.push_back(w);
  widths.push_back(1919);
  widths.push_back(1920);
  EveryKernel kernels;
  kernels.Run([&](int) {
    // Restarts at each level, so every level sees the same pictures.
    uint64_t seed = 7;
    for (const auto& c : cases)
      for (int w : widths) {
        TFastBMP fast = RandomPicture(w, 3, seed++);
        for (int y = 0; y < fast.Height(); ++y)
          for (int i = w * 3; i < fast.RowSize(); ++i) fast.Row(y)[i] = static_cast<uint8_t>(0xA5 + i + y);
        // Copied after the pattern is written, so the plain copy carries it too.
        TFastBMP plain(fast);
        c.fast(fast);
        c.plain(plain);
        ASSERT_EQ(FirstDifference(fast, plain), "") << c.name << " at width " << w;
        for (int y = 0; y < fast.Height(); ++y)
          for (int i = w * 3; i < fast.RowSize(); ++i)
            ASSERT_EQ(fast.Row(y)[i], static_cast<uint8_t>(0xA5 + i + y))
                << c.name << " padding at width " << w;
      }
  });
}

TEST(FrameFilters, SaturationOfEveryPixelSum) {
  // Pixel s has channels summing to s, for every s = 0..765: the vector kernels divide the sum by
  // 3 with a multiply, which must agree with the division everywhere.
  TFastBMP sums(766, 2);
  for (int y = 0; y < 2; ++y)
    for (int s = 0; s < 766; ++s) {
      // Fills the channels greedily up to 255: s = 600 gives 255, 255, 90.
      const int first = std::min(s, 255), second = std::min(s - first, 255);
      const uint8_t px[3] = {static_cast<uint8_t>(first), static_cast<uint8_t>(second),
                             static_cast<uint8_t>(s - first - second)};
      // The second row holds the channels in the other order.
      for (int c = 0; c < 3; ++c) sums.Pixel(s, y)[c] = px[y == 0 ? c : 2 - c];
    }
  EveryKernel kernels;
  kernels.Run([&](int) {
    for (int k : {0, 1, 100, 255, 256, 355, 509, 510}) {
      TFastBMP fast(sums), plain(sums);
      Saturation(fast, k);
      ref::Saturation(plain, k);
      ASSERT_EQ(FirstDifference(fast, plain), "") << "k " << k;
    }
  });
}

TEST(FrameFilters, ToneTablesMatchTheirFormulaForEveryStrength) {
  // One picture holding every channel value (wide enough for the vector blocks), swept over the
  // whole strength range on every kernel.
  TFastBMP all(86, 1);
  // 86 pixels give 258 bytes, holding 0..255 and then 255 twice more.
  for (int i = 0; i < 86 * 3; ++i) all.Row(0)[i] = static_cast<uint8_t>(std::min(i, 255));
  EveryKernel kernels;
  kernels.Run([&](int) {
    for (int a = -255; a <= 255; ++a) {
      TFastBMP b1(all), b2(all), c1(all), c2(all), s1(all), s2(all);
      Brightness(b1, a);
      ref::Brightness(b2, a);
      Contrast(c1, a);
      ref::Contrast(c2, a);
      // 255 + a sweeps the factor over 0..510.
      Saturation(s1, 255 + a);
      ref::Saturation(s2, 255 + a);
      ASSERT_EQ(FirstDifference(b1, b2), "") << "Brightness " << a;
      ASSERT_EQ(FirstDifference(c1, c2), "") << "Contrast " << a;
      ASSERT_EQ(FirstDifference(s1, s2), "") << "Saturation " << 255 + a;
    }
  });
}

TEST(FrameFilters, EdgeValuesOfTheToneFilters) {
  struct Case {
    const char* name;
    Filter filter;
    uint8_t in[3], out[3];  // B, G, R
  };
  const Case cases[] = {
      {"Brightness 255 on black", [](TFastBMP& b) { Brightness(b, 255); }, {0, 0, 0}, {254, 254, 254}},
      {"Brightness 255 keeps white",
       [](TFastBMP& b) { Brightness(b, 255); },
       {255, 255, 255},
       {255, 255, 255}},
      {"Brightness -255 on white", [](TFastBMP& b) { Brightness(b, -255); }, {255, 255, 255}, {1, 1, 1}},
      {"Brightness -255 on black", [](TFastBMP& b) { Brightness(b, -255); }, {0, 100, 0}, {0, 1, 0}},
      {"Contrast 0", [](TFastBMP& b) { Contrast(b, 0); }, {0, 127, 200}, {0, 127, 200}},
      {"Contrast 255", [](TFastBMP& b) { Contrast(b, 255); }, {0, 128, 200}, {0, 128, 255}},
      {"Contrast -255 pulls to the middle",
       [](TFastBMP& b) { Contrast(b, -255); },
       {0, 128, 200},
       {127, 128, 129}},
      {"Saturation 0 is grey", [](TFastBMP& b) { Saturation(b, 0); }, {30, 60, 90}, {60, 60, 60}},
      {"Saturation 256 keeps colour", [](TFastBMP& b) { Saturation(b, 256); }, {30, 60, 90}, {30, 60, 90}},
      {"Saturation 510 spreads", [](TFastBMP& b) { Saturation(b, 510); }, {30, 60, 90}, {0, 60, 120}},
      {"Emboss of a flat picture", [](TFastBMP& b) { Emboss(b); }, {0, 90, 255}, {127, 127, 127}},
      {"Blur 0", [](TFastBMP& b) { Blur(b, 0); }, {1, 2, 3}, {1, 2, 3}},
      {"Sharpen 0", [](TFastBMP& b) { Sharpen(b, 0); }, {1, 2, 3}, {1, 2, 3}},
      {"Sharpen of a flat picture", [](TFastBMP& b) { Sharpen(b, 3); }, {1, 2, 3}, {1, 2, 3}},
      {"Noise 0",
       [](TFastBMP& b) {
         EffectRandom r;
         Noise(b, 0, r);
       },
       {1, 2, 3},
       {1, 2, 3}},
      {"Noise 1",
       [](TFastBMP& b) {
         EffectRandom r;
         // Noise 1 allows only the offset 0, so the picture stays unchanged.
         Noise(b, 1, r);
       },
       {1, 2, 3},
       {1, 2, 3}},
  };
  for (const auto& c : cases) {
    // Each case runs on a 5x4 flat picture and expects a flat result.
    TFastBMP b = FlatPicture(5, 4, c.in[0], c.in[1], c.in[2]);
    c.filter(b);
    EXPECT_EQ(FirstDifference(b, FlatPicture(5, 4, c.out[0], c.out[1], c.out[2])), "") << c.name;
  }
}

TEST(FrameFilters, MirrorAndFlipMovePixelsToTheOppositeSide) {
  for (auto [w, h] : kSizes) {
    const TFastBMP src = RandomPicture(w, h, 99);
    // m is mirrored and f is flipped, both from the same source.
    TFastBMP m(src), f(src);
    MirrorH(m);
    FlipV(f);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(m.Pixel(x, y)[c], src.Pixel(w - 1 - x, y)[c]) << w << "x" << h;
          ASSERT_EQ(f.Pixel(x, y)[c], src.Pixel(x, h - 1 - y)[c]) << w << "x" << h;
        }
  }
}

TEST(FrameFilters, MosaicBlocks) {
  const TFastBMP src = RandomPicture(13, 11, 5);
  TFastBMP one(src);
  Mosaic(one, 1, 1);
  EXPECT_EQ(FirstDifference(one, src), "") << "a block of 1 keeps the picture";

  TFastBMP big(src);
  Mosaic(big, 50, 50);  // the sample is clamped to the last column and row
  const uint8_t* s = src.Pixel(12, 10);
  EXPECT_EQ(FirstDifference(big, FlatPicture(13, 11, s[0], s[1], s[2])), "");

  TFastBMP four(src);
  Mosaic(four, 4, 4);  // block (4..7, 0..3) takes pixel (6, 2); the cut-off block at x 12 takes column 12
  EXPECT_EQ(std::vector<uint8_t>(four.Pixel(5, 1), four.Pixel(5, 1) + 3),
            std::vector<uint8_t>(src.Pixel(6, 2), src.Pixel(6, 2) + 3));
  EXPECT_EQ(std::vector<uint8_t>(four.Pixel(12, 9), four.Pixel(12, 9) + 3),
            std::vector<uint8_t>(src.Pixel(12, 10), src.Pixel(12, 10) + 3));

  // Zero or negative block sizes are expected to leave the picture as it is.
  for (auto [bw, bh] : {std::pair{0, 3}, {3, 0}, {-2, -2}}) {
    TFastBMP none(src);
    Mosaic(none, bw, bh);
    EXPECT_EQ(FirstDifference(none, src), "") << bw << "x" << bh;
  }
}

TEST(FrameFilters, EmbossLastTwoRowsUseColumnOneOfTheLastRow) {
  // In this 3x4 picture, rows 0 and 1 take q from the next row, and rows 2 and 3 take it from
  // pixel (1, 3).
  TFastBMP b(3, 4);
  b.Fill(200, 200, 200);
  b.Pixel(1, 3)[0] = 55;  // q of the last two rows (blue)
  b.Pixel(2, 1)[0] = 15;  // q of pixel (1, 0) (blue)
  Emboss(b);
  EXPECT_EQ(b.Pixel(1, 0)[0], (200 + 255 - 15) >> 1);
  EXPECT_EQ(b.Pixel(0, 2)[0], (200 + 255 - 55) >> 1);
  EXPECT_EQ(b.Pixel(1, 3)[0], (55 + 255 - 55) >> 1);  // its own old value, not the new one
  EXPECT_EQ(b.Pixel(2, 3)[0], (200 + 255 - 55) >> 1);
}

TEST(FrameFilters, NoiseStaysInItsRangeAndRepeatsWithTheSeed) {
  const TFastBMP src = RandomPicture(31, 17, 8);
  for (int a : {2, 7, 40, 255}) {
    TFastBMP n1(src), n2(src);
    // Equal seeds must give equal noise.
    EffectRandom r1(42), r2(42);
    Noise(n1, a, r1);
    Noise(n2, a, r2);
    EXPECT_EQ(FirstDifference(n1, n2), "") << a;
    std::set<int> offsets;
    for (int y = 0; y < src.Height(); ++y)
      for (int i = 0; i < src.Width() * 3; ++i) {
        const int v = src.Row(y)[i], out = n1.Row(y)[i];
        // Each byte lands in v - a/2 .. v - a/2 + a - 1, clamped, which gives a possible values. a
        // = 7 allows offsets -3..3, and a = 2 allows -1 and 0.
        EXPECT_GE(out, std::clamp(v - a / 2, 0, 255)) << a;
        EXPECT_LE(out, std::clamp(v - a / 2 + a - 1, 0, 255)) << a;
        // Only bytes far enough from 0 and 255 are counted, so clamping can't hide an offset.
        if (v > a && v + a < 255) offsets.insert(out - v);
      }
    // Only small a is checked for full coverage, since a 31x17 picture may not show every offset
    // of a large a.
    if (a <= 7) {
      EXPECT_EQ(static_cast<int>(offsets.size()), a) << "every offset turns up";
    }
  }
}

TEST(FrameFilters, FilmMultiply) {
  struct Case {
    uint8_t p, t, multiplied, out;
  };
  // P <- T*P/255, then D = T + ((255*(P - T)) >> 8); the shift floors, so (0, 90) gives 0, not 1.
  const Case cases[] = {
      {100, 255, 100, 100}, {200, 0, 0, 0}, {200, 128, 100, 100}, {255, 255, 255, 255}, {0, 90, 0, 0}};
  // Example (200, 128): P = 128*200/255 = 100, then D = 128 + ((255*-28) >> 8) = 128 - 28 = 100.
  for (const auto& c : cases) {
    // d starts default-constructed and is expected to come back as a 3x2 picture.
    TFastBMP p = FlatPicture(3, 2, c.p, c.p, c.p), t = FlatPicture(3, 2, c.t, c.t, c.t), d;
    ASSERT_TRUE(FilmMultiply(d, p, t, 255));
    EXPECT_EQ(FirstDifference(p, FlatPicture(3, 2, c.multiplied, c.multiplied, c.multiplied)), "")
        << int(c.p);
    EXPECT_EQ(FirstDifference(d, FlatPicture(3, 2, c.out, c.out, c.out)), "") << int(c.p) << " " << int(c.t);
  }
  // Pictures of different sizes make FilmMultiply return false and leave d at its old size.
  TFastBMP p(4, 4), t(4, 3), d(2, 2);
  EXPECT_FALSE(FilmMultiply(d, p, t, 255));
  EXPECT_EQ(d.Width(), 2);
}

TEST(ScratchLine, DriftsByItsStepAndEndsAfterItsLife) {
  // Starts at column 5 and moves one column left on each Draw, for a life of three frames.
  TOLDLine line;
  line.X = 5.0;
  line.Step = -1.0;
  line.Life = 3;
  line.Color = 0x0000ff;  // red
  TFastBMP b = FlatPicture(8, 3, 50, 50, 50);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(line.Finished, 0) << frame;
    // Refilled each frame, so only the current column is painted.
    b.Fill(50, 50, 50);
    line.Draw(b);
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 3; ++y) {
        const uint8_t* p = b.Pixel(x, y);
        const bool onLine = x == 5 - frame;
        EXPECT_EQ(p[0], onLine ? 0 : 50) << "frame " << frame << " x " << x;
        // Blue 0 and red 255 come from Color 0x0000ff; green is not checked.
        EXPECT_EQ(p[2], onLine ? 255 : 50) << "frame " << frame << " x " << x;
      }
  }
  EXPECT_EQ(line.Finished, 1);
  EXPECT_DOUBLE_EQ(line.X, 2.0);
}

TEST(ScratchLine, OutsideThePictureDrawsNothingButStillMoves) {
  // Columns left of, just past, and far past an 8-wide picture.
  for (double x : {-1.0, 8.0, 100.4}) {
    TOLDLine line;
    line.X = x;
    line.Step = 0.8;
    line.Life = 10;
    TFastBMP b = FlatPicture(8, 3, 50, 50, 50);
    line.Draw(b);
    EXPECT_EQ(FirstDifference(b, FlatPicture(8, 3, 50, 50, 50)), "") << x;
    EXPECT_DOUBLE_EQ(line.X, x + 0.8);
    EXPECT_EQ(line.Life, 9);
  }
}

TEST(ScratchLine, NewLinesKeepToTheirRanges) {
  EffectRandom rng(7);
  std::set<double> steps;
  std::set<int> lives, widths;
  for (int i = 0; i < 5000; ++i) {
    const TOLDLine l = NewScratchLine(320, rng);
    ASSERT_GE(l.X, 0.0);
    ASSERT_LT(l.X, 320.0);
    // X must be a whole number.
    EXPECT_EQ(l.X, static_cast<int>(l.X));
    EXPECT_EQ(l.Finished, 0);
    EXPECT_EQ(l.Color, 0u);
    steps.insert(l.Step);
    lives.insert(l.Life);
    widths.insert(l.WidthHint);
  }
  // The set compares exact doubles, so each Step must equal the double of its literal, for example
  // -0.8.
  EXPECT_EQ(steps, (std::set<double>{-1.0, -0.8, -0.6, -0.4, -0.2, 0.0, 0.2, 0.4, 0.6, 0.8}));
  EXPECT_EQ(*lives.begin(), 10);
  EXPECT_EQ(*lives.rbegin(), 99);
  // Life spans 10..99, and all 90 values turn up in 5000 draws.
  EXPECT_EQ(lives.size(), 90u);
  EXPECT_EQ(widths, (std::set<int>{1, 2, 3}));
  // A width of 0 gives X 0.
  EXPECT_EQ(NewScratchLine(0, rng).X, 0.0);
}

TEST(EffectRandomTest, SeedRepeatsAndRangeHolds) {
  EffectRandom a(3), b(3), c(4);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const int va = a.Random(1000);
    EXPECT_EQ(va, b.Random(1000));
    // Another seed must differ at least once in 100 draws.
    differs |= va != c.Random(1000);
    EXPECT_GE(va, 0);
    EXPECT_LT(va, 1000);
  }
  EXPECT_TRUE(differs);
  // A bound of 0 or below returns 0.
  EXPECT_EQ(a.Random(0), 0);
  EXPECT_EQ(a.Random(-5), 0);
}
