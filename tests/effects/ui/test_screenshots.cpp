// A picture of the effect dialog in a known state: the test clip paused on a frame, old film,
// blur and mirror on, blur chosen. It is written into the build folder; with SW_SCREENSHOTS=1 it
// also replaces docs/screenshots/effect_dialog.png in the source tree.

#include "effects/ui/DialogTestSupport.h"

#include "editors/ui/ValueSlider.h"
#include "effects/EffectRandom.h"
#include "effects/Effects.h"
#include "effects/ui/PictureView.h"
#include "effects/ui/Teffect_form.h"

#include <QDir>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include "app/ui/widgets/TGlyphButton.h"

#include <gtest/gtest.h>

namespace {

void Save(const QImage& shot, const QString& name) {
  ASSERT_FALSE(shot.isNull());
  const QString here = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(here);
  EXPECT_TRUE(shot.save(here + QLatin1Char('/') + name));
  if (qEnvironmentVariable("SW_SCREENSHOTS") == QLatin1String("1")) {
    const QString docs = QStringLiteral(SW_SOURCE_DIR "/docs/screenshots");
    QDir().mkpath(docs);
    EXPECT_TRUE(shot.save(docs + QLatin1Char('/') + name));
  }
}

int Colours(const QImage& img, const QRect& r) {
  QSet<QRgb> seen;
  for (int y = r.top(); y <= r.bottom(); y += 2)
    for (int x = r.left(); x <= r.right(); x += 2) seen.insert(img.pixel(x, y));
  return seen.size();
}

TEST(Screenshots, EffectDialog) {
  DialogRig r;
  Teffect_form* w = r.window;
  EffectRng().Seed(7);
  QImage shot;
  r.Open([&] {
    QTest::mouseClick(w->GlyphButton[8], Qt::LeftButton);
    DragKnob(w->EJD_BUTTON, KnobFromStrength(8, 3) - kStrengthKnobFirst);
    QTest::mouseClick(w->Image_sp1, Qt::LeftButton);
    QTest::mouseClick(w->GlyphButton[4], Qt::LeftButton);
    DragKnob(w->EJD_BUTTON, KnobFromStrength(4, 2) - kStrengthKnobFirst);
    QTest::mouseClick(w->Play_Button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->Presenter().FramesPlayed() >= 20; }, 10000));
    QTest::mouseClick(w->Pause_Button, Qt::LeftButton);
    QApplication::processEvents();
    shot = w->grab().toImage();
    QTest::mouseClick(w->CANCEL_BUTTON, Qt::LeftButton);
  });
  Save(shot, QStringLiteral("effect_dialog.png"));
  // Both views carry pictures.
  for (QWidget* view : {static_cast<QWidget*>(w->Image32), static_cast<QWidget*>(w->Image)}) {
    const QRect area(view->mapTo(w, QPoint(0, 0)), view->size());
    EXPECT_GT(Colours(shot, area), 30);
  }
}

}  // namespace
