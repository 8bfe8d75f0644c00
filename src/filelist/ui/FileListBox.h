#pragma once

// The painted file list of the main window (PaintBox1 with ScrollBox1): one 81-pixel row per entry
// with its thumbnail and facts, drawn off screen over the window's background and shaded towards
// the edges. It shows a FileListModel and tells its owner what the mouse and keys did; what that
// means for the list is decided there. Screen readers see a list whose items are the entries.

#include <QImage>
#include <QListView>

class FileListModel;

class FileListBox : public QListView {
  Q_OBJECT
 public:
  explicit FileListBox(QWidget* parent = nullptr);

  void SetFileListModel(FileListModel* model);
  // Once the main window is closing the list is no longer painted.
  void SetClosing(bool closing);
  // Scrolls as the main window's wheel does (30 pixels a step).
  void WheelScroll(int angleDeltaY, int pixelDeltaY);
  int ScrollPosition() const;
  // The picture the list shows now (what a paint event draws), for tests and screenshots.
  QImage Render(qreal dpr = 1.0) const;

 signals:
  // A button went down over a row (any row index >= 0; it may lie past the last entry).
  void rowPressed(int row, Qt::MouseButton button);
  // The keyboard moved the current row.
  void rowChosen(int row);
  // A left or right release on the selected entry's "More..." link.
  void moreClicked();
  // A right release over an existing row.
  void contextMenuAt(int row, const QPoint& globalPos);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void selectedRowChanged(int row);
  bool overLink(const QPoint& pos) const;
  QImage rowPicture(bool selected, int width, qreal dpr) const;
  // The pictures every paint uses (background, list_1, list_2, shading), drawn once per size and
  // pixel ratio.
  struct Pictures {
    QSize size;
    qreal dpr = 0;
    QImage background, normal, selected, shade;
  };
  const Pictures& pictures(QSize size, qreal dpr) const;

  FileListModel* model_ = nullptr;
  bool closing_ = false;
  bool syncing_ = false;
  bool hand_ = false;
  mutable Pictures pictures_;
};
