// The shape editor shows what the output will hold: shapes built through the editor window by
// mouse and keys (a keyed arrow dragged across the frame, a filled ellipse, a closed and filled
// polyline, a curve with an arrow, a turned rectangle at half opacity), saved as a project and
// rendered by `stampwise-cli render` at the same time, give the same picture as the editor's
// display at the frame's size, to the byte, once the handles (an editing aid) are hidden.

#include "editors/ui/WindowTestSupport.h"

#include "editors/EditorTestSupport.h"
#include "editors/ui/ColorSwatch.h"
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/TADD_SIGN_FORM.h"
#include "editors/ui/TimeLineWidget.h"
#include "editors/ui/ValueSlider.h"
#include "layers/SignLayer.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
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

TEST(ShapeDisplayMatchesRender, ShapesBuiltInTheEditorRenderTheSameInTheOutput) {
  ShapeWindowRig r;
  r.Show();
  r.c->Display->setFixedSize(320, 240);
  QApplication::processEvents();
  TADD_SIGN_FORM* w = r.window;
  FrameDisplay* d = r.c->Display;
  RgbColor answer = 0;
  w->ColorDialog1 = [&answer](RgbColor) -> std::optional<RgbColor> { return answer; };

  // A closed polyline filled in green with a blue edge. (The style controls also act on the shape
  // selected at the time, as they do for the user: every shape here is built that way.)
  QTest::mouseClick(w->line_close, Qt::LeftButton);
  QTest::mouseClick(w->line_fill, Qt::LeftButton);
  answer = 0x30C040;
  QTest::mouseClick(w->line_color, Qt::LeftButton);
  answer = 0x2030F0;
  QTest::mouseClick(w->DRAW_COLOR, Qt::LeftButton);
  w->LINE_WIDTH->setValue(5);
  QTest::mouseClick(w->ADD_Sign_BUTTON, Qt::LeftButton);
  for (QPointF p : {QPointF(200, 30), QPointF(300, 60), QPointF(280, 130), QPointF(190, 110)})
    r.ClickFrame(p);
  r.ClickFrame({190, 110}, Qt::RightButton);

  // A filled ellipse.
  QTest::mouseClick(w->CIR_RADIO, Qt::LeftButton);
  QTest::mouseClick(w->CIR_FILL, Qt::LeftButton);
  answer = 0xF0E020;
  QTest::mouseClick(w->CIR_FILLCOLOR, Qt::LeftButton);
  w->LINE_WIDTH->setValue(2);
  QTest::mouseClick(w->ADD_Sign_BUTTON, Qt::LeftButton);
  r.ClickFrame({30, 150});
  r.ClickFrame({130, 225});

  // A curve with an arrow.
  QTest::mouseClick(w->BZ_RADIO, Qt::LeftButton);
  QTest::mouseClick(w->curve_arrow, Qt::LeftButton);
  w->curve_arrow_size->setValue(12);
  answer = 0xFFFFFF;
  QTest::mouseClick(w->DRAW_COLOR, Qt::LeftButton);
  QTest::mouseClick(w->ADD_Sign_BUTTON, Qt::LeftButton);
  for (QPointF p : {QPointF(150, 230), QPointF(170, 150), QPointF(240, 200), QPointF(310, 160)})
    r.ClickFrame(p);
  QTest::keyClick(d, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.Presenter().Drawing() == nullptr && !r.state.Dragging; }, 2000));

  // A rectangle, turned and faded.
  QTest::mouseClick(w->R_RADIO, Qt::LeftButton);
  answer = 0xE02020;
  QTest::mouseClick(w->DRAW_COLOR, Qt::LeftButton);
  w->LINE_WIDTH->setValue(6);
  QTest::mouseClick(w->ADD_Sign_BUTTON, Qt::LeftButton);
  r.ClickFrame({60, 40});
  r.ClickFrame({150, 100});
  QTest::mouseClick(d, Qt::LeftButton, {}, r.DisplayPoint({105, 40}));  // pick it by its top edge
  DragKnob(r.c->Rotate_JD, 12);
  DragKnob(r.c->Opacity_JD, -60);

  // An arrow keyed at 1 s and 2 s and dragged across the frame at the second key.
  QTest::mouseClick(w->line_radio, Qt::LeftButton);
  QTest::mouseClick(w->line_arrow, Qt::LeftButton);
  w->line_arrow_size->setValue(14);
  w->LINE_WIDTH->setValue(3);
  QTest::mouseClick(w->ADD_Sign_BUTTON, Qt::LeftButton);
  r.ClickFrame({10, 20});
  r.ClickFrame({90, 60});
  r.ClickFrame({90, 60}, Qt::RightButton);
  auto* arrow = dynamic_cast<TSignLayer*>(r.project.Layers.At(0));
  ASSERT_NE(arrow, nullptr);
  TimeLineWidget* tl = r.c->TimeLine;
  QTest::mouseClick(tl, Qt::LeftButton, {}, QPoint(60, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  QTest::mouseClick(tl, Qt::LeftButton, {}, QPoint(110, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  DragMouse(d, r.DisplayPoint({50, 40}), r.DisplayPoint({170, 120}));
  ASSERT_EQ(arrow->Keys.size(), 2u);
  EXPECT_NE(arrow->Keys[1]->Points, arrow->Keys[0]->Points);
  ASSERT_EQ(r.project.Layers.Count(), 5);

  // Between the keys (1.52 s is on a frame and on a tick), the handles hidden by a click on
  // empty space.
  QTest::mouseClick(tl, Qt::LeftButton, {}, QPoint(86, 70));
  ASSERT_EQ(r.Presenter().DrawTimeUs(), 1520000);
  ASSERT_EQ(r.decoder.FrameTime(), 1520000);
  QTest::mouseMove(d, r.DisplayPoint({5, 235}));
  QTest::mouseClick(d, Qt::LeftButton, {}, r.DisplayPoint({5, 235}));
  for (int i = 0; i < r.project.Layers.Count(); ++i)
    ASSERT_EQ(dynamic_cast<TSignLayer*>(r.project.Layers.At(i))->ShowHandles, 0);
  const QImage shown = d->Shown();
  ASSERT_EQ(shown.size(), QSize(320, 240));
  const QImage rendered =
      RenderWithCli(r.SaveProjectFile(), EditorTestClip(), 1.52, r.dir.file(QStringLiteral("out.png")));
  ASSERT_EQ(rendered.size(), shown.size());
  EXPECT_EQ(DifferingPixels(shown, rendered), 0);
  // The shapes are in the picture: it differs from the bare video in many places.
  EXPECT_GT(
      DifferingPixels(shown, QImage(r.Presenter().DecodedFrame()).convertToFormat(QImage::Format_RGB32)),
      5000);

  // With handles showing, the display differs from the output exactly by them.
  QTest::mouseMove(d, r.DisplayPoint({240, 44}));
  QTest::mouseClick(d, Qt::LeftButton, {}, r.DisplayPoint({250, 45}));
  EXPECT_GT(DifferingPixels(d->Shown(), rendered), 0);
}

}  // namespace
