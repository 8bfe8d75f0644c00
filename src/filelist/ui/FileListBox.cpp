/*
 * A QListView that paints the whole file list itself, as one image per paint. The background, the
 * two row card pictures and the shade are cached per viewport size and pixel ratio; each visible
 * row then gets its card, thumbnail, name, three fact lines and a "More..." link, and the result
 * is multiplied by the shade. The model's selectedRowChanged drives the view's selection, and
 * syncing_ stops that echo from coming back as rowChosen. Mouse and wheel events are handled here,
 * not by QListView: positions become rows through FileListGeometry and leave as rowPressed,
 * moreClicked and contextMenuAt.
 */
#include "filelist/ui/FileListBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include "app/ui/widgets/Skin.h"
#include "filelist/FileListGeometry.h"
#include "filelist/FileListModel.h"

namespace G = FileListGeometry;

namespace {

// Rows are 81 pixels high whatever the font says; the box paints them itself.
class RowSize : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The fixed height gives the scroll range 81 pixels per row; paint is empty because Render draws
  // every row.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {1, G::kRowHeight};
  }
  void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
};

QFont ListFont() {
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(9);
  return f;
}

// The shading picture: neutral in the middle, darker towards the top, bottom and right edges.
QImage ShadePicture(QSize size, qreal dpr) {
  // Built in device pixels, so it lines up pixel for pixel with the rendered list when multiplied.
  QImage shade(static_cast<int>(size.width() * dpr), static_cast<int>(size.height() * dpr),
               QImage::Format_RGB32);
  shade.setDevicePixelRatio(dpr);
  shade.fill(QColor(255, 255, 255));
  QPainter p(&shade);
  const qreal w = size.width(), h = size.height();
  auto edge = [&](const QRectF& r, QPointF from, QPointF to) {
    QLinearGradient g(from, to);
    g.setColorAt(0, QColor(150, 150, 160));
    g.setColorAt(1, QColor(255, 255, 255));
    p.fillRect(r, g);
  };
  // Each band runs from the edge colour at the edge to white 14 pixels in; multiplying by white
  // leaves the list unchanged.
  edge(QRectF(0, 0, w, 14), QPointF(0, 0), QPointF(0, 14));
  edge(QRectF(0, h - 14, w, 14), QPointF(0, h), QPointF(0, h - 14));
  // The right edge is multiplied over the top and bottom bands, so the right-hand corners come out
  // darker than either edge alone.
  p.setCompositionMode(QPainter::CompositionMode_Multiply);
  edge(QRectF(w - 10, 0, 10, h), QPointF(w, 0), QPointF(w - 10, 0));
  return shade;
}

}  // namespace

FileListBox::FileListBox(QWidget* parent) : QListView(parent) {
  setFrameShape(QFrame::NoFrame);
  // Per-pixel scrolling makes the scroll bar value the pixel offset that FileListGeometry expects.
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setMouseTracking(true);
  setAcceptDrops(false);  // files are dropped on the main window
  setSpacing(0);
  setAccessibleName(tr("File list"));
  // Every pixel of the viewport is painted here: nothing underneath needs painting first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Scroll bar steps match one wheel step.
  verticalScrollBar()->setSingleStep(G::kWheelStep);
  setItemDelegate(new RowSize(this));
  // ScrollBox1: 17 pixels wide at the list's right edge, drawn with the skin's colours.
  verticalScrollBar()->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical { background: #1d2127; width: 17px; margin: 0; border-left: 1px solid #343a44; }"
      "QScrollBar::handle:vertical { background: #4a5361; min-height: 24px; border-radius: 4px; margin: 2px "
      "3px; }"
      "QScrollBar::handle:vertical:hover { background: #3cc8b4; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

// The model must not be null; its current selection is applied at once so the view starts in step.
void FileListBox::SetFileListModel(FileListModel* model) {
  model_ = model;
  setModel(model);
  connect(model, &FileListModel::selectedRowChanged, this, &FileListBox::selectedRowChanged);
  selectedRowChanged(model->SelectedRow());
}

void FileListBox::SetClosing(bool closing) {
  closing_ = closing;
}

void FileListBox::selectedRowChanged(int row) {
  // Marks the changes made here so currentChanged does not report them as the user's choice.
  syncing_ = true;
  if (row >= 0) {
    const QModelIndex at = model_->index(row);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    scrollTo(at);
  } else {
    selectionModel()->clear();
  }
  syncing_ = false;
  viewport()->update();
}

void FileListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QListView::currentChanged(current, previous);
  // Only changes not caused by selectedRowChanged are reported, so a model-driven selection is
  // never sent back as a choice.
  if (!syncing_ && current.isValid()) emit rowChosen(current.row());
}

int FileListBox::ScrollPosition() const {
  return verticalScrollBar()->value();
}

void FileListBox::WheelScroll(int angleDeltaY, int pixelDeltaY) {
  QScrollBar* bar = verticalScrollBar();
  // setValue clamps to the bar's range, so scrolling past either end stops there.
  bar->setValue(bar->value() + G::WheelScroll(angleDeltaY, pixelDeltaY));
  viewport()->update();
}

void FileListBox::wheelEvent(QWheelEvent* e) {
  WheelScroll(e->angleDelta().y(), e->pixelDelta().y());
  e->accept();
}

bool FileListBox::overLink(const QPoint& pos) const {
  // Without a model, or outside the entries, there is no link.
  if (!model_) return false;
  const int row = G::RowAt(pos.y(), ScrollPosition());
  if (row < 0 || row >= model_->rowCount()) return false;
  // Row top in viewport coordinates. Example: scroll 100, y 50 gives row 150 div 81 = 1, top 81 -
  // 100 = -19, offset 69, inside the link's band of 56 to 71.
  const int top = row * G::kRowHeight - ScrollPosition();
  return G::OverMoreLink(pos.x(), pos.y() - top);
}

void FileListBox::mousePressEvent(QMouseEvent* e) {
  const int row = G::RowAt(e->position().toPoint().y(), ScrollPosition());
  setFocus(Qt::MouseFocusReason);
  // QListView's own press handling is not called; the row may lie past the last entry and is
  // emitted anyway.
  if (row >= 0) emit rowPressed(row, e->button());
  e->accept();
}

void FileListBox::mouseMoveEvent(QMouseEvent* e) {
  hand_ = overLink(e->position().toPoint());
  viewport()->setCursor(hand_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  e->accept();
}

void FileListBox::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  hand_ = overLink(pos);
  // The link acts on release over any row's link, but only while some entry is selected.
  if (model_ && model_->SelectedRow() >= 0 && hand_) emit moreClicked();
  const int row = G::RowAt(pos.y(), ScrollPosition());
  // Unlike rowPressed, the context menu needs a row that holds an entry.
  if (e->button() == Qt::RightButton && model_ && row >= 0 && row < model_->rowCount())
    emit contextMenuAt(row, e->globalPosition().toPoint());
  e->accept();
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double click is two clicks; nothing more.
  mousePressEvent(e);
}

// Both cards are full-width pictures, drawn here once per cache rebuild and then copied into each
// row.
QImage FileListBox::rowPicture(bool selected, int width, qreal dpr) const {
  // list_1 (other entries) and list_2 (the selected one).
  QImage img(static_cast<int>(width * dpr), static_cast<int>(G::kRowHeight * dpr),
             QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1-pixel pen on whole pixels at ratio 1, so the border is
  // crisp.
  const QRectF card(0.5, 0.5, width - 1, G::kRowHeight - 1);
  QLinearGradient g(card.topLeft(), card.bottomLeft());
  if (selected) {
    g.setColorAt(0, QColor(0xd4, 0xf5, 0xef));
    g.setColorAt(1, QColor(0xa8, 0xe4, 0xd9));
  } else {
    g.setColorAt(0, QColor(0xee, 0xf0, 0xf3));
    g.setColorAt(1, QColor(0xd5, 0xd9, 0xdf));
  }
  p.setPen(QPen(selected ? Skin::AccentColor().darker(130) : QColor(0xa9, 0xb0, 0xba), 1));
  p.setBrush(g);
  p.drawRoundedRect(card, 5, 5);
  if (selected) {
    p.setPen(Qt::NoPen);
    p.setBrush(Skin::AccentColor().darker(115));
    // The selected card also gets a narrow accent bar 6 pixels in from its right edge.
    p.drawRoundedRect(QRectF(card.right() - 6, card.top() + 6, 3, card.height() - 12), 1.5, 1.5);
  }
  return img;
}

const FileListBox::Pictures& FileListBox::pictures(QSize size, qreal dpr) const {
  // The cache is rebuilt only when the viewport size or pixel ratio changes.
  if (pictures_.size == size && qFuzzyCompare(pictures_.dpr, dpr)) return pictures_;
  pictures_.size = size;
  pictures_.dpr = dpr;
  // The window's background below the buttons.
  pictures_.background = QImage(static_cast<int>(size.width() * dpr), static_cast<int>(size.height() * dpr),
                                QImage::Format_ARGB32_Premultiplied);
  pictures_.background.setDevicePixelRatio(dpr);
  {
    QPainter p(&pictures_.background);
    Skin::PaintWindowBackground(p, QRectF(0, -82, size.width(), 520), 82);
  }
  pictures_.normal = rowPicture(false, size.width(), dpr);
  pictures_.selected = rowPicture(true, size.width(), dpr);
  pictures_.shade = ShadePicture(size, dpr);
  return pictures_;
}

QImage FileListBox::Render(qreal dpr) const {
  const QSize size = viewport()->size();
  const Pictures& pics = pictures(size, dpr);
  // Each paint starts from a copy, so the cached background stays untouched.
  QImage out = pics.background.copy();
  out.setDevicePixelRatio(dpr);
  QPainter p(&out);
  const int count = model_ ? model_->rowCount() : 0;
  if (count > 0) {
    p.setFont(ListFont());
    const int scroll = ScrollPosition();
    const QImage& normal = pics.normal;
    const QImage& selected = pics.selected;
    int y = G::FirstRowTop(scroll);
    // Starts at the first visible row's top (0 or negative) and stops at the last entry or the
    // viewport's bottom.
    for (int row = G::FirstVisibleRow(scroll); row < count && y < size.height(); ++row, y += G::kRowHeight) {
      const QModelIndex at = model_->index(row);
      const bool isSelected = at.data(FileListModel::SelectedRole).toBool();
      p.drawImage(QPointF(0, y), isSelected ? selected : normal);
      const QImage thumb = at.data(FileListModel::ThumbnailRole).value<QImage>();
      // Thumbnails go into a fixed 100 x 80 box 2 pixels in; a null one leaves the card bare.
      if (!thumb.isNull()) p.drawImage(QRectF(2, y + 2, 100, 80), thumb);
      p.setPen(isSelected ? QColor(0, 0, 0) : QColor(80, 80, 80));
      const QFontMetrics fm(p.font());
      // The name is elided to the 280 pixels between x 110 and the link column at 390.
      const QString name = fm.elidedText(at.data(Qt::DisplayRole).toString(), Qt::ElideRight, 390 - 110);
      p.drawText(QRect(110, y + 10, 390 - 110, 18), Qt::AlignLeft | Qt::AlignTop, name);
      const auto line = [&](int dy, int role) {
        // Fact lines sit 25, 40 and 55 pixels below the row top, placed by baseline through the
        // font ascent.
        p.drawText(QPoint(110, y + dy + fm.ascent()), at.data(role).toString());
      };
      line(25, FileListModel::SizeLineRole);
      line(40, FileListModel::ResolutionLineRole);
      line(55, FileListModel::DurationLineRole);
      QFont link = p.font();
      link.setUnderline(true);
      p.save();
      p.setFont(link);
      p.setPen(isSelected ? QColor(0, 90, 80) : QColor(40, 100, 150));
      // Drawn at x 350 on the duration line, the area that OverMoreLink tests.
      p.drawText(QPoint(350, y + 55 + fm.ascent()), tr("More..."));
      p.restore();
    }
    // The painter must end before MultiplyByShade rewrites the pixels.
    p.end();
    // Shading is applied only when there are rows; an empty list shows the plain background.
    G::MultiplyByShade(out, pics.shade);
  }
  return out;
}

void FileListBox::paintEvent(QPaintEvent*) {
  // While closing, paint events draw nothing.
  if (closing_) return;
  QPainter p(viewport());
  // Rendered at the widget's device pixel ratio and drawn at the viewport's origin.
  p.drawImage(QPointF(0, 0), Render(devicePixelRatioF()));
}
