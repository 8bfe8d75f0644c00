/*
 * The program's main window: a fixed-size skinned client area with the header buttons, the file
 * list box, a preview area, the editor row and a bottom bar, plus menus and a tray icon. It is the
 * MainView of its own MainPresenter. The session sends the file list's events to that presenter,
 * which hands back enabled and visible states that ApplyState puts on the buttons and their
 * matching menu items. The other windows (preview panel, editors, effects, output) are hooked in
 * through SetPreviewPanel and SetWindowOpener, and each change recomputes the features that keep
 * unhooked controls disabled. Unsaved changes are found by comparing the session's design
 * fingerprint with the one taken at the last start, open or save, and closing passes through a
 * guard and a discard prompt.
 */
#include "app/ui/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWheelEvent>

#include <utility>

#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "app/session/AppSession.h"
#include "app/shell/DesktopActions.h"
#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/Skin.h"
#include "app/ui/widgets/SkinnedDialog.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "filelist/FileFilter.h"
#include "filelist/FileListAdder.h"
#include "filelist/FileListModel.h"
#include "filelist/ui/FileListBox.h"
#include "filelist/ui/TINFO_form.h"
#include "prefs/ProductLinks.h"
#include "prefs/UpdateSettings.h"
#include "prefs/ui/TABOUT_Form.h"
#include "prefs/ui/TUpdata_form.h"
#include "prefs/ui/Toption_form.h"
#include "prefs/ui/UpdateWindows.h"

namespace {

// The client area's size in pixels; the constructor adds the menu bar's height on top. kBandHeight
// is the header band where the big buttons sit, and the list and the preview area start right
// below it.
constexpr int kClientWidth = 837;
constexpr int kClientHeight = 520;
constexpr int kBandHeight = 82;

// The client area: the skin's background with the logo in the header band, drawn once per pixel
// ratio and copied for every paint.
class MainBackground : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Paints from a cached pixmap rather than redrawing the skin on every paint.
  void paintEvent(QPaintEvent* e) override {
    const qreal dpr = devicePixelRatioF();
    // Rebuilt only when there is none yet or the pixel ratio changed; a size change needs no check
    // because the client's size is fixed. At ratio 2 the 837x520 client becomes a 1674x1040 pixmap
    // tagged with ratio 2, so it still maps onto logical coordinates.
    if (picture_.isNull() || !qFuzzyCompare(picture_.devicePixelRatio(), dpr)) {
      picture_ = QPixmap(static_cast<int>(width() * dpr), static_cast<int>(height() * dpr));
      picture_.setDevicePixelRatio(dpr);
      QPainter p(&picture_);
      Skin::PaintWindowBackground(p, rect(), kBandHeight);
      Skin::PaintLogo(p, QRectF(kClientWidth - 236, 20, 210, 42));
      // The frame of the list and of the preview area.
      p.setPen(QPen(Skin::EdgeColor(), 1));
      // Half-pixel positions put the 1-pixel pen on exactly one pixel row or column. x 434.5 is
      // the list's right edge (the list spans 0..434), and y 490.5 is its bottom (82 + 408), above
      // the bottom bar at 494.
      p.drawLine(QPointF(434.5, kBandHeight), QPointF(434.5, 490));
      p.drawLine(QPointF(0, 490.5), QPointF(kClientWidth, 490.5));
    }
    QPainter p(this);
    // Copies only the damaged rectangles, scaling each source rect by the ratio: a damaged (10,10
    // 20x20) at ratio 2 reads the pixmap's (20,20 40x40).
    for (const QRect& r : e->region()) p.drawPixmap(r, picture_, QRectF(r.topLeft() * dpr, r.size() * dpr));
  }

 private:
  QPixmap picture_;
};

// Only the last suffix counts, compared in lower case, so "Logo.STAMPWISE" and "old.swp" are
// projects, while "a.swp.mp4" is not.
bool IsProjectFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QLatin1String("stampwise") || suffix == QLatin1String("swp");
}

// Applies both halves of a ControlState to one button.
void SetState(TGlyphButton* b, const ControlState& s) {
  b->setVisible(s.Visible);
  b->setEnabled(s.Enabled);
}

}  // namespace

MainWindow::MainWindow(AppSession& session, UpdateOptions updates, QWidget* parent)
    : QMainWindow(parent), session_(session), presenter_(*this) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QStringLiteral("Stampwise"));
  setAcceptDrops(true);
  // The model over the session's list must exist before buildControls, which hands it to
  // PaintBox1.
  model_ = new FileListModel(session_.Files(), this);
  adder_ = std::make_unique<FileListAdder>(session_.Files(), this);
  // From here on the session reports list events to the presenter, which calls back into this
  // window's MainView methods. The destructor unhooks it before the presenter member goes.
  session_.SetFileListView(&presenter_);
  buildControls();
  buildMenus();
  buildTray();
  // Fixed size: the client area plus the menu bar.
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());

  // The secondary windows, created once.
  option_form_ = new Toption_form(this, SettingsStore(), [this](int index) {
    // Stores the Options window's after-done choice in the session and mirrors it into the Tools >
    // After Done items. afterDoneGroup_ already exists because buildMenus ran above, and an
    // out-of-range index leaves the checks as they are.
    session_.SetAfterDone(index);
    if (afterDoneGroup_) {
      const QList<QAction*> items = afterDoneGroup_->actions();
      if (index >= 0 && index < items.size()) items[index]->setChecked(true);
    }
  });
  about_form_ = new TABOUT_Form(this);
  info_form_ = new TINFO_form(this);

  // The update check: Help > "Check Update" and Button_now ask at once, the first show runs the
  // schedule, Button_now waits while a check runs, and the updater taking over ends the program.
  updates_ = new UpdateWindows(this, std::move(updates));
  // The Options window's Check Now goes through the same path as Button_now.
  option_form_->SetCheckNow([this] { Button_nowClick(); });
  // Check Now stays disabled while a check runs, so two checks never overlap from that window.
  connect(&updates_->Controller(), &UpdateController::CheckingChanged, this,
          [this](bool checking) { option_form_->SetCheckNowEnabled(!checking); });
  // UpdaterStarted closes without the close guard, after at most a save prompt.
  connect(&updates_->Controller(), &UpdateController::QuitRequested, this, &MainWindow::UpdaterStarted);

  // While the adder reads files, the window shows the busy cursor, and the status line gets its
  // "Reading files..." prefix.
  connect(adder_.get(), &FileListAdder::busyChanged, this, [this](bool busy) {
    if (busy)
      setCursor(Qt::BusyCursor);
    else
      unsetCursor();
    updateStatus();
  });
  // Applies the start state (only Add enabled). SetProject with no path and no changes gives the
  // bare program title.
  presenter_.Show();
  presenter_.SetProject({}, false);
  // The design as it is at start is the baseline: RefreshModified reports changes only once the
  // fingerprint moves away from this value.
  savedDesign_ = designFingerprint();
  // No opener or panel is registered yet, so every feature starts off until SetPreviewPanel and
  // SetWindowOpener turn them on.
  updateFeatures();
  updateStatus();
}

MainWindow::~MainWindow() {
  // Probes under way finish before the list they feed goes.
  adder_.reset();
  // The presenter is a member and outlives this body only briefly, so the session must stop
  // calling it here.
  session_.SetFileListView(nullptr);
}

// ---- Building -------------------------------------------------------------------------------

void MainWindow::buildControls() {
  // Every control is a child of this background, placed at fixed pixel positions.
  auto* client = new MainBackground(this);
  client->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client);

  // Makes one animated glyph button on the client, named so it can be found by object name, and
  // dressed by GlyphArt with its face and hint text.
  auto button = [client](const char* name, const QRect& geometry, const GlyphArt::Face& face,
                         const QString& hint) {
    auto* b = new TGlyphButton(client);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->SetAni(true);
    GlyphArt::Dress(b, face, hint);
    return b;
  };
  using GlyphArt::Icon;
  using GlyphArt::Kind;
  // The header row: three 96x70 buttons at x 8, 110 and 212, 6 pixels apart inside the 82-pixel
  // band.
  ADD_Button = button("ADD_Button", {8, 6, 96, 70}, {Icon::AddFiles, tr("Add Files")},
                      tr("Add video files to the list"));
  DELETE_Button = button("DELETE_Button", {110, 6, 96, 70}, {Icon::Remove, tr("Remove")},
                         tr("Remove the selected video from the list"));
  clear_button =
      button("clear_button", {212, 6, 96, 70}, {Icon::Clear, tr("Clear")}, tr("Remove every video"));

  // Fills the left side under the band: 434 wide and 408 high, ending at y 490 where the
  // background draws its frame lines.
  PaintBox1 = new FileListBox(client);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setGeometry(0, kBandHeight, 434, 408);
  PaintBox1->SetFileListModel(model_);
  // Keyboard input starts on the list.
  PaintBox1->setFocus();

  // An empty holder on the right; SetPreviewPanel parents the player panel here and sizes it to
  // fill.
  previewArea_ = new QWidget(client);
  previewArea_->setObjectName(QStringLiteral("PreviewArea"));
  previewArea_->setGeometry(437, kBandHeight + 2, 398, 336);

  // The editor row sits below the preview area, which ends at 84 + 336 = 420. The 74-wide tiles
  // are 4 pixels apart at x 439, 517, 595 and 673, and RUN_Button is 82 wide from 751 to 833.
  const int y = 424;
  ADD_TEXT_BUTTON =
      button("ADD_TEXT_BUTTON", {439, y, 74, 62}, {Icon::Text, tr("Text")}, tr("Add a text watermark"));
  ADD_IMAGE_BUTTON =
      button("ADD_IMAGE_BUTTON", {517, y, 74, 62}, {Icon::Image, tr("Image")}, tr("Add a picture watermark"));
  ADD_SIGN_BUTTON =
      button("ADD_SIGN_BUTTON", {595, y, 74, 62}, {Icon::Shape, tr("Shape")}, tr("Add a shape watermark"));
  EFFECT_BUTTON =
      button("EFFECT_BUTTON", {673, y, 74, 62}, {Icon::Effect, tr("Effect")}, tr("Video effects"));
  RUN_Button = button("RUN_Button", {751, y, 82, 62}, {Icon::Run, tr("Start"), Kind::Tile, true},
                      tr("Watermark every video in the list"));

  // The bottom bar at y 494, below the frame line at 490.5: three 136x24 buttons on the left.
  output_button = button("output_button", {6, 494, 136, 24}, {Icon::Folder, tr("Output Folder"), Kind::Bar},
                         tr("Open the folder of the latest output"));
  latest_button = button("latest_button", {148, 494, 136, 24}, {Icon::Web, tr("Latest Version"), Kind::Bar},
                         tr("The product's latest version on the web"));
  option_button = button("option_button", {290, 494, 136, 24}, {Icon::Options, tr("Options"), Kind::Bar},
                         tr("Preferences"));

  // The status line fills the right half of the bottom bar; updateStatus sets its text.
  status_ = new QLabel(client);
  status_->setObjectName(QStringLiteral("status"));
  status_->setGeometry(440, 494, 390, 24);
  status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QPalette pal = status_->palette();
  pal.setColor(QPalette::WindowText, Skin::DimTextColor());
  status_->setPalette(pal);

  connect(ADD_Button, &TGlyphButton::clicked, this, &MainWindow::ADD_ButtonClick);
  connect(DELETE_Button, &TGlyphButton::clicked, this, &MainWindow::DELETE_ButtonClick);
  connect(clear_button, &TGlyphButton::clicked, this, &MainWindow::clear_buttonClick);
  connect(ADD_TEXT_BUTTON, &TGlyphButton::clicked, this, &MainWindow::ADD_TEXT_BUTTONClick);
  connect(ADD_IMAGE_BUTTON, &TGlyphButton::clicked, this, &MainWindow::ADD_IMAGE_BUTTONClick);
  connect(ADD_SIGN_BUTTON, &TGlyphButton::clicked, this, &MainWindow::ADD_SIGN_BUTTONClick);
  connect(EFFECT_BUTTON, &TGlyphButton::clicked, this, &MainWindow::EFFECT_BUTTONClick);
  connect(RUN_Button, &TGlyphButton::clicked, this, &MainWindow::RUN_ButtonClick);
  connect(output_button, &TGlyphButton::clicked, this, &MainWindow::OutputFolderClick);
  connect(latest_button, &TGlyphButton::clicked, this, &MainWindow::LatestVersionClick);
  connect(option_button, &TGlyphButton::clicked, this, &MainWindow::OptionClick);

  // A press or a chosen row only selects it in the session's list, and the presenter learns of it
  // through SelectionChanged. The mouse button is not looked at, so any press selects.
  connect(PaintBox1, &FileListBox::rowPressed, this,
          [this](int row, Qt::MouseButton) { session_.Files().Select(row); });
  connect(PaintBox1, &FileListBox::rowChosen, this, [this](int row) { session_.Files().Select(row); });
  // The list's "more" mark opens the same file information as the menu item.
  connect(PaintBox1, &FileListBox::moreClicked, this, &MainWindow::FileInformationClick);
  connect(PaintBox1, &FileListBox::contextMenuAt, this, &MainWindow::showListMenu);
}

// Searches all descendants by object name and returns null when none matches; ApplyState skips
// null.
QAction* MainWindow::MenuAction(const char* objectName) const {
  return findChild<QAction*>(QLatin1String(objectName));
}

void MainWindow::buildMenus() {
  // The object name given here is what ApplyState looks up, so renaming an item stops it following
  // its button.
  auto item = [this](QMenu* menu, const char* name, const QString& text, auto handler,
                     const QKeySequence& keys = {}) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    if (!keys.isEmpty()) a->setShortcut(keys);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  QMenu* file = menuBar()->addMenu(tr("&File"));
  item(file, "AddFiles1", tr("Add Files"), &MainWindow::ADD_ButtonClick, QKeySequence(tr("Ctrl+Shift+A")));
  item(file, "AddFolder1", tr("Add Folder"), &MainWindow::AddFolderClick);
  file->addSeparator();
  item(file, "OpenProject1", tr("Open Project..."), &MainWindow::OpenProjectClick, QKeySequence::Open);
  item(file, "SaveProject1", tr("Save Project"), &MainWindow::SaveProjectClick, QKeySequence::Save);
  item(file, "SaveProjectAs1", tr("Save Project As..."), &MainWindow::SaveProjectAsClick,
       QKeySequence::SaveAs);
  file->addSeparator();
  item(file, "FileInformation1", tr("File Information"), &MainWindow::FileInformationClick);
  item(file, "StartWatermarking1", tr("Start Watermarking"), &MainWindow::RUN_ButtonClick);
  file->addSeparator();
  // QWidget::close goes through closeEvent, so the close guard and the discard prompt apply to
  // this item too.
  item(file, "Close1", tr("Close"), &QWidget::close, QKeySequence::Quit);

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  item(edit, "Remove1", tr("Remove"), &MainWindow::DELETE_ButtonClick, QKeySequence::Delete);
  item(edit, "Clear1", tr("Clear"), &MainWindow::clear_buttonClick);
  edit->addSeparator();
  item(edit, "AddText1", tr("Add Text"), &MainWindow::ADD_TEXT_BUTTONClick);
  item(edit, "AddImage1", tr("Add Image"), &MainWindow::ADD_IMAGE_BUTTONClick);
  item(edit, "AddShape1", tr("Add Shape"), &MainWindow::ADD_SIGN_BUTTONClick);

  QMenu* tools = menuBar()->addMenu(tr("&Tools"));
  item(tools, "Option1", tr("Option"), &MainWindow::OptionClick);
  QMenu* after = tools->addMenu(tr("After Done"));
  after->setObjectName(QStringLiteral("AfterDone1"));
  // One checkable action per after-done choice; the group makes them exclusive, and index i is the
  // choice's number.
  afterDoneGroup_ = new QActionGroup(this);
  const QStringList afterItems = {tr("No Actions"),
                                  tr("Exit"),
                                  tr("Open Destination Folder"),
                                  tr("Exit and Open Destination Folder"),
                                  tr("Restart Computer"),
                                  tr("Shut Down")};
  for (int i = 0; i < afterItems.size(); ++i) {
    QAction* a = after->addAction(afterItems[i]);
    a->setObjectName(QStringLiteral("AfterDone_%1").arg(i));
    a->setCheckable(true);
    // Starts on index 2 until the Options window reports a choice through its callback in the
    // constructor.
    a->setChecked(i == 2);
    afterDoneGroup_->addAction(a);
    // The menu routes the choice through the Options window's presenter rather than the session
    // directly.
    connect(a, &QAction::triggered, this, [this, i] { AfterDoneClick(i); });
  }

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  item(help, "HelpContent1", tr("Help Content"), &MainWindow::HelpContentClick, QKeySequence::HelpContents);
  item(help, "Support1", tr("Support"), &MainWindow::SupportClick);
  item(help, "ProductInfo1", tr("Product Info"), &MainWindow::ProductInfoClick);
  item(help, "CheckUpdate1", tr("Check Update"), &MainWindow::CheckUpdateClick);
  help->addSeparator();
  item(help, "About1", tr("About"), &MainWindow::AboutClick);
}

void MainWindow::buildTray() {
  // Made hidden; HideToTray shows it, and RestoreFromTray and an accepted close hide it again.
  TrayIcon1 = new QSystemTrayIcon(this);
  TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
  QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  {
    // The painter is scoped so it is done with the image before the image becomes the icon.
    QPainter p(&icon);
    Skin::PaintMark(p, QRectF(0, 0, 64, 64));
  }
  TrayIcon1->setIcon(QIcon(QPixmap::fromImage(icon)));
  TrayIcon1->setToolTip(QStringLiteral("Stampwise"));
  trayMenu_ = new QMenu(this);
  QAction* open = trayMenu_->addAction(tr("Open Window"));
  open->setObjectName(QStringLiteral("OpenWindow1"));
  connect(open, &QAction::triggered, this, &MainWindow::TrayIcon1DblClick);
  TrayIcon1->setContextMenu(trayMenu_);
  // A double click restores the window; a single click raises it and pops the tray menu. Other
  // activation reasons are ignored.
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick)
      TrayIcon1DblClick();
    else if (reason == QSystemTrayIcon::Trigger)
      TrayIcon1MouseDown();
  });
}

// ---- Hosting other windows --------------------------------------------------------------------

void MainWindow::SetPreviewPanel(QWidget* panel) {
  // The old panel is deleted later and the new one is reparented into previewArea_, which then
  // owns it. A null panel removes the panel, and updateFeatures turns the preview feature off.
  if (previewPanel_) previewPanel_->deleteLater();
  previewPanel_ = panel;
  if (panel) {
    panel->setParent(previewArea_);
    panel->setGeometry(previewArea_->rect());
    panel->show();
  }
  updateFeatures();
}

void MainWindow::SetWindowOpener(HostedWindow window, std::function<void()> open) {
  // An empty function removes the opener, so the matching controls go disabled after
  // updateFeatures.
  if (open)
    openers_[window] = std::move(open);
  else
    openers_.erase(window);
  updateFeatures();
}

void MainWindow::SetFirstShowAction(std::function<void()> action) {
  // When set, this runs on the first show in place of the scheduled update check.
  firstShow_ = std::move(action);
}

void MainWindow::SetCloseGuard(std::function<bool()> guard) {
  // Asked before the discard prompt on a close that is not forced; false keeps the window open.
  closeGuard_ = std::move(guard);
}

// A feature is on exactly when its window is hooked in. Preview follows the panel, not a Preview
// opener; the list menu's Preview item also needs a Preview opener.
void MainWindow::updateFeatures() {
  MainFeatures f;
  f.Preview = previewPanel_ != nullptr;
  f.TextEditor = openers_.count(HostedWindow::TextEditor) > 0;
  f.ImageEditor = openers_.count(HostedWindow::ImageEditor) > 0;
  f.ShapeEditor = openers_.count(HostedWindow::ShapeEditor) > 0;
  f.Effects = openers_.count(HostedWindow::Effects) > 0;
  f.Output = openers_.count(HostedWindow::Output) > 0;
  presenter_.SetFeatures(f);
}

// ---- MainView --------------------------------------------------------------------------------

void MainWindow::ApplyState(const MainState& s) {
  // The player's controls in the state are not set here; the whole state goes out in stateApplied
  // for whoever listens.
  SetState(ADD_Button, s.ADD_Button);
  SetState(DELETE_Button, s.DELETE_Button);
  SetState(clear_button, s.clear_button);
  SetState(ADD_TEXT_BUTTON, s.ADD_TEXT_BUTTON);
  SetState(ADD_IMAGE_BUTTON, s.ADD_IMAGE_BUTTON);
  SetState(ADD_SIGN_BUTTON, s.ADD_SIGN_BUTTON);
  SetState(EFFECT_BUTTON, s.EFFECT_BUTTON);
  SetState(RUN_Button, s.RUN_Button);
  // Each menu item follows its button's Enabled, except File Information, which has its own flag.
  // An item not found is skipped.
  const auto menu = [this](const char* name, bool on) {
    if (QAction* a = MenuAction(name)) a->setEnabled(on);
  };
  menu("Remove1", s.DELETE_Button.Enabled);
  menu("Clear1", s.clear_button.Enabled);
  menu("FileInformation1", s.FileInformation);
  menu("StartWatermarking1", s.RUN_Button.Enabled);
  menu("AddText1", s.ADD_TEXT_BUTTON.Enabled);
  menu("AddImage1", s.ADD_IMAGE_BUTTON.Enabled);
  menu("AddShape1", s.ADD_SIGN_BUTTON.Enabled);
  emit stateApplied(s);
}

void MainWindow::SetTitle(const QString& title) {
  setWindowTitle(title);
}

void MainWindow::FileListChanged() {
  // The model catches up with the list before the status line recounts it.
  model_->Sync();
  updateStatus();
}

void MainWindow::ShowTips(const QString& text) {
  // Messages use '\r' between lines (OpenProject joins warnings that way), and they become '\n'
  // for the box. The box is modal.
  QMessageBox box(QMessageBox::Information, tr("Tips"),
                  QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')), QMessageBox::Ok, this);
  box.exec();
}

void MainWindow::Beep() {
  QApplication::beep();
}

void MainWindow::updateStatus() {
  const int n = session_.Files().Count();
  // tr's %n form chooses the plural: 3 entries while the adder is busy read "Reading files...   3
  // video(s) in the list".
  QString text = n == 0 ? tr("Add videos to start") : tr("%n video(s) in the list", nullptr, n);
  if (adder_ && adder_->Busy()) text = tr("Reading files...") + QStringLiteral("   ") + text;
  status_->setText(text);
}

// ---- The list ---------------------------------------------------------------------------------

void MainWindow::ADD_ButtonClick() {
  QFileDialog dialog(this, tr("Add Files"));
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  const QStringList filters = FileFilter::DialogNameFilters();
  dialog.setNameFilters(filters);
  // The last filter is the one chosen. A cancelled dialog adds nothing; the adder reads the chosen
  // files and reports busy while it does.
  dialog.selectNameFilter(filters.constLast());  // opens on "All Files"
  if (dialog.exec() != QDialog::Accepted) return;
  adder_->AddFiles(dialog.selectedFiles());
}

void MainWindow::AddFolderClick() {
  QFileDialog dialog(this, tr("Please Select Folder..."));
  dialog.setObjectName(QStringLiteral("FolderDialog"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // Only the first selected folder is added.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  adder_->AddFolder(dialog.selectedFiles().constFirst());
}

void MainWindow::DELETE_ButtonClick() {
  // Acts on the list's current selection; the presenter then gets the list's events.
  session_.Files().Remove();
}

void MainWindow::clear_buttonClick() {
  session_.Files().Clear();
}

void MainWindow::FileInformationClick() {
  const TList_item* item = session_.Files().SelectedItem();
  // Nothing without a selected entry.
  if (!item) return;
  info_form_->ShowFile(item->FullPath);
}

void MainWindow::showListMenu(int row, const QPoint& globalPos) {
  // No menu outside the rows. The row is not selected here; the items follow the presenter's state
  // for the current selection.
  if (row < 0 || row >= session_.Files().Count()) return;
  const ListMenuState m = presenter_.ListMenu();
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("ListMenu"));
  auto add = [&menu, this](const QString& text, bool on, HostedWindow w) {
    QAction* a = menu.addAction(text);
    a->setEnabled(on);
    // Output runs like RUN_Button, Preview calls its opener directly (no player stop, no
    // hostedOpen_), and the editors go through openEditor and its checks.
    connect(a, &QAction::triggered, this, [this, w] {
      if (w == HostedWindow::Output)
        RUN_ButtonClick();
      else if (w == HostedWindow::Preview) {
        if (openers_.count(w)) openers_[w]();
      } else
        openEditor(w);
    });
  };
  // Preview needs both the presenter's consent and a registered Preview opener.
  add(tr("Preview"), m.Preview && openers_.count(HostedWindow::Preview), HostedWindow::Preview);
  menu.addSeparator();
  add(tr("Add Text"), m.AddText, HostedWindow::TextEditor);
  add(tr("Add Image"), m.AddImage, HostedWindow::ImageEditor);
  add(tr("Add Shape"), m.AddShape, HostedWindow::ShapeEditor);
  menu.addSeparator();
  add(tr("Convert to..."), m.ConvertTo, HostedWindow::Output);
  menu.exec(globalPos);
}

// Sorts the names into at most one project (the first), folders and plain files, keeping their
// order. ["a.mp4", "dir", "b.mp4", "p.stampwise"] gives AddFiles([a]), AddFolder(dir),
// AddFiles([b]) and then p. A project name that is not an existing file goes to the adder as a
// plain file.
void MainWindow::OpenPaths(const QStringList& paths) {
  QStringList files;
  QString project;
  for (const QString& p : paths) {
    const QFileInfo fi(p);
    if (IsProjectFile(p) && fi.isFile()) {
      if (project.isEmpty()) project = fi.absoluteFilePath();
      continue;
    }
    if (fi.isDir()) {
      // What was gathered so far goes first, so the entries keep the order the names came in.
      if (!files.isEmpty()) adder_->AddFiles(files);
      files.clear();
      adder_->AddFolder(fi.absoluteFilePath());
      continue;
    }
    // Relative names become absolute against the current directory; absolute ones pass as given.
    files << (fi.isRelative() ? fi.absoluteFilePath() : p);
  }
  if (!files.isEmpty()) adder_->AddFiles(files);
  // The project is opened last, after the files are queued, and only if unsaved changes were saved
  // or discarded.
  if (!project.isEmpty() && confirmDiscard()) OpenProject(project);
}

void MainWindow::ActivateFromAnotherStart(const QStringList& paths) {
  // An editor or the effect dialog is open over the list and the layers: it comes to the front,
  // and the names wait until it closes.
  if (hostedOpen_) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      modal->raise();
      modal->activateWindow();
    }
    heldPaths_ << paths;
    return;
  }
  // Read before RestoreFromTray hides the icon.
  const bool inTray = TrayIcon1->isVisible();
  // Hidden, minimized or in the tray all restore the full window; otherwise it only comes to the
  // front.
  if (inTray || isMinimized() || !isVisible())
    RestoreFromTray();
  else {
    raise();
    activateWindow();
  }
  // Back from the tray during a run: the output window comes to the front as well.
  if (inTray) emit trayRestored();
  if (!paths.isEmpty()) OpenPaths(paths);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
  // Only drags that carry URLs are taken; the same test runs while the drag moves.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
  // Every name first; the drop is over before the files are read.
  QStringList names;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) names << url.toLocalFile();
  e->acceptProposedAction();
  if (names.isEmpty()) return;
  // The names are copied into the call, so prompts such as the discard question come after the
  // drop has returned.
  QTimer::singleShot(0, this, [this, names] { OpenPaths(names); });
}

void MainWindow::wheelEvent(QWheelEvent* e) {
  // A wheel anywhere on the window scrolls the list, with both the angle and the pixel deltas
  // passed on.
  PaintBox1->WheelScroll(e->angleDelta().y(), e->pixelDelta().y());
  e->accept();
}

// ---- Other windows ----------------------------------------------------------------------------

void MainWindow::openHosted(HostedWindow window, bool hideMain) {
  // Each opens over the selected entry: nothing without one.
  if (hostedOpen_ || !openers_.count(window) || !session_.Files().SelectedItem()) return;
  // The window paints the layers and the effects with the session's decoder: no frame may be
  // painted by the player meanwhile.
  session_.Player().StopAndWait();
  // While set, a second window cannot open, and names from a later start are held rather than
  // opened.
  hostedOpen_ = true;
  // The editors hide the main window for their time; the effect dialog leaves it shown.
  if (hideMain) hide();
  openers_[window]();
  if (hideMain) show();
  hostedOpen_ = false;
  // The window may have changed the design, so the unsaved mark is brought up to date.
  RefreshModified();
  // Names a later start handed over while the window was open.
  if (!heldPaths_.isEmpty()) {
    // The held names are taken out before the deferred call, so names held later start a fresh
    // list. OpenPaths runs after this call has returned.
    const QStringList paths = std::exchange(heldPaths_, {});
    QTimer::singleShot(0, this, [this, paths] { OpenPaths(paths); });
  }
}

void MainWindow::openEditor(HostedWindow window) {
  // Once a close is accepted, the editor buttons and their menu items do nothing.
  if (!presenter_.EditorsOpen()) return;
  openHosted(window, true);
}

void MainWindow::ADD_TEXT_BUTTONClick() {
  openEditor(HostedWindow::TextEditor);
}

void MainWindow::ADD_IMAGE_BUTTONClick() {
  openEditor(HostedWindow::ImageEditor);
}

void MainWindow::ADD_SIGN_BUTTONClick() {
  openEditor(HostedWindow::ShapeEditor);
}

void MainWindow::EFFECT_BUTTONClick() {
  // Skips the closing check that the editors have, and keeps the main window shown.
  openHosted(HostedWindow::Effects, false);
}

void MainWindow::RUN_ButtonClick() {
  // Needs the Output opener and a non-empty list, but no selection.
  if (!openers_.count(HostedWindow::Output) || session_.Files().Empty()) return;
  openers_[HostedWindow::Output]();
  // The output window may change what counts as the design, so the mark is refreshed.
  RefreshModified();
}

void MainWindow::OptionClick() {
  option_form_->ExecCentred();
}

void MainWindow::AfterDoneClick(int index) {
  // Goes through the Options window's presenter, the same route as the Options window itself.
  option_form_->Presenter().SetAfterDone(index);
}

void MainWindow::CheckUpdateClick() {
  // A manual check, unlike the silent scheduled one.
  updates_->Controller().CheckNow(true);
}

void MainWindow::Button_nowClick() {
  // A manual request while the Options window shows; silent like the schedule otherwise.
  updates_->Controller().CheckNow(option_form_->isVisible());
}

void MainWindow::UpdaterStarted() {
  // Refreshed first so edits made since the last check are counted.
  RefreshModified();
  if (presenter_.Modified()) {
    // Only Save or Discard: no Cancel, because the close goes ahead either way. A failed or
    // cancelled save still closes.
    QMessageBox box(QMessageBox::Warning, tr("Warning"),
                    tr("The program closes for the update. The watermark design has changes that are "
                       "not saved.\nSave them first?"),
                    QMessageBox::Save | QMessageBox::Discard, this);
    box.setObjectName(QStringLiteral("SaveChangesBox"));
    box.setDefaultButton(QMessageBox::Save);
    if (box.exec() == QMessageBox::Save) SaveProjectClick();
  }
  // Makes closeEvent skip the close guard and the discard prompt.
  mustClose_ = true;
  close();
}

void MainWindow::AboutClick() {
  about_form_->ExecCentred();
}

QString MainWindow::ManualPath() {
  // The manual's start page in the program's manual folder.
  return ProgramPaths::ManualDir() + QStringLiteral("/index.html");
}

void MainWindow::HelpContentClick() {
  const QString manual = ManualPath();
  // A missing manual gets a tip with the path in native separators instead of a browser call.
  if (!QFileInfo(manual).isFile()) {
    ShowTips(tr("The manual cannot be found: %1").arg(QDir::toNativeSeparators(manual)));
    return;
  }
  DesktopActions::OpenUrl(QUrl::fromLocalFile(manual));
}

void MainWindow::SupportClick() {
  DesktopActions::OpenUrl(ProductLinks().SupportMailUrl());
}

void MainWindow::ProductInfoClick() {
  DesktopActions::OpenUrl(ProductLinks().HomePageUrl());
}

void MainWindow::LatestVersionClick() {
  // fromUserInput turns text without a scheme into a URL as well.
  DesktopActions::OpenUrl(QUrl::fromUserInput(UpdateSettings().LatestUrl()));
}

void MainWindow::OutputFolderClick() {
  // The latest output is shown in its folder while it still exists as a file; otherwise the
  // configured output folder opens.
  const QString latest = session_.Run().LatestOutput();
  if (!latest.isEmpty() && QFileInfo(latest).isFile()) {
    DesktopActions::ShowFileInFolder(latest);
    return;
  }
  DesktopActions::OpenFolder(SettingsStore().OutputDIR());
}

// ---- Tray -------------------------------------------------------------------------------------

void MainWindow::HideToTray() {
  // Without a system tray the window is minimized instead, so it stays reachable.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    TrayIcon1->show();
    hide();
  } else {
    showMinimized();
  }
}

void MainWindow::RestoreFromTray() {
  // The icon goes first. A minimized window needs showNormal, and a hidden one only needs show.
  TrayIcon1->hide();
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
  activateWindow();
}

void MainWindow::TrayIcon1MouseDown() {
  // A single click brings the window up and pops the tray menu at the cursor.
  raise();
  activateWindow();
  trayMenu_->popup(QCursor::pos());
}

void MainWindow::TrayIcon1DblClick() {
  // Also signals the restore, so the output window can come to the front as well.
  RestoreFromTray();
  emit trayRestored();
}

// ---- Project ----------------------------------------------------------------------------------

QByteArray MainWindow::designFingerprint() const {
  // What painting (the preview, an editor's frame) writes into the layers is not a change.
  return session_.DesignFingerprint();
}

void MainWindow::RefreshModified() {
  // Modified means the design differs from the baseline of the last start, open or save; the
  // presenter puts the mark in the title.
  presenter_.SetModified(designFingerprint() != savedDesign_);
}

bool MainWindow::OpenProject(const QString& path) {
  // A run paints the layers on the encoder's thread: the design stays as it is until the run
  // has ended (a later start may hand over a project while the output window is open).
  if (session_.Run().Running()) {
    ShowTips(tr("The watermark design cannot change while videos are being watermarked.\r%1")
                 .arg(QDir::toNativeSeparators(path)));
    return false;
  }
  QString error;
  QStringList warnings;
  // On failure the design, the baseline and the project path stay as they were.
  if (!session_.LoadProject(path, &error, &warnings)) {
    ShowTips(error);
    return false;
  }
  // The loaded design becomes the baseline, and the path is stored absolute for the title and for
  // Save.
  savedDesign_ = designFingerprint();
  presenter_.SetProject(QFileInfo(path).absoluteFilePath(), false);
  // Warnings appear only after a successful load, one per line.
  if (!warnings.isEmpty()) ShowTips(warnings.join(QLatin1Char('\r')));
  return true;
}

bool MainWindow::SaveProject(const QString& path) {
  QString error;
  // A failed save keeps the old baseline and path, so the changes still count as unsaved.
  if (!session_.SaveProject(path, &error)) {
    ShowTips(error);
    return false;
  }
  savedDesign_ = designFingerprint();
  presenter_.SetProject(QFileInfo(path).absoluteFilePath(), false);
  return true;
}

void MainWindow::OpenProjectClick() {
  // Asked before the file dialog, so a cancelled prompt opens nothing.
  if (!confirmDiscard()) return;
  QFileDialog dialog(this, tr("Open Project"));
  dialog.setObjectName(QStringLiteral("OpenProjectDialog"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({tr("Stampwise projects (*.stampwise *.swp)"), tr("All Files (*)")});
  // Starts in the current project's folder when there is one.
  if (!presenter_.ProjectPath().isEmpty())
    dialog.setDirectory(QFileInfo(presenter_.ProjectPath()).absolutePath());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  OpenProject(dialog.selectedFiles().constFirst());
}

void MainWindow::SaveProjectClick() {
  const QString path = presenter_.ProjectPath();
  // A project read from an old ".swp" file is saved under the new extension.
  if (path.isEmpty() || QFileInfo(path).suffix().toLower() != QLatin1String("stampwise")) {
    SaveProjectAsClick();
    return;
  }
  SaveProject(path);
}

void MainWindow::SaveProjectAsClick() {
  QFileDialog dialog(this, tr("Save Project"));
  dialog.setObjectName(QStringLiteral("SaveProjectDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({tr("Stampwise projects (*.stampwise)")});
  // A name typed without an extension gets ".stampwise".
  dialog.setDefaultSuffix(QStringLiteral("stampwise"));
  const QString path = presenter_.ProjectPath();
  // Proposes the current name with the new extension in the same folder: "a/b.v1.swp" becomes
  // "a/b.v1.stampwise".
  if (!path.isEmpty())
    dialog.selectFile(QFileInfo(path).absolutePath() + QLatin1Char('/') + QFileInfo(path).completeBaseName() +
                      QStringLiteral(".stampwise"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveProject(dialog.selectedFiles().constFirst());
}

bool MainWindow::confirmDiscard() {
  // The mark is refreshed first, so edits since the last check count.
  RefreshModified();
  if (!presenter_.Modified()) return true;
  const QString name = presenter_.ProjectPath().isEmpty()
                           ? tr("Untitled")
                           : QFileInfo(presenter_.ProjectPath()).completeBaseName();
  QMessageBox box(
      QMessageBox::Warning, tr("Warning"),
      tr("The watermark design \"%1\" has changes that are not saved.\nSave them first?").arg(name),
      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("SaveChangesBox"));
  box.setDefaultButton(QMessageBox::Save);
  switch (box.exec()) {
    case QMessageBox::Save:
      SaveProjectClick();
      // Proceeds only when the save really cleared the mark. A cancelled Save As or a failed save
      // returns false.
      return !presenter_.Modified();
    case QMessageBox::Discard:
      return true;
    default:
      // Cancel, or the box closed without a choice, keeps the changes and stops the caller.
      return false;
  }
}

// ---- Show and close ---------------------------------------------------------------------------

void MainWindow::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Centred on every show, including a restore from the tray.
  CentreOnScreen(this);
  if (firstShowDone_) return;
  firstShowDone_ = true;
  // Deferred until after the first show has finished. A first-show action replaces the scheduled
  // update check.
  QTimer::singleShot(0, this, [this] {
    if (firstShow_)
      firstShow_();
    else
      updates_->Controller().RunScheduledCheck();
  });
}

void MainWindow::closeEvent(QCloseEvent* e) {
  // Once a close has been accepted, later close events pass straight through.
  if (closing_) {
    e->accept();
    return;
  }
  // A forced close skips both checks. Otherwise the guard is asked first, and the discard prompt
  // runs only if the guard agrees.
  if (!mustClose_ && ((closeGuard_ && !closeGuard_()) || !confirmDiscard())) {
    e->ignore();
    return;
  }
  // From here on the presenter, the editors' shared state and the list know the program is
  // closing, and the tray icon goes.
  closing_ = true;
  presenter_.SetClosing();
  session_.SharedEditorState().AppClosing = true;
  PaintBox1->SetClosing(true);
  TrayIcon1->hide();
  e->accept();
}
