/*
 * Keeps the preview panel's control state in controls_ and pushes all of it to the view through
 * show() after each change. The caller forwards user clicks and the PlayerController's signals
 * here; each one updates controls_ and the player. Both knobs move by mouse deltas from lastX_ and
 * share one dragging_ flag. A position drag pauses playback and resumes it only if the drag caused
 * the pause. Snapshots save the player's current frame into the stored folder or a fallback.
 */
#include "preview/PreviewPresenter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "app/core/PictureFile.h"
#include "app/core/ProgramPaths.h"
#include "filelist/FileList.h"
#include "preview/PreviewMath.h"

using namespace PreviewMath;

namespace {

QString Tr(const char* text) {
  return QCoreApplication::translate("PreviewPresenter", text);
}

}  // namespace

PreviewPresenter::PreviewPresenter(PlayerController& player, VideoSink* sink, PreviewView& view,
                                   const FileList& files, SettingsStore settings)
    : player_(player), sink_(sink), view_(view), files_(files), settings_(std::move(settings)) {}

void PreviewPresenter::FormCreate() {
  view_.ShowSnapFormat(settings_.SnapIsJpeg());
  show();
}

void PreviewPresenter::show() {
  view_.ShowControls(controls_);
}

// ---- Play, pause, stop --------------------------------------------------------------------------

void PreviewPresenter::Play_ButtonClick() {
  const TList_item* entry = files_.SelectedItem();
  if (!entry) return;
  // The same entry, still open, resumes; another one is opened (the volume and the hook depth
  // are set either way).
  player_.SetVolume(VolumeOf(controls_.AUDIO_Left));
  // The player's LastError is shown when the entry cannot be played.
  if (!player_.Play(entry, sink_)) view_.ShowTips(player_.Player().LastError());
}

void PreviewPresenter::Pause_ButtonClick() {
  player_.Pause();
}

void PreviewPresenter::Stop_ButtonClick() {
  player_.Stop();
}

// ---- The player's events ------------------------------------------------------------------------

void PreviewPresenter::PlayerFileOpened(int64_t durationUs) {
  durationUs_ = durationUs;
}

void PreviewPresenter::PlayerPosition(int64_t timeUs) {
  // While a knob is held, playback positions are ignored, so the knob follows the mouse.
  if (dragging_) return;
  // Before any fileOpened, durationUs_ is 0 and the knob stays at the start.
  controls_.JD_Left = SliderLeft(timeUs, durationUs_);
  show();
}

void PreviewPresenter::PlayerState(TPlayState state) {
  switch (state) {
    case TPlayState::psPlay:
    case TPlayState::psResume:
      controls_.Pause_Button.Visible = true;
      controls_.Pause_Button.Enabled = true;
      controls_.Play_Button.Visible = false;
      controls_.Stop_Button.Enabled = true;
      controls_.Display = true;
      controls_.snap_button.Enabled = true;
      break;
    case TPlayState::psPause:
    case TPlayState::psStep:
      controls_.Play_Button.Visible = true;
      controls_.Play_Button.Enabled = true;
      controls_.Pause_Button.Visible = false;
      break;
    case TPlayState::psStop:
      controls_.Display = false;
      controls_.Play_Button = {true, true};
      controls_.Pause_Button.Visible = false;
      controls_.Stop_Button.Enabled = false;
      controls_.snap_button.Enabled = false;
      // A stop also puts the position knob back at the start.
      sliderToStart();
      break;
    case TPlayState::psEnd:
      // The end of a file changes nothing here and sends no update to the view.
      return;
  }
  show();
}

void PreviewPresenter::ApplyListState(const ControlState& play, const ControlState& pause,
                                      const ControlState& stop, const ControlState& display) {
  controls_.Play_Button = play;
  controls_.Pause_Button = pause;
  controls_.Stop_Button = stop;
  // Only the Visible flag of display is kept.
  controls_.Display = display.Visible;
  show();
}

void PreviewPresenter::sliderToStart() {
  controls_.JD_Left = kTrackLeft;
}

// ---- Sliders ------------------------------------------------------------------------------------

void PreviewPresenter::JD_ButtonMouseDown(int x) {
  dragging_ = true;
  lastX_ = x;
}

void PreviewPresenter::JD_ButtonMouseMove(int x) {
  if (!dragging_) return;
  // The knob moves by the mouse delta: JD_Left 500 with lastX_ 100 and x 110 gives 510. lastX_
  // advances even when that position is refused, so the knob stays put while the mouse runs past
  // either end.
  const int left = controls_.JD_Left + (x - lastX_);
  lastX_ = x;
  if (!SliderLeftAllowed(left)) return;
  controls_.JD_Left = left;
  show();
  const TFFPlayer& p = player_.Player();
  if (!p.IsOpen()) return;
  // dragPaused_ records that the drag made the pause, so a file the user had already paused stays
  // paused after the release.
  if (!p.Paused()) {
    player_.Pause();
    dragPaused_ = true;
  }
  player_.Seek(SliderTime(left, durationUs_));
}

void PreviewPresenter::JD_ButtonMouseUp() {
  dragging_ = false;
  if (dragPaused_) {
    dragPaused_ = false;
    player_.Resume();
  }
  // With no file open, the knob does not stay where it was dropped but returns to the start.
  if (!player_.Player().IsOpen()) {
    sliderToStart();
    show();
  }
}

void PreviewPresenter::AUDIO_JDMouseDown(int x) {
  dragging_ = true;
  lastX_ = x;
}

void PreviewPresenter::AUDIO_JDMouseMove(int x) {
  if (!dragging_) return;
  const int left = controls_.AUDIO_Left + (x - lastX_);
  lastX_ = x;
  if (!VolumeLeftAllowed(left)) return;
  controls_.AUDIO_Left = left;
  player_.SetVolume(VolumeOf(left));
  show();
}

void PreviewPresenter::AUDIO_JDMouseUp() {
  dragging_ = false;
  // With an empty file list the volume knob snaps back to the loudest position, and the player's
  // volume follows, 240.
  if (files_.Empty()) {
    controls_.AUDIO_Left = kVolumeRight;
    player_.SetVolume(VolumeOf(kVolumeRight));
    show();
  }
}

void PreviewPresenter::SOUND_buttonClick() {
  if (files_.Empty()) return;
  // SOUND_button mutes and Mute_button unmutes; neither does anything while the list is empty.
  controls_.Muted = true;
  player_.SetMute(true);
  show();
}

void PreviewPresenter::Mute_buttonClick() {
  if (files_.Empty()) return;
  controls_.Muted = false;
  player_.SetMute(false);
  show();
}

// ---- Snapshots ----------------------------------------------------------------------------------

QString PreviewPresenter::SnapFolder() const {
  const QString stored = settings_.SnapDIR();
  // The stored folder is used while it exists, then the program's picture folder, then its
  // writable folder.
  if (QFileInfo(stored).isDir()) return stored;
  const QString pictures = ProgramPaths::OutputPictureDir();
  return QFileInfo(pictures).isDir() ? pictures : ProgramPaths::WritableDir();
}

QString PreviewPresenter::snap_buttonClick() {
  const QImage frame = player_.Player().CurrentFrame();
  if (frame.isNull()) return {};
  // Saved as 24-bit RGB, whatever the frame's format.
  const QImage picture = frame.convertToFormat(QImage::Format_RGB888);
  if (picture.isNull()) return {};
  const TList_item* entry = files_.SelectedItem();
  const QString input = entry ? entry->FullPath : player_.Player().FileName();
  const bool jpeg = settings_.SnapIsJpeg();
  // now_ lets a caller fix the time stamp; otherwise the clock is read.
  const QString name = SnapshotName(SnapFolder(), input, now_ ? now_() : QDateTime::currentDateTime(), jpeg);
  // Written whole or not at all: a full disk never leaves half a picture under the name.
  if (!PictureFile::Save(picture, name, jpeg ? "JPEG" : "BMP", nullptr, jpeg ? 100 : -1)) {
    view_.ShowTips(Tr("Error, picture has not been saved."));
    return {};
  }
  // The saved path is returned on success, and an empty string on any failure.
  if (settings_.SnapTips()) view_.ShowSnapTip();
  return name;
}

void PreviewPresenter::JPEGClick() {
  settings_.SetSnap(QStringLiteral("JPEG"));
  view_.ShowSnapFormat(true);
}

void PreviewPresenter::BMPClick() {
  settings_.SetSnap(QStringLiteral("BMP"));
  view_.ShowSnapFormat(false);
}

void PreviewPresenter::SelectOutputFolderClick() {
  const QString start = SnapFolder();
  const QString chosen = view_.ChooseFolder(start);
  // A cancelled choice stores the folder it started from, so a fallback folder becomes the stored
  // one.
  settings_.SetSnapDIR(QDir::toNativeSeparators(chosen.isEmpty() ? start : chosen));
}

void PreviewPresenter::OpenOutputFolderClick() {
  view_.OpenFolder(SnapFolder());
}
