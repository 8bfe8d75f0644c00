/*
 * Tests the process-wide effect pipeline through ApplyEffects. Each test sets the global Eff
 * settings, runs a frame through, and checks the result against the filters called one by one, or
 * against measured properties such as channel spread and scratch-line columns. The fixture clears
 * the settings and scratch lines and seeds the shared generator before every test, so noise and
 * old-film output repeat exactly. Old-film tests need the clip the build writes into the data
 * folder. Threading tests check that calls take turns and that only the main thread pumps pending
 * events. The last two tests cover EffectSettings: JSON reading, clamping, and copying to and from
 * the live settings.
 */
#include "app/core/ProgramPaths.h"
#include "effects/EffectRandom.h"
#include "effects/Effects.h"
#include "effects/EffectsTestUtil.h"
#include "effects/FrameFilters.h"
#include "media/FFDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Every ApplyEffects test shares this reset, because the settings, scratch lines and generator are
// process-wide and would otherwise carry over from the test before.
class ApplyEffectsTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetEffects();
    RebuildScratchLines(0, 0);
    // A fixed seed makes noise and scratch placement repeatable; tests that mirror a hand-built
    // pipeline reseed to match their own generator.
    EffectRng().Seed(1);
  }
  void TearDown() override {
    ResetEffects();
    EffectsShutdown();
  }
};

// Goes through TFastBMP so the same seed yields the same pixels as RandomPicture, which the
// hand-built pipelines start from.
QImage RandomFrame(int w, int h, uint64_t seed) {
  return RandomPicture(w, h, seed).ToImage();
}

// The clip the build generates beside the test executables.
QString BuiltClip() {
  return ProgramPaths::DataDir() + QStringLiteral("/oldfilm.dat");
}

// Returns -1 when the file does not open, so a size check such as ASSERT_GE(frames, 10) also fails
// on a missing clip.
int CountFrames(const QString& file) {
  TFFDecoder d;
  if (!d.LoadFile(file)) return -1;
  int n = 0;
  while (d.Decode()) ++n;
  return n;
}

// Largest channel minus smallest: 0 for any grey pixel; for example, (200, 120, 90) gives 110.
int ChannelSpread(const QImage& img, int x, int y) {
  const QRgb p = img.pixel(x, y);
  const int r = qRed(p), g = qGreen(p), b = qBlue(p);
  return std::max({r, g, b}) - std::min({r, g, b});
}

}  // namespace

TEST_F(ApplyEffectsTest, AllSettingsZeroLeaveTheFrameAlone) {
  EXPECT_TRUE(EffectsAllZero());
  const QImage original = RandomFrame(37, 21, 3);
  QImage frame = original;
  ASSERT_TRUE(ApplyEffects(frame, ShowIn::Frame));
  EXPECT_EQ(frame, original);
  // With every setting zero, no scratch lines are built either.
  EXPECT_EQ(ScratchLines().size(), 0u);
}

TEST_F(ApplyEffectsTest, FiltersRunInTheirFixedOrder) {
  EffMirror = 1;
  EffFlip = 1;
  EffBrightness = 60;
  EffContrast = -40;
  EffSaturation = 100;
  EffMosaic = 3;
  EffBlur = 2;
  EffSharpen = 2;
  EffEmboss = 1;
  EffNoise = 40;
  const TFastBMP src = RandomPicture(29, 19, 11);

  // The two flags move Mirror to the very end, or Noise in front of Sharpen, to give the two wrong
  // orders the test compares against.
  auto pipeline = [&](bool mirrorLast, bool noiseBeforeSharpen) {
    TFastBMP b(src);
    // Seeded 7 to match EffectRng().Seed(7) below, so the hand-run Noise draws the same numbers as
    // the one inside ApplyEffects.
    EffectRandom rng(7);
    if (!mirrorLast) MirrorH(b);
    FlipV(b);
    Brightness(b, 60);
    Contrast(b, -40);
    // The filter is given 355 for the setting 100, that is 255 + 100; Mosaic gets the setting 3 as
    // both block sizes.
    Saturation(b, 355);
    Mosaic(b, 3, 3);
    Blur(b, 2);
    if (noiseBeforeSharpen) Noise(b, 40, rng);
    Sharpen(b, 2);
    Emboss(b);
    if (!noiseBeforeSharpen) Noise(b, 40, rng);
    if (mirrorLast) MirrorH(b);
    return b;
  };
  QImage frame = src.ToImage();
  EffectRng().Seed(7);
  ASSERT_TRUE(ApplyEffects(frame, ShowIn::Frame));
  const TFastBMP got(frame);
  EXPECT_EQ(FirstDifference(got, pipeline(false, false)), "");
  // The order is visible in the result: either swap gives another picture.
  EXPECT_NE(FirstDifference(got, pipeline(true, false)), "");
  EXPECT_NE(FirstDifference(got, pipeline(false, true)), "");
}

TEST_F(ApplyEffectsTest, PreviewModeLeavesTheFrameAndFillsTheView) {
  EffBrightness = -100;
  EffMirror = 1;
  const QImage original = RandomFrame(16, 9, 4);
  QImage frame = original, view, shown = original;
  // View mode writes the result into view and must leave frame untouched; the result must equal
  // what Frame mode writes into a copy.
  ASSERT_TRUE(ApplyEffects(frame, ShowIn::View, &view));
  EXPECT_EQ(frame, original);
  ASSERT_TRUE(ApplyEffects(shown, ShowIn::Frame));
  EXPECT_EQ(view, shown);
  EXPECT_NE(view, original);
  EXPECT_TRUE(ApplyEffects(frame, ShowIn::View));  // no view: nothing to draw into, still fine
}

// A saturation of -255 must make every pixel grey; +255 must raise the summed channel spread by
// more than half.
TEST_F(ApplyEffectsTest, SaturationExtremes) {
  const QImage src = RandomFrame(20, 10, 5);
  EffSaturation = -255;
  QImage grey = src;
  ASSERT_TRUE(ApplyEffects(grey, ShowIn::Frame));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(ChannelSpread(grey, x, y), 0) << x << "," << y;
  EffSaturation = 255;
  QImage strong = src;
  ASSERT_TRUE(ApplyEffects(strong, ShowIn::Frame));
  long spreadIn = 0, spreadOut = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      spreadIn += ChannelSpread(src, x, y);
      spreadOut += ChannelSpread(strong, x, y);
    }
  // Integer arithmetic: a spreadIn of 1000 requires a spreadOut above 1500.
  EXPECT_GT(spreadOut, spreadIn * 3 / 2);
}

TEST_F(ApplyEffectsTest, BadFramesAreRefused) {
  QImage null;
  EXPECT_FALSE(ApplyEffects(null, ShowIn::Frame));
  QImage eightBit(8, 8, QImage::Format_Grayscale8);
  eightBit.fill(100);
  EffBrightness = 50;
  // Grayscale8 cannot hold the coloured result in Frame mode, yet View mode still succeeds and
  // gives a view of the same size.
  EXPECT_FALSE(ApplyEffects(eightBit, ShowIn::Frame)) << "the result cannot be written back into 8 bits";
  QImage view;
  EXPECT_TRUE(ApplyEffects(eightBit, ShowIn::View, &view));
  EXPECT_EQ(view.size(), eightBit.size());
}

TEST_F(ApplyEffectsTest, OldFilmGivesOneLinePerStepAndNearGreyColour) {
  ASSERT_TRUE(OpenFilmTexture(BuiltClip())) << "build the oldfilm_clip target";
  EffOldFilm = 10;
  QImage frame = RandomFrame(64, 48, 6);
  for (int i = 0; i < 120; ++i) {  // longer than any line lives: finished lines are replaced
    frame = RandomFrame(64, 48, 6 + i);
    ASSERT_TRUE(ApplyEffects(frame, ShowIn::Frame));
    // The count must stay exactly the setting on every frame, including those where old lines
    // finish and are replaced.
    ASSERT_EQ(ScratchLines().size(), 10u) << "frame " << i;
  }
  for (const TOLDLine& l : ScratchLines()) EXPECT_FALSE(l.Finished);
  EXPECT_GE(FilmTextureTime(), 0);
  // k = 255 - 250 = 5: the channels differ by at most 5 * 255 >> 8.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_LE(ChannelSpread(frame, x, y), 4) << x << "," << y;

  EffOldFilm = 3;  // set without the dialog (project file): the list follows on the next frame
  ASSERT_TRUE(ApplyEffects(frame, ShowIn::Frame));
  // Lowering the setting shrinks the list on the very next call.
  EXPECT_EQ(ScratchLines().size(), 3u);
}

TEST_F(ApplyEffectsTest, TextureClipAdvancesTwoFramesPerFrameAndLoops) {
  const int frames = CountFrames(BuiltClip());
  ASSERT_GE(frames, 10) << "build the oldfilm_clip target";
  ASSERT_TRUE(OpenFilmTexture(BuiltClip()));
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(BuiltClip()));
  std::vector<int64_t> times;  // presentation time of every frame of the clip
  while (probe.Decode()) times.push_back(probe.FrameTime());

  EffOldFilm = 1;
  const QImage src = RandomFrame(32, 24, 8);
  // Call k (from 1) shows frame 2k - 1 while the clip lasts; the call that runs off the end
  // rewinds and shows frame 0, the next one frame 2.
  const int lastInRun = frames / 2;  // calls before the end is reached
  for (int k = 1; k <= lastInRun; ++k) {
    QImage f = src;
    ASSERT_TRUE(ApplyEffects(f, ShowIn::Frame));
    ASSERT_EQ(FilmTextureTime(), times[static_cast<size_t>(2 * k - 1)]) << "call " << k;
  }
  QImage f = src;
  ASSERT_TRUE(ApplyEffects(f, ShowIn::Frame));
  EXPECT_EQ(FilmTextureTime(), times[0]) << "looped to the start";

  // After a rewind, one call shows frame 1, matching the two-frame step from the start.
  RewindFilmTexture();
  ASSERT_TRUE(ApplyEffects(f, ShowIn::Frame));
  EXPECT_EQ(FilmTextureTime(), times[1]) << "rewound: frame 0 is skipped, frame 1 shown";
}

TEST_F(ApplyEffectsTest, OldFilmWithoutTextureKeepsScratchesAndColourLoss) {
  QString error;
  // A failed open must name the path in its error, and old film must still draw scratches and
  // drain colour without a texture.
  EXPECT_FALSE(OpenFilmTexture(QStringLiteral("/nonexistent/oldfilm.dat"), {}, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/oldfilm.dat"))) << error.toStdString();
  EXPECT_FALSE(FilmTextureLoaded());
  EffOldFilm = 3;
  QImage frame(64, 48, QImage::Format_RGB32);
  frame.fill(Qt::white);
  ASSERT_TRUE(ApplyEffects(frame, ShowIn::Frame));
  // A time of -1 means no texture frame was taken.
  EXPECT_EQ(FilmTextureTime(), -1);
  const auto lines = ScratchLines();
  ASSERT_EQ(lines.size(), 3u);
  int dark = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      if (frame.pixel(x, y) == qRgb(255, 255, 255)) continue;
      ++dark;
      bool onLine = false;
      // Each line's X has already moved by Step when the call returns, so X - Step, rounded, is
      // taken as the column the line was drawn in.
      for (const TOLDLine& l : lines) onLine |= std::lround(l.X - l.Step) == x;
      EXPECT_TRUE(onLine) << "a dark pixel off every scratch line at " << x << "," << y;
    }
  // Checks that at least one pixel changed, so the on-line check above is not passed vacuously.
  EXPECT_GT(dark, 0);
}

TEST_F(ApplyEffectsTest, StartupFindsTheClipInTheDataFolder) {
  TestDir dir;
  // An empty folder as the root makes start-up miss the clip; it must still fail cleanly and clear
  // the blur set just before.
  ProgramPaths::SetOverrideRoot(dir.path());
  EffBlur = 4;
  QString error;
  EXPECT_FALSE(EffectsStartup(&error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(FilmTextureLoaded());
  EXPECT_TRUE(EffectsAllZero()) << "start-up clears the settings even when the clip is missing";
  QString why;
  EXPECT_FALSE(CheckFilmTexture(&why));
  EXPECT_EQ(why, error) << "the check gives the reason the clip could not be opened";
  ProgramPaths::SetOverrideRoot({});
  EXPECT_TRUE(EffectsStartup(&error)) << error.toStdString();
  EXPECT_TRUE(FilmTextureLoaded());

  // The check decodes a picture and leaves the clip rewound: the next old-film frame takes the
  // same texture frame as one right after start-up.
  EffOldFilm = 1;
  QImage frame(32, 24, QImage::Format_RGB32);
  frame.fill(Qt::gray);
  ASSERT_TRUE(ApplyEffects(frame, ShowIn::Frame));
  const int64_t afterStartup = FilmTextureTime();
  ASSERT_GE(afterStartup, 0);
  // A second start-up followed by a check must leave the clip rewound, so the next old-film frame
  // gets the same texture time as before.
  EXPECT_TRUE(EffectsStartup(&error)) << error.toStdString();
  EXPECT_TRUE(CheckFilmTexture(&why)) << why.toStdString();
  EffOldFilm = 1;
  ASSERT_TRUE(ApplyEffects(frame, ShowIn::Frame));
  EXPECT_EQ(FilmTextureTime(), afterStartup);
}

// A clip that opens but gives no picture (headers whole, every picture byte zero) fails the check
// with its name.
TEST_F(ApplyEffectsTest, ACheckOfAClipWithoutPicturesFails) {
  QFile built(BuiltClip());
  ASSERT_TRUE(built.open(QIODevice::ReadOnly));
  QByteArray blank = built.readAll();
  // Finds the first "00dc" chunk after the "movi" list in the AVI layout; + 8 skips its four-byte
  // tag and four-byte size, so from there to the end of the file only picture bytes are zeroed.
  const qsizetype pictures = blank.indexOf("00dc", blank.indexOf("movi")) + 8;
  // If "00dc" is missing, indexOf gives -1 and pictures is 7, which this assert rejects.
  ASSERT_GT(pictures, 8);
  blank.replace(pictures, blank.size() - pictures, QByteArray(blank.size() - pictures, '\0'));
  TestDir dir;
  QFile out(dir.file(QStringLiteral("blank.dat")));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(blank);
  out.close();
  QString error;
  ASSERT_TRUE(OpenFilmTexture(out.fileName(), {}, &error)) << error.toStdString();
  EXPECT_FALSE(CheckFilmTexture(&error));
  EXPECT_EQ(error, QStringLiteral("The film texture clip %1 gives no picture").arg(out.fileName()));
}

// The queued lambda runs while ApplyEffects pumps events on the main thread: it sees EffectsBusy
// true, and its nested call is refused. A worker-thread call must not pump, so the second lambda
// waits for processEvents.
TEST_F(ApplyEffectsTest, MessagesRunOnlyOnTheMainThreadAndNeverReenter) {
  int argc = 1;
  char name[] = "effects_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  EffNoise = 10;
  QImage frame = RandomFrame(16, 16, 9), other = frame;
  bool ran = false, sawBusy = false, nested = true;
  QMetaObject::invokeMethod(
      &app,
      [&] {
        ran = true;
        sawBusy = EffectsBusy();
        nested = ApplyEffects(other, ShowIn::Frame);
      },
      Qt::QueuedConnection);
  EXPECT_FALSE(EffectsBusy());
  ASSERT_TRUE(ApplyEffects(frame, ShowIn::Frame));
  EXPECT_TRUE(ran) << "pending events run on the main thread";
  EXPECT_TRUE(sawBusy);
  EXPECT_FALSE(nested) << "a call from inside the event pump is refused";
  EXPECT_FALSE(EffectsBusy());

  ran = false;
  QMetaObject::invokeMethod(
      &app, [&] { ran = true; }, Qt::QueuedConnection);
  bool workerResult = false;
  std::thread worker([&] { workerResult = ApplyEffects(frame, ShowIn::Frame); });
  worker.join();
  EXPECT_TRUE(workerResult);
  EXPECT_FALSE(ran) << "a worker thread never pumps the main thread's events";
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
}

// Two threads apply 30 frames each at the same time; neither call is ever refused, and the scratch
// list still holds the setting's 4 lines.
TEST_F(ApplyEffectsTest, TwoThreadsTakeTurns) {
  ASSERT_TRUE(OpenFilmTexture(BuiltClip()));
  EffOldFilm = 4;
  EffNoise = 20;
  std::atomic<int> failures{0};
  auto work = [&](uint64_t seed) {
    for (int i = 0; i < 30; ++i) {
      QImage f = RandomFrame(40, 30, seed + i);
      if (!ApplyEffects(f, ShowIn::Frame)) ++failures;
    }
  };
  std::thread a(work, 100), b(work, 200);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(ScratchLines().size(), 4u);
  EXPECT_FALSE(EffectsBusy());
}

TEST(EffectSettings, JsonRoundTripAndRanges) {
  // Value order, going by the cases below: Mirror, Flip, Brightness, Contrast, Saturation, Mosaic,
  // Blur, Sharpen, Emboss, Noise, OldFilm.
  const EffectSettings set = EffectSettings::FromValues({1, 1, -200, 45, 255, 16, 3, 2, 1, 40, 5});
  const QJsonObject json = set.ToJson();
  EXPECT_EQ(json.value("EffMosaic").toInt(), 16);
  EXPECT_EQ(json.size(), kEffectCount);
  EffectSettings read;
  ASSERT_TRUE(EffectSettings::FromJson(json, read));
  EXPECT_EQ(read, set);

  struct Case {
    const char* json;
    EffectSettings::Values expected;
  };
  // Missing keys become 0 even though got starts from set. Blur 99 clamps to 10, brightness -1000
  // to -255 and mirror 7 to 1. Mosaic 3.6 rounds to 4, negative noise becomes 0, unknown keys are
  // ignored, and ±1e300 clamp to the range ends.
  const Case cases[] = {
      {R"({})", {}},
      {R"({"EffBlur": 99, "EffBrightness": -1000, "EffMirror": 7})", {1, 0, -255, 0, 0, 0, 10, 0, 0, 0, 0}},
      {R"({"EffMosaic": 3.6, "EffNoise": -4, "Unknown": 5})", {0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0}},
      {R"({"EffOldFilm": 1e300, "EffSaturation": -1e300})", {0, 0, 0, 0, -255, 0, 0, 0, 0, 0, 10}},
      // Project format 2: switches may be true/false.
      {R"({"EffFlip": true, "EffMirror": false, "EffBlur": 2})", {0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EffectSettings got = set;
    QString error;
    ASSERT_TRUE(EffectSettings::FromJson(QJsonDocument::fromJson(c.json).object(), got, &error)) << c.json;
    EXPECT_EQ(got.AllValues(), c.expected) << c.json;
  }

  // Strings and null are rejected even beside a valid key, and the error names the offending Eff
  // key.
  for (const char* bad :
       {R"({"EffNoise": "40"})", R"({"EffFlip": "yes", "EffBlur": 2})", R"({"EffSharpen": null})"}) {
    EffectSettings got = set;
    QString error;
    EXPECT_FALSE(EffectSettings::FromJson(QJsonDocument::fromJson(bad).object(), got, &error)) << bad;
    EXPECT_TRUE(error.contains("Eff")) << error.toStdString();
    EXPECT_EQ(got, set) << "a rejected object changes nothing: " << bad;
  }

  // Values outside their ranges are clamped however they arrive.
  EXPECT_EQ(EffectSettings::FromValues({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 400}).Value(EffectKind::OldFilm), 10);
  EffectSettings one;
  EXPECT_TRUE(one.AllZero());
  // -7 clamps to 0 for Mosaic, so the settings still count as all zero; 2^40 clamps to 255.
  one.SetValue(EffectKind::Mosaic, -7);
  EXPECT_TRUE(one.AllZero());
  one.SetValue(EffectKind::Brightness, 1LL << 40);
  EXPECT_EQ(one.Value(EffectKind::Brightness), 255);
  EXPECT_FALSE(one.AllZero());
}

TEST(EffectSettings, CurrentAndMakeCurrentCarryTheProcessWideSettings) {
  ResetEffects();
  const EffectSettings set = EffectSettings::FromValues({1, 0, -200, 45, 255, 16, 3, 2, 1, 40, 5});
  // MakeCurrent writes the live atomics, and Current reads them back into an equal copy.
  set.MakeCurrent();
  EXPECT_EQ(EffOldFilm.load(), 5);
  EXPECT_EQ(EffBrightness.load(), -200);
  EXPECT_EQ(EffectSettings::Current(), set);
  EXPECT_FALSE(EffectsAllZero());

  // A dialog's Cancel: the copy taken when it opened puts back every setting it changed.
  const EffectSettings snapshot = EffectSettings::Current();
  EffBlur = 9;
  EffMirror = 0;
  EffNoise = 1000;  // set straight, out of range: a copy reads it clamped
  EXPECT_EQ(EffectSettings::Current().Value(EffectKind::Noise), 255);
  EXPECT_NE(EffectSettings::Current(), snapshot);
  // Restoring the snapshot also brings the out-of-range noise back to 40.
  snapshot.MakeCurrent();
  EXPECT_EQ(EffectSettings::Current(), set);
  EXPECT_EQ(EffNoise.load(), 40);

  ResetEffects();
  EXPECT_TRUE(EffectsAllZero());
  EXPECT_TRUE(EffectSettings::Current().AllZero());
  // After a reset, Current equals a default-constructed EffectSettings.
  EXPECT_EQ(EffectSettings::Current(), EffectSettings());
}
