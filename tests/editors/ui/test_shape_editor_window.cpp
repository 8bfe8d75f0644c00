// The shape editor's window driven by mouse and keys under the offscreen platform: an arrow, a
// filled ellipse and a closed polyline drawn point by point (the pointer held inside the display,
// Esc ending a drawing without closing the window), points grabbed and shapes moved, colours and
// widths, the arrow's movement keyed and played, undo and redo from the keyboard.

#include "editors/ui/WindowTestSupport.h"

#include "editors/EditorTestSupport.h"
#include "editors/ui/ColorSwatch.h"
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/LayerPanel.h"
#include "editors/ui/TADD_SIGN_FORM.h"
#include "editors/ui/TimeLineWidget.h"
#include "layers/SignLayer.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include "app/ui/widgets/TGlyphButton.h"

#include <gtest/gtest.h>

namespace {

QPoint Pixel(const FixedPoint& p) {
  return QPoint(static_cast<int>(std::lround(FromFixed(p.X))), static_cast<int>(std::lround(FromFixed(p.Y))));
}

std::string Describe(const TArrayOfFixedPoint& points) {
  std::string s;
  for (const FixedPoint& p : points) {
    const QPoint q = Pixel(p);
    s += "(" + std::to_string(q.x()) + "," + std::to_string(q.y()) + ")";
  }
  return s;
}

void KeyToFocus(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus && focus->window() == window ? focus : window, key, mods);
}

TEST(ShapeEditorWindow, DrawingWithTheMouseAndEndingWithTheKey) {
  ShapeWindowRig r;
  r.Show();
  TADD_SIGN_FORM* w = r.window;
  FrameDisplay* d = r.c->Display;
  ASSERT_EQ(d->objectName(), QStringLiteral("SIGN_DISPLAY"));
  EXPECT_FALSE(r.c->PosX->isVisible());
  EXPECT_TRUE(w->line_radio->isChecked());
  EXPECT_FALSE(w->R_FILL->isEnabled());

  // An arrow across the frame: arrow on, its size and the line width typed in.
  QTest::mouseClick(w->line_arrow, Qt::LeftButton);
  w->line_arrow_size->setValue(16);
  w->LINE_WIDTH->setValue(4);
  QTest::mouseClick(w->ADD_Sign_BUTTON, Qt::LeftButton);
  EXPECT_TRUE(d->Confined());
  EXPECT_EQ(QWidget::mouseGrabber(), d);
  EXPECT_EQ(d->cursor().shape(), Qt::CrossCursor);
  EXPECT_TRUE(r.c->Panel->isVisible());
  r.ClickFrame({20, 200});
  r.ClickFrame({300, 40});
  r.ClickFrame({150, 150}, Qt::RightButton);
  auto* arrow = dynamic_cast<TSignLayer*>(r.project.Layers.At(0));
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(Describe(arrow->State.Points), "(20,200)(300,40)");
  EXPECT_EQ(arrow->State.Arrow, 1);
  EXPECT_EQ(arrow->State.ArrowSize, 16);
  EXPECT_EQ(arrow->State.LineWidth, 4);
  EXPECT_FALSE(d->Confined());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(d->cursor().shape(), Qt::ArrowCursor);

  // A filled ellipse with a fill colour from the colour dialog; two corners complete it.
  w->ColorDialog1 = [](RgbColor) -> std::optional<RgbColor> { return 0x00C0FF; };
  QTest::mouseClick(w->CIR_RADIO, Qt::LeftButton);
  EXPECT_TRUE(w->CIR_FILL->isEnabled());
  EXPECT_FALSE(w->line_arrow->isEnabled());
  QTest::mouseClick(w->CIR_FILL, Qt::LeftButton);
  QTest::mouseClick(w->CIR_FILLCOLOR, Qt::LeftButton);
  EXPECT_EQ(w->CIR_FILLCOLOR->Color(), 0x00C0FF);
  QTest::mouseClick(w->ADD_Sign_BUTTON, Qt::LeftButton);
  r.ClickFrame({40, 30});
  r.ClickFrame({140, 110});
  auto* ellipse = dynamic_cast<TSignLayer*>(r.project.Layers.At(0));
  ASSERT_NE(ellipse, nullptr);
  EXPECT_EQ(ellipse->ShapeKind, kShapeEllipse);
  EXPECT_EQ(Describe(ellipse->State.Points), "(40,30)(140,110)");
  EXPECT_EQ(ellipse->State.Fill, 1);
  EXPECT_EQ(ellipse->State.FillColor, 0x00C0FF);
  EXPECT_FALSE(d->Confined());

  // A closed polyline placed point by point and ended with Esc: the window stays open. While it
  // is drawn the pointer cannot leave the display: beyond its right edge the point stays on it.
  QTest::mouseClick(w->line_radio, Qt::LeftButton);
  QTest::mouseClick(w->line_close, Qt::LeftButton);
  EXPECT_FALSE(w->line_arrow->isChecked());
  EXPECT_FALSE(w->line_arrow_size->isEnabled());
  EXPECT_TRUE(w->line_fill->isEnabled());
  QTest::mouseClick(w->ADD_Sign_BUTTON, Qt::LeftButton);
  auto* closed = dynamic_cast<TSignLayer*>(r.project.Layers.At(0));
  ASSERT_NE(closed, nullptr);
  // Esc before the first point changes nothing.
  KeyToFocus(w, Qt::Key_Escape);
  QTest::qWait(200);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(r.Presenter().Drawing(), closed);
  r.ClickFrame({200, 120});
  r.ClickFrame({280, 130});
  QTest::mouseMove(d, QPoint(d->width() + 40, r.DisplayPoint({0, 200}).y()));
  ASSERT_EQ(closed->State.Points.size(), 3u);
  EXPECT_GE(Pixel(closed->State.Points[2]).x(), 318);
  EXPECT_LE(Pixel(closed->State.Points[2]).x(), 320);
  r.ClickFrame({260, 220});
  QTest::mouseMove(d, r.DisplayPoint({230, 200}));
  KeyToFocus(w, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return r.Presenter().Drawing() == nullptr && !r.state.Dragging; }, 2000));
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(Describe(closed->State.Points), "(200,120)(280,130)(260,220)");
  EXPECT_EQ(closed->State.ClosePath, 1);
  EXPECT_EQ(closed->State.Arrow, 0);
  EXPECT_EQ(r.project.Layers.Count(), 3);
  EXPECT_FALSE(d->Confined());
  EXPECT_TRUE(d->hasFocus());

  // Without a drawing Esc is the dialog's own: it closes the window.
  KeyToFocus(w, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 2000));
  EXPECT_EQ(r.project.Layers.Count(), 3);
}

TEST(ShapeEditorWindow, PointsAndShapesMoveColoursWidthsChangeAndUndoWorks) {
  ShapeWindowRig r;
  r.Show();
  TADD_SIGN_FORM* w = r.window;
  FrameDisplay* d = r.c->Display;
  QTest::mouseClick(w->ADD_Sign_BUTTON, Qt::LeftButton);
  r.ClickFrame({60, 60});
  r.ClickFrame({200, 60});
  r.ClickFrame({200, 180});
  r.ClickFrame({200, 180}, Qt::RightButton);
  auto* line = dynamic_cast<TSignLayer*>(r.project.Layers.At(0));
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->State.Points.size(), 3u);

  // Over the outline the pointer offers to move the shape; a click picks it and shows its handles.
  QTest::mouseMove(d, r.DisplayPoint({130, 60}));
  EXPECT_EQ(d->cursor().shape(), Qt::SizeAllCursor);
  QTest::mouseClick(d, Qt::LeftButton, {}, r.DisplayPoint({130, 60}));
  EXPECT_EQ(line->ShowHandles, 1);
  // Near a point: the hand; dragging moves that point only.
  QTest::mouseMove(d, r.DisplayPoint({203, 57}));
  EXPECT_EQ(d->cursor().shape(), Qt::PointingHandCursor);
  DragMouse(d, r.DisplayPoint({203, 57}), r.DisplayPoint({233, 87}));
  EXPECT_EQ(Describe(line->State.Points), "(60,60)(230,90)(200,180)");
  // The whole shape, taken by its first segment (now from (60, 60) to (230, 90)).
  QTest::mouseMove(d, r.DisplayPoint({145, 75}));
  EXPECT_EQ(d->cursor().shape(), Qt::SizeAllCursor);
  DragMouse(d, r.DisplayPoint({145, 75}), r.DisplayPoint({155, 115}));
  EXPECT_EQ(Describe(line->State.Points), "(70,100)(240,130)(210,220)");

  // Colour and width of the selected shape.
  w->ColorDialog1 = [](RgbColor) -> std::optional<RgbColor> { return 0x2040F0; };
  QTest::mouseClick(w->DRAW_COLOR, Qt::LeftButton);
  EXPECT_EQ(line->State.LineColor, 0x2040F0);
  QTest::mouseClick(w->DRAW_COLOR, Qt::RightButton);  // the right button opens nothing
  w->ColorDialog1 = [](RgbColor) -> std::optional<RgbColor> { return std::nullopt; };  // Cancel
  QTest::mouseClick(w->DRAW_COLOR, Qt::LeftButton);
  EXPECT_EQ(line->State.LineColor, 0x2040F0);
  w->LINE_WIDTH->selectAll();
  QTest::keyClicks(w->LINE_WIDTH, QStringLiteral("12"));
  EXPECT_EQ(line->State.LineWidth, 12);

  // Ctrl+Z takes back the width (typed digit by digit: one step), the colour, the two moves. (In a
  // box being typed into, Ctrl+Z is the box's own.)
  r.c->Panel->List()->setFocus();
  const QString added = Describe(line->State.Points).c_str();
  KeyToFocus(w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(line->State.LineWidth, 2);
  KeyToFocus(w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(line->State.LineColor, kColorRed);
  KeyToFocus(w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Describe(line->State.Points), "(60,60)(230,90)(200,180)");
  KeyToFocus(w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Describe(line->State.Points), "(60,60)(200,60)(200,180)");
  KeyToFocus(w, Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
  KeyToFocus(w, Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(Describe(line->State.Points), added.toStdString());
  EXPECT_TRUE(r.c->UndoButton->isEnabled());
  // The last undo takes the shape itself away.
  for (int i = 0; i < 3; ++i) QTest::mouseClick(r.c->UndoButton, Qt::LeftButton);
  EXPECT_TRUE(r.project.Layers.IsEmpty());
  EXPECT_FALSE(r.c->UndoButton->isEnabled());
  QTest::mouseClick(r.c->RedoButton, Qt::LeftButton);
  ASSERT_EQ(r.project.Layers.Count(), 1);
  EXPECT_EQ(Describe(line->State.Points), "(60,60)(200,60)(200,180)");
}

TEST(ShapeEditorWindow, AnArrowKeyedAcrossTheFramePlays) {
  ShapeWindowRig r;
  r.Show();
  TADD_SIGN_FORM* w = r.window;
  FrameDisplay* d = r.c->Display;
  QTest::mouseClick(w->line_arrow, Qt::LeftButton);
  QTest::mouseClick(w->ADD_Sign_BUTTON, Qt::LeftButton);
  r.ClickFrame({20, 120});
  r.ClickFrame({120, 120});
  r.ClickFrame({120, 120}, Qt::RightButton);
  auto* arrow = dynamic_cast<TSignLayer*>(r.project.Layers.At(0));
  ASSERT_NE(arrow, nullptr);
  TimeLineWidget* tl = r.c->TimeLine;
  QTest::mouseClick(tl, Qt::LeftButton, {}, QPoint(60, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  QTest::mouseClick(tl, Qt::LeftButton, {}, QPoint(160, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  ASSERT_EQ(arrow->Keys.size(), 2u);
  // At the second key, the arrow dragged across the frame moves that key.
  QTest::mouseMove(d, r.DisplayPoint({70, 120}));
  DragMouse(d, r.DisplayPoint({70, 120}), r.DisplayPoint({230, 60}));
  EXPECT_EQ(Describe(arrow->Keys[1]->Points), "(180,60)(280,60)");
  EXPECT_EQ(Describe(arrow->Keys[0]->Points), "(20,120)(120,120)");

  // Played from the start, the arrow travels from the first key's place to the second's.
  QTest::mouseClick(r.c->Stop_Button, Qt::LeftButton);
  QTest::mouseClick(r.c->Play_Button, Qt::LeftButton);
  EXPECT_TRUE(r.c->Pause_Button->isVisible());
  std::vector<int> xs;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const int64_t t = r.Presenter().DrawTimeUs();
        if (t > 1000000 && t < 3000000) xs.push_back(Pixel(arrow->State.Points[0]).x());
        return t >= 3100000;
      },
      20000));
  QTest::mouseClick(r.c->Pause_Button, Qt::LeftButton);
  ASSERT_GE(xs.size(), 5u);
  EXPECT_LT(xs.front(), 100);
  EXPECT_GT(xs.back(), 100);
  EXPECT_EQ(Pixel(arrow->State.Points[0]), QPoint(180, 60));
}

}  // namespace
