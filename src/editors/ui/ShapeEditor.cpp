/*
 * Makes the shape editor's presenter once and the window over it, then reopens that window modally
 * for each input the caller names.
 */
#include "editors/ui/ShapeEditor.h"

#include "app/ui/widgets/SkinnedDialog.h"
#include "editors/ui/TADD_SIGN_FORM.h"

ShapeEditor::ShapeEditor(EditorState& state, LayerEdits& edits, TFFDecoder& decoder, QWidget* parent)
    : presenter_(std::make_unique<ShapeEditorPresenter>(state, edits, decoder)),
      window_(std::make_unique<TADD_SIGN_FORM>(*presenter_, parent)) {}

ShapeEditor::~ShapeEditor() {
  // The window is destroyed first, because its destructor still calls the presenter to detach
  // itself.
  window_.reset();
}

void ShapeEditor::Open(const QString& fileName, int64_t durationUs) {
  if (presenter_->State().AppClosing) return;
  presenter_->SetInput(fileName, durationUs);
  window_->adjustSize();
  CentreOnScreen(window_.get());
  window_->exec();
}
