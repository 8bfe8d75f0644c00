#pragma once

// TADD_IMAGE_FORM, "Image Watermark": the picture editor window. It holds the shared editor
// controls and the picture editor's own (the chooser's thumbnail and button, the size knobs with
// their lock, automatic size, the nine-position grid, tile, blend mode, keep looping, Add) and
// forwards every event to its presenter. The image library opens over it from the chooser.

#include "editors/ImageEditorPresenter.h"

#include "app/ui/widgets/SkinnedDialog.h"

class EditorControls;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;
class TGlyphButton;
class ValueSlider;

// PaintBox1: the chooser's thumbnail; a double click chooses a picture.
class ChooserThumbnail : public QWidget {
  Q_OBJECT

 public:
  explicit ChooserThumbnail(QWidget* parent = nullptr);
  void SetPicture(const QImage& thumbnail);
  const QImage& Picture() const { return picture_; }
  QSize sizeHint() const override;

 signals:
  void DoubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QImage picture_;
};

class ImageEditorWindow : public SkinnedDialog, public ImageEditorView {
  Q_OBJECT

 public:
  // The presenter outlives the window. openLibrary shows the image library modally.
  ImageEditorWindow(ImageEditorPresenter& presenter, std::function<void()> openLibrary,
                    QWidget* parent = nullptr);
  ~ImageEditorWindow() override;

  ImageEditorPresenter& Presenter() { return presenter_; }
  EditorControls* Controls() const { return controls_; }

  ChooserThumbnail* PaintBox1;
  TGlyphButton* GlyphButton10;  // choose a picture
  TGlyphButton* ADD_TEXT_BUTTON;
  QLabel* Label8;
  ValueSlider* WIDTH_JD;
  ValueSlider* HEIGHT_JD;
  QLabel* Label15;  // width %
  QLabel* Label18;  // height %
  QToolButton* SIZE_LOCK;
  QCheckBox* AutoSizeCheck;
  TGlyphButton* Grid[9];  // GlyphButton1 ... GlyphButton9
  QComboBox* TITLE_box;
  ValueSlider* TITLE_JD;
  QLabel* Label9;
  QComboBox* Effect_box;
  QCheckBox* KEEPLOOP;
  TGlyphButton* CloseButton;

  // --- ImageEditorView
  void ShowImageControls(const ImageControls& controls) override;
  void ShowChooserThumbnail(const QImage& thumbnail) override;
  void OpenLibrary() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  QWidget* BuildImageSide();

  ImageEditorPresenter& presenter_;
  std::function<void()> openLibrary_;
  EditorControls* controls_;
};
