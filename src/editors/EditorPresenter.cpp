/*
 * Drives one layer editor window: it opens the input in the decoder, plays and seeks it, and turns
 * mouse gestures on the seek slider, time line, frame display and knobs into recorded layer edits.
 * All changes go through Edit or EditKeyed, which hand them to the shared LayerEdits history
 * together with the current place (ticks, play-head, scale); OnRestored later uses that place to
 * return there on undo or redo. The shared EditorState carries the play-head, the tick time, the
 * seek target and the drag flags between handlers. Each mouse down that starts a gesture must be
 * paired with its mouse up, which ends it. Every visible change is pushed to view_, which may be
 * null, so each view call is guarded.
 */
#include "editors/EditorPresenter.h"

#include "app/core/CommonRoutines.h"
#include "media/FFDecoder.h"

#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// PLAY_Timer's interval for each speed_box item, and before the box is changed.
constexpr std::array<int, 6> kSpeedIntervalsMs = {33, 40, 42, 66, 125, 250};
constexpr int kFirstPlayIntervalMs = 30;
// The step-back search from the end of the file moves 10 ms at a time; it gives up at time 0.
constexpr int64_t kStepBackUs = 10000;
// A clip that never yields a frame again must not hang playback.
constexpr int kPlaybackRetries = 4;

// std::lround rounds halves away from zero, unlike the half-to-even RoundEven of the editor
// formulas.
int RoundPixel(double v) {
  return static_cast<int>(std::lround(v));
}

}  // namespace

// timer1_ and timer2_ act as one-shot delays: each stops itself on its first timeout. Restored is
// connected so that undo and redo, even when made from another editor sharing edits, come back
// through OnRestored.
EditorPresenter::EditorPresenter(EditorKind kind, EditorState& state, LayerEdits& edits, TFFDecoder& decoder,
                                 QObject* parent)
    : QObject(parent), kind_(kind), state_(state), edits_(edits), decoder_(decoder), rows_(edits.Layers()) {
  playTimer_.setInterval(kFirstPlayIntervalMs);
  timer1_.setInterval(600);
  timer2_.setInterval(500);
  connect(&playTimer_, &QTimer::timeout, this, &EditorPresenter::PLAY_TimerTimer);
  connect(&timer1_, &QTimer::timeout, this, &EditorPresenter::Timer1Timer);
  connect(&timer2_, &QTimer::timeout, this, &EditorPresenter::Timer2Timer);
  connect(&edits_, &LayerEdits::Restored, this, &EditorPresenter::OnRestored);
}

EditorPresenter::~EditorPresenter() = default;

// FormActivate reads both values, so they must be set before the window activates.
void EditorPresenter::SetInput(const QString& fileName, int64_t durationUs) {
  fileName_ = fileName;
  inputDurationUs_ = durationUs;
}

// Gives null when nothing is selected, when At finds no layer, or when the layer is of another
// kind. Every edit path goes through it, so an editor never changes layers of another kind.
TLayer* EditorPresenter::EditedLayer() const {
  TLayer* l = edits_.Layers().At(state_.SelLayer);
  return l && l->LayerKind == kind_ ? l : nullptr;
}

// The tick time, not the decoded frame's time, decides where keyed values are evaluated and keys
// are placed.
int64_t EditorPresenter::DrawTimeUs() const {
  return TimeFromTicks(state_.CurrentTicks, state_.VideoDuration);
}

int EditorPresenter::TimeLineWidth() const {
  return ::TimeLineWidth(state_.VideoDuration, state_.Scale);
}

// Recording Place() with each change lets OnRestored bring the play-head back to where the change
// was made.
void EditorPresenter::Edit(TLayer* layer, EditTag tag, const QString& label,
                           const std::function<void(TLayer&)>& change) {
  edits_.Change(layer, tag, label, Place(), change);
}

// ------------------------------------------------------------------ activation and redraw

void EditorPresenter::FormActivate() {
  if (state_.AppClosing) return;
  {
    // While the guard lives, change handlers such as text_xChange and ROTATE_XChange see
    // LoadingControls and record nothing for these resets.
    LoadingControlsGuard loading(state_);
    ShowSeekKnob(kSeekKnobRest);
    controls_.OpacityKnob = kValueKnobLast;
    controls_.RotateKnob = kValueKnobFirst;
    controls_.OpacityLabel = controls_.RotateLabel = QStringLiteral("0");
    controls_.Turns = 1;
    ShowControls();
    RestOwnControls();
  }
  if (view_) view_->SetPlaying(false);
  if (view_) view_->SetScale(state_.Scale);

  state_.VideoDuration = inputDurationUs_;
  // On failure open_ stays false, so OnRestored ignores this editor, and timer2_ shows the error
  // and closes the window 500 ms later.
  if (!decoder_.LoadFile(fileName_) || !decoder_.Seek(0) || !decoder_.Decode(-1)) {
    open_ = false;
    decoder_.CloseFile();
    timer2_.start();
    return;
  }
  TakeDecodedFrame();
  open_ = true;

  state_.PlayheadTop = 3;
  state_.SetPlayheadX(kTimeLineMargin);
  state_.CurrentTicks = 0;
  ScrollToPlayhead();
  TimeLinePaint();
  if (view_) {
    view_->SetPositionText(FormatTime(decoder_.FrameTime()));
    view_->SetDurationText(FormatTime(state_.VideoDuration));
  }

  // The first row is selected when there is any layer. With none, SelLayer is cleared first
  // because SelectRow(-1) leaves it untouched.
  rows_.Reload();
  const bool any = !Layers().IsEmpty();
  if (view_) view_->ShowLayerPanel(any);
  if (any) {
    if (view_) view_->FocusLayerPanel();
    SelectRow(0);
  } else {
    state_.SelLayer = -1;
    SelectRow(-1);
  }
  RedrawDisplay();
}

// A drag cut short by closing would leave the history inside a gesture. Only the time line, frame
// display and knob drags begin one, hence the InGesture check.
void EditorPresenter::FormClose() {
  open_ = false;
  playTimer_.stop();
  timer1_.stop();
  timer2_.stop();
  if (state_.Dragging) {
    state_.Dragging = false;
    if (edits_.InGesture()) edits_.EndGesture(Place());
  }
}

void EditorPresenter::TakeDecodedFrame() {
  decoder_.CopyToBitmap(decoded_);
}

// Layers are painted onto a fresh copy each time, so decoded_ stays clean for the next redraw.
// Knob and position edits redraw without decoding again.
void EditorPresenter::RedrawDisplay() {
  if (state_.AppClosing) return;
  if (decoded_.isNull()) return;
  // FrameBitmap gets the decoded frame; the copy reuses its buffer when nothing else holds it.
  QImage& frame = state_.FrameBitmap;
  // The buffer is reallocated on a size or format change, or when it is shared, so painting never
  // writes into another holder's data.
  if (frame.size() != decoded_.size() || frame.format() != decoded_.format() || !frame.isDetached()) {
    frame = QImage(decoded_.size(), decoded_.format());
  }
  if (frame.bytesPerLine() == decoded_.bytesPerLine()) {
    std::memcpy(frame.bits(), decoded_.constBits(), static_cast<std::size_t>(decoded_.sizeInBytes()));
  } else {
    // Row by row when the strides differ, copying width x 4 bytes per row, so the frame is taken
    // as 32-bit pixels.
    for (int y = 0; y < decoded_.height(); ++y)
      std::memcpy(frame.scanLine(y), decoded_.constScanLine(y),
                  static_cast<std::size_t>(decoded_.width()) * 4);
  }
  Layers().PaintAll(frame, PaintMode::Preview, DrawTimeUs());
  if (view_) view_->ShowFrame(frame);
}

// ------------------------------------------------------------------ seeking

bool EditorPresenter::SeekAndDecode(int64_t targetUs) {
  if (decoder_.Seek(targetUs) && decoder_.Decode(-1)) {
    TakeDecodedFrame();
    return true;
  }
  // Past the last frame: step back from the end until a frame decodes.
  for (int64_t n = state_.VideoDuration; decoder_.FrameTime() < 0;) {
    n -= kStepBackUs;
    if (n < 0) return false;
    if (decoder_.Seek(n) && decoder_.Decode(-1)) break;
  }
  TakeDecodedFrame();
  return true;
}

// Playback pauses for the seek and ResumeAfterSeek restarts it on mouse up. The display is redrawn
// even when the seek failed, but the knob and time text are updated only for a decoded frame.
void EditorPresenter::SeekAndShow() {
  if (playTimer_.isActive()) {
    playTimer_.stop();
    state_.ResumeAfterSeek = true;
  }
  const bool shown = SeekAndDecode(state_.SeekTarget);
  RedrawDisplay();
  if (!shown) return;
  const int64_t p = decoder_.FrameTime();
  ShowSeekKnob(SeekKnobFromPosition(p, state_.VideoDuration));
  if (view_) view_->SetPositionText(FormatTime(p));
}

void EditorPresenter::ShowSeekKnob(int left) {
  seekKnob_ = left;
  if (view_) view_->SetSeekKnob(left);
}

// The scroll range is the time line's width minus the visible width, and the view is only touched
// when the position changes.
void EditorPresenter::ScrollToPlayhead() {
  if (!view_) return;
  const int width = view_->TimeLineViewWidth();
  const int maxScroll = std::max(0, TimeLineWidth() - width);
  const int p = ScrollToShow(state_.PlayheadX, view_->TimeLineScroll(), width, maxScroll);
  if (p != view_->TimeLineScroll()) view_->SetTimeLineScroll(p);
}

// Ticks come straight from the position, so they keep sub-pixel precision that the truncated
// play-head pixel lacks.
void EditorPresenter::SetPlayheadFromPosition(int64_t positionUs) {
  state_.SetPlayheadX(PlayheadFromPosition(positionUs, state_.VideoDuration, TimeLineWidth()));
  state_.CurrentTicks = TicksFromPosition(positionUs);
}

// Here the ticks are quantised to the pixel, so a key added after a click lands exactly on a
// pixel.
void EditorPresenter::SetPlayheadFromX(int x) {
  state_.SetPlayheadX(x);
  state_.CurrentTicks = TicksFromPlayhead(x, state_.Scale);
}

// ------------------------------------------------------------------ playback

void EditorPresenter::Play_ButtonClick() {
  playTimer_.start();
  if (view_) view_->SetPlaying(true);
}

void EditorPresenter::Pause_ButtonClick() {
  StopTimer(true);
}

void EditorPresenter::StopTimer(bool showPlay) {
  playTimer_.stop();
  if (showPlay && view_) view_->SetPlaying(false);
}

// The knob is put at rest before the seek, so it stays there even if decoding frame 0 fails and
// the handler returns early. timer1_ shows the play button again 600 ms after a successful stop.
void EditorPresenter::Stop_ButtonClick() {
  ShowSeekKnob(kSeekKnobRest);
  StopTimer(true);
  if (!decoder_.Seek(0) || !decoder_.Decode(-1)) return;
  TakeDecodedFrame();
  timer1_.start();
  SetPlayheadFromX(kTimeLineMargin);
  state_.CurrentTicks = 0;
  if (view_) view_->SetTimeLineScroll(0);
  TimeLinePaint();
  if (view_) view_->SetPositionText(FormatTime(decoder_.FrameTime()));
  RedrawDisplay();
}

// Indexes outside the six known speeds leave the interval as it was.
void EditorPresenter::speed_boxChange(int index) {
  if (index < 0 || index >= static_cast<int>(kSpeedIntervalsMs.size())) return;
  playTimer_.setInterval(kSpeedIntervalsMs[static_cast<std::size_t>(index)]);
}

// When a decode fails, up to four rounds rewind at end of file and decode twice, and only the
// second decode's result counts. If all fail, playback stops instead of retrying forever.
void EditorPresenter::PLAY_TimerTimer() {
  bool ok = decoder_.Decode(-1);
  for (int tries = 0; !ok && tries < kPlaybackRetries; ++tries) {
    // The end of the file: playback goes on from the start.
    if (decoder_.EndOfFile()) decoder_.Seek(0);
    decoder_.Decode(-1);
    ok = decoder_.Decode(-1);
  }
  if (!ok) {
    StopTimer(true);
    return;
  }
  TakeDecodedFrame();
  // During a drag the frame is kept, but the knob, play-head and display are left to the drag
  // handler.
  if (state_.Dragging) return;
  const int64_t p = decoder_.FrameTime();
  ShowSeekKnob(SeekKnobFromPosition(p, state_.VideoDuration));
  SetPlayheadFromPosition(p);
  ScrollToPlayhead();
  TimeLinePaint();
  if (view_) view_->SetPositionText(FormatTime(p));
  RedrawDisplay();
}

void EditorPresenter::Timer1Timer() {
  if (view_) view_->SetPlaying(false);
  timer1_.stop();
}

void EditorPresenter::Timer2Timer() {
  timer2_.stop();
  if (view_) {
    view_->ShowOpenError();
    view_->CloseWindow();
  }
}

// ------------------------------------------------------------------ seek slider

void EditorPresenter::JD_ButtonMouseDown(QPoint screen) {
  state_.Dragging = true;
  state_.LastMouseX = screen.x();
  state_.LastMouseY = screen.y();
}

// The knob moves by pointer deltas, while the play-head follows the frame actually decoded, not
// the knob's time.
void EditorPresenter::JD_ButtonMouseMove(QPoint screen) {
  if (!state_.Dragging) return;
  int left = seekKnob_;
  KnobStep(left, state_.LastMouseX, screen.x(), kSeekKnobFirst, kSeekKnobLast);
  ShowSeekKnob(left);
  state_.SeekTarget = SeekTimeFromKnob(left, state_.VideoDuration);
  if (playTimer_.isActive()) {
    playTimer_.stop();
    state_.ResumeAfterSeek = true;
  }
  if (!SeekAndDecode(state_.SeekTarget)) return;
  const int64_t p = decoder_.FrameTime();
  SetPlayheadFromPosition(p);
  ScrollToPlayhead();
  TimeLinePaint();
  if (view_) view_->SetPositionText(FormatTime(p));
  RedrawDisplay();
}

// If playback was paused for seeking it restarts; otherwise the last decoded frame is shown.
void EditorPresenter::JD_ButtonMouseUp() {
  state_.Dragging = false;
  if (state_.ResumeAfterSeek) {
    playTimer_.start();
    state_.ResumeAfterSeek = false;
  } else {
    RedrawDisplay();
  }
}

// ------------------------------------------------------------------ time line

std::vector<int> EditorPresenter::MarkerPixels(const TLayer& layer) const {
  std::vector<int> out;
  const int width = TimeLineWidth();
  for (int64_t t : KeyTimes(layer)) out.push_back(KeyPixel(t, state_.VideoDuration, width));
  return out;
}

// Painting also sorts the keys and sets the layer's selected key from the play-head pixel.
// EditKeyed, ADD_KEYClick and the key buttons rely on that selection being current. A zero
// duration leaves the time line unpainted, since every pixel formula divides by it.
void EditorPresenter::TimeLinePaint() {
  if (state_.VideoDuration == 0 || state_.AppClosing) {
    timeLine_.Painted = false;
    if (view_) view_->ShowTimeLine(timeLine_);
    return;
  }
  timeLine_.Painted = true;
  timeLine_.Width = TimeLineWidth();
  timeLine_.PlayheadX = state_.PlayheadX;
  timeLine_.PlayheadTop = state_.PlayheadTop;
  timeLine_.MarkerX.clear();
  timeLine_.SelectedMarker = -1;
  if (TLayer* layer = EditedLayer()) {
    SortLayerKeys(*layer);
    timeLine_.MarkerX = MarkerPixels(*layer);
    const KeySelection sel = SelectKeyAtPlayhead(timeLine_.MarkerX, state_.PlayheadX);
    SetSelKey(*layer, sel.SelKey);
    timeLine_.SelectedMarker = sel.SelKey;
    if (view_)
      view_->SetKeyButtons(KeyButtons{sel.AddEnabled, sel.DelEnabled, sel.PrevEnabled, sel.NextEnabled});
  }
  if (view_) view_->ShowTimeLine(timeLine_);
}

// Sorting during a drag can reorder keys, so the dragged key is found by its id and falls back to
// the selected key when no id was taken.
int EditorPresenter::DraggedKeyIndex() const {
  TLayer* layer = EditedLayer();
  if (!layer) return -1;
  const int byId = KeyIndexOf(*layer, draggedKey_);
  return byId >= 0 ? byId : SelKeyOf(*layer);
}

void EditorPresenter::TimeLineMouseDown(int x, int y, bool shift) {
  state_.CopyKeyOnDrag = shift;
  state_.Dragging = true;
  state_.LastMouseX = x;
  state_.LastMouseY = y;
  draggedKey_ = nullptr;
  // The gesture begins even when the click is outside the span, so TimeLineMouseUp's EndGesture
  // always has one to end.
  edits_.BeginGesture(shift ? tr("Copy Key") : tr("Move Key"));
  const int width = TimeLineWidth();
  const bool hand = cursor_ == TimeLineCursor::Hand;
  if (!(x >= kTimeLineMargin && x <= width - kTimeLineMargin) && !hand) return;
  if (hand) {
    TLayer* layer = EditedLayer();
    if (!layer) return;
    SortLayerKeys(*layer);
    const std::vector<int> markers = MarkerPixels(*layer);
    const int key = KeyMarkerAt(markers, x, y);
    if (key >= 0) {
      LoadKeyIntoControls(*layer, key);
      const int kx = markers[static_cast<std::size_t>(key)];
      // The click snaps to the marker's centre, and the key's time is re-quantised to its pixel.
      // At the seconds scale, kx = 1500 becomes 30 000 000 us.
      x = kx + kTimeLineMargin;
      draggedKey_ = KeyId(*layer, key);
      Edit(layer, EditTag::None, tr("Move Key"),
           [&](TLayer& l) { SetKeyTime(l, key, RequantisedKeyTime(kx, state_.Scale)); });
    }
  }
  SetPlayheadFromX(x);
  TimeLinePaint();
  state_.SeekTarget = SeekTimeFromX(x, state_.VideoDuration, width);
  SeekAndShow();
}

void EditorPresenter::TimeLineMouseMove(int x, int y) {
  const int width = TimeLineWidth();
  // Without a button held, only the cursor is chosen. The cursor then decides whether a drag moves
  // the play-head (Split) or a key (Hand).
  if (!state_.Dragging) {
    TimeLineCursor c = TimeLineCursor::Default;
    if (state_.PlayheadGrip.contains(x, y)) {
      c = TimeLineCursor::Split;
    } else if (TLayer* layer = EditedLayer()) {
      if (KeyMarkerAt(MarkerPixels(*layer), x, y) >= 0) c = TimeLineCursor::Hand;
    }
    if (c != cursor_) {
      cursor_ = c;
      if (view_) view_->SetTimeLineCursor(c);
    }
    return;
  }
  if (cursor_ == TimeLineCursor::Split) {
    const int nx = x + state_.PlayheadX - state_.LastMouseX;
    // A rejected step keeps LastMouseX, so the play-head keeps its offset from the pointer and
    // catches up when the pointer comes back into range.
    if (nx < kTimeLineMargin || nx >= width - kTimeLineMargin) return;
    SetPlayheadFromX(nx);
    ScrollToPlayhead();
    state_.LastMouseX = x;
    state_.LastMouseY = y;
    TimeLinePaint();
    if (x >= kTimeLineMargin && x <= width - kTimeLineMargin) {
      state_.SeekTarget = SeekTimeFromX(x, state_.VideoDuration, width);
      SeekAndShow();
    }
  } else if (cursor_ == TimeLineCursor::Hand) {
    TLayer* layer = EditedLayer();
    if (!layer) return;
    const int key = DraggedKeyIndex();
    if (key < 0) return;
    const int kx = KeyPixel(KeyTimeOf(*layer, key), state_.VideoDuration, width);
    const int nk = kx + x - state_.LastMouseX;
    // The key may not leave 0..span, measured in marker pixels.
    if (nk < 0 || nk > width - 2 * kTimeLineMargin) return;
    SetPlayheadFromX(state_.PlayheadX + x - state_.LastMouseX);
    ScrollToPlayhead();
    // The key takes the tick time of the play-head it was moved with.
    const int64_t keyTime = DrawTimeUs();
    if (state_.CopyKeyOnDrag) {
      state_.CopyKeyOnDrag = false;
      // The copy takes the layer's values, which are the grabbed key's (drawn at its time);
      // the grabbed key stays where it was and the copy is dragged from here on.
      Edit(layer, EditTag::None, tr("Copy Key"), [&](TLayer& l) { AddKeyAt(l, keyTime); });
      // The id of the last key is taken as the new copy, and the rest of the drag follows it.
      // CopyKeyOnDrag was cleared, so one drag makes at most one copy.
      draggedKey_ = KeyId(*layer, KeyCount(*layer) - 1);
    } else {
      Edit(layer, EditTag::None, tr("Move Key"), [&](TLayer& l) { SetKeyTime(l, key, keyTime); });
    }
    TimeLinePaint();
    state_.LastMouseX = x;
    state_.LastMouseY = y;
    if (x >= kTimeLineMargin && x <= width - kTimeLineMargin) {
      state_.SeekTarget = SeekTimeFromX(x, state_.VideoDuration, width);
      SeekAndShow();
    }
  }
}

void EditorPresenter::TimeLineMouseUp() {
  state_.Dragging = false;
  draggedKey_ = nullptr;
  if (state_.ResumeAfterSeek) {
    playTimer_.start();
    state_.ResumeAfterSeek = false;
  }
  edits_.EndGesture(Place());
}

// After the add, TimeLinePaint re-sorts and selects the key at the play-head, whose values then
// fill the controls.
void EditorPresenter::ADD_KEYClick() {
  TLayer* layer = EditedLayer();
  if (!layer) return;
  const int64_t keyTime = DrawTimeUs();
  Edit(layer, EditTag::None, tr("Add Key"), [&](TLayer& l) { AddKeyAt(l, keyTime); });
  TimeLinePaint();
  const int sel = SelKeyOf(*layer);
  if (sel != -1) LoadKeyIntoControls(*layer, sel);
  RedrawDisplay();
}

void EditorPresenter::DEL_KEYClick() {
  TLayer* layer = EditedLayer();
  if (!layer) return;
  const int sel = SelKeyOf(*layer);
  if (sel < 0 || sel >= KeyCount(*layer)) return;
  Edit(layer, EditTag::None, tr("Delete Key"), [&](TLayer& l) { RemoveKey(l, sel); });
  TimeLinePaint();
  RedrawDisplay();
}

// Acts as a Hand click at the marker's centre: y = 46 lies inside the 38..54 marker band. The key
// is re-quantised, the play-head moves and seeks, and the click's gesture is begun and ended.
void EditorPresenter::NEXT_KEYClick() {
  TLayer* layer = EditedLayer();
  if (!layer) return;
  const int target = SelKeyOf(*layer) + 1;
  if (target < 0 || target >= KeyCount(*layer)) return;
  const int x = KeyPixel(KeyTimeOf(*layer, target), state_.VideoDuration, TimeLineWidth()) + kTimeLineMargin;
  cursor_ = TimeLineCursor::Hand;
  TimeLineMouseDown(x, 46, false);
  TimeLineMouseUp();
  cursor_ = TimeLineCursor::Default;
  if (view_) view_->SetTimeLineCursor(cursor_);
  ScrollToPlayhead();
  TimeLinePaint();
}

// The same simulated click as NEXT_KEYClick, one key back.
void EditorPresenter::PRV_KEYClick() {
  TLayer* layer = EditedLayer();
  if (!layer) return;
  const int target = SelKeyOf(*layer) - 1;
  if (target < 0 || target >= KeyCount(*layer)) return;
  const int x = KeyPixel(KeyTimeOf(*layer, target), state_.VideoDuration, TimeLineWidth()) + kTimeLineMargin;
  cursor_ = TimeLineCursor::Hand;
  TimeLineMouseDown(x, 46, false);
  TimeLineMouseUp();
  cursor_ = TimeLineCursor::Default;
  if (view_) view_->SetTimeLineCursor(cursor_);
  ScrollToPlayhead();
  TimeLinePaint();
}

// The play-head's pixel is converted while ticks stay unchanged, so the time under it is kept.
void EditorPresenter::Min_BUTTONClick() {
  state_.Scale = TimeScale::Seconds;
  if (view_) view_->SetScale(state_.Scale);
  state_.SetPlayheadX(PlayheadAfterScaleSwitch(state_.PlayheadX, TimeScale::Seconds));
  TimeLinePaint();
}

void EditorPresenter::SEC_buttonClick() {
  state_.Scale = TimeScale::Minutes;
  if (view_) view_->SetScale(state_.Scale);
  state_.SetPlayheadX(PlayheadAfterScaleSwitch(state_.PlayheadX, TimeScale::Minutes));
  TimeLinePaint();
}

// ------------------------------------------------------------------ layer panel

void EditorPresenter::SelectRow(int row) {
  if (row >= Layers().Count()) row = -1;
  if (view_) view_->SelectLayerRow(row);
  LayerRowsDrawn();
  if (row >= 0) state_.SelLayer = row;
  if (TLayer* layer = EditedLayer(); layer && row >= 0) LoadLayerIntoControls(*layer);
  TimeLinePaint();
}

void EditorPresenter::layer_listSelect(int row) {
  if (row < 0 || row >= Layers().Count()) return;
  state_.SelLayer = row;
  LayerRowsDrawn();
  if (TLayer* layer = EditedLayer()) LoadLayerIntoControls(*layer);
  TimeLinePaint();
}

// A press inside the row's small box at x 9..34, y 11..34 flips visibility between 0 and 1 as its
// own recorded edit. Any press redraws.
void EditorPresenter::layer_listMouseDown(int row, int x, int yInRow) {
  if (row < 0 || row >= Layers().Count()) return;
  if (x > 8 && x < 35 && yInRow > 10 && yInRow < 35) {
    edits_.CloseMerging();
    Edit(Layers().At(row), EditTag::None, tr("Show or Hide Layer"),
         [](TLayer& l) { l.Visible = l.Visible ? 0 : 1; });
    rows_.RowChanged(row);
  }
  RedrawDisplay();
}

// The selection moves to the new last layer if it fell off the end. It is cleared if the layer now
// at that index belongs to another editor.
void EditorPresenter::SpeedButton2Click() {
  const int count = Layers().Count();
  if (state_.SelLayer < 0 || state_.SelLayer >= count) return;
  edits_.Remove(state_.SelLayer, tr("Delete Layer"), Place());
  rows_.Reload();
  const int left = Layers().Count();
  if (state_.SelLayer > left - 1) state_.SelLayer = left - 1;
  if (TLayer* l = Layers().At(state_.SelLayer); l && l->LayerKind != kind_) state_.SelLayer = -1;
  if (view_) view_->ShowLayerPanel(left > 0);
  SelectRow(state_.SelLayer);
  RedrawDisplay();
}

// Index 0 cannot move up. The selection follows the moved layer.
void EditorPresenter::SpeedButton3Click() {
  if (state_.SelLayer <= 0 || state_.SelLayer >= Layers().Count()) return;
  edits_.MoveUp(state_.SelLayer, Place());
  rows_.Reload();
  --state_.SelLayer;
  SelectRow(state_.SelLayer);
  RedrawDisplay();
}

void EditorPresenter::SpeedButton4Click() {
  if (state_.SelLayer < 0 || state_.SelLayer >= Layers().Count() - 1) return;
  edits_.MoveDown(state_.SelLayer, Place());
  rows_.Reload();
  ++state_.SelLayer;
  SelectRow(state_.SelLayer);
  RedrawDisplay();
}

// With freeze on, only the selected layer can be picked on the frame display.
void EditorPresenter::lock_1Click() {
  freeze_ = true;
  if (view_) view_->SetFreezeOthers(true);
}

void EditorPresenter::lock_2Click() {
  freeze_ = false;
  if (view_) view_->SetFreezeOthers(false);
}

// ------------------------------------------------------------------ frame display

bool EditorPresenter::Pickable(int index) const {
  // Tiled, hidden and other-kind layers are never picked.
  const TLayer* l = Layers().At(index);
  if (!l || l->LayerKind != kind_ || !l->Visible || IsTiled(*l)) return false;
  return !freeze_ || index == state_.SelLayer;
}

// The first pickable layer in list order whose rectangle, edges included, holds the rounded point
// wins.
int EditorPresenter::LayerAt(QPointF frame) const {
  const int x = RoundPixel(frame.x());
  const int y = RoundPixel(frame.y());
  for (int i = 0; i < Layers().Count(); ++i) {
    if (!Pickable(i)) continue;
    const PixelRect r = DrawRectOf(*Layers().At(i));
    if (x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom) return i;
  }
  return -1;
}

void EditorPresenter::TEXT_DISPLAYMouseDown(QPointF frame) {
  state_.Dragging = true;
  edits_.BeginGesture(tr("Move"));
  const int hit = LayerAt(frame);
  if (hit >= 0) SelectRow(hit);
  state_.LastMouseX = RoundPixel(frame.x());
  state_.LastMouseY = RoundPixel(frame.y());
}

// displayMove_ comes from hovering before the press, so a drag started off every layer moves
// nothing. Positions are percentages of the frame. PosX 50 in a 1920-wide frame is 960 px, and a
// 19 px move gives (960 + 19) / 1920 x 100 = 50.99.
void EditorPresenter::TEXT_DISPLAYMouseMove(QPointF frame, bool shift) {
  if (!state_.Dragging) {
    const bool move = LayerAt(frame) >= 0;
    if (move != displayMove_) {
      displayMove_ = move;
      if (view_) view_->SetDisplayCursor(move);
    }
    return;
  }
  TLayer* layer = EditedLayer();
  if (!displayMove_ || !layer || FrameWidth() <= 0 || FrameHeight() <= 0) return;
  const double w = FrameWidth();
  const double h = FrameHeight();
  const int x = RoundPixel(frame.x());
  const int y = RoundPixel(frame.y());
  KeyedValues v = ReadKeyed(*layer);
  const int px = RoundPixel(v.PosX / 100 * w);
  const int py = RoundPixel(v.PosY / 100 * h);
  const double newX = (x + px - state_.LastMouseX) / w * 100;
  const double newY = (y + py - state_.LastMouseY) / h * 100;
  if (!shift) {
    v.PosX = newX;
    v.PosY = newY;
  } else {
    // With Shift, the point where the axis lock started stays fixed until mouse up. The axis with
    // the larger displacement from it is moved, and ties move Y.
    if (!axisLockStarted_) {
      axisStart_ = QPoint(x, y);
      axisLockStarted_ = true;
    }
    if (std::abs(y - axisStart_.y()) < std::abs(x - axisStart_.x())) {
      v.PosX = newX;
    } else {
      v.PosY = newY;
    }
  }
  EditKeyed(KeyedField::Position, v, EditTag::Position, tr("Move"));
  ShowPositionBoxes(v.PosX, v.PosY);
  state_.LastMouseX = x;
  state_.LastMouseY = y;
  RedrawDisplay();
}

void EditorPresenter::TEXT_DISPLAYMouseUp() {
  state_.Dragging = false;
  axisLockStarted_ = false;
  edits_.EndGesture(Place());
}

// ------------------------------------------------------------------ value controls

void EditorPresenter::EditKeyed(KeyedField field, const KeyedValues& values, EditTag tag,
                                const QString& label) {
  TLayer* layer = EditedLayer();
  if (!layer) return;
  if (KeyCount(*layer) > 0 && SelKeyOf(*layer) == -1) {
    // Between keys the value goes into the state only, and the redraw that follows every edit
    // replaces it with the value of the keys again: nothing lasts, so nothing is recorded.
    WriteKeyed(*layer, -1, field, values);
    return;
  }
  Edit(layer, tag, label, [&](TLayer& l) {
    WriteKeyed(l, -1, field, values);
    const int key = SelKeyOf(l);
    if (key != -1) WriteKeyed(l, key, field, values);
  });
}

// controls_ mirrors the boxes even while loading, but only user changes are recorded.
void EditorPresenter::text_xChange(double x, double y) {
  controls_.X = x;
  controls_.Y = y;
  if (state_.LoadingControls || !EditedLayer()) return;
  KeyedValues v = ReadKeyed(*EditedLayer());
  v.PosX = x;
  v.PosY = y;
  EditKeyed(KeyedField::Position, v, EditTag::Position, tr("Position"));
  RedrawDisplay();
}

void EditorPresenter::Opacity_JDMouseDown(QPoint screen) {
  state_.Dragging = true;
  state_.LastMouseX = screen.x();
  state_.LastMouseY = screen.y();
  edits_.BeginGesture(tr("Opacity"));
}

// The knob moves even when no layer of this kind is selected; the value and label change only for
// an edited layer. Knob 631 gives opacity 128, shown as 50 percent.
void EditorPresenter::Opacity_JDMouseMove(QPoint screen) {
  if (!state_.Dragging || Layers().IsEmpty()) return;
  KnobStep(controls_.OpacityKnob, state_.LastMouseX, screen.x(), kValueKnobFirst, kValueKnobLast);
  TLayer* layer = EditedLayer();
  if (layer) {
    KeyedValues v = ReadKeyed(*layer);
    v.Opacity = OpacityFromKnob(controls_.OpacityKnob);
    controls_.OpacityLabel = QString::number(OpacityPercent(v.Opacity));
    EditKeyed(KeyedField::Opacity, v, EditTag::Opacity, tr("Opacity"));
  }
  ShowControls();
  if (layer) RedrawDisplay();
}

void EditorPresenter::Opacity_JDMouseUp() {
  state_.Dragging = false;
  edits_.EndGesture(Place());
}

void EditorPresenter::Rotate_JDMouseDown(QPoint screen) {
  state_.Dragging = true;
  state_.LastMouseX = screen.x();
  state_.LastMouseY = screen.y();
  edits_.BeginGesture(tr("Rotation"));
}

// Knob 611 gives the angle 60 x 2.25 = 135, and with 2 turns a rotation of 270.
void EditorPresenter::Rotate_JDMouseMove(QPoint screen) {
  if (!state_.Dragging || Layers().IsEmpty()) return;
  KnobStep(controls_.RotateKnob, state_.LastMouseX, screen.x(), kValueKnobFirst, kValueKnobLast);
  TLayer* layer = EditedLayer();
  if (layer) {
    KeyedValues v = ReadKeyed(*layer);
    v.Rotation = RotationFromKnob(controls_.RotateKnob, controls_.Turns);
    v.RotateAngle = AngleFromKnob(controls_.RotateKnob);
    controls_.RotateLabel = QString::number(v.RotateAngle);
    EditKeyed(KeyedField::Rotation, v, EditTag::Rotation, tr("Rotation"));
  }
  ShowControls();
  if (layer) RedrawDisplay();
}

void EditorPresenter::Rotate_JDMouseUp() {
  state_.Dragging = false;
  edits_.EndGesture(Place());
}

// A new turn count keeps the knob's angle and recomputes the total rotation from it.
void EditorPresenter::ROTATE_XChange(int turns) {
  controls_.Turns = turns;
  if (state_.LoadingControls) return;
  TLayer* layer = EditedLayer();
  if (!layer) return;
  KeyedValues v = ReadKeyed(*layer);
  v.Rotation = RotationFromKnob(controls_.RotateKnob, turns);
  v.RotateAngle = AngleFromKnob(controls_.RotateKnob);
  controls_.RotateLabel = QString::number(v.RotateAngle);
  EditKeyed(KeyedField::Rotation, v, EditTag::Turns, tr("Turns"));
  ShowControls();
  RedrawDisplay();
}

// Under the guard, a text_xChange raised by updating the boxes records nothing.
void EditorPresenter::ShowPositionBoxes(double x, double y) {
  LoadingControlsGuard loading(state_);
  controls_.X = x;
  controls_.Y = y;
  ShowControls();
}

void EditorPresenter::ShowControls() {
  if (view_) view_->ShowKeyedControls(controls_);
}

// Key -1 reads the layer's current values; turns come from the rotation divided by the angle.
void EditorPresenter::LoadKeyIntoControls(TLayer& layer, int key) {
  LoadingControlsGuard loading(state_);
  const KeyedValues v = ReadKeyed(layer, key);
  controls_.X = v.PosX;
  controls_.Y = v.PosY;
  controls_.OpacityKnob = KnobFromOpacity(v.Opacity);
  controls_.OpacityLabel = QString::number(OpacityPercent(v.Opacity));
  controls_.RotateKnob = KnobFromAngle(v.RotateAngle);
  controls_.RotateLabel = QString::number(v.RotateAngle);
  controls_.Turns = TurnsOf(v.Rotation, v.RotateAngle);
  ShowControls();
}

void EditorPresenter::LoadLayerIntoControls(TLayer& layer) {
  LoadKeyIntoControls(layer, -1);
}

// ------------------------------------------------------------------ undo

void EditorPresenter::Undo() {
  // A drag holds an open gesture, so undo and redo wait until it ends.
  if (state_.Dragging) return;
  edits_.Undo();
}

void EditorPresenter::Redo() {
  if (state_.Dragging) return;
  edits_.Redo();
}

EditPlace EditorPresenter::Place() const {
  return EditPlace{state_.CurrentTicks, state_.PlayheadX, state_.Scale};
}

void EditorPresenter::OnRestored(TLayer* layer, const EditPlace& place) {
  // Several editors share the history; only the open one shows what came back.
  if (restoring_ || !open_) return;
  restoring_ = true;
  rows_.Reload();
  if (view_) view_->ShowLayerPanel(!Layers().IsEmpty());
  // Back to where the step was made, so the frame shows what was changed and keyed values are
  // evaluated where they were.
  if ((place.Ticks != state_.CurrentTicks || place.PlayheadX != state_.PlayheadX) && !decoded_.isNull()) {
    state_.CurrentTicks = place.Ticks;
    const int64_t t = DrawTimeUs();
    state_.SetPlayheadX(place.Scale == state_.Scale
                            ? place.PlayheadX
                            : PlayheadAfterScaleSwitch(place.PlayheadX, state_.Scale));
    state_.SeekTarget = t;
    if (SeekAndDecode(t)) {
      ShowSeekKnob(SeekKnobFromPosition(decoder_.FrameTime(), state_.VideoDuration));
      if (view_) view_->SetPositionText(FormatTime(decoder_.FrameTime()));
    }
    ScrollToPlayhead();
  }
  // The restored layer's row is preferred. Otherwise the old selection is clamped to the list, and
  // the first row is used if that gives none.
  int row = layer ? Layers().IndexOf(layer) : std::min(state_.SelLayer, Layers().Count() - 1);
  if (row < 0 && !Layers().IsEmpty()) row = 0;
  state_.SelLayer = row;
  SelectRow(row);
  RedrawDisplay();
  restoring_ = false;
}
