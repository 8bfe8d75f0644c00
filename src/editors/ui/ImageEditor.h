#pragma once

// The picture editor as the program holds it: its presenter and window, and the image library's
// presenter and window, made once and opened over the selected input as often as the user asks.
// The chooser starts from the `logo` setting when the editor is made.
//
// The main window hangs it on ADD_IMAGE_BUTTON with
//   form.SetWindowOpener(HostedWindow::ImageEditor, [&] { editor.Open(entry.FileName, entry.Duration); });

#include "editors/ImageEditorPresenter.h"
#include "editors/ImageLibraryPresenter.h"

#include <memory>

class ImageEditorWindow;
class ImageLibraryWindow;
class QWidget;

class ImageEditor {
 public:
  // state, edits and decoder are the session's and outlive the editor. settingsPath: the
  // Setup.ini to use (empty: the program's own).
  ImageEditor(EditorState& state, LayerEdits& edits, TFFDecoder& decoder, QWidget* parent,
              const QString& settingsPath = {});
  ~ImageEditor();

  // Shows the window modally over the input (its file and duration); returns when it closes.
  // Does nothing while the program is closing.
  void Open(const QString& fileName, int64_t durationUs);

  ImageEditorPresenter& Presenter() { return *presenter_; }
  ImageLibraryPresenter& Library() { return *library_; }
  ImageEditorWindow* Window() const { return window_.get(); }
  ImageLibraryWindow* LibraryWindow() const { return libraryWindow_.get(); }

 private:
  std::unique_ptr<ImageEditorPresenter> presenter_;
  std::unique_ptr<ImageLibraryPresenter> library_;
  std::unique_ptr<ImageEditorWindow> window_;
  std::unique_ptr<ImageLibraryWindow> libraryWindow_;
};
