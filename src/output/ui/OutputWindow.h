#pragma once

// "Output Process": the destination folder, the output format and the video and audio
// parameters (OutputPresenter), and the batch run's window with its two gauges, the remaining
// time and the run, pause, back and stop buttons (RunPresenter). Created once; shown modal
// without a nested event loop, so that "back" can hide it to the tray with the main window.

#include <QPointer>
#include <functional>

#include "app/core/SettingsStore.h"
#include "app/ui/widgets/SkinnedDialog.h"
#include "batch/CompletionSound.h"
#include "batch/RunPresenter.h"
#include "output/OutputPresenter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class RunTray;
class TGlyphButton;

class OutputWindow : public SkinnedDialog, private OutputView, private RunView {
  Q_OBJECT
 public:
  // source (the session: the run, its engine and entries) and choices (the session's, edited in
  // place) must outlive the window. mainWindow: the window that goes to the tray with "back" and
  // closes with the "Exit" after-done choice (may be null in tests); tray: the main window's tray
  // icon and menu (may be null: no tray).
  OutputWindow(RunSource& source, OutputChoices& choices, QWidget* mainWindow = nullptr,
               RunTray* tray = nullptr, SettingsStore settings = {});
  ~OutputWindow() override;

  OutputPresenter& Settings() { return output_; }
  RunPresenter& Runner() { return run_; }
  CompletionSound& Sound() { return sound_; }

  // RUN_Button, "Start Watermarking", "Convert to...": asks what the run needs asked, stops the
  // preview and shows the window centred and modal. False when it was not shown.
  bool OpenOutputWindow();
  // For the main window's close guard: false keeps the main window open.
  bool MainWindowCloseQuery() { return run_.MainWindowCloseQuery(); }

  // How the main window goes to the tray and comes back, and how it closes; without them the
  // window hides (or minimises when there is no tray) and closes itself.
  void SetHideToTray(std::function<void()> hide) { hideToTray_ = std::move(hide); }
  void SetRestoreFromTray(std::function<void()> restore) { restoreFromTray_ = std::move(restore); }
  void SetCloseMainWindow(std::function<void()> close) { closeMainWindow_ = std::move(close); }
  // The main window came back from the tray by the tray's own means: a run's window hidden by
  // "back" shows again, in front.
  void TrayRestored();

  // Handlers, named after their controls.
  void openfolderbuttonClick();
  void run_buttonClick() { run_.run_buttonClick(); }
  void pauseClick() { run_.pauseClick(); }
  void back_buttonClick() { run_.back_buttonClick(); }
  void stop_buttonClick() { run_.stop_buttonClick(); }

  // The controls, for the tests.
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QLineEdit* Edit1 = nullptr;
  TGlyphButton* openfolderbutton = nullptr;
  QComboBox* ComboBox_format = nullptr;
  QComboBox* cboFrameSize = nullptr;
  QComboBox* VideoBitrate = nullptr;
  QCheckBox* VBR_CHECK = nullptr;
  QComboBox* Video_Encoder = nullptr;
  QComboBox* grpFrameRate = nullptr;
  QComboBox* grpAspectRatio = nullptr;
  QComboBox* Norm = nullptr;
  QComboBox* grpAudioChannels = nullptr;
  QComboBox* AudioBitrate = nullptr;
  QComboBox* Audio_Encoder = nullptr;
  QComboBox* Audio_SampleRate = nullptr;
  QComboBox* AudioVolume = nullptr;
  QCheckBox* text_check = nullptr;
  QLabel* Label20 = nullptr;  // current clip line
  QProgressBar* Gauge = nullptr;
  QProgressBar* Main_Gauge = nullptr;
  QLabel* Label16 = nullptr;  // elapsed time (not shown)
  QLabel* Label19 = nullptr;  // remaining time
  TGlyphButton* run_button = nullptr;
  TGlyphButton* pause = nullptr;
  TGlyphButton* back_button = nullptr;
  TGlyphButton* stop_button = nullptr;
  // The combo box of each list.
  QComboBox* ListBox(OutputList list) const;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildSettings();
  void buildRun();
  void hideToTray();
  void restoreFromTray();

  // OutputView
  void ShowChoices(const OutputChoices& choices, const OutputEnabled& enabled) override;
  // RunView
  void ShowTips(const QString& text) override;
  void ShowWarning(const QString& text) override;
  bool AskWarning(const QString& text) override;
  bool AskTips(const QString& text) override;
  void ShowClipGauge(int percent) override;
  void ShowRunGauge(int percent) override;
  void ShowClipLine(const QString& line) override;
  void ShowTimes(const QString& elapsed, const QString& remaining) override;
  void SetSettingsEnabled(bool enabled) override;
  void SetRunning(bool running) override;
  void SetBackEnabled(bool enabled) override;
  void SetTrayPicture(int index) override;
  void SetTrayHint(const QString& hint) override;
  void SetTrayPauseCaption(const QString& caption) override;
  void PlaySound(const QString& wavFile) override;
  void HideToTray() override { hideToTray(); }
  void RestoreMainWindow() override { restoreFromTray(); }
  void BringToFront() override;
  void CloseWindow() override;
  void CloseMainWindow() override;

  QComboBox* lists_[12] = {};
  QPointer<QWidget> mainWindow_;
  RunTray* tray_ = nullptr;
  OutputPresenter output_;
  RunPresenter run_;
  CompletionSound sound_;
  std::function<void()> hideToTray_, restoreFromTray_, closeMainWindow_;
  bool inTray_ = false;
};
