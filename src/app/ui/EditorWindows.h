#pragma once

// The windows that change the design, hung on the main window: the text editor (with its style
// dialog), the picture editor (with the image library), the shape editor and the effect dialog.
// Each is made once and opened over the selected entry of the file list by ADD_TEXT_BUTTON,
// ADD_IMAGE_BUTTON, ADD_SIGN_BUTTON and EFFECT_BUTTON (and their menu items); without a selected
// entry they do nothing. The editors share the session's editor state and change the layers
// through its undo history; they and the dialog borrow the session's decoder (the main window
// stops the preview player first).
// Made once after the main window and never deleted before it: the windows are the main window's
// children and go with it, and its openers call into this object.

#include <QObject>
#include <QString>

#include <memory>

class AppSession;
class EffectDialog;
class ImageEditor;
class ShapeEditor;
class MainWindow;
class TextEditor;

class EditorWindows : public QObject {
  Q_OBJECT
 public:
  // form and session must outlive this object (the form is its parent). settingsPath: the
  // Setup.ini the text and picture editors use (empty: the program's own).
  EditorWindows(MainWindow& form, AppSession& session, const QString& settingsPath = {});
  ~EditorWindows() override;

  TextEditor& Text() { return *text_; }
  ImageEditor& Image() { return *image_; }
  ShapeEditor& Shape() { return *shape_; }
  EffectDialog& Effects() { return *effects_; }

 private:
  AppSession& session_;
  std::unique_ptr<TextEditor> text_;
  std::unique_ptr<ImageEditor> image_;
  std::unique_ptr<ShapeEditor> shape_;
  std::unique_ptr<EffectDialog> effects_;
};
