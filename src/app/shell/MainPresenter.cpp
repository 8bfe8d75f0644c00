/*
 * Keeps the main window's requested control state in state_, updated by the file list's events. It
 * derives what is shown by masking that state with the available features in Effective. apply
 * pushes the result to the view only when it differs from what was last shown. The title is
 * rebuilt from the project path and the modified flag whenever either changes.
 */
#include "app/shell/MainPresenter.h"

#include <QCoreApplication>
#include <QFileInfo>

MainPresenter::MainPresenter(MainView& view, MainFeatures features) : view_(view), features_(features) {}

void MainPresenter::SetFeatures(const MainFeatures& features) {
  // apply runs again because a change in features can change the shown state even when state_ has
  // not changed.
  features_ = features;
  apply();
}

MainState MainPresenter::Effective() const {
  MainState s = state_;
  // The gate can only disable a control: a feature that exists leaves the control as state_ has
  // it.
  auto gate = [](ControlState& c, bool exists) {
    if (!exists) c.Enabled = false;
  };
  gate(s.Play_Button, features_.Preview);
  gate(s.Pause_Button, features_.Preview);
  gate(s.Stop_Button, features_.Preview);
  // Without preview the display is hidden as well as the buttons being disabled.
  if (!features_.Preview) s.Display.Visible = false;
  gate(s.ADD_TEXT_BUTTON, features_.TextEditor);
  gate(s.ADD_IMAGE_BUTTON, features_.ImageEditor);
  gate(s.ADD_SIGN_BUTTON, features_.ShapeEditor);
  gate(s.EFFECT_BUTTON, features_.Effects);
  gate(s.RUN_Button, features_.Output);
  return s;
}

ListMenuState MainPresenter::ListMenu() const {
  const MainState s = Effective();
  ListMenuState m;
  // The menu's Preview entry needs both the feature and a visible play button.
  m.Preview = features_.Preview && s.Play_Button.Visible;
  m.AddText = s.ADD_TEXT_BUTTON.Enabled;
  m.AddImage = s.ADD_IMAGE_BUTTON.Enabled;
  m.AddShape = s.ADD_SIGN_BUTTON.Enabled;
  m.ConvertTo = s.RUN_Button.Enabled;
  return m;
}

void MainPresenter::SetClosing() {
  // The closing flag only silences FileListChanged; the other events still update the state.
  closing_ = true;
}

void MainPresenter::SetProject(const QString& path, bool modified) {
  projectPath_ = path;
  modified_ = modified;
  view_.SetTitle(Title());
}

void MainPresenter::SetModified(bool modified) {
  // An unchanged flag sends no new title to the view.
  if (modified == modified_) return;
  modified_ = modified;
  view_.SetTitle(Title());
}

QString MainPresenter::Title() const {
  return MainWindowTitle(projectPath_, modified_);
}

void MainPresenter::apply() {
  const MainState shown = Effective();
  // The first call always reaches the view; after that, an identical shown state is skipped.
  if (shownOnce_ && shown == shown_) return;
  shown_ = shown;
  shownOnce_ = true;
  view_.ApplyState(shown);
}

void MainPresenter::FileListChanged() {
  if (closing_) return;
  view_.FileListChanged();
}

void MainPresenter::ShowTips(const QString& text) {
  view_.ShowTips(text);
}

void MainPresenter::Beep() {
  view_.Beep();
}

void MainPresenter::entryControls(bool on) {
  state_.ADD_TEXT_BUTTON.Enabled = on;
  state_.ADD_IMAGE_BUTTON.Enabled = on;
  state_.ADD_SIGN_BUTTON.Enabled = on;
  state_.EFFECT_BUTTON.Enabled = on;
}

void MainPresenter::EntriesAvailable() {
  // Adding left a selected entry.
  state_.DELETE_Button.Enabled = true;
  state_.FileInformation = true;
  state_.clear_button.Enabled = true;
  state_.Play_Button = {true, true};
  state_.Pause_Button.Visible = false;
  state_.Stop_Button.Enabled = false;
  entryControls(true);
  state_.RUN_Button.Enabled = true;
  apply();
}

void MainPresenter::SelectionChanged(int /*index*/) {
  state_.DELETE_Button.Enabled = true;
  state_.Play_Button = {true, true};
  state_.Pause_Button.Visible = false;
  state_.Stop_Button.Enabled = false;
  // Choosing another entry hides the display, matching the player being stopped.
  state_.Display.Visible = false;
  entryControls(true);
  apply();
}

void MainPresenter::ListEmptied(bool byClear) {
  state_.clear_button.Enabled = false;
  state_.RUN_Button.Enabled = false;
  state_.FileInformation = false;
  state_.DELETE_Button.Enabled = false;
  state_.Display.Visible = false;
  state_.Play_Button.Visible = true;
  // Clearing leaves the play button enabled (it does nothing without a selection); removing the
  // last entry disables it.
  if (!byClear) state_.Play_Button.Enabled = false;
  state_.Pause_Button.Visible = false;
  state_.Stop_Button.Enabled = false;
  entryControls(false);
  apply();
}

QString MainWindowTitle(const QString& projectPath, bool modified) {
  const QString app = QStringLiteral("Stampwise");
  // With an empty path and no changes the title is just "Stampwise". With an empty path and
  // changes it is "Untitled* - Stampwise". A path "/a/clip.v2.swp" that is not modified gives
  // "clip.v2 - Stampwise", since completeBaseName drops only the last suffix.
  if (projectPath.isEmpty() && !modified) return app;
  const QString name = projectPath.isEmpty() ? QCoreApplication::translate("MainPresenter", "Untitled")
                                             : QFileInfo(projectPath).completeBaseName();
  return name + (modified ? QStringLiteral("*") : QString()) + QStringLiteral(" - ") + app;
}
