/*
 * Serves the layer panel's rows from the layer list through Qt's list-model roles. The row count
 * is cached in rows_ and changes only inside the model reset that Reload performs, so views learn
 * of a longer or shorter list only when Reload is called. data reads the live layer at a row and
 * builds each role from whichever of the three layer classes it is. RowChanged tells views that
 * one row's contents changed, without a reset.
 */
#include "editors/LayerRowsModel.h"

#include "layers/ImageLayer.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"

#include <QFileInfo>

// rows_ starts at the list's count here; later changes to the list reach views only through
// Reload.
LayerRowsModel::LayerRowsModel(LayerList& layers, QObject* parent)
    : QAbstractListModel(parent), layers_(layers), rows_(layers.Count()) {}

int LayerRowsModel::rowCount(const QModelIndex& parent) const {
  // A flat list has no children, so any valid parent gets zero rows.
  return parent.isValid() ? 0 : rows_;
}

QString LayerRowsModel::ShapeName(int shapeKind) {
  switch (shapeKind) {
    case kShapePolyline:
      return tr("Line segment");
    case kShapeCurve:
      return tr("Curve");
    case kShapeRectangle:
      return tr("Rectangle");
    // Any kind other than the three named ones, ellipse included, is called a circle.
    default:
      return tr("Circle");
  }
}

QVariant LayerRowsModel::data(const QModelIndex& index, int role) const {
  // Rows at or past the cached count are refused even if the list has grown since the last Reload.
  if (!index.isValid() || index.row() >= rows_) return {};
  const TLayer* layer = layers_.At(index.row());
  if (!layer) return {};
  // The three casts pick the layer's class; each role below reads only the ones that are not null.
  const auto* text = dynamic_cast<const TTextLayer*>(layer);
  const auto* picture = dynamic_cast<const TImageLayer*>(layer);
  const auto* shape = dynamic_cast<const TSignLayer*>(layer);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
      QString what;
      // The lines are joined by spaces: lines "Hello" and "world" give "Text: Hello world".
      if (text) what = tr("Text: %1").arg(text->Lines.join(QLatin1Char(' ')));
      if (picture)
        what = tr("Picture: %1")
                   .arg(picture->FileName.isEmpty() ? tr("default picture")
                                                    : QFileInfo(picture->FileName).fileName());
      if (shape) what = tr("Shape: %1").arg(ShapeName(shape->ShapeKind));
      // A hidden layer gets a suffix, e.g. "Shape: Curve (hidden)".
      return layer->Visible ? what : tr("%1 (hidden)").arg(what);
    }
    case KindRole:
      return static_cast<int>(layer->LayerKind);
    case VisibleRole:
      return layer->Visible != 0;
    case TextRole:
      return text ? text->Lines.join(QLatin1Char('\n')) : QString();
    case PictureRole:
      return picture ? picture->Picture.ToImage() : QImage();
    case ShapeNameRole:
      return shape ? ShapeName(shape->ShapeKind) : QString();
    default:
      return {};
  }
}

void LayerRowsModel::Reload() {
  // The count changes between begin and end of the reset, so views drop every row and read them
  // all again.
  beginResetModel();
  rows_ = layers_.Count();
  endResetModel();
}

void LayerRowsModel::RowChanged(int row) {
  // Rows outside the cached count are ignored.
  if (row < 0 || row >= rows_) return;
  const QModelIndex i = index(row);
  emit dataChanged(i, i);
}
