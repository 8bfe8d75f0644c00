#pragma once

// The preview in the main window: what the play, pause and stop buttons, the position and
// volume sliders, the mute toggle and the snapshot button and menu do, and what the player's
// events show. The panel that holds the controls is a passive PreviewView. The player is driven
// through its adapter (PlayerController), whose signals the panel forwards here. Main thread only.

#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

#include "app/core/SettingsStore.h"
#include "app/shell/MainPresenter.h"
#include "media/FFPlayer.h"
#include "preview/PlayerController.h"

class FileList;
class LayerList;

// Everything the panel shows. Slider positions are design coordinates (PreviewMath).
struct PreviewControls {
  ControlState Play_Button{false, true};
  ControlState Pause_Button{false, false};
  ControlState Stop_Button{false, true};
  ControlState snap_button{false, true};
  bool Display = false;  // the picture is visible
  int JD_Left = 445;     // position knob
  int AUDIO_Left = 812;  // volume knob
  bool Muted = false;    // Mute_button shown, SOUND_button and the volume slider hidden
  bool operator==(const PreviewControls&) const = default;
};

class PreviewView {
 public:
  virtual ~PreviewView() = default;
  virtual void ShowControls(const PreviewControls& /*controls*/) {}
  // The snapshot menu's check marks.
  virtual void ShowSnapFormat(bool /*jpeg*/) {}
  // The snapshot tip window (TForm15), centred and modal.
  virtual void ShowSnapTip() {}
  // A message box titled "Tips".
  virtual void ShowTips(const QString& /*text*/) {}
  // A folder browser opened at start; the chosen folder, or empty when cancelled.
  virtual QString ChooseFolder(const QString& /*start*/) { return {}; }
  // Opens a folder in the file manager.
  virtual void OpenFolder(const QString& /*folder*/) {}
};

class PreviewPresenter {
 public:
  // player: the adapter of the main window's player; sink: where it shows the picture (the
  // panel's display); files: the list whose selected entry is previewed. All must outlive the
  // presenter.
  PreviewPresenter(PlayerController& player, VideoSink* sink, PreviewView& view, const FileList& files,
                   SettingsStore settings = {});

  // Main window creation: the snapshot format's check marks from the settings.
  void FormCreate();
  const PreviewControls& Controls() const { return controls_; }
  // The application-wide flag of a slider drag in progress.
  bool Dragging() const { return dragging_; }

  // The play, pause and stop buttons; "Preview" in the list's menu is the play button.
  void Play_ButtonClick();
  void Pause_ButtonClick();
  void Stop_ButtonClick();

  // The player's events.
  void PlayerFileOpened(int64_t durationUs);
  void PlayerPosition(int64_t timeUs);
  void PlayerState(TPlayState state);
  int64_t DurationUs() const { return durationUs_; }

  // The list's own changes to the player buttons and the picture (selection, removal, clear).
  void ApplyListState(const ControlState& play, const ControlState& pause, const ControlState& stop,
                      const ControlState& display);

  // Position slider; x is the pointer's horizontal screen position in design pixels.
  void JD_ButtonMouseDown(int x);
  void JD_ButtonMouseMove(int x);
  void JD_ButtonMouseUp();
  // Volume slider.
  void AUDIO_JDMouseDown(int x);
  void AUDIO_JDMouseMove(int x);
  void AUDIO_JDMouseUp();
  // Mute toggle (only while the list has entries).
  void SOUND_buttonClick();
  void Mute_buttonClick();

  // Snapshot of the frame on screen; the file written (empty when nothing was saved).
  QString snap_buttonClick();
  // The snapshot menu.
  void JPEGClick();
  void BMPClick();
  void SelectOutputFolderClick();
  void OpenOutputFolderClick();
  // The folder snapshots go to: SnapDIR, or the default when that folder does not exist.
  QString SnapFolder() const;
  // Where the snapshot's time comes from (the local clock unless a test says otherwise).
  void SetClock(std::function<QDateTime()> now) { now_ = std::move(now); }

 private:
  void show();
  void sliderToStart();

  PlayerController& player_;
  VideoSink* sink_;
  PreviewView& view_;
  const FileList& files_;
  SettingsStore settings_;
  PreviewControls controls_;
  int64_t durationUs_ = 0;
  bool dragging_ = false;
  int lastX_ = 0;
  bool dragPaused_ = false;  // the position drag paused the player
  std::function<QDateTime()> now_;
};
