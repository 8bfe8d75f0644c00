/*
 * Builds the effect dialog's widgets and passes every user action to the presenter, which drives
 * the window back through ShowBefore, ShowAfter, ShowEffectControls, SetPlaying, SetPositionKnob,
 * ShowOpenError and CloseDialog. The form keeps no effect settings of its own; the selected
 * effect, the strength and the flip and mirror states all come from the presenter's
 * EffectControls. The constructor registers the form with the presenter and the destructor
 * unregisters it, so the presenter must outlive the form. Esc and the close box go through reject
 * to the presenter's Cancel handler, and closing_ stops a close the presenter started itself from
 * being treated as a second Cancel.
 */
#include "effects/ui/Teffect_form.h"

#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "editors/ui/EditorIcons.h"
#include "editors/ui/ValueSlider.h"
#include "effects/ui/PictureView.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QShowEvent>
#include <QToolButton>

namespace {

// The flip and mirror toggles: a shape and its reflection across the axis (flip: upside down,
// mirror: left to right), drawn in grey when off and on a green ground when on.
QIcon ToggleIcon(bool flip, bool on) {
  QIcon icon;
  // Each icon is drawn at device pixel ratios 1 and 2 so it stays sharp on high-density screens;
  // either way the painter works in 40 x 28 logical units.
  for (qreal dpr : {1.0, 2.0}) {
    QPixmap pm(QSize(qRound(40 * dpr), qRound(28 * dpr)));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (on) {
      p.setBrush(QColor(0, 150, 60));
      p.setPen(Qt::NoPen);
      // The half-pixel inset keeps the antialiased edge of the green ground inside the pixmap.
      p.drawRoundedRect(QRectF(0.5, 0.5, 39, 27), 5, 5);
    }
    const QColor ink = on ? QColor(255, 255, 255) : QColor(110, 110, 110);
    p.setPen(QPen(ink, 1.5, Qt::DashLine));
    // The dashed line is the axis: horizontal at y 14 for flip, vertical at x 20 for mirror.
    if (flip) {
      p.drawLine(QPointF(6, 14), QPointF(34, 14));
    } else {
      p.drawLine(QPointF(20, 3), QPointF(20, 25));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    QPolygonF shape = flip ? QPolygonF({QPointF(12, 11), QPointF(28, 11), QPointF(12, 3)})
                           : QPolygonF({QPointF(17, 6), QPointF(17, 22), QPointF(7, 22)});
    p.drawPolygon(shape);
    // Flip maps y to 28 - y and mirror maps x to 40 - x, so the shape is reflected across the
    // dashed axis; the flip shape's point (12, 3), for example, lands at (12, 25).
    QTransform reflect = flip ? QTransform(1, 0, 0, -1, 0, 28) : QTransform(-1, 0, 0, 1, 40, 0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.2));
    // The reflection is drawn as an outline, so it can be told apart from the filled original.
    p.drawPolygon(reflect.map(shape));
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

QToolButton* Toggle(const QString& name, const QString& hint, bool flip, bool on, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setIcon(ToggleIcon(flip, on));
  b->setIconSize(QSize(40, 28));
  b->setToolTip(hint);
  // The tooltip is also the accessible name, so a screen reader reads the same "(off)" or "(on)"
  // wording as the tooltip.
  b->setAccessibleName(hint);
  return b;
}

TGlyphButton* BarButton(const QString& name, GlyphArt::Icon icon, const QString& caption, QWidget* parent,
                        bool accented = false) {
  auto* b = new TGlyphButton(parent);
  b->setObjectName(name);
  b->setFixedSize(96, 28);
  GlyphArt::Dress(b, GlyphArt::Face{icon, caption, GlyphArt::Kind::Bar, accented});
  return b;
}

}  // namespace

Teffect_form::Teffect_form(EffectDialogPresenter& presenter, QWidget* parent)
    : SkinnedDialog(parent), presenter_(presenter) {
  setObjectName(QStringLiteral("Teffect_form"));
  setWindowTitle(tr("Effect"));
  setModal(true);
  // The presenter is the receiver of every connection below, so Qt breaks them all when the
  // presenter is destroyed.
  EffectDialogPresenter* p = &presenter_;

  // Image32 shows the input frame and Image shows the filtered one; both have fixed sizes, so the
  // layout cannot stretch them.
  Image32 = new PictureView(QStringLiteral("Image32"), tr("The video as it is"), QSize(322, 240), this);
  Image = new PictureView(QStringLiteral("Image"), tr("The video with the effects"), QSize(320, 240), this);
  auto* views = new QHBoxLayout;
  views->setSpacing(2);
  views->addWidget(Image32);
  views->addWidget(Image);

  // Playback and the position in the clip.
  JD_Button = new ValueSlider(kPositionDragFirst, kPositionDragLast, QStringLiteral("JD_Button"),
                              tr("Position in the video"), true, this);
  // The knob sits at its rest position until the presenter reports a playback position through
  // SetPositionKnob.
  JD_Button->SetKnobLeft(kPositionKnobRest);
  connect(JD_Button, &ValueSlider::Pressed, p, &EffectDialogPresenter::JD_ButtonMouseDown);
  connect(JD_Button, &ValueSlider::Moved, p, &EffectDialogPresenter::JD_ButtonMouseMove);
  connect(JD_Button, &ValueSlider::Released, p, &EffectDialogPresenter::JD_ButtonMouseUp);
  Play_Button = MakeEditorButton(EditorIconKind::Play, tr("Play"), QStringLiteral("Play_Button"), this);
  Pause_Button = MakeEditorButton(EditorIconKind::Pause, tr("Pause"), QStringLiteral("Pause_Button"), this);
  // Play and Pause share one place in the row: SetPlaying shows only one of them at a time.
  Pause_Button->hide();
  Stop_Button = MakeEditorButton(EditorIconKind::Stop, tr("Stop"), QStringLiteral("Stop_Button"), this);
  connect(Play_Button, &TGlyphButton::clicked, p, &EffectDialogPresenter::Play_ButtonClick);
  connect(Pause_Button, &TGlyphButton::clicked, p, &EffectDialogPresenter::Pause_ButtonClick);
  connect(Stop_Button, &TGlyphButton::clicked, p, &EffectDialogPresenter::Stop_ButtonClick);
  auto* playback = new QHBoxLayout;
  playback->setSpacing(4);
  playback->addWidget(Play_Button);
  playback->addWidget(Pause_Button);
  playback->addWidget(Stop_Button);
  playback->addWidget(JD_Button);
  playback->addStretch(1);

  // The nine effect buttons, sharing one handler through their Tag.
  const QString names[kEffectButtons] = {tr("Brightness"), tr("Contrast"), tr("Saturation"),
                                         tr("Mosaic"),     tr("Blur"),     tr("Sharpen"),
                                         tr("Emboss"),     tr("Noise"),    tr("Old Film")};
  auto* effects = new QGridLayout;
  effects->setSpacing(4);
  for (int tag = 0; tag < kEffectButtons; ++tag) {
    auto* b = new TGlyphButton(this);
    b->setObjectName(QStringLiteral("GlyphButton%1").arg(tag));
    b->setFixedSize(68, 26);
    GlyphArt::Dress(b, GlyphArt::Face{GlyphArt::Icon::None, names[tag], GlyphArt::Kind::Bar},
                    tr("Choose %1 for the strength slider").arg(names[tag]));
    b->setAccessibleName(names[tag]);
    // Each button captures its index, so the presenter's single handler learns which effect was
    // chosen; the same index is compared with EffectControls.Selected to disable the button of the
    // current effect.
    connect(b, &TGlyphButton::clicked, p, [p, tag] { p->GlyphButtonClick(tag); });
    GlyphButton[tag] = b;
    effects->addWidget(b, 0, tag);
  }

  // The strength of the chosen effect with its value, the toggles and the two reset buttons.
  EJD_BUTTON = new ValueSlider(kStrengthKnobFirst, kStrengthKnobLast, QStringLiteral("EJD_BUTTON"),
                               tr("Strength"), false, this);
  connect(EJD_BUTTON, &ValueSlider::Pressed, p, &EffectDialogPresenter::EJD_BUTTONMouseDown);
  connect(EJD_BUTTON, &ValueSlider::Moved, p, &EffectDialogPresenter::EJD_BUTTONMouseMove);
  connect(EJD_BUTTON, &ValueSlider::Released, p, &EffectDialogPresenter::EJD_BUTTONMouseUp);
  Label1 = new QLabel(QStringLiteral("0"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  // The label is as wide as the text -2550, so the row does not shift as the value text changes.
  Label1->setMinimumWidth(Label1->fontMetrics().horizontalAdvance(QStringLiteral("-2550")));
  Label1->setAccessibleName(tr("Strength"));
  auto* strength = new QHBoxLayout;
  strength->setSpacing(6);
  auto* caption = new QLabel(tr("Strength"), this);
  // The buddy ties the caption to the slider it names.
  caption->setBuddy(EJD_BUTTON);
  strength->addWidget(caption);
  strength->addWidget(EJD_BUTTON);
  strength->addWidget(Label1);
  strength->addStretch(1);

  Image_cz1 = Toggle(QStringLiteral("Image_cz1"), tr("Flip upside down (off)"), true, false, this);
  Image_cz2 = Toggle(QStringLiteral("Image_cz2"), tr("Flip upside down (on)"), true, true, this);
  Image_sp1 = Toggle(QStringLiteral("Image_sp1"), tr("Mirror left to right (off)"), false, false, this);
  Image_sp2 = Toggle(QStringLiteral("Image_sp2"), tr("Mirror left to right (on)"), false, true, this);
  // Each toggle is a pair of buttons, one for off and one for on, with one of them hidden;
  // ShowEffectControls shows the button that matches the presenter's Flip or Mirror state, and a
  // click on either one goes to the presenter.
  Image_cz2->hide();
  Image_sp2->hide();
  connect(Image_cz1, &QToolButton::clicked, p, &EffectDialogPresenter::Image_cz1Click);
  connect(Image_cz2, &QToolButton::clicked, p, &EffectDialogPresenter::Image_cz2Click);
  connect(Image_sp1, &QToolButton::clicked, p, &EffectDialogPresenter::Image_sp1Click);
  connect(Image_sp2, &QToolButton::clicked, p, &EffectDialogPresenter::Image_sp2Click);
  RESET_BUTTON = BarButton(QStringLiteral("RESET_BUTTON"), GlyphArt::Icon::Reset, tr("Reset"), this);
  RESETALL_BUTTON =
      BarButton(QStringLiteral("RESETALL_BUTTON"), GlyphArt::Icon::Reset, tr("Reset all"), this);
  connect(RESET_BUTTON, &TGlyphButton::clicked, p, &EffectDialogPresenter::RESET_BUTTONClick);
  connect(RESETALL_BUTTON, &TGlyphButton::clicked, p, &EffectDialogPresenter::RESETALL_BUTTONClick);
  auto* toggles = new QHBoxLayout;
  toggles->setSpacing(4);
  // The casts give the initializer list a single element type, which the mix of QLabel and
  // QToolButton pointers would not deduce otherwise.
  for (QWidget* w : {static_cast<QWidget*>(new QLabel(tr("Flip"), this)), static_cast<QWidget*>(Image_cz1),
                     static_cast<QWidget*>(Image_cz2), static_cast<QWidget*>(new QLabel(tr("Mirror"), this)),
                     static_cast<QWidget*>(Image_sp1), static_cast<QWidget*>(Image_sp2)})
    toggles->addWidget(w);
  toggles->addStretch(1);
  toggles->addWidget(RESET_BUTTON);
  toggles->addWidget(RESETALL_BUTTON);

  OK_BUTTON = BarButton(QStringLiteral("OK_BUTTON"), GlyphArt::Icon::Ok, tr("OK"), this, true);
  CANCEL_BUTTON = BarButton(QStringLiteral("CANCEL_BUTTON"), GlyphArt::Icon::Cancel, tr("Cancel"), this);
  connect(OK_BUTTON, &TGlyphButton::clicked, p, &EffectDialogPresenter::OK_BUTTONClick);
  connect(CANCEL_BUTTON, &TGlyphButton::clicked, p, &EffectDialogPresenter::CANCEL_BUTTONClick);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OK_BUTTON);
  buttons->addWidget(CANCEL_BUTTON);

  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(8, 8, 8, 8);
  main->setSpacing(6);
  main->addLayout(views);
  main->addLayout(playback);
  main->addLayout(effects);
  main->addLayout(strength);
  main->addLayout(toggles);
  main->addLayout(buttons);

  // SetView lets the presenter push later changes; the call after it replaces the defaults set
  // above with the presenter's current controls.
  presenter_.SetView(this);
  ShowEffectControls(presenter_.Controls());
}

Teffect_form::~Teffect_form() {
  // After this the presenter holds no view, so it no longer calls into a destroyed form.
  presenter_.SetView(nullptr);
}

void Teffect_form::ShowBefore(const QImage& frame) {
  Image32->SetPicture(frame);
}

void Teffect_form::ShowAfter(const QImage& frame) {
  Image->SetPicture(frame);
  // Both views reach the screen now, at the playback timer's pace, rather than after whatever
  // the presenter does next (filtering the following frame).
  Image32->repaint();
  Image->repaint();
}

void Teffect_form::ShowEffectControls(const EffectControls& c) {
  // Every effect button except the selected one is enabled; a Selected outside 0 .. kEffectButtons
  // - 1 leaves all nine enabled.
  for (int tag = 0; tag < kEffectButtons; ++tag) GlyphButton[tag]->setEnabled(tag != c.Selected);
  EJD_BUTTON->SetKnobLeft(c.StrengthKnob);
  Label1->setText(c.Strength);
  // Exactly one button of each toggle pair is visible, according to the Flip and Mirror state.
  Image_cz1->setVisible(!c.Flip);
  Image_cz2->setVisible(c.Flip);
  Image_sp1->setVisible(!c.Mirror);
  Image_sp2->setVisible(c.Mirror);
}

void Teffect_form::SetPlaying(bool playing) {
  ShowPlayOrPause(Play_Button, Pause_Button, playing);
}

void Teffect_form::SetPositionKnob(int left) {
  JD_Button->SetKnobLeft(left);
}

void Teffect_form::ShowOpenError() {
  QMessageBox::warning(this, tr("Tips"), tr("Open File Error!"));
}

void Teffect_form::CloseDialog(bool accepted) {
  // While this is set, reject returns at once, so a reject that arrives during this close is not
  // turned into another Cancel.
  closing_ = true;
  // The base class is called directly, which skips this form's done override, so FormClose does
  // not run for a close the presenter asked for itself.
  SkinnedDialog::done(accepted ? QDialog::Accepted : QDialog::Rejected);
  closing_ = false;
}

void Teffect_form::showEvent(QShowEvent* event) {
  SkinnedDialog::showEvent(event);
  // Only a show the program makes, such as the one from exec, activates the presenter; a
  // spontaneous show from the window system does not.
  if (!event->spontaneous()) presenter_.FormActivate();
}

void Teffect_form::reject() {
  // Esc and the close box are Cancel.
  if (closing_) return;
  // The window stays open here unless the presenter's Cancel handler closes it.
  presenter_.CANCEL_BUTTONClick();
}

void Teffect_form::done(int result) {
  // Any close that reaches this override tells the presenter first and only then lets the base
  // class end the dialog.
  presenter_.FormClose();
  SkinnedDialog::done(result);
}
