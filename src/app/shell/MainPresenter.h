#pragma once

// What the main window's controls show, decided without widgets. The presenter follows the file
// list's events (it is the list's view) and keeps the enabled and visible state of every button
// and menu item the list drives; the window applies the state it is given. A control whose window
// does not exist in this build (MainFeatures) stays disabled whatever the list says.
// It also composes the window title from the open project and its unsaved-changes mark.
// Main thread only.

#include <QString>

#include "filelist/FileList.h"

struct ControlState {
  bool Enabled = false;
  bool Visible = true;
  bool operator==(const ControlState&) const = default;
};

// The secondary windows and panels that exist; their controls stay disabled until they do.
struct MainFeatures {
  bool Preview = false;      // the player panel (play, pause, stop, display)
  bool TextEditor = false;   // ADD_TEXT_BUTTON, "Add Text"
  bool ImageEditor = false;  // ADD_IMAGE_BUTTON, "Add Image"
  bool ShapeEditor = false;  // ADD_SIGN_BUTTON, "Add Shape"
  bool Effects = false;      // EFFECT_BUTTON
  bool Output = false;       // RUN_Button, "Start Watermarking", "Convert to..."
  bool operator==(const MainFeatures&) const = default;
};

// The controls the list drives. The menu items follow their buttons: "Remove" DELETE_Button,
// "Clear" clear_button, "Start Watermarking" RUN_Button, "Add Text"/"Add Image"/"Add Shape" the
// three editor buttons; "File Information" has its own state.
struct MainState {
  ControlState ADD_Button{true, true};
  ControlState DELETE_Button;
  ControlState clear_button;
  ControlState Play_Button;
  ControlState Pause_Button{false, false};
  ControlState Stop_Button;
  ControlState Display{false, false};
  ControlState ADD_TEXT_BUTTON;
  ControlState ADD_IMAGE_BUTTON;
  ControlState ADD_SIGN_BUTTON;
  ControlState EFFECT_BUTTON;
  ControlState RUN_Button;
  bool FileInformation = false;
  bool operator==(const MainState&) const = default;
};

// The list's context menu: which items are enabled.
struct ListMenuState {
  bool Preview = false;
  bool AddText = false;
  bool AddImage = false;
  bool AddShape = false;
  bool ConvertTo = false;
  bool operator==(const ListMenuState&) const = default;
};

class MainView {
 public:
  virtual ~MainView() = default;
  // The state to show (already limited to the windows that exist).
  virtual void ApplyState(const MainState& /*state*/) {}
  virtual void SetTitle(const QString& /*title*/) {}
  // The list changed: bring its rows in step and repaint.
  virtual void FileListChanged() {}
  // A message box titled "Tips".
  virtual void ShowTips(const QString& /*text*/) {}
  virtual void Beep() {}
};

class MainPresenter : public FileListView {
 public:
  explicit MainPresenter(MainView& view, MainFeatures features = {});

  // Shows the state at start (only the add button enabled).
  void Show() { apply(); }
  void SetFeatures(const MainFeatures& features);
  const MainFeatures& Features() const { return features_; }
  // The state by the list's rules alone, and as shown (limited by the features).
  const MainState& State() const { return state_; }
  MainState Effective() const;
  ListMenuState ListMenu() const;

  // The close request has been accepted: the list no longer paints and the editor buttons do
  // nothing from now on.
  void SetClosing();
  bool Closing() const { return closing_; }
  // Whether an editor button may open its editor now.
  bool EditorsOpen() const { return !closing_; }

  // The design's file (empty: none yet) and whether it has changes not saved there.
  void SetProject(const QString& path, bool modified);
  void SetModified(bool modified);
  QString ProjectPath() const { return projectPath_; }
  bool Modified() const { return modified_; }
  QString Title() const;

  // FileListView
  void FileListChanged() override;
  void ShowTips(const QString& text) override;
  void EntriesAvailable() override;
  void SelectionChanged(int index) override;
  void ListEmptied(bool byClear) override;
  void Beep() override;

 private:
  void apply();
  void entryControls(bool on);

  MainView& view_;
  MainFeatures features_;
  MainState state_;
  MainState shown_;
  bool shownOnce_ = false;
  bool closing_ = false;
  QString projectPath_;
  bool modified_ = false;
};

// "Stampwise" alone while there is no project and nothing changed; otherwise the project's name
// (the file name without its extension, "Untitled" before the first save), a "*" while it has
// unsaved changes, " - Stampwise".
QString MainWindowTitle(const QString& projectPath, bool modified);
