#include "layers/Compositing.h"

#include "layers/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define SW_HAVE_SSE2 1
#endif

namespace {

constexpr int kTableColumns = 511;  // d = -255..255

struct BlendTable {
  std::vector<int32_t> cells;
  BlendTable() : cells(256 * kTableColumns) {
    for (int a = 0; a < 256; ++a)
      for (int d = -255; d <= 255; ++d)
        // Arithmetic shift is floor division by 256, also for negative products.
        cells[static_cast<std::size_t>(a * kTableColumns + d + 255)] = (a * d) >> 8;
  }
};

const BlendTable& Table() {
  static const BlendTable table;
  return table;
}

// Built before main so the first frame does not pay for it.
[[maybe_unused]] const BlendTable& kWarmTable = Table();

inline uint8_t BlendChannel(const int32_t* table, int dst, int value, int a) {
  if (a <= 0) return static_cast<uint8_t>(dst);
  return static_cast<uint8_t>(dst + table[a * kTableColumns + value - dst]);
}

// Round to nearest, ties to even (the FPU's default mode); out-of-range values and NaN give
// INT_MIN, which every bounds test rejects.
inline int RoundToInt(double v) {
#ifdef SW_HAVE_SSE2
  return _mm_cvtsd_si32(_mm_set_sd(v));
#else
  if (!(v > -2147483648.0 && v < 2147483647.0)) return INT32_MIN;
  return static_cast<int>(std::nearbyint(v));
#endif
}

// The rectangle of source pixels (i in i0..i1-1, j in j0..j1-1) that lands inside dst when
// the source's top-left sits at (x, y). Empty when i0 >= i1 or j0 >= j1.
struct Overlap {
  int i0, i1, j0, j1;
  bool Empty() const { return i0 >= i1 || j0 >= j1; }
};

Overlap ClipToDestination(int sw, int sh, int dw, int dh, int x, int y) {
  const int64_t i0 = std::max<int64_t>(0, -int64_t{x});
  const int64_t i1 = std::min<int64_t>(sw, int64_t{dw} - x);
  const int64_t j0 = std::max<int64_t>(0, -int64_t{y});
  const int64_t j1 = std::min<int64_t>(sh, int64_t{dh} - y);
  if (i0 >= i1 || j0 >= j1) return {0, 0, 0, 0};
  return {static_cast<int>(i0), static_cast<int>(i1), static_cast<int>(j0), static_cast<int>(j1)};
}

// --- Row kernels. Channels are independent, so a run of n pixels is 3n plain bytes. ---

#ifdef SW_HAVE_SSE2
// floor(a * (s - d) / 256) + d for 8 16-bit lanes: (2a) * (128 (s - d)) >> 16 is exactly
// the table entry, and both factors fit in a signed 16-bit lane.
inline __m128i BlendLanes(__m128i s16, __m128i d16, __m128i a16) {
  const __m128i diff = _mm_slli_epi16(_mm_sub_epi16(s16, d16), 7);
  return _mm_add_epi16(d16, _mm_mulhi_epi16(_mm_add_epi16(a16, a16), diff));
}

inline __m128i Blend16(__m128i sv, __m128i dv, __m128i av) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = BlendLanes(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero),
                                _mm_unpacklo_epi8(av, zero));
  const __m128i hi = BlendLanes(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero),
                                _mm_unpackhi_epi8(av, zero));
  return _mm_packus_epi16(lo, hi);
}

// floor(x / 255) for 0 <= x <= 65535 in unsigned 16-bit lanes.
inline __m128i Div255(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

template <int Mode>
inline __m128i Mode16(__m128i sv, __m128i dv) {
  const __m128i zero = _mm_setzero_si128();
  if constexpr (Mode == 1) return _mm_adds_epu8(sv, dv);
  if constexpr (Mode == 2) return _mm_subs_epu8(sv, _mm_xor_si128(dv, _mm_set1_epi8(-1)));
  if constexpr (Mode == 5) return _mm_max_epu8(sv, dv);
  if constexpr (Mode == 6) return _mm_min_epu8(sv, dv);
  if constexpr (Mode == 8) return _mm_or_si128(_mm_subs_epu8(sv, dv), _mm_subs_epu8(dv, sv));
  if constexpr (Mode == 3 || Mode == 4 || Mode == 7) {
    __m128i half[2];
    for (int k = 0; k < 2; ++k) {
      const __m128i s = k == 0 ? _mm_unpacklo_epi8(sv, zero) : _mm_unpackhi_epi8(sv, zero);
      const __m128i d = k == 0 ? _mm_unpacklo_epi8(dv, zero) : _mm_unpackhi_epi8(dv, zero);
      const __m128i prod = _mm_mullo_epi16(s, d);  // <= 65025: exact as unsigned
      if constexpr (Mode == 3) half[k] = Div255(prod);
      if constexpr (Mode == 4) half[k] = _mm_sub_epi16(_mm_add_epi16(s, d), Div255(prod));
      if constexpr (Mode == 7)
        half[k] = _mm_and_si128(_mm_sub_epi16(_mm_add_epi16(s, d), _mm_srli_epi16(prod, 7)),
                                _mm_set1_epi16(0xFF));
    }
    return _mm_packus_epi16(half[0], half[1]);
  }
  return sv;
}
#endif

void BlendRow(const uint8_t* s, const uint8_t* m, uint8_t* d, int n, int sub) {
  int i = 0;
#ifdef SW_HAVE_SSE2
  const __m128i subv = _mm_set1_epi8(static_cast<char>(sub));
  for (; i + 16 <= n; i += 16) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i mv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), Blend16(sv, dv, _mm_subs_epu8(mv, subv)));
  }
#endif
  const int32_t* table = Table().cells.data() + 255;
  for (; i < n; ++i) d[i] = BlendChannel(table, d[i], s[i], m[i] - sub);
}

template <int Mode>
void ModeBlendRow(uint8_t* s, const uint8_t* m, uint8_t* d, int n, int sub) {
  int i = 0;
#ifdef SW_HAVE_SSE2
  const __m128i subv = _mm_set1_epi8(static_cast<char>(sub));
  for (; i + 16 <= n; i += 16) {
    const __m128i mv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i rv = Mode16<Mode>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), dv);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i), rv);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), Blend16(rv, dv, _mm_subs_epu8(mv, subv)));
  }
#endif
  const int32_t* table = Table().cells.data() + 255;
  for (; i < n; ++i) {
    const int r = BlendModeResult(Mode, s[i], d[i]);
    s[i] = static_cast<uint8_t>(r);
    d[i] = BlendChannel(table, d[i], r, m[i] - sub);
  }
}

using ModeRowFn = void (*)(uint8_t*, const uint8_t*, uint8_t*, int, int);
constexpr ModeRowFn kModeRows[9] = {ModeBlendRow<0>, ModeBlendRow<1>, ModeBlendRow<2>,
                                    ModeBlendRow<3>, ModeBlendRow<4>, ModeBlendRow<5>,
                                    ModeBlendRow<6>, ModeBlendRow<7>, ModeBlendRow<8>};

// --- Rotated blends ---

// round(top + ty * (bottom - top)) of the bilinear sample, clamped to 0..255.
inline int Sample(int p00, int p10, int p01, int p11, double tx, double ty) {
  const double top = p00 + tx * (p10 - p00);
  const double bottom = p01 + tx * (p11 - p01);
  return std::clamp(RoundToInt(top + ty * (bottom - top)), 0, 255);
}

// Mode < 0: plain blend; 0..8: the blend mode applied to (sample, destination) first.
template <int Mode>
void RotatedBlend(const TFastBMP& src, const TFastBMP& mask, TFastBMP& dst, int opacity,
                  double angleDeg, int px, int py, bool centred) {
  if (src.IsEmpty() || mask.IsEmpty() || dst.IsEmpty() || !std::isfinite(angleDeg)) return;
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == 0) return;  // every alpha is 0
  const int sub = 255 - opacity;
  const int w = src.Width(), h = src.Height();
  const int dw = dst.Width(), dh = dst.Height();
  // Pixels are sampled only where source and mask both exist.
  const int we = std::min(w, mask.Width()), he = std::min(h, mask.Height());

  const double r = -angleDeg * kPi / 180;
  const double sn = std::sin(r), cs = std::cos(r);
  const double offU = centred ? static_cast<double>(int64_t{px} - (dw - w) / 2) : 0.0;
  const double offV = centred ? static_cast<double>(int64_t{py} - (dh - h) / 2) : 0.0;

  // The destination rectangle the turned source can reach: the corners of the accepted
  // (u, v) range [-0.5, we - 0.5] x [-0.5, he - 0.5] mapped back, plus a margin far above any
  // rounding error. Pixels outside it fail the bounds test below anyway, so skipping them
  // changes nothing.
  double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
  for (const double uu : {-0.5, we - 0.5}) {
    for (const double vv : {-0.5, he - 0.5}) {
      const double U = 2 * (uu - offU) + 1, V = 2 * (vv - offV) + 1;
      const double X = (U * cs + V * sn - 1) / 2 + px;
      const double Y = (-U * sn + V * cs - 1) / 2 + py;
      xmin = std::min(xmin, X);
      xmax = std::max(xmax, X);
      ymin = std::min(ymin, Y);
      ymax = std::max(ymax, Y);
    }
  }
  const int x0 = static_cast<int>(std::clamp(std::floor(xmin) - 2, 0.0, double(dw)));
  const int x1 = static_cast<int>(std::clamp(std::ceil(xmax) + 3, 0.0, double(dw)));
  const int y0 = static_cast<int>(std::clamp(std::floor(ymin) - 2, 0.0, double(dh)));
  const int y1 = static_cast<int>(std::clamp(std::ceil(ymax) + 3, 0.0, double(dh)));
  if (x0 >= x1 || y0 >= y1) return;

  // hx * cs and hx * sn depend on the column only: the same products the per-pixel formula
  // forms, computed once.
  std::vector<double> hxcs(static_cast<std::size_t>(x1 - x0)), hxsn(hxcs.size());
  for (int x = x0; x < x1; ++x) {
    const double hx = static_cast<double>(2 * (int64_t{x} - px) + 1);
    hxcs[static_cast<std::size_t>(x - x0)] = hx * cs;
    hxsn[static_cast<std::size_t>(x - x0)] = hx * sn;
  }
  const int32_t* table = Table().cells.data() + 255;

  for (int y = y0; y < y1; ++y) {
    const double hy = static_cast<double>(2 * (int64_t{y} - py) + 1);
    const double hysn = hy * sn, hycs = hy * cs;
    uint8_t* drow = dst.Row(y);
    for (int x = x0; x < x1; ++x) {
      const std::size_t k = static_cast<std::size_t>(x - x0);
      const double u = (hxcs[k] - hysn - 1) / 2 + offU;
      const double v = (hxsn[k] + hycs - 1) / 2 + offV;
      const int iu = RoundToInt(u), iv = RoundToInt(v);
      if (iu < 0 || iu >= we || iv < 0 || iv >= he) continue;
      const int iu1 = std::min(iu + 1, we - 1), iv1 = std::min(iv + 1, he - 1);
      const double tx = u - iu, ty = v - iv;
      const uint8_t* s0 = src.Row(iv);
      const uint8_t* s1 = src.Row(iv1);
      const uint8_t* m0 = mask.Row(iv);
      const uint8_t* m1 = mask.Row(iv1);
      const int c0 = iu * 3, c1 = iu1 * 3;
      uint8_t* dp = drow + x * 3;
      for (int c = 0; c < 3; ++c) {
        const int a = Sample(m0[c0 + c], m0[c1 + c], m1[c0 + c], m1[c1 + c], tx, ty) - sub;
        if (a <= 0) continue;
        int value = Sample(s0[c0 + c], s0[c1 + c], s1[c0 + c], s1[c1 + c], tx, ty);
        if constexpr (Mode >= 0) value = BlendModeResult(Mode, value, dp[c]);
        dp[c] = BlendChannel(table, dp[c], value, a);
      }
    }
  }
}

using RotatedFn = void (*)(const TFastBMP&, const TFastBMP&, TFastBMP&, int, double, int, int, bool);
constexpr RotatedFn kRotatedModes[9] = {RotatedBlend<0>, RotatedBlend<1>, RotatedBlend<2>,
                                        RotatedBlend<3>, RotatedBlend<4>, RotatedBlend<5>,
                                        RotatedBlend<6>, RotatedBlend<7>, RotatedBlend<8>};

}  // namespace

const int32_t* BlendTableRow(int a) {
  return Table().cells.data() + std::clamp(a, 0, 255) * kTableColumns + 255;
}

int32_t BlendTableEntry(int a, int d) { return BlendTableRow(a)[std::clamp(d, -255, 255)]; }

int BlendModeResult(int mode, int s, int d) {
  switch (mode) {
    case 1: return std::min(255, s + d);
    case 2: return std::max(0, s + d - 255);
    case 3: return s * d / 255;
    case 4: return s + d - s * d / 255;
    case 5: return std::max(s, d);
    case 6: return std::min(s, d);
    case 7: return (s + d - s * d / 128) & 0xFF;
    case 8: return s > d ? s - d : d - s;
    default: return s;
  }
}

void ResizeBilinear(const TFastBMP& src, TFastBMP& dst) {
  const int W = dst.Width(), H = dst.Height();
  if (W < 1 || H < 1 || src.IsEmpty() || &src == &dst) return;
  const int w = src.Width(), h = src.Height();

  if (w == 1) {
    // Nearest neighbour with 16.16 steps.
    const int64_t xstep = (int64_t{w} << 16) / W, ystep = (int64_t{h} << 16) / H;
    for (int i = 0; i < H; ++i) {
      const int sy = static_cast<int>(std::min<int64_t>((i * ystep) >> 16, h - 1));
      const uint8_t* srow = src.Row(sy);
      uint8_t* drow = dst.Row(i);
      for (int j = 0; j < W; ++j) {
        const int sx = static_cast<int>(std::min<int64_t>((j * xstep) >> 16, w - 1));
        std::memcpy(drow + j * 3, srow + sx * 3, 3);
      }
    }
    return;
  }
  if (w == W && h == H) {
    for (int i = 0; i < H; ++i) std::memcpy(dst.Row(i), src.Row(i), static_cast<std::size_t>(W) * 3);
    return;
  }

  const int64_t xs = (int64_t{w - 1} * 32768) / W;
  const int64_t ys = (int64_t{h - 1} * 32768) / H;
  // Per target column: byte offset of the left source pixel, of its right neighbour, and fx.
  std::vector<int> left(static_cast<std::size_t>(W)), right(left.size()), fxs(left.size());
  for (int j = 0; j < W; ++j) {
    const int64_t sx = j * xs;
    const int col = static_cast<int>(std::min<int64_t>(sx / 32768, w - 1));
    left[static_cast<std::size_t>(j)] = col * 3;
    right[static_cast<std::size_t>(j)] = std::min(col + 1, w - 1) * 3;
    fxs[static_cast<std::size_t>(j)] = static_cast<int>(sx % 32768);
  }
  for (int i = 0; i < H; ++i) {
    const int64_t sy = i * ys;
    const int up = static_cast<int>(std::min<int64_t>(sy / 32768, h - 1));
    const int low = sy / 65536 >= h - 1 ? up : std::min(up + 1, h - 1);
    const int fy = static_cast<int>(sy % 32768);
    const uint8_t* urow = src.Row(up);
    const uint8_t* lrow = src.Row(low);
    uint8_t* d = dst.Row(i);
    for (int j = 0; j < W; ++j, d += 3) {
      const int fx = fxs[static_cast<std::size_t>(j)];
      const int w10 = fx * (32768 - fy) / 32768;
      const int w00 = 32768 - fy - w10;
      const int w11 = static_cast<int>(int64_t{fx} * fy / 32768);
      const int w01 = fy - w11;
      const uint8_t* u0 = urow + left[static_cast<std::size_t>(j)];
      const uint8_t* u1 = urow + right[static_cast<std::size_t>(j)];
      const uint8_t* l0 = lrow + left[static_cast<std::size_t>(j)];
      const uint8_t* l1 = lrow + right[static_cast<std::size_t>(j)];
      for (int c = 0; c < 3; ++c)
        d[c] = static_cast<uint8_t>((u0[c] * w00 + u1[c] * w10 + l0[c] * w01 + l1[c] * w11) / 32768);
    }
  }
}

void TileFill(const TFastBMP& tile, TFastBMP& canvas, int gap) {
  if (tile.IsEmpty() || canvas.IsEmpty() || &tile == &canvas) return;
  gap = std::max(gap, 0);
  const int w = tile.Width(), h = tile.Height();
  const int W = canvas.Width(), H = canvas.Height();
  tile.CopyRect(canvas, 0, 0, 0, 0, w, h);
  // Rows from h + gap down are all overwritten by the row doubling below, so the column
  // doubling only needs the first band of rows; the result is the same.
  const int64_t firstBand = int64_t{h} + gap;
  const int bandRows = static_cast<int>(std::min<int64_t>(firstBand, H));
  for (int64_t f = int64_t{w} + gap; f < W; f *= 2)
    canvas.CopyRect(canvas, static_cast<int>(f), 0, 0, 0, static_cast<int>(f), bandRows);
  for (int64_t e = firstBand; e < H; e *= 2)
    canvas.CopyRect(canvas, 0, static_cast<int>(e), 0, 0, W, static_cast<int>(e));
}

void BlendMask(const TFastBMP& src, const TFastBMP& mask, TFastBMP& dst, int opacity, int x, int y) {
  if (src.IsEmpty() || mask.IsEmpty() || dst.IsEmpty()) return;
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == 0) return;
  const Overlap o = ClipToDestination(std::min(src.Width(), mask.Width()), std::min(src.Height(), mask.Height()),
                                      dst.Width(), dst.Height(), x, y);
  if (o.Empty()) return;
  const int n = (o.i1 - o.i0) * 3;
  for (int j = o.j0; j < o.j1; ++j)
    BlendRow(src.Pixel(o.i0, j), mask.Pixel(o.i0, j), dst.Pixel(x + o.i0, y + j), n, 255 - opacity);
}

void BlendMaskMode(TFastBMP& src, const TFastBMP& mask, TFastBMP& dst, int opacity, int x, int y, int mode) {
  if (src.IsEmpty() || mask.IsEmpty() || dst.IsEmpty()) return;
  opacity = std::clamp(opacity, 0, 255);
  const Overlap o = ClipToDestination(std::min(src.Width(), mask.Width()), std::min(src.Height(), mask.Height()),
                                      dst.Width(), dst.Height(), x, y);
  if (o.Empty()) return;
  const ModeRowFn row = kModeRows[mode >= 0 && mode <= 8 ? mode : 0];
  const int n = (o.i1 - o.i0) * 3;
  for (int j = o.j0; j < o.j1; ++j)
    row(src.Pixel(o.i0, j), mask.Pixel(o.i0, j), dst.Pixel(x + o.i0, y + j), n, 255 - opacity);
}

void BlendMaskRotated(const TFastBMP& src, const TFastBMP& mask, TFastBMP& dst, int opacity, double angleDeg,
                      int px, int py, bool centred) {
  RotatedBlend<-1>(src, mask, dst, opacity, angleDeg, px, py, centred);
}

void BlendMaskModeRotated(const TFastBMP& src, const TFastBMP& mask, TFastBMP& dst, int opacity, double angleDeg,
                          int px, int py, bool centred, int mode) {
  kRotatedModes[mode >= 0 && mode <= 8 ? mode : 0](src, mask, dst, opacity, angleDeg, px, py, centred);
}
