#pragma once

// The editors' layer panel: the rows of every layer (layer_list, drawn from the layer model),
// with the eye icon, the kind icon and the layer's text, picture or shape name; the Delete,
// Move up and Move down buttons and the "Freeze others" lock. It reports what the user does
// and shows what it is told; the presenter decides.

#include "editors/LayerAccess.h"

#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

class QAbstractItemModel;
class TGlyphButton;

// Draws one row: the card, the eye, the kind icon and the content. Rows of the editor's kind
// are highlighted when selected; others never are.
class LayerRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  LayerRowDelegate(EditorKind kind, QObject* parent = nullptr) : QStyledItemDelegate(parent), kind_(kind) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  EditorKind kind_;
};

// layer_list: reports presses with the position inside the row (for the eye icon).
class LayerListView : public QListView {
  Q_OBJECT

 public:
  explicit LayerListView(QWidget* parent = nullptr);

 signals:
  // After the press has selected the row.
  void RowPressed(int row, int x, int yInRow);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class LayerPanel : public QWidget {
  Q_OBJECT

 public:
  LayerPanel(EditorKind kind, QAbstractItemModel* model, QWidget* parent = nullptr);

  LayerListView* List() const { return list_; }
  // Selects row (-1: none) without reporting it.
  void SelectRow(int row);
  void SetFreezeOthers(bool on);
  TGlyphButton* DeleteButton() const { return delete_; }
  TGlyphButton* UpButton() const { return up_; }
  TGlyphButton* DownButton() const { return down_; }
  TGlyphButton* LockOff() const { return lock1_; }
  TGlyphButton* LockOn() const { return lock2_; }

 signals:
  void RowSelected(int row);
  void RowPressed(int row, int x, int yInRow);
  void DeleteClicked();
  void UpClicked();
  void DownClicked();
  void FreezeOn();
  void FreezeOff();

 private:
  LayerListView* list_;
  TGlyphButton* delete_;
  TGlyphButton* up_;
  TGlyphButton* down_;
  TGlyphButton* lock1_;
  TGlyphButton* lock2_;
};
