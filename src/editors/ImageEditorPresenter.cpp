/*
 * Drives the picture watermark editor without its window. It keeps the editor's own control values
 * in image_, pushes them to the optional ImageEditorView, and turns knob drags, clicks and library
 * choices into edits of the selected picture layer through the shared EditorPresenter machinery.
 * The chooser's picture, mask and animation flag form a separate working copy: FormCreate starts
 * it from the `logo` setting, library choices and the loaded layer replace it, and each load with
 * a width writes `logo` back. Handlers test State().LoadingControls so that filling controls from
 * a layer never writes into it. Knob drags run between KnobDown and KnobUp, which open and close
 * one edit gesture.
 */
#include "editors/ImageEditorPresenter.h"

#include "app/core/SettingsStore.h"
#include "layers/Compositing.h"
#include "layers/ImageLayer.h"
#include "layers/PictureReader.h"

#include <QFileInfo>

#include <algorithm>

namespace {

SettingsStore Store(const QString& path) {
  // An empty path uses SettingsStore's default constructor. A new store object is made on each
  // call.
  return path.isEmpty() ? SettingsStore() : SettingsStore(path);
}

}  // namespace

ImageEditorPresenter::ImageEditorPresenter(EditorState& state, LayerEdits& edits, TFFDecoder& decoder,
                                           const QString& settingsPath, QObject* parent)
    : EditorPresenter(kPictureKind, state, edits, decoder, parent),
      settingsPath_(settingsPath),
      chooserPicture_(DefaultPicture()),
      chooserMask_(DefaultPictureMask()) {}

TImageLayer* ImageEditorPresenter::EditedPicture() const {
  return dynamic_cast<TImageLayer*>(EditedLayer());
}

void ImageEditorPresenter::ShowImage() {
  if (imageView_) imageView_->ShowImageControls(image_);
}

void ImageEditorPresenter::ShowThumbnail() {
  if (imageView_) imageView_->ShowChooserThumbnail(ChooserThumbnail());
}

QImage ImageEditorPresenter::ChooserThumbnail() const {
  // An empty chooser gives a null image. Otherwise, for example, a 240 x 120 picture is scaled to
  // 120 x 60 and drawn at (0, 30) on the white box.
  if (chooserPicture_.IsEmpty()) return {};
  QImage out(kThumbnailBox, kThumbnailBox, QImage::Format_RGB32);
  out.fill(Qt::white);
  const QRect r =
      FitInBox(QSize(chooserPicture_.Width(), chooserPicture_.Height()), QSize(kThumbnailBox, kThumbnailBox));
  TFastBMP scaled(r.width(), r.height());
  ResizeBilinear(chooserPicture_, scaled);
  scaled.DrawTo(out, r.x(), r.y());
  return out;
}

// ------------------------------------------------------------------ the chooser

void ImageEditorPresenter::FormCreate() {
  // Reset first, so the chooser starts from the built-in picture whether or not the setting's file
  // loads.
  chooserPicture_ = DefaultPicture();
  chooserMask_ = DefaultPictureMask();
  chooserAnimated_ = false;
  const QString logo = Store(settingsPath_).logo();
  // Set before the existence test, so ChosenPicturePath holds the setting even when its file is
  // gone.
  State().ChosenPicturePath = logo;
  // A picture that is gone since is ignored: the built-in one stays in the chooser.
  if (!logo.isEmpty() && QFileInfo(logo).isFile()) LoadChooser(logo);
  // Taken after LoadChooser may have changed chooserAnimated_, so the KeepLoop control is enabled
  // only for an animated chooser picture.
  image_.KeepLoopEnabled = chooserAnimated_;
  ShowThumbnail();
  ShowImage();
}

bool ImageEditorPresenter::LoadChooser(const QString& path) {
  PictureReader reader;
  PictureFrame frame;
  // A picture that does not read leaves the chooser as it was, without a word.
  if (!reader.ReadFrame(path, 0, frame)) return false;
  // A file with 2 or more frames counts as animated; only frame 0 is read.
  chooserAnimated_ = frame.FrameCount >= 2;
  chooserPicture_ = std::move(frame.Picture);
  chooserMask_ = std::move(frame.AlphaMask);
  // The thumbnail and the `logo` setting change only for a picture with width; the chooser fields
  // and the return value do not depend on it.
  if (chooserPicture_.Width() != 0) {
    ShowThumbnail();
    Store(settingsPath_).Setlogo(path);
  }
  return true;
}

void ImageEditorPresenter::GlyphButton10Click() {
  // Playback is paused while the modal library is open, and resumed afterwards only if it was
  // playing.
  const bool resume = Playing();
  if (resume) Pause_ButtonClick();
  if (imageView_) imageView_->OpenLibrary();
  if (resume) Play_ButtonClick();
  // A cancelled library leaves the path as it was: the picture chosen last is applied again.
  const QString path = State().ChosenPicturePath;
  if (path.isEmpty()) return;
  LoadChooser(path);
  image_.KeepLoopEnabled = chooserAnimated_;
  ShowImage();
  // While controls are loading, the chooser and controls update but the layer is left alone.
  if (State().LoadingControls) return;
  TImageLayer* layer = EditedPicture();
  if (!layer) return;
  // Frame and picture sizes are read before the edit. Example: a 480 x 270 picture on a 1920 x
  // 1080 frame gives ratios 0.25 and 0.25.
  const double fw = FrameWidth(), fh = FrameHeight();
  const int dw = chooserPicture_.Width(), dh = chooserPicture_.Height();
  const bool autoSize = image_.AutoSize;
  Edit(layer, EditTag::None, tr("Picture"), [&](TLayer& l) {
    auto& p = static_cast<TImageLayer&>(l);
    p.FileName = path;
    // A file that does not read keeps the layer's bitmaps.
    p.LoadFrame(0);
    p.FrameIndex = 0;
    p.State.DrawWidth = dw;
    p.State.DrawHeight = dh;
    p.State.AutoSize = autoSize ? 1 : 0;
    if (fw > 0 && fh > 0) {
      p.State.SizeRatio = dw / fw;
      p.State.HeightRatio = dh / fh;
    }
  });
  RedrawDisplay();
  // The layer panel's row for the selected layer is refreshed after the edit.
  RowsModel()->RowChanged(State().SelLayer);
}

// ------------------------------------------------------------------ a new layer

void ImageEditorPresenter::ADD_TEXT_BUTTONClick() {
  // The chosen picture when it reads, the built-in one otherwise.
  auto layer =
      std::make_unique<TImageLayer>(DefaultPicture(), State().ChosenPicturePath, DefaultPictureMask());
  TMyIMAGE_LAYER& s = layer->State;
  // The new layer gets a random position and plain defaults: full size and opacity, no rotation,
  // normal blend and no tiling.
  PlaceAtRandom(s);
  s.WidthPct = s.HeightPct = 100;
  s.Opacity = 255;
  s.Rotation = 0;
  s.RotateAngle = 0;
  s.BlendMode = 0;
  s.TileMode = 0;
  layer->KeepLoop = 1;
  // Inserted at index 0, which the selection then names. Reload comes before SelectRow so that the
  // row exists when it is selected.
  Edits().Insert(0, std::move(layer), tr("Add Picture"), Place());
  State().SelLayer = 0;
  RowsModel()->Reload();
  if (View()) {
    View()->ShowLayerPanel(true);
    View()->FocusLayerPanel();
  }
  SelectRow(0);
  TimeLinePaint();
  RedrawDisplay();
}

// ------------------------------------------------------------------ knobs

void ImageEditorPresenter::KnobDown(QPoint screen, const QString& label) {
  // Records the pointer at the press as the start of the drag and opens an edit gesture under
  // label; KnobUp ends both.
  State().Dragging = true;
  State().LastMouseX = screen.x();
  State().LastMouseY = screen.y();
  Edits().BeginGesture(label);
}

void ImageEditorPresenter::KnobUp() {
  State().Dragging = false;
  Edits().EndGesture(Place());
}

void ImageEditorPresenter::WIDTH_JDMouseDown(QPoint screen) {
  KnobDown(screen, tr("Size"));
}

void ImageEditorPresenter::WIDTH_JDMouseMove(QPoint screen) {
  SizeKnobMove(true, screen.x());
}

void ImageEditorPresenter::WIDTH_JDMouseUp() {
  KnobUp();
}

void ImageEditorPresenter::HEIGHT_JDMouseDown(QPoint screen) {
  KnobDown(screen, tr("Size"));
}

void ImageEditorPresenter::HEIGHT_JDMouseMove(QPoint screen) {
  SizeKnobMove(false, screen.x());
}

void ImageEditorPresenter::HEIGHT_JDMouseUp() {
  KnobUp();
}

void ImageEditorPresenter::SIZE_LOCKClick(bool down) {
  // A repeated click with the same state shows nothing new.
  if (image_.SizeLock == down) return;
  image_.SizeLock = down;
  ShowImage();
}

void ImageEditorPresenter::SizeKnobMove(bool width, int screenX) {
  // Moves count only during a drag begun by a press, and only while there are layers.
  if (!State().Dragging || Layers().IsEmpty()) return;
  int& own = width ? image_.WidthKnob : image_.HeightKnob;
  int& other = width ? image_.HeightKnob : image_.WidthKnob;
  // With the lock down the other knob makes the same move, each knob within its own bounds.
  int last = State().LastMouseX;
  KnobStep(own, last, screenX, kSizeKnobFirst, kSizeKnobLast);
  if (image_.SizeLock) {
    // Read again from the state so that the second knob steps from the same starting point as the
    // first.
    last = State().LastMouseX;
    KnobStep(other, last, screenX, kSizeKnobFirst, kSizeKnobLast);
  }
  // Stored after both steps, so the next move measures from this pointer position.
  State().LastMouseX = screenX;
  // Without a picture layer the knobs still move on screen, but the labels and layers stay as they
  // are.
  if (!EditedPicture()) {
    ShowImage();
    return;
  }
  // Example: with the lock up, the width knob changes only the width; with the lock down, a move
  // of either knob changes both.
  const bool changeWidth = width || image_.SizeLock;
  const bool changeHeight = !width || image_.SizeLock;
  if (changeWidth) image_.WidthLabel = QString::number(SizeFromKnob(image_.WidthKnob));
  if (changeHeight) image_.HeightLabel = QString::number(SizeFromKnob(image_.HeightKnob));
  EditSize(changeWidth, changeHeight);
  ShowImage();
  if (image_.AutoSize) {
    // Off and on again: drawn once at the new size without automatic size, then the ratios are
    // taken again from that drawing.
    AutoSizeCheckClick(false);
    AutoSizeCheckClick(true);
  } else {
    RedrawDisplay();
  }
}

void ImageEditorPresenter::EditSize(bool width, bool height) {
  TImageLayer* layer = EditedPicture();
  if (!layer) return;
  // Both percents are read from the knobs, but only the flagged sides are written.
  const int w = SizeFromKnob(image_.WidthKnob);
  const int h = SizeFromKnob(image_.HeightKnob);
  auto write = [&](TImageLayer& p) {
    auto put = [&](TMyIMAGE_LAYER& s) {
      if (width) s.WidthPct = w;
      if (height) s.HeightPct = h;
    };
    put(p.State);
    // A SelKey of -1 or out of range writes only the layer's state.
    const int key = p.State.SelKey;
    if (key >= 0 && key < static_cast<int>(p.Keys.size())) put(*p.Keys[static_cast<std::size_t>(key)]);
  };
  if (!layer->Keys.empty() && layer->State.SelKey == -1) {
    // Between keys the size goes into the state only and the next redraw takes the keys' size
    // again: nothing lasts, so nothing is recorded.
    write(*layer);
    return;
  }
  Edit(layer, EditTag::None, tr("Size"), [&](TLayer& l) { write(static_cast<TImageLayer&>(l)); });
}

void ImageEditorPresenter::TITLE_JDMouseDown(QPoint screen) {
  KnobDown(screen, tr("Tile Gap"));
}

void ImageEditorPresenter::TITLE_JDMouseMove(QPoint screen) {
  if (!State().Dragging || Layers().IsEmpty()) return;
  // The gap comes from the knob's new position, and the label and layer take that value.
  KnobStep(image_.TileKnob, State().LastMouseX, screen.x(), kTileKnobFirst, kTileKnobLast);
  const int gap = TileGapFromKnob(image_.TileKnob);
  if (!EditedPicture()) {
    ShowImage();
    return;
  }
  image_.TileLabel = QString::number(gap);
  ShowImage();
  ValueChange(EditTag::TileGap, tr("Tile Gap"), [&](TImageLayer& l) { l.State.TileGap = gap; });
}

void ImageEditorPresenter::TITLE_JDMouseUp() {
  KnobUp();
}

// ------------------------------------------------------------------ the other values

void ImageEditorPresenter::ValueChange(EditTag tag, const QString& label,
                                       const std::function<void(TImageLayer&)>& change) {
  // Loading returns before anything, including the redraw.
  if (State().LoadingControls) return;
  TImageLayer* layer = EditedPicture();
  if (!layer) return;
  Edit(layer, tag, label, [&](TLayer& l) { change(static_cast<TImageLayer&>(l)); });
  RedrawDisplay();
}

void ImageEditorPresenter::AutoSizeCheckClick(bool checked) {
  // Stored even while loading so that the control matches the layer; the height knob's enabled
  // state changes only outside loading.
  image_.AutoSize = checked;
  if (State().LoadingControls) return;
  image_.HeightEnabled = !checked;
  ShowImage();
  // The ratios come from the picture's size as last drawn on this video's frame.
  const double fw = FrameWidth(), fh = FrameHeight();
  ValueChange(EditTag::AutoSize, tr("Automatic Size"), [&](TImageLayer& l) {
    l.State.AutoSize = checked ? 1 : 0;
    if (fw > 0 && fh > 0) {
      l.State.SizeRatio = l.State.DrawWidth / fw;
      l.State.HeightRatio = l.State.DrawHeight / fh;
    }
  });
}

void ImageEditorPresenter::GridClick(int button) {
  // Buttons outside 0..8 are ignored here, before PicturePlacement's own clamp.
  if (State().LoadingControls || button < 0 || button > 8) return;
  TImageLayer* layer = EditedPicture();
  if (!layer) return;
  // Placement uses the current frame's size and the picture's size as last drawn; the position is
  // shown in the boxes and then passed to text_xChange.
  const QPoint p =
      PicturePlacement(button, State().FrameBitmap.size(), layer->State.DrawWidth, layer->State.DrawHeight);
  ShowPositionBoxes(p.x(), p.y());
  text_xChange(p.x(), p.y());
}

void ImageEditorPresenter::TITLE_boxChange(int index) {
  // Any index other than 1 means general placement, 0.
  image_.TileMode = index == 1 ? 1 : 0;
  ValueChange(EditTag::TileMode, tr("Tile"), [&](TImageLayer& l) { l.State.TileMode = index == 1 ? 1 : 0; });
}

void ImageEditorPresenter::Effect_boxChange(int index) {
  // Stored before the layer test so that the control keeps the chosen mode even without a picture
  // layer.
  image_.BlendMode = std::clamp(index, 0, 8);
  TImageLayer* layer = EditedPicture();
  if (!layer || State().LoadingControls) return;
  const int mode = image_.BlendMode;
  Edit(layer, EditTag::None, tr("Blend Mode"),
       [&](TLayer& l) { static_cast<TImageLayer&>(l).State.BlendMode = mode; });
  RedrawDisplay();
}

void ImageEditorPresenter::KEEPLOOPClick(bool checked) {
  image_.KeepLoop = checked;
  // KeepLoop is written on the layer itself, not into its State or its keys.
  ValueChange(EditTag::None, tr("Keep Looping"), [&](TImageLayer& l) { l.KeepLoop = checked ? 1 : 0; });
}

// ------------------------------------------------------------------ filling the controls

void ImageEditorPresenter::RestOwnControls() {
  // Knob 690 is 100 %, so both size controls return to full size and the tile gap to 0.
  image_.WidthKnob = image_.HeightKnob = kSizeKnobRest;
  image_.WidthLabel = image_.HeightLabel = QStringLiteral("100");
  image_.TileKnob = kTileKnobFirst;
  image_.TileLabel = QStringLiteral("0");
  ShowImage();
}

void ImageEditorPresenter::LoadKeyIntoControls(TLayer& layer, int key) {
  // The shared controls load first; the sizes then come from the key when it is in range, and from
  // the layer's state otherwise.
  EditorPresenter::LoadKeyIntoControls(layer, key);
  const auto* p = dynamic_cast<const TImageLayer*>(&layer);
  if (!p) return;
  const TMyIMAGE_LAYER* s = &p->State;
  if (key >= 0 && key < static_cast<int>(p->Keys.size())) s = p->Keys[static_cast<std::size_t>(key)].get();
  LoadingControlsGuard loading(State());
  image_.WidthKnob = KnobFromSize(s->WidthPct);
  image_.HeightKnob = KnobFromSize(s->HeightPct);
  image_.WidthLabel = QString::number(s->WidthPct);
  image_.HeightLabel = QString::number(s->HeightPct);
  ShowImage();
}

void ImageEditorPresenter::LoadLayerIntoControls(TLayer& layer) {
  EditorPresenter::LoadLayerIntoControls(layer);
  const auto* p = dynamic_cast<const TImageLayer*>(&layer);
  if (!p) return;
  LoadingControlsGuard loading(State());
  // The thumbnail shows the layer's picture; the path a new layer takes stays the one chosen.
  chooserPicture_ = p->Picture;
  chooserMask_ = p->AlphaMask;
  ShowThumbnail();
  const TMyIMAGE_LAYER& s = p->State;
  // The tile gap, tile mode, automatic size, blend mode and keep looping come from the layer's
  // state, not from a key. The blend mode is clamped to the nine modes.
  image_.TileKnob = KnobFromTileGap(s.TileGap);
  image_.TileLabel = QString::number(s.TileGap);
  image_.TileMode = s.TileMode;
  image_.AutoSize = s.AutoSize != 0;
  image_.BlendMode = std::clamp(s.BlendMode, 0, 8);
  image_.KeepLoop = p->KeepLoop != 0;
  ShowImage();
}
