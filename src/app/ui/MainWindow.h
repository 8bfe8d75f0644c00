#pragma once

// The main window: the file list, the preview area, the editor, effect and run buttons, the
// menus, the tray icon and the bottom buttons. It drives the one AppSession of the process and
// holds wiring only: what its controls show is MainPresenter's, what the list shows is
// FileListModel's, and adding files runs through FileListAdder off the main thread.
//
// Windows built elsewhere hang on it: the preview panel goes into the preview area
// (SetPreviewPanel) and every other window is opened through SetWindowOpener; until a window is
// there its buttons and menu items stay disabled. The preview player is stopped (waiting) before
// an editor or the effect dialog opens, and the main window hides while an editor is open. The update check
// is its own: the window owns the UpdateWindows and wires Help > "Check Update", the Options window's
// Button_now and the first show to its controller.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

#include "app/shell/MainPresenter.h"
#include "prefs/UpdateController.h"

class AppSession;
class FileListAdder;
class FileListBox;
class FileListModel;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class TABOUT_Form;
class TGlyphButton;
class TINFO_form;
class Toption_form;
class UpdateWindows;

// The windows other parts of the program provide.
enum class HostedWindow {
  TextEditor,   // ADD_TEXT_BUTTON, Edit > "Add Text", the list's "Add Text"
  ImageEditor,  // ADD_IMAGE_BUTTON
  ShapeEditor,  // ADD_SIGN_BUTTON
  Effects,      // EFFECT_BUTTON
  Output,       // RUN_Button, File > "Start Watermarking", the list's "Convert to..."
  Preview,      // the list's "Preview" (the play button's action)
};

class MainWindow : public QMainWindow, private MainView {
  Q_OBJECT
 public:
  // The session must outlive the window. updates: how the update check reaches its server (tests
  // connect directly to their own).
  explicit MainWindow(AppSession& session, UpdateOptions updates = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  AppSession& Session() { return session_; }
  MainPresenter& Presenter() { return presenter_; }
  FileListAdder& Adder() { return *adder_; }
  FileListBox* FileList() const { return PaintBox1; }
  FileListModel* ListModel() const { return model_; }
  Toption_form* Options() const { return option_form_; }
  TABOUT_Form* About() const { return about_form_; }
  TINFO_form* VideoInfo() const { return info_form_; }
  UpdateWindows* Updates() const { return updates_; }
  QSystemTrayIcon* TrayIcon() const { return TrayIcon1; }
  QMenu* TrayMenu() const { return trayMenu_; }
  QAction* MenuAction(const char* objectName) const;

  // ---- Where other windows hang on ----------------------------------------------------------
  // The player panel, placed in the preview area (the window takes it over).
  void SetPreviewPanel(QWidget* panel);
  QWidget* PreviewArea() const { return previewArea_; }
  // What opens a window; an empty function takes it away again.
  void SetWindowOpener(HostedWindow window, std::function<void()> open);
  // What the first show runs once, after pending events: the update schedule unless another
  // action is set here (the start-up measurement).
  void SetFirstShowAction(std::function<void()> action);
  // Asked before the window closes (a run in progress); false keeps it open.
  void SetCloseGuard(std::function<bool()> guard);

  // ---- What the program does ----------------------------------------------------------------
  // Names from the command line, a later start or a drop: project files open, folders add their
  // videos, every other name is added as a file.
  void OpenPaths(const QStringList& paths);
  // A later start: back from the tray or a minimised state, to the front, then OpenPaths. While an
  // editor or the effect dialog is open, that window comes to the front instead and the names are
  // opened once it closes.
  void ActivateFromAnotherStart(const QStringList& paths);
  bool OpenProject(const QString& path);
  bool SaveProject(const QString& path);
  // Compares the design with the one last opened or saved and updates the title's mark.
  void RefreshModified();
  // Minimises to the tray (the output window's "back"); without a tray the window minimises.
  void HideToTray();
  void RestoreFromTray();
  // Where Help Content opens the manual.
  static QString ManualPath();

  // ---- Handlers, named after their controls -------------------------------------------------
  void ADD_ButtonClick();
  void AddFolderClick();
  void DELETE_ButtonClick();
  void clear_buttonClick();
  void FileInformationClick();
  void RUN_ButtonClick();
  void ADD_TEXT_BUTTONClick();
  void ADD_IMAGE_BUTTONClick();
  void ADD_SIGN_BUTTONClick();
  void EFFECT_BUTTONClick();
  void OpenProjectClick();
  void SaveProjectClick();
  void SaveProjectAsClick();
  void OptionClick();
  void AfterDoneClick(int index);
  void HelpContentClick();
  void SupportClick();
  void ProductInfoClick();
  void CheckUpdateClick();
  void AboutClick();
  void OutputFolderClick();
  void LatestVersionClick();
  void TrayIcon1MouseDown();
  void TrayIcon1DblClick();
  void Button_nowClick();
  // The updater has taken over: the program ends (unsaved changes may still be saved first).
  void UpdaterStarted();

  // The controls, for wiring and tests.
  TGlyphButton* ADD_Button = nullptr;
  TGlyphButton* DELETE_Button = nullptr;
  TGlyphButton* clear_button = nullptr;
  FileListBox* PaintBox1 = nullptr;
  TGlyphButton* ADD_TEXT_BUTTON = nullptr;
  TGlyphButton* ADD_IMAGE_BUTTON = nullptr;
  TGlyphButton* ADD_SIGN_BUTTON = nullptr;
  TGlyphButton* EFFECT_BUTTON = nullptr;
  TGlyphButton* RUN_Button = nullptr;
  TGlyphButton* output_button = nullptr;
  TGlyphButton* latest_button = nullptr;
  TGlyphButton* option_button = nullptr;
  QSystemTrayIcon* TrayIcon1 = nullptr;

 signals:
  // The tray's double click or "Open Window": the output window comes to the front.
  void trayRestored();
  // The state the presenter decided, for panels that show part of it (the player buttons).
  void stateApplied(const MainState& state);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // MainView
  void ApplyState(const MainState& state) override;
  void SetTitle(const QString& title) override;
  void FileListChanged() override;
  void ShowTips(const QString& text) override;
  void Beep() override;

  void buildControls();
  void buildMenus();
  void buildTray();
  void updateFeatures();
  void updateStatus();
  // Stops the preview and shows a hosted window (modal); the main window hides meanwhile when
  // hideMain is set. The unsaved mark is brought up to date afterwards.
  void openHosted(HostedWindow window, bool hideMain);
  void openEditor(HostedWindow window);
  void showListMenu(int row, const QPoint& globalPos);
  bool confirmDiscard();
  QByteArray designFingerprint() const;

  AppSession& session_;
  MainPresenter presenter_;
  FileListModel* model_ = nullptr;
  std::unique_ptr<FileListAdder> adder_;
  QWidget* previewArea_ = nullptr;
  QPointer<QWidget> previewPanel_;
  QLabel* status_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  QActionGroup* afterDoneGroup_ = nullptr;
  Toption_form* option_form_ = nullptr;
  TABOUT_Form* about_form_ = nullptr;
  TINFO_form* info_form_ = nullptr;
  UpdateWindows* updates_ = nullptr;
  std::map<HostedWindow, std::function<void()>> openers_;
  std::function<void()> firstShow_;
  std::function<bool()> closeGuard_;
  bool firstShowDone_ = false;
  bool closing_ = false;
  bool mustClose_ = false;   // the close asks nothing more (the updater took over)
  bool hostedOpen_ = false;  // an editor or the effect dialog is open
  QStringList heldPaths_;    // handed over by a later start while it was
  QByteArray savedDesign_;
};
