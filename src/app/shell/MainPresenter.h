#pragma once

// What the main window's controls show, decided without widgets. The presenter follows the file
// list's events (it is the list's view) and keeps the enabled and visible state of every button
// and menu item the list drives; the window applies the state it is given. A control whose window
// does not exist in this build (TMainFeatures) stays disabled whatever the list says.
// It also composes the window title from the open project and its unsaved-changes mark.
// Main thread only.

#include <QString>

#include "filelist/FileList.h"

struct TControlState {
  bool Enabled = false;
  bool Visible = true;
  bool operator==(const TControlState&) const = default;
};

// The secondary windows and panels that exist; their controls stay disabled until they do.
struct TMainFeatures {
  bool Preview = false;      // the player panel (play, pause, stop, display)
  bool TextEditor = false;   // ADD_TEXT_BUTTON, "Add Text"
  bool ImageEditor = false;  // ADD_IMAGE_BUTTON, "Add Image"
  bool ShapeEditor = false;  // ADD_SIGN_BUTTON, "Add Shape"
  bool Effects = false;      // EFFECT_BUTTON
  bool Output = false;       // RUN_Button, "Start Watermarking", "Convert to..."
  bool operator==(const TMainFeatures&) const = default;
};

// The controls the list drives. The menu items follow their buttons: "Remove" DELETE_Button,
// "Clear" clear_button, "Start Watermarking" RUN_Button, "Add Text"/"Add Image"/"Add Shape" the
// three editor buttons; "File Information" has its own state.
struct TMainState {
  TControlState ADD_Button{true, true};
  TControlState DELETE_Button;
  TControlState clear_button;
  TControlState Play_Button;
  TControlState Pause_Button{false, false};
  TControlState Stop_Button;
  TControlState Display{false, false};
  TControlState ADD_TEXT_BUTTON;
  TControlState ADD_IMAGE_BUTTON;
  TControlState ADD_SIGN_BUTTON;
  TControlState EFFECT_BUTTON;
  TControlState RUN_Button;
  bool FileInformation = false;
  bool operator==(const TMainState&) const = default;
};

// The list's context menu: which items are enabled.
struct TListMenuState {
  bool Preview = false;
  bool AddText = false;
  bool AddImage = false;
  bool AddShape = false;
  bool ConvertTo = false;
  bool operator==(const TListMenuState&) const = default;
};

class TMainView {
 public:
  virtual ~TMainView() = default;
  // The state to show (already limited to the windows that exist).
  virtual void ApplyState(const TMainState& /*state*/) {}
  virtual void SetTitle(const QString& /*title*/) {}
  // The list changed: bring its rows in step and repaint.
  virtual void FileListChanged() {}
  // A message box titled "Tips".
  virtual void ShowTips(const QString& /*text*/) {}
  virtual void Beep() {}
};

class MainPresenter : public TFileListView {
 public:
  explicit MainPresenter(TMainView& view, TMainFeatures features = {});

  // Shows the state at start (only the add button enabled).
  void Show() { apply(); }
  void SetFeatures(const TMainFeatures& features);
  const TMainFeatures& Features() const { return features_; }
  // The state by the list's rules alone, and as shown (limited by the features).
  const TMainState& State() const { return state_; }
  TMainState Effective() const;
  TListMenuState ListMenu() const;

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

  // TFileListView
  void FileListChanged() override;
  void ShowTips(const QString& text) override;
  void EntriesAvailable() override;
  void SelectionChanged(int index) override;
  void ListEmptied(bool byClear) override;
  void Beep() override;

 private:
  void apply();
  void entryControls(bool on);

  TMainView& view_;
  TMainFeatures features_;
  TMainState state_;
  TMainState shown_;
  bool shownOnce_ = false;
  bool closing_ = false;
  QString projectPath_;
  bool modified_ = false;
};

// "Stampwise" alone while there is no project and nothing changed; otherwise the project's name
// (the file name without its extension, "Untitled" before the first save), a "*" while it has
// unsaved changes, " - Stampwise".
QString MainWindowTitle(const QString& projectPath, bool modified);
