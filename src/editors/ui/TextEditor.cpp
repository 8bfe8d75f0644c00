/*
 * Owns the text editor's presenter and window for the program's life and shows the window modally,
 * centred on its screen, over each input the caller names.
 */
#include "editors/ui/TextEditor.h"

#include "editors/ui/TextEditorWindow.h"

#include <QGuiApplication>
#include <QScreen>

TextEditor::TextEditor(EditorState& state, LayerEdits& edits, TFFDecoder& decoder, QWidget* parent,
                       const QString& settingsPath)
    : presenter_(std::make_unique<TextEditorPresenter>(state, edits, decoder, settingsPath)),
      window_(std::make_unique<TextEditorWindow>(*presenter_, parent)) {}

TextEditor::~TextEditor() {
  // The window goes first, because its destructor still calls the presenter.
  window_.reset();
}

void TextEditor::Open(const QString& fileName, int64_t durationUs) {
  if (presenter_->State().AppClosing) return;
  presenter_->SetInput(fileName, durationUs);
  window_->adjustSize();
  // Centred on the screen.
  if (QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen()) {
    const QRect s = screen->availableGeometry();
    window_->move(s.left() + s.width() / 2 - window_->width() / 2,
                  s.top() + s.height() / 2 - window_->height() / 2);
  }
  window_->exec();
}
