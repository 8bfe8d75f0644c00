#pragma once

#include "layers/Layer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Time-to-state evaluation of layer keys. Pure functions of values: no files, no frames.
//
// Between two keys K[k] and K[k+1] (T(k) <= t < T(k+1)) a field is
//   K[k].f - (K[k].f - K[k+1].f) / (T(k+1) - T(k)) * (t - T(k))
// in long double, the division done before the multiplication. The second part is the
// "difference term". Rounding is to nearest with halves to even.

enum class KeyCase {
  NoKeys,       // the state block is used as it is
  AfterLast,    // t >= last key time: the last key's animated fields apply
  BeforeFirst,  // t < first key time: the layer draws nothing
  Between,      // T(k) <= t < T(k+1)
};

struct KeyPosition {
  KeyCase Case = KeyCase::NoKeys;
  std::size_t K = 0;  // the earlier key for Between, the last key for AfterLast
};

// Where t falls among key times sorted ascending.
KeyPosition LocateKey(const std::vector<int64_t>& times, int64_t t);

// Round to nearest, halves to even, whatever the floating-point rounding mode.
int64_t RoundHalfEven(long double v);

// (a - b) / (t1 - t0) * (t - t0) in long double. t1 > t0 is the caller's contract.
long double DifferenceTerm(long double a, long double b, int64_t t0, int64_t t1, int64_t t);

// a - term, unrounded (positions).
double LerpPlain(double a, double b, int64_t t0, int64_t t1, int64_t t);
// round(a - term) (text and picture rotation, width and height %).
int64_t LerpRoundValue(int64_t a, int64_t b, int64_t t0, int64_t t1, int64_t t);
// a - round(term) (every opacity, shape rotation).
int64_t LerpRoundTerm(int64_t a, int64_t b, int64_t t0, int64_t t1, int64_t t);
// One 16.16 coordinate: interpolated in pixels, narrowed to float, back to 16.16 rounded.
int32_t LerpFixed(int32_t a, int32_t b, int64_t t0, int64_t t1, int64_t t);

// Set the animated fields of state for time t from keys sorted by KeyTime. False when the
// layer has not started (keys exist and t lies before the first). Fields marked "last key
// only" are taken from the last key after it and otherwise left alone.
bool EvaluateKeys(TMyTEXT_LAYER& state, const std::vector<std::unique_ptr<TMyTEXT_LAYER>>& keys, int64_t t);
bool EvaluateKeys(TMyIMAGE_LAYER& state, const std::vector<std::unique_ptr<TMyIMAGE_LAYER>>& keys, int64_t t);
bool EvaluateKeys(TMySign_LAYER& state, const std::vector<std::unique_ptr<TMySign_LAYER>>& keys, int64_t t);

// Stable sort of a key list by KeyTime; a no-op when already in order.
template <class Key>
void SortKeysByTime(std::vector<std::unique_ptr<Key>>& keys);
