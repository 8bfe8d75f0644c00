// The completion sound as the build wrote it where the program looks for it, read as a WAV file
// by hand and by SDL (which plays it), and listened to through its spectrum.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "Chime.h"
#include "app/core/ProgramPaths.h"
#include "media/SdlAudio.h"

namespace {

// Reads an unsigned little-endian value of 1 to 4 bytes starting at at, taking the last byte
// first; the caller keeps at + bytes inside b. The bytes 0x10 0x00 0x00 0x00 give 16.
uint32_t Le(const QByteArray& b, qsizetype at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[at + i]);
  return v;
}

// The fmt chunk's fields and the data chunk's bytes; ok is set only when a data chunk comes after
// a fmt chunk.
struct Wave {
  int format = 0, channels = 0, rate = 0, byteRate = 0, blockAlign = 0, bits = 0;
  QByteArray data;
  bool ok = false;
};

// Walks the RIFF chunks for "fmt " and "data".
Wave ParseWave(const QByteArray& b) {
  Wave w;
  if (b.size() < 12 || b.left(4) != "RIFF" || b.mid(8, 4) != "WAVE") return w;
  // The RIFF size must count exactly the bytes after the first eight, so a file with extra bytes
  // at its end, or one cut short, gives ok false.
  if (Le(b, 4, 4) != uint32_t(b.size() - 8)) return w;
  bool fmt = false;
  for (qsizetype at = 12; at + 8 <= b.size();) {
    const QByteArray id = b.mid(at, 4);
    const qsizetype size = Le(b, at + 4, 4);
    // A chunk that runs past the end stops the walk, keeping what was found before it.
    if (at + 8 + size > b.size()) return w;
    if (id == "fmt " && size >= 16) {
      w.format = int(Le(b, at + 8, 2));
      w.channels = int(Le(b, at + 10, 2));
      w.rate = int(Le(b, at + 12, 4));
      w.byteRate = int(Le(b, at + 16, 4));
      w.blockAlign = int(Le(b, at + 20, 2));
      w.bits = int(Le(b, at + 22, 2));
      fmt = true;
    } else if (id == "data") {
      w.data = b.mid(at + 8, size);
      w.ok = fmt;
    }
    // A chunk of odd size is followed by a pad byte, so a 5-byte chunk moves the walk 14 bytes on.
    at += 8 + size + (size & 1);
  }
  return w;
}

// Copies the bytes as int16 values in the host's byte order; an odd last byte is left out.
std::vector<int16_t> Samples(const QByteArray& data) {
  std::vector<int16_t> s(size_t(data.size()) / 2);
  std::memcpy(s.data(), data.constData(), s.size() * 2);
  return s;
}

// Power of one frequency over [fromMs, toMs) (Goertzel).
double Power(const std::vector<int16_t>& s, int rate, double hz, int fromMs, int toMs) {
  // Turns the millisecond bounds into sample indices and clips the end to the samples there are:
  // at 44100 Hz, 150 to 350 ms covers samples 6615 to 15435.
  const size_t a = size_t(rate) * size_t(fromMs) / 1000,
               b = std::min(s.size(), size_t(rate) * size_t(toMs) / 1000);
  const double k = 2 * std::cos(2 * std::numbers::pi * hz / rate);
  double s1 = 0, s2 = 0;
  for (size_t i = a; i < b; ++i) {
    const double v = s[i] / 32768.0 + k * s1 - s2;
    s2 = s1;
    s1 = v;
  }
  // Samples are scaled to the range -1 to 1 before filtering, and the squared magnitude is divided
  // by the window's sample count, so windows of different length can be compared.
  return (s1 * s1 + s2 * s2 - k * s1 * s2) / double(b - a);
}

// Returns empty when the file cannot be opened, which ParseWave turns into ok false.
QByteArray BuiltFile() {
  QFile file(ProgramPaths::CompletionSoundPath());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CompletionSound, TheBuildPutItWhereTheProgramLooks) {
  const QFileInfo info(ProgramPaths::CompletionSoundPath());
  EXPECT_EQ(info.absolutePath(), ProgramPaths::ResourceDir());
  EXPECT_EQ(info.fileName(), "Complete.wav");
  EXPECT_TRUE(info.isFile()) << info.absoluteFilePath().toStdString();
}

TEST(CompletionSound, IsA16BitPcmWaveUnderASecond) {
  const Wave w = ParseWave(BuiltFile());
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.format, 1);
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.rate, 44100);
  EXPECT_EQ(w.bits, 16);
  EXPECT_EQ(w.blockAlign, 2);
  // 16-bit mono at 44100 Hz takes 2 bytes a frame, which makes 88200 bytes a second.
  EXPECT_EQ(w.byteRate, 88200);
  EXPECT_EQ(w.data.size(), 2 * Chime::kSampleCount);
  const double seconds = double(w.data.size()) / w.byteRate;
  EXPECT_NEAR(seconds, Chime::kDurationMs / 1000.0, 1e-3);
  EXPECT_LT(seconds, 1.0);
  EXPECT_GT(seconds, 0.3);
}

TEST(CompletionSound, SdlReadsItAsThePlayerWould) {
  SdlWavFormat wav;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  const QByteArray path = QFile::encodeName(ProgramPaths::CompletionSoundPath());
  // Loads the file from the same path the program uses; the buffer SDL fills is given back with
  // SDL_FreeWAV.
  ASSERT_NE(SDL_LoadWAV(path.constData(), &wav, &buffer, &length), nullptr) << SDL_GetError();
  EXPECT_EQ(wav.freq, 44100);
  EXPECT_EQ(wav.format, AUDIO_S16LSB);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(length, Uint32(2 * Chime::kSampleCount));
  SDL_FreeWAV(buffer);
}

TEST(CompletionSound, SoundsLikeTwoRisingNotesWithoutClicks) {
  const Wave w = ParseWave(BuiltFile());
  ASSERT_TRUE(w.ok);
  const std::vector<int16_t> s = Samples(w.data);
  ASSERT_FALSE(s.empty());
  int peak = 0;
  for (const int16_t v : s) peak = std::max(peak, std::abs(int(v)));
  // The peak must lie between half of full scale and 32000, which leaves headroom below 32767.
  EXPECT_GT(peak, 32767 / 2) << "loud enough";
  EXPECT_LT(peak, 32000) << "not clipped";
  // Soft start and end: no click when playback starts or stops.
  EXPECT_LT(std::abs(s.front()), 200);
  EXPECT_LT(std::abs(s.back()), 50);
  // The first 40 samples, under 1 ms at 44100 Hz, stay below about a quarter of full scale.
  for (size_t i = 1; i < 40; ++i) EXPECT_LT(std::abs(s[i]), 8000) << "sample " << i;

  // Every check below compares two Goertzel powers as a ratio, so the overall loudness does not
  // change the outcome.
  const double low = Chime::kFirstNoteHz, high = Chime::kSecondNoteHz;
  // At first only the lower note sounds ...
  EXPECT_GT(Power(s, w.rate, low, 0, 100), 20 * Power(s, w.rate, high, 0, 100));
  // ... then the higher one joins.
  EXPECT_GT(Power(s, w.rate, high, 150, 350), 20 * Power(s, w.rate, high, 0, 100));
  // Nothing much away from the notes and their overtones.
  EXPECT_LT(Power(s, w.rate, 440.0, 0, 700), 0.01 * Power(s, w.rate, low, 0, 700));
  // It dies away.
  EXPECT_LT(Power(s, w.rate, low, 500, 700), 0.2 * Power(s, w.rate, low, 0, 200));
}

TEST(CompletionSound, WavWriterHeadersForOtherLayouts) {
  struct Case {
    int rate, channels;
    std::vector<int16_t> samples;
  };
  // Each case goes through Chime::WavBytes and is read back both by hand and by SDL from memory;
  // the stereo case holds three frames of two samples.
  const Case cases[] = {{8000, 1, {1, -1, 32767}}, {22050, 2, {0, 1, -32768, 32767, 5, 6}}, {11025, 1, {7}}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = Chime::WavBytes(c.samples, c.rate, c.channels);
    const Wave w =
        ParseWave(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    ASSERT_TRUE(w.ok) << c.rate;
    EXPECT_EQ(w.rate, c.rate);
    EXPECT_EQ(w.channels, c.channels);
    EXPECT_EQ(w.blockAlign, 2 * c.channels);
    EXPECT_EQ(w.byteRate, 2 * c.channels * c.rate);
    EXPECT_EQ(Samples(w.data), c.samples);
    SdlWavFormat wav;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    // Passing 1 gives rw to SDL, which closes it after reading.
    ASSERT_NE(SDL_LoadWAV_RW(rw, 1, &wav, &buffer, &length), nullptr) << SDL_GetError();
    EXPECT_EQ(wav.freq, c.rate);
    EXPECT_EQ(wav.channels, c.channels);
    EXPECT_EQ(length, Uint32(2 * c.samples.size()));
    SDL_FreeWAV(buffer);
  }
}

}  // namespace
