#pragma once

// EffectDialogPresenter: the effect dialog ("Effect") without its window. It edits the eleven
// process-wide effect settings through the nine effect buttons with their strength knob and the
// mirror and flip toggles, shows the selected clip before and after the effects (scaled to the
// views before it is filtered, as the output would be at that size) while it plays, and puts
// every setting back on Cancel.
//
// Main thread only. It drives the decoder it is given (the session's) while the dialog is open;
// the preview player must be stopped before the dialog opens. While it plays, each tick first
// shows the frame made ready by the tick before (so frames reach the views at the timer's pace,
// however long the filtering takes), then filters the next one, whose decoding ran on a worker
// thread meanwhile: nobody else may touch the decoder until the dialog has closed (FormClose
// waits for the worker).

#include "effects/EffectDialogMath.h"
#include "effects/EffectSettings.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <future>

class TFFDecoder;

// What the dialog's controls show besides the views.
struct EffectControls {
  int Selected = 0;                        // Tag of the effect button pressed last; that one is disabled
  int StrengthKnob = kStrengthKnobCentre;  // EJD_BUTTON's left edge
  QString Strength = QStringLiteral("0");  // Label1
  bool Flip = false;                       // Image_cz2 shown (on) or Image_cz1
  bool Mirror = false;                     // Image_sp2 shown (on) or Image_sp1
  bool operator==(const EffectControls&) const = default;
};

class EffectDialogView {
 public:
  virtual ~EffectDialogView() = default;
  // Image32: the frame as decoded; Image: the frame with the effects. Both at the preview's size.
  virtual void ShowBefore(const QImage& frame) = 0;
  virtual void ShowAfter(const QImage& frame) = 0;
  virtual void ShowEffectControls(const EffectControls& controls) = 0;
  // Pause_Button shown (playing) or Play_Button.
  virtual void SetPlaying(bool playing) = 0;
  // JD_Button's left edge; the progress bar JD_WIDTH reaches it.
  virtual void SetPositionKnob(int left) = 0;
  // "Open File Error!"
  virtual void ShowOpenError() = 0;
  // The dialog closes (accepted: OK).
  virtual void CloseDialog(bool accepted) = 0;
};

class EffectDialogPresenter : public QObject {
  Q_OBJECT

 public:
  // The decoder outlives the presenter.
  explicit EffectDialogPresenter(TFFDecoder& decoder, QObject* parent = nullptr);
  ~EffectDialogPresenter() override;

  void SetView(EffectDialogView* view) { view_ = view; }
  // The clip the dialog opens when it becomes active (the file list's selected entry).
  void SetInput(const QString& fileName, int64_t durationUs);

  const EffectControls& Controls() const { return controls_; }
  // The settings as they were when the dialog last became active (what Cancel puts back).
  const EffectSettings& Saved() const { return saved_; }
  bool Playing() const { return playTimer_.isActive(); }
  int PositionKnob() const { return positionKnob_; }
  // The preview frame (before the effects) and the views' pictures as shown last.
  const QImage& Preview() const { return preview_; }
  const QImage& After() const { return after_; }
  // Frames shown by playback since the dialog became active.
  int FramesPlayed() const { return framesPlayed_; }
  // The time of the frame the views show, microseconds from the clip's start; negative while
  // there is none. (The decoder may be a frame ahead while playing.)
  int64_t ShownTime() const { return shownTimeUs_; }

  // Each time the dialog becomes active.
  void FormActivate();
  // Closing stops playback.
  void FormClose();

  // GlyphButton0 ... GlyphButton8, by Tag.
  void GlyphButtonClick(int tag);
  // The strength knob (screen positions of the pointer).
  void EJD_BUTTONMouseDown(QPoint screen);
  void EJD_BUTTONMouseMove(QPoint screen);
  void EJD_BUTTONMouseUp();
  // The flip toggle's off picture (turns flip on) and on picture (turns it off); mirror likewise.
  void Image_cz1Click();
  void Image_cz2Click();
  void Image_sp1Click();
  void Image_sp2Click();
  void RESET_BUTTONClick();
  void RESETALL_BUTTONClick();
  void OK_BUTTONClick();
  void CANCEL_BUTTONClick();

  void Play_ButtonClick();
  void Pause_ButtonClick();
  void Stop_ButtonClick();
  void PLAY_TimerTimer();
  void Timer2Timer();
  void Timer3Timer();
  // The position knob (screen positions of the pointer).
  void JD_ButtonMouseDown(QPoint screen);
  void JD_ButtonMouseMove(QPoint screen);
  void JD_ButtonMouseUp();

  // After every change: the preview frame shown as it is on the left and with the effects on
  // the right.
  void PreviewRefresh();

 private:
  // A frame decoded ahead by the worker.
  struct NextFrame {
    bool Decoded = false;  // false: the clip could not be played on
    int64_t TimeUs = -1;
    QImage Preview;  // null when the frame could not be converted
  };
  // The frame the next tick shows, filtered with Settings.
  struct ReadyFrame {
    bool Valid = false;
    int64_t TimeUs = -1;
    QImage Before, After;  // null when the frame could not be converted or filtered
    EffectSettings Settings;
  };

  void ShowControls();
  void SetPositionKnob(int left);
  // The decoder's current frame into the preview; false when there is none.
  bool GrabPreview();
  // Decodes the frame after the decoder's current one (from the start again past the end).
  static NextFrame DecodeNext(TFFDecoder& decoder);
  // The next frame: the worker's, or decoded here when none is on its way.
  NextFrame TakeNextFrame();
  // Filters the next frame for the next tick and starts the worker on the one after it; false
  // when the clip cannot be played on.
  bool MakeNextReady();
  // Shows the ready frame (filtered again if the settings changed since).
  void ShowReady();
  // Waits for the worker and drops the frames made ahead, before the decoder is moved or closed.
  void DropAhead();
  // Seeks and decodes; past the last frame it steps back until a frame decodes (not before 0).
  bool SeekAndDecode(int64_t targetUs);
  void SetSetting(EffectKind kind, int value);
  void PausePlayback();

  TFFDecoder& decoder_;
  EffectDialogView* view_ = nullptr;
  QString fileName_;
  int64_t durationUs_ = 0;
  EffectControls controls_;
  EffectSettings saved_;
  QTimer playTimer_;  // PLAY_Timer, 30 ms
  QTimer timer2_;     // reports an open failure, 500 ms
  QTimer timer3_;     // shows the Play button again after Stop, 600 ms
  QImage preview_;    // the preview frame: the decoded frame scaled to the views
  int64_t shownTimeUs_ = -1;
  std::future<NextFrame> next_;  // the worker's frame while playing (or paused right after)
  ReadyFrame ready_;
  int aheadGeneration_ = 0;  // counts DropAhead calls: a frame made before one is not shown
  QImage after_;
  int positionKnob_ = kPositionKnobRest;
  bool strengthDragging_ = false;
  bool positionDragging_ = false;
  bool resumeAfterDrag_ = false;
  int lastMouseX_ = 0;
  int framesPlayed_ = 0;
};
