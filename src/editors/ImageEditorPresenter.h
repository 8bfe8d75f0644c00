#pragma once

// ImageEditorPresenter: the picture watermark editor without its window. Adds to the shared
// machinery the picture chooser (its thumbnail, the link to the image library and the `logo`
// setting), the size knobs with their lock, automatic size, the nine-position grid, tiling, the
// blend mode, keep looping and the Add button that makes a new picture layer.

#include "editors/EditorPresenter.h"
#include "editors/ImageEditorMath.h"
#include "layers/FastBmp.h"

class TImageLayer;

// The picture editor's own controls.
struct ImageControls {
  int WidthKnob = kSizeKnobRest;                // WIDTH_JD
  int HeightKnob = kSizeKnobRest;               // HEIGHT_JD
  QString WidthLabel = QStringLiteral("100");   // Label15
  QString HeightLabel = QStringLiteral("100");  // Label18
  bool SizeLock = true;                         // SIZE_LOCK, down at start
  bool AutoSize = false;                        // AutoSizeCheck
  bool HeightEnabled = true;                    // HEIGHT_JD; off while AutoSizeCheck is ticked
  int TileMode = 0;                             // TITLE_box: 0 "General", 1 "Tile"
  int TileKnob = kTileKnobFirst;                // TITLE_JD
  QString TileLabel = QStringLiteral("0");      // Label9
  int BlendMode = 0;                            // Effect_box: "Normal" ... "Difference"
  bool KeepLoop = true;                         // KEEPLOOP
  bool KeepLoopEnabled = false;                 // only while the chosen picture is animated
  bool operator==(const ImageControls&) const = default;
};

// What only the picture editor's window shows; the shared controls are its EditorView.
class ImageEditorView {
 public:
  virtual ~ImageEditorView() = default;
  virtual void ShowImageControls(const ImageControls& controls) = 0;
  // PaintBox1: the chosen picture fitted into the 120 x 120 box on white.
  virtual void ShowChooserThumbnail(const QImage& thumbnail) = 0;
  // Shows the image library modally and returns when it closes; its only result is the
  // editor state's ChosenPicturePath.
  virtual void OpenLibrary() = 0;
};

class ImageEditorPresenter : public EditorPresenter {
  Q_OBJECT

 public:
  // settingsPath: the Setup.ini that holds `logo` (empty: the program's own).
  ImageEditorPresenter(EditorState& state, LayerEdits& edits, TFFDecoder& decoder,
                       const QString& settingsPath = {}, QObject* parent = nullptr);

  void SetImageView(ImageEditorView* view) { imageView_ = view; }
  const ImageControls& Image() const { return image_; }
  // The picture layer being edited, or null.
  TImageLayer* EditedPicture() const;
  // The chooser: the picture composed over white, its alpha as grey, whether the file is animated.
  const TFastBMP& ChooserPicture() const { return chooserPicture_; }
  const TFastBMP& ChooserMask() const { return chooserMask_; }
  bool ChooserAnimated() const { return chooserAnimated_; }
  // PaintBox1's picture: ChooserPicture scaled bilinearly into the 120 x 120 box, centred on white.
  QImage ChooserThumbnail() const;

  // Once, when the window is made: the chooser starts from the built-in picture, then from the
  // picture the `logo` setting names when that file exists.
  void FormCreate();
  // Loads the picture at path into the chooser and remembers it as `logo`. False (the chooser as
  // it was, nothing written) when the file does not read.
  bool LoadChooser(const QString& path);

  void GlyphButton10Click();  // choose a picture in the library
  void PaintBox1DblClick() { GlyphButton10Click(); }
  void ADD_TEXT_BUTTONClick();  // a new picture layer on top
  void WIDTH_JDMouseDown(QPoint screen);
  void WIDTH_JDMouseMove(QPoint screen);
  void WIDTH_JDMouseUp();
  void HEIGHT_JDMouseDown(QPoint screen);
  void HEIGHT_JDMouseMove(QPoint screen);
  void HEIGHT_JDMouseUp();
  void SIZE_LOCKClick(bool down);
  void AutoSizeCheckClick(bool checked);
  // GlyphButton1 ... GlyphButton9 as 0..8, row by row from the top left.
  void GridClick(int button);
  void TITLE_boxChange(int index);
  void TITLE_JDMouseDown(QPoint screen);
  void TITLE_JDMouseMove(QPoint screen);
  void TITLE_JDMouseUp();
  void Effect_boxChange(int index);
  void KEEPLOOPClick(bool checked);

 protected:
  void LoadLayerIntoControls(TLayer& layer) override;
  void LoadKeyIntoControls(TLayer& layer, int key) override;
  void RestOwnControls() override;

 private:
  void KnobDown(QPoint screen, const QString& label);
  void KnobUp();
  // A size knob moved to the pointer at screen x (width: WIDTH_JD, else HEIGHT_JD).
  void SizeKnobMove(bool width, int screenX);
  // Writes WidthPct and/or HeightPct into the edited layer and, with the play-head on a key,
  // into that key too.
  void EditSize(bool width, bool height);
  // The common pattern of the value handlers: nothing while loading or without a picture layer;
  // otherwise the change, then a redraw.
  void ValueChange(EditTag tag, const QString& label, const std::function<void(TImageLayer&)>& change);
  void ShowImage();
  void ShowThumbnail();

  ImageEditorView* imageView_ = nullptr;
  ImageControls image_;
  QString settingsPath_;
  TFastBMP chooserPicture_;
  TFastBMP chooserMask_;
  bool chooserAnimated_ = false;
};
