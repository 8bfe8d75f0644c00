/*
 * Turns a layer's time-sorted keys into its state at one moment. KeyTimes pulls out the times, and
 * LocateKey finds where t falls among them. Each EvaluateKeys overload then either copies the last
 * key's fields or interpolates the animated fields between the two keys around t. The Lerp helpers
 * all share DifferenceTerm and RoundHalfEven. Keys must already be sorted by SortKeysByTime,
 * because LocateKey's binary search depends on that order.
 */
#include "layers/KeyEval.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

template <class Key>
std::vector<int64_t> KeyTimes(const std::vector<std::unique_ptr<Key>>& keys) {
  // A fresh vector of times, in key order, is built on every evaluation.
  std::vector<int64_t> times;
  times.reserve(keys.size());
  for (const auto& k : keys) times.push_back(k->KeyTime);
  return times;
}

template <class T>
T ClampTo(int64_t v) {
  // Saturates instead of wrapping: ClampTo<uint8_t>(300) gives 255, and ClampTo<uint8_t>(-4) gives
  // 0.
  return static_cast<T>(std::clamp<int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

KeyPosition LocateKey(const std::vector<int64_t>& times, int64_t t) {
  if (times.empty()) return {KeyCase::NoKeys, 0};
  const std::size_t n = times.size();
  // This test comes before the BeforeFirst test and uses >=. With a single key at time 5, t = 5 is
  // AfterLast and t = 4 is BeforeFirst, so Between is only reached when a later key exists.
  if (t >= times[n - 1]) return {KeyCase::AfterLast, n - 1};
  if (t < times[0]) return {KeyCase::BeforeFirst, 0};
  // Largest k with T(k) <= t; since t < T(n-1), k + 1 exists and T(k+1) > t, so a pair of
  // keys sharing one time is never the interpolating segment.
  auto it = std::upper_bound(times.begin(), times.end(), t);
  // upper_bound finds the first time greater than t. For times {0, 10, 10, 20} and t = 10 it
  // points at index 3, so k = 2 and the segment is 10 to 20.
  return {KeyCase::Between, static_cast<std::size_t>(it - times.begin()) - 1};
}

int64_t RoundHalfEven(long double v) {
  // NaN and infinities become 0.
  if (!std::isfinite(v)) return 0;
  const long double lo = std::floor(v);
  const long double frac = v - lo;
  long double r = lo;
  if (frac > 0.5L) {
    r = lo + 1;
  } else if (frac == 0.5L) {
    // For 2.5, lo is 2, which is even, so the result stays 2. For 3.5 the result is 4. For -2.5,
    // lo is -3 and fmod gives -1, so the result is -2.
    r = std::fmod(lo, 2.0L) == 0 ? lo : lo + 1;
  }
  constexpr long double kMax = static_cast<long double>(std::numeric_limits<int64_t>::max());
  constexpr long double kMin = static_cast<long double>(std::numeric_limits<int64_t>::min());
  // Out-of-range values saturate, because casting them to int64_t would be undefined.
  if (r >= kMax) return std::numeric_limits<int64_t>::max();
  if (r <= kMin) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

long double DifferenceTerm(long double a, long double b, int64_t t0, int64_t t1, int64_t t) {
  // This divides by zero when t1 equals t0. Callers reach it only for Between, where t0 <= t < t1.
  // Example: a = 100, b = 0, span 3, elapsed 1 gives a term of 33.33.
  const long double span = static_cast<long double>(t1) - static_cast<long double>(t0);
  const long double elapsed = static_cast<long double>(t) - static_cast<long double>(t0);
  const long double perUs = (a - b) / span;
  return perUs * elapsed;
}

double LerpPlain(double a, double b, int64_t t0, int64_t t1, int64_t t) {
  return static_cast<double>(static_cast<long double>(a) - DifferenceTerm(a, b, t0, t1, t));
}

int64_t LerpRoundValue(int64_t a, int64_t b, int64_t t0, int64_t t1, int64_t t) {
  const long double la = static_cast<long double>(a);
  return RoundHalfEven(la - DifferenceTerm(la, static_cast<long double>(b), t0, t1, t));
}

// Rounding only the term can differ from rounding the result. With a = 3, b = 0, span 2, elapsed
// 1, the term is 1.5: LerpRoundValue gives round(1.5) = 2, but this gives 3 - 2 = 1.
int64_t LerpRoundTerm(int64_t a, int64_t b, int64_t t0, int64_t t1, int64_t t) {
  return a -
         RoundHalfEven(DifferenceTerm(static_cast<long double>(a), static_cast<long double>(b), t0, t1, t));
}

int32_t LerpFixed(int32_t a, int32_t b, int64_t t0, int64_t t1, int64_t t) {
  const long double pa = static_cast<long double>(a) / 65536.0L;
  const long double pb = static_cast<long double>(b) / 65536.0L;
  // Example: a = 65536 (1.0 px) and b = 131072 (2.0 px) at the midpoint give 1.5 px, which is
  // 98304.
  const float pixels = static_cast<float>(pa - DifferenceTerm(pa, pb, t0, t1, t));
  return ClampTo<int32_t>(RoundHalfEven(static_cast<long double>(pixels) * 65536.0L));
}

bool EvaluateKeys(TMyTEXT_LAYER& s, const std::vector<std::unique_ptr<TMyTEXT_LAYER>>& keys, int64_t t) {
  const KeyPosition pos = LocateKey(KeyTimes(keys), t);
  switch (pos.Case) {
    case KeyCase::NoKeys:
      return true;
    case KeyCase::BeforeFirst:
      return false;
    case KeyCase::AfterLast: {
      const TMyTEXT_LAYER& k = *keys[pos.K];
      s.PosX = k.PosX;
      s.PosY = k.PosY;
      s.Opacity = k.Opacity;
      s.Rotation = k.Rotation;
      // RotateAngle is copied only here, not in Between, because it is a last-key-only field.
      s.RotateAngle = k.RotateAngle;
      return true;
    }
    case KeyCase::Between: {
      const TMyTEXT_LAYER& a = *keys[pos.K];
      const TMyTEXT_LAYER& b = *keys[pos.K + 1];
      const int64_t t0 = a.KeyTime, t1 = b.KeyTime;
      s.PosX = LerpPlain(a.PosX, b.PosX, t0, t1, t);
      s.PosY = LerpPlain(a.PosY, b.PosY, t0, t1, t);
      // Text opacity is a byte, so the result saturates at 0..255.
      s.Opacity = ClampTo<uint8_t>(LerpRoundTerm(a.Opacity, b.Opacity, t0, t1, t));
      s.Rotation = LerpRoundValue(a.Rotation, b.Rotation, t0, t1, t);
      return true;
    }
  }
  return true;
}

bool EvaluateKeys(TMyIMAGE_LAYER& s, const std::vector<std::unique_ptr<TMyIMAGE_LAYER>>& keys, int64_t t) {
  const KeyPosition pos = LocateKey(KeyTimes(keys), t);
  switch (pos.Case) {
    case KeyCase::NoKeys:
      return true;
    case KeyCase::BeforeFirst:
      return false;
    case KeyCase::AfterLast: {
      const TMyIMAGE_LAYER& k = *keys[pos.K];
      s.PosX = k.PosX;
      s.PosY = k.PosY;
      s.WidthPct = k.WidthPct;
      s.HeightPct = k.HeightPct;
      s.Opacity = k.Opacity;
      s.Rotation = k.Rotation;
      s.RotateAngle = k.RotateAngle;
      return true;
    }
    case KeyCase::Between: {
      const TMyIMAGE_LAYER& a = *keys[pos.K];
      const TMyIMAGE_LAYER& b = *keys[pos.K + 1];
      const int64_t t0 = a.KeyTime, t1 = b.KeyTime;
      s.PosX = LerpPlain(a.PosX, b.PosX, t0, t1, t);
      s.PosY = LerpPlain(a.PosY, b.PosY, t0, t1, t);
      // The percentages and opacity are narrowed to int32_t with saturation, while Rotation keeps
      // the full int64_t result.
      s.WidthPct = ClampTo<int32_t>(LerpRoundValue(a.WidthPct, b.WidthPct, t0, t1, t));
      s.HeightPct = ClampTo<int32_t>(LerpRoundValue(a.HeightPct, b.HeightPct, t0, t1, t));
      s.Opacity = ClampTo<int32_t>(LerpRoundTerm(a.Opacity, b.Opacity, t0, t1, t));
      s.Rotation = LerpRoundValue(a.Rotation, b.Rotation, t0, t1, t);
      return true;
    }
  }
  return true;
}

bool EvaluateKeys(TMySign_LAYER& s, const std::vector<std::unique_ptr<TMySign_LAYER>>& keys, int64_t t) {
  const KeyPosition pos = LocateKey(KeyTimes(keys), t);
  switch (pos.Case) {
    case KeyCase::NoKeys:
      return true;
    case KeyCase::BeforeFirst:
      return false;
    case KeyCase::AfterLast: {
      const TMySign_LAYER& k = *keys[pos.K];
      s.PosX = k.PosX;
      s.PosY = k.PosY;
      s.Opacity = k.Opacity;
      s.Rotation = k.Rotation;
      s.RotateAngle = k.RotateAngle;
      s.Points = k.Points;
      return true;
    }
    case KeyCase::Between: {
      const TMySign_LAYER& a = *keys[pos.K];
      const TMySign_LAYER& b = *keys[pos.K + 1];
      const int64_t t0 = a.KeyTime, t1 = b.KeyTime;
      s.Opacity = ClampTo<int32_t>(LerpRoundTerm(a.Opacity, b.Opacity, t0, t1, t));
      // Shape rotation rounds the term, while text and picture rotation round the value.
      s.Rotation = LerpRoundTerm(a.Rotation, b.Rotation, t0, t1, t);
      // Keys of one layer hold the same number of points; should they differ, the earlier
      // key decides the count and points missing from the later key stay where they are.
      s.Points.resize(a.Points.size());
      for (std::size_t i = 0; i < a.Points.size(); ++i) {
        const FixedPoint pa = a.Points[i];
        const FixedPoint pb = i < b.Points.size() ? b.Points[i] : pa;
        s.Points[i] = FixedPoint{LerpFixed(pa.X, pb.X, t0, t1, t), LerpFixed(pa.Y, pb.Y, t0, t1, t)};
      }
      return true;
    }
  }
  return true;
}

template <class Key>
void SortKeysByTime(std::vector<std::unique_ptr<Key>>& keys) {
  const auto earlier = [](const std::unique_ptr<Key>& a, const std::unique_ptr<Key>& b) {
    return a->KeyTime < b->KeyTime;
  };
  // The is_sorted check skips the sort when the keys are already in order. The stable sort keeps
  // keys that share a time in insertion order, so LocateKey's index lands on the later key of such
  // a pair.
  if (!std::is_sorted(keys.begin(), keys.end(), earlier)) std::stable_sort(keys.begin(), keys.end(), earlier);
}

// The template is defined only in this file, so these three instantiations are the key types other
// files can sort.
template void SortKeysByTime(std::vector<std::unique_ptr<TMyTEXT_LAYER>>&);
template void SortKeysByTime(std::vector<std::unique_ptr<TMyIMAGE_LAYER>>&);
template void SortKeysByTime(std::vector<std::unique_ptr<TMySign_LAYER>>&);
