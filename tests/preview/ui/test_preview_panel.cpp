// The preview panel as the user handles it, offscreen, with the real player: play shows the
// watermarked picture in Display, the knob is dragged with the mouse, the volume and mute, the
// snapshot button with its tip window and the snapshot menu. Writes the panel's screenshot while
// it plays.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "app/core/SettingsStore.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "effects/Effects.h"
#include "filelist/FileList.h"
#include "layers/LayerList.h"
#include "media/FFDecoder.h"
#include "preview/PreviewFixture.h"
#include "preview/PreviewMath.h"
#include "preview/ui/PreviewPanel.h"
#include "preview/ui/TForm15.h"
#include "preview/ui/VideoDisplay.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Pumps the Qt event loop in 5 ms slices until the predicate holds or ms milliseconds pass, then
// returns the predicate's last value.
template <class Pred>
bool RunEventsUntil(Pred done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// SW_SCREENSHOT_DIR wins when it is set. Otherwise screenshots go to ../screenshots next to the
// test binary. The folder is created here, and the test's save() call reports whether writing into
// it worked.
QString ScreenshotDir() {
  const QString dir = qEnvironmentVariableIsSet("SW_SCREENSHOT_DIR")
                          ? qEnvironmentVariable("SW_SCREENSHOT_DIR")
                          : QCoreApplication::applicationDirPath() + "/../screenshots";
  QDir().mkpath(dir);
  return dir;
}

// Fails first if the button is hidden or disabled, since a user could not press it then. A failed
// ASSERT returns only from this helper, so the calling test goes on and fails at its next check.
void Click(TGlyphButton* b) {
  ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// The clip is 6 s at 320x240 with audio and a keyframe every 25 frames. SetUp points the snapshot
// folder at a fresh pictures folder, loads the magenta watermark, and lists the one clip. It then
// tells the panel what the main window would say with an entry selected. Finally it waits until
// the panel is exposed, so clicks and grabs reach real widgets.
class PreviewPanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UiTestApp();
    dir_ = new TestDir;
    TestClipRecipe r;
    r.width = 320;
    r.height = 240;
    r.seconds = 6;
    r.sampleRate = 22050;
    r.videoCodec = "libx264";
    r.audioCodec = "aac";
    r.extraOptions = " -g 25";
    error_ = MakeTestClip(dir_->file("holiday.mp4"), r);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(error_.isEmpty()) << error_.toStdString();
    ResetEffects();
    settings_ = SettingsStore(work_.file("Setup.ini"));
    pictures_ = work_.file("pictures");
    QDir().mkpath(pictures_);
    settings_.SetSnapDIR(pictures_);
    QString error;
    ASSERT_TRUE(LoadMagentaRectangle(layers_, &error)) << error.toStdString();
    files_.AddFiles({dir_->file("holiday.mp4")});
    ASSERT_EQ(files_.Count(), 1);
    panel_ = std::make_unique<PreviewPanel>(controller_, files_, settings_);
    // What the main window's list says with an entry selected.
    MainState listed;
    listed.Play_Button = {true, true};
    panel_->ApplyMainState(listed);
    panel_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
  }
  void TearDown() override { panel_.reset(); }

  // More than two painted frames means Display shows a decoded picture, not just the widget's
  // first paint.
  bool PlayAndShow() {
    Click(panel_->Play_Button);
    return RunEventsUntil(
        [&] { return panel_->Display->isVisible() && panel_->Display->FramesPainted() > 2; });
  }

  static TestDir* dir_;
  static QString error_;
  TestDir work_;
  // Default-built here and replaced in SetUp with a store on the per-test Setup.ini.
  SettingsStore settings_;
  QString pictures_;
  TFFDecoder decoder_;
  FileList files_{decoder_};
  LayerList layers_;
  TFFPlayer player_;
  PlayerController controller_{player_, &layers_};
  std::unique_ptr<PreviewPanel> panel_;
};
TestDir* PreviewPanelTest::dir_ = nullptr;
QString PreviewPanelTest::error_;

// PositionX and VolumeX turn the presenter's left positions into the widgets' x. The knobs must
// start at the track's left end, 445, and at volume 240, which is left 812.
TEST_F(PreviewPanelTest, StartsHiddenWithOnlyWhatCanBeUsed) {
  EXPECT_TRUE(panel_->Play_Button->isEnabled());
  // An emptied list disables play again.
  panel_->ApplyMainState(MainState{});
  EXPECT_FALSE(panel_->Play_Button->isEnabled());
  EXPECT_FALSE(panel_->Display->isVisible());
  EXPECT_FALSE(panel_->Pause_Button->isVisible());
  EXPECT_FALSE(panel_->Stop_Button->isEnabled());
  EXPECT_FALSE(panel_->snap_button->isEnabled());
  EXPECT_TRUE(panel_->snot_button->isEnabled());
  EXPECT_TRUE(panel_->JPEG1->isChecked());
  EXPECT_FALSE(panel_->BMP1->isChecked());
  EXPECT_EQ(panel_->JD_Button->x(), PreviewPanel::PositionX(445));
  EXPECT_EQ(panel_->AUDIO_JD->x(), PreviewPanel::VolumeX(812));
  // Painted controls carry names a screen reader can say.
  for (QWidget* w : std::initializer_list<QWidget*>{
           panel_->Play_Button, panel_->Pause_Button, panel_->Stop_Button, panel_->JD_Button,
           panel_->AUDIO_JD, panel_->snap_button, panel_->snot_button, panel_->SOUND_button,
           panel_->Mute_button, panel_->Display})
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
}

// PictureRect places the 4:3 picture inside Display. The rectangle check is scaled by the
// picture's height over 240 so it matches the scaled image. The played bar must reach from
// PositionX(446) to the knob, so it mirrors BarWidth in widget pixels.
TEST_F(PreviewPanelTest, PlayShowsTheWatermarkedPictureAndTheKnobFollows) {
  ASSERT_TRUE(PlayAndShow());
  EXPECT_TRUE(panel_->Pause_Button->isVisible());
  EXPECT_FALSE(panel_->Play_Button->isVisible());
  EXPECT_TRUE(panel_->Stop_Button->isEnabled());
  EXPECT_TRUE(panel_->snap_button->isEnabled());
  // What is on screen: the picture scaled into Display with the rectangle in it.
  const QImage screen = panel_->Display->grab().toImage();
  const QRect r = VideoDisplay::PictureRect(panel_->Display->size(), QSize(320, 240), 320.0 / 240.0, {});
  ASSERT_FALSE(r.isEmpty());
  const QImage picture = screen.copy(r);
  QString why;
  EXPECT_TRUE(HasMagentaRectangle(picture, double(r.height()) / 240.0, &why)) << why.toStdString();
  const int startX = panel_->JD_Button->x();
  ASSERT_TRUE(RunEventsUntil([&] { return panel_->JD_Button->x() > startX + 40; }, 6000));
  EXPECT_EQ(panel_->JD_WIDTH->width(), panel_->JD_Button->x() - PreviewPanel::PositionX(446));
  // The screenshot of the preview playing.
  EXPECT_TRUE(panel_->grab().toImage().save(ScreenshotDir() + "/preview_playing.png"));
  Click(panel_->Stop_Button);
  ASSERT_TRUE(RunEventsUntil([&] { return !panel_->Display->isVisible(); }));
  EXPECT_EQ(panel_->JD_Button->x(), PreviewPanel::PositionX(445));
  EXPECT_TRUE(panel_->Play_Button->isVisible());
  EXPECT_FALSE(panel_->snap_button->isEnabled());
}

// The mouse positions are local to the knob. Because the knob moves under the pointer after the
// first move, the same local point again means another 60 pixels, so the knob ends at from + 120.
// The shown picture must come within 0.1 s of that place while paused. After release it must run
// more than 0.2 s past it.
TEST_F(PreviewPanelTest, DraggingTheKnobSeeksAndReleasingResumes) {
  ASSERT_TRUE(PlayAndShow());
  const int from = panel_->Presenter().Controls().JD_Left;
  QPoint at = panel_->JD_Button->rect().center();
  QTest::mousePress(panel_->JD_Button, Qt::LeftButton, {}, at);
  EXPECT_TRUE(panel_->Presenter().Dragging());
  // Two moves of 60 pixels; the knob follows the pointer, so the second is again at its centre + 60.
  QTest::mouseMove(panel_->JD_Button, at + QPoint(60, 0));
  EXPECT_EQ(panel_->Presenter().Controls().JD_Left, from + 60);
  QTest::mouseMove(panel_->JD_Button, at + QPoint(60, 0));
  const int left = panel_->Presenter().Controls().JD_Left;
  EXPECT_EQ(left, from + 120);
  EXPECT_EQ(panel_->JD_Button->x(), PreviewPanel::PositionX(left));
  EXPECT_TRUE(player_.Paused());
  const int64_t target = PreviewMath::SliderTime(left, panel_->Presenter().DurationUs());
  ASSERT_TRUE(RunEventsUntil([&] { return std::llabs(panel_->Display->PictureTimeUs() - target) < 100000; }))
      << panel_->Display->PictureTimeUs() << " vs " << target;
  QTest::mouseRelease(panel_->JD_Button, Qt::LeftButton, {}, panel_->JD_Button->rect().center());
  EXPECT_FALSE(panel_->Presenter().Dragging());
  EXPECT_FALSE(player_.Paused());
  ASSERT_TRUE(RunEventsUntil([&] { return panel_->Display->PictureTimeUs() > target + 200000; }, 5000));
}

// Dragging 25 pixels left from 812 gives 787, a volume of (787 - 772) x 6 = 90 and a bar of 15
// pixels. Muting hides the volume knob and bar, and unmuting shows them again.
TEST_F(PreviewPanelTest, VolumeKnobAndMute) {
  ASSERT_TRUE(PlayAndShow());
  const QPoint at = panel_->AUDIO_JD->rect().center();
  QTest::mousePress(panel_->AUDIO_JD, Qt::LeftButton, {}, at);
  QTest::mouseMove(panel_->AUDIO_JD, at - QPoint(25, 0));
  QTest::mouseRelease(panel_->AUDIO_JD, Qt::LeftButton, {}, panel_->AUDIO_JD->rect().center());
  EXPECT_EQ(panel_->Presenter().Controls().AUDIO_Left, 787);
  EXPECT_EQ(player_.AudioVolume(), 90);
  EXPECT_EQ(panel_->AUDIO_JD->x(), PreviewPanel::VolumeX(787));
  EXPECT_EQ(panel_->AUDIO_WIDTH->width(), 15);

  Click(panel_->SOUND_button);
  EXPECT_TRUE(player_.Mute());
  EXPECT_FALSE(panel_->SOUND_button->isVisible());
  EXPECT_TRUE(panel_->Mute_button->isVisible());
  EXPECT_FALSE(panel_->AUDIO_JD->isVisible());
  EXPECT_FALSE(panel_->AUDIO_WIDTH->isVisible());
  Click(panel_->Mute_button);
  EXPECT_FALSE(player_.Mute());
  EXPECT_TRUE(panel_->AUDIO_JD->isVisible());
}

// AnswerNextModal handles the tip window that the snapshot click opens as a modal. Unticking its
// check box writes SnapTips off at once, as the settings check after the click shows. The saved
// name arrives through snapshotSaved.
TEST_F(PreviewPanelTest, SnapshotWithItsTipAndTheMenu) {
  ASSERT_TRUE(PlayAndShow());
  Click(panel_->Pause_Button);
  ASSERT_TRUE(RunEventsUntil([&] { return panel_->Play_Button->isVisible(); }));
  QString saved;
  QObject::connect(panel_.get(), &PreviewPanel::snapshotSaved, [&](const QString& f) { saved = f; });
  // The tip window: its texts, and its check box switched off, which it writes at once.
  bool tipSeen = false;
  AnswerNextModal([&](QWidget* w) {
    auto* tip = qobject_cast<TForm15*>(w);
    ASSERT_NE(tip, nullptr);
    tipSeen = true;
    EXPECT_EQ(tip->windowTitle(), "Tips");
    EXPECT_EQ(tip->size(), QSize(278, 128));
    EXPECT_EQ(tip->Label1->text(), "Successful!");
    EXPECT_TRUE(tip->CheckBox1->isChecked());
    QTest::mouseClick(tip->CheckBox1, Qt::LeftButton);
    QTest::mouseClick(tip->Button1, Qt::LeftButton, {}, tip->Button1->rect().center());
  });
  Click(panel_->snap_button);
  EXPECT_TRUE(tipSeen);
  EXPECT_FALSE(settings_.SnapTips());
  ASSERT_FALSE(saved.isEmpty());
  EXPECT_TRUE(saved.startsWith(pictures_ + "/holiday(")) << saved.toStdString();
  EXPECT_TRUE(saved.endsWith(".JPG"));
  QString why;
  const QImage jpeg(saved);
  ASSERT_EQ(jpeg.size(), QSize(320, 240));
  EXPECT_TRUE(HasMagentaRectangle(jpeg, 1.0, &why)) << why.toStdString();

  // The arrow opens the menu just below its left edge; "BMP" switches the format.
  Click(panel_->snot_button);
  ASSERT_TRUE(RunEventsUntil([&] { return panel_->snap_menu->isVisible(); }, 2000));
  EXPECT_EQ(panel_->snap_menu->pos(), panel_->snot_button->mapToGlobal(QPoint(0, 28)));
  panel_->snap_menu->hide();
  panel_->BMP1->trigger();
  EXPECT_TRUE(panel_->BMP1->isChecked());
  EXPECT_FALSE(panel_->JPEG1->isChecked());
  EXPECT_EQ(settings_.Snap(), "BMP");
  // Now silent (the tip is off) and a BMP.
  saved.clear();
  Click(panel_->snap_button);
  ASSERT_TRUE(saved.endsWith(".BMP")) << saved.toStdString();
  EXPECT_TRUE(HasMagentaRectangle(QImage(saved), 1.0, &why)) << why.toStdString();
}

}  // namespace
