/*
 * Builds the output dialog's widgets and serves as the view for two presenters: output_ for the
 * settings and run_ for the run's progress, buttons and tray. Widget signals go straight into
 * presenter calls, and the presenters update widgets, tray and sounds through ShowChoices and the
 * RunView methods. The twelve item combos live in lists_, indexed by OutputList, so building,
 * wiring and refreshing all loop over the same array. Hiding to the tray, restoring and closing
 * the main window call the optional hooks first. Without a hook they fall back to the main window
 * and the tray icon.
 */
#include "output/ui/OutputWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QToolTip>

#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "batch/ui/RunTray.h"

namespace {

// Fixed dialog size; every child geometry below is in absolute pixels within it.
constexpr int kWidth = 640, kHeight = 536;
// The VBR hint shows at once and stays five seconds.
constexpr int kHintShowMs = 5000;

// Title of the plain warning box; the other message boxes use translated titles.
QString AppTitle() {
  return QStringLiteral("Stampwise");
}

}  // namespace

OutputWindow::OutputWindow(RunSource& source, OutputChoices& choices, QWidget* mainWindow, RunTray* tray,
                           SettingsStore settings)
    : SkinnedDialog(mainWindow),
      mainWindow_(mainWindow),
      tray_(tray),
      output_(choices, *this, settings),
      run_(source, *this, settings) {
  setObjectName(QStringLiteral("OutputWindow"));
  setWindowTitle(tr("Output Process"));
  setFixedSize(kWidth, kHeight);
  // Application-modal: other windows take no input while this one is shown.
  setWindowModality(Qt::ApplicationModal);
  buildSettings();
  buildRun();
  // Without a tray there is nothing to connect, and the tray setters below check tray_ as well.
  if (tray_) {
    connect(tray_, &RunTray::pauseClicked, this, [this] { run_.Pause1Click(); });
    connect(tray_, &RunTray::exitClicked, this, [this] { run_.TrayExitClick(); });
  }
  // Comes last because it shows the choices through ShowChoices, which needs every list widget to
  // exist.
  output_.FormCreate();
}

OutputWindow::~OutputWindow() = default;

void OutputWindow::buildSettings() {
  RadioButton1 = new QRadioButton(tr("Original Folder(s)"), this);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setGeometry(20, 14, 170, 24);
  RadioButton2 = new QRadioButton(tr("To New Folder"), this);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  RadioButton2->setGeometry(200, 14, 170, 24);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(20, 42, 552, 26);
  Edit1->setAccessibleName(tr("Output folder"));
  openfolderbutton = new TGlyphButton(this);
  openfolderbutton->setObjectName(QStringLiteral("openfolderbutton"));
  openfolderbutton->setGeometry(580, 40, 40, 30);
  GlyphArt::Dress(openfolderbutton, {GlyphArt::Icon::Folder, {}, GlyphArt::Kind::Tile},
                  tr("Choose the output folder"));
  openfolderbutton->setAccessibleName(tr("Choose the output folder"));

  auto* formatLabel = new QLabel(tr("Output Format :"), this);
  formatLabel->setGeometry(20, 82, 110, 26);
  ComboBox_format = new QComboBox(this);
  ComboBox_format->setGeometry(132, 82, 488, 26);
  formatLabel->setBuddy(ComboBox_format);

  // The two parameter groups: a label beside each list.
  struct Row {
    int row;
    OutputList list;
    const char* name;
    QString label;
  };
  // Builds one group box with its grid and registers each combo in lists_ under its OutputList. It
  // returns the grid so the caller can place a check box in a row left free.
  const auto group = [this](const QString& title, const QRect& geometry, const std::vector<Row>& rows) {
    auto* box = new QGroupBox(title, this);
    box->setGeometry(geometry);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(10, 12, 10, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    for (const Row& row : rows) {
      auto* label = new QLabel(row.label, box);
      auto* combo = new QComboBox(box);
      combo->setObjectName(QString::fromLatin1(row.name));
      label->setBuddy(combo);
      grid->addWidget(label, row.row, 0);
      grid->addWidget(combo, row.row, 1);
      lists_[int(row.list)] = combo;
    }
    grid->setColumnStretch(1, 1);
    return std::pair{box, grid};
  };
  // Row 2 is left free for the VBR box added below.
  auto [video, videoGrid] = group(tr("Video"), QRect(20, 118, 295, 262),
                                  {{0, OutputList::FrameSize, "cboFrameSize", tr("Resolution:")},
                                   {1, OutputList::VideoBitrate, "VideoBitrate", tr("Bit Rate(Quality):")},
                                   {3, OutputList::VideoEncoder, "Video_Encoder", tr("Encoder:")},
                                   {4, OutputList::FrameRate, "grpFrameRate", tr("Frame Rate:")},
                                   {5, OutputList::AspectRatio, "grpAspectRatio", tr("Aspect Ratio:")},
                                   {6, OutputList::Norm, "Norm", tr("Norm:")}});
  VBR_CHECK = new QCheckBox(tr("VBR"), video);
  VBR_CHECK->setObjectName(QStringLiteral("VBR_CHECK"));
  videoGrid->addWidget(VBR_CHECK, 2, 1);  // under the bit rate it governs
  VBR_CHECK->setToolTip(
      tr("What is VBR:\n"
         "Variable bit rate lets the encoder spend more bits on busy, fast-moving scenes and fewer on "
         "calm ones, aiming at an even picture quality instead of an even file growth.\n\n"
         "Advantages and disadvantages of VBR:\n"
         "The picture looks better for the same file size and quiet scenes waste nothing; but the final "
         "size cannot be known in advance and some old players stumble over changing rates.\n\n"
         "Help Me Choose:\n"
         "Use VBR for long, complex or high-resolution videos. For short clips or small, low-resolution "
         "videos a fixed bit rate gives a predictable result and is the better choice."));
  VBR_CHECK->setToolTipDuration(kHintShowMs);
  // The event filter shows the hint on Enter instead of waiting for Qt's usual tooltip delay.
  VBR_CHECK->installEventFilter(this);
  auto [audio, audioGrid] = group(tr("Audio"), QRect(325, 118, 295, 262),
                                  {{0, OutputList::AudioChannels, "grpAudioChannels", tr("Channels:")},
                                   {1, OutputList::AudioBitrate, "AudioBitrate", tr("Bit Rate(Kbps):")},
                                   {2, OutputList::AudioEncoder, "Audio_Encoder", tr("Encoder:")},
                                   {3, OutputList::SampleRate, "Audio_SampleRate", tr("Sample Rate(Hz):")},
                                   {4, OutputList::Volume, "AudioVolume", tr("Volume:")}});
  text_check = new QCheckBox(tr("Subtitle (if have subtitle)"), audio);
  text_check->setObjectName(QStringLiteral("text_check"));
  audioGrid->addWidget(text_check, 5, 0, 1, 2);

  // The format combo was built outside group, so it is registered here. After this all twelve
  // lists_ slots are filled and ListBox can be used.
  lists_[int(OutputList::Format)] = ComboBox_format;
  ComboBox_format->setObjectName(QStringLiteral("ComboBox_format"));
  cboFrameSize = ListBox(OutputList::FrameSize);
  VideoBitrate = ListBox(OutputList::VideoBitrate);
  Video_Encoder = ListBox(OutputList::VideoEncoder);
  grpFrameRate = ListBox(OutputList::FrameRate);
  grpAspectRatio = ListBox(OutputList::AspectRatio);
  Norm = ListBox(OutputList::Norm);
  grpAudioChannels = ListBox(OutputList::AudioChannels);
  AudioBitrate = ListBox(OutputList::AudioBitrate);
  Audio_Encoder = ListBox(OutputList::AudioEncoder);
  Audio_SampleRate = ListBox(OutputList::SampleRate);
  AudioVolume = ListBox(OutputList::Volume);

  // Handlers: each is one call into the presenter.
  connect(RadioButton1, &QRadioButton::clicked, this, [this] { output_.RadioButton1Click(); });
  connect(RadioButton2, &QRadioButton::clicked, this, [this] { output_.RadioButton2Click(); });
  // textEdited rather than textChanged, so the setText in ShowChoices does not write back into the
  // choices.
  connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& t) { output_.Edit1Change(t); });
  connect(openfolderbutton, &TGlyphButton::clicked, this, &OutputWindow::openfolderbuttonClick);
  // activated fires only for user picks, not for setCurrentIndex, so refreshes do not echo back
  // into the presenter.
  for (int i = 0; i < 12; ++i)
    connect(lists_[i], &QComboBox::activated, this,
            [this, i](int index) { output_.ListChange(OutputList(i), index); });
  connect(VBR_CHECK, &QCheckBox::clicked, this, [this](bool on) { output_.VBR_CHECKClick(on); });
  connect(text_check, &QCheckBox::clicked, this, [this](bool on) { output_.text_checkClick(on); });
}

void OutputWindow::buildRun() {
  Label20 = new QLabel(this);
  Label20->setObjectName(QStringLiteral("Label20"));
  Label20->setGeometry(20, 392, 600, 20);
  Gauge = new QProgressBar(this);
  Gauge->setObjectName(QStringLiteral("Gauge"));
  Gauge->setGeometry(20, 414, 600, 18);
  Gauge->setRange(0, 100);
  // %v shows the value; with the range 0 to 100 a value of 42 reads "42 %".
  Gauge->setFormat(QStringLiteral("%v %"));
  Gauge->setAccessibleName(tr("Current clip"));
  Main_Gauge = new QProgressBar(this);
  Main_Gauge->setObjectName(QStringLiteral("Main_Gauge"));
  Main_Gauge->setGeometry(20, 438, 600, 18);
  Main_Gauge->setRange(0, 100);
  Main_Gauge->setFormat(QStringLiteral("%v %"));
  Main_Gauge->setAccessibleName(tr("All clips"));
  Label16 = new QLabel(this);
  Label16->setObjectName(QStringLiteral("Label16"));
  // Stays hidden; ShowTimes still writes the elapsed time into it.
  Label16->hide();
  auto* remainingLabel = new QLabel(tr("Remaining time:"), this);
  remainingLabel->setGeometry(20, 466, 110, 20);
  Label19 = new QLabel(this);
  Label19->setObjectName(QStringLiteral("Label19"));
  Label19->setGeometry(132, 466, 100, 20);
  remainingLabel->setBuddy(Label19);

  const auto button = [this](const char* name, const QRect& geometry, const GlyphArt::Face& art) {
    auto* b = new TGlyphButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    GlyphArt::Dress(b, art);
    return b;
  };
  back_button =
      button("back_button", {290, 488, 104, 36}, {GlyphArt::Icon::Back, tr("Back"), GlyphArt::Kind::Bar});
  back_button->SetHint(tr("Hide to the tray and go on in the background"));
  stop_button =
      button("stop_button", {402, 488, 104, 36}, {GlyphArt::Icon::Stop, tr("Stop"), GlyphArt::Kind::Bar});
  // run_button and pause share one geometry, and SetRunning shows exactly one of them.
  run_button = button("run_button", {514, 488, 106, 36},
                      {GlyphArt::Icon::Run, tr("Start"), GlyphArt::Kind::Bar, true});
  pause =
      button("pause", {514, 488, 106, 36}, {GlyphArt::Icon::Pause, tr("Pause"), GlyphArt::Kind::Bar, true});
  pause->hide();

  connect(run_button, &TGlyphButton::clicked, this, &OutputWindow::run_buttonClick);
  connect(pause, &TGlyphButton::clicked, this, &OutputWindow::pauseClick);
  connect(back_button, &TGlyphButton::clicked, this, &OutputWindow::back_buttonClick);
  connect(stop_button, &TGlyphButton::clicked, this, &OutputWindow::stop_buttonClick);
}

QComboBox* OutputWindow::ListBox(OutputList list) const {
  return lists_[int(list)];
}

bool OutputWindow::OpenOutputWindow() {
  // When the run presenter refuses, the window is not shown and the caller gets false.
  if (!run_.StartFromMainWindow()) return false;
  CentreOnScreen(this);
  show();
  raise();
  activateWindow();
  if (tray_) tray_->SetPicture(0);
  run_.FormShow();
  // Comes last so the lists reflect choices changed while the window was closed, such as by an
  // opened project.
  output_.Refresh();
  return true;
}

void OutputWindow::openfolderbuttonClick() {
  QFileDialog dialog(this, tr("Choose the output folder"), output_.BrowseStart());
  dialog.setObjectName(QStringLiteral("FolderDialog"));
  dialog.setFileMode(QFileDialog::Directory);
  // Qt's own dialog, listing hidden folders and leaving out . and ..
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
  // Cancel or an empty selection changes nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  output_.FolderChosen(dialog.selectedFiles().constFirst());
}

void OutputWindow::closeEvent(QCloseEvent* e) {
  // When the run presenter refuses, the event is ignored and the window stays open.
  if (!run_.FormCloseQuery()) {
    e->ignore();
    return;
  }
  run_.FormClose();
  // A closed window is no longer in the tray, so restoreFromTray will not show it again.
  inTray_ = false;
  e->accept();
  SkinnedDialog::closeEvent(e);
}

void OutputWindow::keyPressEvent(QKeyEvent* e) {
  // Escape is the close box, with its question; QDialog would reject without asking.
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  SkinnedDialog::keyPressEvent(e);
}

bool OutputWindow::eventFilter(QObject* watched, QEvent* e) {
  // The VBR hint shows as soon as the pointer rests on the box.
  if (watched == VBR_CHECK && e->type() == QEvent::Enter) {
    // Shown at the cursor for kHintShowMs. The tooltip duration set earlier covers Qt's normal
    // tooltip path with the same value.
    QToolTip::showText(QCursor::pos(), VBR_CHECK->toolTip(), VBR_CHECK, {}, kHintShowMs);
  }
  return SkinnedDialog::eventFilter(watched, e);
}

// ---- OutputView --------------------------------------------------------------------------------

void OutputWindow::ShowChoices(const OutputChoices& c, const OutputEnabled& enabled) {
  // A list is refilled only when its items differ from those it shows, such as when a format
  // change brings 3GP's sizes, so the others keep their state. Signals are blocked so that
  // setCurrentIndex reaches no handler.
  for (int i = 0; i < 12; ++i) {
    QComboBox* box = lists_[i];
    const QSignalBlocker block(box);
    const QStringList& items = OutputListItems(OutputList(i), c);
    QStringList shown;
    for (int k = 0; k < box->count(); ++k) shown << box->itemText(k);
    if (shown != items) {
      box->clear();
      box->addItems(items);
    }
    box->setCurrentIndex(OutputListIndex(OutputList(i), c));
    // Parameters applies to every list first; the three lines after it override it for the format,
    // resolution and video bit rate boxes.
    box->setEnabled(enabled.Parameters);
  }
  ComboBox_format->setEnabled(enabled.Format);
  cboFrameSize->setEnabled(enabled.FrameSize);
  VideoBitrate->setEnabled(enabled.VideoBitrate);
  {
    // Blocked like the combos, so setChecked reaches no handler.
    const QSignalBlocker b1(RadioButton1), b2(RadioButton2), b3(VBR_CHECK), b4(text_check);
    RadioButton1->setChecked(!c.ToNewFolder);
    RadioButton2->setChecked(c.ToNewFolder);
    VBR_CHECK->setChecked(c.VBR);
    text_check->setChecked(c.Subtitle);
  }
  RadioButton1->setEnabled(enabled.Destination);
  RadioButton2->setEnabled(enabled.Destination);
  VBR_CHECK->setEnabled(enabled.Parameters);
  text_check->setEnabled(enabled.Parameters);
  // Set only when the text differs, so text being typed, which Edit1Change already stored, keeps
  // its cursor position.
  if (Edit1->text() != c.Folder) Edit1->setText(c.Folder);
  Edit1->setEnabled(enabled.Folder);
  openfolderbutton->setEnabled(enabled.Folder);
}

// ---- RunView -----------------------------------------------------------------------------------

void OutputWindow::ShowTips(const QString& text) {
  QMessageBox box(QMessageBox::Information, tr("Tips"), text, QMessageBox::Ok, this);
  box.exec();
}

void OutputWindow::ShowWarning(const QString& text) {
  QMessageBox box(QMessageBox::Warning, AppTitle(), text, QMessageBox::Ok, this);
  box.exec();
}

bool OutputWindow::AskWarning(const QString& text) {
  QMessageBox box(QMessageBox::Warning, tr("Warning"), text, QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::No);
  // No is the default button, so Enter declines.
  return box.exec() == QMessageBox::Yes;
}

bool OutputWindow::AskTips(const QString& text) {
  QMessageBox box(QMessageBox::Question, tr("Tips"), text, QMessageBox::Ok | QMessageBox::Cancel,
                  mainWindow_ ? mainWindow_.data() : this);
  return box.exec() == QMessageBox::Ok;
}

void OutputWindow::ShowClipGauge(int percent) {
  Gauge->setValue(percent);
}

// The overall gauge; Gauge holds the current clip.
void OutputWindow::ShowRunGauge(int percent) {
  Main_Gauge->setValue(percent);
}

void OutputWindow::ShowClipLine(const QString& line) {
  Label20->setText(line);
}

void OutputWindow::ShowTimes(const QString& elapsed, const QString& remaining) {
  Label16->setText(elapsed);
  Label19->setText(remaining);
}

void OutputWindow::SetSettingsEnabled(bool enabled) {
  output_.SetSettingsEnabled(enabled);
}

void OutputWindow::SetRunning(bool running) {
  // A paused run's run button resumes it, and says so.
  const bool resumes = !running && run_.Run().Paused();
  if (resumes != run_button->property("resumes").toBool()) {
    run_button->setProperty("resumes", resumes);
    GlyphArt::Dress(run_button,
                    {GlyphArt::Icon::Run, resumes ? tr("Resume") : tr("Start"), GlyphArt::Kind::Bar, true});
  }
  run_button->setVisible(!running);
  pause->setVisible(running);
}

void OutputWindow::SetBackEnabled(bool enabled) {
  back_button->setEnabled(enabled);
}

void OutputWindow::SetTrayPicture(int index) {
  if (tray_) tray_->SetPicture(index);
}

void OutputWindow::SetTrayHint(const QString& hint) {
  if (tray_) tray_->SetHint(hint);
}

void OutputWindow::SetTrayPauseCaption(const QString& caption) {
  if (tray_) tray_->SetPauseCaption(caption);
}

void OutputWindow::PlaySound(const QString& wavFile) {
  sound_.Play(wavFile);
}

void OutputWindow::hideToTray() {
  // Set first, so restoreFromTray later knows this hide came from here and shows the window again.
  inTray_ = true;
  hide();
  // A hook, when set, replaces the default handling entirely.
  if (hideToTray_) {
    hideToTray_();
    return;
  }
  if (!mainWindow_) return;
  // With a system tray the main window hides behind the tray icon; without one it is only
  // minimized, so it stays reachable.
  if (tray_ && QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_->Icon()->show();
    mainWindow_->hide();
  } else {
    mainWindow_->showMinimized();
  }
}

void OutputWindow::restoreFromTray() {
  if (restoreFromTray_) {
    restoreFromTray_();
  } else if (mainWindow_) {
    if (tray_) tray_->Icon()->hide();
    mainWindow_->showNormal();
  }
  // Shows the window again only if it was hidden to the tray and the run window is still open.
  if (inTray_ && run_.WindowOpen()) show();
  inTray_ = false;
}

void OutputWindow::TrayRestored() {
  // Ignored once the run window is closed, so a tray click cannot bring back a closed dialog.
  if (!run_.WindowOpen()) return;
  inTray_ = false;
  BringToFront();
}

void OutputWindow::BringToFront() {
  // Shows the window only when it is hidden while the run window still counts as open; raise and
  // activate apply either way.
  if (!isVisible() && run_.WindowOpen()) show();
  raise();
  activateWindow();
}

void OutputWindow::CloseWindow() {
  // Goes through closeEvent, so the run presenter's close query still applies.
  close();
}

void OutputWindow::CloseMainWindow() {
  // The hook comes first, otherwise the main window if it still exists.
  if (closeMainWindow_)
    closeMainWindow_();
  else if (mainWindow_)
    mainWindow_->close();
}
