/*
 * Holds the Options window's six values, writes each change to the settings store at once and
 * tells the view what to show; the after-done index is never stored and goes to the callback
 * instead. FormCreate loads the stored values, FormActivate takes the snapshot Cancel restores,
 * and restore sends every value through the same handlers a user change runs, so store, enabled
 * controls and callback stay in step.
 */
#include "prefs/OptionsPresenter.h"

#include <QDir>

#include "app/core/ProgramPaths.h"

namespace {
// Valid indices are 0..5 for after-done and priority and 0..2 for the interval; a handler given
// one outside its range keeps the old value and writes nothing.
constexpr int kAfterDoneCount = 6;
constexpr int kPriorityCount = 6;
constexpr int kIntervalCount = 3;
}  // namespace

OptionsPresenter::OptionsPresenter(OptionsView& view, SettingsStore store, AfterDoneChanged afterDone)
    : view_(view), store_(std::move(store)), afterDoneChanged_(std::move(afterDone)) {}

QString OptionsPresenter::DefaultSoundFile() {
  return QDir::toNativeSeparators(ProgramPaths::ResourceDir() + QStringLiteral("/Complete.wav"));
}

void OptionsPresenter::FormCreate() {
  // Showing each value runs its handler as a user change would, which writes it back.
  ComboBox1Click(2);
  Edit3Change(store_.SoundFile());
  grpPriorityClick(store_.ThreadMode());
  Sound_completeClick(store_.Sound());
  update_checkClick(store_.Updata());
  ComboBox3Change(store_.Autoupdata());
  view_.ShowAfterDone(afterDone_);
  view_.ShowSoundFile(soundFile_);
  view_.ShowPriority(priority_);
  view_.ShowSound(sound_);
  view_.ShowUpdate(update_);
  view_.ShowInterval(interval_);
}

void OptionsPresenter::FormActivate() {
  // Taken on every activation, so Cancel goes back to the values of the latest activation.
  snapshot_ = {afterDone_, priority_, interval_, soundFile_, sound_, update_};
}

void OptionsPresenter::ComboBox1Click(int index) {
  if (index < 0 || index >= kAfterDoneCount) return;
  afterDone_ = index;
  // Unlike SetAfterDone this does not call ShowAfterDone, since the combo box already shows the
  // user's pick.
  if (afterDoneChanged_) afterDoneChanged_(index);
}

void OptionsPresenter::SetAfterDone(int index) {
  if (index < 0 || index >= kAfterDoneCount) return;
  afterDone_ = index;
  view_.ShowAfterDone(index);
  if (afterDoneChanged_) afterDoneChanged_(index);
}

void OptionsPresenter::grpPriorityClick(int index) {
  if (index < 0 || index >= kPriorityCount) return;
  priority_ = index;
  store_.SetThreadMode(index);
}

void OptionsPresenter::Edit3Change(const QString& path) {
  soundFile_ = path;
  store_.SetSoundFile(path);
}

void OptionsPresenter::Sound_completeClick(bool on) {
  sound_ = on;
  view_.SetSoundControlsEnabled(on);
  store_.SetSound(on);
}

void OptionsPresenter::update_checkClick(bool on) {
  update_ = on;
  view_.SetIntervalEnabled(on);
  store_.SetUpdata(on);
}

void OptionsPresenter::ComboBox3Change(int index) {
  if (index < 0 || index >= kIntervalCount) return;
  interval_ = index;
  store_.SetAutoupdata(index);
}

void OptionsPresenter::SoundFileChosen(const QString& path) {
  if (path.isEmpty()) return;
  Edit3Change(path);
  view_.ShowSoundFile(soundFile_);
}

void OptionsPresenter::restore(const Snapshot& s) {
  SetAfterDone(s.afterDone);
  Edit3Change(s.soundFile);
  view_.ShowSoundFile(soundFile_);
  grpPriorityClick(s.priority);
  view_.ShowPriority(priority_);
  Sound_completeClick(s.sound);
  view_.ShowSound(sound_);
  update_checkClick(s.update);
  view_.ShowUpdate(update_);
  ComboBox3Change(s.interval);
  view_.ShowInterval(interval_);
}

void OptionsPresenter::RESETALL_BUTTONClick() {
  // The run preferences only; the update settings stay, and the window stays open.
  Snapshot s{0, 3, interval_, DefaultSoundFile(), true, update_};
  restore(s);
}

void OptionsPresenter::CANCEL_BUTTONClick() {
  restore(snapshot_);
}
