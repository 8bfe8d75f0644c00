/*
 * Drives the shape editor: it turns presses, drags, keys and style-control changes into layer
 * changes, recorded through LayerEdits as undo steps. A new shape is inserted at the top of the
 * list and stays in drawing mode (drawing_, rubberBand_, the cross pointer and a confined pointer)
 * while left presses place points and a trailing point follows the pointer. A right press, Esc,
 * the second corner of a rectangle or ellipse, a new shape or closing the editor ends it, and too
 * few points withdraw the shape. Outside drawing, a press picks a shape or grabs a point and opens
 * a gesture, so a whole drag becomes one step, closed on release. shape_ mirrors the style
 * controls: it seeds each new shape, and loading a layer or key refills it.
 */
#include "editors/ShapeEditorPresenter.h"

#include "layers/SignLayer.h"

#include <QTimer>

#include <cmath>

namespace {

// Esc posts the finishing right press at once and its release this much later.
constexpr int kEscReleaseMs = 100;

// std::lround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
int RoundPixel(double v) {
  return static_cast<int>(std::lround(v));
}

FixedPoint FixedPixel(int x, int y) {
  return FixedPoint{ToFixed(x), ToFixed(y)};
}

}  // namespace

ShapeEditorPresenter::ShapeEditorPresenter(EditorState& state, LayerEdits& edits, TFFDecoder& decoder,
                                           QObject* parent)
    : EditorPresenter(kShapeKind, state, edits, decoder, parent) {}

QStringList ShapeEditorPresenter::HintLines() {
  return {tr("1: Left click to start creating a shape."), tr("2: Right click to finish.")};
}

TSignLayer* ShapeEditorPresenter::Drawing() const {
  // drawing_ may point at a layer that undo has since taken out of the list; it is used only once
  // found there, so a stale pointer gives null instead of being dereferenced.
  if (!drawing_) return nullptr;
  const int index = Layers().IndexOf(drawing_);
  return index < 0 ? nullptr : dynamic_cast<TSignLayer*>(Layers().At(index));
}

TSignLayer* ShapeEditorPresenter::EditedShape() const {
  return dynamic_cast<TSignLayer*>(EditedLayer());
}

void ShapeEditorPresenter::ShowShape() {
  if (shapeView_) shapeView_->ShowShapeControls(shape_);
}

void ShapeEditorPresenter::SetPointer(SignCursor cursor) {
  // An unchanged cursor is not passed on to the view.
  if (cursor == pointer_) return;
  pointer_ = cursor;
  if (shapeView_) shapeView_->SetSignCursor(cursor);
}

void ShapeEditorPresenter::Confine(bool on) {
  // confined_ is set even without a view, so RestOwnControls can tell whether there is a
  // confinement to release.
  confined_ = on;
  if (shapeView_) shapeView_->ConfinePointer(on);
}

// ------------------------------------------------------------------ kinds and style

void ShapeEditorPresenter::ChooseKind(int kind) {
  // Choosing a kind resets the enabled controls to that kind's defaults; ApplyLineExclusion
  // narrows them afterwards for a polyline.
  shape_.Kind = kind;
  shape_.Enabled = StyleEnablesOf(kind);
}

void ShapeEditorPresenter::ApplyLineExclusion() {
  // On a polyline, arrow and close exclude each other: with arrow on, arrow size is enabled and
  // fill and fill colour are disabled; with close on and arrow off, the reverse. With neither, the
  // kind's defaults stay.
  if (shape_.Kind != kShapePolyline) return;
  if (shape_.LineArrow) {
    shape_.Enabled.LineArrowSize = true;
    shape_.Enabled.LineFill = shape_.Enabled.LineColor = false;
  } else if (shape_.LineClose) {
    shape_.Enabled.LineArrowSize = false;
    shape_.Enabled.LineFill = shape_.Enabled.LineColor = true;
  }
}

void ShapeEditorPresenter::line_radioClick(bool checked) {
  // Only a check acts; the button being unchecked leaves the kind alone.
  if (!checked) return;
  ChooseKind(kShapePolyline);
  ShowShape();
}

void ShapeEditorPresenter::BZ_RADIOClick(bool checked) {
  if (!checked) return;
  ChooseKind(kShapeCurve);
  ShowShape();
}

void ShapeEditorPresenter::R_RADIOClick(bool checked) {
  if (!checked) return;
  ChooseKind(kShapeRectangle);
  ShowShape();
}

void ShapeEditorPresenter::CIR_RADIOClick(bool checked) {
  if (!checked) return;
  ChooseKind(kShapeEllipse);
  ShowShape();
}

void ShapeEditorPresenter::StyleChange(EditTag tag, const QString& label,
                                       const std::function<void(TSignLayer&)>& change) {
  // While controls are being filled from a layer or key, the signals this raises must not write
  // back into the layer.
  if (State().LoadingControls) return;
  TSignLayer* layer = EditedShape();
  // With no selected shape only the controls change. The tag decides merging: the toggles and
  // colours pass EditTag::None, which never merges, while the size and width spin boxes pass their
  // own tags.
  if (!layer) return;
  // Style lives in the layer only: Paint takes it from there at every time.
  Edit(layer, tag, label, [&](TLayer& l) { change(static_cast<TSignLayer&>(l)); });
  RedrawDisplay();
}

void ShapeEditorPresenter::line_arrowClick(bool checked) {
  // The controls change before the layer, so they follow the click even with no shape selected;
  // checking arrow clears close, as ApplyLineExclusion does on load.
  shape_.LineArrow = checked;
  if (checked) {
    shape_.LineClose = false;
    shape_.Enabled.LineArrowSize = true;
    shape_.Enabled.LineFill = shape_.Enabled.LineColor = false;
  }
  ShowShape();
  // Unchecking arrow leaves ClosePath as it was; only checking clears the other flag.
  StyleChange(EditTag::None, tr("Arrow"), [checked](TSignLayer& l) {
    l.State.Arrow = checked ? 1 : 0;
    if (checked) l.State.ClosePath = 0;
  });
}

void ShapeEditorPresenter::line_closeClick(bool checked) {
  shape_.LineClose = checked;
  if (checked) {
    shape_.LineArrow = false;
    shape_.Enabled.LineArrowSize = false;
    shape_.Enabled.LineFill = shape_.Enabled.LineColor = true;
  }
  ShowShape();
  StyleChange(EditTag::None, tr("Close"), [checked](TSignLayer& l) {
    l.State.ClosePath = checked ? 1 : 0;
    if (checked) l.State.Arrow = 0;
  });
}

void ShapeEditorPresenter::line_fillClick(bool checked) {
  shape_.LineFill = checked;
  StyleChange(EditTag::None, tr("Fill"), [checked](TSignLayer& l) { l.State.Fill = checked ? 1 : 0; });
}

void ShapeEditorPresenter::line_arrow_sizeChange(int size) {
  shape_.LineArrowSize = size;
  StyleChange(EditTag::ArrowSize, tr("Arrow Size"), [size](TSignLayer& l) { l.State.ArrowSize = size; });
}

void ShapeEditorPresenter::curve_arrowClick(bool checked) {
  shape_.CurveArrow = checked;
  StyleChange(EditTag::None, tr("Arrow"), [checked](TSignLayer& l) { l.State.Arrow = checked ? 1 : 0; });
}

void ShapeEditorPresenter::curve_arrow_sizeChange(int size) {
  shape_.CurveArrowSize = size;
  StyleChange(EditTag::ArrowSize, tr("Arrow Size"), [size](TSignLayer& l) { l.State.ArrowSize = size; });
}

void ShapeEditorPresenter::R_FILLClick(bool checked) {
  shape_.RFill = checked;
  StyleChange(EditTag::None, tr("Fill"), [checked](TSignLayer& l) { l.State.Fill = checked ? 1 : 0; });
}

void ShapeEditorPresenter::CIR_FILLClick(bool checked) {
  shape_.CirFill = checked;
  StyleChange(EditTag::None, tr("Fill"), [checked](TSignLayer& l) { l.State.Fill = checked ? 1 : 0; });
}

void ShapeEditorPresenter::LINE_WIDTHChange(int width) {
  shape_.LineWidth = width;
  StyleChange(EditTag::LineWidth, tr("Line Width"), [width](TSignLayer& l) { l.State.LineWidth = width; });
}

std::optional<RgbColor> ShapeEditorPresenter::AskColor(bool rightButton) {
  // A right click, or a click while the controls are loading, opens no dialog and gives no colour.
  if (rightButton || State().LoadingControls || !shapeView_) return std::nullopt;
  const std::optional<RgbColor> c = shapeView_->ChooseColor(dialogColor_);
  // The next dialog opens on the colour picked last in any swatch.
  if (c) dialogColor_ = *c;
  return c;
}

void ShapeEditorPresenter::DRAW_COLORMouseUp(bool rightButton) {
  const std::optional<RgbColor> c = AskColor(rightButton);
  if (!c) return;
  // The swatch keeps the colour for the next new shape even when no shape is selected.
  shape_.DrawColor = *c;
  ShowShape();
  StyleChange(EditTag::None, tr("Line Colour"), [&](TSignLayer& l) { l.State.LineColor = *c; });
}

void ShapeEditorPresenter::line_colorMouseUp(bool rightButton) {
  const std::optional<RgbColor> c = AskColor(rightButton);
  if (!c) return;
  shape_.LineFillColor = *c;
  ShowShape();
  StyleChange(EditTag::None, tr("Fill Colour"), [&](TSignLayer& l) { l.State.FillColor = *c; });
}

void ShapeEditorPresenter::R_FILLCOLORMouseUp(bool ellipse, bool rightButton) {
  const std::optional<RgbColor> c = AskColor(rightButton);
  if (!c) return;
  (ellipse ? shape_.CirFillColor : shape_.RFillColor) = *c;
  ShowShape();
  StyleChange(EditTag::None, tr("Fill Colour"), [&](TSignLayer& l) { l.State.FillColor = *c; });
}

void ShapeEditorPresenter::sign_xChange(double x, double y) {
  if (State().LoadingControls) return;
  TSignLayer* layer = EditedShape();
  if (!layer) return;
  // Only the layer: a shape's position is kept for the editor and never goes into its keys.
  Edit(layer, EditTag::Position, tr("Position"), [&](TLayer& l) {
    auto& s = static_cast<TSignLayer&>(l).State;
    s.PosX = x;
    s.PosY = y;
  });
  ShowPositionBoxes(x, y);
  RedrawDisplay();
}

// ------------------------------------------------------------------ a new shape

void ShapeEditorPresenter::ADD_Sign_BUTTONClick() {
  // A drawing still open ends first, as a right click would end it.
  if (Drawing()) FinishDrawing();
  // The new shape takes its kind and every style value from shape_, so it looks like what the
  // controls show.
  auto layer = std::make_unique<TSignLayer>(shape_.Kind);
  TMySign_LAYER& s = layer->State;
  // The position is in percent of the frame (see FinishDrawing), so 50 starts the shape at the
  // frame's middle; 255 is full opacity.
  s.PosX = s.PosY = 50;
  s.LineColor = shape_.DrawColor;
  s.LineWidth = shape_.LineWidth;
  s.Opacity = 255;
  s.Rotation = 0;
  s.AppliedRotation = 0;
  s.RotateAngle = 0;
  // Only the fields this kind uses are set; the others keep what the layer's constructor gave
  // them.
  switch (layer->ShapeKind) {
    case kShapePolyline:
      s.Arrow = shape_.LineArrow ? 1 : 0;
      s.ClosePath = shape_.LineClose ? 1 : 0;
      s.ArrowSize = shape_.LineArrowSize;
      s.Fill = shape_.LineFill ? 1 : 0;
      s.FillColor = shape_.LineFillColor;
      break;
    case kShapeCurve:
      s.Arrow = shape_.CurveArrow ? 1 : 0;
      s.ArrowSize = shape_.CurveArrowSize;
      break;
    case kShapeRectangle:
      s.Fill = shape_.RFill ? 1 : 0;
      s.FillColor = shape_.RFillColor;
      break;
    default:
      s.Fill = shape_.CirFill ? 1 : 0;
      s.FillColor = shape_.CirFillColor;
      break;
  }
  // Every other shape's handles and grabbed point are cleared before the new one is drawn.
  HideAllHandles();
  // DrawMode 1 marks the layer as being drawn; LoadLayerIntoControls shows no handles for it.
  layer->DrawMode = 1;
  // Index 0 is the top of the list; the insertion is its own undo step, and the returned layer
  // becomes drawing_.
  drawing_ = Edits().Insert(0, std::move(layer), tr("Add Shape"), Place());
  rubberBand_ = false;
  State().SelLayer = 0;
  // The list grew, so the rows are read again before row 0 is selected.
  RowsModel()->Reload();
  if (View()) {
    View()->ShowLayerPanel(true);
    View()->FocusLayerPanel();
  }
  SelectRow(0);
  TimeLinePaint();
  // The cross pointer is what SIGN_DISPLAYMouseDown reads as a press that places or finishes
  // points.
  Confine(true);
  SetPointer(SignCursor::Cross);
  RedrawDisplay();
}

void ShapeEditorPresenter::PlacePoint(int x, int y) {
  TSignLayer* layer = Drawing();
  if (!layer) return;
  rubberBand_ = true;
  TArrayOfFixedPoint& points = layer->State.Points;
  // The first press finds no points and makes a slot for one. Each later press overwrites the
  // trailing point that followed the pointer, so a press at (120, 80) fixes that slot there.
  if (points.empty()) points.push_back(FixedPoint{0, 0});
  const std::size_t h = points.size() - 1;
  points[h] = FixedPixel(x, y);
  // h >= 1 means the point at index 1 was just placed: corners at (10, 10) and then (200, 150)
  // finish a rectangle with exactly two points and no trailing one.
  if ((layer->ShapeKind == kShapeRectangle || layer->ShapeKind == kShapeEllipse) && h >= 1) {
    // The second corner completes a rectangle or an ellipse.
    rubberBand_ = false;
    layer->DrawMode = 0;
    drawing_ = nullptr;
    Confine(false);
    SetPointer(SignCursor::Default);
    RedrawDisplay();
    return;
  }
  // The point that follows the pointer until the next click.
  points.push_back(FixedPoint{0, 0});
}

void ShapeEditorPresenter::FinishDrawing() {
  TSignLayer* layer = Drawing();
  // The drawing state is reset even when the layer has gone, so the pointer is always freed.
  rubberBand_ = false;
  if (shapeView_) shapeView_->FocusDisplay();
  if (layer) {
    // The point that followed the pointer goes.
    if (!layer->State.Points.empty()) layer->State.Points.pop_back();
    layer->DrawMode = 0;
  }
  drawing_ = nullptr;
  Confine(false);
  SetPointer(SignCursor::Default);
  if (!layer) return;
  // A polyline given one press holds two points before the pop (the placed one and the trailing
  // one) and one after, fewer than 2, so it is discarded; a curve needs three placed points.
  if (static_cast<int>(layer->State.Points.size()) < MinimumShapePoints(layer->ShapeKind)) {
    Discard(layer);
    RedrawDisplay();
    return;
  }
  // Only polylines and curves take their position from their points; rectangles and ellipses keep
  // the position they were created with.
  if (layer->ShapeKind == kShapePolyline || layer->ShapeKind == kShapeCurve) {
    // The top left corner of the shape's box, in percent of the frame.
    const double w = FrameWidth(), h = FrameHeight();
    // A zero frame size would divide by zero, so the position is then left as it was.
    if (w > 0 && h > 0) {
      layer->State.PosX = SmallestX(layer->State.Points) / w * 100;
      layer->State.PosY = SmallestY(layer->State.Points) / h * 100;
      ShowPositionBoxes(layer->State.PosX, layer->State.PosY);
    }
  }
  RedrawDisplay();
}

void ShapeEditorPresenter::Discard(TSignLayer* layer) {
  // Normally the newest step is this layer's insertion: it goes, and nothing is left to redo.
  if (!Edits().WithdrawInsert(layer)) {
    // Otherwise something was recorded or undone after the insertion, and the layer is deleted as
    // an ordinary undoable step.
    const int index = Layers().IndexOf(layer);
    if (index >= 0) Edits().Remove(index, tr("Delete Layer"), Place());
  }
  RowsModel()->Reload();
  const bool any = !Layers().IsEmpty();
  // The selection falls to the top row, or to -1 when the list is now empty.
  State().SelLayer = any ? 0 : -1;
  if (View()) {
    View()->ShowLayerPanel(any);
    if (any) View()->FocusLayerPanel();
  }
  SelectRow(State().SelLayer);
}

bool ShapeEditorPresenter::FormKeyPress(int key) {
  // 27 is the Escape key code; it is handled only while a shape is being drawn, and any other key
  // is left to the caller.
  if (key != 27 || !Drawing()) return false;
  // Esc is taken but does nothing before the first point is placed or while an earlier Esc is
  // still pending, so repeated presses post one finish.
  if (!rubberBand_ || escPressPending_) return true;
  // As if the right button were pressed on the display, and released a moment later.
  escPressPending_ = true;
  // Posted rather than called, so the key handler returns first; the press is replayed at the last
  // pointer position only if drawing is still open with the cross pointer.
  QTimer::singleShot(0, this, [this] {
    if (rubberBand_ && pointer_ == SignCursor::Cross) SIGN_DISPLAYMouseDown(lastPointer_, true);
    // The release 100 ms later ends the drag that the replayed press started and lets the next Esc
    // through.
    QTimer::singleShot(kEscReleaseMs, this, [this] {
      escPressPending_ = false;
      if (State().Dragging) SIGN_DISPLAYMouseUp();
    });
  });
  return true;
}

// ------------------------------------------------------------------ the display

bool ShapeEditorPresenter::ShapePickable(int index) const {
  // Only visible shape layers can be picked; with FreezeOthers on, only the selected one.
  const TLayer* l = Layers().At(index);
  if (!l || l->LayerKind != kShapeKind || !l->Visible) return false;
  return !FreezeOthers() || index == State().SelLayer;
}

void ShapeEditorPresenter::HideAllHandles() {
  for (int i = 0; i < Layers().Count(); ++i) {
    if (auto* s = dynamic_cast<TSignLayer*>(Layers().At(i))) {
      s->ShowHandles = 0;
      s->SelPoint = -1;
    }
  }
}

void ShapeEditorPresenter::SIGN_DISPLAYMouseDown(QPointF frame, bool rightButton) {
  // Display coordinates are rounded to whole frame pixels; lastPointer_ keeps them for the Esc
  // replay.
  const int x = RoundPixel(frame.x()), y = RoundPixel(frame.y());
  lastPointer_ = QPoint(x, y);
  // LastMouseX and LastMouseY are the base from which the next drag move is measured.
  State().Dragging = true;
  State().LastMouseX = x;
  State().LastMouseY = y;
  // The cross pointer means a drawing is open: left places a point, right finishes, and neither
  // opens a gesture.
  if (pointer_ == SignCursor::Cross) {
    if (!Drawing()) {
      // The shape went meanwhile; the pointer is free again.
      drawing_ = nullptr;
      rubberBand_ = false;
      Confine(false);
      SetPointer(SignCursor::Default);
      return;
    }
    if (rightButton) {
      FinishDrawing();
    } else {
      PlacePoint(x, y);
    }
    return;
  }
  const bool hand = pointer_ == SignCursor::Hand;
  // One gesture spans press to release, so all the drag's edits become one undo step; gestureOpen_
  // keeps a second press before the release from opening another.
  if (!gestureOpen_) {
    Edits().BeginGesture(hand ? tr("Move Point") : tr("Move Shape"));
    gestureOpen_ = true;
  }
  if (hand) {
    TSignLayer* layer = EditedShape();
    // A rotated shape or one without handles has no point to grab, and a press away from every
    // point keeps the earlier grab.
    if (!layer || layer->State.Rotation != 0 || !layer->ShowHandles) return;
    // The grab reach is the handle half side: 13 pixels each way on a 1920-pixel frame.
    const int point = PointWithin(layer->State.Points, x, y, HandleHalfSide(FrameWidth()));
    if (point < 0) return;
    layer->SelPoint = point;
    RedrawDisplay();
    return;
  }
  // Picking: the first pickable shape under the pointer shows its handles and is selected.
  HideAllHandles();
  // Rows are scanned from 0, the top layer, so where shapes overlap the uppermost is picked; a
  // press on no shape leaves every handle hidden and the selection unchanged.
  for (int i = 0; i < Layers().Count(); ++i) {
    if (!ShapePickable(i)) continue;
    auto* s = static_cast<TSignLayer*>(Layers().At(i));
    if (!s->HitTest(x, y)) continue;
    s->ShowHandles = 1;
    State().SelLayer = i;
    SelectRow(i);
    break;
  }
  RedrawDisplay();
}

void ShapeEditorPresenter::SIGN_DISPLAYMouseMove(QPointF frame, bool shift) {
  const int x = RoundPixel(frame.x()), y = RoundPixel(frame.y());
  lastPointer_ = QPoint(x, y);
  MaybeShowHint();
  // While drawing, a move only updates the trailing point; there is no hover or drag.
  if (rubberBand_) {
    // The last point follows the pointer.
    if (TSignLayer* layer = Drawing(); layer && !layer->State.Points.empty()) {
      layer->State.Points.back() = FixedPixel(x, y);
      RedrawDisplay();
    }
    return;
  }
  // Without a button down a move only sets the pointer shape.
  if (!State().Dragging) {
    Hover(x, y);
    return;
  }
  Drag(x, y, shift);
}

void ShapeEditorPresenter::MaybeShowHint() {
  // hintShown_ keeps this from showing the hint again; it needs a shape as the top layer and a
  // selected shape with exactly one point.
  if (hintShown_ || State().SelLayer < 0) return;
  const auto* top = dynamic_cast<const TSignLayer*>(Layers().At(0));
  const auto* selected = dynamic_cast<const TSignLayer*>(Layers().At(State().SelLayer));
  if (!top || !selected || selected->State.Points.size() != 1) return;
  hintShown_ = true;
  if (shapeView_) shapeView_->ShowDrawingHint(HintLines());
}

void ShapeEditorPresenter::Hover(int x, int y) {
  // Starting from the current pointer keeps the cross while drawing.
  SignCursor cursor = pointer_;
  if (pointer_ != SignCursor::Cross) {
    // Over a pickable shape the move pointer shows; over none the loop leaves Default, and with no
    // pickable shape at all the current pointer is kept.
    for (int i = 0; i < Layers().Count(); ++i) {
      if (!ShapePickable(i)) continue;
      if (static_cast<const TSignLayer*>(Layers().At(i))->HitTest(x, y)) {
        cursor = SignCursor::SizeAll;
        break;
      }
      cursor = SignCursor::Default;
    }
  }
  // Near a point of the selected shape the hand wins. Not while a new shape waits for its first
  // point: a press must place it.
  const TSignLayer* selected = EditedShape();
  if (!Drawing() && selected && selected->ShowHandles &&
      PointWithin(selected->State.Points, x, y, kHandHoverReach) >= 0) {
    cursor = SignCursor::Hand;
  }
  SetPointer(cursor);
}

QPoint ShapeEditorPresenter::LockedMove(int x, int y, int dx, int dy, bool shift) {
  // The lock origin is the pointer where Shift was first seen held during this drag; release
  // clears it.
  if (!shift) return QPoint(dx, dy);
  if (!axisLockStarted_) {
    axisStart_ = QPoint(x, y);
    axisLockStarted_ = true;
  }
  // Origin (100, 100) and pointer (130, 110) with dx 3 and dy 1 give (3, 0).
  return AxisLockedMove(axisStart_, QPoint(x, y), dx, dy);
}

void ShapeEditorPresenter::Drag(int x, int y, bool shift) {
  // The base moves only after a move is applied, so a refused move adds to the next one.
  const int dx = x - State().LastMouseX, dy = y - State().LastMouseY;
  TSignLayer* layer = EditedShape();
  if (!layer || !layer->ShowHandles) return;
  if (pointer_ == SignCursor::SizeAll) {
    const double w = FrameWidth(), h = FrameHeight();
    if (w <= 0 || h <= 0) return;
    const QPoint move = LockedMove(x, y, dx, dy, shift);
    Edit(layer, EditTag::None, tr("Move Shape"), [&](TLayer& l) {
      auto& shape = static_cast<TSignLayer&>(l);
      TMySign_LAYER& s = shape.State;
      // The position follows the pointer on both axes, the lock or not.
      s.PosX = (RoundEvenInt(s.PosX / 100 * w) + dx) / w * 100;
      s.PosY = (RoundEvenInt(s.PosY / 100 * h) + dy) / h * 100;
      // With a key under the play-head its points move (the redraw takes the points from the
      // keys); otherwise the layer's own.
      const int key = s.SelKey;
      if (key >= 0 && key < static_cast<int>(shape.Keys.size())) {
        MovePoints(shape.Keys[static_cast<std::size_t>(key)]->Points, move.x(), move.y());
      } else {
        MovePoints(s.Points, move.x(), move.y());
      }
    });
    ShowPositionBoxes(layer->State.PosX, layer->State.PosY);
  } else if (pointer_ == SignCursor::Hand) {
    const int point = layer->SelPoint;
    // A point move needs an unrotated shape and a grabbed point still within the points.
    if (layer->State.Rotation != 0 || point < 0 || point >= static_cast<int>(layer->State.Points.size()))
      return;
    const QPoint move = LockedMove(x, y, dx, dy, shift);
    Edit(layer, EditTag::None, tr("Move Point"), [&](TLayer& l) {
      auto& shape = static_cast<TSignLayer&>(l);
      // The point moves as a one-element array so it is clamped as whole-shape moves are; the same
      // value goes into the key under the play-head when that key has the point.
      TArrayOfFixedPoint one{shape.State.Points[static_cast<std::size_t>(point)]};
      MovePoints(one, move.x(), move.y());
      shape.State.Points[static_cast<std::size_t>(point)] = one[0];
      const int key = shape.State.SelKey;
      if (key >= 0 && key < static_cast<int>(shape.Keys.size())) {
        TArrayOfFixedPoint& keyPoints = shape.Keys[static_cast<std::size_t>(key)]->Points;
        if (point < static_cast<int>(keyPoints.size())) keyPoints[static_cast<std::size_t>(point)] = one[0];
      }
    });
  } else {
    return;
  }
  RedrawDisplay();
  // The base advances only here, after a move was applied.
  State().LastMouseX = x;
  State().LastMouseY = y;
}

void ShapeEditorPresenter::SIGN_DISPLAYMouseUp() {
  // Release always clears dragging and the axis lock, and closes the press's gesture, so the drag
  // becomes one step, or none if nothing changed.
  State().Dragging = false;
  axisLockStarted_ = false;
  if (gestureOpen_) {
    gestureOpen_ = false;
    Edits().EndGesture(Place());
  }
}

// ------------------------------------------------------------------ keys, closing, loading

void ShapeEditorPresenter::ADD_KEYClick() {
  // A key must hold the finished shape's points.
  if (Drawing()) return;
  // While the base class adds the key, addingKey_ makes LoadKeyIntoControls leave shape_ as it is.
  addingKey_ = true;
  EditorPresenter::ADD_KEYClick();
  addingKey_ = false;
}

void ShapeEditorPresenter::FormClose() {
  // An open drawing and gesture end before the base close.
  if (Drawing()) FinishDrawing();
  if (gestureOpen_) {
    gestureOpen_ = false;
    Edits().EndGesture(Place());
  }
  State().Dragging = false;
  axisLockStarted_ = false;
  Confine(false);
  SetPointer(SignCursor::Default);
  EditorPresenter::FormClose();
  // Handles go off after the base close.
  HideAllHandles();
}

void ShapeEditorPresenter::RestOwnControls() {
  // Every activation starts with the pointer free.
  drawing_ = nullptr;
  rubberBand_ = false;
  // Only an actual confinement is released.
  if (confined_) Confine(false);
  SetPointer(SignCursor::Default);
}

void ShapeEditorPresenter::LayerRowsDrawn() {
  HideAllHandles();
}

void ShapeEditorPresenter::LoadLayerIntoControls(TLayer& layer) {
  // A shape being drawn shows no handles; any other shows them as soon as it is loaded.
  if (auto* s = dynamic_cast<TSignLayer*>(&layer)) s->ShowHandles = s->DrawMode ? 0 : 1;
  EditorPresenter::LoadLayerIntoControls(layer);
}

void ShapeEditorPresenter::LoadKeyIntoControls(TLayer& layer, int key) {
  EditorPresenter::LoadKeyIntoControls(layer, key);
  const auto* shape = dynamic_cast<const TSignLayer*>(&layer);
  // A non-shape layer, or a key this editor is adding, gets only the base loading.
  if (!shape || addingKey_) return;
  const TMySign_LAYER* s = &shape->State;
  // A valid key index reads that key's values; any other, such as -1, reads the layer's own state.
  if (key >= 0 && key < static_cast<int>(shape->Keys.size()))
    s = shape->Keys[static_cast<std::size_t>(key)].get();
  // Held while shape_ and the controls are refilled, so that with LoadingControls set StyleChange
  // and AskColor ignore the control signals this raises.
  LoadingControlsGuard loading(State());
  shape_.DrawColor = s->LineColor;
  shape_.LineWidth = s->LineWidth;
  // The kind button follows the layer, every other value the key.
  ChooseKind(shape->ShapeKind);
  switch (shape->ShapeKind) {
    case kShapePolyline:
      shape_.LineArrow = s->Arrow != 0;
      shape_.LineArrowSize = s->ArrowSize;
      shape_.LineClose = s->ClosePath != 0;
      shape_.LineFill = s->Fill != 0;
      shape_.LineFillColor = s->FillColor;
      // Reapplies the arrow and close exclusion that ChooseKind's reset undid.
      ApplyLineExclusion();
      break;
    case kShapeCurve:
      shape_.CurveArrow = s->Arrow != 0;
      shape_.CurveArrowSize = s->ArrowSize;
      break;
    case kShapeRectangle:
      shape_.RFill = s->Fill != 0;
      shape_.RFillColor = s->FillColor;
      break;
    default:
      shape_.CirFill = s->Fill != 0;
      shape_.CirFillColor = s->FillColor;
      break;
  }
  ShowShape();
}
