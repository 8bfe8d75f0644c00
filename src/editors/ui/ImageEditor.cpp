/*
 * Builds the picture editor's two presenters and two windows once, with the editor window given a
 * callback that shows the library window, and then shows the editor modally over each input it is
 * opened on. Teardown removes the library window before its parent window.
 */
#include "editors/ui/ImageEditor.h"

#include "editors/ui/ImageEditorWindow.h"
#include "editors/ui/ImageLibraryWindow.h"

ImageEditor::ImageEditor(EditorState& state, LayerEdits& edits, TFFDecoder& decoder, QWidget* parent,
                         const QString& settingsPath)
    : presenter_(std::make_unique<ImageEditorPresenter>(state, edits, decoder, settingsPath)),
      library_(std::make_unique<ImageLibraryPresenter>(state)) {
  // The lambda reads libraryWindow_ only when it runs, so the editor window can be made before the
  // library window exists.
  window_ = std::make_unique<ImageEditorWindow>(
      *presenter_, [this] { libraryWindow_->ExecCentred(); }, parent);
  libraryWindow_ = std::make_unique<ImageLibraryWindow>(*library_, window_.get());
  presenter_->FormCreate();
}

ImageEditor::~ImageEditor() {
  // The library window is a child of the editor window: it goes first.
  libraryWindow_.reset();
  window_.reset();
}

void ImageEditor::Open(const QString& fileName, int64_t durationUs) {
  if (presenter_->State().AppClosing) return;
  presenter_->SetInput(fileName, durationUs);
  window_->adjustSize();
  CentreOnScreen(window_.get());
  window_->exec();
}
