#pragma once

// The picture editor's presenter on the generated test clip with a recording view, and the
// pictures its tests and the image library's use, all written by our own code.

#include "editors/EditorTestSupport.h"
#include "editors/ImageEditorPresenter.h"
#include "editors/ImageLibraryPresenter.h"

#include <QColor>
#include <QImage>

class TImageLayer;

// A PNG of size filled with colour (its alpha kept), with a black 1 px border so that fitting
// and scaling show; returns path.
QString WritePicture(const QString& path, QSize size, QColor colour, const char* format = "PNG");
// An animated GIF of solid frames with these delays (hundredths of a second); returns path.
QString WriteAnimation(const QString& path, QSize size, const std::vector<QRgb>& colours,
                       const std::vector<int>& delaysCs);
// Files whose headers claim a picture of 60000 x 60000 (no pixel data behind them).
QByteArray HugePng();
QByteArray HugeGif();
QByteArray HugeBmp();
QString WriteBytes(const QString& path, const QByteArray& bytes);

// Records what the picture editor's own view is told.
class ImageRecordingView : public RecordingView, public ImageEditorView {
 public:
  ImageControls image;
  QImage thumbnail;
  int libraryOpens = 0;
  // Runs while the library is "open".
  std::function<void()> library;
  // When set, every control the presenter loads (with LoadingControls set) is written back through
  // its change handler, as widgets whose signals were not blocked would do.
  ImageEditorPresenter* imageEcho = nullptr;

  void ShowImageControls(const ImageControls& c) override;
  void ShowChooserThumbnail(const QImage& t) override;
  void OpenLibrary() override;
  void ShowKeyedControls(const KeyedControls& c) override;
};

// A picture editor over a project's layer list, opened on the test clip (320 x 240, 4 s).
struct ImageRig {
  // The clip and the GUI application the editors' tests share, before anything else.
  bool clipReady = !EditorTestClip().isEmpty();
  TestDir dir;
  Project project;
  EditorState state;
  LayerEdits edits{project.Layers};
  TFFDecoder decoder;
  ImageRecordingView view;
  ImageEditorPresenter editor;

  ImageRig();
  QString SetupIni() const { return dir.file(QStringLiteral("Setup.ini")); }
  // FormCreate, then activation on the test clip; the seconds scale when asked (1 px = 1 tick).
  void Open(bool secondsScale = true);
  // A new layer of the picture at path (empty: the built-in one) placed at (x, y).
  TImageLayer* AddPicture(const QString& path = {}, double x = 20, double y = 30);
  TImageLayer* Picture(int i) const;
  QByteArray ProjectBytes();
  void ClickTimeLine(int x);
  // One drag of a knob: press at screen x 100, move to 100 + dx, release.
  void DragWidth(int dx);
  void DragHeight(int dx);
};

// The library's presenter with a view that records and answers its questions.
class LibraryRecordingView : public ImageLibraryView {
 public:
  int category = -1;
  int paintBoxWidth = 0;
  int shows = 0;
  int scroll = 0;
  int scrollMax = 0;  // what the scroll bar allows (the paint box width less the view's)
  bool confirm = true;
  int confirms = 0;
  QString toAdd;  // the file the open dialog gives
  QStringList notAdded;
  int closes = 0;

  void SetCategory(int c) override { category = c; }
  void ShowStrip(int width) override;
  int StripScroll() const override { return scroll; }
  void SetStripScroll(int position) override;
  bool ConfirmDelete() override;
  QString ChoosePictureToAdd() override { return toAdd; }
  void ShowNotAdded(const QString& fileName) override { notAdded << fileName; }
  void CloseWindow() override { ++closes; }
};

// Waits (with the event loop running) until the library has read every thumbnail.
bool WaitForThumbnails(ImageLibraryPresenter& library, int timeoutMs = 30000);
// Waits until the selected picture's frames were read.
bool WaitForAnimation(ImageLibraryPresenter& library, int timeoutMs = 30000);
// Whether a cell shows anything besides white.
bool CellDrawn(const QImage& cell);
