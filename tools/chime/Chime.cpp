/*
 * Synthesises the completion chime sample by sample and packs it as a 16-bit PCM WAV file.
 * Synthesise mixes two bell notes from the kPartials overtones, then fades the tail and scales the
 * loudest sample to kPeak of full scale. WavBytes puts a 44-byte RIFF header in front of the
 * samples. WriteChime writes to path + ".part" and renames that file only after a complete write
 * and close, so a failed write never shows up at path.
 */
#include "Chime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace Chime {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Overtones of a small bell: frequency ratio, level, how fast it dies away (time constant, s).
struct Partial {
  double ratio, level, decayS;
};
// The levels add up to 1.53, so raw sums can exceed 1; Synthesise normalises afterwards.
constexpr Partial kPartials[] = {{1.0, 1.0, 0.30}, {2.0, 0.35, 0.18}, {3.0, 0.12, 0.11}, {4.2, 0.06, 0.07}};

constexpr double kAttackS = 0.004;
constexpr double kFadeOutS = 0.060;
constexpr double kPeak = 0.75;

// A raised-cosine ramp from 0 at x <= 0 to 1 at x >= 1.
double Ramp(double x) {
  x = std::clamp(x, 0.0, 1.0);
  // Ramp(0.5) = 0.5 - 0.5 * cos(pi/2) = 0.5, halfway up.
  return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

double Note(double hz, double t) {
  // A negative time is silence, which is how the second note waits until kSecondNoteStartMs.
  if (t < 0) return 0.0;
  double v = 0;
  for (const Partial& p : kPartials)
    v += p.level * std::exp(-t / p.decayS) * std::sin(kTwoPi * hz * p.ratio * t);
  // The attack ramps over kAttackS; at t = 2 ms the note is at half level.
  return v * Ramp(t / kAttackS);
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  // Writes the low bytes first, so bytes = 2 keeps only the low 16 bits.
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

std::vector<int16_t> Synthesise() {
  // kSampleCount = 44100 * 700 / 1000 = 30870 samples.
  std::vector<double> mix(kSampleCount);
  const double duration = double(kSampleCount) / kSampleRate;
  for (int i = 0; i < kSampleCount; ++i) {
    const double t = double(i) / kSampleRate;
    const double v = Note(kFirstNoteHz, t) + 0.8 * Note(kSecondNoteHz, t - kSecondNoteStartMs / 1000.0);
    // The fade factor is 1 until the last kFadeOutS (60 ms) and reaches almost 0 at the last
    // sample, where duration - t is 1/44100 s.
    mix[std::size_t(i)] = v * Ramp((duration - t) / kFadeOutS);
  }
  double peak = 0;
  for (const double v : mix) peak = std::max(peak, std::abs(v));
  // An all-silent mix gets gain 0 rather than a division by zero. Otherwise the loudest sample
  // lands at 0.75 * 32767, about 24575.
  const double gain = peak > 0 ? kPeak * 32767.0 / peak : 0.0;
  std::vector<int16_t> samples(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i) samples[i] = int16_t(std::lround(mix[i] * gain));
  return samples;
}

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, int sampleRate, int channels) {
  // For the chime this is 30870 * 2 = 61740 bytes.
  const uint32_t dataBytes = uint32_t(samples.size() * sizeof(int16_t));
  const uint32_t blockAlign = uint32_t(channels) * 2;
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  for (const char c : {'R', 'I', 'F', 'F'}) out.push_back(uint8_t(c));
  // The RIFF size counts everything after this field: 44 header bytes minus 8, plus the data.
  PutLe(out, 36 + dataBytes, 4);
  for (const char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) out.push_back(uint8_t(c));
  PutLe(out, 16, 4);  // fmt chunk size
  PutLe(out, 1, 2);   // PCM
  PutLe(out, uint32_t(channels), 2);
  PutLe(out, uint32_t(sampleRate), 4);
  PutLe(out, uint32_t(sampleRate) * blockAlign, 4);  // bytes per second
  PutLe(out, blockAlign, 2);
  PutLe(out, 16, 2);  // bits per sample
  for (const char c : {'d', 'a', 't', 'a'}) out.push_back(uint8_t(c));
  PutLe(out, dataBytes, 4);
  // The cast keeps the two's-complement bit pattern, so -1 is written as the bytes FF FF.
  for (const int16_t s : samples) PutLe(out, uint16_t(s), 2);
  return out;
}

std::string WriteChime(const std::string& path) {
  const std::vector<uint8_t> bytes = WavBytes(Synthesise(), kSampleRate, kChannels);
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return "cannot create " + temporary;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even when the write was short, and the partial temporary file is deleted.
  if (std::fclose(file) != 0 || !written) {
    std::remove(temporary.c_str());
    return "cannot write " + temporary;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return "cannot rename " + temporary + " to " + path;
  return {};
}

}  // namespace Chime
