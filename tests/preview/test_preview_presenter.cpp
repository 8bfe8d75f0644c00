// The preview's behaviour through its presenter, with the real player playing generated clips:
// the player's events, play/pause/stop, both sliders (arithmetic and drags), mute, snapshots
// (names, formats, the tip switch, the watermark inside) and the snapshot menu.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>

#include <mutex>

#include "app/core/SettingsStore.h"
#include "effects/Effects.h"
#include "filelist/FileList.h"
#include "layers/LayerList.h"
#include "media/FFDecoder.h"
#include "preview/PreviewFixture.h"
#include "preview/PreviewMath.h"
#include "preview/PreviewPresenter.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

using namespace PreviewMath;

// Pumps the Qt event loop in 5 ms slices until the predicate holds or ms milliseconds pass, then
// asks the predicate once more, so a condition that turns true on the last pass still counts.
// Signals the presenter listens to are only delivered while this loop runs, so every wait on the
// player goes through it.
template <class Pred>
bool RunEventsUntil(Pred done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// Records every call the presenter makes on its view: each controls state shown, each snapshot
// format flag, a count of snapshot tips, the messages and the folders opened. last() reads the
// newest controls state, so it may only be called after the presenter has shown at least one.
// ChooseFolder logs where the browser would start and returns chooseAnswer, and the tests clear
// that answer to act as a cancelled browser.
struct RecordingPreviewView : PreviewView {
  std::vector<PreviewControls> shown;
  std::vector<bool> formats;
  int tips = 0;
  QStringList messages, opened;
  QString chooseAnswer;
  QStringList chooseStarts;
  void ShowControls(const PreviewControls& c) override { shown.push_back(c); }
  void ShowSnapFormat(bool jpeg) override { formats.push_back(jpeg); }
  void ShowSnapTip() override { ++tips; }
  void ShowTips(const QString& t) override { messages << t; }
  QString ChooseFolder(const QString& start) override {
    chooseStarts << start;
    return chooseAnswer;
  }
  void OpenFolder(const QString& f) override { opened << f; }
  const PreviewControls& last() const { return shown.back(); }
};

// Takes the place of the picture output. It keeps only the time of the newest presented frame and
// how many frames came, both under a mutex because the test thread polls them while frames are
// being presented. Last() is -1 until the first frame.
class NullSink : public VideoSink {
 public:
  void PresentFrame(const PresentedFrame& f) override {
    std::lock_guard lock(mutex_);
    last_ = f.TimeUs;
    ++count_;
  }
  int64_t Last() {
    std::lock_guard lock(mutex_);
    return last_;
  }
  int Count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  int64_t last_ = -1;
  int count_ = 0;
};

// The track runs from 445 to 815, 370 pixels. The knob moves one pixel only once the time reaches
// duration / 370, which is 27027.03 µs for 10 s, so 27027 still gives 445 and 27028 gives 446. A
// zero or negative duration pins it at 445. The 2^40 of 2^41 case lands exactly half way at 630,
// so the arithmetic must not overflow there.
TEST(PreviewMath, SliderArithmetic) {
  struct Pos {
    int64_t t, d;
    int left;
  } positions[] = {{0, 10000000, 445}, {5000000, 10000000, 630}, {10000000, 10000000, 815},
                   {1, 10000000, 445}, {27027, 10000000, 445},   {27028, 10000000, 446},
                   {3000000, 0, 445},  {3000000, -1, 445},       {int64_t(1) << 40, int64_t(1) << 41, 630}};
  for (const Pos& p : positions) EXPECT_EQ(SliderLeft(p.t, p.d), p.left) << p.t << "/" << p.d;
  // (left - 445) x round(duration / 370), the round half to even.
  EXPECT_EQ(SliderTime(445, 10000000), 0);
  EXPECT_EQ(SliderTime(630, 10000000), 185 * 27027);
  EXPECT_EQ(SliderTime(446, 925), 2);   // 2.5 rounds to 2
  EXPECT_EQ(SliderTime(446, 1295), 4);  // 3.5 rounds to 4
  EXPECT_EQ(SliderTime(814, 0), 0);
  // The knob may be placed from 445 through 814. 815, which SliderLeft gives when time equals
  // duration, fails this check.
  for (int left : {444, 815, 900}) EXPECT_FALSE(SliderLeftAllowed(left)) << left;
  for (int left : {445, 600, 814}) EXPECT_TRUE(SliderLeftAllowed(left)) << left;
  // The played bar is left - 446, floored at zero: 445 and 446 both give 0, 815 gives 369.
  EXPECT_EQ(BarWidth(445), 0);
  EXPECT_EQ(BarWidth(446), 0);
  EXPECT_EQ(BarWidth(815), 369);
  // Volume is (left - 772) x 6 inside 772..812: 773 gives 6, 800 gives 28 x 6 = 168, 812 gives
  // 240. Lefts outside that range still yield the clamped end value, but they are not allowed as
  // positions.
  struct Vol {
    int left, volume;
    bool allowed;
  } volumes[] = {{771, 0, false},  {772, 0, true},   {773, 6, true},
                 {800, 168, true}, {812, 240, true}, {813, 240, false}};
  for (const Vol& v : volumes) {
    EXPECT_EQ(VolumeOf(v.left), v.volume) << v.left;
    EXPECT_EQ(VolumeLeftAllowed(v.left), v.allowed) << v.left;
  }
  // The volume bar is left - 772, so the knob at 812 gives the full 40 pixels.
  EXPECT_EQ(VolumeBarWidth(812), 40);
}

// Only the last extension of the source is dropped ("holiday.clip.mp4" becomes "holiday.clip"),
// and a name without one is used whole. A folder without a trailing separator gets "/", and one
// that ends in a separator, forward or back, keeps it without doubling. The stamp is "(yyyy-MM-dd
// HH.mm.ss)" and the suffix is upper case.
TEST(PreviewMath, SnapshotNames) {
  const QDateTime at(QDate(2024, 3, 7), QTime(9, 5, 2));
  EXPECT_EQ(SnapshotName("/pics", "/videos/holiday.clip.mp4", at, true),
            "/pics/holiday.clip(2024-03-07 09.05.02).JPG");
  EXPECT_EQ(SnapshotName("/pics/", "/v/a b.avi", at, false), "/pics/a b(2024-03-07 09.05.02).BMP");
  EXPECT_EQ(SnapshotName("C:\\pics\\", "noext", at, true), "C:\\pics\\noext(2024-03-07 09.05.02).JPG");
}

// The clips are made once per suite. clip.mp4 is 4 s at 320x240 with H.264 and AAC, and -g 10 puts
// a keyframe every 10 frames. other.avi is 2 s, 318 wide, mpeg4 and silent. other.avi is only made
// if clip.mp4 succeeded, so clipError_ holds the first failure, and every test's SetUp fails on
// it.
class PreviewPresenterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir_ = new TestDir;
    TestClipRecipe r;
    r.width = 320;
    r.height = 240;
    r.seconds = 4;
    r.sampleRate = 22050;
    r.videoCodec = "libx264";
    r.audioCodec = "aac";
    r.extraOptions = " -g 10";
    clipError_ = MakeTestClip(dir_->file("clip.mp4"), r);
    r.seconds = 2;
    r.width = 318;
    r.withAudio = false;
    r.videoCodec = "mpeg4";
    r.audioCodec.clear();
    if (clipError_.isEmpty()) clipError_ = MakeTestClip(dir_->file("other.avi"), r);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // ini_ lives in the per-test work_ folder, so each test starts from fresh settings. The list
  // gets both clips with the first selected before the presenter is built. FormCreate runs last,
  // after the signal hookups, so the view already holds an initial controls state and snapshot
  // format when a test begins.
  void SetUp() override {
    ASSERT_TRUE(clipError_.isEmpty()) << clipError_.toStdString();
    ResetEffects();
    ini_ = work_.file("Setup.ini");
    files_.AddFiles({dir_->file("clip.mp4"), dir_->file("other.avi")});
    ASSERT_EQ(files_.Count(), 2);
    files_.Select(0);
    // Tests later change settings through their own SettingsStore on the same ini_, and the
    // presenter picks them up (see the format and snapshot tests).
    presenter_ = std::make_unique<PreviewPresenter>(controller_, &sink_, view_, files_, SettingsStore(ini_));
    // What the panel does with the adapter's signals.
    QObject::connect(&controller_, &PlayerController::fileOpened, &context_,
                     [this](qint64 d) { presenter_->PlayerFileOpened(d); });
    QObject::connect(&controller_, &PlayerController::positionChanged, &context_,
                     [this](qint64 t) { presenter_->PlayerPosition(t); });
    // Each state is appended to states_ before the presenter sees it, so tests can count and
    // search the full history of states.
    QObject::connect(&controller_, &PlayerController::stateChanged, &context_, [this](TPlayState s) {
      states_.push_back(s);
      presenter_->PlayerState(s);
    });
    presenter_->FormCreate();
  }
  // Stops the player and waits for it before the fixture's members are destroyed.
  void TearDown() override { controller_.StopAndWait(); }

  // The search starts at index from, so a state reached before the caller's action does not
  // satisfy the wait.
  bool WaitState(TPlayState s, size_t from = 0) {
    return RunEventsUntil(
        [&] { return std::find(states_.begin() + long(from), states_.end(), s) != states_.end(); });
  }
  // Waits for a new psPlay after the click and for at least one presented frame. The sink's count
  // never resets, so on a second call in a test only the psPlay wait matters.
  bool PlayAndWait() {
    const size_t from = states_.size();
    presenter_->Play_ButtonClick();
    return WaitState(TPlayState::psPlay, from) && RunEventsUntil([&] { return sink_.Count() > 0; });
  }

  static TestDir* dir_;
  static QString clipError_;
  TestDir work_;
  QString ini_;
  TFFDecoder decoder_;
  FileList files_{decoder_};
  LayerList layers_;
  RecordingPreviewView view_;
  NullSink sink_;
  std::vector<TPlayState> states_;
  // controller_ is built from player_ and layers_, and members are constructed in declaration
  // order, so both are declared before it. For the same reason decoder_ comes before files_.
  TFFPlayer player_;
  PlayerController controller_{player_, &layers_};
  QObject context_;
  std::unique_ptr<PreviewPresenter> presenter_;
};
TestDir* PreviewPresenterTest::dir_ = nullptr;
QString PreviewPresenterTest::clipError_;

// The default settings give JPEG (true) as the snapshot format. The knob starts at the track's
// left end, 445, and the volume knob at 812, which is volume 240. Changing the setting and calling
// FormCreate again makes the presenter read the format afresh.
TEST_F(PreviewPresenterTest, StartsWithTheSnapshotFormatOfTheSettingsAndNothingPlaying) {
  ASSERT_FALSE(view_.formats.empty());
  EXPECT_TRUE(view_.formats.back());
  const PreviewControls& c = view_.last();
  EXPECT_FALSE(c.Display);
  EXPECT_FALSE(c.Pause_Button.Visible);
  EXPECT_EQ(c.JD_Left, 445);
  EXPECT_EQ(c.AUDIO_Left, 812);
  SettingsStore(ini_).SetSnap("BMP");
  presenter_->FormCreate();
  EXPECT_FALSE(view_.formats.back());
}

// The duration may be off by at most 0.1 s from the clip's 4 s. The volume 240 comes from the
// volume knob's starting place at 812. The slider must get more than 50 pixels along within 5 s of
// playing.
TEST_F(PreviewPresenterTest, PlayShowsThePictureAndTheSliderFollows) {
  ASSERT_TRUE(PlayAndWait());
  const PreviewControls& c = view_.last();
  EXPECT_TRUE(c.Display);
  EXPECT_TRUE(c.Pause_Button.Visible);
  EXPECT_FALSE(c.Play_Button.Visible);
  EXPECT_TRUE(c.Stop_Button.Enabled);
  EXPECT_TRUE(c.snap_button.Enabled);
  EXPECT_EQ(player_.FileName(), dir_->file("clip.mp4"));
  EXPECT_EQ(player_.AudioVolume(), 240);
  EXPECT_NEAR(double(presenter_->DurationUs()), 4e6, 1e5);
  ASSERT_TRUE(RunEventsUntil([&] { return view_.last().JD_Left > 445 + 50; }, 5000));
  EXPECT_LE(view_.last().JD_Left, 815);
  // Pressing play again resumes the same file instead of opening it again.
  presenter_->Pause_ButtonClick();
  ASSERT_TRUE(WaitState(TPlayState::psPause));
  EXPECT_TRUE(view_.last().Play_Button.Visible);
  EXPECT_FALSE(view_.last().Pause_Button.Visible);
  const size_t from = states_.size();
  presenter_->Play_ButtonClick();
  ASSERT_TRUE(WaitState(TPlayState::psResume, from));
  EXPECT_EQ(std::count(states_.begin(), states_.end(), TPlayState::psPlay), 1);
  // Stop hides the picture and puts the slider back.
  presenter_->Stop_ButtonClick();
  ASSERT_TRUE(WaitState(TPlayState::psStop));
  EXPECT_FALSE(view_.last().Display);
  EXPECT_EQ(view_.last().JD_Left, 445);
  EXPECT_FALSE(view_.last().Stop_Button.Enabled);
  EXPECT_FALSE(view_.last().snap_button.Enabled);
  EXPECT_TRUE(view_.last().Play_Button.Visible && view_.last().Play_Button.Enabled);
}

// Selecting another entry and pressing play opens that file anew, so psPlay occurs twice. The
// second presenter shares the controller and view but is given an empty list. The player is
// stopped first, so IsOpen afterwards shows that this presenter's play opened nothing.
TEST_F(PreviewPresenterTest, PlayWithoutASelectionDoesNothingAndAnotherEntryReopens) {
  files_.Select(1);
  ASSERT_TRUE(PlayAndWait());
  EXPECT_EQ(player_.FileName(), dir_->file("other.avi"));
  files_.Select(0);
  ASSERT_TRUE(PlayAndWait());
  EXPECT_EQ(player_.FileName(), dir_->file("clip.mp4"));
  EXPECT_EQ(std::count(states_.begin(), states_.end(), TPlayState::psPlay), 2);
  FileList empty{decoder_};
  PreviewPresenter alone(controller_, &sink_, view_, empty, SettingsStore(ini_));
  player_.Stop(true);
  alone.Play_ButtonClick();
  EXPECT_FALSE(player_.IsOpen());
}

// Moves are measured from the x given at press. Pressing at 1000 and moving by 630 - start
// therefore puts the knob exactly at 630. The seek happens during the drag: the sink's newest
// frame must come within 0.15 s of SliderTime(630, duration).
TEST_F(PreviewPresenterTest, DraggingAPlayingFilePausesSeeksAndResumesOnRelease) {
  ASSERT_TRUE(PlayAndWait());
  const int64_t duration = presenter_->DurationUs();
  presenter_->JD_ButtonMouseDown(1000);
  EXPECT_TRUE(presenter_->Dragging());
  const int start = view_.last().JD_Left;
  presenter_->JD_ButtonMouseMove(1000 + (630 - start));
  EXPECT_EQ(view_.last().JD_Left, 630);
  EXPECT_TRUE(player_.Paused());
  // Positions reported while dragging leave the knob alone.
  presenter_->PlayerPosition(0);
  EXPECT_EQ(view_.last().JD_Left, 630);
  const int64_t target = SliderTime(630, duration);
  ASSERT_TRUE(RunEventsUntil([&] { return std::llabs(sink_.Last() - target) < 150000; }, 5000))
      << sink_.Last() << " vs " << target;
  // Beyond the track's end the knob stays where it was.
  presenter_->JD_ButtonMouseMove(5000);
  EXPECT_EQ(view_.last().JD_Left, 630);
  presenter_->JD_ButtonMouseUp();
  EXPECT_FALSE(presenter_->Dragging());
  EXPECT_FALSE(player_.Paused());

  // A paused file stays paused through a drag.
  presenter_->Pause_ButtonClick();
  ASSERT_TRUE(player_.Paused());
  // Whether this move is accepted or rejected, the release must not resume a file that was paused
  // before the press.
  presenter_->JD_ButtonMouseDown(0);
  presenter_->JD_ButtonMouseMove(-100);
  presenter_->JD_ButtonMouseUp();
  EXPECT_TRUE(player_.Paused());
}

// With nothing open, the knob follows the drag (445 + 100 = 545) and snaps back to 445 on release.
TEST_F(PreviewPresenterTest, ReleasingWithoutAnOpenFilePutsTheKnobBack) {
  presenter_->JD_ButtonMouseDown(0);
  presenter_->JD_ButtonMouseMove(100);
  EXPECT_EQ(view_.last().JD_Left, 545);
  presenter_->JD_ButtonMouseUp();
  EXPECT_EQ(view_.last().JD_Left, 445);
  // A move without a press changes nothing.
  presenter_->JD_ButtonMouseMove(300);
  EXPECT_EQ(view_.last().JD_Left, 445);
}

// The volume knob starts at 812. The press at 500 sets the reference x, and a move of 40 pixels
// left brings the knob to 772, which is volume 0.
TEST_F(PreviewPresenterTest, VolumeSliderRangeAndItsReturnWhenTheListIsEmpty) {
  ASSERT_TRUE(PlayAndWait());
  presenter_->AUDIO_JDMouseDown(500);
  presenter_->AUDIO_JDMouseMove(500 - 40);  // to the left end
  EXPECT_EQ(view_.last().AUDIO_Left, 772);
  EXPECT_EQ(player_.AudioVolume(), 0);
  // The rejected move still shifts the reference x to 450. The move at 478 therefore counts as +28
  // from 772, giving 800 and volume 28 x 6 = 168.
  presenter_->AUDIO_JDMouseMove(500 - 50);  // past it: stays
  EXPECT_EQ(view_.last().AUDIO_Left, 772);
  presenter_->AUDIO_JDMouseMove(500 - 22);  // 772 + 18... relative to the last pointer x
  EXPECT_EQ(view_.last().AUDIO_Left, 800);
  EXPECT_EQ(player_.AudioVolume(), 168);
  presenter_->AUDIO_JDMouseMove(500 - 10);
  EXPECT_EQ(view_.last().AUDIO_Left, 812);
  EXPECT_EQ(player_.AudioVolume(), 240);
  // 480 is 10 pixels left of 490, so the knob goes to 802 and the volume to 30 x 6 = 180. That
  // volume is checked later on the next file.
  presenter_->AUDIO_JDMouseMove(500 - 20);
  presenter_->AUDIO_JDMouseUp();
  EXPECT_EQ(view_.last().AUDIO_Left, 802);  // entries listed: stays
  // The volume goes to the next file opened.
  files_.Select(1);
  ASSERT_TRUE(PlayAndWait());
  EXPECT_EQ(player_.AudioVolume(), 180);

  // With the list emptied, the release puts the knob back at 812 and restores volume 240, whatever
  // the drag did.
  files_.Clear();
  presenter_->AUDIO_JDMouseDown(0);
  presenter_->AUDIO_JDMouseMove(-20);
  presenter_->AUDIO_JDMouseUp();
  EXPECT_EQ(view_.last().AUDIO_Left, 812);
  EXPECT_EQ(player_.AudioVolume(), 240);
}

// SOUND mutes and Mute unmutes, and both the view's flag and the player follow. Once the list is
// empty, SOUND changes neither.
TEST_F(PreviewPresenterTest, MuteTogglesOnlyWithEntries) {
  presenter_->SOUND_buttonClick();
  EXPECT_TRUE(view_.last().Muted);
  EXPECT_TRUE(player_.Mute());
  presenter_->Mute_buttonClick();
  EXPECT_FALSE(view_.last().Muted);
  EXPECT_FALSE(player_.Mute());
  files_.Clear();
  presenter_->SOUND_buttonClick();
  EXPECT_FALSE(view_.last().Muted);
  EXPECT_FALSE(player_.Mute());
}

// Only the first pair is varied between the two calls: turning its first value to false is enough
// to disable Play. Display stays hidden either way.
TEST_F(PreviewPresenterTest, TheListsOwnStateReachesThePanel) {
  presenter_->ApplyListState({true, true}, {false, false}, {false, true}, {false, false});
  EXPECT_TRUE(view_.last().Play_Button.Enabled);
  EXPECT_FALSE(view_.last().Display);
  presenter_->ApplyListState({false, true}, {false, false}, {false, true}, {false, false});
  EXPECT_FALSE(view_.last().Play_Button.Enabled);
}

// The magenta rectangle is loaded as a layer into the controller's layers_. Snapshots must contain
// it, at scale 1.0 because they are saved at the clip's own 320x240, not at the display's size.
TEST_F(PreviewPresenterTest, SnapshotsCarryTheWatermarkInTheChosenFormat) {
  QString error;
  ASSERT_TRUE(LoadMagentaRectangle(layers_, &error)) << error.toStdString();
  const QString pictures = work_.file("pictures");
  ASSERT_TRUE(QDir().mkpath(pictures));
  SettingsStore settings(ini_);
  settings.SetSnapDIR(pictures);
  // Nothing on screen yet: nothing saved, nothing said.
  EXPECT_TRUE(presenter_->snap_buttonClick().isEmpty());
  EXPECT_TRUE(view_.messages.isEmpty());

  // Pausing and then waiting for a frame gives a still picture, so the BMP comparison below is
  // made against the frame that was actually captured.
  ASSERT_TRUE(PlayAndWait());
  presenter_->Pause_ButtonClick();
  ASSERT_TRUE(RunEventsUntil([&] { return !player_.CurrentFrame().isNull(); }));
  struct Case {
    bool jpeg;
    const char* suffix;
  } cases[] = {{true, ".JPG"}, {false, ".BMP"}};
  // Each menu choice updates the view's format flag and writes "JPEG" or "BMP" into the settings.
  // With tips on by default, each save raises the tip count by exactly one.
  for (const Case& c : cases) {
    if (c.jpeg)
      presenter_->JPEGClick();
    else
      presenter_->BMPClick();
    EXPECT_EQ(view_.formats.back(), c.jpeg);
    EXPECT_EQ(settings.Snap(), c.jpeg ? "JPEG" : "BMP");
    const int tips = view_.tips;
    const QString file = presenter_->snap_buttonClick();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.startsWith(pictures + "/clip(")) << file.toStdString();
    EXPECT_TRUE(file.endsWith(c.suffix)) << file.toStdString();
    EXPECT_EQ(view_.tips, tips + 1);
    QImage saved(file, c.jpeg ? "JPG" : "BMP");
    ASSERT_FALSE(saved.isNull()) << file.toStdString();
    EXPECT_EQ(saved.size(), QSize(320, 240));
    QString why;
    EXPECT_TRUE(HasMagentaRectangle(saved, 1.0, &why)) << why.toStdString();
    if (!c.jpeg) {
      // BMP keeps the exact pixels of the frame on screen.
      const QImage frame = player_.CurrentFrame().convertToFormat(QImage::Format_RGB888);
      EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB888), frame);
    }
  }
  // Two snapshots within the same second share a name: the second replaces the first.
  const QDateTime second = QDateTime::currentDateTime();
  presenter_->SetClock([second] { return second; });
  const QString first = presenter_->snap_buttonClick();
  presenter_->JD_ButtonMouseDown(0);
  presenter_->JD_ButtonMouseMove(200);
  presenter_->JD_ButtonMouseUp();
  const int64_t target = SliderTime(view_.last().JD_Left, presenter_->DurationUs());
  ASSERT_TRUE(RunEventsUntil([&] { return std::llabs(sink_.Last() - target) < 150000; }, 5000));
  const QImage later = player_.CurrentFrame().convertToFormat(QImage::Format_RGB888);
  const QString again = presenter_->snap_buttonClick();
  EXPECT_EQ(again, first);
  EXPECT_EQ(QImage(again, "BMP").convertToFormat(QImage::Format_RGB888), later);
  EXPECT_EQ(QDir(pictures).entryList(QDir::Files).filter(second.toString("HH.mm.ss") + ").BMP").size(), 1);
  // With the tip switched off, snapshots are saved silently.
  settings.SetSnapTips(false);
  const int tips = view_.tips;
  EXPECT_FALSE(presenter_->snap_buttonClick().isEmpty());
  EXPECT_EQ(view_.tips, tips);
}

// With "gone" missing, SnapFolder returns some other folder. After a cancelled browse, the stored
// SnapDIR equals the folder the browser started at, so that fallback folder has been written to
// the settings. A folder chosen in the browser is stored, and opening the output folder opens it.
TEST_F(PreviewPresenterTest, SnapshotFolderRulesAndTheMenu) {
  SettingsStore settings(ini_);
  // A folder that does not exist falls back to the default.
  settings.SetSnapDIR(work_.file("gone"));
  EXPECT_NE(presenter_->SnapFolder(), work_.file("gone"));
  // "Select output folder": the browser opens at the folder in use; cancelling keeps it.
  view_.chooseAnswer.clear();
  presenter_->SelectOutputFolderClick();
  ASSERT_EQ(view_.chooseStarts.size(), 1);
  EXPECT_EQ(view_.chooseStarts[0], presenter_->SnapFolder());
  EXPECT_EQ(QDir::fromNativeSeparators(settings.SnapDIR()), view_.chooseStarts[0]);
  const QString chosen = work_.file("chosen");
  ASSERT_TRUE(QDir().mkpath(chosen));
  view_.chooseAnswer = chosen;
  presenter_->SelectOutputFolderClick();
  EXPECT_EQ(QDir::fromNativeSeparators(settings.SnapDIR()), chosen);
  presenter_->OpenOutputFolderClick();
  EXPECT_EQ(view_.opened, QStringList{chosen});
  // A folder that cannot take the picture (the kernel's, not even root may write there).
  if (QFileInfo(QStringLiteral("/proc")).isDir()) {
    settings.SetSnapDIR(QStringLiteral("/proc"));
    ASSERT_TRUE(PlayAndWait());
    ASSERT_TRUE(RunEventsUntil([&] { return !player_.CurrentFrame().isNull(); }));
    EXPECT_TRUE(presenter_->snap_buttonClick().isEmpty());
    EXPECT_EQ(view_.messages, QStringList{"Error, picture has not been saved."});
    EXPECT_EQ(view_.tips, 0);
  }
}

}  // namespace
