// The effect dialog's window driven by mouse and keys: old film and blur turned on while the two
// views play the clip, the strength dragged, one effect reset, then Cancel (nothing changed), the
// same again with OK (the settings stay, and the output's painter applies them), and Esc as Cancel.

#include "effects/ui/DialogTestSupport.h"

#include "batch/FramePainter.h"
#include "editors/ui/ValueSlider.h"
#include "effects/Effects.h"
#include "effects/ui/PictureView.h"
#include "effects/ui/Teffect_form.h"
#include "layers/LayerList.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include "app/ui/widgets/TGlyphButton.h"

#include <gtest/gtest.h>

namespace {

int Value(EffectKind k) {
  return EffectSettings::Current().Value(k);
}

// Old film and blur on, the mirror toggled, the views watched while the clip plays, blur's
// strength reset at the end.
void TurnOnOldFilmAndBlur(Teffect_form* w) {
  EXPECT_FALSE(w->GlyphButton[0]->isEnabled());  // brightness is chosen at first
  QTest::mouseClick(w->GlyphButton[8], Qt::LeftButton);
  EXPECT_FALSE(w->GlyphButton[8]->isEnabled());
  EXPECT_TRUE(w->GlyphButton[0]->isEnabled());
  DragKnob(w->EJD_BUTTON, KnobFromStrength(8, 2) - kStrengthKnobFirst);
  EXPECT_EQ(w->Label1->text(), QStringLiteral("2"));
  EXPECT_EQ(Value(EffectKind::OldFilm), 2);
  EXPECT_EQ(ScratchLines().size(), 2u);
  QTest::mouseClick(w->GlyphButton[4], Qt::LeftButton);
  EXPECT_EQ(w->Label1->text(), QStringLiteral("0"));
  DragKnob(w->EJD_BUTTON, KnobFromStrength(4, 3) - kStrengthKnobFirst);
  EXPECT_EQ(Value(EffectKind::Blur), 3);
  QTest::mouseClick(w->Image_sp1, Qt::LeftButton);
  EXPECT_TRUE(w->Image_sp2->isVisible());
  EXPECT_FALSE(w->Image_sp1->isVisible());
  EXPECT_EQ(Value(EffectKind::Mirror), 1);

  // Both views play: the left one the clip as it is, the right one with the effects.
  const QSize opened = w->size();
  QTest::mouseClick(w->Play_Button, Qt::LeftButton);
  EXPECT_TRUE(w->Pause_Button->isVisible());
  const int start = w->Presenter().FramesPlayed();
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->Presenter().FramesPlayed() >= start + 8; }, 10000));
  const QImage before = w->Image32->Picture();
  const QImage after = w->Image->Picture();
  ASSERT_EQ(before.size(), QSize(320, 240));
  ASSERT_EQ(after.size(), QSize(320, 240));
  EXPECT_NE(before.convertToFormat(QImage::Format_RGB32), after.convertToFormat(QImage::Format_RGB32));
  QTest::mouseClick(w->Pause_Button, Qt::LeftButton);
  EXPECT_TRUE(w->Play_Button->isVisible());
  EXPECT_GT(w->JD_Button->KnobLeft(), kPositionKnobRest);
  // Playing again and stopping: back at the start, and the window keeps its size all along.
  QTest::mouseClick(w->Play_Button, Qt::LeftButton);
  QTest::mouseClick(w->Stop_Button, Qt::LeftButton);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return w->Play_Button->isVisible() && !w->Pause_Button->isVisible(); }, 2000));
  EXPECT_EQ(w->JD_Button->KnobLeft(), kPositionKnobRest);
  QTest::qWait(50);
  EXPECT_EQ(w->size(), opened);

  // A strength dragged and reset: blur's knob goes back to the left end.
  DragKnob(w->EJD_BUTTON, 40);
  EXPECT_GT(Value(EffectKind::Blur), 3);
  QTest::mouseClick(w->RESET_BUTTON, Qt::LeftButton);
  EXPECT_EQ(Value(EffectKind::Blur), 0);
  EXPECT_EQ(w->EJD_BUTTON->KnobLeft(), kStrengthKnobFirst);
  EXPECT_EQ(w->Label1->text(), QStringLiteral("0"));
  DragKnob(w->EJD_BUTTON, KnobFromStrength(4, 3) - kStrengthKnobFirst);
}

TEST(EffectDialogWindow, CancelChangesNothingOkKeepsTheEffectsForTheOutput) {
  DialogRig r;
  Teffect_form* w = r.window;
  EffectSettings start;
  start.SetValue(EffectKind::Contrast, 25);
  start.MakeCurrent();

  EXPECT_FALSE(r.Open([&] {
    TurnOnOldFilmAndBlur(w);
    QTest::mouseClick(w->CANCEL_BUTTON, Qt::LeftButton);
  }));
  EXPECT_EQ(EffectSettings::Current(), start);
  EXPECT_FALSE(w->isVisible());

  // Esc is Cancel too.
  EXPECT_FALSE(r.Open([&] {
    QTest::mouseClick(w->Image_cz1, Qt::LeftButton);
    EXPECT_EQ(Value(EffectKind::Flip), 1);
    QTest::keyClick(w, Qt::Key_Escape);
  }));
  EXPECT_EQ(EffectSettings::Current(), start);

  EXPECT_TRUE(r.Open([&] {
    TurnOnOldFilmAndBlur(w);
    QTest::mouseClick(w->OK_BUTTON, Qt::LeftButton);
  }));
  EXPECT_EQ(Value(EffectKind::OldFilm), 2);
  EXPECT_EQ(Value(EffectKind::Blur), 3);
  EXPECT_EQ(Value(EffectKind::Mirror), 1);
  EXPECT_EQ(Value(EffectKind::Contrast), 25);

  // The output's painter (the preview player's and the run's) now mirrors and blurs every frame.
  EffectSettings keep = EffectSettings::Current();
  keep.SetValue(EffectKind::OldFilm, 0);  // the random part aside
  keep.MakeCurrent();
  QImage frame(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) frame.setPixel(x, y, qRgb(x * 4, y * 5, 128));
  const QImage original = frame.copy();
  LayerList none;
  PaintOutputFrame(none, frame, 0);
  EXPECT_NE(frame, original);
  EXPECT_GT(qRed(frame.pixel(2, 24)), qRed(frame.pixel(61, 24)));  // mirrored: red grows to the left

  // Opened again, the dialog shows what OK kept: the toggle is on, and Cancel keeps it.
  EXPECT_FALSE(r.Open([&] {
    EXPECT_TRUE(w->Image_sp2->isVisible());
    QTest::mouseClick(w->RESETALL_BUTTON, Qt::LeftButton);
    EXPECT_TRUE(EffectSettings::Current().AllZero());
    EXPECT_TRUE(w->Image_sp1->isVisible());
    QTest::mouseClick(w->CANCEL_BUTTON, Qt::LeftButton);
  }));
  EXPECT_EQ(EffectSettings::Current(), keep);
}

}  // namespace
