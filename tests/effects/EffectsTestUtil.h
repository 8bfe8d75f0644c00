#pragma once

// Small helpers shared by the effect tests: random pictures and pixel comparison.

#include "effects/EffectRandom.h"
#include "layers/FastBmp.h"

#include <cstring>
#include <string>

inline TFastBMP RandomPicture(int w, int h, uint64_t seed) {
  TFastBMP b(w, h);
  EffectRandom rng(seed);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w * 3; ++i) b.Row(y)[i] = static_cast<uint8_t>(rng.Random(256));
  return b;
}

inline TFastBMP FlatPicture(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  TFastBMP p(w, h);
  p.Fill(b, g, r);
  return p;
}

// Empty string when the pictures match pixel for pixel, else where they first differ.
inline std::string FirstDifference(const TFastBMP& a, const TFastBMP& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "sizes differ";
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      for (int c = 0; c < 3; ++c)
        if (a.Pixel(x, y)[c] != b.Pixel(x, y)[c])
          return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + std::to_string(c) +
                 ": " + std::to_string(a.Pixel(x, y)[c]) + " vs " + std::to_string(b.Pixel(x, y)[c]);
  return {};
}
