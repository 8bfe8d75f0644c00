// The file list as an item model: rows follow the list through adding, removal and clearing,
// checked by Qt's model tester; the geometry of the painted rows.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "filelist/FileList.h"
#include "filelist/FileListGeometry.h"
#include "filelist/FileListModel.h"
#include "support/TestMedia.h"

namespace {

// Fills every field the model shows, so each role below has known text and a 100x80 red thumbnail.
bool FakeProbe(const QString& path, TList_item& item) {
  if (path.contains(QLatin1String("bad"))) return false;
  item.Width = 320;
  item.Height = 240;
  item.SizeText = QStringLiteral("1.5 MB");
  item.DurationText = QStringLiteral("00:01:02");
  item.Thumbnail = QImage(100, 80, QImage::Format_RGB888);
  item.Thumbnail.fill(Qt::red);
  return true;
}

// Forwards the list's changes to the model, as the main window does.
struct SyncView : FileListView {
  FileListModel* model = nullptr;
  // The model catches up with the list only through Sync, so each change the list reports is
  // passed on here.
  void FileListChanged() override {
    if (model) model->Sync();
  }
};

TEST(FileListModel, FollowsTheListThroughEveryChange) {
  EnsureTestApp();
  SyncView view;
  FileList list(FakeProbe, &view);
  FileListModel model(list);
  view.model = &model;
  // In Fatal mode the tester aborts the test the moment the model breaks one of Qt's model rules
  // during the changes below.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy selected(&model, &FileListModel::selectedRowChanged);

  list.AddFiles({"/v/a.avi", "/v/bad.avi", "/v/b.avi", "/v/c.avi"});
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(inserted.count(), 3);  // one row at a time, as each entry is probed
  EXPECT_EQ(model.index(0).data().toString(), "/v/a.avi");
  EXPECT_EQ(model.index(2).data(FileListModel::FullPathRole).toString(), "/v/c.avi");
  EXPECT_EQ(model.SelectedRow(), 2);
  EXPECT_TRUE(model.index(2).data(FileListModel::SelectedRole).toBool());
  EXPECT_FALSE(model.index(0).data(FileListModel::SelectedRole).toBool());
  // The selection signal fired once for the whole batch, though three rows came in.
  EXPECT_EQ(selected.count(), 1);

  list.Select(0);
  EXPECT_EQ(model.SelectedRow(), 0);
  EXPECT_TRUE(model.index(0).data(FileListModel::SelectedRole).toBool());

  list.Remove();  // the first entry goes; index 0 stays selected
  ASSERT_EQ(model.rowCount(), 2);
  // Removal is one rowsRemoved signal, and b.avi moves up to row 0.
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(model.index(0).data().toString(), "/v/b.avi");
  EXPECT_TRUE(model.index(0).data(FileListModel::SelectedRole).toBool());

  list.AddFiles({"/v/d.avi"});
  EXPECT_EQ(model.rowCount(), 3);
  // Adding moves the selection to the new last row, 2.
  EXPECT_EQ(model.SelectedRow(), 2);

  list.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.SelectedRow(), -1);
}

TEST(FileListModel, RowsCarryTheFactsAsShown) {
  EnsureTestApp();
  SyncView view;
  FileList list(FakeProbe, &view);
  FileListModel model(list);
  view.model = &model;
  list.AddFiles({"/a/very/long/folder/name/that/goes/on/and/on/clip.mp4"});
  const QModelIndex row = model.index(0);
  EXPECT_EQ(row.data(Qt::DisplayRole).toString(), list.Item(0).DisplayName);
  // The long path is shortened for display to at most 47 characters.
  EXPECT_LE(row.data(Qt::DisplayRole).toString().size(), 47);
  EXPECT_EQ(row.data(FileListModel::SizeLineRole).toString(), "File Size: 1.5 MB");
  EXPECT_EQ(row.data(FileListModel::ResolutionLineRole).toString(), "Resolution: 320x240");
  EXPECT_EQ(row.data(FileListModel::DurationLineRole).toString(), "Duration: 00:01:02");
  EXPECT_EQ(row.data(FileListModel::ThumbnailRole).value<QImage>().size(), QSize(100, 80));
  // Screen readers hear the name and the facts.
  const QString spoken = row.data(Qt::AccessibleTextRole).toString();
  EXPECT_TRUE(spoken.contains("Resolution: 320x240")) << spoken.toStdString();
  EXPECT_TRUE(spoken.contains("Duration: 00:01:02"));
}

TEST(FileListGeometry, RowsLinksWheelAndScrollBar) {
  namespace G = FileListGeometry;
  struct RowCase {
    int y, scroll, row;
  } rows[] = {{0, 0, 0}, {80, 0, 0}, {81, 0, 1}, {0, 81, 1}, {10, 75, 1}, {407, 0, 5}, {-1, 0, -1}};
  for (const RowCase& c : rows) EXPECT_EQ(G::RowAt(c.y, c.scroll), c.row) << c.y << "+" << c.scroll;
  // Scrolled by 100 pixels, row 1 is the first shown and its top sits at 81 - 100 = -19.
  EXPECT_EQ(G::FirstVisibleRow(100), 1);
  EXPECT_EQ(G::FirstRowTop(100), -19);

  struct LinkCase {
    int x, y;
    bool over;
  } links[] = {{351, 57, true},  {389, 70, true},  {350, 60, false}, {390, 60, false},
               {360, 56, false}, {360, 71, false}, {100, 60, false}};
  for (const LinkCase& c : links) EXPECT_EQ(G::OverMoreLink(c.x, c.y), c.over) << c.x << "," << c.y;

  // Five rows (405 pixels) fit; the sixth brings the scroll bar.
  EXPECT_FALSE(G::ScrollBarShown(5));
  EXPECT_TRUE(G::ScrollBarShown(6));

  // A notch of 120 scrolls 30 pixels up and larger angles still scroll 30; a nonzero pixel delta
  // is used instead, negated.
  EXPECT_EQ(G::WheelScroll(120, 0), -30);
  EXPECT_EQ(G::WheelScroll(240, 0), -30);  // a fast turn still scrolls up
  EXPECT_EQ(G::WheelScroll(-120, 0), 30);
  EXPECT_EQ(G::WheelScroll(0, 0), 0);
  EXPECT_EQ(G::WheelScroll(120, 12), -12);  // pixel devices scroll by their pixels
}

TEST(FileListGeometry, ShadingMultipliesEveryChannelDividingBy256) {
  QImage list(3, 1, QImage::Format_RGB32);
  list.setPixel(0, 0, qRgb(255, 128, 10));
  list.setPixel(1, 0, qRgb(200, 200, 200));
  list.setPixel(2, 0, qRgb(0, 255, 255));
  QImage shade(2, 1, QImage::Format_RGB32);  // narrower: the third pixel stays
  shade.setPixel(0, 0, qRgb(255, 255, 255));
  shade.setPixel(1, 0, qRgb(128, 0, 64));
  FileListGeometry::MultiplyByShade(list, shade);
  // Each channel becomes list * shade / 256: 255 * 255 / 256 = 254, 128 * 255 / 256 = 127, 10 *
  // 255 / 256 = 9, and for the second pixel 200 * 128 / 256 = 100, 0 and 200 * 64 / 256 = 50.
  EXPECT_EQ(list.pixel(0, 0), qRgb(254, 127, 9));
  EXPECT_EQ(list.pixel(1, 0), qRgb(100, 0, 50));
  EXPECT_EQ(list.pixel(2, 0), qRgb(0, 255, 255));
}

}  // namespace
