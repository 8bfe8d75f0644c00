#pragma once

// The Options window's behaviour without the window: every change is written to Setup.ini at
// once, Cancel puts back the values found when the window was activated, Reset all puts back the
// run preferences (not the update ones). The after-done choice is not stored; the owner keeps it
// (and the Tools > "After Done" menu) in step through the callback.
// Main thread. The view is told what to show; it must not call back while it shows a value.

#include <QString>

#include <functional>

#include "app/core/SettingsStore.h"

class OptionsView {
 public:
  virtual ~OptionsView() = default;
  virtual void ShowAfterDone(int /*index*/) {}            // ComboBox1
  virtual void ShowPriority(int /*index*/) {}             // grpPriority
  virtual void ShowSoundFile(const QString& /*path*/) {}  // Edit3
  virtual void ShowSound(bool /*on*/) {}                  // Sound_complete
  virtual void ShowUpdate(bool /*on*/) {}                 // update_check
  virtual void ShowInterval(int /*index*/) {}             // ComboBox3
  // Edit3 and openfolderbutton follow the sound box; ComboBox3 follows the update box.
  virtual void SetSoundControlsEnabled(bool /*on*/) {}
  virtual void SetIntervalEnabled(bool /*on*/) {}
};

class OptionsPresenter {
 public:
  using AfterDoneChanged = std::function<void(int)>;

  // store: where Setup.ini is; afterDone: called whenever the after-done choice changes.
  OptionsPresenter(OptionsView& view, SettingsStore store, AfterDoneChanged afterDone = {});

  // FormCreate: reads the five stored keys (defaults when missing), shows them and writes them
  // back, so that after the first start every key exists. The after-done choice starts at 2.
  void FormCreate();
  // FormActivate: the snapshot that Cancel restores.
  void FormActivate();

  // Handlers of the controls (a user change).
  void ComboBox1Click(int index);
  void grpPriorityClick(int index);
  void Edit3Change(const QString& path);
  void Sound_completeClick(bool on);
  void update_checkClick(bool on);
  void ComboBox3Change(int index);
  // openfolderbuttonClick after the dialog: an empty path (cancelled) changes nothing.
  void SoundFileChosen(const QString& path);
  void RESETALL_BUTTONClick();
  void CANCEL_BUTTONClick();

  // The Tools > "After Done" menu: selects the same index in ComboBox1.
  void SetAfterDone(int index);

  // The controls' current values (what a run and the update check read).
  int AfterDone() const { return afterDone_; }
  int Priority() const { return priority_; }
  QString SoundFile() const { return soundFile_; }
  bool Sound() const { return sound_; }
  bool Update() const { return update_; }
  int Interval() const { return interval_; }

  // The wave file Reset all puts back: Complete.wav among the program's resources.
  static QString DefaultSoundFile();

 private:
  struct Snapshot {
    int afterDone = 2, priority = 3, interval = 1;
    QString soundFile;
    bool sound = true, update = true;
  };
  void restore(const Snapshot& s);

  OptionsView& view_;
  SettingsStore store_;
  AfterDoneChanged afterDoneChanged_;
  int afterDone_ = 2;
  int priority_ = 3;
  QString soundFile_;
  bool sound_ = true;
  bool update_ = true;
  int interval_ = 1;
  Snapshot snapshot_;
};
