// The painted file list driven by mouse, wheel and keys offscreen: rows, the "More..." link, the
// context menu, the scroll bar, the shading, the accessible rows.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "filelist/FileList.h"
#include "filelist/FileListModel.h"
#include "filelist/ui/FileListBox.h"
#include "support/UiTestSupport.h"

namespace {

// Every entry gets the same facts without any file being read. The blue 100×80 thumbnail is what
// the painting test looks for, and the resolution is what the accessible row names show.
bool FakeProbe(const QString&, TList_item& item) {
  item.Width = 640;
  item.Height = 360;
  item.SizeText = QStringLiteral("2 MB");
  item.DurationText = QStringLiteral("00:00:10");
  item.Thumbnail = QImage(100, 80, QImage::Format_RGB888);
  item.Thumbnail.fill(QColor(0, 0, 255));
  return true;
}

// Members are built in declaration order. The application comes first. The view must exist before
// the list that reports to it, and the list before the model that reads it.
struct Fixture {
  QApplication& app = UiTestApp();  // before any widget
  struct Sync : FileListView {
    FileListModel* model = nullptr;
    // List changes reach the model, and through it the box, only by this forwarding.
    void FileListChanged() override { model->Sync(); }
  } view;
  FileList list{FakeProbe, &view};
  FileListModel model{list};
  FileListBox box;
  explicit Fixture(int entries) {
    // Set here because model is declared after view.
    view.model = &model;
    // Rows are 81 pixels high in this size: five rows (405) fit in the height of 408, eight do
    // not.
    box.resize(434, 408);
    box.SetFileListModel(&model);
    QStringList names;
    for (int i = 0; i < entries; ++i) names << QStringLiteral("/videos/clip%1.mp4").arg(i);
    list.AddFiles(names);
    box.show();
    // Showing the box and processing events lets layout and the scroll bar settle before any test
    // looks at them.
    QApplication::processEvents();
  }
};

TEST(FileListBox, PressSelectsTheRowUnderTheMouse) {
  Fixture f(4);
  QSignalSpy pressed(&f.box, &FileListBox::rowPressed);
  // The box only reports presses. The selection changes because this connection calls Select.
  QObject::connect(&f.box, &FileListBox::rowPressed, [&](int row, Qt::MouseButton) { f.list.Select(row); });
  QTest::mouseClick(f.box.viewport(), Qt::LeftButton, {}, QPoint(200, 81 + 40));
  ASSERT_EQ(pressed.count(), 1);
  EXPECT_EQ(pressed[0][0].toInt(), 1);
  EXPECT_EQ(f.list.SelectedIndex(), 1);
  // Below the last row: a row index past the end, the selection stays.
  QTest::mouseClick(f.box.viewport(), Qt::RightButton, {}, QPoint(200, 81 * 4 + 30));
  EXPECT_EQ(pressed.last()[0].toInt(), 4);
  EXPECT_EQ(f.list.SelectedIndex(), 1);
}

TEST(FileListBox, MoreLinkShowsAHandAndOpensTheInformation) {
  Fixture f(2);
  QSignalSpy more(&f.box, &FileListBox::moreClicked);
  // x 360 in row 1 (y 81..161), 60 pixels down, is over the "More..." link. Row 0 at x 200 is not.
  QTest::mouseMove(f.box.viewport(), QPoint(360, 81 + 60));
  EXPECT_EQ(f.box.viewport()->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(f.box.viewport(), Qt::LeftButton, {}, QPoint(360, 81 + 60));
  EXPECT_EQ(more.count(), 1);
  QTest::mouseMove(f.box.viewport(), QPoint(200, 60));
  EXPECT_EQ(f.box.viewport()->cursor().shape(), Qt::ArrowCursor);
  QTest::mouseClick(f.box.viewport(), Qt::LeftButton, {}, QPoint(200, 60));
  EXPECT_EQ(more.count(), 1);
}

TEST(FileListBox, RightReleaseOnARowAsksForTheContextMenu) {
  Fixture f(2);
  QSignalSpy menu(&f.box, &FileListBox::contextMenuAt);
  QTest::mouseClick(f.box.viewport(), Qt::RightButton, {}, QPoint(50, 100));
  ASSERT_EQ(menu.count(), 1);
  EXPECT_EQ(menu[0][0].toInt(), 1);
  // With two rows, y 300 hits no row, so no menu is asked for, unlike rowPressed, which still
  // reports a past-the-end index.
  QTest::mouseClick(f.box.viewport(), Qt::RightButton, {}, QPoint(50, 300));  // no row there
  EXPECT_EQ(menu.count(), 1);
}

TEST(FileListBox, ScrollBarShowsFromTheSixthEntryAndTheWheelMovesThirtyPixels) {
  {
    Fixture f(5);
    EXPECT_FALSE(f.box.verticalScrollBar()->isVisible());
  }
  Fixture f(8);
  EXPECT_TRUE(f.box.verticalScrollBar()->isVisible());
  EXPECT_EQ(f.box.verticalScrollBar()->width(), 17);
  f.box.verticalScrollBar()->setValue(0);
  // One notch down (-120) scrolls 30 pixels. Two notches up from 30 would give -30 and stop at 0.
  QWheelEvent down(QPointF(100, 100), f.box.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(f.box.viewport(), &down);
  EXPECT_EQ(f.box.ScrollPosition(), 30);
  QWheelEvent fastUp(QPointF(100, 100), f.box.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 240),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(f.box.viewport(), &fastUp);
  EXPECT_EQ(f.box.ScrollPosition(), 0);
  // Pressing at the same point after scrolling picks the row under it.
  f.box.verticalScrollBar()->setValue(81 * 2);
  QSignalSpy pressed(&f.box, &FileListBox::rowPressed);
  QTest::mouseClick(f.box.viewport(), Qt::LeftButton, {}, QPoint(100, 10));
  EXPECT_EQ(pressed[0][0].toInt(), 2);
}

TEST(FileListBox, KeysMoveTheSelection) {
  Fixture f(3);  // the last entry is selected
  QSignalSpy chosen(&f.box, &FileListBox::rowChosen);
  QObject::connect(&f.box, &FileListBox::rowChosen, [&](int row) { f.list.Select(row); });
  f.box.setFocus();
  // Up from the last entry (2) selects 1, and Home selects 0, each by way of rowChosen.
  QTest::keyClick(f.box.viewport(), Qt::Key_Up);
  ASSERT_GE(chosen.count(), 1);
  EXPECT_EQ(f.list.SelectedIndex(), 1);
  QTest::keyClick(f.box.viewport(), Qt::Key_Home);
  EXPECT_EQ(f.list.SelectedIndex(), 0);
}

TEST(FileListBox, PaintsRowsWithThumbnailsAndShading) {
  Fixture f(2);
  const QImage img = f.box.Render();
  ASSERT_EQ(img.size(), QSize(434, 408));
  // The thumbnail (blue) at (2, y + 2) of each row, shaded a little.
  const QRgb thumb = img.pixel(50, 81 + 40);
  EXPECT_LT(qRed(thumb), 10);
  EXPECT_GT(qBlue(thumb), 200);
  // The selected row (the last) differs from the other one.
  EXPECT_NE(img.pixel(300, 5), img.pixel(300, 81 + 5));
  const QImage empty = Fixture(0).box.Render();
  EXPECT_EQ(empty.size(), QSize(434, 408));
  // The selected row's text is black; others grey 80.
  bool black = false, grey = false;
  for (int y = 81 + 25; y < 81 + 40; ++y)
    for (int x = 110; x < 200; ++x) black |= img.pixel(x, y) == qRgb(0, 0, 0);
  for (int y = 25; y < 40; ++y)
    for (int x = 110; x < 200; ++x) {
      const QRgb c = img.pixel(x, y);
      // Grey near 80: red between 70 and 85 and equal to green.
      grey |= qRed(c) < 85 && qRed(c) > 70 && qRed(c) == qGreen(c);
    }
  EXPECT_TRUE(black);
  EXPECT_TRUE(grey);
  // At 200 % the picture has twice the pixels.
  EXPECT_EQ(f.box.Render(2.0).size(), QSize(868, 816));
}

TEST(FileListBox, RowsAreListItemsForScreenReaders) {
  Fixture f(2);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&f.box);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->text(QAccessible::Name), "File list");
  QStringList names;
  // A std::function is needed so the lambda can call itself on each child.
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
    for (int i = 0; i < a->childCount(); ++i) {
      QAccessibleInterface* c = a->child(i);
      if (!c) continue;
      if (c->role() == QAccessible::ListItem) names << c->text(QAccessible::Name);
      walk(c);
    }
  };
  walk(list);
  ASSERT_EQ(names.size(), 2) << names.join("|").toStdString();
  EXPECT_TRUE(names[0].contains("clip0.mp4")) << names[0].toStdString();
  // The row name carries FakeProbe's 640×360 as "Resolution: 640x360".
  EXPECT_TRUE(names[1].contains("Resolution: 640x360"));
}

}  // namespace
