#include "media/FFPlayer.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Queued player events need an application object on this thread.
class AppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "media_test_player";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QCoreApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QCoreApplication> app_;
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Runs the event loop until `done` holds or the time is up; returns `done()`.
template <class Pred>
bool RunUntil(Pred done, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void RunFor(int ms) {
  RunUntil([] { return false; }, ms);
}

struct Shown {
  int64_t timeUs;
  Clock::time_point wall;
  QImage image;
};

// Records what the player presents.
class RecordingSink : public VideoSink {
 public:
  void PresentFrame(const PresentedFrame& f) override {
    std::lock_guard lock(mutex_);
    frames_.push_back({f.TimeUs, Clock::now(), f.Image});
  }
  void Clear() override { cleared_ = true; }
  std::vector<Shown> Frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  size_t Count() const {
    std::lock_guard lock(mutex_);
    return frames_.size();
  }
  std::atomic<bool> cleared_{false};

 private:
  mutable std::mutex mutex_;
  std::vector<Shown> frames_;
};

// Player with its events recorded.
struct Harness {
  // Everything the player's threads touch is declared before it, so the player (stopped by its
  // destructor) goes first.
  RecordingSink sink;
  std::vector<TPlayState> states;
  std::vector<int64_t> positions;
  int64_t duration = -1;
  std::mutex hookMutex;
  std::vector<int64_t> hookTimes;
  TFFPlayer player;

  Harness() {
    player.OnState = [this](TPlayState s) { states.push_back(s); };
    player.OnPosition = [this](int64_t t) { positions.push_back(t); };
    player.OnFileOpen = [this](int64_t d) { duration = d; };
    // Draws a marker that must show up in what is presented.
    player.OnVideoHook = [this](QImage& frame, int64_t t) {
      {
        std::lock_guard lock(hookMutex);
        hookTimes.push_back(t);
      }
      QPainter p(&frame);
      p.fillRect(0, 0, 40, 20, QColor(255, 0, 255));
    };
  }
  bool Has(TPlayState s) const { return std::find(states.begin(), states.end(), s) != states.end(); }
  bool WaitState(TPlayState s, int ms = 15000) {
    return RunUntil([&] { return Has(s); }, ms);
  }
  int64_t LastShownTime() const {
    auto f = sink.Frames();
    return f.empty() ? -1 : f.back().timeUs;
  }
};

// A mono 16-bit PCM WAV file: sound only, no picture.
QString WriteTone(const QString& path) {
  const int rate = 8000, samples = 4000;
  QByteArray pcm(samples * 2, 0);
  for (int i = 0; i < samples; ++i)
    reinterpret_cast<int16_t*>(pcm.data())[i] = int16_t((i % 20) * 1000 - 10000);
  auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  QByteArray wav = "RIFF" + le32(36 + pcm.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
                   le32(rate * 2) + le16(2) + le16(16) + "data" + le32(pcm.size()) + pcm;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(wav) != wav.size()) return {};
  return path;
}

class Player : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TestDir;
    // Made in process: forking the test process would upset the thread checker's bookkeeping.
    TestClipRecipe sound;
    sound.seconds = 3;
    sound.sampleRate = 48000;
    sound.videoCodec = "libx264";
    sound.audioCodec = "aac";
    sound.extraOptions = " -g 12";
    if (MakeTestClip(dir_->file("sound.mp4"), sound).isEmpty()) withSound_ = dir_->file("sound.mp4");
    TestClipRecipe silent = sound;
    silent.withAudio = false;
    silent.videoCodec = "mpeg4";
    silent.audioCodec.clear();
    if (MakeTestClip(dir_->file("silent.avi"), silent).isEmpty()) silent_ = dir_->file("silent.avi");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static TestDir* dir_;
  static QString withSound_, silent_;
};
TestDir* Player::dir_ = nullptr;
QString Player::withSound_, Player::silent_;

bool HasMarker(const QImage& img) {
  const QRgb p = img.pixel(10, 10);
  return qRed(p) > 240 && qGreen(p) < 15 && qBlue(p) > 240;
}

TEST_F(Player, PlaysAtTheStreamsPaceShowingWhatTheHookDrew) {
  for (const QString& clip : {withSound_, silent_}) {
    SCOPED_TRACE(clip.toStdString());
    ASSERT_FALSE(clip.isEmpty());
    Harness h;
    ASSERT_TRUE(h.player.Open(clip, &h.sink)) << h.player.LastError().toStdString();
    EXPECT_TRUE(h.player.IsOpen());
    EXPECT_EQ(h.player.FileName(), clip);
    ASSERT_TRUE(h.WaitState(TPlayState::psEnd));
    EXPECT_NEAR(double(h.duration), 3e6, 100000);
    EXPECT_EQ(h.states.front(), TPlayState::psPlay);
    EXPECT_EQ(h.states.back(), TPlayState::psEnd);

    const std::vector<Shown> shown = h.sink.Frames();
    ASSERT_GT(shown.size(), 60u);
    EXPECT_EQ(shown.front().timeUs, 0);
    EXPECT_EQ(shown.back().timeUs, 2960000);
    const TFFPlayer::FrameCounts stats = h.player.Stats();
    EXPECT_EQ(stats.Shown, int64_t(shown.size()));
    EXPECT_EQ(stats.Shown + stats.Dropped, 75);

    // Presented times rise and keep pace with the wall clock (within one frame of 40 ms).
    std::set<int64_t> hooked;
    {
      std::lock_guard lock(h.hookMutex);
      hooked.insert(h.hookTimes.begin(), h.hookTimes.end());
    }
    int offPace = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i > 0) {
        EXPECT_GT(shown[i].timeUs, shown[i - 1].timeUs);
      }
      const int64_t wallUs =
          std::chrono::duration_cast<std::chrono::microseconds>(shown[i].wall - shown.front().wall).count();
      if (std::abs(wallUs - shown[i].timeUs) > 40000) ++offPace;
      EXPECT_TRUE(hooked.count(shown[i].timeUs)) << shown[i].timeUs;
      EXPECT_TRUE(HasMarker(shown[i].image)) << shown[i].timeUs;
    }
    // A loaded build machine may stall a thread now and then; the pace must hold otherwise.
    EXPECT_LE(offPace, int(shown.size() / 20)) << "frames off pace";

    // Several position reports a second, rising.
    EXPECT_GE(h.positions.size(), 10u);
    EXPECT_TRUE(std::is_sorted(h.positions.begin(), h.positions.end()));
    // The frame on screen is the last one shown, with the hook's drawing.
    const QImage current = h.player.CurrentFrame();
    EXPECT_EQ(current.format(), QImage::Format_RGB32);
    EXPECT_TRUE(HasMarker(current));
    EXPECT_EQ(current, shown.back().image);

    h.player.Stop(true);
    EXPECT_FALSE(h.player.IsOpen());
    EXPECT_TRUE(h.player.CurrentFrame().isNull());
    EXPECT_TRUE(h.sink.cleared_);
    ASSERT_TRUE(h.WaitState(TPlayState::psStop));
  }
}

TEST_F(Player, PauseHoldsPictureAndPositionAndResumeContinuesWithoutAJump) {
  for (const QString& clip : {withSound_, silent_}) {
    SCOPED_TRACE(clip.toStdString());
    Harness h;
    ASSERT_TRUE(h.player.Open(clip, &h.sink));
    ASSERT_TRUE(RunUntil([&] { return h.LastShownTime() >= 1000000; }, 10000));
    h.player.Pause();
    EXPECT_TRUE(h.player.Paused());
    const size_t countAtPause = h.sink.Count();
    const int64_t timeAtPause = h.LastShownTime();
    const QImage frameAtPause = h.player.CurrentFrame();
    RunFor(600);
    // At most a frame already on its way when Pause came.
    EXPECT_LE(h.sink.Count(), countAtPause + 1);
    const int64_t held = h.LastShownTime();
    EXPECT_LE(held - timeAtPause, 40000);
    const size_t countBeforeResume = h.sink.Count();

    const auto resumedAt = Clock::now();
    h.player.Resume();
    EXPECT_FALSE(h.player.Paused());
    ASSERT_TRUE(RunUntil([&] { return h.sink.Count() > countBeforeResume + 10; }, 5000));
    const std::vector<Shown> after = h.sink.Frames();
    const Shown& next = after[countBeforeResume];
    EXPECT_GT(next.timeUs, held);
    EXPECT_LE(next.timeUs - held, 80000) << "resume jumped";
    // Ten frames later the media time moved by what the wall clock did since Resume.
    const Shown& later = after[countBeforeResume + 10];
    const int64_t wallUs =
        std::chrono::duration_cast<std::chrono::microseconds>(later.wall - resumedAt).count();
    EXPECT_NEAR(double(later.timeUs - held), double(wallUs), 60000);
    h.player.Stop(true);
    ASSERT_TRUE(h.WaitState(TPlayState::psStop));
    const std::vector<TPlayState> expected{TPlayState::psPlay, TPlayState::psPause, TPlayState::psResume,
                                           TPlayState::psStop};
    EXPECT_EQ(h.states, expected);
    EXPECT_FALSE(frameAtPause.isNull());
  }
}

TEST_F(Player, SeekShowsTheFrameAtTheTargetAndCarriesOnInTheSameState) {
  struct Case {
    bool paused;
    int64_t from, target, expected;
  };
  const Case cases[] = {
      {false, 300000, 2000000, 2000000},  // forward
      {false, 1500000, 400000, 400000},   // backward
      {false, 300000, 1234567, 1200000},  // between frames: the one just before
      {true, 1000000, 2500000, 2480000},  // paused, forward, between frames
      {true, 2000000, 520000, 520000},    // paused, backward
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "paused " << c.paused << " target " << c.target);
    Harness h;
    ASSERT_TRUE(h.player.Open(withSound_, &h.sink));
    ASSERT_TRUE(RunUntil([&] { return h.LastShownTime() >= c.from; }, 10000));
    if (c.paused) h.player.Pause();
    RunFor(100);
    const size_t before = h.sink.Count();
    ASSERT_TRUE(h.player.Seek(c.target));
    // Frames already queued before the seek may not appear after it (one may arrive first).
    auto firstNearTarget = [&](const std::vector<Shown>& f) {
      size_t i = before;
      while (i < f.size() && std::abs(f[i].timeUs - c.expected) > 200000) ++i;
      return i;
    };
    ASSERT_TRUE(RunUntil(
        [&] {
          const std::vector<Shown> f = h.sink.Frames();
          return firstNearTarget(f) < f.size();
        },
        5000));
    const std::vector<Shown> f = h.sink.Frames();
    const size_t landed = firstNearTarget(f);
    ASSERT_LT(landed, f.size());
    EXPECT_LE(landed - before, 1u);
    EXPECT_EQ(f[landed].timeUs, c.expected);
    ASSERT_TRUE(RunUntil([&] { return !h.positions.empty() && h.positions.back() == c.expected; }, 2000));
    if (c.paused) {
      RunFor(400);
      EXPECT_TRUE(h.player.Paused());
      EXPECT_EQ(h.sink.Count(), landed + 1) << "a paused player went on after seeking";
      // The one frame shown while paused is a step.
      ASSERT_FALSE(h.states.empty());
      EXPECT_EQ(h.states.back(), TPlayState::psStep);
      EXPECT_EQ(std::count(h.states.begin(), h.states.end(), TPlayState::psStep), 1);
    } else {
      // Playing goes on from the target. Keeping pace is PlaysAtTheStreamsPace...'s check; a
      // loaded or sanitized build may take longer to get there.
      const int64_t ahead = std::min<int64_t>(c.expected + 200000, 2960000);
      EXPECT_TRUE(RunUntil([&] { return h.LastShownTime() >= ahead; }, 5000)) << h.LastShownTime();
      EXPECT_FALSE(h.Has(TPlayState::psStep));
    }
  }
}

// The sound's time runs with the picture's while playing, holds while paused, follows a seek and
// is gone for a file without sound and after Stop.
TEST_F(Player, SoundTimeFollowsThePictureHoldsWhilePausedAndEndsWithTheFile) {
  {
    Harness h;
    ASSERT_TRUE(h.player.Open(silent_, &h.sink));
    ASSERT_TRUE(RunUntil([&] { return h.LastShownTime() >= 500000; }, 10000));
    EXPECT_EQ(h.player.SoundTimeUs(), -1) << "a file without sound";
  }
  Harness h;
  EXPECT_EQ(h.player.SoundTimeUs(), -1) << "nothing open";
  ASSERT_TRUE(h.player.Open(withSound_, &h.sink));
  ASSERT_TRUE(RunUntil([&] { return h.LastShownTime() >= 1000000; }, 10000));
  // Beside the picture: a frame and a half of slack each way for a loaded machine.
  const int64_t playing = h.player.SoundTimeUs();
  EXPECT_NEAR(double(playing), double(h.LastShownTime()), 60000);
  RunFor(300);
  EXPECT_GT(h.player.SoundTimeUs(), playing + 150000) << "the sound's time did not run";

  h.player.Pause();
  RunFor(100);
  const int64_t held = h.player.SoundTimeUs();
  RunFor(300);
  EXPECT_EQ(h.player.SoundTimeUs(), held) << "the sound's time ran on while paused";

  h.player.Resume();
  ASSERT_TRUE(h.player.Seek(400000));
  ASSERT_TRUE(RunUntil([&] { return h.LastShownTime() >= 600000 && h.LastShownTime() < 1000000; }, 5000));
  EXPECT_NEAR(double(h.player.SoundTimeUs()), double(h.LastShownTime()), 60000) << "after the seek";

  h.player.Stop(true);
  EXPECT_EQ(h.player.SoundTimeUs(), -1) << "after Stop";
}

// Decoding up to a seek target leaves out what cannot be shown; the frame that is shown must be
// the very picture plain playing shows at that time (B-frames in the clip, a key frame every 12).
TEST_F(Player, SeekShowsTheSamePictureAsPlaying) {
  std::map<int64_t, QImage> played;
  {
    Harness h;
    ASSERT_TRUE(h.player.Open(withSound_, &h.sink));
    ASSERT_TRUE(h.WaitState(TPlayState::psEnd));
    for (const Shown& f : h.sink.Frames()) played[f.timeUs] = f.image;
  }
  ASSERT_GT(played.size(), 60u);
  // Targets inside key frame intervals, right after a key frame, just before one, on the last
  // frame and past it (which shows the last frame).
  const struct {
    int64_t target, expected;
  } cases[] = {{520000, 520000},   {1010000, 1000000}, {1400000, 1400000}, {1430000, 1400000},
               {2200000, 2200000}, {2960000, 2960000}, {3000000, 2960000}};
  Harness h;
  ASSERT_TRUE(h.player.Open(withSound_, &h.sink));
  ASSERT_TRUE(RunUntil([&] { return h.LastShownTime() >= 200000; }, 10000));
  h.player.Pause();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "target " << c.target);
    const size_t before = h.sink.Count();
    ASSERT_TRUE(h.player.Seek(c.target));
    ASSERT_TRUE(RunUntil([&] { return h.sink.Count() > before && h.LastShownTime() == c.expected; }, 5000))
        << h.LastShownTime();
    if (!played.count(c.expected)) continue;  // dropped while playing on a loaded machine
    EXPECT_EQ(h.sink.Frames().back().image, played[c.expected]);
  }
}

TEST_F(Player, EndOfFileThenSeekOrResumePlaysAgain) {
  Harness h;
  ASSERT_TRUE(h.player.Open(silent_, &h.sink));
  ASSERT_TRUE(h.WaitState(TPlayState::psEnd));
  EXPECT_TRUE(h.player.IsOpen());
  h.states.clear();
  ASSERT_TRUE(h.player.Seek(2000000));
  ASSERT_TRUE(h.WaitState(TPlayState::psEnd));
  h.states.clear();
  const size_t before = h.sink.Count();
  h.player.Resume();
  ASSERT_TRUE(h.WaitState(TPlayState::psEnd));
  const std::vector<Shown> f = h.sink.Frames();
  ASSERT_GT(f.size(), before + 60);
  EXPECT_EQ(f[before].timeUs, 0);
  EXPECT_EQ(h.states.front(), TPlayState::psPlay);
}

TEST_F(Player, StopReturnsPromptlyEvenWithASlowHook) {
  for (bool wait : {true, false}) {
    SCOPED_TRACE(wait ? "waiting" : "not waiting");
    Harness h;
    h.player.OnVideoHook = [](QImage&, int64_t) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    };
    ASSERT_TRUE(h.player.Open(withSound_, &h.sink));
    ASSERT_TRUE(RunUntil([&] { return h.sink.Count() >= 2; }, 5000));
    const auto t0 = Clock::now();
    h.player.Stop(wait);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_LT(ms, wait ? 1000 : 50);
    EXPECT_FALSE(h.player.IsOpen());
    ASSERT_TRUE(h.WaitState(TPlayState::psStop, 3000));
    EXPECT_EQ(std::count(h.states.begin(), h.states.end(), TPlayState::psStop), 1);
    // Opening again right away works.
    h.player.OnVideoHook = nullptr;
    h.states.clear();
    ASSERT_TRUE(h.player.Open(silent_, &h.sink));
    ASSERT_TRUE(h.WaitState(TPlayState::psPlay, 3000));
  }
  // Stop without waiting, then Open at once, then the player goes away with everything in flight.
  {
    Harness h;
    ASSERT_TRUE(h.player.Open(withSound_, &h.sink));
    h.player.Stop(false);
    ASSERT_TRUE(h.player.Open(withSound_, &h.sink));
    ASSERT_TRUE(RunUntil([&] { return h.sink.Count() >= 3; }, 5000));
    RunFor(50);
    const std::vector<TPlayState> expected{TPlayState::psPlay, TPlayState::psStop, TPlayState::psPlay};
    EXPECT_EQ(h.states, expected);
  }
}

TEST_F(Player, BadInputFailsOpenOrStopsWithTheErrorKept) {
  TestDir dir;
  auto write = [&](const QString& name, const QByteArray& data) {
    QFile out(dir.file(name));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
    return out.fileName();
  };
  QDir(dir.path()).mkdir("folder.mp4");
  const QString tone = WriteTone(dir.file("tone.wav"));
  const QString cases[] = {dir.file("missing.mp4"),
                           write("empty.mp4", {}),
                           write("text.mp4", QByteArray("not a video\n").repeated(100)),
                           dir.file("folder.mp4"),
                           tone,
                           ""};
  for (const QString& name : cases) {
    SCOPED_TRACE(name.toStdString());
    Harness h;
    EXPECT_FALSE(h.player.Open(name, &h.sink));
    EXPECT_FALSE(h.player.LastError().isEmpty());
    EXPECT_FALSE(h.player.IsOpen());
    h.player.Pause();
    h.player.Resume();
    EXPECT_FALSE(h.player.Seek(0));
    RunFor(20);
    EXPECT_TRUE(h.states.empty());
  }

  // Damaged media data: playback goes through to the end or stops with a reason; never hangs.
  QFile f(withSound_);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  for (int i = bytes.size() / 3; i < bytes.size() / 3 + 6000; ++i) bytes[i] = char(i * 7919);
  const QString damaged = write("damaged.mp4", bytes);
  Harness h;
  ASSERT_TRUE(h.player.Open(damaged, &h.sink));
  ASSERT_TRUE(RunUntil([&] { return h.Has(TPlayState::psEnd) || h.Has(TPlayState::psStop); }, 15000));
  if (h.Has(TPlayState::psStop)) {
    EXPECT_FALSE(h.player.LastError().isEmpty());
  }
  EXPECT_GT(h.sink.Count(), 10u);
}

}  // namespace
