#pragma once

// The completion sound: a short two-note chime synthesised in code and written as a PCM WAV file
// (the build puts it at bin/Complete.wav, where the program's read-only resources live).

#include <cstdint>
#include <string>
#include <vector>

namespace Chime {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 1;
constexpr int kBitsPerSample = 16;
constexpr int kDurationMs = 700;
constexpr int kSampleCount = kSampleRate * kDurationMs / 1000;
// The two notes (C6, then G6 a little later), in hertz, and when each starts.
constexpr double kFirstNoteHz = 1046.50;
constexpr double kSecondNoteHz = 1567.98;
constexpr int kSecondNoteStartMs = 120;

// kSampleCount mono samples: both notes with a few bell-like overtones, a soft attack, decaying,
// faded to silence at the end; the loudest sample is at three quarters of full scale.
std::vector<int16_t> Synthesise();

// A canonical 44-byte-header PCM WAV file holding the samples (little-endian, interleaved).
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, int sampleRate, int channels);

// Synthesise() as a WAV file at path; an empty string on success, else what failed.
std::string WriteChime(const std::string& path);

}  // namespace Chime
