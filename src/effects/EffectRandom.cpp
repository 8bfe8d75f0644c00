/*
 * Seeds the effects' generator by drawing two splitmix64 outputs from the seed and splitting them
 * over the four 32-bit state words. It also holds the single process-wide instance.
 */
#include "effects/EffectRandom.h"

namespace {

uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

void EffectRandom::Seed(uint64_t seed) {
  uint64_t x = seed;
  const uint64_t a = SplitMix64(x), b = SplitMix64(x);
  s_[0] = static_cast<uint32_t>(a);
  s_[1] = static_cast<uint32_t>(a >> 32);
  s_[2] = static_cast<uint32_t>(b);
  s_[3] = static_cast<uint32_t>(b >> 32);
  // An all-zero state would stay zero forever; splitmix64 practically never yields it.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

// Built on the first call, with the constructor's default seed.
EffectRandom& EffectRng() {
  static EffectRandom rng;
  return rng;
}
