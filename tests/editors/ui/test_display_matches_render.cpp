// The editor shows what the output will hold: layers built through the editor window by mouse
// and keys, saved as a project, rendered by `stampwise-cli render` at the same time, give the
// same picture as the editor's display at the frame's size, except the editing aids (the scroll
// window's dashed border) the editor alone draws.

#include "editors/ui/WindowTestSupport.h"

#include "editors/EditorTestSupport.h"
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/LayerPanel.h"
#include "editors/ui/TextStyleDialog.h"
#include "editors/ui/TimeLineWidget.h"
#include "editors/ui/ValueSlider.h"
#include "layers/TextLayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include "app/ui/widgets/TGlyphButton.h"

#include <gtest/gtest.h>

namespace {

// Pixels that differ by more than `tolerance` in any channel.
QRegion Differences(const QImage& a, const QImage& b, int tolerance = 0) {
  QRegion out;
  for (int y = 0; y < a.height(); ++y) {
    const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (std::abs(qRed(pa[x]) - qRed(pb[x])) > tolerance ||
          std::abs(qGreen(pa[x]) - qGreen(pb[x])) > tolerance ||
          std::abs(qBlue(pa[x]) - qBlue(pb[x])) > tolerance)
        out += QRect(x, y, 1, 1);
    }
  }
  return out;
}

TEST(DisplayMatchesRender, LayersBuiltInTheEditorRenderTheSameInTheOutput) {
  WindowRig r;
  r.Show();
  // The display at the frame's own size shows the frame pixel for pixel.
  r.c->Display->setFixedSize(320, 240);
  QApplication::processEvents();

  // A styled, rotated, half-transparent text, keyed so that it moves between 1 s and 2 s.
  TextEditorWindow* w = r.window;
  w->Memo1->selectAll();
  QTest::keyClicks(w->Memo1, QStringLiteral("Faithful"));
  QTest::mouseClick(w->ADD_TEXT_BUTTON, Qt::LeftButton);
  TTextLayer* moving = dynamic_cast<TTextLayer*>(r.project.Layers.At(0));
  ASSERT_NE(moving, nullptr);
  r.c->PosX->setValue(10);
  r.c->PosY->setValue(30);
  TextStyleDialog* dialog = w->StyleDialog();
  WhenModalOpens([&](QWidget*) {
    QTest::mouseClick(dialog->checkbox16, Qt::LeftButton);
    QTest::mouseClick(dialog->CheckBox14, Qt::LeftButton, {}, QPoint(6, dialog->CheckBox14->height() / 2));
    dialog->fontsizeBox->setEditText(QStringLiteral("36"));
    QTest::mouseClick(dialog->ADD_TEXT_BUTTON, Qt::LeftButton);
  });
  QTest::mouseClick(w->Font_Button, Qt::LeftButton);  // activation then starts again at time 0
  TimeLineWidget* tl = r.c->TimeLine;
  QTest::mouseClick(tl, Qt::LeftButton, {}, QPoint(60, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  QTest::mouseClick(tl, Qt::LeftButton, {}, QPoint(110, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  const PixelRect d = moving->State.DrawRect;
  DragMouse(r.c->Display, r.DisplayPoint(QPointF((d.Left + d.Right) / 2, (d.Top + d.Bottom) / 2)),
            r.DisplayPoint(QPointF((d.Left + d.Right) / 2 + 90, (d.Top + d.Bottom) / 2 + 100)));
  const QPoint k = r.c->Opacity_JD->KnobRect().center();
  DragMouse(r.c->Opacity_JD, k, k - QPoint(50, 0));
  const QPoint rk = r.c->Rotate_JD->KnobRect().center();
  DragMouse(r.c->Rotate_JD, rk, rk + QPoint(12, 0));
  ASSERT_EQ(moving->Keys.size(), 2u);

  // A second text that scrolls: its window's border is an editing aid. (Typing changes the
  // selected layer: add first, then type.)
  QTest::mouseClick(w->ADD_TEXT_BUTTON, Qt::LeftButton);
  w->Memo1->selectAll();
  QTest::keyClicks(w->Memo1, QStringLiteral("scrolling along"));
  TTextLayer* scrolling = dynamic_cast<TTextLayer*>(r.project.Layers.At(0));
  ASSERT_EQ(moving->Lines, QStringList{QStringLiteral("Faithful")});
  r.c->PosX->setValue(5);
  r.c->PosY->setValue(85);
  WhenModalOpens([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
  QTest::mouseClick(w->CheckBox14, Qt::LeftButton, {}, QPoint(6, w->CheckBox14->height() / 2));
  ASSERT_EQ(scrolling->State.Scrolling, 1);

  // Halfway between the keys: 1.52 s is on a frame (25 fps) and on a tick.
  QTest::mouseClick(tl, Qt::LeftButton, {}, QPoint(86, 70));
  ASSERT_EQ(r.Presenter().DrawTimeUs(), 1520000);
  ASSERT_EQ(r.decoder.FrameTime(), 1520000);
  const QImage shown = r.c->Display->Shown();
  ASSERT_EQ(shown.size(), QSize(320, 240));

  const QString project = r.SaveProjectFile();
  const QImage rendered =
      RenderWithCli(project, EditorTestClip(), 1.52, r.dir.file(QStringLiteral("out.png")));
  ASSERT_EQ(rendered.size(), shown.size());
  const QRegion diff = Differences(shown, rendered);
  // Only the border of the scroll window differs: it lies on the outline of its painted area.
  const PixelRect s = scrolling->State.DrawRect;
  const QRect window(QPoint(s.Left, s.Top), QPoint(s.Right - 1, s.Bottom - 1));
  const QRegion border = QRegion(window.adjusted(-2, -2, 2, 2)) - QRegion(window.adjusted(3, 3, -3, -3));
  EXPECT_FALSE(diff.isEmpty()) << "the editor draws the scroll window's border";
  EXPECT_TRUE((diff - border).isEmpty()) << "differences outside the border: " << (diff - border).rectCount();
  // And the keyed text really is in both, moved and turned (not drawn in the same place as at 1 s).
  EXPECT_GT(Differences(shown, QImage(r.Presenter().DecodedFrame()).convertToFormat(QImage::Format_RGB32))
                .boundingRect()
                .width(),
            40);

  // Without the scrolling layer the two pictures are the same to the byte.
  QTest::mouseClick(r.c->Panel->DeleteButton(), Qt::LeftButton);
  const QImage shownAlone = r.c->Display->Shown();
  const QImage renderedAlone =
      RenderWithCli(r.SaveProjectFile(), EditorTestClip(), 1.52, r.dir.file(QStringLiteral("alone.png")));
  const QRegion aloneDiff = Differences(shownAlone, renderedAlone);
  EXPECT_TRUE(aloneDiff.isEmpty()) << aloneDiff.rectCount() << " at " << aloneDiff.boundingRect().x() << ","
                                   << aloneDiff.boundingRect().y() << " " << aloneDiff.boundingRect().width()
                                   << "x" << aloneDiff.boundingRect().height() << " layers "
                                   << r.project.Layers.Count();
  shownAlone.save("/tmp/shown_alone.png");
  renderedAlone.save("/tmp/rendered_alone.png");
}

}  // namespace
