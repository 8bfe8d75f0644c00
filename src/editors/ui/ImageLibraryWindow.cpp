/*
 * Builds the modal watermark library window: a row of category buttons, a horizontally scrolling
 * strip of thumbnails and four command buttons, all placed at fixed pixel positions. Every click
 * and key goes to ImageLibraryPresenter, which calls back through the ImageLibraryView methods to
 * disable the current category, resize or repaint the strip, move its scroll position, ask
 * questions and close the window. The strip draws only the visible part of an image that the
 * presenter composes, and it turns arrow keys into simulated clicks.
 */
#include "editors/ui/ImageLibraryWindow.h"

#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "editors/ImageEditorMath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>

namespace {

// The category buttons' places in the top row: left edge and width.
constexpr int kCategoryButtons[kLibraryCategoryCount][2] = {
    {6, 72},   {78, 57},  {135, 46}, {181, 59}, {240, 43}, {283, 61},
    {344, 55}, {399, 45}, {444, 39}, {483, 88}, {571, 80},
};
// Their design names, in presenter order.
const char* const kCategoryButtonNames[kLibraryCategoryCount] = {
    "GlyphButton1", "GlyphButton2", "GlyphButton3", "GlyphButton4", "GlyphButton5",  "GlyphButton6",
    "GlyphButton7", "GlyphButton8", "GlyphButton9", "GlyphButton0", "GlyphButton10",
};

// The captions are only marked with QT_TRANSLATE_NOOP and are translated here at call time in the
// ImageLibraryWindow context; category must be between 0 and kLibraryCategoryCount - 1, and it is
// not checked.
QString CategoryCaption(int category) {
  static const char* const captions[kLibraryCategoryCount] = {
      QT_TRANSLATE_NOOP("ImageLibraryWindow", "Protection"),
      QT_TRANSLATE_NOOP("ImageLibraryWindow", "Business"),
      QT_TRANSLATE_NOOP("ImageLibraryWindow", "Love"),
      QT_TRANSLATE_NOOP("ImageLibraryWindow", "Festival"),
      QT_TRANSLATE_NOOP("ImageLibraryWindow", "Icon"),
      QT_TRANSLATE_NOOP("ImageLibraryWindow", "Feature"),
      QT_TRANSLATE_NOOP("ImageLibraryWindow", "Digital"),
      QT_TRANSLATE_NOOP("ImageLibraryWindow", "Cute"),
      QT_TRANSLATE_NOOP("ImageLibraryWindow", "Life"),
      QT_TRANSLATE_NOOP("ImageLibraryWindow", "Animated"),
      QT_TRANSLATE_NOOP("ImageLibraryWindow", "User"),
  };
  return QCoreApplication::translate("ImageLibraryWindow", captions[category]);
}

// Gives a command button an absolute place, because this window uses no layout.
TGlyphButton* CommandButton(const QString& name, GlyphArt::Icon icon, const QString& caption,
                            const QString& hint, const QRect& place, QWidget* parent) {
  auto* b = new TGlyphButton(parent);
  b->setObjectName(name);
  b->setGeometry(place);
  GlyphArt::Dress(b, GlyphArt::Face{icon, caption, GlyphArt::Kind::Bar}, hint);
  return b;
}

}  // namespace

// ------------------------------------------------------------------ the strip

LibraryStrip::LibraryStrip(ImageLibraryPresenter& presenter, QWidget* parent)
    : QWidget(parent), presenter_(presenter) {
  setObjectName(QStringLiteral("paintbox1"));
  setAccessibleName(tr("Pictures"));
  setFocusPolicy(Qt::StrongFocus);
  // The opaque-paint attribute stops Qt from clearing the background, which relies on PaintStrip
  // covering every pixel of each area it is asked for.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(sizeHint());
}

QSize LibraryStrip::sizeHint() const {
  // The width comes from the presenter and so grows with the number of pictures, while the height
  // is fixed.
  return QSize(presenter_.PaintBoxWidth(), kLibraryStripHeight);
}

void LibraryStrip::paintEvent(QPaintEvent* event) {
  // Only the part that shows is composed: the strip can be thousands of pixels wide.
  QPainter p(this);
  const QRect area = event->rect();
  // PaintStrip returns an image for exactly the damaged area, and it is drawn at that area's
  // top-left corner, so a repaint of x 600 to 1199 composes only those 600 columns.
  p.drawImage(area.topLeft(), presenter_.PaintStrip(area));
}

void LibraryStrip::mousePressEvent(QMouseEvent* event) {
  setFocus();
  // Focus is taken so the arrow keys reach keyPressEvent, and the presenter gets only x and the
  // button because the strip is a single row.
  presenter_.paintbox1MouseDown(event->position().toPoint().x(), event->button());
}

void LibraryStrip::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) presenter_.paintbox1DblClick();
}

void LibraryStrip::keyPressEvent(QKeyEvent* event) {
  // The arrow keys pick the next picture as a click on it would; Return chooses it.
  const int selected = presenter_.LibrarySelection();
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // At either end the target falls outside the list (for example -1 from the first picture),
      // and the key is ignored.
      const int target = selected + (event->key() == Qt::Key_Left ? -1 : 1);
      if (target < 0 || target >= presenter_.LibraryFiles().size()) return;
      // A press at the target cell's x sends the selection through the same presenter path as a
      // mouse click.
      presenter_.paintbox1MouseDown(LibraryCellX(target), Qt::LeftButton);
      // The strip's parent is the scroll area's viewport, and the viewport's parent is the
      // QScrollArea itself.
      auto* box = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
      if (box)
        box->ensureVisible(LibraryCellX(target) + kLibraryCell / 2, kLibraryStripHeight / 2, kLibraryPitch,
                           0);
      return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      presenter_.paintbox1DblClick();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

// ------------------------------------------------------------------ the window

ImageLibraryWindow::ImageLibraryWindow(ImageLibraryPresenter& presenter, QWidget* parent)
    : SkinnedDialog(parent), presenter_(presenter) {
  setObjectName(QStringLiteral("Twatermark_browse"));
  setWindowTitle(tr("Browse"));
  setModal(true);
  // A fixed dialog without title-bar buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  ImageLibraryPresenter* p = &presenter_;
  for (int i = 0; i < kLibraryCategoryCount; ++i) {
    auto* b = new TGlyphButton(this);
    b->setObjectName(QLatin1String(kCategoryButtonNames[i]));
    b->setGeometry(kCategoryButtons[i][0], 3, kCategoryButtons[i][1], 28);
    GlyphArt::Dress(b, GlyphArt::Face{GlyphArt::Icon::None, CategoryCaption(i), GlyphArt::Kind::Bar},
                    tr("Show the pictures of \"%1\"").arg(CategoryCaption(i)));
    // Each lambda captures its own index, so button i calls CategoryClick(i).
    connect(b, &TGlyphButton::clicked, p, [p, i] { p->CategoryClick(i); });
    CategoryButtons[i] = b;
  }

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // With resizing turned off, the strip keeps the width the presenter gives it, and the scroll bar
  // covers that whole width.
  ScrollBox1->setWidgetResizable(false);
  paintbox1 = new LibraryStrip(presenter_, ScrollBox1);
  ScrollBox1->setWidget(paintbox1);
  // The scroll box is made taller by the bar's height, so the bar does not cover any of the strip.
  const int bar = ScrollBox1->horizontalScrollBar()->sizeHint().height();
  ScrollBox1->setGeometry(0, 31, kLibraryViewWidth, kLibraryStripHeight + bar);

  // The buttons sit 6 pixels below the scroll box but never higher than 159: if the strip and bar
  // total 100 pixels, 31 + 100 + 6 is 137, and the buttons stay at 159.
  const int buttonsTop = std::max(159, 31 + kLibraryStripHeight + bar + 6);
  browse_button = CommandButton(QStringLiteral("browse_button"), GlyphArt::Icon::AddFiles, tr("Add"),
                                tr("Add a picture of your own"), QRect(318, buttonsTop, 97, 22), this);
  del_button = CommandButton(QStringLiteral("del_button"), GlyphArt::Icon::Remove, tr("Delete"),
                             tr("Delete the selected picture"), QRect(423, buttonsTop, 67, 22), this);
  ok_BUTTON = CommandButton(QStringLiteral("ok_BUTTON"), GlyphArt::Icon::Ok, tr("OK"),
                            tr("Use the selected picture"), QRect(498, buttonsTop, 67, 22), this);
  cancel_button = CommandButton(QStringLiteral("cancel_button"), GlyphArt::Icon::Cancel, tr("Cancel"),
                                tr("Close without choosing"), QRect(573, buttonsTop, 67, 22), this);
  connect(browse_button, &TGlyphButton::clicked, p, &ImageLibraryPresenter::browse_buttonClick);
  connect(del_button, &TGlyphButton::clicked, p, &ImageLibraryPresenter::del_buttonClick);
  connect(ok_BUTTON, &TGlyphButton::clicked, p, &ImageLibraryPresenter::ok_BUTTONClick);
  connect(cancel_button, &TGlyphButton::clicked, p, &ImageLibraryPresenter::cancel_buttonClick);

  // The window ends 7 pixels below the 22-pixel-high buttons.
  setFixedSize(kLibraryViewWidth, buttonsTop + 22 + 7);
  // The view is registered last, so the presenter can call back only after every widget exists.
  presenter_.SetView(this);
}

ImageLibraryWindow::~ImageLibraryWindow() {
  presenter_.SetView(nullptr);
}

void ImageLibraryWindow::SetCategory(int category) {
  // Only the current category's button is disabled, and an index outside the range enables all of
  // them.
  for (int i = 0; i < kLibraryCategoryCount; ++i) CategoryButtons[i]->setEnabled(i != category);
}

void ImageLibraryWindow::ShowStrip(int paintBoxWidth) {
  // The strip is resized only when its width changes, but it is always repainted because its
  // pictures can change while its width stays the same.
  if (paintbox1->width() != paintBoxWidth) paintbox1->resize(paintBoxWidth, kLibraryStripHeight);
  paintbox1->update();
}

int ImageLibraryWindow::StripScroll() const {
  return ScrollBox1->horizontalScrollBar()->value();
}

void ImageLibraryWindow::SetStripScroll(int position) {
  QScrollBar* bar = ScrollBox1->horizontalScrollBar();
  // The range follows the strip's width at once, even before the window is shown.
  bar->setRange(0, std::max(0, paintbox1->width() - ScrollBox1->viewport()->width()));
  bar->setValue(position);
}

bool ImageLibraryWindow::ConfirmDelete() {
  return QMessageBox::question(this, tr("Tips"), tr("Are you sure delete the image watermark?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QString ImageLibraryWindow::ChoosePictureToAdd() {
  QFileDialog dialog(this, tr("Load Watermark."));
  dialog.setObjectName(QStringLiteral("OpenImageEnDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(LibraryDialogFilters());
  // Cancelling or choosing nothing returns an empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void ImageLibraryWindow::ShowNotAdded(const QString& fileName) {
  QMessageBox::warning(this, tr("Tips"),
                       tr("This file is no picture the library can show, so it was not added:\n%1")
                           .arg(QDir::toNativeSeparators(fileName)));
}

void ImageLibraryWindow::CloseWindow() {
  // accept passes through done, so the presenter's FormClose also runs when the presenter itself
  // closes the window.
  accept();
}

void ImageLibraryWindow::showEvent(QShowEvent* event) {
  SkinnedDialog::showEvent(event);
  // Only shows the program asks for call FormActivate; spontaneous ones from the window system do
  // not.
  if (!event->spontaneous()) presenter_.FormActivate();
}

void ImageLibraryWindow::done(int result) {
  // Every way of closing passes through done, so the presenter hears of each one.
  presenter_.FormClose();
  SkinnedDialog::done(result);
}
