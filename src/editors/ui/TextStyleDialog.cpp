/*
 * Builds the text style dialog as six group boxes (style, font, spacing and scale, shadow, stroke,
 * arc) plus OK and Cancel, and connects each control's signal straight to a TextStylePresenter
 * slot. The constructor registers the dialog with the presenter through SetView, and the
 * destructor clears it, so the presenter can call back ShowStyleControls, ChooseColor and
 * CloseDialog. ShowStyleControls writes the presenter's state into the controls with most signals
 * blocked, so a refresh does not come back as an edit. The window closes through CloseDialog; Esc
 * and the close box go through reject, which hands the decision to the presenter.
 */
#include "editors/ui/TextStyleDialog.h"

#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/TGlyphButton.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// Builds a whole-number spin box: with zero decimals every value is rounded to an integer, though
// valueChanged still carries a double.
QDoubleSpinBox* NumberBox(const QString& name, double lo, double hi, double step, const QString& accessible,
                          QWidget* parent) {
  auto* b = new QDoubleSpinBox(parent);
  b->setObjectName(name);
  b->setRange(lo, hi);
  b->setDecimals(0);
  b->setSingleStep(step);
  b->setAccessibleName(accessible);
  return b;
}

QToolButton* TextButton(const QString& text, const QString& name, const QString& hint, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(hint);
  b->setAccessibleName(hint);
  b->setMinimumSize(26, 24);
  return b;
}

// A symbol button: the symbol as its caption, "Add Symbol" as its hint.
TGlyphButton* SymbolButton(const QString& symbol, const QString& name, QWidget* parent) {
  auto* b = new TGlyphButton(parent);
  b->setObjectName(name);
  b->setFixedSize(30, 26);
  GlyphArt::Dress(b, GlyphArt::Face{GlyphArt::Icon::None, symbol, GlyphArt::Kind::Bar},
                  QObject::tr("Add Symbol"));
  // The three symbol buttons share the one hint, so the symbol in the accessible name is what
  // tells them apart to a screen reader.
  b->setAccessibleName(QObject::tr("Add Symbol %1").arg(symbol));
  return b;
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setBuddy(buddy);
  return l;
}

}  // namespace

TextStyleDialog::TextStyleDialog(TextStylePresenter& presenter, QWidget* parent)
    : SkinnedDialog(parent), presenter_(presenter) {
  setObjectName(QStringLiteral("TTEXT_setup_Form"));
  setWindowTitle(tr("Font"));
  setModal(true);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  // Every connect below uses the presenter as receiver, so the slots run on it. The lambdas
  // capture this raw pointer rather than the reference member.
  TextStylePresenter* p = &presenter_;

  // Style: bold, italic, alignment.
  auto* styleBox = new QGroupBox(tr("Style"), this);
  checkbox16 = TextButton(tr("B"), QStringLiteral("checkbox16"), tr("Bold"), styleBox);
  CheckBox9 = TextButton(tr("I"), QStringLiteral("CheckBox9"), tr("Italic"), styleBox);
  QFont bold = checkbox16->font();
  bold.setBold(true);
  checkbox16->setFont(bold);
  QFont italic = CheckBox9->font();
  italic.setItalic(true);
  CheckBox9->setFont(italic);
  // Bold and italic are independent toggles and report their state through toggled; the alignment
  // buttons below report through clicked instead.
  checkbox16->setCheckable(true);
  CheckBox9->setCheckable(true);
  SpeedButton5 = TextButton(tr("Left"), QStringLiteral("SpeedButton5"), tr("Align left"), styleBox);
  SpeedButton6 = TextButton(tr("Centre"), QStringLiteral("SpeedButton6"), tr("Align centre"), styleBox);
  SpeedButton7 = TextButton(tr("Right"), QStringLiteral("SpeedButton7"), tr("Align right"), styleBox);
  // The exclusive group keeps exactly one alignment checked, and clicking the checked button
  // leaves it checked.
  auto* align = new QButtonGroup(this);
  align->setExclusive(true);
  for (QToolButton* b : {SpeedButton5, SpeedButton6, SpeedButton7}) {
    b->setCheckable(true);
    align->addButton(b);
  }
  // Left is only the starting state; ShowStyleControls at the end of the constructor sets the real
  // alignment.
  SpeedButton5->setChecked(true);
  auto* sl = new QHBoxLayout(styleBox);
  for (QToolButton* b : {checkbox16, CheckBox9}) sl->addWidget(b);
  sl->addSpacing(8);
  for (QToolButton* b : {SpeedButton5, SpeedButton6, SpeedButton7}) sl->addWidget(b);
  sl->addStretch(1);
  // toggled also fires on setChecked, so ShowStyleControls blocks these buttons. Alignment uses
  // clicked, which setChecked never emits, so those buttons need no blocker.
  connect(checkbox16, &QToolButton::toggled, p, &TextStylePresenter::checkbox16Click);
  connect(CheckBox9, &QToolButton::toggled, p, &TextStylePresenter::CheckBox9Click);
  connect(SpeedButton5, &QToolButton::clicked, p, &TextStylePresenter::SpeedButton5Click);
  connect(SpeedButton6, &QToolButton::clicked, p, &TextStylePresenter::SpeedButton6Click);
  connect(SpeedButton7, &QToolButton::clicked, p, &TextStylePresenter::SpeedButton7Click);

  // Font, size, colour and symbols.
  auto* fontBox = new QGroupBox(tr("Font"), this);
  font_list1 = new QComboBox(fontBox);
  font_list1->setObjectName(QStringLiteral("font_list1"));
  font_list1->setAccessibleName(tr("Font"));
  // Sorting without case keeps families that differ only in case next to each other in the list.
  QStringList families = QFontDatabase::families();
  families.sort(Qt::CaseInsensitive);
  font_list1->addItems(families);
  font_list1->setMaxVisibleItems(20);
  fontsizeBox = new QComboBox(fontBox);
  fontsizeBox->setObjectName(QStringLiteral("fontsizeBox"));
  fontsizeBox->setAccessibleName(tr("Size"));
  // The box is editable so the user can type a size that is not in the list.
  fontsizeBox->setEditable(true);
  fontsizeBox->addItems({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "28", "36", "48",
                         "72", "96", "128", "160", "200"});
  // Only the digits 0 to 9 can be typed.
  fontsizeBox->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), fontsizeBox));
  // With NoInsert, pressing Enter on a typed size does not add it to the list, so the list stays
  // fixed.
  fontsizeBox->setInsertPolicy(QComboBox::NoInsert);
  Shape12 = new ColorSwatch(QStringLiteral("Shape12"), tr("Text colour"), fontBox);
  SpeedButton8 = SymbolButton(QStringLiteral("\u00A9"), QStringLiteral("SpeedButton8"), fontBox);
  SpeedButton1 = SymbolButton(QStringLiteral("\u00AE"), QStringLiteral("SpeedButton1"), fontBox);
  SpeedButton2 = SymbolButton(QStringLiteral("\u2122"), QStringLiteral("SpeedButton2"), fontBox);
  auto* fl = new QGridLayout(fontBox);
  fl->addWidget(font_list1, 0, 0, 1, 4);
  fl->addWidget(Caption(tr("Size"), fontsizeBox, fontBox), 1, 0);
  fl->addWidget(fontsizeBox, 1, 1);
  fl->addWidget(Caption(tr("Colour"), Shape12, fontBox), 1, 2);
  fl->addWidget(Shape12, 1, 3);
  auto* symbols = new QHBoxLayout;
  symbols->addWidget(SpeedButton8);
  symbols->addWidget(SpeedButton1);
  symbols->addWidget(SpeedButton2);
  symbols->addStretch(1);
  fl->addLayout(symbols, 2, 0, 1, 4);
  // textActivated fires only when the user picks a font, not when setCurrentIndex changes it.
  connect(font_list1, &QComboBox::textActivated, p, &TextStylePresenter::font_list1Change);
  // editTextChanged fires on every keystroke, so typing 12 sends "1" and then "12". Because the
  // validator accepts an empty match, the presenter can also receive an empty string.
  connect(fontsizeBox, &QComboBox::editTextChanged, p, &TextStylePresenter::fontsizeBoxChange);
  connect(Shape12, &ColorSwatch::Released, p, &TextStylePresenter::Shape12MouseUp);
  connect(SpeedButton8, &TGlyphButton::clicked, p, &TextStylePresenter::SpeedButton8Click);
  connect(SpeedButton1, &TGlyphButton::clicked, p, &TextStylePresenter::SpeedButton1Click);
  connect(SpeedButton2, &TGlyphButton::clicked, p, &TextStylePresenter::SpeedButton2Click);

  // Spacing and scale.
  auto* spaceBox = new QGroupBox(tr("Spacing and scale"), this);
  bsSkinSpinEdit1 =
      NumberBox(QStringLiteral("bsSkinSpinEdit1"), 0, 10000, 5, tr("Character spacing"), spaceBox);
  LabeledEdit1 = NumberBox(QStringLiteral("LabeledEdit1"), -10000, 10000, 5, tr("Line spacing"), spaceBox);
  // These starting values (line spacing 10, scale 100 %) are replaced by the presenter's values at
  // the end of the constructor.
  LabeledEdit1->setValue(10);
  Scale_w = NumberBox(QStringLiteral("Scale_w"), 1, 500, 5, tr("Horizontal scale"), spaceBox);
  Scale_h = NumberBox(QStringLiteral("Scale_h"), 1, 500, 5, tr("Vertical scale"), spaceBox);
  Scale_w->setValue(100);
  Scale_h->setValue(100);
  Scale_w->setSuffix(QStringLiteral(" %"));
  Scale_h->setSuffix(QStringLiteral(" %"));
  auto* spl = new QGridLayout(spaceBox);
  spl->addWidget(Caption(tr("Characters"), bsSkinSpinEdit1, spaceBox), 0, 0);
  spl->addWidget(bsSkinSpinEdit1, 0, 1);
  spl->addWidget(Caption(tr("Lines"), LabeledEdit1, spaceBox), 0, 2);
  spl->addWidget(LabeledEdit1, 0, 3);
  spl->addWidget(Caption(tr("Width"), Scale_w, spaceBox), 1, 0);
  spl->addWidget(Scale_w, 1, 1);
  spl->addWidget(Caption(tr("Height"), Scale_h, spaceBox), 1, 2);
  spl->addWidget(Scale_h, 1, 3);
  // Both spacing boxes send the pair, line spacing first and character spacing second. With the
  // default line spacing of 10, setting character spacing to 5 calls LabeledEdit1Change(10, 5).
  auto spacing = [this, p] { p->LabeledEdit1Change(LabeledEdit1->value(), bsSkinSpinEdit1->value()); };
  // Using p as the context object removes the lambda connection when the presenter is destroyed.
  // The lambda reads spin boxes that the dialog owns.
  connect(LabeledEdit1, &QDoubleSpinBox::valueChanged, p, spacing);
  connect(bsSkinSpinEdit1, &QDoubleSpinBox::valueChanged, p, spacing);
  connect(Scale_w, &QDoubleSpinBox::valueChanged, p, &TextStylePresenter::Scale_wChange);
  connect(Scale_h, &QDoubleSpinBox::valueChanged, p, &TextStylePresenter::Scale_hChange);

  // Shadow.
  auto* shadowBox = new QGroupBox(tr("Shadow"), this);
  CheckBox14 = new QCheckBox(tr("Enable"), shadowBox);
  CheckBox14->setObjectName(QStringLiteral("CheckBox14"));
  CheckBox14->setAccessibleName(tr("Enable shadow"));
  edit2 = NumberBox(QStringLiteral("edit2"), -10000, 10000, 1, tr("Shadow offset"), shadowBox);
  edit2->setValue(2);
  Shape43 = new ColorSwatch(QStringLiteral("Shape43"), tr("Shadow colour"), shadowBox);
  auto* shl = new QHBoxLayout(shadowBox);
  shl->addWidget(CheckBox14);
  shl->addWidget(Caption(tr("Offset"), edit2, shadowBox));
  shl->addWidget(edit2);
  shl->addWidget(Shape43);
  shl->addStretch(1);
  // The check boxes use clicked, so only user clicks reach the presenter and setChecked from
  // ShowStyleControls does not.
  connect(CheckBox14, &QCheckBox::clicked, p, &TextStylePresenter::CheckBox14Click);
  connect(edit2, &QDoubleSpinBox::valueChanged, p, &TextStylePresenter::edit2Change);
  connect(Shape43, &ColorSwatch::Released, p, &TextStylePresenter::Shape43MouseUp);

  // Stroke.
  auto* strokeBox = new QGroupBox(tr("Stroke"), this);
  TEXTStroke = new QCheckBox(tr("Enable"), strokeBox);
  TEXTStroke->setObjectName(QStringLiteral("TEXTStroke"));
  TEXTStroke->setAccessibleName(tr("Enable stroke"));
  // The stroke width cannot go below 1.
  bsSkinSpinEdit2 = NumberBox(QStringLiteral("bsSkinSpinEdit2"), 1, 10000, 1, tr("Stroke width"), strokeBox);
  bsSkinSpinEdit2->setValue(1);
  CheckBox2 = new QCheckBox(tr("Fill"), strokeBox);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  Shape1 = new ColorSwatch(QStringLiteral("Shape1"), tr("Stroke colour"), strokeBox);
  auto* stl = new QHBoxLayout(strokeBox);
  stl->addWidget(TEXTStroke);
  stl->addWidget(Caption(tr("Width"), bsSkinSpinEdit2, strokeBox));
  stl->addWidget(bsSkinSpinEdit2);
  stl->addWidget(CheckBox2);
  stl->addWidget(Shape1);
  stl->addStretch(1);
  connect(TEXTStroke, &QCheckBox::clicked, p, &TextStylePresenter::TEXTStrokeClick);
  connect(bsSkinSpinEdit2, &QDoubleSpinBox::valueChanged, p, &TextStylePresenter::bsSkinSpinEdit2Change);
  connect(CheckBox2, &QCheckBox::clicked, p, &TextStylePresenter::CheckBox2Click);
  connect(Shape1, &ColorSwatch::Released, p, &TextStylePresenter::Shape1MouseUp);

  // Arc text.
  auto* arcBox = new QGroupBox(tr("Arc"), this);
  TEXT3D = new QCheckBox(tr("Enable"), arcBox);
  TEXT3D->setObjectName(QStringLiteral("TEXT3D"));
  TEXT3D->setAccessibleName(tr("Enable arc text"));
  circle_box1 = NumberBox(QStringLiteral("circle_box1"), 1, 10000, 1, tr("Arc radius across"), arcBox);
  circle_box2 = NumberBox(QStringLiteral("circle_box2"), 1, 10000, 1, tr("Arc radius down"), arcBox);
  // Both angles are limited to -359..359. The end angle starts at 359, so the default arc runs
  // from 0 to 359.
  circle_box3 = NumberBox(QStringLiteral("circle_box3"), -359, 359, 1, tr("Arc start angle"), arcBox);
  circle_box4 = NumberBox(QStringLiteral("circle_box4"), -359, 359, 1, tr("Arc end angle"), arcBox);
  circle_box1->setValue(100);
  circle_box2->setValue(100);
  circle_box4->setValue(359);
  auto* al = new QGridLayout(arcBox);
  al->addWidget(TEXT3D, 0, 0, 1, 4);
  al->addWidget(Caption(tr("Radius X"), circle_box1, arcBox), 1, 0);
  al->addWidget(circle_box1, 1, 1);
  al->addWidget(Caption(tr("Radius Y"), circle_box2, arcBox), 1, 2);
  al->addWidget(circle_box2, 1, 3);
  al->addWidget(Caption(tr("Start"), circle_box3, arcBox), 2, 0);
  al->addWidget(circle_box3, 2, 1);
  al->addWidget(Caption(tr("End"), circle_box4, arcBox), 2, 2);
  al->addWidget(circle_box4, 2, 3);
  connect(TEXT3D, &QCheckBox::clicked, p, &TextStylePresenter::TEXT3DClick);
  // The arc lambda sends all four values whenever any one of them changes. With the defaults,
  // changing Radius X to 120 calls circle_box1Change(120, 100, 0, 359).
  auto arc = [this, p] {
    p->circle_box1Change(circle_box1->value(), circle_box2->value(), circle_box3->value(),
                         circle_box4->value());
  };
  for (QDoubleSpinBox* b : {circle_box1, circle_box2, circle_box3, circle_box4})
    connect(b, &QDoubleSpinBox::valueChanged, p, arc);

  ADD_TEXT_BUTTON = new TGlyphButton(this);
  ADD_TEXT_BUTTON->setObjectName(QStringLiteral("ADD_TEXT_BUTTON"));
  ADD_TEXT_BUTTON->setFixedSize(84, 28);
  GlyphArt::Dress(ADD_TEXT_BUTTON, GlyphArt::Face{GlyphArt::Icon::Ok, tr("OK"), GlyphArt::Kind::Bar, true});
  CancelButton = new TGlyphButton(this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setFixedSize(84, 28);
  GlyphArt::Dress(CancelButton, GlyphArt::Face{GlyphArt::Icon::Cancel, tr("Cancel"), GlyphArt::Kind::Bar});
  connect(ADD_TEXT_BUTTON, &TGlyphButton::clicked, p, &TextStylePresenter::ADD_TEXT_BUTTONClick);
  connect(CancelButton, &TGlyphButton::clicked, p, &TextStylePresenter::CancelClick);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ADD_TEXT_BUTTON);
  buttons->addWidget(CancelButton);

  // The group boxes stack in their construction order, with the OK and Cancel row at the bottom.
  auto* main = new QVBoxLayout(this);
  main->setSpacing(4);
  for (QWidget* w :
       std::initializer_list<QWidget*>{styleBox, fontBox, spaceBox, shadowBox, strokeBox, arcBox})
    main->addWidget(w);
  main->addLayout(buttons);

  // The default picker opens the Qt colour dialog seeded with the current colour. Cancelling
  // yields an invalid colour and so nullopt. The mask drops the alpha byte: rgb() 0xFF336699
  // becomes 0x336699.
  ColorPicker = [this](RgbColor current) -> std::optional<RgbColor> {
    const QColor c = QColorDialog::getColor(QColor::fromRgb(ColorToArgb(current)), this, tr("Colour"));
    if (!c.isValid()) return std::nullopt;
    return static_cast<RgbColor>(c.rgb() & 0xFFFFFF);
  };
  // SetView has to run before the presenter is asked for its state, so the presenter can address
  // this view. ShowStyleControls then replaces every default set above.
  presenter_.SetView(this);
  ShowStyleControls(presenter_.Controls());
}

// Clearing the view means the presenter no longer holds a pointer to a destroyed dialog.
TextStyleDialog::~TextStyleDialog() {
  presenter_.SetView(nullptr);
}

void TextStyleDialog::ShowStyleControls(const TextStyleControls& c) {
  // The blockers cover every control whose signal would fire on a programmatic change, so this
  // refresh sends nothing back to the presenter. They are released together when the function
  // returns.
  const QSignalBlocker b1(checkbox16), b2(CheckBox9), b3(font_list1), b4(fontsizeBox), b5(bsSkinSpinEdit1),
      b6(LabeledEdit1), b7(Scale_w), b8(Scale_h), b9(CheckBox14), b10(edit2), b11(TEXTStroke),
      b12(bsSkinSpinEdit2), b13(CheckBox2), b14(TEXT3D), b15(circle_box1), b16(circle_box2), b17(circle_box3),
      b18(circle_box4);
  checkbox16->setChecked(c.Bold);
  CheckBox9->setChecked(c.Italic);
  // Align 0, 1 and 2 stand for left, centre and right.
  SpeedButton5->setChecked(c.Align == 0);
  SpeedButton6->setChecked(c.Align == 1);
  SpeedButton7->setChecked(c.Align == 2);
  // A font that is not installed leaves the list without a selection; its name still shows.
  font_list1->setCurrentIndex(font_list1->findText(c.FontName, Qt::MatchFixedString));
  // The placeholder is only visible while the index is -1, and it shows the stored name in that
  // case.
  font_list1->setPlaceholderText(c.FontName);
  // setEditText replaces the text and moves the caret. Skipping the call when the text already
  // matches leaves the user's typing position alone if the presenter echoes the same size back.
  if (fontsizeBox->currentText() != c.SizeText) fontsizeBox->setEditText(c.SizeText);
  Shape12->SetColor(c.TextColor);
  // setValue clamps to each box's range and rounds to whole numbers, so an ArcStartBox of 400
  // shows as 359.
  bsSkinSpinEdit1->setValue(c.CharSpacing);
  LabeledEdit1->setValue(c.LineSpacing);
  Scale_w->setValue(c.ScaleW);
  Scale_h->setValue(c.ScaleH);
  CheckBox14->setChecked(c.Shadow);
  edit2->setValue(c.ShadowOffset);
  Shape43->SetColor(c.ShadowColor);
  TEXTStroke->setChecked(c.Stroke);
  bsSkinSpinEdit2->setValue(c.StrokeWidth);
  CheckBox2->setChecked(c.StrokeFill);
  Shape1->SetColor(c.StrokeColor);
  TEXT3D->setChecked(c.ArcText);
  circle_box1->setValue(c.ArcRadiusX);
  circle_box2->setValue(c.ArcRadiusY);
  circle_box3->setValue(c.ArcStartBox);
  circle_box4->setValue(c.ArcEndBox);
}

// With no picker installed the result is nullopt, the same as the user cancelling.
std::optional<RgbColor> TextStyleDialog::ChooseColor(RgbColor current) {
  return ColorPicker ? ColorPicker(current) : std::nullopt;
}

// closing_ is true only while done runs, so a reject reached during this close does not call
// CancelClick.
void TextStyleDialog::CloseDialog() {
  closing_ = true;
  SkinnedDialog::done(QDialog::Accepted);
  closing_ = false;
}

// reject never closes the window itself; it leaves that to the presenter, which can close it
// through CloseDialog.
void TextStyleDialog::reject() {
  // Esc and the close box are Cancel.
  if (closing_) return;
  presenter_.CancelClick();
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Only the application's own show calls FormActivate, and only after the base class has
// handled the event.
void TextStyleDialog::showEvent(QShowEvent* event) {
  SkinnedDialog::showEvent(event);
  if (!event->spontaneous()) presenter_.FormActivate();
}
