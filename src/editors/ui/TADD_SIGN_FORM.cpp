/*
 * Builds and runs the shape editor's modal window on top of the shared editor controls. The
 * constructor takes the shared display from its usual handlers and sends its presses, moves and
 * releases to the presenter's shape-drawing handlers. It then adds a side panel with the four
 * kinds, their style controls, the line colour and width, the keyed values and Add. Each control
 * reports straight to the presenter, which pushes its state back through the view methods; these
 * block the signals that setters would fire, so nothing echoes back. While the window is shown, an
 * application-wide filter offers Esc to the presenter before any control sees it.
 */
#include "editors/ui/TADD_SIGN_FORM.h"

#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "editors/ui/ColorSwatch.h"
#include "editors/ui/EditorControls.h"
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/LayerPanel.h"
#include "editors/ui/ValueSlider.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

// The label's buddy is the control it names, so the label's shortcut moves focus to that control.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setBuddy(buddy);
  return l;
}

// Every box made here has the range 1 to 1000; the start value is set after the range, so a value
// outside it would be clamped.
QSpinBox* IntBox(const QString& name, int value, const QString& accessible, QWidget* parent) {
  auto* b = new QSpinBox(parent);
  b->setObjectName(name);
  b->setRange(1, 1000);
  b->setValue(value);
  b->setAccessibleName(accessible);
  return b;
}

QCheckBox* Check(const QString& name, const QString& text, QWidget* parent) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  return c;
}

// Swatches are a fixed 64 by 17 pixels and show their start colour at once.
ColorSwatch* Swatch(const QString& name, const QString& accessible, RgbColor colour, QWidget* parent) {
  auto* s = new ColorSwatch(name, accessible, parent);
  s->setFixedSize(64, 17);
  s->SetColor(colour);
  return s;
}

}  // namespace

TADD_SIGN_FORM::TADD_SIGN_FORM(ShapeEditorPresenter& presenter, QWidget* parent)
    : SkinnedDialog(parent), presenter_(presenter) {
  setObjectName(QStringLiteral("TADD_SIGN_FORM"));
  setWindowTitle(tr("Shape"));
  setModal(true);
  // SetShapeView gives the presenter this window for the ShapeEditorView calls below.
  controls_ = new EditorControls(presenter_, this, QStringLiteral("SIGN_DISPLAY"));
  presenter_.SetShapeView(this);

  // The display is this editor's own: it draws and edits points instead of dragging a layer.
  FrameDisplay* display = controls_->Display;
  display->setFixedSize(481, 361);
  // ClickFocus lets a click give the display the keyboard focus, while Tab passes it by.
  display->setFocusPolicy(Qt::ClickFocus);
  display->setAccessibleDescription(
      tr("The frame with the layers; after Add, left clicks place a shape's points and a right click or "
         "Esc finishes it; drag a shape or one of its points to move it"));
  // Removes every connection from these three display signals to the presenter, whichever handlers
  // EditorControls attached, so a press, move or release reaches only the shape handlers connected
  // below.
  QObject::disconnect(display, &FrameDisplay::Pressed, &presenter_, nullptr);
  QObject::disconnect(display, &FrameDisplay::Moved, &presenter_, nullptr);
  QObject::disconnect(display, &FrameDisplay::Released, &presenter_, nullptr);
  ShapeEditorPresenter* p = &presenter_;
  // The presenter learns only whether the right button was used; left and middle both arrive as
  // false.
  connect(display, &FrameDisplay::Pressed, p, [p](QPointF frame, Qt::MouseButton button) {
    p->SIGN_DISPLAYMouseDown(frame, button == Qt::RightButton);
  });
  connect(display, &FrameDisplay::Moved, p, &ShapeEditorPresenter::SIGN_DISPLAYMouseMove);
  connect(display, &FrameDisplay::Released, p, &ShapeEditorPresenter::SIGN_DISPLAYMouseUp);

  // sign_x, sign_y: kept for the presenter, never shown.
  controls_->PosX->setObjectName(QStringLiteral("sign_x"));
  controls_->PosY->setObjectName(QStringLiteral("sign_y"));
  controls_->PosX->hide();
  controls_->PosY->hide();
  // Drops the position boxes' own links to the presenter, so a change is reported only by the two
  // lambdas below, always as a pair.
  QObject::disconnect(controls_->PosX, nullptr, p, nullptr);
  QObject::disconnect(controls_->PosY, nullptr, p, nullptr);
  // Either box reports through sign_xChange with both values: with x at 12, setting y to 40 sends
  // (12, 40).
  connect(controls_->PosX, &QDoubleSpinBox::valueChanged, p,
          [this](double x) { presenter_.sign_xChange(x, controls_->PosY->value()); });
  connect(controls_->PosY, &QDoubleSpinBox::valueChanged, p,
          [this](double y) { presenter_.sign_xChange(controls_->PosX->value(), y); });

  // The layer list gets 351 − 30 = 321 pixels of height.
  controls_->Panel->List()->setFixedHeight(351 - 30);
  // LayOutWindow places this side panel beside the layer panel and returns the button kept as
  // CloseButton.
  CloseButton = controls_->LayOutWindow(BuildShapeSide(), controls_->Panel);

  // The default chooser returns nothing when the dialog gives an invalid colour (Cancel).
  // Otherwise it keeps only the low 24 bits, so 0xFF336699 becomes 0x336699.
  ColorDialog1 = [this](RgbColor start) -> std::optional<RgbColor> {
    const QColor c = QColorDialog::getColor(QColor::fromRgb(ColorToArgb(start)), this, tr("Colour"));
    if (!c.isValid()) return std::nullopt;
    return static_cast<RgbColor>(c.rgb() & 0xFFFFFF);
  };
  // Writes to every control BuildShapeSide made, so it must stay after that call.
  ShowShapeControls(presenter_.Shape());
}

// Removes the filter if the window dies while shown, then clears both view pointers so the
// presenter, which outlives the window, never calls into it.
TADD_SIGN_FORM::~TADD_SIGN_FORM() {
  if (keyPreview_) qApp->removeEventFilter(this);
  presenter_.SetShapeView(nullptr);
  presenter_.SetView(nullptr);
}

QWidget* TADD_SIGN_FORM::BuildShapeSide() {
  auto* side = new QWidget(this);
  ShapeEditorPresenter* p = &presenter_;
  EditorControls* c = controls_;

  // The four kinds, each with the style controls it uses.
  line_radio = new QRadioButton(tr("Polyline"), side);
  line_radio->setObjectName(QStringLiteral("line_radio"));
  // Checked before any connection exists, so the presenter is not told; ShowShapeControls later
  // shows the presenter's kind.
  line_radio->setChecked(true);
  line_arrow = Check(QStringLiteral("line_arrow"), tr("Arrow"), side);
  line_arrow_size = IntBox(QStringLiteral("line_arrow_size"), 8, tr("Arrow size of a polyline"), side);
  line_close = Check(QStringLiteral("line_close"), tr("Closed"), side);
  line_fill = Check(QStringLiteral("line_fill"), tr("Fill"), side);
  line_color = Swatch(QStringLiteral("line_color"), tr("Fill colour of a polyline"), kColorYellow, side);
  BZ_RADIO = new QRadioButton(tr("Curve"), side);
  BZ_RADIO->setObjectName(QStringLiteral("BZ_RADIO"));
  curve_arrow = Check(QStringLiteral("curve_arrow"), tr("Arrow"), side);
  curve_arrow_size = IntBox(QStringLiteral("curve_arrow_size"), 8, tr("Arrow size of a curve"), side);
  R_RADIO = new QRadioButton(tr("Rectangle"), side);
  R_RADIO->setObjectName(QStringLiteral("R_RADIO"));
  R_FILL = Check(QStringLiteral("R_FILL"), tr("Fill"), side);
  R_FILLCOLOR = Swatch(QStringLiteral("R_FILLCOLOR"), tr("Fill colour of a rectangle"), kColorYellow, side);
  CIR_RADIO = new QRadioButton(tr("Ellipse"), side);
  CIR_RADIO->setObjectName(QStringLiteral("CIR_RADIO"));
  CIR_FILL = Check(QStringLiteral("CIR_FILL"), tr("Fill"), side);
  CIR_FILLCOLOR =
      Swatch(QStringLiteral("CIR_FILLCOLOR"), tr("Fill colour of an ellipse"), kColorYellow, side);
  // Ids 0 to 3 are the Kind values ShowShapeControls looks up, so this order must match the
  // presenter's numbering.
  kinds_ = new QButtonGroup(this);
  kinds_->addButton(line_radio, 0);
  kinds_->addButton(BZ_RADIO, 1);
  kinds_->addButton(R_RADIO, 2);
  kinds_->addButton(CIR_RADIO, 3);

  // toggled fires for the radio turned on and the one turned off, so each switch calls two
  // handlers, one with true and one with false. It also fires on setChecked, so ShowShapeControls
  // blocks the radios.
  connect(line_radio, &QRadioButton::toggled, p, &ShapeEditorPresenter::line_radioClick);
  connect(BZ_RADIO, &QRadioButton::toggled, p, &ShapeEditorPresenter::BZ_RADIOClick);
  connect(R_RADIO, &QRadioButton::toggled, p, &ShapeEditorPresenter::R_RADIOClick);
  connect(CIR_RADIO, &QRadioButton::toggled, p, &ShapeEditorPresenter::CIR_RADIOClick);
  // clicked comes only from the user, never from setChecked, so these checkboxes need no blocker.
  // The spin boxes' valueChanged also fires on setValue and is blocked in ShowShapeControls.
  connect(line_arrow, &QCheckBox::clicked, p, &ShapeEditorPresenter::line_arrowClick);
  connect(line_close, &QCheckBox::clicked, p, &ShapeEditorPresenter::line_closeClick);
  connect(line_fill, &QCheckBox::clicked, p, &ShapeEditorPresenter::line_fillClick);
  connect(line_arrow_size, &QSpinBox::valueChanged, p, &ShapeEditorPresenter::line_arrow_sizeChange);
  connect(curve_arrow, &QCheckBox::clicked, p, &ShapeEditorPresenter::curve_arrowClick);
  connect(curve_arrow_size, &QSpinBox::valueChanged, p, &ShapeEditorPresenter::curve_arrow_sizeChange);
  connect(R_FILL, &QCheckBox::clicked, p, &ShapeEditorPresenter::R_FILLClick);
  connect(CIR_FILL, &QCheckBox::clicked, p, &ShapeEditorPresenter::CIR_FILLClick);
  connect(line_color, &ColorSwatch::Released, p, &ShapeEditorPresenter::line_colorMouseUp);
  // Rectangle and ellipse share R_FILLCOLORMouseUp: the first argument is false for the rectangle
  // and true for the ellipse.
  connect(R_FILLCOLOR, &ColorSwatch::Released, p, [p](bool right) { p->R_FILLCOLORMouseUp(false, right); });
  connect(CIR_FILLCOLOR, &ColorSwatch::Released, p, [p](bool right) { p->R_FILLCOLORMouseUp(true, right); });

  auto* kinds = new QGridLayout;
  kinds->setHorizontalSpacing(6);
  kinds->setVerticalSpacing(2);
  kinds->setColumnMinimumWidth(0, 14);
  int row = 0;
  // Each kind's radio gets its own row across all three columns, and each non-empty control list a
  // further row in columns 1 and 2, indented by column 0. The calls below fill rows 0–2, 3–4, 5–6
  // and 7–8.
  auto put = [&](QWidget* radio, std::initializer_list<QWidget*> first,
                 std::initializer_list<QWidget*> second) {
    kinds->addWidget(radio, row++, 0, 1, 3, Qt::AlignLeft);
    for (auto line : {first, second}) {
      if (line.size() == 0) continue;
      auto* h = new QHBoxLayout;
      h->setSpacing(4);
      for (QWidget* w : line) h->addWidget(w);
      h->addStretch(1);
      kinds->addLayout(h, row++, 1, 1, 2);
    }
  };
  put(line_radio, {line_arrow, Caption(tr("Size"), line_arrow_size, side), line_arrow_size},
      {line_close, line_fill, line_color});
  put(BZ_RADIO, {curve_arrow, Caption(tr("Size"), curve_arrow_size, side), curve_arrow_size}, {});
  put(R_RADIO, {R_FILL, R_FILLCOLOR}, {});
  put(CIR_RADIO, {CIR_FILL, CIR_FILLCOLOR}, {});

  // Line colour and width of every kind.
  DRAW_COLOR = Swatch(QStringLiteral("DRAW_COLOR"), tr("Line colour"), kColorRed, side);
  LINE_WIDTH = IntBox(QStringLiteral("LINE_WIDTH"), 2, tr("Line width"), side);
  connect(DRAW_COLOR, &ColorSwatch::Released, p, &ShapeEditorPresenter::DRAW_COLORMouseUp);
  connect(LINE_WIDTH, &QSpinBox::valueChanged, p, &ShapeEditorPresenter::LINE_WIDTHChange);
  auto* line = new QHBoxLayout;
  line->setSpacing(4);
  line->addWidget(Caption(tr("Line colour"), DRAW_COLOR, side));
  line->addWidget(DRAW_COLOR);
  line->addSpacing(8);
  line->addWidget(Caption(tr("Width"), LINE_WIDTH, side));
  line->addWidget(LINE_WIDTH);
  line->addStretch(1);

  // The keyed values: opacity, rotation and turns (a shape's position is its points).
  auto* values = new QGridLayout;
  values->setHorizontalSpacing(4);
  values->setVerticalSpacing(3);
  // These controls belong to EditorControls; placing them in side's layouts moves them into this
  // panel, with Label5 and Label6 in the third column.
  values->addWidget(Caption(tr("Opacity"), c->Opacity_JD, side), 0, 0);
  values->addWidget(c->Opacity_JD, 0, 1);
  values->addWidget(c->Label5, 0, 2);
  values->addWidget(Caption(tr("Rotation"), c->Rotate_JD, side), 1, 0);
  values->addWidget(c->Rotate_JD, 1, 1);
  values->addWidget(c->Label6, 1, 2);
  auto* turns = new QHBoxLayout;
  turns->addWidget(Caption(tr("Turns"), c->ROTATE_X, side));
  turns->addWidget(c->ROTATE_X);
  turns->addStretch(1);
  values->addLayout(turns, 2, 0, 1, 3);

  Label8 = new QLabel(tr("Click the 'Add' button to start ->"), side);
  Label8->setObjectName(QStringLiteral("Label8"));
  ADD_Sign_BUTTON = new TGlyphButton(side);
  ADD_Sign_BUTTON->setObjectName(QStringLiteral("ADD_Sign_BUTTON"));
  ADD_Sign_BUTTON->setFixedSize(72, 29);
  GlyphArt::Dress(ADD_Sign_BUTTON,
                  GlyphArt::Face{GlyphArt::Icon::Shape, tr("Add"), GlyphArt::Kind::Bar, true},
                  tr("Add a shape and draw it on the frame"));
  connect(ADD_Sign_BUTTON, &TGlyphButton::clicked, p, &ShapeEditorPresenter::ADD_Sign_BUTTONClick);
  // The label takes all spare width, leaving the Add button at its fixed size on the right.
  auto* add = new QHBoxLayout;
  add->addWidget(Label8, 1);
  add->addWidget(ADD_Sign_BUTTON);

  side->setMaximumWidth(300);
  auto* box = new QVBoxLayout(side);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(6);
  box->addLayout(kinds);
  box->addLayout(line);
  box->addLayout(values);
  // The stretch keeps the Add row at the bottom of the panel.
  box->addStretch(1);
  box->addLayout(add);
  return side;
}

// Blockers cover the radios and spin boxes, whose signals also fire on programmatic changes; they
// are lifted when the method returns. A Kind with no button leaves the checked radio alone. Only
// the kind-specific controls follow Enabled; the radios, line colour and width are not enabled or
// disabled here.
void TADD_SIGN_FORM::ShowShapeControls(const ShapeControls& s) {
  const QSignalBlocker b1(line_radio), b2(BZ_RADIO), b3(R_RADIO), b4(CIR_RADIO), b5(line_arrow_size),
      b6(curve_arrow_size), b7(LINE_WIDTH);
  if (QAbstractButton* kind = kinds_->button(s.Kind)) kind->setChecked(true);
  line_arrow->setChecked(s.LineArrow);
  line_arrow_size->setValue(s.LineArrowSize);
  line_close->setChecked(s.LineClose);
  line_fill->setChecked(s.LineFill);
  line_color->SetColor(s.LineFillColor);
  curve_arrow->setChecked(s.CurveArrow);
  curve_arrow_size->setValue(s.CurveArrowSize);
  R_FILL->setChecked(s.RFill);
  R_FILLCOLOR->SetColor(s.RFillColor);
  CIR_FILL->setChecked(s.CirFill);
  CIR_FILLCOLOR->SetColor(s.CirFillColor);
  DRAW_COLOR->SetColor(s.DrawColor);
  LINE_WIDTH->setValue(s.LineWidth);
  const ShapeStyleEnables& e = s.Enabled;
  line_arrow->setEnabled(e.LineArrow);
  line_arrow_size->setEnabled(e.LineArrowSize);
  line_close->setEnabled(e.LineClose);
  line_fill->setEnabled(e.LineFill);
  line_color->setEnabled(e.LineColor);
  curve_arrow->setEnabled(e.CurveArrow);
  curve_arrow_size->setEnabled(e.CurveArrowSize);
  R_FILL->setEnabled(e.RFill);
  R_FILLCOLOR->setEnabled(e.RFillColor);
  CIR_FILL->setEnabled(e.CirFill);
  CIR_FILLCOLOR->setEnabled(e.CirFillColor);
}

// Default and any value not listed keep the arrow cursor.
void TADD_SIGN_FORM::SetSignCursor(SignCursor cursor) {
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (cursor) {
    case SignCursor::Cross:
      shape = Qt::CrossCursor;
      break;
    case SignCursor::SizeAll:
      shape = Qt::SizeAllCursor;
      break;
    case SignCursor::Hand:
      shape = Qt::PointingHandCursor;
      break;
    case SignCursor::Default:
      break;
  }
  controls_->Display->SetCursorShape(shape);
}

void TADD_SIGN_FORM::ConfinePointer(bool on) {
  controls_->Display->SetConfined(on);
}

void TADD_SIGN_FORM::FocusDisplay() {
  controls_->Display->setFocus(Qt::MouseFocusReason);
}

void TADD_SIGN_FORM::ShowDrawingHint(const QStringList& lines) {
  controls_->Display->ShowHint(lines);
}

// Goes through ColorDialog1, so a replacement answers instead of the real dialog; with none set it
// returns nothing, as on Cancel.
std::optional<RgbColor> TADD_SIGN_FORM::ChooseColor(RgbColor start) {
  return ColorDialog1 ? ColorDialog1(start) : std::nullopt;
}

// keyPreview_ keeps the filter from being installed twice. FormActivate runs only for shows the
// program causes, such as exec, not for spontaneous ones from the window system.
void TADD_SIGN_FORM::showEvent(QShowEvent* event) {
  SkinnedDialog::showEvent(event);
  if (!keyPreview_) {
    qApp->installEventFilter(this);
    keyPreview_ = true;
  }
  if (!event->spontaneous()) presenter_.FormActivate();
}

// Removing the filter while hidden keeps Esc pressed in other windows from reaching this
// presenter.
void TADD_SIGN_FORM::hideEvent(QHideEvent* event) {
  if (keyPreview_) {
    qApp->removeEventFilter(this);
    keyPreview_ = false;
  }
  SkinnedDialog::hideEvent(event);
}

bool TADD_SIGN_FORM::eventFilter(QObject* watched, QEvent* event) {
  // Key preview: the window sees Esc before the control that has the focus (and before the
  // dialog's own Esc, which would close it).
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && presenter_.FormKeyPress(27)) return true;
  }
  return SkinnedDialog::eventFilter(watched, event);
}

void TADD_SIGN_FORM::closeEvent(QCloseEvent* event) {
  // A title-bar close tells the presenter before the dialog handles it.
  presenter_.FormClose();
  SkinnedDialog::closeEvent(event);
}

void TADD_SIGN_FORM::done(int result) {
  // Accept, reject and Esc end here; the presenter is told first.
  presenter_.FormClose();
  SkinnedDialog::done(result);
}
