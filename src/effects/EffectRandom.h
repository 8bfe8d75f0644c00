#pragma once

#include <cstdint>

// The effects' own uniform random generator (xoshiro128++ seeded through splitmix64). Seedable so
// that tests and benchmarks get repeatable noise and scratch lines. Not thread-safe: the effects
// use one process-wide instance, driven only by the thread that holds the effects lock.
class EffectRandom {
 public:
  explicit EffectRandom(uint64_t seed = 0x5eed5eedULL) { Seed(seed); }

  void Seed(uint64_t seed);
  // Next 32 random bits.
  uint32_t Next() {
    const uint32_t result = Rotl(s_[0] + s_[3], 7) + s_[0];
    const uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
  }
  // A uniform integer in 0 .. n - 1; 0 when n <= 0.
  int Random(int n) {
    if (n <= 0) return 0;
    return static_cast<int>((static_cast<uint64_t>(Next()) * static_cast<uint32_t>(n)) >> 32);
  }

 private:
  static uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

  uint32_t s_[4] = {};
};

// The process-wide generator the effects draw from (noise, scratch lines, restored bytes).
EffectRandom& EffectRng();
