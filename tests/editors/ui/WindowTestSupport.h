#pragma once

// The text editor's real window over the generated test clip, for tests that drive it by mouse
// and keys under the offscreen platform.

#include "editors/EditorState.h"
#include "editors/LayerEdits.h"
#include "editors/ui/EditorControls.h"
#include "editors/ui/ImageEditor.h"
#include "editors/ui/ShapeEditor.h"
#include "editors/ui/TextEditor.h"
#include "editors/ui/TextEditorWindow.h"
#include "layers/ProjectFile.h"
#include "media/FFDecoder.h"
#include "support/TestSupport.h"

#include <QApplication>

class FrameDisplay;
class ImageEditorWindow;
class ImageLibraryWindow;
class TADD_SIGN_FORM;

#include <functional>
#include <memory>

// A QApplication for the test process (before anything makes a QCoreApplication).
void EnsureWidgetApp();

// Widget point of a frame pixel on a display.
QPoint DisplayPointOf(const FrameDisplay* display, QPointF frame);

// Runs `answer` on the next modal dialog that opens (polled every 10 ms), at most timeoutMs later.
void WhenModalOpens(const std::function<void(QWidget* dialog)>& answer, int timeoutMs = 10000);
// The same for the next modal window that `wanted` accepts (a nested dialog over another).
void WhenModalOpens(const std::function<void(QWidget* dialog)>& answer,
                    const std::function<bool(QWidget*)>& wanted, int timeoutMs = 10000);
template <class T>
void WhenDialogOpens(const std::function<void(T*)>& answer, int timeoutMs = 10000) {
  WhenModalOpens([answer](QWidget* w) { answer(qobject_cast<T*>(w)); },
                 [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; }, timeoutMs);
}

// Shows an editor window (activation opens its input) and switches to the seconds scale.
void ShowEditorWindow(QWidget* window, EditorControls* c, EditorState& state, bool secondsScale);
// The frame `stampwise-cli render` draws of the project over the clip at a time, as RGB32.
QImage RenderWithCli(const QString& project, const QString& clip, double seconds, const QString& out);
// A left-button drag by the mouse: press, two moves, release.
void DragMouse(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {});

struct WindowRig {
  TestDir dir;
  Project project;
  EditorState state;
  std::unique_ptr<LayerEdits> edits;
  TFFDecoder decoder;
  std::unique_ptr<TextEditor> editor;
  TextEditorWindow* window = nullptr;
  EditorControls* c = nullptr;

  WindowRig();
  ~WindowRig();
  // Shows the window (activation opens the clip) and switches to the seconds scale.
  void Show(bool secondsScale = true);
  TextEditorPresenter& Presenter() { return editor->Presenter(); }
  // Widget point of a frame pixel on the display.
  QPoint DisplayPoint(QPointF frame) const;
  QByteArray ProjectBytes();
  QString SaveProjectFile();
};

// The picture editor's real windows (editor and library) over the generated test clip. The
// library's categories live in a program folder of the rig's own (root), unless the rig is made
// on the build's own collection.
struct ImageWindowRig {
  TestDir root;  // the program folder: Example/<category>/
  TestDir dir;   // Setup.ini, pictures chosen from elsewhere, projects
  Project project;
  EditorState state;
  std::unique_ptr<LayerEdits> edits;
  TFFDecoder decoder;
  std::unique_ptr<ImageEditor> editor;
  ImageEditorWindow* window = nullptr;
  ImageLibraryWindow* library = nullptr;
  EditorControls* c = nullptr;

  explicit ImageWindowRig(bool buildCollection = false);
  ~ImageWindowRig();
  // Category folder k of the program folder (made), ending in "/".
  QString Category(int k) const;
  // Shows the window (activation opens the clip) and switches to the seconds scale.
  void Show(bool secondsScale = true);
  ImageEditorPresenter& Presenter() { return editor->Presenter(); }
  QPoint DisplayPoint(QPointF frame) const;
  QString SaveProjectFile();
};

// The shape editor's real window over the generated test clip.
struct ShapeWindowRig {
  TestDir dir;
  Project project;
  EditorState state;
  std::unique_ptr<LayerEdits> edits;
  TFFDecoder decoder;
  std::unique_ptr<ShapeEditor> editor;
  TADD_SIGN_FORM* window = nullptr;
  EditorControls* c = nullptr;

  ShapeWindowRig();
  ~ShapeWindowRig();
  // Shows the window (activation opens the clip) and switches to the seconds scale.
  void Show(bool secondsScale = true);
  ShapeEditorPresenter& Presenter() { return editor->Presenter(); }
  QPoint DisplayPoint(QPointF frame) const;
  // A click of a button on the display at a frame pixel, the pointer moved there first.
  void ClickFrame(QPointF frame, Qt::MouseButton button = Qt::LeftButton);
  QString SaveProjectFile();
};
