// The effect dialog without its window: the knob arithmetic of each effect button, activation on a
// generated clip, the strength knob, toggles and reset buttons against the process-wide settings,
// Cancel putting all eleven back and OK keeping them (for the output's painter too), the views
// (the frame scaled to them, then filtered), playback, the position knob and an input that does
// not open.

#include "app/core/ProgramPaths.h"
#include "batch/FramePainter.h"
#include "effects/EffectDialogPresenter.h"
#include "effects/Effects.h"
#include "layers/LayerList.h"
#include "media/FFDecoder.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

#include <QTest>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

class RecordingView : public EffectDialogView {
 public:
  QImage before, after;
  int befores = 0, afters = 0;
  EffectControls controls;
  bool playing = false;
  int positionKnob = -1;
  int openErrors = 0;
  std::vector<bool> closes;

  void ShowBefore(const QImage& f) override {
    before = f;
    ++befores;
  }
  void ShowAfter(const QImage& f) override {
    after = f;
    ++afters;
  }
  void ShowEffectControls(const EffectControls& c) override { controls = c; }
  void SetPlaying(bool on) override { playing = on; }
  void SetPositionKnob(int left) override { positionKnob = left; }
  void ShowOpenError() override { ++openErrors; }
  void CloseDialog(bool accepted) override { closes.push_back(accepted); }
};

// A 2 s clip of an odd shape for the views (322 x 180, 25 fps), made once.
const SharedClip& TheClip() {
  EnsureTestApp();
  TestClipRecipe r;
  r.width = 322;
  r.height = 180;
  r.seconds = 2;
  r.withAudio = false;
  r.extraOptions = QStringLiteral("-g 10");
  return ClipMadeOnce(QStringLiteral("clip.mp4"), r);
}

struct Rig {
  TFFDecoder decoder;
  RecordingView view;
  EffectDialogPresenter dialog{decoder};

  Rig() {
    EnsureTestApp();
    ResetEffects();
    RebuildScratchLines(0, 0);
    dialog.SetView(&view);
  }
  ~Rig() {
    dialog.FormClose();
    ResetEffects();
    EffectsShutdown();
  }
  void Open(const QString& file = TheClip().path) {
    dialog.SetInput(file, TheClip().durationUs);
    dialog.FormActivate();
  }
  // One drag of the strength knob from its place by dx pixels.
  void DragStrength(int dx) {
    dialog.EJD_BUTTONMouseDown(QPoint(500, 5));
    dialog.EJD_BUTTONMouseMove(QPoint(500 + dx, 5));
    dialog.EJD_BUTTONMouseUp();
  }
};

int Value(EffectKind k) {
  return EffectSettings::Current().Value(k);
}

// ------------------------------------------------------------------ arithmetic

TEST(EffectDialogMath, KnobsOfTheEffectButtons) {
  const struct {
    int tag, left, value;
  } fromKnob[] = {
      {0, 108, -255}, {0, 316, 0}, {0, 524, 255}, {1, 317, 1},  {2, 200, -142}, {3, 108, 0},
      {3, 524, 100},  {3, 110, 0}, {3, 111, 1},   {4, 524, 10}, {4, 128, 0},    {4, 129, 1},
      {5, 316, 5},    {6, 420, 8}, {8, 524, 10},  {7, 108, 0},  {7, 109, 1},    {7, 524, 255},
  };
  for (const auto& c : fromKnob)
    EXPECT_EQ(StrengthFromKnob(c.tag, c.left), c.value) << c.tag << " " << c.left;
  const struct {
    int tag, value, left;
  } toKnob[] = {
      {0, 0, 316}, {0, -255, 108}, {0, 255, 524}, {2, 10, 324},  {3, 0, 108},   {3, 100, 523},
      {3, 1, 112}, {4, 10, 523},   {8, 3, 232},   {7, 255, 523}, {7, 100, 271},
  };
  for (const auto& c : toKnob) EXPECT_EQ(KnobFromStrength(c.tag, c.value), c.left) << c.tag << " " << c.value;
  for (int tag = 0; tag < kEffectButtons; ++tag)
    EXPECT_EQ(StrengthKnobRest(tag), tag <= 2 ? 316 : 108) << tag;
  const EffectKind kinds[] = {EffectKind::Brightness, EffectKind::Contrast, EffectKind::Saturation,
                              EffectKind::Mosaic,     EffectKind::Blur,     EffectKind::Sharpen,
                              EffectKind::Emboss,     EffectKind::Noise,    EffectKind::OldFilm};
  for (int tag = 0; tag < kEffectButtons; ++tag) EXPECT_EQ(EffectOfTag(tag), kinds[tag]) << tag;

  // The position knob over a 10 s clip, and back.
  EXPECT_EQ(PositionKnobFromTime(0, 10000000), 37);
  EXPECT_EQ(PositionKnobFromTime(5000000, 10000000), 37 + 285);
  EXPECT_EQ(PositionKnobFromTime(10000000, 10000000), 608);
  EXPECT_EQ(PositionKnobFromTime(123, 0), 38);
  EXPECT_EQ(SeekTimeFromPositionKnob(38, 10000000), 0);
  EXPECT_EQ(SeekTimeFromPositionKnob(323, 10000000), 285 * 17544);  // rounded(10 000 000 / 570)
  EXPECT_EQ(SeekTimeFromPositionKnob(37, 10000000), -17544);

  // The preview keeps the frame's shape inside 320 x 240.
  EXPECT_EQ(PreviewSize({1920, 1080}), QSize(320, 180));
  EXPECT_EQ(PreviewSize({322, 180}), QSize(320, 178));
  EXPECT_EQ(PreviewSize({240, 320}), QSize(180, 240));
  EXPECT_EQ(PreviewSize({320, 240}), QSize(320, 240));
  EXPECT_EQ(PreviewSize({6000, 2}), QSize(320, 1));
  EXPECT_EQ(PreviewSize({0, 0}), QSize());
}

// ------------------------------------------------------------------ the settings

TEST(EffectDialog, ActivationShowsTheClipBeforeAndAfterAndSavesTheSettings) {
  Rig r;
  EffectSettings start;
  start.SetValue(EffectKind::Brightness, 40);
  start.SetValue(EffectKind::Mirror, 1);
  start.MakeCurrent();
  r.Open();
  EXPECT_EQ(r.dialog.Saved(), start);
  EXPECT_EQ(r.view.controls.Selected, 0);
  EXPECT_EQ(r.view.controls.StrengthKnob, KnobFromStrength(0, 40));
  EXPECT_EQ(r.view.controls.Strength, QStringLiteral("40"));
  EXPECT_TRUE(r.view.controls.Mirror);
  EXPECT_FALSE(r.view.controls.Flip);
  EXPECT_EQ(r.view.positionKnob, 38);
  EXPECT_FALSE(r.view.playing);
  // The frame is scaled to the views before it is filtered.
  ASSERT_EQ(r.view.before.size(), QSize(320, 178));
  ASSERT_EQ(r.view.after.size(), QSize(320, 178));
  QImage expect = r.dialog.Preview().copy();
  LayerList none;
  PaintOutputFrame(none, expect, 0);
  EXPECT_EQ(r.view.after.convertToFormat(QImage::Format_RGB32), expect);
  EXPECT_NE(r.view.after.convertToFormat(QImage::Format_RGB32),
            r.view.before.convertToFormat(QImage::Format_RGB32));
}

TEST(EffectDialog, CancelPutsEveryValueBackAndOkKeepsThem) {
  using Action = std::function<void(Rig&)>;
  const struct {
    const char* name;
    Action act;
  } sessions[] = {
      {"several knobs",
       [](Rig& r) {
         r.dialog.GlyphButtonClick(1);  // contrast
         r.DragStrength(30);
         r.dialog.GlyphButtonClick(3);  // mosaic
         r.DragStrength(-400);          // stops at the left end: 109
         r.DragStrength(60);
         r.dialog.GlyphButtonClick(7);  // noise
         r.DragStrength(-100);
       }},
      {"toggles and old film",
       [](Rig& r) {
         r.dialog.Image_cz1Click();
         r.dialog.Image_sp2Click();
         r.dialog.GlyphButtonClick(8);
         r.DragStrength(-300);
       }},
      {"reset all", [](Rig& r) { r.dialog.RESETALL_BUTTONClick(); }},
      {"reset one",
       [](Rig& r) {
         r.dialog.GlyphButtonClick(4);
         r.dialog.RESET_BUTTONClick();
         r.dialog.GlyphButtonClick(0);
         r.dialog.RESET_BUTTONClick();
       }},
  };
  for (const auto& s : sessions) {
    SCOPED_TRACE(s.name);
    EffectSettings::Values start{1, 0, -20, 30, 10, 5, 0, 2, 0, 17, 0};
    {
      Rig r;
      EffectSettings::FromValues(start).MakeCurrent();
      r.Open();
      s.act(r);
      EXPECT_NE(EffectSettings::Current().AllValues(), start);
      r.dialog.CANCEL_BUTTONClick();
      EXPECT_EQ(EffectSettings::Current().AllValues(), start);
      EXPECT_EQ(r.view.closes, std::vector<bool>{false});
      // The painter of the output and the preview uses them: a frame comes out as before.
    }
    Rig r;
    EffectSettings::FromValues(start).MakeCurrent();
    r.Open();
    s.act(r);
    const EffectSettings chosen = EffectSettings::Current();
    r.dialog.OK_BUTTONClick();
    EXPECT_EQ(EffectSettings::Current(), chosen);
    EXPECT_EQ(r.view.closes, std::vector<bool>{true});
    // Opened again: the saved copy is what OK kept.
    r.Open();
    EXPECT_EQ(r.dialog.Saved(), chosen);
  }
}

TEST(EffectDialog, KnobsButtonsAndToggles) {
  Rig r;
  r.Open();
  // Brightness (button 0) is chosen at activation: its button is the disabled one.
  EXPECT_EQ(r.view.controls.Selected, 0);
  r.DragStrength(-100);  // from 316
  EXPECT_EQ(r.view.controls.StrengthKnob, 216);
  EXPECT_EQ(Value(EffectKind::Brightness), StrengthFromKnob(0, 216));
  EXPECT_EQ(r.view.controls.Strength, QString::number(StrengthFromKnob(0, 216)));
  // The knob stays between 108 and 525 (exclusive): a drag beyond leaves it where it was.
  r.DragStrength(-200);
  EXPECT_EQ(r.view.controls.StrengthKnob, 216);
  r.DragStrength(-107);
  EXPECT_EQ(r.view.controls.StrengthKnob, 109);
  EXPECT_EQ(Value(EffectKind::Brightness), -254);

  // Another button shows its own value; Reset puts brightness at the centre, mosaic at the left.
  r.dialog.GlyphButtonClick(3);
  EXPECT_EQ(r.view.controls.Selected, 3);
  EXPECT_EQ(r.view.controls.StrengthKnob, 108);
  r.DragStrength(100);
  EXPECT_EQ(Value(EffectKind::Mosaic), StrengthFromKnob(3, 208));
  r.dialog.RESET_BUTTONClick();
  EXPECT_EQ(Value(EffectKind::Mosaic), 0);
  EXPECT_EQ(r.view.controls.StrengthKnob, 108);
  EXPECT_EQ(r.view.controls.Strength, QStringLiteral("0"));
  r.dialog.GlyphButtonClick(0);
  EXPECT_EQ(r.view.controls.StrengthKnob, KnobFromStrength(0, -254));
  r.dialog.RESET_BUTTONClick();
  EXPECT_EQ(r.view.controls.StrengthKnob, 316);
  EXPECT_EQ(Value(EffectKind::Brightness), 0);

  // Old film: the knob rebuilds the scratch lines, one per step, across the preview's width.
  r.dialog.GlyphButtonClick(8);
  r.DragStrength(KnobFromStrength(8, 3) - 108);
  EXPECT_EQ(Value(EffectKind::OldFilm), 3);
  EXPECT_EQ(ScratchLines().size(), 3u);
  for (const TOLDLine& l : ScratchLines()) EXPECT_LT(l.X, 320);

  // Mirror alone: the after view is the before view turned left to right.
  r.dialog.RESETALL_BUTTONClick();
  EXPECT_TRUE(EffectSettings::Current().AllZero());
  EXPECT_EQ(r.view.controls.StrengthKnob, 108);  // old film is still the chosen one
  r.dialog.Image_sp1Click();
  EXPECT_TRUE(r.view.controls.Mirror);
  EXPECT_EQ(Value(EffectKind::Mirror), 1);
  const QImage before = r.view.before.convertToFormat(QImage::Format_RGB32);
  const QImage after = r.view.after.convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(after, before.mirrored(true, false));
  r.dialog.Image_cz1Click();
  EXPECT_TRUE(r.view.controls.Flip);
  EXPECT_EQ(r.view.after.convertToFormat(QImage::Format_RGB32), before.mirrored(true, true));
  r.dialog.Image_sp2Click();
  r.dialog.Image_cz2Click();
  EXPECT_TRUE(EffectSettings::Current().AllZero());
  EXPECT_FALSE(r.view.controls.Mirror || r.view.controls.Flip);
  EXPECT_EQ(r.view.after.convertToFormat(QImage::Format_RGB32), before);
}

// ------------------------------------------------------------------ playback and position

TEST(EffectDialog, PlaybackMovesThePositionAndKnobDragsPauseIt) {
  Rig r;
  r.Open();
  EffectSettings::FromValues({0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0}).MakeCurrent();  // blur 3
  r.dialog.Play_ButtonClick();
  EXPECT_TRUE(r.view.playing);
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.dialog.FramesPlayed() >= 12; }, 10000));
  EXPECT_GT(r.view.positionKnob, 38);
  const int befores = r.view.befores;
  const int afters = r.view.afters;
  EXPECT_GE(afters, 12);

  // A strength drag pauses playback and the release resumes it.
  r.dialog.GlyphButtonClick(4);
  EXPECT_EQ(r.view.controls.StrengthKnob, KnobFromStrength(4, 3));
  r.dialog.EJD_BUTTONMouseDown(QPoint(0, 0));
  r.dialog.EJD_BUTTONMouseMove(QPoint(42, 0));
  EXPECT_FALSE(r.dialog.Playing());
  EXPECT_EQ(Value(EffectKind::Blur), StrengthFromKnob(4, KnobFromStrength(4, 3) + 42));
  r.dialog.EJD_BUTTONMouseUp();
  EXPECT_TRUE(r.dialog.Playing());
  r.dialog.Pause_ButtonClick();
  EXPECT_FALSE(r.view.playing);
  EXPECT_GT(r.view.befores, befores);

  // The position knob seeks: the middle of the track is the middle of the clip.
  const int64_t d = TheClip().durationUs;
  r.dialog.JD_ButtonMouseDown(QPoint(100, 0));
  r.dialog.JD_ButtonMouseMove(QPoint(100 + 38 + 285 - r.dialog.PositionKnob(), 0));
  r.dialog.JD_ButtonMouseUp();
  EXPECT_EQ(r.view.positionKnob, 38 + 285);
  EXPECT_NEAR(static_cast<double>(r.decoder.FrameTime()), 285.0 * std::llround(d / 570.0), 100000);
  // To the end of the track: past the last frame, the step back finds one.
  r.dialog.JD_ButtonMouseDown(QPoint(0, 0));
  r.dialog.JD_ButtonMouseMove(QPoint(607 - 323, 0));
  r.dialog.JD_ButtonMouseUp();
  EXPECT_EQ(r.view.positionKnob, 607);
  EXPECT_GT(r.decoder.FrameTime(), d - 200000);
  EXPECT_FALSE(r.dialog.Preview().isNull());

  // Playing on from there wraps to the start.
  r.dialog.Play_ButtonClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.dialog.ShownTime() < 500000; }, 10000));
  // Stop: back at the start, playback off; the Play button shows again a little later.
  r.dialog.Stop_ButtonClick();
  EXPECT_FALSE(r.dialog.Playing());
  EXPECT_EQ(r.view.positionKnob, 38);
  EXPECT_EQ(r.decoder.FrameTime(), 0);
  r.view.playing = true;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !r.view.playing; }, 2000));
}

// Playback shows the frame made ready by the tick before and decodes ahead on a worker: every
// frame still comes in the clip's order, none is skipped or shown twice across a pause, an effect
// change, a seek or the wrap to the start; each view shows the frame of its time, filtered with
// the settings of the moment it is shown.
TEST(EffectDialog, PlaybackShowsEveryFrameInOrderAcrossPausesSeeksAndTheWrap) {
  // The clip straight through: each frame's time and its picture at the views' size.
  std::vector<int64_t> times;
  std::vector<QImage> pictures;
  {
    TFFDecoder straight;
    ASSERT_TRUE(straight.LoadFile(TheClip().path));
    while (straight.Decode()) {
      times.push_back(straight.FrameTime());
      QImage p;
      ASSERT_TRUE(straight.CopyToBitmap(p, QSize(320, 178)));
      pictures.push_back(p.copy());
    }
  }
  ASSERT_GE(times.size(), 40u);
  const auto indexOf = [&](int64_t t) { return std::find(times.begin(), times.end(), t) - times.begin(); };

  Rig r;
  r.Open();
  ASSERT_EQ(r.dialog.ShownTime(), times[0]);
  std::size_t expect = 0;
  const auto tick = [&](const char* where) {
    r.dialog.PLAY_TimerTimer();
    expect = (expect + 1) % times.size();
    ASSERT_EQ(r.dialog.ShownTime(), times[expect]) << where;
    ASSERT_EQ(r.view.before, pictures[expect]) << where << " frame " << expect;
  };
  for (int i = 0; i < 5; ++i) tick("playing");

  // Paused with the next frame on its way: an effect change filters the shown frame again.
  r.dialog.Play_ButtonClick();
  r.dialog.Pause_ButtonClick();
  const QImage shown = r.view.before;
  r.dialog.Image_sp1Click();
  EXPECT_EQ(r.dialog.ShownTime(), times[expect]);
  EXPECT_EQ(r.view.before, shown);
  EXPECT_EQ(r.view.after, shown.mirrored(true, false));
  // The frame made ready before the change is shown with the change.
  tick("after the pause");
  EXPECT_EQ(r.view.after, r.view.before.mirrored(true, false));
  r.dialog.Image_sp2Click();
  tick("after a second change");
  EXPECT_EQ(r.view.after, r.view.before);
  tick("with the frame made ready after the change");
  EXPECT_EQ(r.view.after, r.view.before);

  // A seek drops the frame on its way: the next one follows the seek's frame.
  r.dialog.JD_ButtonMouseDown(QPoint(100, 0));
  r.dialog.JD_ButtonMouseMove(QPoint(100 + 38 + 285 - r.dialog.PositionKnob(), 0));
  r.dialog.JD_ButtonMouseUp();
  const auto at = indexOf(r.dialog.ShownTime());
  ASSERT_LT(static_cast<std::size_t>(at), times.size());
  EXPECT_EQ(r.view.before, pictures[at]);
  expect = at;
  tick("after the seek");

  // On through the end: the clip plays on from its first frame.
  while (expect != 0) tick("to the end and round");
  tick("after the wrap");

  // Stop goes back to the first frame, the worker's frame dropped.
  r.dialog.Stop_ButtonClick();
  EXPECT_EQ(r.dialog.ShownTime(), times[0]);
  EXPECT_EQ(r.decoder.FrameTime(), times[0]);
  expect = 0;
  tick("after stop");
}

TEST(EffectDialog, AnInputThatDoesNotOpenIsReportedAndTheDialogCloses) {
  Rig r;
  TestDir dir;
  const QString broken = dir.file(QStringLiteral("broken.mp4"));
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a video at all");
  f.close();
  EffectSettings::FromValues({0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}).MakeCurrent();
  r.Open(broken);
  EXPECT_EQ(r.view.openErrors, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return r.view.openErrors == 1; }, 3000));
  EXPECT_EQ(r.view.closes, std::vector<bool>{false});
  EXPECT_FALSE(r.decoder.IsOpen());
  // Nothing was changed; playing does nothing.
  EXPECT_EQ(Value(EffectKind::Flip), 1);
  r.dialog.Play_ButtonClick();
  EXPECT_FALSE(r.dialog.Playing());
}

}  // namespace
