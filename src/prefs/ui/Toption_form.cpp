/*
 * Builds the Option dialog's controls at fixed design coordinates and hands every user action to
 * the OptionsPresenter, which writes the setting and answers through the OptionsView overrides
 * below that set the controls. The presenter is built in the initializer list with this window as
 * its view, before any control exists, so the constructor calls FormCreate only as its last step.
 * FormActivate then runs on every show. The Check Now button is enabled only while both a callback
 * has been given and the caller allows it.
 */
#include "prefs/ui/Toption_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/TGlyphButton.h"

// Only the priority row uses a layout; every other widget is placed by setGeometry inside the
// fixed 470 by 330 client area, so moving one control means adjusting its neighbours' coordinates
// by hand.
Toption_form::Toption_form(QWidget* parent, SettingsStore store, OptionsPresenter::AfterDoneChanged afterDone)
    : SkinnedDialog(parent, 0), presenter_(*this, std::move(store), std::move(afterDone)) {
  setObjectName(QStringLiteral("Toption_form"));
  setWindowTitle(tr("Option"));
  setFixedSize(470, 330);

  auto* afterLabel = new QLabel(tr("After Done:"), this);
  afterLabel->setGeometry(20, 20, 100, 24);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setGeometry(124, 20, 326, 24);
  // The presenter works with the row index, 0 to 5 in this order, so inserting or reordering items
  // changes which action a stored index selects.
  ComboBox1->addItems({tr("No Action"), tr("Exit"), tr("Open Destination Folder"),
                       tr("Exit and Open Destinaltion Folder"), tr("Restart Computer"), tr("Shut Down")});
  afterLabel->setBuddy(ComboBox1);

  grpPriority = new QGroupBox(tr("Thread Priority"), this);
  grpPriority->setObjectName(QStringLiteral("grpPriority"));
  grpPriority->setGeometry(20, 56, 430, 58);
  auto* row = new QHBoxLayout(grpPriority);
  row->setContentsMargins(10, 8, 10, 6);
  priorityButtons = new QButtonGroup(this);
  const QStringList priorities = {tr("Idle"),   tr("Lowest"), tr("Lower"),
                                  tr("Normal"), tr("Higher"), tr("Highest")};
  for (int i = 0; i < priorities.size(); ++i) {
    auto* radio = new QRadioButton(priorities[i], grpPriority);
    // Each radio gets its list position as its id, 0 for Idle through 5 for Highest; idClicked and
    // ShowPriority both rely on these ids.
    priorityButtons->addButton(radio, i);
    row->addWidget(radio);
  }

  Sound_complete = new QCheckBox(tr("Play sound then the conversion finished."), this);
  Sound_complete->setObjectName(QStringLiteral("Sound_complete"));
  Sound_complete->setGeometry(20, 126, 430, 24);
  Edit3 = new QLineEdit(this);
  Edit3->setObjectName(QStringLiteral("Edit3"));
  // Read only, so the path changes only through the file dialog behind openfolderbutton.
  Edit3->setReadOnly(true);
  Edit3->setGeometry(40, 154, 372, 24);
  Edit3->setAccessibleName(tr("Sound file"));
  openfolderbutton = new TGlyphButton(this);
  openfolderbutton->setObjectName(QStringLiteral("openfolderbutton"));
  openfolderbutton->setGeometry(418, 152, 32, 28);
  GlyphArt::Dress(openfolderbutton, {GlyphArt::Icon::Folder, {}, GlyphArt::Kind::Tile},
                  tr("Choose the sound file"));

  update_check = new QCheckBox(tr("Check for updates automatically:"), this);
  update_check->setObjectName(QStringLiteral("update_check"));
  update_check->setGeometry(20, 196, 250, 24);
  ComboBox3 = new QComboBox(this);
  ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
  ComboBox3->setGeometry(272, 196, 178, 24);
  ComboBox3->addItems({tr("Every Day"), tr("Every Week"), tr("Every Month")});
  ComboBox3->setAccessibleName(tr("Update interval"));
  Button_now = new TGlyphButton(this);
  Button_now->setObjectName(QStringLiteral("Button_now"));
  Button_now->setGeometry(272, 228, 178, 30);
  GlyphArt::Dress(Button_now, {GlyphArt::Icon::Update, tr("Check Now"), GlyphArt::Kind::Bar},
                  tr("Check for a newer version now"));
  // Starts disabled; SetCheckNow and SetCheckNowEnabled decide when it may be pressed.
  Button_now->setEnabled(false);

  RESETALL_BUTTON = new TGlyphButton(this);
  RESETALL_BUTTON->setObjectName(QStringLiteral("RESETALL_BUTTON"));
  RESETALL_BUTTON->setGeometry(20, 280, 120, 34);
  GlyphArt::Dress(RESETALL_BUTTON, {GlyphArt::Icon::Reset, tr("Reset All"), GlyphArt::Kind::Bar});
  OK_BUTTON = new TGlyphButton(this);
  OK_BUTTON->setObjectName(QStringLiteral("OK_BUTTON"));
  OK_BUTTON->setGeometry(222, 280, 110, 34);
  GlyphArt::Dress(OK_BUTTON, {GlyphArt::Icon::Ok, tr("OK"), GlyphArt::Kind::Bar, true});
  CANCEL_BUTTON = new TGlyphButton(this);
  CANCEL_BUTTON->setObjectName(QStringLiteral("CANCEL_BUTTON"));
  CANCEL_BUTTON->setGeometry(340, 280, 110, 34);
  GlyphArt::Dress(CANCEL_BUTTON, {GlyphArt::Icon::Cancel, tr("Cancel"), GlyphArt::Kind::Bar});

  // Handlers: each is one call into the presenter.
  connect(ComboBox1, &QComboBox::activated, this, [this](int i) { presenter_.ComboBox1Click(i); });
  connect(priorityButtons, &QButtonGroup::idClicked, this, [this](int i) { presenter_.grpPriorityClick(i); });
  connect(Sound_complete, &QCheckBox::clicked, this, [this](bool on) { presenter_.Sound_completeClick(on); });
  connect(update_check, &QCheckBox::clicked, this, [this](bool on) { presenter_.update_checkClick(on); });
  connect(ComboBox3, &QComboBox::activated, this, [this](int i) { presenter_.ComboBox3Change(i); });
  // These two go through methods of the window, because one needs the file dialog and the other
  // the callback given by SetCheckNow.
  connect(openfolderbutton, &TGlyphButton::clicked, this, &Toption_form::openfolderbuttonClick);
  connect(Button_now, &TGlyphButton::clicked, this, &Toption_form::Button_nowClick);
  connect(RESETALL_BUTTON, &TGlyphButton::clicked, this, [this] { presenter_.RESETALL_BUTTONClick(); });
  // OK tells the presenter nothing: each change has already been written when it was made.
  connect(OK_BUTTON, &TGlyphButton::clicked, this, &QDialog::accept);
  // Cancel goes through reject, the same path Escape and the close box take, so all three restore
  // the values the same way.
  connect(CANCEL_BUTTON, &TGlyphButton::clicked, this, &Toption_form::reject);

  // Runs only now that every control pointer is set, since the presenter fills the controls
  // through the view methods.
  presenter_.FormCreate();
}

void Toption_form::SetCheckNow(std::function<void()> check) {
  checkNow_ = std::move(check);
  // Both conditions are needed: with no callback the button stays disabled even when
  // SetCheckNowEnabled(true) is called, and clearing the callback disables it at once.
  Button_now->setEnabled(checkNow_ && checkNowEnabled_);
}

void Toption_form::SetCheckNowEnabled(bool on) {
  checkNowEnabled_ = on;
  Button_now->setEnabled(checkNow_ && checkNowEnabled_);
}

void Toption_form::showEvent(QShowEvent* e) {
  // The base class runs first, so the window is already shown when the presenter captures the
  // values that Cancel will restore.
  SkinnedDialog::showEvent(e);
  presenter_.FormActivate();
}

void Toption_form::reject() {
  // The presenter restores its values before the dialog closes.
  presenter_.CANCEL_BUTTONClick();
  SkinnedDialog::reject();
}

void Toption_form::openfolderbuttonClick() {
  // Opens in the folder of the current sound file.
  QFileDialog OpenDialog1(this, tr("Open"), QFileInfo(presenter_.SoundFile()).absolutePath(),
                          tr("Wave File *.wav") + QStringLiteral(" (*.wav)"));
  OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1.setFileMode(QFileDialog::ExistingFile);
  // A cancelled dialog or an empty selection leaves the stored sound file unchanged.
  if (OpenDialog1.exec() != QDialog::Accepted || OpenDialog1.selectedFiles().isEmpty()) return;
  // The path is handed over with native separators, the form in which the presenter receives it.
  presenter_.SoundFileChosen(QDir::toNativeSeparators(OpenDialog1.selectedFiles().constFirst()));
}

void Toption_form::Button_nowClick() {
  if (checkNow_) checkNow_();
}

void Toption_form::ShowAfterDone(int index) {
  // No signal of ComboBox1 fires while the presenter restores the index, so its listeners never
  // see this as a user change.
  const QSignalBlocker block(ComboBox1);
  ComboBox1->setCurrentIndex(index);
}

void Toption_form::ShowPriority(int index) {
  // button returns null for an id outside 0 to 5, so an out-of-range index checks nothing and
  // leaves the current choice checked.
  if (QAbstractButton* b = priorityButtons->button(index)) b->setChecked(true);
}

void Toption_form::ShowSoundFile(const QString& path) {
  Edit3->setText(path);
  // Puts the start of a long path in view.
  Edit3->setCursorPosition(0);
}

void Toption_form::ShowSound(bool on) {
  // setChecked does not emit clicked, so this never runs Sound_completeClick again.
  Sound_complete->setChecked(on);
}

void Toption_form::ShowUpdate(bool on) {
  update_check->setChecked(on);
}

void Toption_form::ShowInterval(int index) {
  const QSignalBlocker block(ComboBox3);
  ComboBox3->setCurrentIndex(index);
}

void Toption_form::SetSoundControlsEnabled(bool on) {
  Edit3->setEnabled(on);
  openfolderbutton->setEnabled(on);
}

void Toption_form::SetIntervalEnabled(bool on) {
  ComboBox3->setEnabled(on);
}
