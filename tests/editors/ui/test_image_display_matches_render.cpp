// The picture editor shows what the output will hold: picture layers built through the editor
// window by mouse and keys (a see-through picture resized, keyed, dragged, turned and faded; an
// animation tiled with a gap and multiplied), saved as a project and rendered by
// `stampwise-cli render` at the same time, give the same picture as the editor's display at the
// frame's size, to the byte (picture layers draw no editing aids).

#include "editors/ui/WindowTestSupport.h"

#include "editors/EditorTestSupport.h"
#include "editors/ImageTestSupport.h"
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/ImageEditorWindow.h"
#include "editors/ui/ImageLibraryWindow.h"
#include "editors/ui/TimeLineWidget.h"
#include "editors/ui/ValueSlider.h"
#include "layers/ImageLayer.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPainter>
#include <QTest>
#include "app/ui/widgets/TGlyphButton.h"

#include <gtest/gtest.h>

namespace {

int DifferingPixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
  return n;
}

void DragKnob(ValueSlider* s, int dx) {
  const QPoint k = s->KnobRect().center();
  DragMouse(s, k, k + QPoint(dx, 0));
}

// Chooses picture `index` of category `category` in the library window.
void Choose(ImageWindowRig& r, int category, int index) {
  WhenModalOpens([&r, category, index](QWidget*) {
    QTest::mouseClick(r.library->CategoryButtons[category], Qt::LeftButton);
    EXPECT_TRUE(WaitForThumbnails(r.library->Presenter()));
    QTest::mouseClick(r.library->paintbox1, Qt::LeftButton, {}, QPoint(LibraryCellX(index) + 33, 37));
    QTest::mouseClick(r.library->ok_BUTTON, Qt::LeftButton);
  });
  QTest::mouseClick(r.window->GlyphButton10, Qt::LeftButton);
}

TEST(ImageDisplayMatchesRender, PictureLayersBuiltInTheEditorRenderTheSameInTheOutput) {
  ImageWindowRig r;
  // A see-through disc with a soft edge, and a two-frame animation.
  QImage disc(90, 70, QImage::Format_ARGB32);
  disc.fill(Qt::transparent);
  {
    QPainter p(&disc);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(45, 35, 40);
    g.setColorAt(0, QColor(250, 220, 40, 255));
    g.setColorAt(1, QColor(200, 30, 120, 40));
    p.setBrush(g);
    p.setPen(QPen(QColor(10, 10, 120, 200), 3));
    p.drawEllipse(QRectF(3, 3, 84, 64));
  }
  const QString business = r.Category(1);
  ASSERT_TRUE(disc.save(business + "disc été.png"));
  WriteAnimation(r.Category(9) + "pulse.gif", QSize(24, 18),
                 {qRgb(250, 250, 250), qRgb(120, 200, 255), qRgb(255, 180, 120)}, {20, 30, 40});
  r.Show();
  r.c->Display->setFixedSize(320, 240);
  QApplication::processEvents();
  ImageEditorWindow* w = r.window;

  // The animation, tiled with a gap, multiplied over the video.
  Choose(r, 9, 0);
  QTest::mouseClick(w->ADD_TEXT_BUTTON, Qt::LeftButton);
  w->TITLE_box->setCurrentIndex(1);
  DragKnob(w->TITLE_JD, 20);
  w->Effect_box->setCurrentIndex(3);
  auto* tiled = dynamic_cast<TImageLayer*>(r.project.Layers.At(0));
  ASSERT_NE(tiled, nullptr);
  ASSERT_EQ(tiled->Animated, 1);

  // The disc: smaller, keyed at 1 s and 2 s, dragged, turned and faded at the second key.
  Choose(r, 1, 0);
  QTest::mouseClick(w->ADD_TEXT_BUTTON, Qt::LeftButton);
  auto* disc1 = dynamic_cast<TImageLayer*>(r.project.Layers.At(0));
  ASSERT_NE(disc1, nullptr);
  ASSERT_TRUE(disc1->ReadFromFile());
  r.c->PosX->setValue(10);
  r.c->PosY->setValue(15);
  DragKnob(w->WIDTH_JD, -4);  // with the lock: 81 % each way
  TimeLineWidget* tl = r.c->TimeLine;
  QTest::mouseClick(tl, Qt::LeftButton, {}, QPoint(60, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  QTest::mouseClick(tl, Qt::LeftButton, {}, QPoint(110, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  const PixelRect d = disc1->State.DrawRect;
  DragMouse(r.c->Display, r.DisplayPoint(QPointF((d.Left + d.Right) / 2, (d.Top + d.Bottom) / 2)),
            r.DisplayPoint(QPointF((d.Left + d.Right) / 2 + 120, (d.Top + d.Bottom) / 2 + 80)));
  DragKnob(r.c->Opacity_JD, -40);
  DragKnob(r.c->Rotate_JD, 15);
  DragKnob(w->WIDTH_JD, 6);
  ASSERT_EQ(disc1->Keys.size(), 2u);
  EXPECT_NE(disc1->Keys[1]->PosX, disc1->Keys[0]->PosX);
  EXPECT_NE(disc1->Keys[1]->Rotation, 0);
  EXPECT_NE(disc1->Keys[1]->WidthPct, disc1->Keys[0]->WidthPct);

  // Between the keys: 1.52 s is on a frame (25 fps) and on a tick.
  QTest::mouseClick(tl, Qt::LeftButton, {}, QPoint(86, 70));
  ASSERT_EQ(r.Presenter().DrawTimeUs(), 1520000);
  ASSERT_EQ(r.decoder.FrameTime(), 1520000);
  const QImage shown = r.c->Display->Shown();
  ASSERT_EQ(shown.size(), QSize(320, 240));
  const QString project = r.SaveProjectFile();
  const QImage rendered =
      RenderWithCli(project, EditorTestClip(), 1.52, r.dir.file(QStringLiteral("out.png")));
  ASSERT_EQ(rendered.size(), shown.size());
  EXPECT_EQ(DifferingPixels(shown, rendered), 0);
  // Both layers are in the picture: it differs from the bare video in many places.
  EXPECT_GT(
      DifferingPixels(shown, QImage(r.Presenter().DecodedFrame()).convertToFormat(QImage::Format_RGB32)),
      5000);

  // Another time, another frame of the animation: still the same.
  QTest::mouseClick(tl, Qt::LeftButton, {}, QPoint(134, 70));
  const QImage later = r.c->Display->Shown();
  const QImage renderedLater =
      RenderWithCli(r.SaveProjectFile(), EditorTestClip(), r.Presenter().DrawTimeUs() / 1e6,
                    r.dir.file(QStringLiteral("later.png")));
  EXPECT_EQ(DifferingPixels(later, renderedLater), 0);
  EXPECT_GT(DifferingPixels(later, shown), 0);
}

}  // namespace
