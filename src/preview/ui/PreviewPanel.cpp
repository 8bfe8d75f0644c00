/*
 * Builds the preview panel's widgets at fixed positions inside a 398 by 336 area and passes each
 * click, menu choice and knob drag to a PreviewPresenter it owns. That presenter gets the panel
 * itself as its PreviewView and Display as its video sink. It answers through ShowControls and the
 * other view methods, which move the knobs, size the two bars and show or hide buttons; the panel
 * makes no decisions of its own. Design x values from PreviewMath become panel x through PositionX
 * and VolumeX. The player adapter's signals reach the presenter through connectPlayer, and the
 * destructor stops the player so its thread cannot write into a destroyed Display.
 */
#include "preview/ui/PreviewPanel.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

#include "app/shell/DesktopActions.h"
#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/Skin.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "preview/PreviewMath.h"
#include "preview/ui/TForm15.h"
#include "preview/ui/VideoDisplay.h"

namespace {

// Panel size and the height of the picture area; the buttons and sliders fill the 74 pixels below
// the picture.
constexpr int kWidth = 398, kHeight = 336;
constexpr int kDisplayHeight = 262;
// Panel x of the track's design left edge: PositionX and VolumeX shift every design x by these
// offsets.
constexpr int kTrackX = 14;    // design x 445
constexpr int kVolumeX = 336;  // design x 772
constexpr int kKnobWidth = 12, kKnobHeight = 16;
constexpr int kTrackY = 265;   // the position knob's top
constexpr int kVolumeY = 302;  // the volume knob's top
constexpr int kBarHeight = 6;
// Lets the menu pop up just below the 44-pixel-tall button's area, not over it.
constexpr int kMenuDrop = 28;  // the snapshot menu opens this far below the arrow's top

// Creates a named glyph button with its face and hint. A face with no caption gets the hint as its
// accessible name, so icon-only buttons still have a name.
TGlyphButton* MakeButton(QWidget* parent, const char* name, const QRect& geometry, const GlyphArt::Face& art,
                         const QString& hint) {
  auto* b = new TGlyphButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(geometry);
  GlyphArt::Dress(b, art, hint);
  if (art.caption.isEmpty()) b->setAccessibleName(hint);
  return b;
}

// A filled bar (JD_WIDTH, AUDIO_WIDTH).
class Bar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Fills the whole widget with the accent colour; ShowControls sets its width to the played or
  // volume part of the groove.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Skin::AccentColor());
    p.drawRoundedRect(QRectF(rect()), 2, 2);
  }
};

}  // namespace

// Display is created before the presenter because the presenter needs it as the sink. The buttons
// come next and the menu after them.
PreviewPanel::PreviewPanel(PlayerController& player, const FileList& files, SettingsStore settings,
                           QWidget* parent)
    : QWidget(parent), player_(player) {
  setObjectName(QStringLiteral("PreviewPanel"));
  resize(kWidth, kHeight);
  setMinimumSize(kWidth, kHeight);

  Display = new VideoDisplay(this);
  Display->setObjectName(QStringLiteral("Display"));
  Display->setGeometry(0, 0, kWidth, kDisplayHeight);
  Display->hide();
  // The panel derives privately from PreviewView, so this explicit conversion inside a member is
  // what hands the presenter its view.
  PreviewView& view = *this;
  presenter_ = std::make_unique<PreviewPresenter>(player, Display, view, files, settings);

  using GlyphArt::Icon;
  using GlyphArt::Kind;
  // Play and Pause share one rectangle; the presenter's controls keep only one of them visible at
  // a time (Pause starts hidden).
  Play_Button =
      MakeButton(this, "Play_Button", {6, 288, 44, 44}, {Icon::Play, {}, Kind::Round, true}, tr("Play"));
  Pause_Button =
      MakeButton(this, "Pause_Button", {6, 288, 44, 44}, {Icon::Pause, {}, Kind::Round, true}, tr("Pause"));
  Stop_Button = MakeButton(this, "Stop_Button", {54, 288, 44, 44}, {Icon::Stop, {}, Kind::Round}, tr("Stop"));
  snap_button = MakeButton(this, "snap_button", {112, 288, 44, 44}, {Icon::Camera, {}, Kind::Round},
                           tr("Take a snapshot"));
  // The narrow arrow beside the snapshot button that opens the snapshot menu.
  snot_button = MakeButton(this, "snot_button", {156, 288, 18, 44}, {Icon::DropDown, {}, Kind::Tile},
                           tr("Snapshot options"));
  // Sound and mute also share one place; ShowControls shows exactly one of them, according to
  // Muted.
  SOUND_button =
      MakeButton(this, "SOUND_button", {300, 296, 28, 28}, {Icon::Speaker, {}, Kind::Round}, tr("Mute"));
  Mute_button =
      MakeButton(this, "Mute_button", {300, 296, 28, 28}, {Icon::Mute, {}, Kind::Round}, tr("Sound on"));

  JD_WIDTH = new Bar(this);
  JD_WIDTH->setObjectName(QStringLiteral("JD_WIDTH"));
  AUDIO_WIDTH = new Bar(this);
  AUDIO_WIDTH->setObjectName(QStringLiteral("AUDIO_WIDTH"));
  // Knob start positions: the position knob at the track's left end, the volume knob at its right
  // end, matching full volume.
  JD_Button =
      MakeButton(this, "JD_Button", {PositionX(PreviewMath::kTrackLeft), kTrackY, kKnobWidth, kKnobHeight},
                 {Icon::None, {}, Kind::Knob}, tr("Position"));
  AUDIO_JD =
      MakeButton(this, "AUDIO_JD", {VolumeX(PreviewMath::kVolumeRight), kVolumeY, kKnobWidth, kKnobHeight},
                 {Icon::None, {}, Kind::Knob}, tr("Volume"));
  // The knobs are watched, not subclassed: eventFilter turns their mouse events into the
  // presenter's drag calls.
  JD_Button->installEventFilter(this);
  AUDIO_JD->installEventFilter(this);

  snap_menu = new QMenu(this);
  snap_menu->setObjectName(QStringLiteral("snap_menu"));
  // The group makes JPEG and BMP mutually exclusive, so checking one unchecks the other.
  auto* formats = new QActionGroup(snap_menu);
  JPEG1 = snap_menu->addAction(tr("JPEG"));
  JPEG1->setObjectName(QStringLiteral("JPEG1"));
  BMP1 = snap_menu->addAction(tr("BMP"));
  BMP1->setObjectName(QStringLiteral("BMP1"));
  for (QAction* a : {JPEG1, BMP1}) {
    a->setCheckable(true);
    formats->addAction(a);
  }
  snap_menu->addSeparator();
  SelectOutputFolder1 = snap_menu->addAction(tr("Select output folder"));
  SelectOutputFolder1->setObjectName(QStringLiteral("SelectOutputFolder1"));
  OpenOutputFolder1 = snap_menu->addAction(tr("Open output folder"));
  OpenOutputFolder1->setObjectName(QStringLiteral("OpenOutputFolder1"));

  // The tip window shares the panel's settings, so its check box writes the same SnapTips value
  // the presenter reads.
  Form15 = new TForm15(this, settings);

  connect(Play_Button, &TGlyphButton::clicked, this, &PreviewPanel::Play_ButtonClick);
  connect(Pause_Button, &TGlyphButton::clicked, this, &PreviewPanel::Pause_ButtonClick);
  connect(Stop_Button, &TGlyphButton::clicked, this, &PreviewPanel::Stop_ButtonClick);
  connect(SOUND_button, &TGlyphButton::clicked, this, [this] { presenter_->SOUND_buttonClick(); });
  connect(Mute_button, &TGlyphButton::clicked, this, [this] { presenter_->Mute_buttonClick(); });
  connect(snap_button, &TGlyphButton::clicked, this, &PreviewPanel::snap_buttonClick);
  connect(snot_button, &TGlyphButton::clicked, this, &PreviewPanel::snot_buttonClick);
  connect(JPEG1, &QAction::triggered, this, [this] { presenter_->JPEGClick(); });
  connect(BMP1, &QAction::triggered, this, [this] { presenter_->BMPClick(); });
  connect(SelectOutputFolder1, &QAction::triggered, this, [this] { presenter_->SelectOutputFolderClick(); });
  connect(OpenOutputFolder1, &QAction::triggered, this, [this] { presenter_->OpenOutputFolderClick(); });

  // FormCreate must run after the menu exists, because it sets the JPEG and BMP check marks
  // through ShowSnapFormat.
  connectPlayer();
  presenter_->FormCreate();
}

PreviewPanel::~PreviewPanel() {
  // The player's video thread hands its frames to Display: stop it before Display goes.
  player_.StopAndWait();
}

// Queued or direct, each player event only forwards its value to the presenter, which decides what
// the controls show.
void PreviewPanel::connectPlayer() {
  connect(&player_, &PlayerController::fileOpened, this,
          [this](qint64 durationUs) { presenter_->PlayerFileOpened(durationUs); });
  connect(&player_, &PlayerController::positionChanged, this,
          [this](qint64 timeUs) { presenter_->PlayerPosition(timeUs); });
  connect(&player_, &PlayerController::stateChanged, this,
          [this](TPlayState s) { presenter_->PlayerState(s); });
}

// Maps a design x onto the panel by shifting it against PreviewMath::kTrackLeft: kTrackLeft itself
// gives kTrackX (14), and a design x 10 further right gives 24.
int PreviewPanel::PositionX(int designLeft) {
  return kTrackX + designLeft - PreviewMath::kTrackLeft;
}

// Same shift for the volume slider: kVolumeLeft gives kVolumeX (336), and a design x 40 right of
// it gives 376.
int PreviewPanel::VolumeX(int designLeft) {
  return kVolumeX + designLeft - PreviewMath::kVolumeLeft;
}

// The first call always applies, since lastMain_ starts empty. After that, a MainState with the
// same four control states is ignored, so player events that changed the buttons meanwhile are not
// overwritten by an unchanged list state.
void PreviewPanel::ApplyMainState(const MainState& state) {
  // Only what the list changed: the player's own events decide in between.
  if (lastMain_ && lastMain_->Play_Button == state.Play_Button &&
      lastMain_->Pause_Button == state.Pause_Button && lastMain_->Stop_Button == state.Stop_Button &&
      lastMain_->Display == state.Display)
    return;
  lastMain_ = state;
  presenter_->ApplyListState(state.Play_Button, state.Pause_Button, state.Stop_Button, state.Display);
}

// Only a snapshot that was really written is announced; an empty name means nothing was saved.
void PreviewPanel::snap_buttonClick() {
  const QString file = presenter_->snap_buttonClick();
  if (!file.isEmpty()) emit snapshotSaved(file);
}

// The menu opens at the arrow's left edge, kMenuDrop pixels below its top, in screen coordinates.
void PreviewPanel::snot_buttonClick() {
  snap_menu->popup(snot_button->mapToGlobal(QPoint(0, kMenuDrop)));
}

// Events of any other object go straight to the base class. For the two knobs, the left button's
// press and release start and end a drag. Every move is forwarded, and the presenter ignores moves
// outside a drag. Screen x is used, not knob x, because the knob itself moves during the drag. The
// event is never consumed, so the knob still gets it.
bool PreviewPanel::eventFilter(QObject* watched, QEvent* e) {
  const bool position = watched == JD_Button;
  if (!position && watched != AUDIO_JD) return QWidget::eventFilter(watched, e);
  const auto* me = static_cast<QMouseEvent*>(e);
  switch (e->type()) {
    case QEvent::MouseButtonPress:
      if (me->button() != Qt::LeftButton) break;
      if (position)
        presenter_->JD_ButtonMouseDown(qRound(me->globalPosition().x()));
      else
        presenter_->AUDIO_JDMouseDown(qRound(me->globalPosition().x()));
      break;
    case QEvent::MouseMove:
      if (position)
        presenter_->JD_ButtonMouseMove(qRound(me->globalPosition().x()));
      else
        presenter_->AUDIO_JDMouseMove(qRound(me->globalPosition().x()));
      break;
    case QEvent::MouseButtonRelease:
      if (me->button() != Qt::LeftButton) break;
      if (position)
        presenter_->JD_ButtonMouseUp();
      else
        presenter_->AUDIO_JDMouseUp();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, e);
}

// Paints only what lies under the child widgets: the placeholder while Display is hidden, and the
// grooves that the bars and knobs sit on.
void PreviewPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The screen while nothing plays: a dark field with the program's mark.
  if (!Display->isVisible()) {
    p.fillRect(QRect(0, 0, kWidth, kDisplayHeight), Skin::PanelColor().darker(160));
    p.setOpacity(0.25);
    Skin::PaintMark(p, QRectF(kWidth / 2 - 40, kDisplayHeight / 2 - 40, 80, 80));
    p.setOpacity(1.0);
  }
  // The two grooves under the bars.
  p.setPen(Qt::NoPen);
  p.setBrush(Skin::EdgeColor());
  // The groove ends at the right edge of a knob placed at the track's far end, so a knob at the
  // end stays over the groove.
  const int trackRight = PositionX(PreviewMath::kTrackLeft + PreviewMath::kTrackLength) + kKnobWidth;
  // The groove starts where the played bar starts and is centred on the knob: 265 + (16 - 6) / 2 =
  // 270.
  p.drawRoundedRect(QRectF(PositionX(PreviewMath::kBarLeft), kTrackY + (kKnobHeight - kBarHeight) / 2,
                           trackRight - PositionX(PreviewMath::kBarLeft), kBarHeight),
                    2, 2);
  // While muted the volume knob is hidden, and so is its groove; ShowControls calls update when
  // that changes.
  if (AUDIO_JD->isVisible()) {
    const int volumeRight = VolumeX(PreviewMath::kVolumeRight) + kKnobWidth;
    p.drawRoundedRect(QRectF(VolumeX(PreviewMath::kVolumeLeft), kVolumeY + (kKnobHeight - kBarHeight) / 2,
                             volumeRight - VolumeX(PreviewMath::kVolumeLeft), kBarHeight),
                      2, 2);
  }
}

// ---- PreviewView -------------------------------------------------------------------------------

void PreviewPanel::ShowControls(const PreviewControls& c) {
  // Each button gets both states on every call; applying the same values again changes nothing on
  // screen.
  const auto apply = [](TGlyphButton* b, const ControlState& s) {
    b->setEnabled(s.Enabled);
    b->setVisible(s.Visible);
  };
  apply(Play_Button, c.Play_Button);
  apply(Pause_Button, c.Pause_Button);
  apply(Stop_Button, c.Stop_Button);
  apply(snap_button, c.snap_button);
  // The placeholder is painted by the panel, so a change in Display's visibility needs a panel
  // repaint.
  if (Display->isVisible() != c.Display) {
    Display->setVisible(c.Display);
    update();
  }
  const int barY = kTrackY + (kKnobHeight - kBarHeight) / 2;
  JD_Button->move(PositionX(c.JD_Left), kTrackY);
  JD_WIDTH->setGeometry(PositionX(PreviewMath::kBarLeft), barY, PreviewMath::BarWidth(c.JD_Left), kBarHeight);
  // A zero-width bar is hidden, not left as a zero-sized widget.
  JD_WIDTH->setVisible(PreviewMath::BarWidth(c.JD_Left) > 0);
  const int volumeBarY = kVolumeY + (kKnobHeight - kBarHeight) / 2;
  AUDIO_JD->move(VolumeX(c.AUDIO_Left), kVolumeY);
  AUDIO_WIDTH->setGeometry(VolumeX(PreviewMath::kVolumeLeft), volumeBarY,
                           PreviewMath::VolumeBarWidth(c.AUDIO_Left), kBarHeight);
  SOUND_button->setVisible(!c.Muted);
  Mute_button->setVisible(c.Muted);
  // isVisibleTo ignores whether the panel itself is shown, so this works before the window
  // appears. Knob visible equal to Muted means it is out of step. The repaint adds or removes the
  // volume groove.
  if (AUDIO_JD->isVisibleTo(this) == c.Muted) {
    AUDIO_JD->setVisible(!c.Muted);
    update();
  }
  // The volume bar follows the knob: hidden while muted or at zero width.
  AUDIO_WIDTH->setVisible(!c.Muted && PreviewMath::VolumeBarWidth(c.AUDIO_Left) > 0);
  // The knobs sit above their bars.
  JD_Button->raise();
  // Bars are created after the buttons and so would stack above them; raising keeps both knobs on
  // top.
  AUDIO_JD->raise();
}

// Sets both marks so the menu shows the format the presenter chose, whatever the group did before.
void PreviewPanel::ShowSnapFormat(bool jpeg) {
  JPEG1->setChecked(jpeg);
  BMP1->setChecked(!jpeg);
}

// Blocks until the tip window is closed.
void PreviewPanel::ShowSnapTip() {
  Form15->ExecCentred();
}

void PreviewPanel::ShowTips(const QString& text) {
  QMessageBox box(QMessageBox::Information, tr("Tips"), text, QMessageBox::Ok, this);
  box.exec();
}

// Returns an empty string when cancelled, which is what the presenter treats as "no folder
// chosen".
QString PreviewPanel::ChooseFolder(const QString& start) {
  return QFileDialog::getExistingDirectory(this, tr("Select output folder"), start,
                                           QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

void PreviewPanel::OpenFolder(const QString& folder) {
  DesktopActions::OpenFolder(folder);
}
