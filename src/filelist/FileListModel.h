#pragma once

// The file list as a Qt item model: one row per entry in list order, with the texts of a painted
// row, the thumbnail and the selection. The model only reads the list; whoever is told that the
// list changed (FileListView::FileListChanged) calls Sync(), which turns the difference into the
// model's insert, remove and change signals. Main thread only. No widgets.

#include <QAbstractListModel>
#include <QImage>

#include <vector>

class FileList;
struct TList_item;

class FileListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    ThumbnailRole = Qt::UserRole + 1,  // QImage, 100 x 80 (null when no frame was grabbed)
    FullPathRole,                      // QString
    SizeLineRole,                      // "File Size: " + size
    ResolutionLineRole,                // "Resolution: " + width + "x" + height
    DurationLineRole,                  // "Duration: " + HH:MM:SS
    SelectedRole,                      // bool: the list's selected entry
  };

  explicit FileListModel(const FileList& list, QObject* parent = nullptr);

  // Brings the rows in step with the list: removed entries leave, new ones are inserted where the
  // list has them, changed ones are reported. Emits selectedRowChanged when the selection moved.
  void Sync();
  // The list's selected row (-1 = none) as of the last Sync.
  int SelectedRow() const { return selected_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The three fact lines of a row.
  static QString SizeLine(const TList_item& item);
  static QString ResolutionLine(const TList_item& item);
  static QString DurationLine(const TList_item& item);

 signals:
  void selectedRowChanged(int row);

 private:
  struct Row {
    const TList_item* id = nullptr;  // identity only; never read after the list dropped it
    QString displayName, fullPath, sizeLine, resolutionLine, durationLine;
    QImage thumbnail;
    bool selected = false;
    bool sameEntry(const Row& o) const { return id == o.id && fullPath == o.fullPath; }
  };
  static Row RowOf(const TList_item& item);

  const FileList& list_;
  std::vector<Row> rows_;
  int selected_ = -1;
};
