// The completion sound through SDL2 audio (the dummy driver in tests, which plays in real time):
// a WAV plays to its end and releases the device, leaving SIGINT and SIGTERM to the program;
// what cannot be played is not heard.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <signal.h>

#include "batch/CompletionSound.h"
#include "support/TestSupport.h"

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "batch_test_completion_sound";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A PCM WAV file: `ms` milliseconds of a square wave.
QByteArray Wav(int rate, int channels, int bits, int ms) {
  const int frames = rate * ms / 1000;
  const int bytesPerSample = bits / 8;
  QByteArray pcm(frames * channels * bytesPerSample, 0);
  for (int i = 0; i < frames * channels; ++i) {
    const bool high = (i / channels / 20) % 2 == 0;
    if (bits == 16)
      reinterpret_cast<int16_t*>(pcm.data())[i] = int16_t(high ? 8000 : -8000);
    else
      pcm[i] = char(high ? 0xC0 : 0x40);
  }
  auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  return "RIFF" + le32(36 + quint32(pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(quint16(channels)) +
         le32(quint32(rate)) + le32(quint32(rate * channels * bytesPerSample)) +
         le16(quint16(channels * bytesPerSample)) + le16(quint16(bits)) + "data" + le32(quint32(pcm.size())) +
         pcm;
}

QString Write(const TestDir& dir, const QString& name, const QByteArray& bytes) {
  QFile f(dir.file(name));
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
  return f.fileName();
}

TEST(CompletionSound, PlaysToItsEndAndReleasesTheDevice) {
  EnsureApp();
  TestDir dir;
  struct Case {
    int rate, channels, bits, ms;
  } cases[] = {{22050, 1, 16, 300}, {44100, 2, 16, 250}, {11025, 1, 8, 200}, {48000, 2, 16, 120}};
  CompletionSound sound;
  for (const Case& c : cases) {
    const QString file =
        Write(dir, QStringLiteral("chime-%1.wav").arg(c.rate), Wav(c.rate, c.channels, c.bits, c.ms));
    ASSERT_FALSE(file.isEmpty());
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(sound.Play(file)) << c.rate;
    EXPECT_TRUE(sound.Playing());
    // SDL's audio is up, yet SIGINT and SIGTERM still end the program.
    for (const int sig : {SIGINT, SIGTERM}) {
      struct sigaction now {};
      sigaction(sig, nullptr, &now);
      EXPECT_TRUE(now.sa_handler == SIG_DFL) << c.rate << " signal " << sig;
    }
    EXPECT_NEAR(double(sound.LastDurationUs()), c.ms * 1000.0, 1000.0);
    while (sound.Playing() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(sound.Playing()) << c.rate;
    // The dummy driver plays in real time: the device stays open at least as long as the sound.
    EXPECT_GE(t.elapsed(), c.ms - 30) << c.rate;
  }
  EXPECT_EQ(sound.PlayCount(), 4);
}

TEST(CompletionSound, ANewSoundCutsOffTheOneStillPlaying) {
  EnsureApp();
  TestDir dir;
  const QString file = Write(dir, QStringLiteral("long.wav"), Wav(22050, 1, 16, 2000));
  CompletionSound sound;
  ASSERT_TRUE(sound.Play(file));
  ASSERT_TRUE(sound.Play(file));
  EXPECT_EQ(sound.PlayCount(), 2);
  sound.Stop();
  EXPECT_FALSE(sound.Playing());
}

TEST(CompletionSound, WhatCannotBePlayedIsNotHeard) {
  EnsureApp();
  TestDir dir;
  QByteArray truncated = Wav(22050, 1, 16, 100);
  truncated.truncate(30);
  const QString cases[] = {
      QString(),
      dir.file("missing.wav"),
      dir.path(),  // a folder
      Write(dir, QStringLiteral("empty.wav"), QByteArray()),
      Write(dir, QStringLiteral("text.wav"), QByteArray("this is not a sound")),
      Write(dir, QStringLiteral("cut.wav"), truncated),
  };
  CompletionSound sound;
  for (const QString& file : cases) {
    EXPECT_FALSE(sound.Play(file)) << file.toStdString();
    EXPECT_FALSE(sound.Playing());
  }
  EXPECT_EQ(sound.PlayCount(), 0);
}

}  // namespace
