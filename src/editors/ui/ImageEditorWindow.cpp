/*
 * Builds the modal picture editor window around the shared editor controls and forwards each
 * widget event to ImageEditorPresenter, which pushes state back through ShowImageControls and
 * ShowChooserThumbnail. The window registers itself as the presenter's image view while it lives
 * and clears that link when it is destroyed. The chooser's thumbnail is a small focusable widget
 * that turns a double click, Return, Enter or Space into one DoubleClicked signal. Showing the
 * window tells the presenter through FormActivate, and closing it goes through FormClose.
 */
#include "editors/ui/ImageEditorWindow.h"

#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "editors/ui/EditorControls.h"
#include "editors/ui/EditorIcons.h"
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/LayerPanel.h"
#include "editors/ui/ValueSlider.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

namespace {

// The label's mnemonic moves focus to buddy, and parent owns the label.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setBuddy(buddy);
  return l;
}

// The minimum width is the pixel width of "1000" in the label's own font, so the number beside a
// knob keeps its width as it changes, for example from 100 to 5.
QLabel* NumberLabel(const QString& name, const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("1000")));
  return l;
}

}  // namespace

// ------------------------------------------------------------------ the thumbnail

ChooserThumbnail::ChooserThumbnail(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PaintBox1"));
  setAccessibleName(tr("Chosen picture (double click or Enter to choose another)"));
  setFocusPolicy(Qt::StrongFocus);
  // The thumbnail is fixed at kThumbnailBox pixels square, so the layout never stretches it.
  setFixedSize(sizeHint());
}

QSize ChooserThumbnail::sizeHint() const {
  return QSize(kThumbnailBox, kThumbnailBox);
}

void ChooserThumbnail::SetPicture(const QImage& thumbnail) {
  picture_ = thumbnail;
  update();
}

void ChooserThumbnail::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // The picture is scaled to the whole box whatever its aspect ratio, and a null picture leaves
  // plain white.
  if (!picture_.isNull()) p.drawImage(rect(), picture_);
  if (hasFocus()) {
    p.setPen(QPen(QColor(0, 120, 215), 1, Qt::DotLine));
    // Shrinking the rectangle by one pixel keeps the pen's right and bottom edges inside the
    // widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void ChooserThumbnail::mouseDoubleClickEvent(QMouseEvent*) {
  emit DoubleClicked();
}

void ChooserThumbnail::keyPressEvent(QKeyEvent* event) {
  // Return, Enter and Space act like a double click so the chooser also works from the keyboard,
  // and every other key goes on to QWidget.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    emit DoubleClicked();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ------------------------------------------------------------------ the window

ImageEditorWindow::ImageEditorWindow(ImageEditorPresenter& presenter, std::function<void()> openLibrary,
                                     QWidget* parent)
    : SkinnedDialog(parent), presenter_(presenter), openLibrary_(std::move(openLibrary)) {
  setObjectName(QStringLiteral("TADD_IMAGE_FORM"));
  setWindowTitle(tr("Image Watermark"));
  setModal(true);
  // The shared controls are made first because the layout code and ShowImageControls use their
  // display, panel and position fields.
  controls_ = new EditorControls(presenter_, this, QStringLiteral("IMAGE_DISPLAY"));
  presenter_.SetImageView(this);

  controls_->Display->setFixedSize(481, 361);

  // Effect_box sits above the layer panel.
  Effect_box = new QComboBox(this);
  Effect_box->setObjectName(QStringLiteral("Effect_box"));
  Effect_box->addItems({tr("Normal"), tr("Linear Dodge"), tr("Linear Burn"), tr("Multiply"), tr("Screen"),
                        tr("Lighten"), tr("Darken"), tr("Exclusion"), tr("Difference")});
  Effect_box->setAccessibleName(tr("Blend mode"));
  Effect_box->setFixedWidth(146);
  // This signal is blocked in ShowImageControls, so only the user's choices reach
  // Effect_boxChange, not the presenter's own updates.
  connect(Effect_box, &QComboBox::currentIndexChanged, &presenter_, &ImageEditorPresenter::Effect_boxChange);
  controls_->Panel->List()->setFixedHeight(325 - 30);
  auto* right = new QVBoxLayout;
  right->setSpacing(4);
  right->addWidget(Effect_box);
  right->addWidget(controls_->Panel, 1);
  right->addStretch(0);  // keeps Effect_box at the top while the panel is hidden

  // LayOutWindow arranges the image side and the right column and returns the button kept as
  // CloseButton.
  CloseButton = controls_->LayOutWindow(BuildImageSide(), right);
  controls_->PosX->setObjectName(QStringLiteral("IMAGE_x"));
  controls_->PosY->setObjectName(QStringLiteral("IMAGE_y"));
  // This fills every control from the presenter's current state before the window is first shown.
  ShowImageControls(presenter_.Image());
}

ImageEditorWindow::~ImageEditorWindow() {
  // The presenter outlives the window, so both view pointers are cleared here to stop it from
  // calling into a destroyed window.
  presenter_.SetImageView(nullptr);
  presenter_.SetView(nullptr);
}

QWidget* ImageEditorWindow::BuildImageSide() {
  auto* side = new QWidget(this);
  // These plain pointers are what the connections and the grid lambdas capture.
  ImageEditorPresenter* p = &presenter_;
  EditorControls* c = controls_;

  // The chooser: the thumbnail, the button that opens the library, and Add.
  PaintBox1 = new ChooserThumbnail(side);
  connect(PaintBox1, &ChooserThumbnail::DoubleClicked, p, &ImageEditorPresenter::PaintBox1DblClick);
  GlyphButton10 = new TGlyphButton(side);
  GlyphButton10->setObjectName(QStringLiteral("GlyphButton10"));
  GlyphButton10->setFixedSize(88, 26);
  GlyphArt::Dress(GlyphButton10, GlyphArt::Face{GlyphArt::Icon::Folder, tr("Picture"), GlyphArt::Kind::Bar},
                  tr("Choose a picture in the watermark library"));
  connect(GlyphButton10, &TGlyphButton::clicked, p, &ImageEditorPresenter::GlyphButton10Click);
  Label8 = new QLabel(tr("Click the 'Add' button to start ->"), side);
  Label8->setObjectName(QStringLiteral("Label8"));
  Label8->setWordWrap(true);
  ADD_TEXT_BUTTON = new TGlyphButton(side);
  ADD_TEXT_BUTTON->setObjectName(QStringLiteral("ADD_TEXT_BUTTON"));
  ADD_TEXT_BUTTON->setFixedSize(72, 29);
  GlyphArt::Dress(ADD_TEXT_BUTTON,
                  GlyphArt::Face{GlyphArt::Icon::Image, tr("Add"), GlyphArt::Kind::Bar, true},
                  tr("Add a picture layer"));
  connect(ADD_TEXT_BUTTON, &TGlyphButton::clicked, p, &ImageEditorPresenter::ADD_TEXT_BUTTONClick);
  auto* chooserSide = new QVBoxLayout;
  chooserSide->setSpacing(4);
  chooserSide->addWidget(GlyphButton10);
  chooserSide->addStretch(1);
  chooserSide->addWidget(Label8);
  chooserSide->addWidget(ADD_TEXT_BUTTON, 0, Qt::AlignRight);
  auto* chooser = new QHBoxLayout;
  chooser->addWidget(PaintBox1);
  chooser->addLayout(chooserSide, 1);

  // Size: the two knobs with their numbers, the lock between them, automatic size.
  WIDTH_JD =
      new ValueSlider(kSizeKnobFirst, kSizeKnobLast, QStringLiteral("WIDTH_JD"), tr("Width"), false, side);
  HEIGHT_JD =
      new ValueSlider(kSizeKnobFirst, kSizeKnobLast, QStringLiteral("HEIGHT_JD"), tr("Height"), false, side);
  Label15 = NumberLabel(QStringLiteral("Label15"), QStringLiteral("100"), side);
  Label18 = NumberLabel(QStringLiteral("Label18"), QStringLiteral("100"), side);
  // Each knob sends press, move and release to its own presenter handler, while Label15 and
  // Label18 get their numbers only through ShowImageControls.
  connect(WIDTH_JD, &ValueSlider::Pressed, p, &ImageEditorPresenter::WIDTH_JDMouseDown);
  connect(WIDTH_JD, &ValueSlider::Moved, p, &ImageEditorPresenter::WIDTH_JDMouseMove);
  connect(WIDTH_JD, &ValueSlider::Released, p, &ImageEditorPresenter::WIDTH_JDMouseUp);
  connect(HEIGHT_JD, &ValueSlider::Pressed, p, &ImageEditorPresenter::HEIGHT_JDMouseDown);
  connect(HEIGHT_JD, &ValueSlider::Moved, p, &ImageEditorPresenter::HEIGHT_JDMouseMove);
  connect(HEIGHT_JD, &ValueSlider::Released, p, &ImageEditorPresenter::HEIGHT_JDMouseUp);
  SIZE_LOCK = new QToolButton(side);
  SIZE_LOCK->setObjectName(QStringLiteral("SIZE_LOCK"));
  SIZE_LOCK->setCheckable(true);
  SIZE_LOCK->setAutoRaise(true);
  SIZE_LOCK->setIconSize(QSize(18, 18));
  SIZE_LOCK->setAccessibleName(tr("Keep width and height together"));
  SIZE_LOCK->setToolTip(SIZE_LOCK->accessibleName());
  // toggled also fires on setChecked, which is why ShowImageControls blocks SIZE_LOCK while it
  // sets the lock.
  connect(SIZE_LOCK, &QToolButton::toggled, p, &ImageEditorPresenter::SIZE_LOCKClick);
  auto* size = new QGridLayout;
  size->setHorizontalSpacing(4);
  size->setVerticalSpacing(2);
  size->addWidget(Caption(tr("W:"), WIDTH_JD, side), 0, 0);
  size->addWidget(WIDTH_JD, 0, 1);
  size->addWidget(Label15, 0, 2);
  size->addWidget(Caption(tr("H:"), HEIGHT_JD, side), 1, 0);
  size->addWidget(HEIGHT_JD, 1, 1);
  size->addWidget(Label18, 1, 2);
  size->addWidget(SIZE_LOCK, 0, 3, 2, 1, Qt::AlignVCenter);
  size->setColumnStretch(4, 1);
  AutoSizeCheck = new QCheckBox(tr("Auto image size to adapt each videos."), side);
  AutoSizeCheck->setObjectName(QStringLiteral("AutoSizeCheck"));
  // clicked does not fire on setChecked, so only the user's clicks reach AutoSizeCheckClick.
  connect(AutoSizeCheck, &QCheckBox::clicked, p, &ImageEditorPresenter::AutoSizeCheckClick);

  // The keyed values: position, opacity, rotation and turns.
  auto* values = c->BuildKeyedValues(side);

  // Tile mode and gap beside the nine-position grid.
  TITLE_box = new QComboBox(side);
  TITLE_box->setObjectName(QStringLiteral("TITLE_box"));
  TITLE_box->addItems({tr("General"), tr("Tile")});
  TITLE_box->setAccessibleName(tr("Tile mode"));
  connect(TITLE_box, &QComboBox::currentIndexChanged, p, &ImageEditorPresenter::TITLE_boxChange);
  TITLE_JD =
      new ValueSlider(kTileKnobFirst, kTileKnobLast, QStringLiteral("TITLE_JD"), tr("Tile gap"), false, side);
  connect(TITLE_JD, &ValueSlider::Pressed, p, &ImageEditorPresenter::TITLE_JDMouseDown);
  connect(TITLE_JD, &ValueSlider::Moved, p, &ImageEditorPresenter::TITLE_JDMouseMove);
  connect(TITLE_JD, &ValueSlider::Released, p, &ImageEditorPresenter::TITLE_JDMouseUp);
  Label9 = NumberLabel(QStringLiteral("Label9"), QStringLiteral("0"), side);
  auto* tile = new QVBoxLayout;
  tile->setSpacing(3);
  tile->addWidget(TITLE_box, 0, Qt::AlignLeft);
  auto* gap = new QHBoxLayout;
  gap->addWidget(TITLE_JD);
  gap->addWidget(Label9);
  gap->addStretch(1);
  tile->addLayout(gap);
  KEEPLOOP = new QCheckBox(tr("Keep looping."), side);
  KEEPLOOP->setObjectName(QStringLiteral("KEEPLOOP"));
  // Checked is only the starting state, and ShowImageControls replaces it from the presenter.
  KEEPLOOP->setChecked(true);
  connect(KEEPLOOP, &QCheckBox::clicked, p, &ImageEditorPresenter::KEEPLOOPClick);
  tile->addWidget(KEEPLOOP);

  // MakePlacementGrid receives Grid, and the loop below uses all nine of its entries.
  QGridLayout* grid = MakePlacementGrid(side, QStringLiteral("GlyphButton"), Grid);
  // Each lambda captures its own i, so button i calls GridClick(i) for i from 0 to 8, and the
  // connection ends when the presenter, its context object, is destroyed.
  for (int i = 0; i < 9; ++i) connect(Grid[i], &TGlyphButton::clicked, p, [p, i] { p->GridClick(i); });
  auto* placeRow = new QHBoxLayout;
  placeRow->addLayout(tile, 1);
  placeRow->addLayout(grid);

  // The side column is capped at 290 pixels, and its rows share the space inside that width.
  side->setMaximumWidth(290);
  auto* box = new QVBoxLayout(side);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(4);
  box->addLayout(chooser);
  box->addLayout(size);
  box->addWidget(AutoSizeCheck);
  box->addLayout(values);
  box->addLayout(placeRow);
  // The stretch takes the spare height, so the rows stay packed at the top.
  box->addStretch(1);
  return side;
}

void ImageEditorWindow::ShowImageControls(const ImageControls& s) {
  // The blockers silence the five widgets whose setters emit signals connected to the presenter,
  // so showing the state does not call back into it, and they release on return.
  const QSignalBlocker b1(SIZE_LOCK), b2(AutoSizeCheck), b3(TITLE_box), b4(Effect_box), b5(KEEPLOOP);
  WIDTH_JD->SetKnobLeft(s.WidthKnob);
  HEIGHT_JD->SetKnobLeft(s.HeightKnob);
  // When HeightEnabled is false the height knob is greyed out but still shows its position.
  HEIGHT_JD->setEnabled(s.HeightEnabled);
  Label15->setText(s.WidthLabel);
  Label18->setText(s.HeightLabel);
  SIZE_LOCK->setChecked(s.SizeLock);
  // The icon follows the lock state, so it also changes when the presenter sets the lock without a
  // click.
  SIZE_LOCK->setIcon(EditorIcon(s.SizeLock ? EditorIconKind::Locked : EditorIconKind::Unlocked));
  AutoSizeCheck->setChecked(s.AutoSize);
  // TileMode and BlendMode are used directly as combo indexes: 0 General and 1 Tile here, and 0
  // Normal to 8 Difference in Effect_box's item order.
  TITLE_box->setCurrentIndex(s.TileMode);
  TITLE_JD->SetKnobLeft(s.TileKnob);
  Label9->setText(s.TileLabel);
  Effect_box->setCurrentIndex(s.BlendMode);
  KEEPLOOP->setChecked(s.KeepLoop);
  KEEPLOOP->setEnabled(s.KeepLoopEnabled);
}

void ImageEditorWindow::ShowChooserThumbnail(const QImage& thumbnail) {
  PaintBox1->SetPicture(thumbnail);
}

void ImageEditorWindow::OpenLibrary() {
  // If no callback was given, nothing opens.
  if (openLibrary_) openLibrary_();
}

void ImageEditorWindow::showEvent(QShowEvent* event) {
  SkinnedDialog::showEvent(event);
  // Only shows the program asks for, as through exec, call FormActivate; spontaneous shows coming
  // from the window system do not.
  if (!event->spontaneous()) presenter_.FormActivate();
}

void ImageEditorWindow::closeEvent(QCloseEvent* event) {
  // FormClose runs first, and then QDialog's close handling rejects the dialog, which reaches done
  // and calls FormClose again.
  presenter_.FormClose();
  SkinnedDialog::closeEvent(event);
}

void ImageEditorWindow::done(int result) {
  // accept, reject and exec's end all pass through done, so each way of closing the dialog tells
  // the presenter.
  presenter_.FormClose();
  SkinnedDialog::done(result);
}
