#include "app/ui/EditorWindows.h"

#include "app/session/AppSession.h"
#include "app/ui/MainWindow.h"
#include "editors/ui/ImageEditor.h"
#include "editors/ui/ShapeEditor.h"
#include "editors/ui/TextEditor.h"
#include "effects/ui/EffectDialog.h"

namespace {

// Runs open over the selected entry's file and duration; nothing without a selection. The name
// is copied: the list may grow while the window is open.
template <class Open>
void OverSelected(AppSession& session, Open open) {
  const TList_item* item = session.Files().SelectedItem();
  if (!item) return;
  const QString file = item->FullPath;
  open(file, item->Duration);
}

}  // namespace

EditorWindows::EditorWindows(MainWindow& form, AppSession& session, const QString& settingsPath)
    : QObject(&form), session_(session) {
  // Made in the order of the process start: text editor (and its style dialog), picture editor,
  // image library, shape editor, effect dialog.
  EditorState& state = session.SharedEditorState();
  LayerEdits& edits = session.Edits();
  TFFDecoder& decoder = session.Decoder();
  text_ = std::make_unique<TextEditor>(state, edits, decoder, &form, settingsPath);
  image_ = std::make_unique<ImageEditor>(state, edits, decoder, &form, settingsPath);
  shape_ = std::make_unique<ShapeEditor>(state, edits, decoder, &form);
  effects_ = std::make_unique<EffectDialog>(decoder, &form);

  form.SetWindowOpener(HostedWindow::TextEditor, [this] {
    OverSelected(session_, [this](const QString& f, int64_t d) { text_->Open(f, d); });
  });
  form.SetWindowOpener(HostedWindow::ImageEditor, [this] {
    OverSelected(session_, [this](const QString& f, int64_t d) { image_->Open(f, d); });
  });
  form.SetWindowOpener(HostedWindow::ShapeEditor, [this] {
    OverSelected(session_, [this](const QString& f, int64_t d) { shape_->Open(f, d); });
  });
  form.SetWindowOpener(HostedWindow::Effects, [this] {
    OverSelected(session_, [this](const QString& f, int64_t d) { effects_->Open(f, d); });
  });
}

EditorWindows::~EditorWindows() {
  // The windows are the form's children: they go here, before the form deletes its children.
  effects_.reset();
  shape_.reset();
  image_.reset();
  text_.reset();
}
