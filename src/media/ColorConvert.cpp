#include "media/ColorConvert.h"

#include "app/core/CpuFeatures.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libswscale/swscale.h>
}

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define SW_COLOR_AVX2 1
#endif

namespace media {

namespace {

// Chroma works on the sum of four pixels: two more bits of scale.
constexpr int kCRound = (128 << 17) + (1 << 16);

inline int LumaRound(const YuvMatrix& m) {
  return (m.yOffset << 15) + (1 << 14);
}

inline uint8_t Clamp8(int v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Luma of pixels x0..x1-1 of one row.
void LumaRow(const uint8_t* s, uint8_t* y, int x0, int x1, const YuvMatrix& matrix) {
  const YuvMatrix m = matrix;  // a copy: the bytes written cannot alias it
  const int round = LumaRound(m);
  for (int x = x0; x < x1; ++x) {
    const uint8_t* p = s + 4 * x;
    y[x] = Clamp8((m.yr * p[2] + m.yg * p[1] + m.yb * p[0] + round) >> 15);
  }
}

// Chroma samples cx0..cx1-1 from rows r0 and r1 (the same row for an odd last row).
void ChromaRow(const uint8_t* r0, const uint8_t* r1, int width, uint8_t* u, uint8_t* v, int cx0, int cx1,
               const YuvMatrix& matrix) {
  const YuvMatrix m = matrix;  // a copy: the bytes written cannot alias it
  for (int cx = cx0; cx < cx1; ++cx) {
    const int a = 2 * cx, b = std::min(2 * cx + 1, width - 1);
    const int sb = r0[4 * a] + r0[4 * b] + r1[4 * a] + r1[4 * b];
    const int sg = r0[4 * a + 1] + r0[4 * b + 1] + r1[4 * a + 1] + r1[4 * b + 1];
    const int sr = r0[4 * a + 2] + r0[4 * b + 2] + r1[4 * a + 2] + r1[4 * b + 2];
    u[cx] = Clamp8((m.ur * sr + m.ug * sg + m.ub * sb + kCRound) >> 17);
    v[cx] = Clamp8((m.vr * sr + m.vg * sg + m.vb * sb + kCRound) >> 17);
  }
}

#ifdef SW_COLOR_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")

// Per-pixel sums of madd(16-bit B G R X, coefficients) for eight pixels in order: unpack
// splits them as [0 1 | 4 5] and [2 3 | 6 7], hadd puts them back as [0 1 2 3 | 4 5 6 7].
inline __m256i Dot8(__m256i lo, __m256i hi, __m256i coef) {
  return _mm256_hadd_epi32(_mm256_madd_epi16(lo, coef), _mm256_madd_epi16(hi, coef));
}

// Eight pixels' worth of one row of the matrix: B, G, R, 0 four times over (one 64-bit
// pattern, broadcast).
inline __m256i Coefficients(int b, int g, int r) {
  const auto w = [](int c) { return static_cast<uint64_t>(static_cast<uint16_t>(c)); };
  return _mm256_set1_epi64x(static_cast<long long>(w(b) | w(g) << 16 | w(r) << 32));
}

int LumaRowAvx2(const uint8_t* s, uint8_t* y, int width, const YuvMatrix& m) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i coef = Coefficients(m.yb, m.yg, m.yr);
  const __m256i round = _mm256_set1_epi32(LumaRound(m));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    __m256i q[4];
    for (int k = 0; k < 4; ++k) {
      const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x + 32 * k));
      const __m256i sum = Dot8(_mm256_unpacklo_epi8(p, zero), _mm256_unpackhi_epi8(p, zero), coef);
      q[k] = _mm256_srli_epi32(_mm256_add_epi32(sum, round), 15);
    }
    // packs/packus work per 128-bit half: the bytes come out in 4-pixel chunks
    // [0 2 4 6 | 1 3 5 7], which the permute puts in order.
    const __m256i w = _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]), _mm256_packs_epi32(q[2], q[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + x), _mm256_permutevar8x32_epi32(w, order));
  }
  return x;
}

// Chroma of 16 pixels (8 samples) per step while the step has whole pixel pairs.
int ChromaRowAvx2(const uint8_t* r0, const uint8_t* r1, int width, uint8_t* u, uint8_t* v,
                  const YuvMatrix& m) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i cu = Coefficients(m.ub, m.ug, m.ur);
  const __m256i cv = Coefficients(m.vb, m.vg, m.vr);
  const __m256i round = _mm256_set1_epi32(kCRound);
  // After the pair sums the samples sit as [0 1 4 5 | 2 3 6 7].
  const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  const __m256i split = _mm256_setr_epi32(0, 4, 1, 5, 2, 3, 6, 7);
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    __m256i lo[2], hi[2];
    for (int k = 0; k < 2; ++k) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + 4 * x + 32 * k));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + 4 * x + 32 * k));
      lo[k] = _mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero));
      hi[k] = _mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero));
    }
    const __m256i su = _mm256_hadd_epi32(Dot8(lo[0], hi[0], cu), Dot8(lo[1], hi[1], cu));
    const __m256i sv = _mm256_hadd_epi32(Dot8(lo[0], hi[0], cv), Dot8(lo[1], hi[1], cv));
    const __m256i qu = _mm256_permutevar8x32_epi32(_mm256_srai_epi32(_mm256_add_epi32(su, round), 17), order);
    const __m256i qv = _mm256_permutevar8x32_epi32(_mm256_srai_epi32(_mm256_add_epi32(sv, round), 17), order);
    // [u0-3 v0-3 | u4-7 v4-7] as bytes in the low half of each lane, then U and V apart.
    const __m256i b =
        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(_mm256_packs_epi32(qu, qv), zero), split);
    const __m128i uv = _mm256_castsi256_si128(b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), uv);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_srli_si128(uv, 8));
  }
  return x;
}

#pragma GCC pop_options
#endif

template <bool Vector>
void Convert(const uint8_t* src, int srcStride, int width, int height, uint8_t* const dst[3],
             const int dstStride[3], const YuvMatrix& m) {
  if (width < 1 || height < 1) return;
  const int cw = (width + 1) / 2;
  for (int j = 0; j < height; ++j) {
    const uint8_t* s = src + static_cast<std::ptrdiff_t>(j) * srcStride;
    uint8_t* y = dst[0] + static_cast<std::ptrdiff_t>(j) * dstStride[0];
    int x = 0;
#ifdef SW_COLOR_AVX2
    if constexpr (Vector) x = LumaRowAvx2(s, y, width, m);
#endif
    LumaRow(s, y, x, width, m);
  }
  for (int cj = 0; cj < (height + 1) / 2; ++cj) {
    const uint8_t* r0 = src + static_cast<std::ptrdiff_t>(2 * cj) * srcStride;
    const uint8_t* r1 = 2 * cj + 1 < height ? r0 + srcStride : r0;
    uint8_t* u = dst[1] + static_cast<std::ptrdiff_t>(cj) * dstStride[1];
    uint8_t* v = dst[2] + static_cast<std::ptrdiff_t>(cj) * dstStride[2];
    int x = 0;
#ifdef SW_COLOR_AVX2
    if constexpr (Vector) x = ChromaRowAvx2(r0, r1, width, u, v, m);
#endif
    ChromaRow(r0, r1, width, u, v, x / 2, cw, m);
  }
}

}  // namespace

int SwsMatrixOf(AVColorSpace matrix) {
  switch (matrix) {
    case AVCOL_SPC_BT709:
      return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
      return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
      return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return SWS_CS_BT2020;
    default:  // BT.470 BG, SMPTE 170M, untagged and the rest
      return SWS_CS_ITU601;
  }
}

YuvMatrix YuvMatrixFor(AVColorSpace matrix, bool fullRange) {
  // Kr and Kb of each matrix libswscale knows.
  double kr = 0.299, kb = 0.114;
  switch (SwsMatrixOf(matrix)) {
    case SWS_CS_ITU709:
      kr = 0.2126, kb = 0.0722;
      break;
    case SWS_CS_FCC:
      kr = 0.30, kb = 0.11;
      break;
    case SWS_CS_SMPTE240M:
      kr = 0.212, kb = 0.087;
      break;
    case SWS_CS_BT2020:
      kr = 0.2627, kb = 0.0593;
      break;
    default:
      break;
  }
  const double luma = fullRange ? 32768.0 : 32768.0 * 219 / 255;
  const double chroma = fullRange ? 32768.0 : 32768.0 * 224 / 255;
  const auto round = [](double v) { return static_cast<int>(std::lround(v)); };
  YuvMatrix m{};
  m.yr = round(kr * luma);
  m.yb = round(kb * luma);
  m.yg = round(luma) - m.yr - m.yb;  // white lands exactly on the top of the range
  m.ub = round(chroma / 2);
  m.ur = round(-chroma / 2 * kr / (1 - kb));
  m.ug = -m.ub - m.ur;
  m.vr = round(chroma / 2);
  m.vb = round(-chroma / 2 * kb / (1 - kr));
  m.vg = -m.vr - m.vb;
  m.yOffset = fullRange ? 0 : 16;
  return m;
}

void Bgr0ToYuv420pScalar(const uint8_t* src, int srcStride, int width, int height, uint8_t* const dst[3],
                         const int dstStride[3], const YuvMatrix& m) {
  Convert<false>(src, srcStride, width, height, dst, dstStride, m);
}

bool Bgr0ToYuv420pVectorised() {
#ifdef SW_COLOR_AVX2
  return CpuHasAvx2();
#else
  return false;
#endif
}

void Bgr0ToYuv420p(const uint8_t* src, int srcStride, int width, int height, uint8_t* const dst[3],
                   const int dstStride[3], const YuvMatrix& m) {
  if (Bgr0ToYuv420pVectorised())
    Convert<true>(src, srcStride, width, height, dst, dstStride, m);
  else
    Convert<false>(src, srcStride, width, height, dst, dstStride, m);
}

}  // namespace media
