#include "effects/FrameFilters.h"

#include "effects/EffectRandom.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Applies a 256-entry table to every pixel byte (padding untouched).
void ApplyTable(TFastBMP& bmp, const std::array<uint8_t, 256>& table) {
  const int bytes = bmp.Width() * 3;
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.Row(y);
    for (int i = 0; i < bytes; ++i) p[i] = table[p[i]];
  }
}

inline int ClampIndex(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

}  // namespace

void MirrorH(TFastBMP& bmp) {
  const int w = bmp.Width();
  if (w < 2) return;
  // Each row is copied aside (with one spare byte) and written back reversed, one 4-byte move per
  // pixel: the fourth byte lands on the next pixel's place and is overwritten by it, and the last
  // pixel is moved as 3 bytes so nothing past the row is touched.
  std::vector<uint8_t> line(static_cast<std::size_t>(w) * 3 + 1);
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* row = bmp.Row(y);
    std::memcpy(line.data(), row, static_cast<std::size_t>(w) * 3);
    const uint8_t* src = line.data() + (w - 1) * 3;
    for (int x = 0; x < w - 1; ++x, src -= 3) std::memcpy(row + x * 3, src, 4);
    std::memcpy(row + (w - 1) * 3, line.data(), 3);
  }
}

void FlipV(TFastBMP& bmp) {
  const int h = bmp.Height();
  const int bytes = bmp.Width() * 3;
  for (int y = 0; y < h / 2; ++y) std::swap_ranges(bmp.Row(y), bmp.Row(y) + bytes, bmp.Row(h - 1 - y));
}

// The tone filters below compute their table's formula directly in 16-bit arithmetic, which
// the compiler turns into vector code; a 256-entry byte table cannot be vectorised. Every product
// stays below 65536, and the results equal the table entries (the tests sweep every strength).
void Brightness(TFastBMP& bmp, int a) {
  // Beyond +-255 the formula gives the same picture as +-256 (all 255, or all 0 but 255 -> 0),
  // and 256 * 255 still fits 16 bits.
  a = std::clamp(a, -256, 256);
  const int bytes = bmp.Width() * 3;
  const uint16_t m = static_cast<uint16_t>(std::abs(a));
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* __restrict p = bmp.Row(y);
    if (a > 0) {
      for (int i = 0; i < bytes; ++i) {
        const uint16_t v = p[i];
        p[i] = static_cast<uint8_t>(v + static_cast<uint16_t>(static_cast<uint16_t>(m * static_cast<uint16_t>(255 - v)) >> 8));
      }
    } else {
      for (int i = 0; i < bytes; ++i) {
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
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* __restrict p = bmp.Row(y);
    for (int i = 0; i < bytes; ++i) {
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
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.Row(y);
    for (int x = 0; x < w; ++x, p += 3) {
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
    for (int i = mid0; i < mid1; ++i)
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

inline uint8_t SharpenValue(int c, int s) { return static_cast<uint8_t>(Clamp255((256 * c - 16 * s) / 128)); }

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
    auto side = [&](int i, int l, int r) {
      sum[i] = up[l] + up[i] + up[r] + dn[l] + dn[i] + dn[r] + row[r];
    };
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
    for (int i = std::max(0, bytes - 3); i < bytes; ++i) row[i] = static_cast<uint8_t>((row[i] + 255 - next[i]) >> 1);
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
