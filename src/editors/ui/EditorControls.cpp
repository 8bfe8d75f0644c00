/*
 * Builds the controls every editor window shares (frame display, time line, seek slider, play
 * buttons, preview speed, scale buttons, key buttons, layer panel, position, opacity and rotation
 * controls, undo and redo). It wires their signals to the EditorPresenter handlers and registers
 * itself as the presenter's view once all of them exist. The LayOutWindow overloads place the
 * editor's own side and right parts beside the display, then add the shared time rows, the time
 * line and a close button; BuildKeyedValues returns the position, opacity and rotation grid for
 * the editor to place. The view methods forward the presenter's calls to these widgets, blocking
 * signals where a shown value would otherwise echo back.
 */
#include "editors/ui/EditorControls.h"

#include "app/ui/widgets/GlyphArt.h"
#include "editors/ui/EditorIcons.h"
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/LayerPanel.h"
#include "editors/ui/TimeLineWidget.h"
#include "editors/ui/ValueSlider.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include "app/ui/widgets/TGlyphButton.h"

namespace {

QLabel* ColouredLabel(const QString& text, const QColor& colour, const QString& name, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  // A style sheet, since the program's skin sets label colours by style sheet too.
  l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  return l;
}

// Position boxes allow plus or minus 100000 with two decimals, and keyboard tracking makes every
// keystroke report a new value.
QDoubleSpinBox* PositionBox(const QString& name, double value, QWidget* parent) {
  auto* b = new QDoubleSpinBox(parent);
  b->setObjectName(name);
  b->setRange(-100000, 100000);
  b->setDecimals(2);
  b->setSingleStep(1);
  b->setValue(value);
  b->setKeyboardTracking(true);
  return b;
}

}  // namespace

EditorControls::EditorControls(EditorPresenter& presenter, QWidget* window, const QString& displayName)
    : QObject(window), presenter_(presenter), window_(window) {
  // The presenter's address, used as receiver and inside the lambdas below.
  EditorPresenter* p = &presenter_;

  Display = new FrameDisplay(displayName, window);
  connect(Display, &FrameDisplay::Pressed, p, &EditorPresenter::TEXT_DISPLAYMouseDown);
  connect(Display, &FrameDisplay::Moved, p, &EditorPresenter::TEXT_DISPLAYMouseMove);
  connect(Display, &FrameDisplay::Released, p, &EditorPresenter::TEXT_DISPLAYMouseUp);
  // Whenever the display needs a frame, the presenter redraws it.
  connect(Display, &FrameDisplay::NeedsFrame, p, &EditorPresenter::RedrawDisplay);

  TimeLine = new TimeLineWidget(window);
  // The time line sits inside ScrollBox1, whose bar TimeLineScroll and SetTimeLineScroll use.
  ScrollBox1 = MakeTimeLineBox(TimeLine, window);
  connect(TimeLine, &TimeLineWidget::Pressed, p, &EditorPresenter::TimeLineMouseDown);
  connect(TimeLine, &TimeLineWidget::Moved, p, &EditorPresenter::TimeLineMouseMove);
  connect(TimeLine, &TimeLineWidget::Released, p, &EditorPresenter::TimeLineMouseUp);

  JD_Button = new ValueSlider(kSeekKnobFirst, kSeekKnobLast, QStringLiteral("JD_Button"),
                              tr("Position in the video"), true, window);
  // The seek knob starts at its rest place.
  JD_Button->SetKnobLeft(kSeekKnobRest);
  connect(JD_Button, &ValueSlider::Pressed, p, &EditorPresenter::JD_ButtonMouseDown);
  connect(JD_Button, &ValueSlider::Moved, p, &EditorPresenter::JD_ButtonMouseMove);
  connect(JD_Button, &ValueSlider::Released, p, &EditorPresenter::JD_ButtonMouseUp);
  Label10 = ColouredLabel(QStringLiteral("00:00:00"), QColor(0, 255, 0), QStringLiteral("Label10"), window);
  Label10->setAccessibleName(tr("Position"));
  Label13 = new QLabel(QStringLiteral("/"), window);
  Label13->setObjectName(QStringLiteral("Label13"));
  Label12 = ColouredLabel(QStringLiteral("00:00:00"), QColor(0, 170, 0), QStringLiteral("Label12"), window);
  Label12->setAccessibleName(tr("Duration"));

  Play_Button = MakeEditorButton(EditorIconKind::Play, tr("Play"), QStringLiteral("Play_Button"), window);
  Pause_Button = MakeEditorButton(EditorIconKind::Pause, tr("Pause"), QStringLiteral("Pause_Button"), window);
  // Play and Pause share one place: Pause stays hidden until SetPlaying switches them.
  Pause_Button->hide();
  Stop_Button = MakeEditorButton(EditorIconKind::Stop, tr("Stop"), QStringLiteral("Stop_Button"), window);
  connect(Play_Button, &TGlyphButton::clicked, p, &EditorPresenter::Play_ButtonClick);
  connect(Pause_Button, &TGlyphButton::clicked, p, &EditorPresenter::Pause_ButtonClick);
  connect(Stop_Button, &TGlyphButton::clicked, p, &EditorPresenter::Stop_ButtonClick);

  SpeedLabel = new QLabel(tr("Preview Speed:"), window);
  speed_box = new QComboBox(window);
  speed_box->setObjectName(QStringLiteral("speed_box"));
  // speed_boxChange receives the index, in this order: 30, 25, 24, 15, 8 and 4 fps.
  speed_box->addItems(
      {tr("30 fps/s"), tr("25 fps/s"), tr("24 fps/s"), tr("15 fps/s"), tr("8 fps/s"), tr("4 fps/s")});
  SpeedLabel->setBuddy(speed_box);
  // Connected after filling, so the combo box's move to item 0 while items were added never
  // reaches the presenter.
  connect(speed_box, &QComboBox::currentIndexChanged, p, &EditorPresenter::speed_boxChange);

  MinLabel = new QLabel(tr("Min."), window);
  SecLabel = new QLabel(tr("Sec."), window);
  Min_BUTTON = MakeEditorButton(EditorIconKind::Minutes, tr("Minutes scale (click for seconds)"),
                                QStringLiteral("Min_BUTTON"), window, QSize(34, 22));
  SEC_button = MakeEditorButton(EditorIconKind::Seconds, tr("Seconds scale (click for minutes)"),
                                QStringLiteral("SEC_button"), window, QSize(34, 22));
  // Only the button of the current scale shows, and SetScale swaps them.
  SEC_button->hide();
  connect(Min_BUTTON, &TGlyphButton::clicked, p, &EditorPresenter::Min_BUTTONClick);
  connect(SEC_button, &TGlyphButton::clicked, p, &EditorPresenter::SEC_buttonClick);

  ADD_KEY = MakeEditorButton(EditorIconKind::AddKey, tr("Add key"), QStringLiteral("ADD_KEY"), window);
  DEL_KEY = MakeEditorButton(EditorIconKind::DeleteKey, tr("Delete key"), QStringLiteral("DEL_KEY"), window);
  PRV_KEY =
      MakeEditorButton(EditorIconKind::PreviousKey, tr("Previous key"), QStringLiteral("PRV_KEY"), window);
  NEXT_KEY = MakeEditorButton(EditorIconKind::NextKey, tr("Next key"), QStringLiteral("NEXT_KEY"), window);
  // The key buttons start disabled until SetKeyButtons enables them.
  for (TGlyphButton* b : {ADD_KEY, DEL_KEY, PRV_KEY, NEXT_KEY}) b->setEnabled(false);
  connect(ADD_KEY, &TGlyphButton::clicked, p, &EditorPresenter::ADD_KEYClick);
  connect(DEL_KEY, &TGlyphButton::clicked, p, &EditorPresenter::DEL_KEYClick);
  connect(PRV_KEY, &TGlyphButton::clicked, p, &EditorPresenter::PRV_KEYClick);
  connect(NEXT_KEY, &TGlyphButton::clicked, p, &EditorPresenter::NEXT_KEYClick);
  Label19 = ColouredLabel(tr("You can press 'Shift' and drag key point to copy the key."), QColor(0, 255, 0),
                          QStringLiteral("Label19"), window);

  Panel = new LayerPanel(presenter.Kind(), presenter.RowsModel(), window);
  // The layer panel stays hidden until ShowLayerPanel.
  Panel->hide();
  connect(Panel, &LayerPanel::RowSelected, p, &EditorPresenter::layer_listSelect);
  connect(Panel, &LayerPanel::RowPressed, p, &EditorPresenter::layer_listMouseDown);
  connect(Panel, &LayerPanel::DeleteClicked, p, &EditorPresenter::SpeedButton2Click);
  connect(Panel, &LayerPanel::UpClicked, p, &EditorPresenter::SpeedButton3Click);
  connect(Panel, &LayerPanel::DownClicked, p, &EditorPresenter::SpeedButton4Click);
  connect(Panel, &LayerPanel::FreezeOn, p, &EditorPresenter::lock_1Click);
  connect(Panel, &LayerPanel::FreezeOff, p, &EditorPresenter::lock_2Click);

  PosX = PositionBox(QStringLiteral("text_x"), 10, window);
  PosY = PositionBox(QStringLiteral("text_y"), 50, window);
  PosX->setAccessibleName(tr("Horizontal position in percent"));
  PosY->setAccessibleName(tr("Vertical position in percent"));
  // The box that changed gives its value; the other keeps the exact value it was loaded with
  // (a box shows two decimals, a dragged layer's position has more).
  connect(PosX, &QDoubleSpinBox::valueChanged, p, [p](double x) { p->text_xChange(x, p->Controls().Y); });
  connect(PosY, &QDoubleSpinBox::valueChanged, p, [p](double y) { p->text_xChange(p->Controls().X, y); });

  Opacity_JD = new ValueSlider(kValueKnobFirst, kValueKnobLast, QStringLiteral("Opacity_JD"), tr("Opacity"),
                               false, window);
  // The opacity knob starts at the end of its track.
  Opacity_JD->SetKnobLeft(kValueKnobLast);
  Label5 = new QLabel(QStringLiteral("0"), window);
  Label5->setObjectName(QStringLiteral("Label5"));
  // Room for four digits, so the label's width stays put as its value changes.
  Label5->setMinimumWidth(Label5->fontMetrics().horizontalAdvance(QStringLiteral("1000")));
  Rotate_JD = new ValueSlider(kValueKnobFirst, kValueKnobLast, QStringLiteral("Rotate_JD"), tr("Rotation"),
                              false, window);
  Label6 = new QLabel(QStringLiteral("0"), window);
  Label6->setObjectName(QStringLiteral("Label6"));
  Label6->setMinimumWidth(Label6->fontMetrics().horizontalAdvance(QStringLiteral("1000")));
  ROTATE_X = new QSpinBox(window);
  ROTATE_X->setObjectName(QStringLiteral("ROTATE_X"));
  // Turns count from 1 to 10000.
  ROTATE_X->setRange(1, 10000);
  ROTATE_X->setValue(1);
  ROTATE_X->setAccessibleName(tr("Turns"));
  connect(Opacity_JD, &ValueSlider::Pressed, p, &EditorPresenter::Opacity_JDMouseDown);
  connect(Opacity_JD, &ValueSlider::Moved, p, &EditorPresenter::Opacity_JDMouseMove);
  connect(Opacity_JD, &ValueSlider::Released, p, &EditorPresenter::Opacity_JDMouseUp);
  connect(Rotate_JD, &ValueSlider::Pressed, p, &EditorPresenter::Rotate_JDMouseDown);
  connect(Rotate_JD, &ValueSlider::Moved, p, &EditorPresenter::Rotate_JDMouseMove);
  connect(Rotate_JD, &ValueSlider::Released, p, &EditorPresenter::Rotate_JDMouseUp);
  connect(ROTATE_X, &QSpinBox::valueChanged, p, &EditorPresenter::ROTATE_XChange);

  UndoButton = MakeEditorButton(EditorIconKind::Undo, tr("Undo"), QStringLiteral("UndoButton"), window);
  RedoButton = MakeEditorButton(EditorIconKind::Redo, tr("Redo"), QStringLiteral("RedoButton"), window);
  connect(UndoButton, &TGlyphButton::clicked, p, &EditorPresenter::Undo);
  connect(RedoButton, &TGlyphButton::clicked, p, &EditorPresenter::Redo);
  auto* undo = new QShortcut(QKeySequence::Undo, window);
  auto* redo = new QShortcut(QKeySequence::Redo, window);
  // Window-wide context: the shortcuts fire from anywhere in this editor window, and only there.
  undo->setContext(Qt::WindowShortcut);
  redo->setContext(Qt::WindowShortcut);
  connect(undo, &QShortcut::activated, p, &EditorPresenter::Undo);
  connect(redo, &QShortcut::activated, p, &EditorPresenter::Redo);
  QUndoStack* stack = presenter.Edits().Stack();
  // Both index and clean changes refresh the buttons' enabled state and tooltips.
  connect(stack, &QUndoStack::indexChanged, this, &EditorControls::UpdateUndoButtons);
  connect(stack, &QUndoStack::cleanChanged, this, &EditorControls::UpdateUndoButtons);
  UpdateUndoButtons();

  // Registered last, so any call the presenter makes to its view finds every widget built.
  presenter.SetView(this);
}

TGlyphButton* EditorControls::LayOutWindow(QWidget* side, QWidget* right) {
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  // The display keeps its size at the top, and the editor's side part takes the spare width.
  top->addWidget(Display, 0, Qt::AlignTop);
  top->addWidget(side, 1);
  top->addWidget(right, 0);
  return LayOutWindow(top);
}

TGlyphButton* EditorControls::LayOutWindow(QWidget* side, QLayout* right) {
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(Display, 0, Qt::AlignTop);
  top->addWidget(side, 1);
  top->addLayout(right, 0);
  return LayOutWindow(top);
}

TGlyphButton* EditorControls::LayOutWindow(QLayout* top) {
  // The main layout is installed on window_ itself, which owns it from here on.
  auto* main = new QVBoxLayout(window_);
  main->setContentsMargins(6, 6, 6, 6);
  main->setSpacing(4);
  main->addLayout(top);
  // Below the top part come the seek and key rows, then the time line, then the hint and the close
  // button.
  main->addWidget(BuildTimeRows(window_));
  main->addWidget(ScrollBox1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Label19, 1);
  auto* close = new TGlyphButton(window_);
  close->setObjectName(QStringLiteral("CloseButton"));
  close->setFixedSize(90, 28);
  GlyphArt::Dress(close, GlyphArt::Face{GlyphArt::Icon::Back, tr("Close"), GlyphArt::Kind::Bar});
  bottom->addWidget(close);
  main->addLayout(bottom);
  connect(close, &TGlyphButton::clicked, window_, &QWidget::close);

  // 884 pixels, which is 896 less the main layout's 6-pixel margins on each side.
  ScrollBox1->setMinimumWidth(896 - 12);
  ScrollBox1->setAccessibleName(tr("Time line"));
  return close;
}

QWidget* EditorControls::BuildTimeRows(QWidget* parent) {
  EditorControls* c = this;
  auto* rows = new QWidget(parent);
  auto* seek = new QHBoxLayout;
  seek->setSpacing(4);
  seek->addWidget(c->JD_Button);
  seek->addWidget(c->Label10);
  seek->addWidget(c->Label13);
  seek->addWidget(c->Label12);
  // The stretch pushes the play buttons and the speed box to the right end.
  seek->addStretch(1);
  seek->addWidget(c->Play_Button);
  seek->addWidget(c->Pause_Button);
  seek->addWidget(c->Stop_Button);
  seek->addSpacing(6);
  seek->addWidget(c->SpeedLabel);
  seek->addWidget(c->speed_box);
  auto* keys = new QHBoxLayout;
  keys->setSpacing(4);
  keys->addWidget(c->MinLabel);
  keys->addWidget(c->Min_BUTTON);
  keys->addWidget(c->SEC_button);
  keys->addWidget(c->SecLabel);
  keys->addStretch(1);
  keys->addWidget(c->ADD_KEY);
  keys->addWidget(c->DEL_KEY);
  keys->addWidget(c->PRV_KEY);
  keys->addWidget(c->NEXT_KEY);
  keys->addSpacing(12);
  keys->addWidget(c->UndoButton);
  keys->addWidget(c->RedoButton);
  auto* v = new QVBoxLayout(rows);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addLayout(seek);
  v->addLayout(keys);
  return rows;
}

QGridLayout* EditorControls::BuildKeyedValues(QWidget* parent) {
  // Each caption is its control's buddy, so the caption's text names that control and focuses it.
  auto caption = [parent](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
  };
  // Returned without a parent; the caller adds it to a layout, which then owns it.
  auto* values = new QGridLayout;
  values->setHorizontalSpacing(4);
  values->setVerticalSpacing(3);
  auto* pos = new QHBoxLayout;
  pos->addWidget(caption(tr("X:="), PosX));
  pos->addWidget(PosX);
  pos->addWidget(new QLabel(QStringLiteral("%"), parent));
  pos->addWidget(caption(tr("Y:="), PosY));
  pos->addWidget(PosY);
  pos->addWidget(new QLabel(QStringLiteral("%"), parent));
  pos->addStretch(1);
  // Row 0 spans all three columns; rows 1 and 2 hold caption, slider and value label; row 3 holds
  // the turns.
  values->addLayout(pos, 0, 0, 1, 3);
  values->addWidget(caption(tr("Opacity"), Opacity_JD), 1, 0);
  values->addWidget(Opacity_JD, 1, 1);
  values->addWidget(Label5, 1, 2);
  values->addWidget(caption(tr("Rotation"), Rotate_JD), 2, 0);
  values->addWidget(Rotate_JD, 2, 1);
  values->addWidget(Label6, 2, 2);
  auto* turns = new QHBoxLayout;
  turns->addWidget(caption(tr("Turns"), ROTATE_X));
  turns->addWidget(ROTATE_X);
  turns->addStretch(1);
  values->addLayout(turns, 3, 0, 1, 3);
  return values;
}

void EditorControls::UpdateUndoButtons() {
  QUndoStack* stack = presenter_.Edits().Stack();
  UndoButton->setEnabled(stack->canUndo());
  RedoButton->setEnabled(stack->canRedo());
  // The tooltips name the step, as "Undo" followed by the stack's text for it.
  UndoButton->setToolTip(stack->canUndo() ? tr("Undo %1").arg(stack->undoText()) : tr("Undo"));
  RedoButton->setToolTip(stack->canRedo() ? tr("Redo %1").arg(stack->redoText()) : tr("Redo"));
}

void EditorControls::ShowFrame(const QImage& frame) {
  Display->ShowFrame(frame);
}

void EditorControls::ShowTimeLine(const TimeLinePicture& picture) {
  TimeLine->SetPicture(picture);
}

int EditorControls::TimeLineScroll() const {
  return ScrollBox1->horizontalScrollBar()->value();
}

int EditorControls::TimeLineViewWidth() const {
  return ScrollBox1->viewport()->width();
}

void EditorControls::SetTimeLineScroll(int position) {
  QScrollBar* bar = ScrollBox1->horizontalScrollBar();
  // The range follows the time line's width at once, even before the window is shown.
  bar->setRange(0, std::max(0, TimeLine->width() - ScrollBox1->viewport()->width()));
  bar->setValue(position);
}

void EditorControls::SetTimeLineCursor(TimeLineCursor cursor) {
  TimeLine->SetCursorShape(cursor);
}

void EditorControls::SetKeyButtons(const KeyButtons& b) {
  ADD_KEY->setEnabled(b.Add);
  DEL_KEY->setEnabled(b.Del);
  PRV_KEY->setEnabled(b.Prev);
  NEXT_KEY->setEnabled(b.Next);
}

void EditorControls::SetPlaying(bool playing) {
  // ShowPlayOrPause picks which of the two buttons shows.
  ShowPlayOrPause(Play_Button, Pause_Button, playing);
}

void EditorControls::SetSeekKnob(int left) {
  JD_Button->SetKnobLeft(left);
}

void EditorControls::SetPositionText(const QString& text) {
  Label10->setText(text);
}

void EditorControls::SetDurationText(const QString& text) {
  Label12->setText(text);
}

void EditorControls::SetScale(TimeScale scale) {
  // Minutes shows Min_BUTTON and Seconds shows SEC_button.
  Min_BUTTON->setVisible(scale == TimeScale::Minutes);
  SEC_button->setVisible(scale == TimeScale::Seconds);
}

void EditorControls::ShowLayerPanel(bool shown) {
  Panel->setVisible(shown);
}

void EditorControls::SelectLayerRow(int row) {
  Panel->SelectRow(row);
}

void EditorControls::FocusLayerPanel() {
  Panel->List()->setFocus();
}

void EditorControls::SetFreezeOthers(bool on) {
  Panel->SetFreezeOthers(on);
}

void EditorControls::SetDisplayCursor(bool move) {
  Display->SetMoveCursor(move);
}

void EditorControls::ShowKeyedControls(const KeyedControls& c) {
  // The blockers keep the loaded values from firing valueChanged, which would call text_xChange or
  // ROTATE_XChange back into the presenter.
  const QSignalBlocker bx(PosX), by(PosY), bt(ROTATE_X);
  PosX->setValue(c.X);
  PosY->setValue(c.Y);
  Opacity_JD->SetKnobLeft(c.OpacityKnob);
  Label5->setText(c.OpacityLabel);
  Rotate_JD->SetKnobLeft(c.RotateKnob);
  Label6->setText(c.RotateLabel);
  ROTATE_X->setValue(c.Turns);
}

void EditorControls::ShowOpenError() {
  // A modal warning over this window.
  QMessageBox::warning(window_, tr("Tips"), tr("Open File Error!"));
}

void EditorControls::CloseWindow() {
  // Closes the window the same way the Close button does.
  window_->close();
}
