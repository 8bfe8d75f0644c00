// Exhaustive checks of the vector blend kernels against the blend rule: every (source,
// destination, alpha) byte triple at every kernel width this processor runs.
#include "layers/Compositing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// dst + floor(a * (value - dst) / 256), from the rule with a real floor.
int RuleBlend(int dst, int value, int a) {
  if (a <= 0) return dst;
  return dst + static_cast<int>(std::floor(a * (value - dst) / 256.0));
}

std::vector<int> KernelLevels() {
  std::vector<int> levels;
  for (int level = 0; level <= 2; ++level)
    if (SetCompositingKernelLevel(level) == level) levels.push_back(level);
  return levels;
}

// 259 pixels a row (777 bytes: not a multiple of any vector width, so every row has a tail),
// 256 rows. Channel c of pixel (x, y) holds source (x + 85c) mod 256 and destination y, so each
// channel position meets every (source, destination) pair within the first 256 columns.
constexpr int kW = 259, kH = 256;

int SourceAt(int x, int c) {
  return (x + 85 * c) & 0xFF;
}

}  // namespace

TEST(BlendKernels, EveryByteTripleMatchesTheRule) {
  for (int level : KernelLevels()) {
    SetCompositingKernelLevel(level);
    TFastBMP s(kW, kH), d0(kW, kH), m(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c) {
          s.Pixel(x, y)[c] = static_cast<uint8_t>(SourceAt(x, c));
          d0.Pixel(x, y)[c] = static_cast<uint8_t>(y);
        }
    for (int a = 0; a < 256; ++a) {
      m.Fill(static_cast<uint8_t>(a), static_cast<uint8_t>(a), static_cast<uint8_t>(a));
      TFastBMP d = d0;
      BlendMask(s, m, d, 255, 0, 0);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          for (int c = 0; c < 3; ++c)
            ASSERT_EQ(d.Pixel(x, y)[c], RuleBlend(y, SourceAt(x, c), a))
                << "s " << SourceAt(x, c) << " d " << y << " a " << a << " level " << level;
    }
  }
}

// Every mode on every (source, destination) pair, with alphas that differ per channel and
// come from mask and opacity together; the scratch source must hold the mode result.
TEST(BlendKernels, EveryModeOnEveryPairWithMixedAlphas) {
  struct Alphas {
    uint8_t m[3];
    int opacity;
  };
  const Alphas alphas[] = {
      {{255, 128, 1}, 255}, {{0, 254, 200}, 255}, {{255, 255, 255}, 131}, {{90, 255, 7}, 250}};
  for (int level : KernelLevels())
    for (int mode = 0; mode < 9; ++mode)
      for (const Alphas& al : alphas) {
        SetCompositingKernelLevel(level);
        TFastBMP s(kW, kH), d(kW, kH), m(kW, kH);
        m.Fill(al.m[0], al.m[1], al.m[2]);
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) {
              s.Pixel(x, y)[c] = static_cast<uint8_t>(SourceAt(x, c));
              d.Pixel(x, y)[c] = static_cast<uint8_t>(y);
            }
        BlendMaskMode(s, m, d, al.opacity, 0, 0, mode);
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) {
              const int r = BlendModeResult(mode, SourceAt(x, c), y);
              ASSERT_EQ(s.Pixel(x, y)[c], r) << "mode " << mode << " s " << SourceAt(x, c) << " d " << y;
              ASSERT_EQ(d.Pixel(x, y)[c], RuleBlend(y, r, al.m[c] + al.opacity - 255))
                  << "mode " << mode << " s " << SourceAt(x, c) << " d " << y << " level " << level;
            }
      }
}
