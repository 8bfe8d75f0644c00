#include "layers/Compositing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

TFastBMP Noise(int w, int h, std::mt19937& rng) {
  TFastBMP b(w, h);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) b.Row(y)[x] = static_cast<uint8_t>(byte(rng));
  return b;
}

TFastBMP Uniform(int w, int h, uint8_t v) {
  TFastBMP b(w, h);
  b.Fill(v, v, v);
  return b;
}

bool SameBytes(const TFastBMP& a, const TFastBMP& b) {
  return a.Size() == b.Size() && std::memcmp(a.Bits(), b.Bits(), a.Size()) == 0;
}

// Round to nearest, ties to even; nothing outside the int range.
bool RoundIndex(double v, int& out) {
  if (!(v > -1e9 && v < 1e9)) return false;
  out = static_cast<int>(std::nearbyint(v));
  return true;
}

int SampleChannel(const TFastBMP& b, int iu, int iv, int iu1, int iv1, int c, double tx, double ty) {
  const double p00 = b.Pixel(iu, iv)[c], p10 = b.Pixel(iu1, iv)[c];
  const double p01 = b.Pixel(iu, iv1)[c], p11 = b.Pixel(iu1, iv1)[c];
  const double top = p00 + tx * (p10 - p00);
  const double bottom = p01 + tx * (p11 - p01);
  return std::clamp(static_cast<int>(std::nearbyint(top + ty * (bottom - top))), 0, 255);
}

// The rotated blend as a plain visit of every destination pixel.
void ReferenceRotated(const TFastBMP& s, const TFastBMP& m, TFastBMP& d, int o, double angle, int px, int py,
                      bool centred, int mode) {
  const int w = s.Width(), h = s.Height();
  const int we = std::min(w, m.Width()), he = std::min(h, m.Height());
  const double r = -angle * 3.14159265358979323846 / 180;
  const double sn = std::sin(r), cs = std::cos(r);
  const double offU = centred ? static_cast<double>(int64_t{px} - (d.Width() - w) / 2) : 0.0;
  const double offV = centred ? static_cast<double>(int64_t{py} - (d.Height() - h) / 2) : 0.0;
  o = std::clamp(o, 0, 255);
  for (int y = 0; y < d.Height(); ++y)
    for (int x = 0; x < d.Width(); ++x) {
      const double hx = static_cast<double>(2 * (int64_t{x} - px) + 1);
      const double hy = static_cast<double>(2 * (int64_t{y} - py) + 1);
      const double u = (hx * cs - hy * sn - 1) / 2 + offU;
      const double v = (hx * sn + hy * cs - 1) / 2 + offV;
      int iu, iv;
      if (!RoundIndex(u, iu) || !RoundIndex(v, iv)) continue;
      if (iu < 0 || iu >= we || iv < 0 || iv >= he) continue;
      const int iu1 = std::min(iu + 1, we - 1), iv1 = std::min(iv + 1, he - 1);
      const double tx = u - iu, ty = v - iv;
      uint8_t* dp = d.Pixel(x, y);
      for (int c = 0; c < 3; ++c) {
        int value = SampleChannel(s, iu, iv, iu1, iv1, c, tx, ty);
        if (mode >= 0) value = BlendModeResult(mode, value, dp[c]);
        const int a = std::max(0, SampleChannel(m, iu, iv, iu1, iv1, c, tx, ty) - (255 - o));
        dp[c] = static_cast<uint8_t>(dp[c] + static_cast<int>(std::floor(a * (value - dp[c]) / 256.0)));
      }
    }
}

struct RotCase {
  int sw, sh, mw, mh, dw, dh;
  double angle;
  int px, py;
  bool centred;
  int opacity, mode;
};

}  // namespace

// The fast version visits only the reachable rectangle; it must equal the full visit bit for bit.
TEST(BlendMaskRotated, SameAsFullVisitOfTheDestination) {
  const RotCase cases[] = {
      {40, 20, 40, 20, 64, 48, 30, 20, 10, false, 255, -1},
      {40, 20, 40, 20, 64, 48, 30, 32, 24, true, 200, -1},
      {40, 20, 40, 20, 64, 48, -30, 20, 10, false, 255, 4},
      {40, 20, 40, 20, 64, 48, 0, 20, 10, false, 255, 3},
      {40, 20, 40, 20, 64, 48, 90, 20, 10, false, 128, 7},
      {40, 20, 40, 20, 64, 48, 180, 50, 40, false, 255, 8},
      {40, 20, 40, 20, 64, 48, 45, -10, -10, false, 255, 1},
      {40, 20, 40, 20, 64, 48, 725, 30, 30, true, 255, 2},
      {40, 20, 40, 20, 64, 48, 17.25, 70, 60, false, 255, 5},
      {40, 20, 40, 20, 64, 48, 1e-7, 3, 3, false, 255, 6},
      {33, 17, 20, 25, 50, 50, 60, 25, 25, true, 255, 0},   // mask of another size
      {90, 90, 90, 90, 41, 23, 33, 20, 11, true, 255, -1},  // source larger than destination
      {1, 1, 1, 1, 9, 9, 45, 4, 4, false, 255, -1},
      {1, 7, 1, 7, 9, 9, 270, 4, 4, false, 255, 0},
      {40, 20, 40, 20, 64, 48, 30, 100000, -100000, false, 255, -1},  // nothing reaches
      {40, 20, 40, 20, 64, 48, 30, INT_MAX, INT_MIN, true, 255, -1},
      {400, 200, 400, 200, 640, 360, 30, 320, 180, true, 255, 3},
      {400, 200, 400, 200, 640, 360, 30, 100, 50, false, 230, -1},
      {400, 200, 400, 200, 1920, 1080, 30, 760, 440, false, 255, 4},  // the benchmark's case
  };
  for (int level = 0; level <= 2; ++level) {
    if (SetCompositingKernelLevel(level) != level) continue;
    std::mt19937 rng(21);
    for (const auto& c : cases) {
      const TFastBMP s = Noise(c.sw, c.sh, rng);
      const TFastBMP m = Noise(c.mw, c.mh, rng);
      TFastBMP d = Noise(c.dw, c.dh, rng);
      TFastBMP want = d;
      ReferenceRotated(s, m, want, c.opacity, c.angle, c.px, c.py, c.centred, c.mode);
      if (c.mode < 0)
        BlendMaskRotated(s, m, d, c.opacity, c.angle, c.px, c.py, c.centred);
      else
        BlendMaskModeRotated(s, m, d, c.opacity, c.angle, c.px, c.py, c.centred, c.mode);
      EXPECT_TRUE(SameBytes(d, want))
          << c.sw << "x" << c.sh << " angle " << c.angle << " pivot " << c.px << "," << c.py
          << (c.centred ? " centred" : "") << " mode " << c.mode << " level " << level;
    }
  }
  SetCompositingKernelLevel(2);
}

// At angle 0 every sample falls on a pixel centre, so the turned blend is the plain one: at the
// pivot when not centred, centred in the destination otherwise.
TEST(BlendMaskRotated, AngleZeroMatchesThePlainBlend) {
  std::mt19937 rng(4);
  const TFastBMP s = Noise(13, 7, rng), m = Noise(13, 7, rng);
  const TFastBMP d0 = Noise(30, 20, rng);
  for (int mode : {-1, 0, 3, 7}) {
    for (auto [px, py, centred] : {std::tuple{5, 4, false}, {-3, 15, false}, {15, 10, true}, {2, 2, true}}) {
      TFastBMP turned = d0, plain = d0, scratch = s;
      const int x = centred ? (30 - 13) / 2 : px, y = centred ? (20 - 7) / 2 : py;
      if (mode < 0) {
        BlendMaskRotated(s, m, turned, 255, 0, px, py, centred);
        BlendMask(s, m, plain, 255, x, y);
      } else {
        BlendMaskModeRotated(s, m, turned, 255, 0, px, py, centred, mode);
        BlendMaskMode(scratch, m, plain, 255, x, y, mode);
      }
      EXPECT_TRUE(SameBytes(turned, plain)) << "mode " << mode << " pivot " << px << "," << py;
    }
  }
}

// A positive angle turns clockwise on screen: after a quarter turn about the top-left pivot the
// source's top row runs down the column just left of the pivot.
TEST(BlendMaskRotated, QuarterTurnIsClockwiseOnScreen) {
  TFastBMP s(4, 2);
  for (int v = 0; v < 2; ++v)
    for (int u = 0; u < 4; ++u) std::memset(s.Pixel(u, v), 10 + 40 * u + 20 * v, 3);
  const TFastBMP m = Uniform(4, 2, 255);
  TFastBMP d(20, 20);
  BlendMaskRotated(s, m, d, 255, 90, 10, 10, false);
  int drawn = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      if (d.Pixel(x, y)[0] != 0) ++drawn;
  EXPECT_EQ(drawn, 8);
  for (int v = 0; v < 2; ++v)
    for (int u = 0; u < 4; ++u) {
      const int value = 10 + 40 * u + 20 * v;
      EXPECT_EQ(d.Pixel(9 - v, 10 + u)[1], value * 255 / 256) << u << "," << v;
    }
}

namespace {

// A text-like tile pair: the mask is black with solid white and half-grey (shadow) blocks and a
// ring of in-between values at their edges; the colour plane is one colour with the shadow
// blocks in another. Large flat areas, dark areas and edges, as a rendered text tile has.
void TextLikeTile(int w, int h, std::mt19937& rng, TFastBMP& colour, TFastBMP& mask) {
  colour = TFastBMP(w, h);
  mask = TFastBMP(w, h);
  colour.Fill(40, 200, 230);
  std::uniform_int_distribution<int> byte(0, 255);
  const int blocks = 1 + w * h / 40;
  for (int k = 0; k < blocks; ++k) {
    const bool shadow = k % 3 == 2;
    const int bw = 1 + byte(rng) % std::max(1, w / 3), bh = 1 + byte(rng) % std::max(1, h / 2);
    const int x0 = byte(rng) % w, y0 = byte(rng) % h;
    for (int y = std::max(0, y0 - 1); y < std::min(h, y0 + bh + 1); ++y)
      for (int x = std::max(0, x0 - 1); x < std::min(w, x0 + bw + 1); ++x) {
        const bool edge = y < y0 || x < x0 || y >= y0 + bh || x >= x0 + bw;
        const uint8_t v = edge ? static_cast<uint8_t>(byte(rng)) : shadow ? 128 : 255;
        uint8_t* mp = mask.Pixel(x, y);
        if (mp[0] == 255) continue;  // text stays on top of shadows
        std::memset(mp, v, 3);
        if (shadow) std::memset(colour.Pixel(x, y), 90, 3);
      }
  }
}

// Blocks of 1..5 pixels, each one random value: every sample is either flat or an edge.
TFastBMP Blocky(int w, int h, std::mt19937& rng, int top) {
  TFastBMP b(w, h);
  std::uniform_int_distribution<int> size(1, 5), value(0, top);
  for (int y0 = 0; y0 < h;) {
    const int bh = size(rng);
    for (int x0 = 0; x0 < w;) {
      const int bw = size(rng);
      const uint8_t v[3] = {static_cast<uint8_t>(value(rng)), static_cast<uint8_t>(value(rng)),
                            static_cast<uint8_t>(value(rng))};
      for (int y = y0; y < std::min(h, y0 + bh); ++y)
        for (int x = x0; x < std::min(w, x0 + bw); ++x) std::memcpy(b.Pixel(x, y), v, 3);
      x0 += bw;
    }
    y0 += bh;
  }
  return b;
}

}  // namespace

// Masks that are mostly dark (at or just around the level where no alpha can come through)
// and pictures made of flat blocks: the vector code leaves such pixels out or takes the flat
// value directly, and must still match the full visit bit for bit.
TEST(BlendMaskRotated, DarkAndFlatPicturesMatchTheFullVisit) {
  struct Case {
    int maskTop, opacity, mode;
    double angle;
    bool blockySource;
  };
  const Case cases[] = {
      {127, 128, -1, 30, false}, {127, 128, -1, -47.5, true}, {60, 128, 3, 30, true},
      {255, 128, -1, 30, true},  {2, 255, -1, 12, false},     {0, 255, -1, 30, true},
      {255, 1, 4, 200, true},    {255, 255, 7, 90, true},     {200, 201, -1, 333.3, true},
      {90, 180, 8, 45, false},   {255, 200, -1, 0, true},     {52, 128, -1, 135, true},
  };
  for (int level = 0; level <= 2; ++level) {
    if (SetCompositingKernelLevel(level) != level) continue;
    std::mt19937 rng(33);
    for (const auto& c : cases) {
      const TFastBMP s = c.blockySource ? Blocky(61, 37, rng, 255) : Noise(61, 37, rng);
      const TFastBMP m = Blocky(61, 37, rng, c.maskTop);
      for (bool centred : {false, true}) {
        TFastBMP d = Noise(90, 70, rng);
        TFastBMP want = d;
        ReferenceRotated(s, m, want, c.opacity, c.angle, 40, 30, centred, c.mode);
        if (c.mode < 0)
          BlendMaskRotated(s, m, d, c.opacity, c.angle, 40, 30, centred);
        else
          BlendMaskModeRotated(s, m, d, c.opacity, c.angle, 40, 30, centred, c.mode);
        EXPECT_TRUE(SameBytes(d, want)) << "mask top " << c.maskTop << " opacity " << c.opacity << " angle "
                                        << c.angle << (centred ? " centred" : "") << " level " << level;
      }
    }
  }
  SetCompositingKernelLevel(2);
}

// The tiled blend against the canvases made by TileFill and turned by the full visit (and by
// BlendMaskRotated): tiles larger and smaller than the canvas, gaps from 0, canvases that end
// inside a tile or inside a gap, random angles, pivots and opacities.
TEST(BlendTiledRotated, SameAsTurningTheTiledCanvases) {
  struct Case {
    int tw, th, gap, cw, ch, dw, dh;
    double angle;
    int px, py;
    bool centred;
    int opacity;
  };
  std::vector<Case> cases = {
      {9, 5, 3, 60, 44, 50, 40, 30, 25, 20, true, 128},
      {9, 5, 0, 61, 43, 50, 40, 30, 25, 20, true, 255},
      {9, 5, 1, 60, 44, 50, 40, 90, 25, 20, true, 200},
      {1, 1, 0, 20, 20, 30, 30, 45, 15, 15, true, 255},
      {1, 1, 2, 21, 19, 30, 30, 10, 15, 15, false, 255},
      {40, 30, 5, 25, 20, 40, 40, 30, 20, 20, true, 255},  // tile larger than the canvas
      {12, 7, 20, 100, 80, 64, 48, 180, 32, 24, true, 128},
      {12, 7, 20, 100, 80, 64, 48, 0, 32, 24, true, 128},
      {12, 7, 4, 100, 80, 64, 48, -30, 5, -7, false, 77},
      {12, 7, 4, 47, 39, 64, 48, 270, 70, 50, false, 255},
      {30, 11, 6, 160, 160, 80, 60, 30, 40, 30, true, 128},  // the text layer's set-up, small
  };
  std::mt19937 rng(91);
  std::uniform_int_distribution<int> small(1, 25), gapDist(0, 12), canvas(1, 120), frame(1, 90);
  std::uniform_real_distribution<double> angle(-400, 400);
  for (int k = 0; k < 40; ++k) {
    const int dw = frame(rng), dh = frame(rng);
    std::uniform_int_distribution<int> pivotX(-10, dw + 10), pivotY(-10, dh + 10), opacity(1, 255);
    cases.push_back({small(rng), small(rng), gapDist(rng), canvas(rng), canvas(rng), dw, dh, angle(rng),
                     pivotX(rng), pivotY(rng), k % 2 == 0, k % 5 == 0 ? 255 : opacity(rng)});
  }
  for (int level = 0; level <= 2; ++level) {
    if (SetCompositingKernelLevel(level) != level) continue;
    std::mt19937 pics(5);
    for (const auto& c : cases) {
      TFastBMP tile, tileMask;
      TextLikeTile(c.tw, c.th, pics, tile, tileMask);
      TFastBMP canvasColour(c.cw, c.ch), canvasMask(c.cw, c.ch);
      TileFill(tile, canvasColour, c.gap);
      TileFill(tileMask, canvasMask, c.gap);
      const TFastBMP d0 = Noise(c.dw, c.dh, pics);
      TFastBMP want = d0, viaCanvas = d0, got = d0;
      ReferenceRotated(canvasColour, canvasMask, want, c.opacity, c.angle, c.px, c.py, c.centred, -1);
      BlendMaskRotated(canvasColour, canvasMask, viaCanvas, c.opacity, c.angle, c.px, c.py, c.centred);
      BlendTiledRotated(tile, tileMask, c.gap, c.cw, c.ch, got, c.opacity, c.angle, c.px, c.py, c.centred);
      const std::string what = std::to_string(c.tw) + "x" + std::to_string(c.th) + " gap " +
                               std::to_string(c.gap) + " canvas " + std::to_string(c.cw) + "x" +
                               std::to_string(c.ch) + " angle " + std::to_string(c.angle) + " opacity " +
                               std::to_string(c.opacity) + " level " + std::to_string(level);
      EXPECT_TRUE(SameBytes(viaCanvas, want)) << what;
      EXPECT_TRUE(SameBytes(got, want)) << what;

      // The 32-bit form on the same pixels with random fourth bytes, in rows with spare bytes.
      const int stride = c.dw * 4 + 12;
      std::vector<uint8_t> bgrx(static_cast<std::size_t>(stride) * static_cast<std::size_t>(c.dh));
      for (auto& b : bgrx) b = static_cast<uint8_t>(pics());
      for (int y = 0; y < c.dh; ++y)
        for (int x = 0; x < c.dw; ++x)
          std::memcpy(&bgrx[static_cast<std::size_t>(y * stride + x * 4)], d0.Pixel(x, y), 3);
      const std::vector<uint8_t> before = bgrx;
      const bool done = BlendTiledRotated32(tile, tileMask, c.gap, c.cw, c.ch, bgrx.data(), stride, c.dw,
                                            c.dh, c.opacity, c.angle, c.px, c.py, c.centred);
      if (!done) {
        EXPECT_LT(level, 2) << what;
        EXPECT_EQ(bgrx, before) << what;
        continue;
      }
      bool same = true;
      for (int y = 0; y < c.dh; ++y)
        for (int x = 0; x < c.dw * 4 + 12; ++x) {
          const std::size_t i = static_cast<std::size_t>(y * stride + x);
          const int want32 = x < c.dw * 4 && x % 4 < 3 ? want.Pixel(x / 4, y)[x % 4] : before[i];
          same = same && bgrx[i] == want32;
        }
      EXPECT_TRUE(same) << what << " (32-bit pixels)";
    }
  }
  SetCompositingKernelLevel(2);
}

TEST(BlendTiledRotated, NothingToDrawAndUnusualLayouts) {
  std::mt19937 rng(8);
  TFastBMP tile, tileMask;
  TextLikeTile(10, 6, rng, tile, tileMask);
  const TFastBMP d0 = Noise(40, 30, rng);
  TFastBMP d = d0, empty;
  BlendTiledRotated(empty, tileMask, 2, 50, 50, d, 255, 30, 20, 15, true);
  BlendTiledRotated(tile, empty, 2, 50, 50, d, 255, 30, 20, 15, true);
  BlendTiledRotated(tile, tileMask, 2, 0, 50, d, 255, 30, 20, 15, true);
  BlendTiledRotated(tile, tileMask, 2, 50, -1, d, 255, 30, 20, 15, true);
  BlendTiledRotated(tile, tileMask, 2, 50, 50, d, 0, 30, 20, 15, true);
  BlendTiledRotated(tile, tileMask, 2, 50, 50, d, 255, std::nan(""), 20, 15, true);
  BlendTiledRotated(tile, tileMask, 2, 50, 50, d, 255, 30, INT_MAX, INT_MIN, false);
  BlendTiledRotated(tile, tileMask, 2, 50, 50, empty, 255, 30, 20, 15, true);
  EXPECT_TRUE(SameBytes(d, d0));

  // A mask of another size than the tile, and a negative gap (counts as 0): still the same
  // pixels as the canvases.
  const TFastBMP otherMask = Noise(7, 9, rng);
  for (int gap : {-5, 3}) {
    TFastBMP canvasColour(45, 33), canvasMask(45, 33);
    TileFill(tile, canvasColour, gap);
    TileFill(otherMask, canvasMask, gap);
    TFastBMP want = d0, got = d0;
    ReferenceRotated(canvasColour, canvasMask, want, 200, 33, 20, 15, true, -1);
    BlendTiledRotated(tile, otherMask, gap, 45, 33, got, 200, 33, 20, 15, true);
    EXPECT_TRUE(SameBytes(got, want)) << "gap " << gap;
  }
}
