#include "layers/Compositing.h"

#include "layers/Geometry.h"

#include "app/core/CpuFeatures.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define SW_HAVE_SSE2 1
#endif
// GCC and Clang on x86-64 also get AVX2 and AVX-512BW kernels, chosen at run time when the
// processor has them.
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define SW_HAVE_AVX2 1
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

// BlendChannel without a branch: alpha row 0 of the table is all zeros, so an alpha of at most
// 0 leaves dst as it is. For edges, where the alpha's sign changes from pixel to pixel.
inline uint8_t BlendOrKeep(const int32_t* table, int dst, int value, int a) {
  return static_cast<uint8_t>(dst + table[std::max(a, 0) * kTableColumns + value - dst]);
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
// The blends below work on the even and the odd bytes of 16-bit lanes separately, with no
// byte unpacking: for a byte pair the product p = a * (s - d) taken modulo 65536 (mullo) holds
// floor(a * (s - d) / 256) modulo 256 in its bits 8..15, and the result d + that floor is
// 0..255, so it is exact modulo 256. Even bytes: ((p >> 8) + d) & 0xFF; odd bytes keep their
// place in the high half: (p + (d & 0xFF00)) & 0xFF00.
inline __m128i Blend16(__m128i sv, __m128i dv, __m128i av) {
  const __m128i lowBytes = _mm_set1_epi16(0x00FF), highBytes = _mm_set1_epi16(static_cast<short>(0xFF00));
  const __m128i dEven = _mm_and_si128(dv, lowBytes), dOdd = _mm_andnot_si128(lowBytes, dv);
  const __m128i pEven =
      _mm_mullo_epi16(_mm_and_si128(av, lowBytes), _mm_sub_epi16(_mm_and_si128(sv, lowBytes), dEven));
  const __m128i pOdd =
      _mm_mullo_epi16(_mm_srli_epi16(av, 8), _mm_sub_epi16(_mm_srli_epi16(sv, 8), _mm_srli_epi16(dv, 8)));
  const __m128i even = _mm_and_si128(_mm_add_epi16(_mm_srli_epi16(pEven, 8), dEven), lowBytes);
  const __m128i odd = _mm_and_si128(_mm_add_epi16(pOdd, dOdd), highBytes);
  return _mm_or_si128(even, odd);
}

// An unaligned load kept in a register: otherwise the compiler folds the same load into every
// instruction that uses the value and the loop reads each vector several times.
inline __m128i Load16(const uint8_t* p) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __asm__("" : "+x"(v));
  return v;
}

// floor(x / 255) for 0 <= x <= 65535 in unsigned 16-bit lanes, before the final shift by 7.
inline __m128i Div255Unshifted(__m128i x) {
  return _mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081)));
}

// The multiplying modes, again per even and odd byte: the even product is mullo of the low
// bytes, the odd one mulhi of the high bytes kept in place ((s & 0xFF00) * (d & 0xFF00) >> 16).
// q = floor(product / 255) or product >> 7 is put back into bytes (its low 8 bits), and the
// byte arithmetic s + d - q modulo 256 equals the exact result, which lies in 0..255 (for
// "Exclusion" the exact result is itself taken modulo 256).
template <int Mode>
inline __m128i Mode16(__m128i sv, __m128i dv) {
  if constexpr (Mode == 1) return _mm_adds_epu8(sv, dv);
  if constexpr (Mode == 2) return _mm_subs_epu8(sv, _mm_xor_si128(dv, _mm_set1_epi8(-1)));
  if constexpr (Mode == 5) return _mm_max_epu8(sv, dv);
  if constexpr (Mode == 6) return _mm_min_epu8(sv, dv);
  if constexpr (Mode == 8) return _mm_or_si128(_mm_subs_epu8(sv, dv), _mm_subs_epu8(dv, sv));
  if constexpr (Mode == 3 || Mode == 4 || Mode == 7) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF), highBytes = _mm_set1_epi16(static_cast<short>(0xFF00));
    const __m128i pEven = _mm_mullo_epi16(_mm_and_si128(sv, lowBytes), _mm_and_si128(dv, lowBytes));
    const __m128i pOdd = _mm_mulhi_epu16(_mm_and_si128(sv, highBytes), _mm_and_si128(dv, highBytes));
    __m128i q;
    if constexpr (Mode == 7) {
      q = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(pEven, 7), lowBytes),
                       _mm_and_si128(_mm_slli_epi16(pOdd, 1), highBytes));
    } else {
      // floor(x / 255) = Div255Unshifted(x) >> 7, which is at most 255.
      q = _mm_or_si128(_mm_srli_epi16(Div255Unshifted(pEven), 7),
                       _mm_and_si128(_mm_slli_epi16(Div255Unshifted(pOdd), 1), highBytes));
    }
    if constexpr (Mode == 3) return q;
    return _mm_sub_epi8(_mm_add_epi8(sv, dv), q);
  }
  return sv;
}
#endif

#ifdef SW_HAVE_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")

// The 32-byte forms of the SSE2 kernels above, same arithmetic.
inline __m256i Blend32(__m256i sv, __m256i dv, __m256i av) {
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF),
                highBytes = _mm256_set1_epi16(static_cast<short>(0xFF00));
  const __m256i dEven = _mm256_and_si256(dv, lowBytes), dOdd = _mm256_andnot_si256(lowBytes, dv);
  const __m256i pEven = _mm256_mullo_epi16(_mm256_and_si256(av, lowBytes),
                                           _mm256_sub_epi16(_mm256_and_si256(sv, lowBytes), dEven));
  const __m256i pOdd = _mm256_mullo_epi16(
      _mm256_srli_epi16(av, 8), _mm256_sub_epi16(_mm256_srli_epi16(sv, 8), _mm256_srli_epi16(dv, 8)));
  const __m256i even = _mm256_and_si256(_mm256_add_epi16(_mm256_srli_epi16(pEven, 8), dEven), lowBytes);
  const __m256i odd = _mm256_and_si256(_mm256_add_epi16(pOdd, dOdd), highBytes);
  return _mm256_or_si256(even, odd);
}

inline __m256i Load32(const uint8_t* p) {
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __asm__("" : "+x"(v));
  return v;
}

inline __m256i Div255Unshifted32(__m256i x) {
  return _mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081)));
}

template <int Mode>
inline __m256i Mode32(__m256i sv, __m256i dv) {
  if constexpr (Mode == 1) return _mm256_adds_epu8(sv, dv);
  if constexpr (Mode == 2) return _mm256_subs_epu8(sv, _mm256_xor_si256(dv, _mm256_set1_epi8(-1)));
  if constexpr (Mode == 5) return _mm256_max_epu8(sv, dv);
  if constexpr (Mode == 6) return _mm256_min_epu8(sv, dv);
  if constexpr (Mode == 8) return _mm256_or_si256(_mm256_subs_epu8(sv, dv), _mm256_subs_epu8(dv, sv));
  if constexpr (Mode == 3 || Mode == 4 || Mode == 7) {
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i highBytes = _mm256_set1_epi16(static_cast<short>(0xFF00));
    const __m256i pEven = _mm256_mullo_epi16(_mm256_and_si256(sv, lowBytes), _mm256_and_si256(dv, lowBytes));
    const __m256i pOdd = _mm256_mulhi_epu16(_mm256_and_si256(sv, highBytes), _mm256_and_si256(dv, highBytes));
    __m256i q;
    if constexpr (Mode == 7) {
      q = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(pEven, 7), lowBytes),
                          _mm256_and_si256(_mm256_slli_epi16(pOdd, 1), highBytes));
    } else {
      q = _mm256_or_si256(_mm256_srli_epi16(Div255Unshifted32(pEven), 7),
                          _mm256_and_si256(_mm256_slli_epi16(Div255Unshifted32(pOdd), 1), highBytes));
    }
    if constexpr (Mode == 3) return q;
    return _mm256_sub_epi8(_mm256_add_epi8(sv, dv), q);
  }
  return sv;
}

// Blends the leading multiple of 32 bytes; returns how many bytes it did.
int BlendRowAvx2(const uint8_t* s, const uint8_t* m, uint8_t* d, int n, int sub) {
  const __m256i subv = _mm256_set1_epi8(static_cast<char>(sub));
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i sv = Load32(s + i);
    const __m256i mv = Load32(m + i);
    const __m256i dv = Load32(d + i);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), Blend32(sv, dv, _mm256_subs_epu8(mv, subv)));
  }
  return i;
}

template <int Mode>
int ModeBlendRowAvx2(uint8_t* s, const uint8_t* m, uint8_t* d, int n, int sub) {
  const __m256i subv = _mm256_set1_epi8(static_cast<char>(sub));
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i mv = Load32(m + i);
    const __m256i dv = Load32(d + i);
    const __m256i rv = Mode32<Mode>(Load32(s + i), dv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + i), rv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), Blend32(rv, dv, _mm256_subs_epu8(mv, subv)));
  }
  return i;
}

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512bw")

// The 64-byte forms, same arithmetic again, except that the odd product is taken as
// a_o * s_o - a_o * d_o from two exact mulhi products of the bytes kept in place (one shift fewer
// per operand), and even and odd halves are merged by one bitwise select.
inline __m512i Blend64(__m512i sv, __m512i dv, __m512i av) {
  const __m512i lowBytes = _mm512_set1_epi16(0x00FF),
                highBytes = _mm512_set1_epi16(static_cast<short>(0xFF00));
  const __m512i dEven = _mm512_and_si512(dv, lowBytes), dOdd = _mm512_and_si512(dv, highBytes);
  const __m512i pEven = _mm512_mullo_epi16(_mm512_and_si512(av, lowBytes),
                                           _mm512_sub_epi16(_mm512_and_si512(sv, lowBytes), dEven));
  const __m512i aOdd = _mm512_and_si512(av, highBytes);
  const __m512i pOdd = _mm512_sub_epi16(_mm512_mulhi_epu16(aOdd, _mm512_and_si512(sv, highBytes)),
                                        _mm512_mulhi_epu16(aOdd, dOdd));
  const __m512i even = _mm512_add_epi16(_mm512_srli_epi16(pEven, 8), dv);  // low byte right
  const __m512i odd = _mm512_add_epi16(pOdd, dOdd);                        // high byte right
  // lowBytes ? even : odd, bit by bit.
  return _mm512_ternarylogic_epi32(lowBytes, even, odd, 0xCA);
}

inline __m512i Load64(const uint8_t* p) {
  __m512i v = _mm512_loadu_si512(p);
  __asm__("" : "+v"(v));
  return v;
}

inline __m512i MaskedLoad64(__mmask64 k, const uint8_t* p) {
  __m512i v = _mm512_maskz_loadu_epi8(k, p);
  __asm__("" : "+v"(v));
  return v;
}

inline __m512i Div255Unshifted64(__m512i x) {
  return _mm512_mulhi_epu16(x, _mm512_set1_epi16(static_cast<short>(0x8081)));
}

template <int Mode>
inline __m512i Mode64(__m512i sv, __m512i dv) {
  if constexpr (Mode == 1) return _mm512_adds_epu8(sv, dv);
  if constexpr (Mode == 2) {
    // Hidden from the compiler, which would otherwise write the complement as a three-input
    // bitwise op that also waits for an unrelated register from the previous step.
    __m512i ones = _mm512_set1_epi8(-1);
    __asm__("" : "+v"(ones));
    return _mm512_subs_epu8(sv, _mm512_xor_si512(dv, ones));
  }
  if constexpr (Mode == 5) return _mm512_max_epu8(sv, dv);
  if constexpr (Mode == 6) return _mm512_min_epu8(sv, dv);
  if constexpr (Mode == 8) return _mm512_or_si512(_mm512_subs_epu8(sv, dv), _mm512_subs_epu8(dv, sv));
  if constexpr (Mode == 3 || Mode == 4 || Mode == 7) {
    const __m512i lowBytes = _mm512_set1_epi16(0x00FF);
    const __m512i highBytes = _mm512_set1_epi16(static_cast<short>(0xFF00));
    const __m512i pEven = _mm512_mullo_epi16(_mm512_and_si512(sv, lowBytes), _mm512_and_si512(dv, lowBytes));
    const __m512i pOdd = _mm512_mulhi_epu16(_mm512_and_si512(sv, highBytes), _mm512_and_si512(dv, highBytes));
    __m512i q;
    if constexpr (Mode == 7) {
      q = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi16(pEven, 7), lowBytes),
                          _mm512_and_si512(_mm512_slli_epi16(pOdd, 1), highBytes));
    } else {
      q = _mm512_or_si512(_mm512_srli_epi16(Div255Unshifted64(pEven), 7),
                          _mm512_and_si512(_mm512_slli_epi16(Div255Unshifted64(pOdd), 1), highBytes));
    }
    if constexpr (Mode == 3) return q;
    return _mm512_sub_epi8(_mm512_add_epi8(sv, dv), q);
  }
  return sv;
}

int BlendRowAvx512(const uint8_t* s, const uint8_t* m, uint8_t* d, int n, int sub) {
  const __m512i subv = _mm512_set1_epi8(static_cast<char>(sub));
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i sv = Load64(s + i);
    const __m512i mv = Load64(m + i);
    const __m512i dv = Load64(d + i);
    _mm512_storeu_si512(d + i, Blend64(sv, dv, _mm512_subs_epu8(mv, subv)));
  }
  if (i < n) {
    // The row's tail in one masked step; masked-off bytes are neither read nor written.
    const __mmask64 k = (uint64_t{1} << (n - i)) - 1;
    const __m512i sv = MaskedLoad64(k, s + i);
    const __m512i mv = MaskedLoad64(k, m + i);
    const __m512i dv = MaskedLoad64(k, d + i);
    _mm512_mask_storeu_epi8(d + i, k, Blend64(sv, dv, _mm512_subs_epu8(mv, subv)));
  }
  return n;
}

template <int Mode>
int ModeBlendRowAvx512(uint8_t* s, const uint8_t* m, uint8_t* d, int n, int sub) {
  const __m512i subv = _mm512_set1_epi8(static_cast<char>(sub));
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i mv = Load64(m + i);
    const __m512i dv = Load64(d + i);
    const __m512i rv = Mode64<Mode>(Load64(s + i), dv);
    _mm512_storeu_si512(s + i, rv);
    _mm512_storeu_si512(d + i, Blend64(rv, dv, _mm512_subs_epu8(mv, subv)));
  }
  if (i < n) {
    const __mmask64 k = (uint64_t{1} << (n - i)) - 1;
    const __m512i mv = MaskedLoad64(k, m + i);
    const __m512i dv = MaskedLoad64(k, d + i);
    const __m512i rv = Mode64<Mode>(MaskedLoad64(k, s + i), dv);
    _mm512_mask_storeu_epi8(s + i, k, rv);
    _mm512_mask_storeu_epi8(d + i, k, Blend64(rv, dv, _mm512_subs_epu8(mv, subv)));
  }
  return n;
}

#pragma GCC pop_options
#endif

// Level 0: SSE2 (or plain code); 1: AVX2 first, the rest of the row to the narrower code;
// 2: AVX-512BW for the whole row.
template <int Level>
void BlendRow(const uint8_t* s, const uint8_t* m, uint8_t* d, int n, int sub) {
  int i = 0;
#ifdef SW_HAVE_AVX2
  if constexpr (Level >= 2) {
    BlendRowAvx512(s, m, d, n, sub);
    return;
  }
  if constexpr (Level >= 1) i = BlendRowAvx2(s, m, d, n, sub);
#endif
#ifdef SW_HAVE_SSE2
  const __m128i subv = _mm_set1_epi8(static_cast<char>(sub));
  for (; i + 16 <= n; i += 16) {
    const __m128i sv = Load16(s + i);
    const __m128i mv = Load16(m + i);
    const __m128i dv = Load16(d + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), Blend16(sv, dv, _mm_subs_epu8(mv, subv)));
  }
#endif
  const int32_t* table = Table().cells.data() + 255;
  for (; i < n; ++i) d[i] = BlendChannel(table, d[i], s[i], m[i] - sub);
}

template <int Level, int Mode>
void ModeBlendRow(uint8_t* s, const uint8_t* m, uint8_t* d, int n, int sub) {
  int i = 0;
#ifdef SW_HAVE_AVX2
  if constexpr (Level >= 2) {
    ModeBlendRowAvx512<Mode>(s, m, d, n, sub);
    return;
  }
  if constexpr (Level >= 1) i = ModeBlendRowAvx2<Mode>(s, m, d, n, sub);
#endif
#ifdef SW_HAVE_SSE2
  const __m128i subv = _mm_set1_epi8(static_cast<char>(sub));
  for (; i + 16 <= n; i += 16) {
    const __m128i mv = Load16(m + i);
    const __m128i dv = Load16(d + i);
    const __m128i rv = Mode16<Mode>(Load16(s + i), dv);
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

using BlendRowFn = void (*)(const uint8_t*, const uint8_t*, uint8_t*, int, int);
using ModeRowFn = void (*)(uint8_t*, const uint8_t*, uint8_t*, int, int);

struct RowKernels {
  BlendRowFn blend;
  ModeRowFn modes[9];
};

template <int Level>
constexpr RowKernels kKernels = {BlendRow<Level>,
                                 {ModeBlendRow<Level, 0>, ModeBlendRow<Level, 1>, ModeBlendRow<Level, 2>,
                                  ModeBlendRow<Level, 3>, ModeBlendRow<Level, 4>, ModeBlendRow<Level, 5>,
                                  ModeBlendRow<Level, 6>, ModeBlendRow<Level, 7>, ModeBlendRow<Level, 8>}};

int SupportedLevel() {
#ifdef SW_HAVE_AVX2
  static const int level = CpuHasAvx512bw() ? 2 : CpuHasAvx2() ? 1 : 0;
  return level;
#else
  return 0;
#endif
}

std::atomic<int> gKernelLevel{SupportedLevel()};

const RowKernels& Kernels() {
  switch (gKernelLevel.load(std::memory_order_relaxed)) {
    case 2:
      return kKernels<2>;
    case 1:
      return kKernels<1>;
    default:
      return kKernels<0>;
  }
}

// --- Rotated blends ---

// round(top + ty * (bottom - top)) of the bilinear sample, clamped to 0..255.
inline int Sample(int p00, int p10, int p01, int p11, double tx, double ty) {
  const double top = p00 + tx * (p10 - p00);
  const double bottom = p01 + tx * (p11 - p01);
  return std::clamp(RoundToInt(top + ty * (bottom - top)), 0, 255);
}

// Where a rotated blend reads its pixels. Plain: source and mask are the bitmaps themselves.
// Tiled: source and mask are a tile and its mask (same layout) standing for a canvas of we x he
// that repeats them; canvas pixel (X, Y) is read at byte offset rowOff[Y] + colOff[X] of the
// tile, and gap pixels point at a black column and row kept beside the tile. The canvas itself
// is never made.
struct RotatedSource {
  const TFastBMP& src;
  const TFastBMP& mask;
  int w, h;    // size of the source (or canvas) that is turned, for centring
  int we, he;  // where source and mask both have pixels
  int sub;     // 255 - opacity
  const int32_t* table;
  const int32_t* colOff = nullptr;  // tiled only
  const int32_t* rowOff = nullptr;  // tiled only
  // Tiled, optional: what the sample at canvas pixel (X, Y) needs, kinds[periodRow[Y] +
  // periodCol[X]] (one cell per pixel of the pattern's period).
  const uint8_t* kinds = nullptr;
  const int32_t* periodCol = nullptr;
  const int32_t* periodRow = nullptr;
};

// Sample kinds of a tiled source. Silent: the mask is dark enough around the pixel that no
// channel gets an alpha above 0. Flat: source and mask are each one value over all four
// neighbours, so the sample is that value exactly. Full: the bilinear sample is needed.
enum : uint8_t { kSampleSilent = 0, kSampleFlat = 1, kSampleFull = 2 };

template <bool Tiled>
inline const uint8_t* PixelAt(const TFastBMP& b, const RotatedSource& rs, int X, int Y) {
  if constexpr (Tiled) return b.Bits() + rs.rowOff[Y] + rs.colOff[X];
  return b.Row(Y) + X * 3;
}

// The blend of one destination pixel from the source position (u, v).
template <int Mode, bool Tiled>
inline void RotatedPixel(const RotatedSource& rs, uint8_t* dp, double u, double v) {
  const int iu = RoundToInt(u), iv = RoundToInt(v);
  if (iu < 0 || iu >= rs.we || iv < 0 || iv >= rs.he) return;
  const int iu1 = std::min(iu + 1, rs.we - 1), iv1 = std::min(iv + 1, rs.he - 1);
  const double tx = u - iu, ty = v - iv;
  const uint8_t* s00 = PixelAt<Tiled>(rs.src, rs, iu, iv);
  const uint8_t* s10 = PixelAt<Tiled>(rs.src, rs, iu1, iv);
  const uint8_t* s01 = PixelAt<Tiled>(rs.src, rs, iu, iv1);
  const uint8_t* s11 = PixelAt<Tiled>(rs.src, rs, iu1, iv1);
  const uint8_t* m00 = PixelAt<Tiled>(rs.mask, rs, iu, iv);
  const uint8_t* m10 = PixelAt<Tiled>(rs.mask, rs, iu1, iv);
  const uint8_t* m01 = PixelAt<Tiled>(rs.mask, rs, iu, iv1);
  const uint8_t* m11 = PixelAt<Tiled>(rs.mask, rs, iu1, iv1);
  for (int c = 0; c < 3; ++c) {
    const int a = Sample(m00[c], m10[c], m01[c], m11[c], tx, ty) - rs.sub;
    if (a <= 0) continue;
    int value = Sample(s00[c], s10[c], s01[c], s11[c], tx, ty);
    if constexpr (Mode >= 0) value = BlendModeResult(Mode, value, dp[c]);
    dp[c] = BlendChannel(rs.table, dp[c], value, a);
  }
}

// Values t with lo <= a * t + b <= hi, widened by a pixel on each side.
struct Range {
  double lo, hi;
};
Range Solve(double a, double b, double lo, double hi) {
  if (std::fabs(a) < 1e-9) {
    // Nearly constant along the row: all or nothing.
    if (b >= lo - 1 && b <= hi + 1) return {-HUGE_VAL, HUGE_VAL};
    return {HUGE_VAL, -HUGE_VAL};
  }
  const double t1 = (lo - b) / a, t2 = (hi - b) / a;
  return {std::min(t1, t2) - 1, std::max(t1, t2) + 1};
}

#ifdef SW_HAVE_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")

// The largest mask value M for which a sample can never give an alpha above 0: with tx, ty in
// -0.5..0.5 the interpolation of four values in 0..M lies in -1.5M..2.5M, so it rounds to at
// most 2.5M + 1 (the margin far above the rounding error of the doubles), and the alpha is
// value - sub. Four zeros give exactly 0, an alpha of at most 0 at any opacity.
inline int SilentMaskLimit(int sub) {
  return sub >= 1 ? (2 * sub - 2) / 5 : 0;
}

enum class Four { Declined, Silent, Sampled };

// The bilinear sample of one bitmap's three channels for four pixels whose four neighbours
// were gathered as 32-bit words (the fourth byte belongs to the next pixel and is ignored).
// When the four neighbours of every lane are equal the sample is that pixel exactly (each
// difference is 0), so the doubles are skipped.
inline void SampleGathered(__m128i g00, __m128i g10, __m128i g01, __m128i g11, __m256d tx, __m256d ty,
                           __m128i out[3]) {
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), byteMask = _mm_set1_epi32(0xFF);
  const __m128i f00 = _mm_and_si128(g00, rgb);
  const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(f00, _mm_and_si128(g10, rgb)),
                                                   _mm_cmpeq_epi32(f00, _mm_and_si128(g01, rgb))),
                                     _mm_cmpeq_epi32(f00, _mm_and_si128(g11, rgb)));
  if (_mm_movemask_epi8(same) == 0xFFFF) {
    for (int c = 0; c < 3; ++c)
      out[c] = _mm_and_si128(_mm_srl_epi32(f00, _mm_cvtsi32_si128(8 * c)), byteMask);
    return;
  }
  for (int c = 0; c < 3; ++c) {
    const __m128i shift = _mm_cvtsi32_si128(8 * c);
    const __m256d p00 = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(g00, shift), byteMask));
    const __m256d p10 = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(g10, shift), byteMask));
    const __m256d p01 = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(g01, shift), byteMask));
    const __m256d p11 = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(g11, shift), byteMask));
    const __m256d top = _mm256_add_pd(p00, _mm256_mul_pd(tx, _mm256_sub_pd(p10, p00)));
    const __m256d bottom = _mm256_add_pd(p01, _mm256_mul_pd(tx, _mm256_sub_pd(p11, p01)));
    const __m256d value = _mm256_add_pd(top, _mm256_mul_pd(ty, _mm256_sub_pd(bottom, top)));
    // Rounds to nearest even like the scalar path; the clamp keeps 0..255.
    out[c] = _mm_min_epi32(_mm_max_epi32(_mm256_cvtpd_epi32(value), _mm_setzero_si128()), byteMask);
  }
}

// Samples source and mask for the four destination pixels whose hx * cs and hx * sn start at
// hxcs / hxsn, with the same operations as Sample, one pixel per lane. Declined, touching
// nothing, when a pixel falls outside the source or a 4-byte read could pass a buffer's end
// (the caller then takes the pixels one by one); Silent when no channel of the four can get an
// alpha above 0, so the pixels stay as they are.
template <bool Tiled>
inline Four SampleFour(const RotatedSource& rs, const double* hxcs, const double* hxsn, double hysn,
                       double hycs, double offU, double offV, __m128i values[3], __m128i alphas[3]) {
  const __m256d one = _mm256_set1_pd(1), two = _mm256_set1_pd(2);
  const __m256d u = _mm256_add_pd(
      _mm256_div_pd(_mm256_sub_pd(_mm256_sub_pd(_mm256_loadu_pd(hxcs), _mm256_set1_pd(hysn)), one), two),
      _mm256_set1_pd(offU));
  const __m256d v = _mm256_add_pd(
      _mm256_div_pd(_mm256_sub_pd(_mm256_add_pd(_mm256_loadu_pd(hxsn), _mm256_set1_pd(hycs)), one), two),
      _mm256_set1_pd(offV));
  const __m256d ru = _mm256_round_pd(u, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m256d rv = _mm256_round_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d inside =
      _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(ru, zero, _CMP_GE_OQ),
                                  _mm256_cmp_pd(ru, _mm256_set1_pd(rs.we - 1), _CMP_LE_OQ)),
                    _mm256_and_pd(_mm256_cmp_pd(rv, zero, _CMP_GE_OQ),
                                  _mm256_cmp_pd(rv, _mm256_set1_pd(rs.he - 1), _CMP_LE_OQ)));
  if (_mm256_movemask_pd(inside) != 0xF) return Four::Declined;

  const __m128i iu = _mm256_cvttpd_epi32(ru), iv = _mm256_cvttpd_epi32(rv);
  const __m128i iu1 = _mm_min_epi32(_mm_add_epi32(iu, _mm_set1_epi32(1)), _mm_set1_epi32(rs.we - 1));
  const __m128i iv1 = _mm_min_epi32(_mm_add_epi32(iv, _mm_set1_epi32(1)), _mm_set1_epi32(rs.he - 1));

  // Byte offsets of the four neighbours of each lane, per bitmap (one layout when tiled).
  __m128i offs[2][4];
  if constexpr (Tiled) {
    const __m128i cu0 = _mm_i32gather_epi32(rs.colOff, iu, 4), cu1 = _mm_i32gather_epi32(rs.colOff, iu1, 4);
    const __m128i r0 = _mm_i32gather_epi32(rs.rowOff, iv, 4), r1 = _mm_i32gather_epi32(rs.rowOff, iv1, 4);
    for (int b = 0; b < 2; ++b) {
      offs[b][0] = _mm_add_epi32(r0, cu0);
      offs[b][1] = _mm_add_epi32(r0, cu1);
      offs[b][2] = _mm_add_epi32(r1, cu0);
      offs[b][3] = _mm_add_epi32(r1, cu1);
    }
  } else {
    const __m128i three = _mm_set1_epi32(3);
    const __m128i cu0 = _mm_mullo_epi32(iu, three), cu1 = _mm_mullo_epi32(iu1, three);
    const TFastBMP* bitmaps[2] = {&rs.mask, &rs.src};
    for (int b = 0; b < 2; ++b) {
      const __m128i stride = _mm_set1_epi32(bitmaps[b]->RowSize());
      const __m128i r0 = _mm_mullo_epi32(iv, stride), r1 = _mm_mullo_epi32(iv1, stride);
      offs[b][0] = _mm_add_epi32(r0, cu0);
      offs[b][1] = _mm_add_epi32(r0, cu1);
      offs[b][2] = _mm_add_epi32(r1, cu0);
      offs[b][3] = _mm_add_epi32(r1, cu1);
    }
  }
  // Offset 3 (row iv1, column iu1) is the largest of each lane; its 4-byte read must stay inside.
  if (_mm_movemask_epi8(_mm_cmpgt_epi32(offs[0][3], _mm_set1_epi32(static_cast<int>(rs.mask.Size()) - 4))) !=
          0 ||
      _mm_movemask_epi8(_mm_cmpgt_epi32(offs[1][3], _mm_set1_epi32(static_cast<int>(rs.src.Size()) - 4))) !=
          0)
    return Four::Declined;

  // The mask first: where it is dark enough around all four pixels, nothing is drawn.
  const int* maskBase = reinterpret_cast<const int*>(rs.mask.Bits());
  const __m128i m00 = _mm_i32gather_epi32(maskBase, offs[0][0], 1),
                m10 = _mm_i32gather_epi32(maskBase, offs[0][1], 1);
  const __m128i m01 = _mm_i32gather_epi32(maskBase, offs[0][2], 1),
                m11 = _mm_i32gather_epi32(maskBase, offs[0][3], 1);
  const __m128i brightest =
      _mm_and_si128(_mm_max_epu8(_mm_max_epu8(m00, m10), _mm_max_epu8(m01, m11)), _mm_set1_epi32(0x00FFFFFF));
  const __m128i over = _mm_subs_epu8(brightest, _mm_set1_epi8(static_cast<char>(SilentMaskLimit(rs.sub))));
  if (_mm_testz_si128(over, over)) return Four::Silent;

  const __m256d tx = _mm256_sub_pd(u, ru), ty = _mm256_sub_pd(v, rv);
  SampleGathered(m00, m10, m01, m11, tx, ty, alphas);
  const int* srcBase = reinterpret_cast<const int*>(rs.src.Bits());
  SampleGathered(_mm_i32gather_epi32(srcBase, offs[1][0], 1), _mm_i32gather_epi32(srcBase, offs[1][1], 1),
                 _mm_i32gather_epi32(srcBase, offs[1][2], 1), _mm_i32gather_epi32(srcBase, offs[1][3], 1), tx,
                 ty, values);
  return Four::Sampled;
}

// The blend mode on four 32-bit lanes, same integer results as BlendModeResult.
template <int Mode>
inline __m128i ModeFour(__m128i s, __m128i d) {
  const __m128i sum = _mm_add_epi32(s, d);
  if constexpr (Mode == 1) return _mm_min_epi32(sum, _mm_set1_epi32(255));
  if constexpr (Mode == 2) return _mm_max_epi32(_mm_sub_epi32(sum, _mm_set1_epi32(255)), _mm_setzero_si128());
  if constexpr (Mode == 3 || Mode == 4) {
    // floor(x / 255) = (x * 0x8081) >> 23 for x <= 65025; the product stays below 2^31.
    const __m128i q = _mm_srli_epi32(_mm_mullo_epi32(_mm_mullo_epi32(s, d), _mm_set1_epi32(0x8081)), 23);
    if constexpr (Mode == 3) return q;
    return _mm_sub_epi32(sum, q);
  }
  if constexpr (Mode == 5) return _mm_max_epi32(s, d);
  if constexpr (Mode == 6) return _mm_min_epi32(s, d);
  if constexpr (Mode == 7)
    return _mm_and_si128(_mm_sub_epi32(sum, _mm_srli_epi32(_mm_mullo_epi32(s, d), 7)), _mm_set1_epi32(0xFF));
  if constexpr (Mode == 8) return _mm_abs_epi32(_mm_sub_epi32(s, d));
  return s;
}

// Four destination pixels x..x+3 of a row in one go; false when SampleFour declines.
template <int Mode, bool Tiled>
bool RotatedFour(const RotatedSource& rs, uint8_t* dp, const double* hxcs, const double* hxsn, double hysn,
                 double hycs, double offU, double offV) {
  __m128i values[3], alphas[3];
  const Four got = SampleFour<Tiled>(rs, hxcs, hxsn, hysn, hycs, offU, offV, values, alphas);
  if (got == Four::Declined) return false;
  if (got == Four::Silent) return true;
  alignas(16) uint8_t bytes[16] = {};
  std::memcpy(bytes, dp, 12);  // B G R of four pixels
  const __m128i packed = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i sub = _mm_set1_epi32(rs.sub);
  __m128i out = _mm_setzero_si128();
  for (int c = 0; c < 3; ++c) {
    const char z = -1;
    const __m128i gather =
        _mm_setr_epi8(static_cast<char>(c), z, z, z, static_cast<char>(3 + c), z, z, z,
                      static_cast<char>(6 + c), z, z, z, static_cast<char>(9 + c), z, z, z);
    const __m128i d = _mm_shuffle_epi8(packed, gather);
    __m128i value = values[c];
    if constexpr (Mode >= 0) value = ModeFour<Mode>(value, d);
    const __m128i a = _mm_max_epi32(_mm_sub_epi32(alphas[c], sub), _mm_setzero_si128());
    // d + floor(a * (value - d) / 256): the arithmetic shift floors.
    const __m128i r = _mm_add_epi32(d, _mm_srai_epi32(_mm_mullo_epi32(a, _mm_sub_epi32(value, d)), 8));
    // Byte 0 of each lane back to byte 3i + c.
    const __m128i back = c == 0   ? _mm_setr_epi8(0, z, z, 4, z, z, 8, z, z, 12, z, z, z, z, z, z)
                         : c == 1 ? _mm_setr_epi8(z, 0, z, z, 4, z, z, 8, z, z, 12, z, z, z, z, z)
                                  : _mm_setr_epi8(z, z, 0, z, z, 4, z, z, 8, z, z, 12, z, z, z, z);
    out = _mm_or_si128(out, _mm_shuffle_epi8(r, back));
  }
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), out);
  std::memcpy(dp, bytes, 12);
  return true;
}

#pragma GCC pop_options
#endif

// One destination row of a plain tiled blend with sample kinds: each pixel is looked up first;
// silent ones are left alone, flat ones blended from the pixel's own values, and groups of
// four with a full sample among them go to the vector code (or one by one).
void TiledRow(const RotatedSource& rs, uint8_t* drow, int xa, int xb, int x0, const double* hxcs,
              const double* hxsn, double hysn, double hycs, double offU, double offV) {
#ifdef SW_HAVE_AVX2
  const bool wide = gKernelLevel.load(std::memory_order_relaxed) >= 1;
#endif
  for (int x = xa; x < xb; x += 4) {
    const int count = std::min(4, xb - x);
    const std::size_t k = static_cast<std::size_t>(x - x0);
    double us[4], vs[4];
    uint8_t kinds[4];
    int ius[4], ivs[4];
    bool full = false;
    for (int i = 0; i < count; ++i) {
      // The very expressions of the one-pixel path, so the same (u, v) and the same rounding.
      us[i] = (hxcs[k + i] - hysn - 1) / 2 + offU;
      vs[i] = (hxsn[k + i] + hycs - 1) / 2 + offV;
      ius[i] = RoundToInt(us[i]);
      ivs[i] = RoundToInt(vs[i]);
      if (ius[i] < 0 || ius[i] >= rs.we || ivs[i] < 0 || ivs[i] >= rs.he) {
        kinds[i] = kSampleSilent;
        continue;
      }
      kinds[i] = rs.kinds[rs.periodRow[ivs[i]] + rs.periodCol[ius[i]]];
      full = full || kinds[i] == kSampleFull;
    }
#ifdef SW_HAVE_AVX2
    if (full && wide && count == 4 &&
        RotatedFour<-1, true>(rs, drow + x * 3, hxcs + k, hxsn + k, hysn, hycs, offU, offV))
      continue;
#endif
    for (int i = 0; i < count; ++i) {
      uint8_t* dp = drow + (x + i) * 3;
      if (kinds[i] == kSampleFull) {
        RotatedPixel<-1, true>(rs, dp, us[i], vs[i]);
      } else if (kinds[i] == kSampleFlat) {
        const uint8_t* sp = PixelAt<true>(rs.src, rs, ius[i], ivs[i]);
        const uint8_t* mp = PixelAt<true>(rs.mask, rs, ius[i], ivs[i]);
        for (int c = 0; c < 3; ++c) {
          const int a = mp[c] - rs.sub;
          if (a > 0) dp[c] = BlendChannel(rs.table, dp[c], sp[c], a);
        }
      }
    }
  }
}

// A destination of 32-bit pixels (B, G, R and a byte left alone), e.g. a frame's own rows.
struct BgrxRows {
  uint8_t* bits;
  std::ptrdiff_t stride;
  int w, h;
  int Width() const { return w; }
  int Height() const { return h; }
  uint8_t* Row(int y) const { return bits + y * stride; }
};

template <class Dest>
constexpr int kPixelBytes = std::is_same_v<Dest, BgrxRows> ? 4 : 3;

#ifdef SW_HAVE_AVX2
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")
// AVX-512 brings fused multiply-adds, which round once where the one-pixel path rounds twice.
#pragma GCC optimize("fp-contract=off")

// The six channels of one canvas pixel (source B G R, mask B G R) as doubles in lanes 0..5.
// Reads 4 bytes of each bitmap: the tiled layout keeps a spare row, so they stay inside.
inline __m512d SixChannels(const uint8_t* s, const uint8_t* m) {
  uint32_t sv, mv;
  std::memcpy(&sv, s, 4);
  std::memcpy(&mv, m, 4);
  const uint64_t six = (sv & 0xFFFFFFu) | (uint64_t{mv & 0xFFFFFFu} << 24);
  // (The zero-masked form: the plain one trips a false uninitialised-value warning in GCC 12.)
  return _mm512_maskz_cvtepi32_pd(0xFF, _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(six))));
}

// One row of the plain tiled blend with sample kinds, a full sample taking all six channels in
// one vector: per lane the operations of Sample in the same order and without fused
// multiply-adds (this code is built without them), so the same doubles and the same rounding.
// (Finding the kinds eight pixels at a time with gathers was tried: slower.)
template <int PixelBytes>
void TiledRowSix(const RotatedSource& rs, uint8_t* drow, int xa, int xb, int x0, const double* hxcs,
                 const double* hxsn, double hysn, double hycs, double offU, double offV) {
  const uint8_t* sb = rs.src.Bits();
  const uint8_t* mb = rs.mask.Bits();
  for (int x = xa; x < xb; ++x) {
    const std::size_t k = static_cast<std::size_t>(x - x0);
    // The very expressions of the one-pixel path, so the same (u, v) and the same rounding.
    const double u = (hxcs[k] - hysn - 1) / 2 + offU;
    const double v = (hxsn[k] + hycs - 1) / 2 + offV;
    const int iu = RoundToInt(u), iv = RoundToInt(v);
    if (iu < 0 || iu >= rs.we || iv < 0 || iv >= rs.he) continue;
    const uint8_t kind = rs.kinds[rs.periodRow[iv] + rs.periodCol[iu]];
    if (kind == kSampleSilent) continue;
    uint8_t* dp = drow + x * PixelBytes;
    const int32_t c0 = rs.colOff[iu], r0 = rs.rowOff[iv];
    if (kind == kSampleFlat) {
      for (int c = 0; c < 3; ++c)
        dp[c] = BlendOrKeep(rs.table, dp[c], sb[r0 + c0 + c], mb[r0 + c0 + c] - rs.sub);
      continue;
    }
    const int32_t c1 = rs.colOff[std::min(iu + 1, rs.we - 1)], r1 = rs.rowOff[std::min(iv + 1, rs.he - 1)];
    const __m512d p00 = SixChannels(sb + r0 + c0, mb + r0 + c0),
                  p10 = SixChannels(sb + r0 + c1, mb + r0 + c1);
    const __m512d p01 = SixChannels(sb + r1 + c0, mb + r1 + c0),
                  p11 = SixChannels(sb + r1 + c1, mb + r1 + c1);
    const __m512d tx = _mm512_set1_pd(u - iu), ty = _mm512_set1_pd(v - iv);
    const __m512d top = _mm512_add_pd(p00, _mm512_mul_pd(tx, _mm512_sub_pd(p10, p00)));
    const __m512d bottom = _mm512_add_pd(p01, _mm512_mul_pd(tx, _mm512_sub_pd(p11, p01)));
    const __m512d value = _mm512_add_pd(top, _mm512_mul_pd(ty, _mm512_sub_pd(bottom, top)));
    const __m256i rounded =
        _mm256_min_epi32(_mm256_max_epi32(_mm512_maskz_cvtpd_epi32(0xFF, value), _mm256_setzero_si256()),
                         _mm256_set1_epi32(255));
    alignas(32) int32_t six[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(six), rounded);
    for (int c = 0; c < 3; ++c) dp[c] = BlendOrKeep(rs.table, dp[c], six[c], six[3 + c] - rs.sub);
  }
}

#pragma GCC pop_options
#endif

// Mode < 0: plain blend; 0..8: the blend mode applied to (sample, destination) first. The
// caller has checked that source, mask and dst are not empty and the opacity is 1..255.
template <int Mode, bool Tiled, class Dest = TFastBMP>
void RotatedRun(const RotatedSource& rs, Dest& dst, double angleDeg, int px, int py, bool centred) {
  if (!std::isfinite(angleDeg)) return;
  const int w = rs.w, h = rs.h;
  const int dw = dst.Width(), dh = dst.Height();
  const int we = rs.we, he = rs.he;

  const double r = -angleDeg * kPi / 180;
  const double sn = std::sin(r), cs = std::cos(r);
  const double offU = centred ? static_cast<double>(int64_t{px} - (dw - w) / 2) : 0.0;
  const double offV = centred ? static_cast<double>(int64_t{py} - (dh - h) / 2) : 0.0;

  // The destination rectangle the turned source can reach: the corners of the accepted
  // (u, v) range [-0.5, we - 0.5] x [-0.5, he - 0.5] mapped back, plus a margin far above any
  // rounding error. Pixels outside it fail the bounds test anyway, so skipping them changes
  // nothing; the same holds for the per-row spans below.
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
  // forms, computed once (padded so four-wide reads past the span stay inside).
  const std::size_t span = static_cast<std::size_t>(x1 - x0);
  std::vector<double> hxcs(span + 4), hxsn(span + 4);
  for (int x = x0; x < x1; ++x) {
    const double hx = static_cast<double>(2 * (int64_t{x} - px) + 1);
    hxcs[static_cast<std::size_t>(x - x0)] = hx * cs;
    hxsn[static_cast<std::size_t>(x - x0)] = hx * sn;
  }
#ifdef SW_HAVE_AVX2
  const bool wide = gKernelLevel.load(std::memory_order_relaxed) >= 1;
  [[maybe_unused]] const bool six = gKernelLevel.load(std::memory_order_relaxed) >= 2;
#endif

  for (int y = y0; y < y1; ++y) {
    const double hy = static_cast<double>(2 * (int64_t{y} - py) + 1);
    const double hysn = hy * sn, hycs = hy * cs;
    // Along the row u and v are about (x - px + 0.5) * cs + bu and (x - px + 0.5) * sn + bv.
    const Range ru = Solve(cs, (-hysn - 1) / 2 + offU, -0.5, we - 0.5);
    const Range rv = Solve(sn, (hycs - 1) / 2 + offV, -0.5, he - 0.5);
    const double tlo = std::max(ru.lo, rv.lo) + px - 0.5, thi = std::min(ru.hi, rv.hi) + px - 0.5;
    if (!(tlo <= thi)) continue;
    const int xa = static_cast<int>(std::clamp(std::floor(tlo) - 1, double(x0), double(x1)));
    const int xb = static_cast<int>(std::clamp(std::ceil(thi) + 2, double(x0), double(x1)));
    uint8_t* drow = dst.Row(y);
    int x = xa;
    if constexpr (kPixelBytes<Dest> == 4) {
      // Only reached with sample kinds and the AVX-512 code (see BlendTiledRotated32).
#ifdef SW_HAVE_AVX2
      TiledRowSix<4>(rs, drow, xa, xb, x0, hxcs.data(), hxsn.data(), hysn, hycs, offU, offV);
#endif
      continue;
    } else {
      if constexpr (Tiled && Mode < 0) {
        if (rs.kinds) {
#ifdef SW_HAVE_AVX2
          if (six) {
            TiledRowSix<3>(rs, drow, xa, xb, x0, hxcs.data(), hxsn.data(), hysn, hycs, offU, offV);
            continue;
          }
#endif
          TiledRow(rs, drow, xa, xb, x0, hxcs.data(), hxsn.data(), hysn, hycs, offU, offV);
          continue;
        }
      }
#ifdef SW_HAVE_AVX2
      if (wide) {
        for (; x + 4 <= xb; x += 4) {
          const std::size_t k = static_cast<std::size_t>(x - x0);
          if (RotatedFour<Mode, Tiled>(rs, drow + x * 3, &hxcs[k], &hxsn[k], hysn, hycs, offU, offV))
            continue;
          for (int i = 0; i < 4; ++i) {
            const double u = (hxcs[k + i] - hysn - 1) / 2 + offU;
            const double v = (hxsn[k + i] + hycs - 1) / 2 + offV;
            RotatedPixel<Mode, Tiled>(rs, drow + (x + i) * 3, u, v);
          }
        }
      }
#endif
      for (; x < xb; ++x) {
        const std::size_t k = static_cast<std::size_t>(x - x0);
        const double u = (hxcs[k] - hysn - 1) / 2 + offU;
        const double v = (hxsn[k] + hycs - 1) / 2 + offV;
        RotatedPixel<Mode, Tiled>(rs, drow + x * 3, u, v);
      }
    }
  }
}

template <int Mode>
void RotatedBlend(const TFastBMP& src, const TFastBMP& mask, TFastBMP& dst, int opacity, double angleDeg,
                  int px, int py, bool centred) {
  if (src.IsEmpty() || mask.IsEmpty() || dst.IsEmpty()) return;
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == 0) return;  // every alpha is 0
  const RotatedSource rs{src,
                         mask,
                         src.Width(),
                         src.Height(),
                         std::min(src.Width(), mask.Width()),
                         std::min(src.Height(), mask.Height()),
                         255 - opacity,
                         Table().cells.data() + 255};
  RotatedRun<Mode, false>(rs, dst, angleDeg, px, py, centred);
}

using RotatedFn = void (*)(const TFastBMP&, const TFastBMP&, TFastBMP&, int, double, int, int, bool);
constexpr RotatedFn kRotatedModes[9] = {RotatedBlend<0>, RotatedBlend<1>, RotatedBlend<2>,
                                        RotatedBlend<3>, RotatedBlend<4>, RotatedBlend<5>,
                                        RotatedBlend<6>, RotatedBlend<7>, RotatedBlend<8>};

}  // namespace

int CompositingKernelLevel() {
  return gKernelLevel.load();
}

int SetCompositingKernelLevel(int level) {
  gKernelLevel.store(std::clamp(level, 0, SupportedLevel()));
  return gKernelLevel.load();
}

const int32_t* BlendTableRow(int a) {
  return Table().cells.data() + std::clamp(a, 0, 255) * kTableColumns + 255;
}

int32_t BlendTableEntry(int a, int d) {
  return BlendTableRow(a)[std::clamp(d, -255, 255)];
}

int BlendModeResult(int mode, int s, int d) {
  switch (mode) {
    case 1:
      return std::min(255, s + d);
    case 2:
      return std::max(0, s + d - 255);
    case 3:
      return s * d / 255;
    case 4:
      return s + d - s * d / 255;
    case 5:
      return std::max(s, d);
    case 6:
      return std::min(s, d);
    case 7:
      return (s + d - s * d / 128) & 0xFF;
    case 8:
      return s > d ? s - d : d - s;
    default:
      return s;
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
  const Overlap o = ClipToDestination(std::min(src.Width(), mask.Width()),
                                      std::min(src.Height(), mask.Height()), dst.Width(), dst.Height(), x, y);
  if (o.Empty()) return;
  const BlendRowFn row = Kernels().blend;
  const int n = (o.i1 - o.i0) * 3;
  for (int j = o.j0; j < o.j1; ++j)
    row(src.Pixel(o.i0, j), mask.Pixel(o.i0, j), dst.Pixel(x + o.i0, y + j), n, 255 - opacity);
}

void BlendMaskMode(TFastBMP& src, const TFastBMP& mask, TFastBMP& dst, int opacity, int x, int y, int mode) {
  if (src.IsEmpty() || mask.IsEmpty() || dst.IsEmpty()) return;
  opacity = std::clamp(opacity, 0, 255);
  const Overlap o = ClipToDestination(std::min(src.Width(), mask.Width()),
                                      std::min(src.Height(), mask.Height()), dst.Width(), dst.Height(), x, y);
  if (o.Empty()) return;
  const ModeRowFn row = Kernels().modes[mode >= 0 && mode <= 8 ? mode : 0];
  const int n = (o.i1 - o.i0) * 3;
  for (int j = o.j0; j < o.j1; ++j)
    row(src.Pixel(o.i0, j), mask.Pixel(o.i0, j), dst.Pixel(x + o.i0, y + j), n, 255 - opacity);
}

void BlendMaskRotated(const TFastBMP& src, const TFastBMP& mask, TFastBMP& dst, int opacity, double angleDeg,
                      int px, int py, bool centred) {
  RotatedBlend<-1>(src, mask, dst, opacity, angleDeg, px, py, centred);
}

namespace {

// What a tiled rotated blend reads: the tile pair with one black column at the right and one
// black row below (gap pixels read those, exactly the black a new canvas keeps in its gaps) and
// a spare black row under that no pixel maps to, so every pixel can be read as 4 bytes; the
// per-column and per-row offsets into it; and the sample kind of every pixel of one period.
struct TiledReader {
  TFastBMP ext, extMask;
  std::vector<int32_t> colOff, rowOff, periodCol, periodRow;
  std::vector<uint8_t> kinds;

  // False when the tile pair cannot be read this way (different sizes, too large for 32-bit
  // offsets). Sample kinds are left out when one period has over 4M pixels.
  bool Build(const TFastBMP& tile, const TFastBMP& tileMask, int gap, int canvasW, int canvasH, int opacity);
  RotatedSource Source(int canvasW, int canvasH, int opacity) const {
    RotatedSource rs{ext,           extMask,      canvasW,       canvasH,
                     canvasW,       canvasH,      255 - opacity, Table().cells.data() + 255,
                     colOff.data(), rowOff.data()};
    if (!kinds.empty()) {
      rs.kinds = kinds.data();
      rs.periodCol = periodCol.data();
      rs.periodRow = periodRow.data();
    }
    return rs;
  }
};

bool TiledReader::Build(const TFastBMP& tile, const TFastBMP& tileMask, int gap, int canvasW, int canvasH,
                        int opacity) {
  const int w = tile.Width(), h = tile.Height();
  const int64_t extBytes = ((int64_t{w} + 1) * 3 + 3) * (int64_t{h} + 2);
  if (tileMask.Width() != w || tileMask.Height() != h || extBytes >= INT32_MAX) return false;
  ext = TFastBMP(w + 1, h + 2);
  extMask = TFastBMP(w + 1, h + 2);
  tile.CopyRect(ext, 0, 0, 0, 0, w, h);
  tileMask.CopyRect(extMask, 0, 0, 0, 0, w, h);
  // Canvas column X repeats tile column X mod (w + gap), row Y tile row Y mod (h + gap).
  const int64_t periodX = int64_t{w} + gap, periodY = int64_t{h} + gap;
  colOff.resize(static_cast<std::size_t>(canvasW));
  rowOff.resize(static_cast<std::size_t>(canvasH));
  for (int X = 0; X < canvasW; ++X) {
    const int64_t c = X % periodX;
    colOff[static_cast<std::size_t>(X)] = static_cast<int32_t>(3 * (c < w ? c : w));
  }
  for (int Y = 0; Y < canvasH; ++Y) {
    const int64_t r = Y % periodY;
    rowOff[static_cast<std::size_t>(Y)] = static_cast<int32_t>((r < h ? r : h) * ext.RowSize());
  }

  // The sample kind of every pixel of one period (of the canvas, where the canvas is smaller).
  // A cell looks at its right and lower neighbours in the pattern; at the canvas's last column
  // and row the real neighbour is the pixel itself, one of those four, so the kind found is
  // still right for it (silent and flat only get more certain with fewer values).
  const int gx = static_cast<int>(std::min<int64_t>(periodX, canvasW));
  const int gy = static_cast<int>(std::min<int64_t>(periodY, canvasH));
  if (int64_t{gx} * gy > (int64_t{1} << 22)) return true;
  const RotatedSource rs = Source(canvasW, canvasH, opacity);
  kinds.resize(static_cast<std::size_t>(gx) * static_cast<std::size_t>(gy));
  const int limit = SilentMaskLimit(255 - opacity);
  for (int r = 0; r < gy; ++r) {
    const int r1 = r + 1 < gy ? r + 1 : (periodY <= canvasH ? 0 : r);
    for (int c = 0; c < gx; ++c) {
      const int c1 = c + 1 < gx ? c + 1 : (periodX <= canvasW ? 0 : c);
      const uint8_t* m[4] = {PixelAt<true>(extMask, rs, c, r), PixelAt<true>(extMask, rs, c1, r),
                             PixelAt<true>(extMask, rs, c, r1), PixelAt<true>(extMask, rs, c1, r1)};
      const uint8_t* s[4] = {PixelAt<true>(ext, rs, c, r), PixelAt<true>(ext, rs, c1, r),
                             PixelAt<true>(ext, rs, c, r1), PixelAt<true>(ext, rs, c1, r1)};
      int brightest = 0;
      bool flat = true;
      for (int n = 0; n < 4; ++n)
        for (int ch = 0; ch < 3; ++ch) {
          brightest = std::max<int>(brightest, m[n][ch]);
          flat = flat && m[n][ch] == m[0][ch] && s[n][ch] == s[0][ch];
        }
      kinds[static_cast<std::size_t>(r) * static_cast<std::size_t>(gx) + static_cast<std::size_t>(c)] =
          brightest <= limit ? kSampleSilent
          : flat             ? kSampleFlat
                             : kSampleFull;
    }
  }
  periodCol.resize(static_cast<std::size_t>(canvasW));
  periodRow.resize(static_cast<std::size_t>(canvasH));
  for (int X = 0; X < canvasW; ++X)
    periodCol[static_cast<std::size_t>(X)] = static_cast<int32_t>(X % periodX);
  for (int Y = 0; Y < canvasH; ++Y)
    periodRow[static_cast<std::size_t>(Y)] = static_cast<int32_t>(Y % periodY) * gx;
  return true;
}

}  // namespace

void BlendTiledRotated(const TFastBMP& tile, const TFastBMP& tileMask, int gap, int canvasW, int canvasH,
                       TFastBMP& dst, int opacity, double angleDeg, int px, int py, bool centred) {
  if (tile.IsEmpty() || tileMask.IsEmpty() || dst.IsEmpty() || canvasW < 1 || canvasH < 1) return;
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == 0) return;
  gap = std::max(gap, 0);
  TiledReader reader;
  if (!reader.Build(tile, tileMask, gap, canvasW, canvasH, opacity)) {
    // Layouts the offset tables cannot serve: make the canvases after all.
    TFastBMP canvas(canvasW, canvasH), mask(canvasW, canvasH);
    TileFill(tile, canvas, gap);
    TileFill(tileMask, mask, gap);
    BlendMaskRotated(canvas, mask, dst, opacity, angleDeg, px, py, centred);
    return;
  }
  RotatedRun<-1, true>(reader.Source(canvasW, canvasH, opacity), dst, angleDeg, px, py, centred);
}

bool BlendTiledRotated32(const TFastBMP& tile, const TFastBMP& tileMask, int gap, int canvasW, int canvasH,
                         uint8_t* bits, int bytesPerLine, int width, int height, int opacity, double angleDeg,
                         int px, int py, bool centred) {
  if (gKernelLevel.load(std::memory_order_relaxed) < 2) return false;
  if (tile.IsEmpty() || tileMask.IsEmpty() || !bits || width < 1 || height < 1 || canvasW < 1 ||
      canvasH < 1 || int64_t{bytesPerLine} < int64_t{width} * 4)
    return true;
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == 0) return true;
  gap = std::max(gap, 0);
  TiledReader reader;
  if (!reader.Build(tile, tileMask, gap, canvasW, canvasH, opacity) || reader.kinds.empty()) return false;
  BgrxRows dst{bits, bytesPerLine, width, height};
  RotatedRun<-1, true>(reader.Source(canvasW, canvasH, opacity), dst, angleDeg, px, py, centred);
  return true;
}

void BlendMaskModeRotated(const TFastBMP& src, const TFastBMP& mask, TFastBMP& dst, int opacity,
                          double angleDeg, int px, int py, bool centred, int mode) {
  kRotatedModes[mode >= 0 && mode <= 8 ? mode : 0](src, mask, dst, opacity, angleDeg, px, py, centred);
}

void MakeOpaque(QImage& frame) {
  if (frame.depth() != 32) return;
  const int w = frame.width(), h = frame.height();
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] |= 0xFF000000u;
  }
}
