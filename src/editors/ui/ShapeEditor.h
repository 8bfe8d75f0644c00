#pragma once

// The shape editor as the program holds it: its presenter and window, made once and opened over
// the selected input as often as the user asks.
//
// The main window hangs it on ADD_SIGN_BUTTON with
//   form.SetWindowOpener(HostedWindow::ShapeEditor, [&] { editor.Open(entry.FileName, entry.Duration); });

#include "editors/ShapeEditorPresenter.h"

#include <memory>

class TADD_SIGN_FORM;
class QWidget;

class ShapeEditor {
 public:
  // state, edits and decoder are the session's and outlive the editor.
  ShapeEditor(EditorState& state, LayerEdits& edits, TFFDecoder& decoder, QWidget* parent);
  ~ShapeEditor();

  // Shows the window modally over the input (its file and duration); returns when it closes.
  // Does nothing while the program is closing.
  void Open(const QString& fileName, int64_t durationUs);

  ShapeEditorPresenter& Presenter() { return *presenter_; }
  TADD_SIGN_FORM* Window() const { return window_.get(); }

 private:
  std::unique_ptr<ShapeEditorPresenter> presenter_;
  std::unique_ptr<TADD_SIGN_FORM> window_;
};
