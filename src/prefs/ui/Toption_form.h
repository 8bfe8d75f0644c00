#pragma once

// "Option": after-done action, encoding thread priority, completion sound and the automatic update
// check. Every change is written to Setup.ini at once; OK closes, Cancel (also Escape and the
// close box) puts back the values found when the window was shown. The behaviour is in
// OptionsPresenter; this window holds the controls.

#include <functional>

#include "app/ui/widgets/SkinnedDialog.h"
#include "prefs/OptionsPresenter.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class TGlyphButton;

class Toption_form : public SkinnedDialog, private OptionsView {
  Q_OBJECT
 public:
  // afterDone: called whenever the after-done choice changes (the main window keeps its menu and
  // the session in step).
  explicit Toption_form(QWidget* parent = nullptr, SettingsStore store = {},
                        OptionsPresenter::AfterDoneChanged afterDone = {});

  OptionsPresenter& Presenter() { return presenter_; }
  // What Button_now runs (the update check); without it the button stays disabled.
  void SetCheckNow(std::function<void()> check);
  void SetCheckNowEnabled(bool on);

  // The controls, for the main window's wiring and the tests.
  QComboBox* ComboBox1 = nullptr;
  QGroupBox* grpPriority = nullptr;
  QButtonGroup* priorityButtons = nullptr;
  QCheckBox* Sound_complete = nullptr;
  QLineEdit* Edit3 = nullptr;
  TGlyphButton* openfolderbutton = nullptr;
  QCheckBox* update_check = nullptr;
  QComboBox* ComboBox3 = nullptr;
  TGlyphButton* Button_now = nullptr;
  TGlyphButton* RESETALL_BUTTON = nullptr;
  TGlyphButton* OK_BUTTON = nullptr;
  TGlyphButton* CANCEL_BUTTON = nullptr;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void openfolderbuttonClick();
  void Button_nowClick();

  // OptionsView
  void ShowAfterDone(int index) override;
  void ShowPriority(int index) override;
  void ShowSoundFile(const QString& path) override;
  void ShowSound(bool on) override;
  void ShowUpdate(bool on) override;
  void ShowInterval(int index) override;
  void SetSoundControlsEnabled(bool on) override;
  void SetIntervalEnabled(bool on) override;

  OptionsPresenter presenter_;
  std::function<void()> checkNow_;
  bool checkNowEnabled_ = true;
};
