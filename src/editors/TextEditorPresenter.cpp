/*
 * Mirrors the text watermark layer in `text_` and turns control events into edits on the layer
 * being edited. Most handlers first store the new value in `text_`, then call `ValueChange`.
 * `ValueChange` does nothing while controls are being loaded or when no text layer is edited;
 * otherwise it records one undo step through `Edit` and redraws. The tile-gap knob wraps its many
 * moves in one history gesture that opens on the press and closes on the release.
 * `LoadLayerIntoControls` fills `text_` under the loading guard, so the handlers it triggers do
 * not write back into the layer.
 */
#include "editors/TextEditorPresenter.h"

#include "app/core/SettingsStore.h"
#include "layers/TextLayer.h"

TextEditorPresenter::TextEditorPresenter(EditorState& state, LayerEdits& edits, TFFDecoder& decoder,
                                         const QString& settingsPath, QObject* parent)
    : EditorPresenter(kTextKind, state, edits, decoder, parent), style_(*this), settingsPath_(settingsPath) {}

TTextLayer* TextEditorPresenter::EditedText() const {
  return AsText(EditedLayer());
}

void TextEditorPresenter::ShowText() {
  if (textView_) textView_->ShowTextControls(text_);
}

// Unlike `ValueChange`, this ignores the loading flag and does not redraw; each call is one step
// tagged `Style`.
void TextEditorPresenter::EditText(const QString& label, const std::function<void(TTextLayer&)>& change) {
  TTextLayer* layer = EditedText();
  if (!layer) return;
  Edit(layer, EditTag::Style, label, [&](TLayer& l) { change(static_cast<TTextLayer&>(l)); });
}

void TextEditorPresenter::ValueChange(EditTag tag, const QString& label,
                                      const std::function<void(TTextLayer&)>& change) {
  // Skipping while loading keeps the display of a layer's own values from recording history steps.
  if (State().LoadingControls) return;
  TTextLayer* layer = EditedText();
  if (!layer) return;
  Edit(layer, tag, label, [&](TLayer& l) { change(static_cast<TTextLayer&>(l)); });
  RedrawDisplay();
}

// The new layer starts from a reset state, is placed at random, and takes its look from the style
// controls. It is inserted at row 0, so it becomes the top row and the selection.
void TextEditorPresenter::ADD_TEXT_BUTTONClick() {
  const TextStyleControls& style = style_.Controls();
  auto layer = std::make_unique<TTextLayer>(text_.Lines);
  TMyTEXT_LAYER& s = layer->State;
  s = TMyTEXT_LAYER{};
  PlaceAtRandom(s);
  s.TextColor = style.TextColor;
  s.FontName = style.FontName;
  s.FontSize = FontSizeOf(style.SizeText, 18);
  s.LineSpacing = RoundEvenInt(style.LineSpacing);
  s.StrokeColor = style.StrokeColor;
  Edits().Insert(0, std::move(layer), tr("Add Text"), Place());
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

void TextEditorPresenter::Memo1Change(const QStringList& lines) {
  text_.Lines = lines;
  // `text_` keeps the lines even when they are empty, but an empty memo never reaches the layer,
  // which keeps its last text.
  if (State().LoadingControls || lines.isEmpty()) return;
  TTextLayer* layer = EditedText();
  if (!layer) return;
  Edit(layer, EditTag::Text, tr("Text"), [&](TLayer& l) { static_cast<TTextLayer&>(l).Lines = lines; });
  RowsModel()->RowChanged(State().SelLayer);
  RedrawDisplay();
}

// The guard's scope closes before `Memo1Change`, so showing the lines records nothing and the
// following change becomes a single `Text` step.
void TextEditorPresenter::SetMemoLines(const QStringList& lines) {
  {
    LoadingControlsGuard loading(State());
    text_.Lines = lines;
    ShowText();
  }
  Memo1Change(lines);
}

void TextEditorPresenter::Font_ButtonClick() {
  if (Playing()) Pause_ButtonClick();
  if (!textView_) return;
  textView_->OpenStyleDialog();
  // Closing a dialog over the editor activates it again, which starts editing over at time 0.
  FormActivate();
}

void TextEditorPresenter::TITLE_boxChange(int index) {
  // Only index 1 means tiling; any other index, for example 2, stores 0.
  text_.TileMode = index == 1 ? 1 : 0;
  ValueChange(EditTag::TileMode, tr("Tile"), [&](TTextLayer& l) { l.State.TileMode = index == 1 ? 1 : 0; });
}

void TextEditorPresenter::TITLE_JDMouseDown(QPoint screen) {
  // All tile-gap edits made during the drag fall into the gesture opened here and become one undo
  // step when `TITLE_JDMouseUp` closes it.
  State().Dragging = true;
  State().LastMouseX = screen.x();
  State().LastMouseY = screen.y();
  Edits().BeginGesture(tr("Tile Gap"));
}

void TextEditorPresenter::TITLE_JDMouseMove(QPoint screen) {
  if (!State().Dragging || Layers().IsEmpty()) return;
  // The knob moves by the horizontal distance from `LastMouseX`, clamped to
  // `kTileKnobFirst..kTileKnobLast`, and the gap is derived from the knob. Without a text layer
  // the knob still redraws, but nothing is edited.
  KnobStep(text_.TileKnob, State().LastMouseX, screen.x(), kTileKnobFirst, kTileKnobLast);
  const int gap = TileGapFromKnob(text_.TileKnob);
  if (!EditedText()) {
    ShowText();
    return;
  }
  text_.TileLabel = QString::number(gap);
  ShowText();
  ValueChange(EditTag::TileGap, tr("Tile Gap"), [&](TTextLayer& l) { l.State.TileGap = gap; });
}

void TextEditorPresenter::TITLE_JDMouseUp() {
  State().Dragging = false;
  Edits().EndGesture(Place());
}

void TextEditorPresenter::PlacementClick(int button) {
  TTextLayer* layer = EditedText();
  // Only buttons 0 through 8 act. The position comes from the frame size and the layer's font and
  // block measures; it is shown in the position boxes and then applied as if those boxes had
  // changed.
  if (!layer || button < 0 || button > 8) return;
  const TMyTEXT_LAYER& s = layer->State;
  const QPointF p = TextPlacement(button, State().FrameBitmap.size(), s.FontSize, s.BlockWidth, s.BlockHeight,
                                  s.LineHeight);
  ShowPositionBoxes(p.x(), p.y());
  text_xChange(p.x(), p.y());
}

void TextEditorPresenter::CheckBox14Click(bool checked) {
  text_.Scrolling = checked;
  if (checked) {
    // An empty `settingsPath_` falls back to the default store.
    const SettingsStore store = settingsPath_.isEmpty() ? SettingsStore() : SettingsStore(settingsPath_);
    // Writing "1" after the notice means it appears only while the stored tip still reads "0".
    if (store.ScrollTip() == QLatin1String("0")) {
      if (textView_) textView_->ShowScrollNotice();
      store.SetScrollTip(QStringLiteral("1"));
    }
  }
  ValueChange(EditTag::Scrolling, tr("Scrolling"),
              [&](TTextLayer& l) { l.State.Scrolling = checked ? 1 : 0; });
}

void TextEditorPresenter::bsSkinSpinEdit1Change(double length) {
  text_.ScrollLength = length;
  ValueChange(EditTag::Scrolling, tr("Scrolling"), [&](TTextLayer& l) { l.State.ScrollLength = length; });
}

void TextEditorPresenter::SCROLL_HVBoxChange(int index) {
  text_.ScrollDir = index;
  ValueChange(EditTag::Scrolling, tr("Scrolling"), [&](TTextLayer& l) { l.State.ScrollDir = index; });
}

void TextEditorPresenter::bsSkinSpinEdit2Change(double speed) {
  text_.ScrollSpeed = speed;
  ValueChange(EditTag::Scrolling, tr("Scrolling"), [&](TTextLayer& l) { l.State.ScrollSpeed = speed; });
}

void TextEditorPresenter::CheckBox3Click(bool checked) {
  text_.ScrollLoop = checked;
  ValueChange(EditTag::Scrolling, tr("Scrolling"),
              [&](TTextLayer& l) { l.State.ScrollLoop = checked ? 1 : 0; });
}

void TextEditorPresenter::CheckBox1Click(bool checked) {
  text_.FadeEnd = checked;
  ValueChange(EditTag::Scrolling, tr("Scrolling"), [&](TTextLayer& l) { l.State.FadeEnd = checked ? 1 : 0; });
}

void TextEditorPresenter::CheckBox2Click(bool checked) {
  text_.FadeStart = checked;
  ValueChange(EditTag::Scrolling, tr("Scrolling"),
              [&](TTextLayer& l) { l.State.FadeStart = checked ? 1 : 0; });
}

void TextEditorPresenter::AutoSizeCheckClick(bool checked) {
  text_.AutoSize = checked;
  // The ratios tie the font size to the frame width and the line spacing to the frame height. For
  // example, font 36 on a 720-pixel-wide frame gives `FontRatio` 0.05. A frame of zero size leaves
  // the ratios untouched.
  const double w = State().FrameBitmap.width();
  const double h = State().FrameBitmap.height();
  ValueChange(EditTag::AutoSize, tr("Automatic Size"), [&](TTextLayer& l) {
    l.State.AutoSize = checked ? 1 : 0;
    if (w > 0 && h > 0) {
      l.State.FontRatio = l.State.FontSize / w;
      l.State.SpacingRatio = l.State.LineSpacing / h;
    }
  });
}

void TextEditorPresenter::LoadLayerIntoControls(TLayer& layer) {
  // The shared controls load first; a layer that is not text stops after them.
  EditorPresenter::LoadLayerIntoControls(layer);
  const TTextLayer* t = AsText(&layer);
  if (!t) return;
  LoadingControlsGuard loading(State());
  const TMyTEXT_LAYER& s = t->State;
  text_.Lines = t->Lines;
  text_.TileKnob = KnobFromTileGap(s.TileGap);
  text_.TileLabel = QString::number(s.TileGap);
  text_.TileMode = s.TileMode;
  text_.Scrolling = s.Scrolling != 0;
  text_.ScrollLength = s.ScrollLength;
  text_.ScrollDir = s.ScrollDir;
  text_.ScrollSpeed = s.ScrollSpeed;
  text_.ScrollLoop = s.ScrollLoop != 0;
  text_.FadeEnd = s.FadeEnd != 0;
  text_.FadeStart = s.FadeStart != 0;
  text_.AutoSize = s.AutoSize != 0;
  ShowText();
  // The style controls load last, still inside the guard, so their changes record nothing either.
  style_.LoadFromLayer(*t);
}
