#include "effects/FrameFilters.h"

#include "app/core/CpuFeatures.h"
#include "effects/EffectRandom.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define SW_FILTERS_X86 1
#include <immintrin.h>
#endif

namespace {

inline int Clamp255(int v) {
  return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Applies a 256-entry table to every pixel byte (padding untouched).
void ApplyTable(TFastBMP& bmp, const std::array<uint8_t, 256>& table) {
  const int bytes = bmp.Width() * 3;
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.Row(y);
    for (int i = 0; i < bytes; ++i) p[i] = table[p[i]];
  }
}

inline int ClampIndex(int v, int hi) {
  return v < 0 ? 0 : (v > hi ? hi : v);
}

}  // namespace

namespace {

// Largest saturation factor the vector kernel takes (its 16-bit sums stay in range).
constexpr int kSaturationVectorMax = 32512;

#ifdef SW_FILTERS_X86

int SupportedLevel() {
  static const int level = CpuHasAvx512bw() && CpuHasAvx512vbmi() ? 3
                           : CpuHasAvx2()                         ? 2
                           : CpuHasSsse3()                        ? 1
                                                                  : 0;
  return level;
}

// Shuffle masks over 16 pixels = 48 bytes = three 16-byte registers. A mask byte with the top
// bit set yields 0, so each output register is the OR of one shuffle per input register.
struct Masks {
  alignas(16) uint8_t m[3][3][16];
};

// Planes: plane c takes byte 3 * pos + c of the 48, from register r.
constexpr Masks MakePlaneMasks() {
  Masks k{};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      for (int pos = 0; pos < 16; ++pos) {
        const int g = 3 * pos + c - 16 * r;
        k.m[c][r][pos] = static_cast<uint8_t>(g >= 0 && g < 16 ? g : 0x80);
      }
  return k;
}
// Interleave: output register r byte j is byte g = 16r + j, pixel g / 3 of plane g % 3.
constexpr Masks MakeInterleaveMasks() {
  Masks k{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 16; ++j) {
        const int g = 16 * r + j;
        k.m[r][c][j] = static_cast<uint8_t>(g % 3 == c ? g / 3 : 0x80);
      }
  return k;
}
// Reverse: output register r byte j is channel g % 3 of pixel 15 - g / 3, held in register s.
constexpr Masks MakeReverseMasks() {
  Masks k{};
  for (int r = 0; r < 3; ++r)
    for (int s = 0; s < 3; ++s)
      for (int j = 0; j < 16; ++j) {
        const int g = 16 * r + j;
        const int src = 3 * (15 - g / 3) + g % 3 - 16 * s;
        k.m[r][s][j] = static_cast<uint8_t>(src >= 0 && src < 16 ? src : 0x80);
      }
  return k;
}
constexpr Masks kPlane = MakePlaneMasks();
constexpr Masks kInterleave = MakeInterleaveMasks();
constexpr Masks kReverse = MakeReverseMasks();

// True when mask [r][s] takes some byte; the others are left out of the OR.
constexpr bool Used(const Masks& k, int r, int s) {
  for (int j = 0; j < 16; ++j)
    if (k.m[r][s][j] < 16) return true;
  return false;
}

#pragma GCC push_options
#pragma GCC target("ssse3")

inline __m128i Mask(const uint8_t* m) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

// out[r] = OR over s of shuffle(in[s], masks[r][s]), unused masks left out at compile time.
template <const Masks& K, int R, int S>
inline __m128i Term(__m128i v) {
  if constexpr (Used(K, R, S))
    return _mm_shuffle_epi8(v, Mask(K.m[R][S]));
  else
    return _mm_setzero_si128();
}
template <const Masks& K, int R>
inline __m128i Out(const __m128i in[3]) {
  return _mm_or_si128(_mm_or_si128(Term<K, R, 0>(in[0]), Term<K, R, 1>(in[1])), Term<K, R, 2>(in[2]));
}
template <const Masks& K>
inline void Shuffle3(const __m128i in[3], __m128i out[3]) {
  out[0] = Out<K, 0>(in);
  out[1] = Out<K, 1>(in);
  out[2] = Out<K, 2>(in);
}

inline __m128i Load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store16(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Reverses whole 16-pixel blocks from both ends towards the middle; returns the first pixel
// and one past the last pixel of the middle part still to be mirrored.
std::pair<int, int> MirrorRowSsse3(uint8_t* row, int w) {
  int l = 0, r = w;
  while (r - l >= 32) {
    uint8_t* left = row + l * 3;
    uint8_t* right = row + (r - 16) * 3;
    __m128i a[3], b[3], ra[3], rb[3];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
      a[i] = Load16(left + 16 * i);
      b[i] = Load16(right + 16 * i);
    }
    Shuffle3<kReverse>(a, ra);
    Shuffle3<kReverse>(b, rb);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
      Store16(left + 16 * i, rb[i]);
      Store16(right + 16 * i, ra[i]);
    }
    l += 16;
    r -= 16;
  }
  return {l, r};
}

// The brightness move of every byte: u = (m * t) >> 8 as the high half of (t << 8) * m, with
// t = 255 - v brightening (added) and t = v darkening (subtracted); m <= 256.
int BrightnessSsse3(uint8_t* p, int n, int a) {
  const __m128i m = _mm_set1_epi16(static_cast<short>(std::abs(a)));
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi8(-1);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = Load16(p + i);
    const __m128i t = a > 0 ? _mm_xor_si128(v, ones) : v;
    const __m128i u = _mm_packus_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, t), m),
                                       _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, t), m));
    Store16(p + i, a > 0 ? _mm_adds_epu8(v, u) : _mm_subs_epu8(v, u));
  }
  return i;
}

// Contrast for |a| <= 255 over n bytes; returns how many bytes it did (a multiple of 16).
int ContrastSsse3(uint8_t* p, int n, int a) {
  // u = (|v - 128| * |a|) >> 8 fits a byte, so the move and its clamp are one saturating add or
  // subtract; the product is taken as the high half of (|v - 128| * (|a| << 8)).
  const __m128i mid = _mm_set1_epi8(static_cast<char>(128));
  const __m128i below = _mm_set1_epi8(126);
  const __m128i m = _mm_set1_epi16(static_cast<short>(std::abs(a) << 8));
  const __m128i flip = a >= 0 ? _mm_setzero_si128() : _mm_set1_epi8(-1);
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = Load16(p + i);
    const __m128i d = _mm_or_si128(_mm_subs_epu8(v, mid), _mm_subs_epu8(mid, v));
    const __m128i lo = _mm_mulhi_epu16(_mm_unpacklo_epi8(d, zero), m);
    const __m128i hi = _mm_mulhi_epu16(_mm_unpackhi_epi8(d, zero), m);
    const __m128i u = _mm_packus_epi16(lo, hi);
    // Values below 127 move down for positive a, up for negative a; the rest the other way.
    const __m128i down = _mm_xor_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, below), v), flip);
    Store16(p + i, _mm_or_si128(_mm_and_si128(down, _mm_subs_epu8(v, u)),
                                _mm_andnot_si128(down, _mm_adds_epu8(v, u))));
  }
  return i;
}

// Saturation for 0 <= k <= kSaturationVectorMax over whole 16-pixel blocks of w pixels; returns
// how many pixels it did. In 16-bit lanes: S(x) = high half of ((x << 8) * k), the pixel sum
// divided by 3 as ((sum * 43691) >> 17), exact for sums up to 765; every intermediate value
// lies within -32385..32640, and the final pack clamps to 0..255.
int SaturationSsse3(uint8_t* row, int w, int k) {
  const __m128i kk = _mm_set1_epi16(static_cast<short>(k));
  const __m128i third = _mm_set1_epi16(static_cast<short>(43691));
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    uint8_t* p = row + x * 3;
    __m128i in[3], plane[3], out[3];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) in[i] = Load16(p + 16 * i);
    Shuffle3<kPlane>(in, plane);
    // Even pixels in the low bytes of the 16-bit lanes, odd pixels in the high bytes: masks and
    // shifts split and join them, which keeps the shuffle unit free for the planes.
    const __m128i sumE =
        _mm_add_epi16(_mm_add_epi16(_mm_and_si128(plane[0], lowByte), _mm_and_si128(plane[1], lowByte)),
                      _mm_and_si128(plane[2], lowByte));
    const __m128i sumO = _mm_add_epi16(
        _mm_add_epi16(_mm_srli_epi16(plane[0], 8), _mm_srli_epi16(plane[1], 8)), _mm_srli_epi16(plane[2], 8));
    const __m128i qE = _mm_srli_epi16(_mm_mulhi_epu16(sumE, third), 1);
    const __m128i qO = _mm_srli_epi16(_mm_mulhi_epu16(sumO, third), 1);
    const __m128i gE = _mm_sub_epi16(qE, _mm_mulhi_epu16(_mm_slli_epi16(qE, 8), kk));
    const __m128i gO = _mm_sub_epi16(qO, _mm_mulhi_epu16(_mm_slli_epi16(qO, 8), kk));
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
      __m128i e = _mm_add_epi16(gE, _mm_mulhi_epu16(_mm_slli_epi16(plane[c], 8), kk));
      __m128i o = _mm_add_epi16(gO, _mm_mulhi_epu16(_mm_andnot_si128(lowByte, plane[c]), kk));
      e = _mm_min_epi16(_mm_max_epi16(e, zero), lowByte);
      o = _mm_min_epi16(_mm_max_epi16(o, zero), lowByte);
      plane[c] = _mm_or_si128(e, _mm_slli_epi16(o, 8));
    }
    Shuffle3<kInterleave>(plane, out);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) Store16(p + 16 * i, out[i]);
  }
  return x;
}

#pragma GCC pop_options

// The AVX2 kernels do the same work on two 16-pixel blocks at once, one per 128-bit lane (the
// byte shuffles stay within a lane), so the masks above serve unchanged.
#pragma GCC push_options
#pragma GCC target("avx2")

inline __m256i MaskW(const uint8_t* m) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m)));
}

template <const Masks& K, int R, int S>
inline __m256i TermW(__m256i v) {
  if constexpr (Used(K, R, S))
    return _mm256_shuffle_epi8(v, MaskW(K.m[R][S]));
  else
    return _mm256_setzero_si256();
}
template <const Masks& K, int R>
inline __m256i OutW(const __m256i in[3]) {
  return _mm256_or_si256(_mm256_or_si256(TermW<K, R, 0>(in[0]), TermW<K, R, 1>(in[1])),
                         TermW<K, R, 2>(in[2]));
}
template <const Masks& K>
inline void Shuffle3W(const __m256i in[3], __m256i out[3]) {
  out[0] = OutW<K, 0>(in);
  out[1] = OutW<K, 1>(in);
  out[2] = OutW<K, 2>(in);
}

// Low lane from lo, high lane from hi (16 bytes each).
inline __m256i Load2(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}
inline void Store2(uint8_t* lo, uint8_t* hi, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lo), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(hi), _mm256_extracti128_si256(v, 1));
}
inline __m256i Load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store32(uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

std::pair<int, int> MirrorRowAvx2(uint8_t* row, int w) {
  int l = 0, r = w;
  while (r - l >= 32) {
    uint8_t* left = row + l * 3;
    uint8_t* right = row + (r - 16) * 3;
    __m256i in[3], out[3];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) in[i] = Load2(left + 16 * i, right + 16 * i);
    Shuffle3W<kReverse>(in, out);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) Store2(right + 16 * i, left + 16 * i, out[i]);
    l += 16;
    r -= 16;
  }
  return {l, r};
}

int BrightnessAvx2(uint8_t* p, int n, int a) {
  const __m256i m = _mm256_set1_epi16(static_cast<short>(std::abs(a)));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi8(-1);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = Load32(p + i);
    const __m256i t = a > 0 ? _mm256_xor_si256(v, ones) : v;
    const __m256i u = _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, t), m),
                                          _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, t), m));
    Store32(p + i, a > 0 ? _mm256_adds_epu8(v, u) : _mm256_subs_epu8(v, u));
  }
  return i;
}

int ContrastAvx2(uint8_t* p, int n, int a) {
  const __m256i mid = _mm256_set1_epi8(static_cast<char>(128));
  const __m256i below = _mm256_set1_epi8(126);
  const __m256i m = _mm256_set1_epi16(static_cast<short>(std::abs(a) << 8));
  const __m256i flip = a >= 0 ? _mm256_setzero_si256() : _mm256_set1_epi8(-1);
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = Load32(p + i);
    const __m256i d = _mm256_or_si256(_mm256_subs_epu8(v, mid), _mm256_subs_epu8(mid, v));
    const __m256i u = _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(d, zero), m),
                                          _mm256_mulhi_epu16(_mm256_unpackhi_epi8(d, zero), m));
    const __m256i down = _mm256_xor_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(v, below), v), flip);
    Store32(p + i, _mm256_blendv_epi8(_mm256_adds_epu8(v, u), _mm256_subs_epu8(v, u), down));
  }
  return i;
}

// Whole 32-pixel stretches: the first 16 pixels in the low lanes, the next 16 in the high lanes.
int SaturationAvx2(uint8_t* row, int w, int k) {
  const __m256i kk = _mm256_set1_epi16(static_cast<short>(k));
  const __m256i third = _mm256_set1_epi16(static_cast<short>(43691));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lowByte = _mm256_set1_epi16(0x00FF);
  int x = 0;
  for (; x + 32 <= w; x += 32) {
    uint8_t* p = row + x * 3;
    __m256i in[3], plane[3], out[3];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) in[i] = Load2(p + 16 * i, p + 48 + 16 * i);
    Shuffle3W<kPlane>(in, plane);
    const __m256i sumE = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_and_si256(plane[0], lowByte), _mm256_and_si256(plane[1], lowByte)),
        _mm256_and_si256(plane[2], lowByte));
    const __m256i sumO =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_srli_epi16(plane[0], 8), _mm256_srli_epi16(plane[1], 8)),
                         _mm256_srli_epi16(plane[2], 8));
    const __m256i qE = _mm256_srli_epi16(_mm256_mulhi_epu16(sumE, third), 1);
    const __m256i qO = _mm256_srli_epi16(_mm256_mulhi_epu16(sumO, third), 1);
    const __m256i gE = _mm256_sub_epi16(qE, _mm256_mulhi_epu16(_mm256_slli_epi16(qE, 8), kk));
    const __m256i gO = _mm256_sub_epi16(qO, _mm256_mulhi_epu16(_mm256_slli_epi16(qO, 8), kk));
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
      __m256i e = _mm256_add_epi16(gE, _mm256_mulhi_epu16(_mm256_slli_epi16(plane[c], 8), kk));
      __m256i o = _mm256_add_epi16(gO, _mm256_mulhi_epu16(_mm256_andnot_si256(lowByte, plane[c]), kk));
      e = _mm256_min_epi16(_mm256_max_epi16(e, zero), lowByte);
      o = _mm256_min_epi16(_mm256_max_epi16(o, zero), lowByte);
      plane[c] = _mm256_or_si256(e, _mm256_slli_epi16(o, 8));
    }
    Shuffle3W<kInterleave>(plane, out);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) Store2(p + 16 * i, p + 48 + 16 * i, out[i]);
  }
  return x;
}

// The middle of a SplitBlur row: bytes i0..i1-1 of row become the floor of the mean of the
// four bytes dd before and after in the rows above and below (never the row itself), in 16-bit
// sums. Returns where the plain loop takes over.
int SplitBlurMiddleAvx2(uint8_t* __restrict row, const uint8_t* __restrict up, const uint8_t* __restrict dn,
                        int i0, int i1, int dd) {
  const __m256i zero = _mm256_setzero_si256();
  int i = i0;
  for (; i + 32 <= i1; i += 32) {
    const __m256i a = Load32(dn + i + dd), b = Load32(up + i + dd);
    const __m256i c = Load32(dn + i - dd), d = Load32(up + i - dd);
    const __m256i lo =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
                         _mm256_add_epi16(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(d, zero)));
    const __m256i hi =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)),
                         _mm256_add_epi16(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(d, zero)));
    Store32(row + i, _mm256_packus_epi16(_mm256_srli_epi16(lo, 2), _mm256_srli_epi16(hi, 2)));
  }
  return i;
}

#pragma GCC pop_options

// Saturation on 64 pixels = 192 bytes = three 64-byte registers, with whole-register byte
// permutes: each plane (and each interleaved output) takes bytes from two registers with one
// two-source permute and merges in those of the third with a masked one.
struct WideMasks {
  alignas(64) uint8_t pair[3][64];   // indexes into registers 0 and 1 (64 + i for the second)
  alignas(64) uint8_t third[3][64];  // indexes into register 2
  uint64_t fromThird[3];             // bytes taken from register 2
};

// Planes: plane c byte j is byte 3j + c of the 192.
constexpr WideMasks MakeWidePlaneMasks() {
  WideMasks k{};
#pragma GCC unroll 3
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 64; ++j) {
      const int g = 3 * j + c;
      k.pair[c][j] = static_cast<uint8_t>(g < 128 ? g : 0);
      k.third[c][j] = static_cast<uint8_t>(g < 128 ? 0 : g - 128);
      if (g >= 128) k.fromThird[c] |= uint64_t{1} << j;
    }
  return k;
}
// Interleave: output register r byte j is byte g = 64r + j, pixel g / 3 of plane g % 3.
constexpr WideMasks MakeWideInterleaveMasks() {
  WideMasks k{};
#pragma GCC unroll 3
  for (int r = 0; r < 3; ++r)
    for (int j = 0; j < 64; ++j) {
      const int g = 64 * r + j, c = g % 3, px = g / 3;
      k.pair[r][j] = static_cast<uint8_t>(c == 0 ? px : (c == 1 ? 64 + px : 0));
      k.third[r][j] = static_cast<uint8_t>(c == 2 ? px : 0);
      if (c == 2) k.fromThird[r] |= uint64_t{1} << j;
    }
  return k;
}
constexpr WideMasks kWidePlane = MakeWidePlaneMasks();
constexpr WideMasks kWideInterleave = MakeWideInterleaveMasks();

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi")

inline void Permute3(const __m512i in[3], __m512i out[3], const WideMasks& k) {
#pragma GCC unroll 3
  for (int r = 0; r < 3; ++r) {
    const __m512i two = _mm512_permutex2var_epi8(in[0], _mm512_load_si512(k.pair[r]), in[1]);
    out[r] = _mm512_mask_permutexvar_epi8(two, k.fromThird[r], _mm512_load_si512(k.third[r]), in[2]);
  }
}

int SaturationAvx512(uint8_t* row, int w, int k) {
  const __m512i kk = _mm512_set1_epi16(static_cast<short>(k));
  const __m512i third = _mm512_set1_epi16(static_cast<short>(43691));
  const __m512i zero = _mm512_setzero_si512();
  const __m512i lowByte = _mm512_set1_epi16(0x00FF);
  const __m512i highByte = _mm512_set1_epi16(static_cast<short>(0xFF00));
  int x = 0;
  for (; x + 64 <= w; x += 64) {
    uint8_t* p = row + x * 3;
    __m512i in[3], plane[3], out[3];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) in[i] = _mm512_loadu_si512(p + 64 * i);
    Permute3(in, plane, kWidePlane);
    const __m512i sumE = _mm512_add_epi16(
        _mm512_add_epi16(_mm512_and_si512(plane[0], lowByte), _mm512_and_si512(plane[1], lowByte)),
        _mm512_and_si512(plane[2], lowByte));
    const __m512i sumO =
        _mm512_add_epi16(_mm512_add_epi16(_mm512_srli_epi16(plane[0], 8), _mm512_srli_epi16(plane[1], 8)),
                         _mm512_srli_epi16(plane[2], 8));
    const __m512i qE = _mm512_srli_epi16(_mm512_mulhi_epu16(sumE, third), 1);
    const __m512i qO = _mm512_srli_epi16(_mm512_mulhi_epu16(sumO, third), 1);
    const __m512i gE = _mm512_sub_epi16(qE, _mm512_mulhi_epu16(_mm512_slli_epi16(qE, 8), kk));
    const __m512i gO = _mm512_sub_epi16(qO, _mm512_mulhi_epu16(_mm512_slli_epi16(qO, 8), kk));
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
      __m512i e = _mm512_add_epi16(gE, _mm512_mulhi_epu16(_mm512_slli_epi16(plane[c], 8), kk));
      __m512i o = _mm512_add_epi16(gO, _mm512_mulhi_epu16(_mm512_and_si512(plane[c], highByte), kk));
      e = _mm512_min_epi16(_mm512_max_epi16(e, zero), lowByte);
      o = _mm512_min_epi16(_mm512_max_epi16(o, zero), lowByte);
      plane[c] = _mm512_or_si512(e, _mm512_slli_epi16(o, 8));
    }
    Permute3(plane, out, kWideInterleave);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) _mm512_storeu_si512(p + 64 * i, out[i]);
  }
  return x;
}

#pragma GCC pop_options

#else

int SupportedLevel() {
  return 0;
}

#endif

std::atomic<int> gKernelLevel{SupportedLevel()};

inline int Level() {
  return gKernelLevel.load(std::memory_order_relaxed);
}

}  // namespace

int FrameFilterKernelLevel() {
  return gKernelLevel.load();
}

int SetFrameFilterKernelLevel(int level) {
  gKernelLevel.store(std::clamp(level, 0, SupportedLevel()));
  return gKernelLevel.load();
}

void MirrorH(TFastBMP& bmp) {
  const int w = bmp.Width();
  if (w < 2) return;
  // The vector kernels swap whole 16-pixel blocks from both ends. The middle that is left (or the
  // whole row in plain code) is copied aside (with one spare byte) and written back reversed, one
  // 4-byte move per pixel: the fourth byte lands on the next pixel's place and is overwritten by
  // it, and the last pixel is moved as 3 bytes so nothing past the row is touched.
  std::vector<uint8_t> line(static_cast<std::size_t>(w) * 3 + 1);
  [[maybe_unused]] const int level = Level();
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* rowStart = bmp.Row(y);
    int l = 0, r = w;
#ifdef SW_FILTERS_X86
    if (level >= 2)
      std::tie(l, r) = MirrorRowAvx2(rowStart, w);
    else if (level >= 1)
      std::tie(l, r) = MirrorRowSsse3(rowStart, w);
#endif
    const int n = r - l;
    if (n < 2) continue;
    uint8_t* row = rowStart + l * 3;
    std::memcpy(line.data(), row, static_cast<std::size_t>(n) * 3);
    const uint8_t* src = line.data() + (n - 1) * 3;
    for (int x = 0; x < n - 1; ++x, src -= 3) std::memcpy(row + x * 3, src, 4);
    std::memcpy(row + (n - 1) * 3, line.data(), 3);
  }
}

void FlipV(TFastBMP& bmp) {
  const int h = bmp.Height();
  const int bytes = bmp.Width() * 3;
  for (int y = 0; y < h / 2; ++y) std::swap_ranges(bmp.Row(y), bmp.Row(y) + bytes, bmp.Row(h - 1 - y));
}

// The tone filters compute their table's formula directly in 16-bit arithmetic instead of looking
// up a 256-entry byte table, which cannot be vectorised. The vector kernels above do the bulk of
// each row with saturating byte adds and subtracts; the plain loops finish the row (and do all of
// it at level 0). The compiler does not vectorise those loops at -O2, and at -O3 only with
// widening to 16 bits and a clamp per byte. Every product stays below 65536, and the results
// equal the table entries (the tests sweep every strength on every level).
void Brightness(TFastBMP& bmp, int a) {
  // Beyond +-255 the formula gives the same picture as +-256 (all 255, or all 0 but 255 -> 0),
  // and 256 * 255 still fits 16 bits.
  a = std::clamp(a, -256, 256);
  const int bytes = bmp.Width() * 3;
  const uint16_t m = static_cast<uint16_t>(std::abs(a));
  [[maybe_unused]] const int level = Level();
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* __restrict p = bmp.Row(y);
    int start = 0;
#ifdef SW_FILTERS_X86
    if (level >= 2) start = BrightnessAvx2(p, bytes, a);
    if (level >= 1) start += BrightnessSsse3(p + start, bytes - start, a);
#endif
    if (a > 0) {
      for (int i = start; i < bytes; ++i) {
        const uint16_t v = p[i];
        p[i] = static_cast<uint8_t>(
            v + static_cast<uint16_t>(static_cast<uint16_t>(m * static_cast<uint16_t>(255 - v)) >> 8));
      }
    } else {
      for (int i = start; i < bytes; ++i) {
        const uint16_t v = p[i];
        p[i] = static_cast<uint8_t>(v - static_cast<uint16_t>(static_cast<uint16_t>(m * v) >> 8));
      }
    }
  }
}

void Contrast(TFastBMP& bmp, int a) {
  const int bytes = bmp.Width() * 3;
  if (a < -255 || a > 255) {
    // Out of the settings' range: the plain table.
    a = std::clamp(a, -65536, 65536);
    std::array<uint8_t, 256> table;
    for (int i = 0; i < 256; ++i) {
      const int t = (std::abs(128 - i) * a) / 256;  // C++ division truncates toward zero
      table[i] = static_cast<uint8_t>(i < 127 ? Clamp255(i - t) : Clamp255(i + t));
    }
    ApplyTable(bmp, table);
    return;
  }
  // T = trunc(|128 - i| * a / 256) = sign(a) * ((|128 - i| * |a|) >> 8): positive a moves values
  // below 127 down and the rest up, negative a the other way round.
  const uint16_t m = static_cast<uint16_t>(std::abs(a));
  const bool spread = a >= 0;
  [[maybe_unused]] const int level = Level();
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* __restrict p = bmp.Row(y);
    int i = 0;
#ifdef SW_FILTERS_X86
    if (level >= 2) i = ContrastAvx2(p, bytes, a);
    if (level >= 1) i += ContrastSsse3(p + i, bytes - i, a);
#endif
    for (; i < bytes; ++i) {
      const int16_t v = p[i];
      const uint16_t d = static_cast<uint16_t>(v >= 128 ? v - 128 : 128 - v);
      const int16_t u = static_cast<int16_t>(static_cast<uint16_t>(d * m) >> 8);
      const bool down = (v < 127) == spread;
      int16_t r = static_cast<int16_t>(down ? v - u : v + u);
      r = r < 0 ? 0 : (r > 255 ? 255 : r);
      p[i] = static_cast<uint8_t>(r);
    }
  }
}

void Saturation(TFastBMP& bmp, int k) {
  k = std::clamp(k, -(1 << 20), 1 << 20);
  int s[256];
  for (int i = 0; i < 256; ++i) s[i] = (k * i) >> 8;  // arithmetic shift for negative k
  int g[766];
  for (int i = 0; i < 766; ++i) g[i] = i / 3 - s[i / 3];
  const int w = bmp.Width();
  [[maybe_unused]] const int level = k >= 0 && k <= kSaturationVectorMax ? Level() : 0;
  for (int y = 0; y < bmp.Height(); ++y) {
    int x = 0;
#ifdef SW_FILTERS_X86
    if (level >= 3) x = SaturationAvx512(bmp.Row(y), w, k);
    if (level >= 2) x += SaturationAvx2(bmp.Row(y) + x * 3, w - x, k);
    if (level >= 1) x += SaturationSsse3(bmp.Row(y) + x * 3, w - x, k);
#endif
    uint8_t* p = bmp.Row(y) + x * 3;
    for (; x < w; ++x, p += 3) {
      const int base = g[p[0] + p[1] + p[2]];
      p[0] = static_cast<uint8_t>(Clamp255(base + s[p[0]]));
      p[1] = static_cast<uint8_t>(Clamp255(base + s[p[1]]));
      p[2] = static_cast<uint8_t>(Clamp255(base + s[p[2]]));
    }
  }
}

void Mosaic(TFastBMP& bmp, int bw, int bh) {
  if (bw <= 0 || bh <= 0 || bmp.IsEmpty()) return;
  const int w = bmp.Width(), h = bmp.Height();
  // Half a block plus the odd remainder, but never past the block's own last pixel: a 1-pixel
  // block would otherwise take its right neighbour's colour and shift the whole picture.
  const int offX = std::min(bw / 2 + bw % 2, bw - 1);
  const int offY = std::min(bh / 2 + bh % 2, bh - 1);
  const int bytes = w * 3;
  for (int y0 = 0; y0 < h; y0 += bh) {
    const int y1 = std::min(h, y0 + bh);
    const int sy = std::min(y0 + offY, h - 1);
    uint8_t* first = bmp.Row(y0);
    // The sample row lies inside this band, which is still untouched; build the band's first row
    // from it (sample pixels sit inside their own block, at or after its start).
    const uint8_t* sample = bmp.Row(sy);
    for (int x0 = 0; x0 < w; x0 += bw) {
      const int x1 = std::min(w, x0 + bw);
      const uint8_t* c = sample + std::min(x0 + offX, w - 1) * 3;
      const uint8_t b = c[0], g = c[1], r = c[2];
      for (uint8_t* d = first + x0 * 3; d < first + x1 * 3; d += 3) {
        d[0] = b;
        d[1] = g;
        d[2] = r;
      }
    }
    for (int y = y0 + 1; y < y1; ++y) std::memcpy(bmp.Row(y), first, static_cast<std::size_t>(bytes));
  }
}

namespace {

// One row of SplitBlur by the definition: clamped coordinates, pixels read as they are now.
void SplitBlurRowPlain(TFastBMP& bmp, int y, int d) {
  const int w = bmp.Width(), h = bmp.Height();
  const uint8_t* up = bmp.Row(ClampIndex(y - d, h - 1));
  const uint8_t* dn = bmp.Row(ClampIndex(y + d, h - 1));
  uint8_t* row = bmp.Row(y);
  for (int x = 0; x < w; ++x) {
    const int l = ClampIndex(x - d, w - 1) * 3, r = ClampIndex(x + d, w - 1) * 3;
    for (int c = 0; c < 3; ++c)
      row[x * 3 + c] = static_cast<uint8_t>((dn[r + c] + up[r + c] + dn[l + c] + up[l + c]) >> 2);
  }
}

}  // namespace

void SplitBlur(TFastBMP& bmp, int d) {
  if (d <= 0 || bmp.IsEmpty()) return;
  const int w = bmp.Width(), h = bmp.Height();
  const int dd = d * 3;
  [[maybe_unused]] const int level = Level();
  for (int y = 0; y < h; ++y) {
    const int yu = ClampIndex(y - d, h - 1), yd = ClampIndex(y + d, h - 1);
    if (yu == y || yd == y || w <= 2 * d) {
      // The row reads itself (top and bottom edge rows) or is too narrow for a middle part.
      SplitBlurRowPlain(bmp, y, d);
      continue;
    }
    // The row being written is never read here, so the middle part is a straight byte loop.
    const uint8_t* __restrict up = bmp.Row(yu);
    const uint8_t* __restrict dn = bmp.Row(yd);
    uint8_t* __restrict row = bmp.Row(y);
    for (int x = 0; x < d; ++x) {
      const int r = (x + d) * 3;
      for (int c = 0; c < 3; ++c)
        row[x * 3 + c] = static_cast<uint8_t>((dn[r + c] + up[r + c] + dn[c] + up[c]) >> 2);
    }
    const int mid0 = d * 3, mid1 = (w - d) * 3;
    int i = mid0;
#ifdef SW_FILTERS_X86
    if (level >= 2) i = SplitBlurMiddleAvx2(row, up, dn, mid0, mid1, dd);
#endif
    for (; i < mid1; ++i)
      row[i] = static_cast<uint8_t>((dn[i + dd] + up[i + dd] + dn[i - dd] + up[i - dd]) >> 2);
    const int last = (w - 1) * 3;
    for (int x = w - d; x < w; ++x) {
      const int l = (x - d) * 3;
      for (int c = 0; c < 3; ++c)
        row[x * 3 + c] = static_cast<uint8_t>((dn[last + c] + up[last + c] + dn[l + c] + up[l + c]) >> 2);
    }
  }
}

void Blur(TFastBMP& bmp, int n) {
  for (int d = n; d >= 1; --d) SplitBlur(bmp, d);
}

namespace {

inline uint8_t SharpenValue(int c, int s) {
  return static_cast<uint8_t>(Clamp255((256 * c - 16 * s) / 128));
}

void SharpenRowPlain(TFastBMP& bmp, int y, int d) {
  const int w = bmp.Width(), h = bmp.Height();
  uint8_t* rows[3] = {bmp.Row(ClampIndex(y - d, h - 1)), bmp.Row(y), bmp.Row(ClampIndex(y + d, h - 1))};
  for (int x = 0; x < w; ++x) {
    const int cols[3] = {ClampIndex(x - d, w - 1) * 3, x * 3, ClampIndex(x + d, w - 1) * 3};
    for (int c = 0; c < 3; ++c) {
      int s = 0;
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
          if (i != 1 || j != 1) s += rows[j][cols[i] + c];
      rows[1][x * 3 + c] = SharpenValue(rows[1][x * 3 + c], s);
    }
  }
}

}  // namespace

void Sharpen(TFastBMP& bmp, int d) {
  if (d <= 0 || bmp.IsEmpty()) return;
  const int w = bmp.Width(), h = bmp.Height();
  const int bytes = w * 3, dd = d * 3, last = (w - 1) * 3;
  // Per row: the seven samples that are not the left neighbour in the row itself (rows above and
  // below, and the right neighbour, which is still unchanged) are summed first; the left
  // neighbour has already been sharpened, so it is added in the ordered pass that writes.
  std::vector<int> rest(static_cast<std::size_t>(bytes));
  for (int y = 0; y < h; ++y) {
    const int yu = ClampIndex(y - d, h - 1), yd = ClampIndex(y + d, h - 1);
    if (yu == y || yd == y) {
      SharpenRowPlain(bmp, y, d);
      continue;
    }
    const uint8_t* __restrict up = bmp.Row(yu);
    const uint8_t* __restrict dn = bmp.Row(yd);
    uint8_t* row = bmp.Row(y);
    int* __restrict sum = rest.data();
    auto side = [&](int i, int l, int r) { sum[i] = up[l] + up[i] + up[r] + dn[l] + dn[i] + dn[r] + row[r]; };
    const int mid0 = std::min(dd, bytes), mid1 = std::max(mid0, bytes - dd);
    for (int i = 0; i < mid0; ++i) side(i, i % 3, std::min(i + dd, last + i % 3));
    for (int i = mid0; i < mid1; ++i)
      sum[i] = up[i - dd] + up[i] + up[i + dd] + dn[i - dd] + dn[i] + dn[i + dd] + row[i + dd];
    for (int i = mid1; i < bytes; ++i) side(i, std::max(i - dd, i % 3), last + i % 3);
    for (int i = 0; i < bytes; ++i) {
      const int l = i >= dd ? i - dd : i % 3;
      row[i] = SharpenValue(row[i], sum[i] + row[l]);
    }
  }
}

void Emboss(TFastBMP& bmp) {
  if (bmp.IsEmpty()) return;
  const int w = bmp.Width(), h = bmp.Height();
  const int bytes = w * 3;
  const uint8_t* keep = bmp.Pixel(std::min(1, w - 1), h - 1);
  const uint8_t q[3] = {keep[0], keep[1], keep[2]};  // before the filter touches the last row
  for (int y = 0; y + 2 < h; ++y) {
    uint8_t* __restrict row = bmp.Row(y);
    const uint8_t* __restrict next = bmp.Row(y + 1);
    for (int i = 0; i + 3 < bytes; ++i) row[i] = static_cast<uint8_t>((row[i] + 255 - next[i + 3]) >> 1);
    for (int i = std::max(0, bytes - 3); i < bytes; ++i)
      row[i] = static_cast<uint8_t>((row[i] + 255 - next[i]) >> 1);
  }
  for (int y = std::max(0, h - 2); y < h; ++y) {
    uint8_t* row = bmp.Row(y);
    for (int i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>((row[i] + 255 - q[i % 3]) >> 1);
  }
}

void Noise(TFastBMP& bmp, int a, EffectRandom& rng) {
  if (a <= 0) return;
  const int half = a / 2;
  const int bytes = bmp.Width() * 3;
  // One small xorshift generator per byte column, seeded from rng and stepped once per row: the
  // row loop has no dependency between bytes and compiles to vector code.
  std::vector<uint32_t> state(static_cast<std::size_t>(bytes));
  for (auto& st : state) st = rng.Next() | 1u;  // xorshift must not start at 0
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* __restrict p = bmp.Row(y);
    uint32_t* __restrict st = state.data();
    for (int i = 0; i < bytes; ++i) {
      uint32_t x = st[i];
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      st[i] = x;
      // random(a) = (32 random bits * a) >> 32, uniform in 0 .. a - 1.
      const int r = static_cast<int>((static_cast<uint64_t>(x) * static_cast<uint32_t>(a)) >> 32);
      p[i] = static_cast<uint8_t>(Clamp255(p[i] + r - half));
    }
  }
}

bool FilmMultiply(TFastBMP& d, TFastBMP& p, const TFastBMP& t, int strength) {
  if (p.Width() != t.Width() || p.Height() != t.Height()) return false;
  if (d.Width() != p.Width() || d.Height() != p.Height()) d.SetSize(p.Width(), p.Height());
  const int bytes = p.Width() * 3;
  for (int y = 0; y < p.Height(); ++y) {
    uint8_t* pp = p.Row(y);
    const uint8_t* tp = t.Row(y);
    uint8_t* dp = d.Row(y);
    for (int i = 0; i < bytes; ++i) {
      const int tv = tp[i];
      const int pv = tv * pp[i] / 255;
      pp[i] = static_cast<uint8_t>(pv);
      dp[i] = static_cast<uint8_t>(Clamp255(tv + ((strength * (pv - tv)) >> 8)));
    }
  }
  return true;
}
