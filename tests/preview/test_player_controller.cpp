// The player's one adapter: its events as signals for any number of listeners, the layers and the
// effects painted into every shown frame, and the preview's play / resume / reopen rules.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>
#include <mutex>

#include "effects/Effects.h"
#include "filelist/ListItem.h"
#include "layers/ProjectFile.h"
#include "preview/PlayerController.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

// A filled red rectangle over x 20..60, y 10..50.
const char* kShapeProject = R"({
  "format": "Stampwise project", "version": 1,
  "layers": [{"kind": "shape", "ShapeKind": 2,
              "state": {"Points": [[20, 10], [60, 50]], "LineColor": "#FF0000", "FillColor": "#FF0000",
                        "Fill": 1, "ClosePath": 1, "LineWidth": 2}}]
})";

bool IsRed(QRgb c) {
  return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90;
}

bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

class RecordingSink : public VideoSink {
 public:
  void PresentFrame(const PresentedFrame& f) override {
    std::lock_guard lock(mutex_);
    frames_.push_back(f.Image);
  }
  std::vector<QImage> Frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<QImage> frames_;
};

// What one listener heard, and on which thread.
struct Listener {
  std::vector<TPlayState> states;
  std::vector<qint64> positions;
  qint64 duration = -1;
  bool offMainThread = false;
  void Attach(PlayerController& c, QObject* context) {
    const auto check = [this] { offMainThread |= QThread::currentThread() != qApp->thread(); };
    QObject::connect(&c, &PlayerController::stateChanged, context, [this, check](TPlayState s) {
      check();
      states.push_back(s);
    });
    QObject::connect(&c, &PlayerController::positionChanged, context, [this, check](qint64 t) {
      check();
      positions.push_back(t);
    });
    QObject::connect(&c, &PlayerController::fileOpened, context, [this, check](qint64 d) {
      check();
      duration = d;
    });
  }
  bool Saw(TPlayState s) const { return std::count(states.begin(), states.end(), s) > 0; }
  int Count(TPlayState s) const { return static_cast<int>(std::count(states.begin(), states.end(), s)); }
};

class PlayerControllerTest : public ::testing::Test {
 protected:
  static inline TestDir* dir = nullptr;
  static inline TList_item a, b;
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir = new TestDir;
    TestClipRecipe recipe;
    recipe.width = 98;
    recipe.height = 66;
    recipe.seconds = 1.5;
    recipe.withAudio = false;
    for (TList_item* it : {&a, &b}) {
      it->FullPath = dir->file(it == &a ? "a.mp4" : "b.mp4");
      it->Width = recipe.width;
      it->Height = recipe.height;
      ASSERT_EQ(MakeTestClip(it->FullPath, recipe), "");
    }
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    ResetEffects();
    Project p;
    QString error;
    ASSERT_TRUE(ProjectFromJson(QJsonDocument::fromJson(kShapeProject), dir->path(), p, &error, nullptr))
        << error.toStdString();
    layers = std::move(p.Layers);
  }
  void TearDown() override { ResetEffects(); }

  // Declared before the player: its threads paint these until the controller stops it.
  LayerList layers;
  RecordingSink sink;
};

TEST_F(PlayerControllerTest, EventsReachEveryListenerOnTheMainThread) {
  TFFPlayer player;
  PlayerController c(player, &layers);
  QObject window, slider;
  Listener first, second;
  first.Attach(c, &window);
  second.Attach(c, &slider);
  ASSERT_TRUE(c.Play(&a, &sink)) << player.LastError().toStdString();
  ASSERT_TRUE(WaitFor([&] { return first.Saw(TPlayState::psEnd); }));
  for (const Listener* l : {&first, &second}) {
    EXPECT_FALSE(l->offMainThread);
    EXPECT_NEAR(l->duration, 1500000, 100000);
    EXPECT_TRUE(l->Saw(TPlayState::psPlay));
    EXPECT_FALSE(l->positions.empty());
  }
  EXPECT_EQ(first.states, second.states);
  EXPECT_EQ(first.positions, second.positions);
  EXPECT_EQ(c.DurationUs(), first.duration);
  c.Stop();
  ASSERT_TRUE(WaitFor([&] { return first.Saw(TPlayState::psStop); }));
  EXPECT_EQ(c.DurationUs(), 0);
}

TEST_F(PlayerControllerTest, ShownFramesCarryTheLayersAndThenTheEffects) {
  TFFPlayer player;
  PlayerController c(player, &layers);
  EffMirror = 1;  // applied after the layers: the rectangle (x 20..60) shows at x 37..77
  Listener l;
  l.Attach(c, &player);
  ASSERT_TRUE(c.Play(&a, &sink));
  ASSERT_TRUE(WaitFor([&] { return l.Saw(TPlayState::psEnd); }));
  const std::vector<QImage> frames = sink.Frames();
  ASSERT_FALSE(frames.empty());
  for (const QImage& f : frames) {
    ASSERT_EQ(f.size(), QSize(98, 66));
    EXPECT_TRUE(IsRed(f.pixel(70, 30)));
    EXPECT_FALSE(IsRed(f.pixel(25, 30)));
  }
  EXPECT_TRUE(IsRed(player.CurrentFrame().pixel(70, 30)));
}

TEST_F(PlayerControllerTest, PlayResumesTheOpenEntryAndReopensAnother) {
  TFFPlayer player;
  PlayerController c(player, &layers);
  Listener l;
  l.Attach(c, &player);
  ASSERT_TRUE(c.Play(&a, &sink));
  ASSERT_TRUE(WaitFor([&] { return l.Saw(TPlayState::psPlay); }));
  c.Pause();
  ASSERT_TRUE(WaitFor([&] { return l.Saw(TPlayState::psPause); }));
  ASSERT_TRUE(c.Play(&a, &sink));
  ASSERT_TRUE(WaitFor([&] { return l.Saw(TPlayState::psResume); }));
  EXPECT_EQ(l.Count(TPlayState::psPlay), 1) << "the same entry is resumed, not opened again";
  EXPECT_FALSE(l.Saw(TPlayState::psStop));

  ASSERT_TRUE(c.Play(&b, &sink));
  EXPECT_EQ(player.FileName(), b.FullPath);
  ASSERT_TRUE(WaitFor([&] { return l.Count(TPlayState::psPlay) == 2; }));
  EXPECT_TRUE(l.Saw(TPlayState::psStop));
  EXPECT_FLOAT_EQ(player.AspectRatio(), 98.0f / 66.0f);
  EXPECT_FALSE(c.Play(nullptr, &sink)) << "nothing without an entry";
  EXPECT_EQ(player.FileName(), b.FullPath);
}

TEST_F(PlayerControllerTest, VolumeIsTheSlidersValueAtEveryPlay) {
  TFFPlayer player;
  PlayerController c(player, &layers);
  struct Case {
    int set, want;
  } cases[] = {{0, 0}, {120, 120}, {240, 240}, {300, 240}, {-5, 0}};
  for (const Case& k : cases) {
    c.SetVolume(k.set);
    EXPECT_EQ(c.Volume(), k.want) << k.set;
    EXPECT_EQ(player.AudioVolume(), k.want) << k.set;
  }
  c.SetVolume(90);
  player.SetAudioVolume(200);
  ASSERT_TRUE(c.Play(&a, &sink));
  EXPECT_EQ(player.AudioVolume(), 90);
}

TEST_F(PlayerControllerTest, TheControllerOwnsThePlayersEventsUntilItGoes) {
  TFFPlayer player;
  {
    PlayerController c(player, &layers);
    EXPECT_TRUE(player.OnFileOpen && player.OnPosition && player.OnState && player.OnVideoHook);
    ASSERT_TRUE(c.Play(&a, &sink));
  }
  EXPECT_FALSE(player.IsOpen()) << "stopped before its hook could paint for a dead controller";
  EXPECT_FALSE(player.OnFileOpen || player.OnPosition || player.OnState || player.OnVideoHook);
}

}  // namespace
