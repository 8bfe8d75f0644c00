#pragma once

// The layer panel's rows: one per layer of the layer list, in list order (row 0 is the layer
// drawn last, on top). The rows hold no text of their own on screen; the panel draws them from
// the roles below. DisplayRole carries a description for screen readers and tests.

#include "layers/LayerList.h"

#include <QAbstractListModel>
#include <QImage>

class LayerRowsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    KindRole = Qt::UserRole + 1,  // int: 0 text, 1 picture, 2 shape
    VisibleRole,                  // bool
    TextRole,                     // QString: a text layer's lines joined by line breaks
    PictureRole,                  // QImage: a picture layer's picture
    ShapeNameRole,                // QString: "Line segment", "Curve", "Rectangle", "Circle"
  };

  explicit LayerRowsModel(LayerList& layers, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // The list's order or length changed: every row is read again.
  void Reload();
  // Row i shows something new (text, visibility, picture).
  void RowChanged(int row);

  // The shape names by ShapeKind.
  static QString ShapeName(int shapeKind);

 private:
  LayerList& layers_;
  int rows_ = 0;  // the count the views were told about
};
