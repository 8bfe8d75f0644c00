/*
 * Shows the layers as a list of fixed-height rows. The delegate paints each row from the model's
 * kind, visibility, text, picture and shape-name roles, and it highlights a selected row only when
 * that row's kind matches the panel's own kind. The list view reports each non-right-button press
 * as a row plus a point inside that row, and the panel re-emits this along with selection changes
 * and its button clicks. SelectRow changes the selection without emitting RowSelected, and
 * SetFreezeOthers swaps which of the two lock buttons is shown.
 */
#include "editors/ui/LayerPanel.h"

#include "editors/LayerRowsModel.h"
#include "editors/ui/EditorIcons.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include "app/ui/widgets/TGlyphButton.h"

namespace {

// The row height is used both by the delegate's sizeHint and by the panel's minimum list height.
constexpr int kRowHeight = 46;

// The eye: open when the layer is shown, shut and struck through when hidden (24 x 24).
void PaintEye(QPainter& p, QPoint at, bool visible) {
  // save and restore keep the translation, pen and brush from leaking into the rest of the row's
  // painting.
  p.save();
  p.translate(at);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = visible ? QColor(20, 20, 20) : QColor(150, 150, 150);
  p.setPen(QPen(ink, 1.6));
  p.setBrush(Qt::NoBrush);
  QPainterPath lid;
  // Two quadratic curves from x 2 to x 22, one bowing up and one bowing down, form the outline of
  // the eye.
  lid.moveTo(2, 12);
  lid.quadTo(12, 2, 22, 12);
  lid.quadTo(12, 22, 2, 12);
  p.drawPath(lid);
  if (visible) {
    p.setBrush(ink);
    p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
  } else {
    p.drawLine(QPointF(4, 20), QPointF(20, 4));
  }
  p.restore();
}

// The kind: a "T" for text, a framed landscape for a picture, a pen stroke for a shape.
void PaintKind(QPainter& p, QPoint at, EditorKind kind) {
  p.save();
  p.translate(at);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(150, 30, 0), 1.6));
  p.setBrush(Qt::NoBrush);
  // Any kind other than text or picture falls to the last branch and is drawn as a shape stroke.
  if (kind == kTextKind) {
    QFont f(QStringLiteral("Serif"));
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("T"));
  } else if (kind == kPictureKind) {
    p.drawRect(QRectF(2, 4, 20, 16));
    QPainterPath hill;
    hill.moveTo(3, 19);
    hill.lineTo(9, 11);
    hill.lineTo(14, 16);
    hill.lineTo(17, 13);
    hill.lineTo(21, 19);
    p.drawPath(hill);
  } else {
    QPainterPath s;
    s.moveTo(3, 19);
    s.cubicTo(QPointF(8, 2), QPointF(14, 22), QPointF(21, 5));
    p.drawPath(s);
  }
  p.restore();
}

}  // namespace

// Every row is 46 pixels high and fills the view's width, which fits the list's uniform item
// sizes.
QSize LayerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), kRowHeight);
}

void LayerRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const QRect r = option.rect;
  const auto kind = static_cast<EditorKind>(index.data(LayerRowsModel::KindRole).toInt());
  // A selected row of another kind is painted like an unselected one, so the blue highlight
  // appears only on the delegate's own kind.
  const bool selected = (option.state & QStyle::State_Selected) && kind == kind_;
  p->save();
  p->fillRect(r, selected ? QColor(0, 0, 255) : QColor(235, 235, 235));
  p->setPen(QColor(188, 188, 188));
  p->setBrush(Qt::white);
  // The grey frame and the coloured frame inside it are one pixel apart and form the row's card.
  p->drawRect(r.adjusted(5, 5, -6, -6));
  p->setPen(QColor(150, 30, 0));
  p->drawRect(r.adjusted(6, 6, -7, -7));
  p->setPen(QColor(220, 220, 220));
  // The divider at x 61 separates the eye and the kind icon from the row's content.
  p->drawLine(r.left() + 61, r.top() + 7, r.left() + 61, r.top() + 39);
  PaintEye(*p, r.topLeft() + QPoint(9, 10), index.data(LayerRowsModel::VisibleRole).toBool());
  PaintKind(*p, r.topLeft() + QPoint(35, 10), kind);

  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  p->setFont(font);
  p->setPen(Qt::black);
  if (kind == kTextKind) {
    const QRect box(QPoint(r.left() + 64, r.top() + 15), QPoint(r.right() - 11, r.bottom() - 16));
    // Newlines become spaces so that text on several lines fits on one line, elided at the right.
    const QString text =
        index.data(LayerRowsModel::TextRole).toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
    p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
  } else if (kind == kPictureKind) {
    const QImage pic = index.data(LayerRowsModel::PictureRole).value<QImage>();
    // The picture is scaled into a box from x 96 to x 124 that is inset 9 pixels from the top and
    // bottom.
    const QRect box(QPoint(r.left() + 96, r.top() + 9), QPoint(r.left() + 124, r.bottom() - 9));
    if (!pic.isNull()) p->drawImage(box, pic);
  } else {
    const QRect box(QPoint(r.left() + 64, r.top() + 14), QPoint(r.right() - 11, r.bottom() - 14));
    const QString name = index.data(LayerRowsModel::ShapeNameRole).toString();
    p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(name, Qt::ElideRight, box.width()));
  }
  if (option.state & QStyle::State_HasFocus) {
    p->setPen(QPen(QColor(0, 120, 215), 1, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(r.adjusted(1, 1, -2, -2));
  }
  p->restore();
}

LayerListView::LayerListView(QWidget* parent) : QListView(parent) {
  setObjectName(QStringLiteral("layer_list"));
  setAccessibleName(tr("Layers"));
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, QColor(235, 235, 235));
  setPalette(pal);
}

void LayerListView::mousePressEvent(QMouseEvent* event) {
  // The base class runs first, so the selection has already moved when RowPressed fires, and right
  // presses only select.
  QListView::mousePressEvent(event);
  if (event->button() == Qt::RightButton) return;
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return;
  const QRect r = visualRect(index);
  // The point is relative to the row: a press at y 60 on the second row, whose top is 46, reports
  // y 14.
  emit RowPressed(index.row(), pos.x() - r.left(), pos.y() - r.top());
}

LayerPanel::LayerPanel(EditorKind kind, QAbstractItemModel* model, QWidget* parent) : QWidget(parent) {
  list_ = new LayerListView(this);
  list_->setModel(model);
  // The list owns the delegate, and kind tells the delegate which rows may show as selected.
  list_->setItemDelegate(new LayerRowDelegate(kind, list_));
  list_->setFixedWidth(144);
  // The minimum height is room for two rows, which is 92 pixels.
  list_->setMinimumHeight(2 * kRowHeight);

  delete_ = MakeEditorButton(EditorIconKind::DeleteLayer, tr("Delete"), QStringLiteral("SpeedButton2"), this);
  up_ = MakeEditorButton(EditorIconKind::MoveUp, tr("Move up"), QStringLiteral("SpeedButton3"), this);
  down_ = MakeEditorButton(EditorIconKind::MoveDown, tr("Move down"), QStringLiteral("SpeedButton4"), this);
  lock1_ = MakeEditorButton(EditorIconKind::Unlocked, tr("Freeze others"), QStringLiteral("lock_1"), this);
  lock2_ = MakeEditorButton(EditorIconKind::Locked, tr("Others frozen (click to release)"),
                            QStringLiteral("lock_2"), this);
  // Only one lock button shows at a time, and SetFreezeOthers swaps them.
  lock2_->hide();

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(2);
  buttons->addWidget(delete_);
  buttons->addWidget(up_);
  buttons->addWidget(down_);
  buttons->addStretch(1);
  buttons->addWidget(lock1_);
  buttons->addWidget(lock2_);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);
  box->addWidget(list_, 1);
  box->addLayout(buttons);

  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // A current index cleared to invalid is not forwarded.
            if (current.isValid()) emit RowSelected(current.row());
          });
  // A reset (rows rebuilt) replaces the selection model's contents but not the model itself.
  connect(list_, &LayerListView::RowPressed, this, &LayerPanel::RowPressed);
  connect(delete_, &TGlyphButton::clicked, this, &LayerPanel::DeleteClicked);
  connect(up_, &TGlyphButton::clicked, this, &LayerPanel::UpClicked);
  connect(down_, &TGlyphButton::clicked, this, &LayerPanel::DownClicked);
  connect(lock1_, &TGlyphButton::clicked, this, &LayerPanel::FreezeOn);
  connect(lock2_, &TGlyphButton::clicked, this, &LayerPanel::FreezeOff);
}

void LayerPanel::SelectRow(int row) {
  QItemSelectionModel* sel = list_->selectionModel();
  // The blocker keeps this programmatic change from emitting RowSelected, and since the view also
  // misses the signals it would repaint on, the viewport is updated by hand at the end.
  const QSignalBlocker block(sel);
  // A row out of range, such as -1 or rowCount, clears the selection.
  if (row < 0 || row >= list_->model()->rowCount()) {
    sel->clear();
  } else {
    const QModelIndex i = list_->model()->index(row, 0);
    sel->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    list_->scrollTo(i);
  }
  list_->viewport()->update();
}

void LayerPanel::SetFreezeOthers(bool on) {
  // on shows the locked button, which turns freezing off, and hides the one that turns it on.
  lock1_->setVisible(!on);
  lock2_->setVisible(on);
}
