#include "effects/EffectDialogPresenter.h"

#include "effects/Effects.h"
#include "media/FFDecoder.h"

#include <algorithm>

namespace {

// The step-back search after a seek past the last frame moves 10 ms at a time; it ends at 0.
constexpr int64_t kStepBackUs = 10000;
// A clip that never yields a frame again must not hang playback.
constexpr int kPlaybackRetries = 4;

// One knob step: the knob moves to L = screenX + left - lastX when first <= L <= last; the
// pointer's x is remembered either way.
void KnobStep(int& left, int& lastX, int screenX, int first, int last) {
  const int l = screenX + left - lastX;
  if (l >= first && l <= last) left = l;
  lastX = screenX;
}

// The decoder's current frame scaled to the views, in one pass from the decoder's own format;
// null when there is none. Filtering the views' size costs what the views show, not what the clip
// holds.
QImage FramePreview(TFFDecoder& decoder) {
  const QSize frame = decoder.FrameSize();
  const QSize size = PreviewSize(frame);
  if (size.isEmpty()) return {};
  QImage image;
  const bool ok = size == frame ? decoder.CopyToBitmap(image) : decoder.CopyToBitmap(image, size);
  return ok ? image : QImage();
}

}  // namespace

EffectDialogPresenter::EffectDialogPresenter(TFFDecoder& decoder, QObject* parent)
    : QObject(parent), decoder_(decoder) {
  playTimer_.setInterval(30);
  playTimer_.setTimerType(Qt::PreciseTimer);
  timer2_.setInterval(500);
  timer2_.setSingleShot(true);
  timer3_.setInterval(600);
  timer3_.setSingleShot(true);
  connect(&playTimer_, &QTimer::timeout, this, &EffectDialogPresenter::PLAY_TimerTimer);
  connect(&timer2_, &QTimer::timeout, this, &EffectDialogPresenter::Timer2Timer);
  connect(&timer3_, &QTimer::timeout, this, &EffectDialogPresenter::Timer3Timer);
}

EffectDialogPresenter::~EffectDialogPresenter() {
  DropAhead();
}

void EffectDialogPresenter::SetInput(const QString& fileName, int64_t durationUs) {
  fileName_ = fileName;
  durationUs_ = durationUs;
}

void EffectDialogPresenter::ShowControls() {
  if (view_) view_->ShowEffectControls(controls_);
}

void EffectDialogPresenter::SetPositionKnob(int left) {
  positionKnob_ = left;
  if (view_) view_->SetPositionKnob(left);
}

// ------------------------------------------------------------------ activation and closing

void EffectDialogPresenter::FormActivate() {
  RewindFilmTexture();
  SetPositionKnob(kPositionKnobRest);
  framesPlayed_ = 0;
  strengthDragging_ = positionDragging_ = resumeAfterDrag_ = false;
  const EffectSettings now = EffectSettings::Current();
  controls_.Flip = now.Value(EffectKind::Flip) != 0;
  controls_.Mirror = now.Value(EffectKind::Mirror) != 0;
  GlyphButtonClick(0);
  saved_ = now;
  playTimer_.stop();
  DropAhead();
  shownTimeUs_ = -1;
  if (view_) view_->SetPlaying(false);

  if (!decoder_.LoadFile(fileName_) || !decoder_.Decode(-1)) {
    decoder_.CloseFile();
    preview_ = after_ = QImage();
    timer2_.start();
    return;
  }
  // The first frame in both views, then the same frame again through the effects.
  if (GrabPreview() && view_) {
    view_->ShowBefore(preview_);
    view_->ShowAfter(preview_);
  }
  decoder_.Seek(0);
  if (!decoder_.Decode(-1)) {
    if (view_) view_->CloseDialog(false);
    return;
  }
  GrabPreview();
  PreviewRefresh();
}

void EffectDialogPresenter::FormClose() {
  playTimer_.stop();
  DropAhead();
  timer2_.stop();
  timer3_.stop();
  strengthDragging_ = positionDragging_ = resumeAfterDrag_ = false;
}

// ------------------------------------------------------------------ the preview

bool EffectDialogPresenter::GrabPreview() {
  if (decoder_.FrameSize().isEmpty()) decoder_.Decode(-1);
  QImage preview = FramePreview(decoder_);
  if (preview.isNull()) return false;
  preview_ = preview;
  shownTimeUs_ = decoder_.FrameTime();
  return true;
}

void EffectDialogPresenter::PreviewRefresh() {
  if (preview_.isNull()) return;
  if (view_) view_->ShowBefore(preview_);
  QImage out;
  if (ApplyEffects(preview_, ShowIn::View, &out)) {
    after_ = out;
    if (view_) view_->ShowAfter(after_);
  }
}

// ------------------------------------------------------------------ effect buttons and knob

void EffectDialogPresenter::GlyphButtonClick(int tag) {
  if (tag < 0 || tag >= kEffectButtons) return;
  controls_.Selected = tag;
  const int value = EffectSettings::Current().Value(EffectOfTag(tag));
  controls_.StrengthKnob = KnobFromStrength(tag, value);
  controls_.Strength = QString::number(value);
  ShowControls();
}

void EffectDialogPresenter::SetSetting(EffectKind kind, int value) {
  EffectSettings e = EffectSettings::Current();
  e.SetValue(kind, value);
  e.MakeCurrent();
}

void EffectDialogPresenter::PausePlayback() {
  if (!playTimer_.isActive()) return;
  playTimer_.stop();
  resumeAfterDrag_ = true;
}

void EffectDialogPresenter::EJD_BUTTONMouseDown(QPoint screen) {
  strengthDragging_ = true;
  lastMouseX_ = screen.x();
}

void EffectDialogPresenter::EJD_BUTTONMouseMove(QPoint screen) {
  if (!strengthDragging_) return;
  KnobStep(controls_.StrengthKnob, lastMouseX_, screen.x(), kStrengthDragFirst, kStrengthDragLast);
  PausePlayback();
  const int tag = controls_.Selected;
  const EffectKind kind = EffectOfTag(tag);
  SetSetting(kind, StrengthFromKnob(tag, controls_.StrengthKnob));
  // The label shows the setting as it holds it (within its range).
  const int value = EffectSettings::Current().Value(kind);
  controls_.Strength = QString::number(value);
  ShowControls();
  if (kind == EffectKind::OldFilm) RebuildScratchLines(value, preview_.isNull() ? 0 : preview_.width());
  PreviewRefresh();
}

void EffectDialogPresenter::EJD_BUTTONMouseUp() {
  strengthDragging_ = false;
  if (resumeAfterDrag_) {
    resumeAfterDrag_ = false;
    playTimer_.start();
  }
}

void EffectDialogPresenter::Image_cz1Click() {
  controls_.Flip = true;
  SetSetting(EffectKind::Flip, 1);
  ShowControls();
  PreviewRefresh();
}

void EffectDialogPresenter::Image_cz2Click() {
  controls_.Flip = false;
  SetSetting(EffectKind::Flip, 0);
  ShowControls();
  PreviewRefresh();
}

void EffectDialogPresenter::Image_sp1Click() {
  controls_.Mirror = true;
  SetSetting(EffectKind::Mirror, 1);
  ShowControls();
  PreviewRefresh();
}

void EffectDialogPresenter::Image_sp2Click() {
  controls_.Mirror = false;
  SetSetting(EffectKind::Mirror, 0);
  ShowControls();
  PreviewRefresh();
}

void EffectDialogPresenter::RESET_BUTTONClick() {
  const int tag = controls_.Selected;
  SetSetting(EffectOfTag(tag), 0);
  controls_.StrengthKnob = StrengthKnobRest(tag);
  controls_.Strength = QStringLiteral("0");
  ShowControls();
  PreviewRefresh();
}

void EffectDialogPresenter::RESETALL_BUTTONClick() {
  // The scratch lines stay as they are: with old film at 0 they are not used.
  ResetEffects();
  controls_.StrengthKnob = StrengthKnobRest(controls_.Selected);
  controls_.Strength = QStringLiteral("0");
  controls_.Flip = controls_.Mirror = false;
  ShowControls();
  PreviewRefresh();
}

void EffectDialogPresenter::OK_BUTTONClick() {
  FormClose();
  if (view_) view_->CloseDialog(true);
}

void EffectDialogPresenter::CANCEL_BUTTONClick() {
  saved_.MakeCurrent();
  FormClose();
  if (view_) view_->CloseDialog(false);
}

// ------------------------------------------------------------------ playback and position

void EffectDialogPresenter::Play_ButtonClick() {
  if (!decoder_.IsOpen()) return;
  playTimer_.start();
  if (view_) view_->SetPlaying(true);
}

void EffectDialogPresenter::Pause_ButtonClick() {
  playTimer_.stop();
  if (view_) view_->SetPlaying(false);
}

void EffectDialogPresenter::Stop_ButtonClick() {
  SetPositionKnob(kPositionKnobRest);
  playTimer_.stop();
  if (view_) view_->SetPlaying(false);
  DropAhead();
  if (!decoder_.IsOpen() || !decoder_.Seek(0) || !decoder_.Decode(-1)) return;
  timer3_.start();
  GrabPreview();
  PreviewRefresh();
}

void EffectDialogPresenter::Timer3Timer() {
  timer3_.stop();
  if (view_) view_->SetPlaying(false);
}

void EffectDialogPresenter::PLAY_TimerTimer() {
  // The effects are being applied (the refresh lets events run meanwhile): this tick is skipped.
  if (EffectsBusy()) return;
  // Right after opening, a seek or a stop nothing is ready yet: it is made now.
  if (!ready_.Valid) {
    if (!MakeNextReady()) {
      Pause_ButtonClick();
      return;
    }
    if (!ready_.Valid) return;  // stopped or moved while it was filtered
  }
  ShowReady();
  MakeNextReady();
}

bool EffectDialogPresenter::MakeNextReady() {
  const int generation = aheadGeneration_;
  NextFrame next = TakeNextFrame();
  ready_ = ReadyFrame();
  if (!next.Decoded) return false;
  // The frame after this one decodes while this one is filtered.
  next_ = std::async(std::launch::async, [decoder = &decoder_] { return DecodeNext(*decoder); });
  ReadyFrame ready;
  ready.Valid = true;
  ready.TimeUs = next.TimeUs;
  ready.Before = next.Preview;
  ready.Settings = EffectSettings::Current();
  if (!ready.Before.isNull() && !ApplyEffects(ready.Before, ShowIn::View, &ready.After))
    ready.After = QImage();
  // Events ran while the effects were applied: after a stop or a seek meanwhile this frame is stale.
  if (generation == aheadGeneration_) ready_ = ready;
  return true;
}

void EffectDialogPresenter::ShowReady() {
  const ReadyFrame ready = ready_;
  ready_ = ReadyFrame();
  if (!positionDragging_) SetPositionKnob(PositionKnobFromTime(ready.TimeUs, durationUs_));
  if (!ready.Before.isNull()) {
    preview_ = ready.Before;
    shownTimeUs_ = ready.TimeUs;
    if (ready.Settings == EffectSettings::Current() && !ready.After.isNull()) {
      after_ = ready.After;
      if (view_) {
        view_->ShowBefore(preview_);
        view_->ShowAfter(after_);
      }
    } else {
      PreviewRefresh();  // the settings changed after it was filtered
    }
  }
  ++framesPlayed_;
}

EffectDialogPresenter::NextFrame EffectDialogPresenter::DecodeNext(TFFDecoder& decoder) {
  NextFrame next;
  next.Decoded = decoder.Decode(-1);
  for (int tries = 0; !next.Decoded && tries < kPlaybackRetries; ++tries) {
    // The end of the clip: it plays on from the start.
    if (decoder.EndOfFile()) decoder.Seek(0);
    next.Decoded = decoder.Decode(-1);
  }
  if (!next.Decoded) return next;
  next.TimeUs = decoder.FrameTime();
  next.Preview = FramePreview(decoder);
  return next;
}

EffectDialogPresenter::NextFrame EffectDialogPresenter::TakeNextFrame() {
  return next_.valid() ? next_.get() : DecodeNext(decoder_);
}

void EffectDialogPresenter::DropAhead() {
  if (next_.valid()) next_.get();
  ready_ = ReadyFrame();
  ++aheadGeneration_;
}

void EffectDialogPresenter::Timer2Timer() {
  timer2_.stop();
  if (view_) {
    view_->ShowOpenError();
    view_->CloseDialog(false);
  }
}

bool EffectDialogPresenter::SeekAndDecode(int64_t targetUs) {
  if (decoder_.Seek(targetUs) && decoder_.Decode(-1)) return true;
  for (int64_t n = targetUs; decoder_.FrameTime() < 0;) {
    n -= kStepBackUs;
    if (n < 0) return false;
    if (decoder_.Seek(n) && decoder_.Decode(-1)) return true;
  }
  return true;
}

void EffectDialogPresenter::JD_ButtonMouseDown(QPoint screen) {
  positionDragging_ = true;
  lastMouseX_ = screen.x();
}

void EffectDialogPresenter::JD_ButtonMouseMove(QPoint screen) {
  if (!positionDragging_ || !decoder_.IsOpen()) return;
  int left = positionKnob_;
  KnobStep(left, lastMouseX_, screen.x(), kPositionDragFirst, kPositionDragLast);
  SetPositionKnob(left);
  PausePlayback();
  DropAhead();
  if (!SeekAndDecode(std::max<int64_t>(0, SeekTimeFromPositionKnob(left, durationUs_)))) return;
  GrabPreview();
  PreviewRefresh();
}

void EffectDialogPresenter::JD_ButtonMouseUp() {
  positionDragging_ = false;
  if (resumeAfterDrag_) {
    resumeAfterDrag_ = false;
    playTimer_.start();
  }
}
