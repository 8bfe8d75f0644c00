/*
 * Builds and runs the text watermark window on top of the shared editor controls. Its side panel
 * holds the text box, Add and Font, the keyed values, tile mode and gap, placement buttons, a
 * scrolling group and automatic sizing. Each control reports straight to the presenter. The
 * presenter sends its state back through ShowTextControls, which blocks signals so nothing echoes
 * back, and asks for the scrolling notice or the style dialog. That dialog is made once with the
 * window and reused. Undo and redo keys typed in the text box go to the presenter's history.
 */
#include "editors/ui/TextEditorWindow.h"

#include "app/ui/widgets/GlyphArt.h"
#include "editors/ui/EditorControls.h"
#include "editors/ui/EditorIcons.h"
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/LayerPanel.h"
#include "editors/ui/TextStyleDialog.h"
#include "editors/ui/ValueSlider.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include "app/ui/widgets/TGlyphButton.h"

namespace {

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setBuddy(buddy);
  return l;
}

// The start value is set after the range, so it is clamped into that range.
QSpinBox* IntBox(const QString& name, int lo, int hi, int value, const QString& accessible, QWidget* parent) {
  auto* b = new QSpinBox(parent);
  b->setObjectName(name);
  b->setRange(lo, hi);
  b->setValue(value);
  b->setAccessibleName(accessible);
  return b;
}

}  // namespace

TextEditorWindow::TextEditorWindow(TextEditorPresenter& presenter, QWidget* parent)
    : SkinnedDialog(parent), presenter_(presenter) {
  setObjectName(QStringLiteral("TADD_TEXT_Form"));
  setWindowTitle(tr("Text Watermark"));
  setModal(true);
  controls_ = new EditorControls(presenter_, this, QStringLiteral("TEXT_DISPLAY"));
  presenter_.SetTextView(this);
  // The style dialog is a child of this window, built once over the presenter's Style();
  // OpenStyleDialog reruns the same instance.
  style_ = new TextStyleDialog(presenter_.Style(), this);

  controls_->Display->setFixedSize(481, 361);
  controls_->Panel->List()->setFixedHeight(351 - 30);

  CloseButton = controls_->LayOutWindow(BuildTextSide(), controls_->Panel);
  // Must follow BuildTextSide, whose controls it fills with the presenter's text settings.
  ShowTextControls(presenter_.Text());
}

TextEditorWindow::~TextEditorWindow() {
  // Clears both view pointers so the presenter, which outlives the window, never calls into a
  // destroyed one.
  presenter_.SetTextView(nullptr);
  presenter_.SetView(nullptr);
}

QWidget* TextEditorWindow::BuildTextSide() {
  auto* side = new QWidget(this);
  TextEditorPresenter* p = &presenter_;

  Memo1 = new QPlainTextEdit(side);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setAccessibleName(tr("Watermark text"));
  QFont memoFont(QStringLiteral("Arial"));
  memoFont.setPointSize(10);
  Memo1->setFont(memoFont);
  // Without wrapping, each line on screen is one entry of the list Memo1Changed sends; Tab moves
  // focus instead of typing a tab.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Memo1->setTabChangesFocus(true);
  Memo1->setFixedHeight(70);
  // Typing is undone with the editor's other changes; the box keeps no history of its own, and
  // Ctrl+Z in it goes to the editor.
  Memo1->setUndoRedoEnabled(false);
  // Lets eventFilter take the undo and redo keys before the box sees them.
  Memo1->installEventFilter(this);
  connect(Memo1, &QPlainTextEdit::textChanged, this, &TextEditorWindow::Memo1Changed);

  Label8 = new QLabel(tr("Click the 'Add' button to start ->"), side);
  Label8->setObjectName(QStringLiteral("Label8"));
  Label8->setWordWrap(true);
  ADD_TEXT_BUTTON = new TGlyphButton(side);
  ADD_TEXT_BUTTON->setObjectName(QStringLiteral("ADD_TEXT_BUTTON"));
  ADD_TEXT_BUTTON->setFixedSize(72, 29);
  GlyphArt::Dress(ADD_TEXT_BUTTON, GlyphArt::Face{GlyphArt::Icon::Text, tr("Add"), GlyphArt::Kind::Bar, true},
                  tr("Add a text layer"));
  connect(ADD_TEXT_BUTTON, &TGlyphButton::clicked, p, &TextEditorPresenter::ADD_TEXT_BUTTONClick);
  Font_Button = MakeEditorButton(EditorIconKind::Font, tr("Font and style"), QStringLiteral("Font_Button"),
                                 side, QSize(29, 29));
  connect(Font_Button, &TGlyphButton::clicked, p, &TextEditorPresenter::Font_ButtonClick);
  auto* addRow = new QHBoxLayout;
  addRow->addWidget(Label8, 1);
  addRow->addWidget(ADD_TEXT_BUTTON);
  addRow->addWidget(Font_Button);

  // The keyed value controls come from EditorControls already laid out.
  auto* values = controls_->BuildKeyedValues(side);

  TITLE_box = new QComboBox(side);
  TITLE_box->setObjectName(QStringLiteral("TITLE_box"));
  // Index 0 is General and 1 is Tile; the presenter receives this index and sets it back through
  // TileMode.
  TITLE_box->addItems({tr("General"), tr("Tile")});
  TITLE_box->setAccessibleName(tr("Tile mode"));
  connect(TITLE_box, &QComboBox::currentIndexChanged, p, &TextEditorPresenter::TITLE_boxChange);
  // The slider's range runs from kTileKnobFirst to kTileKnobLast. The presenter sends back the
  // knob position and Label9's text.
  TITLE_JD =
      new ValueSlider(kTileKnobFirst, kTileKnobLast, QStringLiteral("TITLE_JD"), tr("Tile gap"), false, side);
  connect(TITLE_JD, &ValueSlider::Pressed, p, &TextEditorPresenter::TITLE_JDMouseDown);
  connect(TITLE_JD, &ValueSlider::Moved, p, &TextEditorPresenter::TITLE_JDMouseMove);
  connect(TITLE_JD, &ValueSlider::Released, p, &TextEditorPresenter::TITLE_JDMouseUp);
  Label9 = new QLabel(QStringLiteral("0"), side);
  Label9->setObjectName(QStringLiteral("Label9"));
  // Wide enough for "100" from the start, so the row does not shift as the number changes.
  Label9->setMinimumWidth(Label9->fontMetrics().horizontalAdvance(QStringLiteral("100")));
  auto* tile = new QHBoxLayout;
  tile->addWidget(TITLE_box);
  tile->addWidget(TITLE_JD);
  tile->addWidget(Label9);
  tile->addStretch(1);

  // The nine placement buttons, row by row from the top left.
  QGridLayout* grid = MakePlacementGrid(side, QStringLiteral("Placement"), Placement);
  for (int i = 0; i < 9; ++i)
    connect(Placement[i], &TGlyphButton::clicked, p, [p, i] { p->PlacementClick(i); });
  auto* placeRow = new QHBoxLayout;
  placeRow->addLayout(tile, 1);
  placeRow->addLayout(grid);

  auto* scroll = new QGroupBox(tr("Scrolling"), side);
  CheckBox14 = new QCheckBox(tr("Enable Scrolling"), scroll);
  CheckBox14->setObjectName(QStringLiteral("CheckBox14"));
  // Length runs 1 to 10000 from 200; speed, below, runs 1 to 100 from 50.
  bsSkinSpinEdit1 = IntBox(QStringLiteral("bsSkinSpinEdit1"), 1, 10000, 200, tr("Scroll length"), scroll);
  SCROLL_HVBox = new QComboBox(scroll);
  SCROLL_HVBox->setObjectName(QStringLiteral("SCROLL_HVBox"));
  SCROLL_HVBox->addItems({tr("Horizontal"), tr("Vertical")});
  SCROLL_HVBox->setAccessibleName(tr("Scroll direction"));
  bsSkinSpinEdit2 = IntBox(QStringLiteral("bsSkinSpinEdit2"), 1, 100, 50, tr("Scroll speed"), scroll);
  CheckBox3 = new QCheckBox(tr("Loop"), scroll);
  CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
  checkbox1 = new QCheckBox(tr("Fade end"), scroll);
  checkbox1->setObjectName(QStringLiteral("checkbox1"));
  checkbox2 = new QCheckBox(tr("Fade start"), scroll);
  checkbox2->setObjectName(QStringLiteral("checkbox2"));
  auto* sg = new QGridLayout(scroll);
  sg->setContentsMargins(6, 4, 6, 4);
  sg->setVerticalSpacing(2);
  sg->addWidget(CheckBox14, 0, 0, 1, 2);
  sg->addWidget(SCROLL_HVBox, 0, 2, 1, 2);
  sg->addWidget(Caption(tr("Length"), bsSkinSpinEdit1, scroll), 1, 0);
  sg->addWidget(bsSkinSpinEdit1, 1, 1);
  sg->addWidget(Caption(tr("Speed"), bsSkinSpinEdit2, scroll), 1, 2);
  sg->addWidget(bsSkinSpinEdit2, 1, 3);
  auto* flags = new QHBoxLayout;
  flags->addWidget(CheckBox3);
  flags->addWidget(checkbox2);
  flags->addWidget(checkbox1);
  flags->addStretch(1);
  sg->addLayout(flags, 2, 0, 1, 4);
  connect(CheckBox14, &QCheckBox::clicked, p, &TextEditorPresenter::CheckBox14Click);
  connect(bsSkinSpinEdit1, &QSpinBox::valueChanged, p, [p](int v) { p->bsSkinSpinEdit1Change(v); });
  connect(SCROLL_HVBox, &QComboBox::currentIndexChanged, p, &TextEditorPresenter::SCROLL_HVBoxChange);
  connect(bsSkinSpinEdit2, &QSpinBox::valueChanged, p, [p](int v) { p->bsSkinSpinEdit2Change(v); });
  connect(CheckBox3, &QCheckBox::clicked, p, &TextEditorPresenter::CheckBox3Click);
  // checkbox1 is Fade end, reported through CheckBox1Click; checkbox2 is Fade start, through
  // CheckBox2Click.
  connect(checkbox1, &QCheckBox::clicked, p, &TextEditorPresenter::CheckBox1Click);
  connect(checkbox2, &QCheckBox::clicked, p, &TextEditorPresenter::CheckBox2Click);

  AutoSizeCheck = new QCheckBox(tr("Auto text size to adapt each videos."), side);
  AutoSizeCheck->setObjectName(QStringLiteral("AutoSizeCheck"));
  connect(AutoSizeCheck, &QCheckBox::clicked, p, &TextEditorPresenter::AutoSizeCheckClick);

  // At most 290 pixels wide; the final stretch keeps the controls at the top.
  side->setMaximumWidth(290);
  auto* box = new QVBoxLayout(side);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(4);
  box->addWidget(Memo1);
  box->addLayout(addRow);
  box->addLayout(values);
  box->addLayout(placeRow);
  box->addWidget(scroll);
  box->addWidget(AutoSizeCheck);
  box->addStretch(1);
  return side;
}

bool TextEditorWindow::eventFilter(QObject* watched, QEvent* event) {
  // Accepting the undo or redo ShortcutOverride stops any shortcut on the same keys from firing.
  // The presenter's Undo or Redo then runs on the following KeyPress, once per press. Returning
  // true keeps the box from handling them; other keys pass on.
  if (watched == Memo1 && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool undo = key->matches(QKeySequence::Undo);
    const bool redo = key->matches(QKeySequence::Redo);
    if (undo || redo) {
      if (event->type() == QEvent::KeyPress) {
        if (undo) presenter_.Undo();
        if (redo) presenter_.Redo();
      }
      event->accept();
      return true;
    }
  }
  return SkinnedDialog::eventFilter(watched, event);
}

void TextEditorWindow::Memo1Changed() {
  const QString text = Memo1->toPlainText();
  // An empty box sends an empty list, not one empty line; "A\nB" sends two lines, and "A\n" sends
  // "A" and an empty line.
  presenter_.Memo1Change(text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')));
}

void TextEditorWindow::ShowTextControls(const TextControls& t) {
  // All setters below run with signals blocked, so none of them reports back to the presenter.
  const QSignalBlocker b1(Memo1), b2(TITLE_box), b3(CheckBox14), b4(bsSkinSpinEdit1), b5(SCROLL_HVBox),
      b6(bsSkinSpinEdit2), b7(CheckBox3), b8(checkbox1), b9(checkbox2), b10(AutoSizeCheck);
  const QString text = t.Lines.join(QLatin1Char('\n'));
  // Replaced only when different, so the echo of the user's own typing leaves the cursor and
  // selection alone.
  if (Memo1->toPlainText() != text) Memo1->setPlainText(text);
  TITLE_box->setCurrentIndex(t.TileMode);
  TITLE_JD->SetKnobLeft(t.TileKnob);
  Label9->setText(t.TileLabel);
  CheckBox14->setChecked(t.Scrolling);
  // Rounded to whole numbers, e.g. 199.6 shows as 200, then clamped to the box's range.
  bsSkinSpinEdit1->setValue(qRound(t.ScrollLength));
  SCROLL_HVBox->setCurrentIndex(t.ScrollDir);
  bsSkinSpinEdit2->setValue(qRound(t.ScrollSpeed));
  CheckBox3->setChecked(t.ScrollLoop);
  checkbox1->setChecked(t.FadeEnd);
  checkbox2->setChecked(t.FadeStart);
  AutoSizeCheck->setChecked(t.AutoSize);
}

void TextEditorWindow::ShowScrollNotice() {
  // Modal, titled with the application's display name; returns once dismissed.
  QMessageBox::information(
      this, QApplication::applicationDisplayName(),
      tr("After activated the \"Scrolling\" function, you will can not \nuse \"Tile\" and "
         "\"Distorted Text\" function."));
}

void TextEditorWindow::OpenStyleDialog() {
  // The same dialog runs each time, so it opens with the values it last had.
  style_->exec();
}

void TextEditorWindow::showEvent(QShowEvent* event) {
  SkinnedDialog::showEvent(event);
  // FormActivate runs only for shows the program causes, not spontaneous ones from the window
  // system.
  if (!event->spontaneous()) presenter_.FormActivate();
}

void TextEditorWindow::closeEvent(QCloseEvent* event) {
  // A title-bar close tells the presenter before the dialog handles it.
  presenter_.FormClose();
  SkinnedDialog::closeEvent(event);
}

void TextEditorWindow::done(int result) {
  // Accept, reject and Esc end here; the presenter is told first.
  presenter_.FormClose();
  SkinnedDialog::done(result);
}
