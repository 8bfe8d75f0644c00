/*
 * Runs the text style dialog's logic over a TextStyleControls copy: each handler first updates
 * controls_, then Apply hands a change to the text editor's EditText and either redraws or re-runs
 * automatic size. FormActivate takes a snapshot of the controls, the text lines and the two
 * automatic-size ratios, and begins one gesture of the layer edits. OK and Cancel both end that
 * gesture through FormClose; Cancel first writes the snapshot back with WriteAll. LoadFromLayer
 * fills the controls from a layer under the loading guard, so Apply ignores anything the view
 * reports meanwhile, and arc start and end are shown as 180 minus the stored angle in both
 * directions.
 */
#include "editors/TextStylePresenter.h"

#include "editors/EditorMath.h"
#include "editors/TextEditorPresenter.h"
#include "layers/TextLayer.h"

// Trims, then reads the whole text as an integer: " 24 " gives 24, while "12.5" or "abc" fail the
// conversion and give otherwise.
int FontSizeOf(const QString& sizeText, int otherwise) {
  bool ok = false;
  const int v = sizeText.trimmed().toInt(&ok);
  return ok ? v : otherwise;
}

TextStylePresenter::TextStylePresenter(TextEditorPresenter& editor, QObject* parent)
    : QObject(parent), editor_(editor) {}

void TextStylePresenter::Show() {
  if (view_) view_->ShowStyleControls(controls_);
}

void TextStylePresenter::LoadFromLayer(const TTextLayer& layer) {
  // The guard marks the shared state as loading, so handlers reached while the view shows these
  // values leave the layer alone.
  LoadingControlsGuard loading(editor_.State());
  const TMyTEXT_LAYER& s = layer.State;
  controls_.Bold = s.Bold != 0;
  controls_.Italic = s.Italic != 0;
  // Right wins over centre and centre over left: a state with both AlignRight and AlignCenter set
  // shows 2.
  controls_.Align = s.AlignRight ? 2 : s.AlignCenter ? 1 : 0;
  controls_.FontName = s.FontName;
  controls_.SizeText = QString::number(s.FontSize);
  controls_.TextColor = s.TextColor;
  controls_.CharSpacing = s.CharSpacing;
  controls_.LineSpacing = s.LineSpacing;
  controls_.ScaleW = s.ScaleW;
  controls_.ScaleH = s.ScaleH;
  controls_.Shadow = s.Shadow != 0;
  controls_.ShadowOffset = s.ShadowOffset;
  controls_.ShadowColor = s.ShadowColor;
  controls_.Stroke = s.Stroke != 0;
  controls_.StrokeWidth = s.StrokeWidth;
  controls_.StrokeFill = s.StrokeFill != 0;
  controls_.StrokeColor = s.StrokeColor;
  controls_.ArcText = s.ArcText != 0;
  controls_.ArcRadiusX = s.ArcRadiusX;
  controls_.ArcRadiusY = s.ArcRadiusY;
  // Inverse of the arc write: a stored ArcStart of 180 shows as box 0, and the default box 359
  // stands for an ArcEnd of -179.
  controls_.ArcStartBox = 180 - s.ArcStart;
  controls_.ArcEndBox = 180 - s.ArcEnd;
  Show();
}

void TextStylePresenter::FormActivate() {
  // The snapshot is retaken on every activation, so Cancel returns to the values found at the
  // latest one.
  snapshotControls_ = controls_;
  snapshotLines_ = editor_.Text().Lines;
  if (const TTextLayer* layer = editor_.EditedText()) {
    snapshotFontRatio_ = layer->State.FontRatio;
    snapshotSpacingRatio_ = layer->State.SpacingRatio;
  }
  // open_ keeps a repeated activation from starting a second gesture while one is still running.
  if (!open_) editor_.Edits().BeginGesture(tr("Text Style"));
  open_ = true;
  Show();
}

void TextStylePresenter::FormClose() {
  // The line snapshot is dropped on every close, open or not, but the gesture ends only once, for
  // the opening that began it.
  snapshotLines_.clear();
  if (!open_) return;
  open_ = false;
  editor_.Edits().EndGesture(editor_.Place());
}

void TextStylePresenter::Apply(Refresh refresh, const std::function<void(TTextLayer&)>& change) {
  // While loading or without a text layer, the control keeps its new value but no layer changes
  // and nothing is redrawn here.
  if (editor_.State().LoadingControls || !editor_.EditedText()) return;
  editor_.EditText(tr("Text Style"), change);
  // Changes that alter the text's size (font, size, spacing, scale, shadow offset) go through the
  // automatic-size toggle only when AutoSize is on; every other case is a plain redraw.
  if (refresh == Refresh::Size && editor_.Text().AutoSize) {
    // Unchecking and checking the box again takes the ratios from the new values.
    editor_.AutoSizeCheckClick(false);
    editor_.AutoSizeCheckClick(true);
  } else {
    editor_.RedrawDisplay();
  }
}

void TextStylePresenter::checkbox16Click(bool down) {
  controls_.Bold = down;
  Apply(Refresh::Redraw, [down](TTextLayer& l) { l.State.Bold = down ? 1 : 0; });
}

void TextStylePresenter::CheckBox9Click(bool down) {
  controls_.Italic = down;
  Apply(Refresh::Redraw, [down](TTextLayer& l) { l.State.Italic = down ? 1 : 0; });
}

void TextStylePresenter::Align(int which) {
  // Shown before Apply so the three alignment buttons reflect the choice even when Apply then does
  // nothing.
  controls_.Align = which;
  Show();
  Apply(Refresh::Redraw, [which](TTextLayer& l) {
    // Exactly one of the three flags ends up set.
    l.State.AlignLeft = which == 0 ? 1 : 0;
    l.State.AlignCenter = which == 1 ? 1 : 0;
    l.State.AlignRight = which == 2 ? 1 : 0;
  });
}

void TextStylePresenter::SpeedButton5Click() {
  Align(0);
}

void TextStylePresenter::SpeedButton6Click() {
  Align(1);
}

void TextStylePresenter::SpeedButton7Click() {
  Align(2);
}

void TextStylePresenter::AppendSymbol(const QString& symbol) {
  // Works on a copy of the editor's lines: the symbol goes at the end of the last line, or becomes
  // the only line of an empty box, and SetMemoLines feeds the result back as if typed.
  QStringList lines = editor_.Text().Lines;
  if (lines.isEmpty()) {
    lines.append(symbol);
  } else {
    lines.last() += symbol;
  }
  editor_.SetMemoLines(lines);
}

void TextStylePresenter::SpeedButton8Click() {
  AppendSymbol(QStringLiteral("\u00A9"));
}

void TextStylePresenter::SpeedButton1Click() {
  AppendSymbol(QStringLiteral("\u00AE"));
}

void TextStylePresenter::SpeedButton2Click() {
  AppendSymbol(QStringLiteral("\u2122"));
}

void TextStylePresenter::font_list1Change(const QString& fontName) {
  controls_.FontName = fontName;
  Apply(Refresh::Size, [&](TTextLayer& l) { l.State.FontName = fontName; });
}

void TextStylePresenter::fontsizeBoxChange(const QString& sizeText) {
  controls_.SizeText = sizeText;
  // An unreadable size keeps its text in the box but puts size 20 on the layer.
  const int size = FontSizeOf(sizeText, 20);
  Apply(Refresh::Size, [size](TTextLayer& l) { l.State.FontSize = size; });
}

void TextStylePresenter::Shape12MouseUp(bool rightButton) {
  // Right-button releases, loading and a missing view are ignored, and a cancelled picker changes
  // nothing.
  if (rightButton || editor_.State().LoadingControls || !view_) return;
  const std::optional<RgbColor> c = view_->ChooseColor(controls_.TextColor);
  if (!c) return;
  controls_.TextColor = *c;
  Show();
  Apply(Refresh::Redraw, [&](TTextLayer& l) { l.State.TextColor = *c; });
  // Without a text layer the swatch still keeps the colour for the next new layer, and the
  // display is redrawn all the same.
  if (!editor_.EditedText()) editor_.RedrawDisplay();
}

void TextStylePresenter::LabeledEdit1Change(double lineSpacing, double charSpacing) {
  controls_.LineSpacing = lineSpacing;
  controls_.CharSpacing = charSpacing;
  Apply(Refresh::Size, [&](TTextLayer& l) {
    // The spacing boxes hold doubles; the layer stores them rounded by RoundEvenInt.
    l.State.LineSpacing = RoundEvenInt(lineSpacing);
    l.State.CharSpacing = RoundEvenInt(charSpacing);
  });
}

void TextStylePresenter::Scale_wChange(double value) {
  controls_.ScaleW = value;
  Apply(Refresh::Size, [&](TTextLayer& l) { l.State.ScaleW = RoundEvenInt(value); });
}

void TextStylePresenter::Scale_hChange(double value) {
  controls_.ScaleH = value;
  Apply(Refresh::Size, [&](TTextLayer& l) { l.State.ScaleH = RoundEvenInt(value); });
}

void TextStylePresenter::CheckBox14Click(bool checked) {
  controls_.Shadow = checked;
  Apply(Refresh::Redraw, [checked](TTextLayer& l) { l.State.Shadow = checked ? 1 : 0; });
}

void TextStylePresenter::edit2Change(double offset) {
  controls_.ShadowOffset = offset;
  Apply(Refresh::Size, [&](TTextLayer& l) { l.State.ShadowOffset = RoundEvenInt(offset); });
}

void TextStylePresenter::Shape43MouseUp(bool rightButton) {
  if (rightButton || editor_.State().LoadingControls || !view_) return;
  const std::optional<RgbColor> c = view_->ChooseColor(controls_.ShadowColor);
  if (!c) return;
  controls_.ShadowColor = *c;
  Show();
  Apply(Refresh::Redraw, [&](TTextLayer& l) { l.State.ShadowColor = *c; });
}

void TextStylePresenter::TEXTStrokeClick(bool checked) {
  controls_.Stroke = checked;
  // Stroke and arc text exclude each other: turning stroke on while arc is on clears ArcText and
  // runs TEXT3DClick(false), which writes ArcText 0 without calling back, before Stroke 1 is
  // written.
  if (checked && controls_.ArcText) {
    controls_.ArcText = false;
    Show();
    TEXT3DClick(false);
  }
  Apply(Refresh::Redraw, [checked](TTextLayer& l) { l.State.Stroke = checked ? 1 : 0; });
}

void TextStylePresenter::bsSkinSpinEdit2Change(double width) {
  controls_.StrokeWidth = width;
  Apply(Refresh::Redraw, [&](TTextLayer& l) { l.State.StrokeWidth = RoundEvenInt(width); });
}

void TextStylePresenter::CheckBox2Click(bool checked) {
  controls_.StrokeFill = checked;
  Apply(Refresh::Redraw, [checked](TTextLayer& l) { l.State.StrokeFill = checked ? 1 : 0; });
}

void TextStylePresenter::Shape1MouseUp(bool rightButton) {
  if (rightButton || editor_.State().LoadingControls || !view_) return;
  const std::optional<RgbColor> c = view_->ChooseColor(controls_.StrokeColor);
  if (!c) return;
  controls_.StrokeColor = *c;
  Show();
  Apply(Refresh::Redraw, [&](TTextLayer& l) { l.State.StrokeColor = *c; });
}

void TextStylePresenter::TEXT3DClick(bool checked) {
  controls_.ArcText = checked;
  // Mirror of TEXTStrokeClick; passing false is what stops the two handlers from calling each
  // other again.
  if (checked && controls_.Stroke) {
    controls_.Stroke = false;
    Show();
    TEXTStrokeClick(false);
  }
  Apply(Refresh::Redraw, [checked](TTextLayer& l) { l.State.ArcText = checked ? 1 : 0; });
}

void TextStylePresenter::circle_box1Change(double radiusX, double radiusY, double startBox, double endBox) {
  controls_.ArcRadiusX = radiusX;
  controls_.ArcRadiusY = radiusY;
  controls_.ArcStartBox = startBox;
  controls_.ArcEndBox = endBox;
  Apply(Refresh::Redraw, [&](TTextLayer& l) {
    l.State.ArcRadiusX = RoundEvenInt(radiusX);
    l.State.ArcRadiusY = RoundEvenInt(radiusY);
    // Each box is rounded first, then turned around 180: box 30 stores 150.
    l.State.ArcStart = 180 - RoundEvenInt(startBox);
    l.State.ArcEnd = 180 - RoundEvenInt(endBox);
  });
}

void TextStylePresenter::ADD_TEXT_BUTTONClick() {
  // OK: the live changes are already in the layer, so closing the dialog and ending the gesture is
  // all that is left.
  if (view_) view_->CloseDialog();
  FormClose();
}

void TextStylePresenter::WriteAll(TTextLayer& layer) const {
  // Counterpart of LoadFromLayer; values Apply rounds are rounded the same way here, and an
  // unreadable size text gives 20 as in fontsizeBoxChange.
  TMyTEXT_LAYER& s = layer.State;
  const TextStyleControls& c = controls_;
  s.Bold = c.Bold ? 1 : 0;
  s.Italic = c.Italic ? 1 : 0;
  s.AlignLeft = c.Align == 0 ? 1 : 0;
  s.AlignCenter = c.Align == 1 ? 1 : 0;
  s.AlignRight = c.Align == 2 ? 1 : 0;
  s.FontName = c.FontName;
  s.FontSize = FontSizeOf(c.SizeText, 20);
  s.TextColor = c.TextColor;
  s.CharSpacing = RoundEvenInt(c.CharSpacing);
  s.LineSpacing = RoundEvenInt(c.LineSpacing);
  s.ScaleW = RoundEvenInt(c.ScaleW);
  s.ScaleH = RoundEvenInt(c.ScaleH);
  s.Shadow = c.Shadow ? 1 : 0;
  s.ShadowOffset = RoundEvenInt(c.ShadowOffset);
  s.ShadowColor = c.ShadowColor;
  s.Stroke = c.Stroke ? 1 : 0;
  s.StrokeWidth = RoundEvenInt(c.StrokeWidth);
  s.StrokeFill = c.StrokeFill ? 1 : 0;
  s.StrokeColor = c.StrokeColor;
  s.ArcText = c.ArcText ? 1 : 0;
  s.ArcRadiusX = RoundEvenInt(c.ArcRadiusX);
  s.ArcRadiusY = RoundEvenInt(c.ArcRadiusY);
  s.ArcStart = 180 - RoundEvenInt(c.ArcStartBox);
  s.ArcEnd = 180 - RoundEvenInt(c.ArcEndBox);
}

void TextStylePresenter::CancelClick() {
  // Without a text layer Cancel only closes, and the controls keep whatever the user chose.
  if (editor_.EditedText()) {
    {
      // Restoring controls and text box under the loading guard keeps their handlers from pushing
      // each step into the layer separately.
      LoadingControlsGuard loading(editor_.State());
      controls_ = snapshotControls_;
      editor_.SetMemoLines(snapshotLines_);
      Show();
    }
    // Local copies of the snapshot are what the change below captures.
    const QStringList lines = snapshotLines_;
    const double fontRatio = snapshotFontRatio_, spacingRatio = snapshotSpacingRatio_;
    editor_.EditText(tr("Text Style"), [&](TTextLayer& l) {
      // An empty line snapshot leaves the layer's lines as they are.
      if (!lines.isEmpty()) l.Lines = lines;
      WriteAll(l);
      // The ratios of automatic size go back too: otherwise a cancelled size change would
      // still show through them.
      l.State.FontRatio = fontRatio;
      l.State.SpacingRatio = spacingRatio;
    });
    editor_.RedrawDisplay();
  }
  if (view_) view_->CloseDialog();
  // Ends the gesture FormActivate began.
  FormClose();
}
