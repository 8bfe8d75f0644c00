#pragma once

// The text editor as the program holds it: its presenter, window and style dialog are made
// once and opened over the selected input as often as the user asks, so the style dialog
// keeps its values between openings.

#include "editors/TextEditorPresenter.h"

#include <memory>

class TextEditorWindow;
class QWidget;

class TextEditor {
 public:
  // state, edits and decoder are the session's and outlive the editor. settingsPath: the
  // Setup.ini to use (empty: the program's own).
  TextEditor(EditorState& state, LayerEdits& edits, TFFDecoder& decoder, QWidget* parent,
             const QString& settingsPath = {});
  ~TextEditor();

  // Shows the window modally over the input (its file and duration); returns when it closes.
  // Does nothing while the program is closing.
  void Open(const QString& fileName, int64_t durationUs);

  TextEditorPresenter& Presenter() { return *presenter_; }
  TextEditorWindow* Window() const { return window_.get(); }

 private:
  std::unique_ptr<TextEditorPresenter> presenter_;
  std::unique_ptr<TextEditorWindow> window_;
};
