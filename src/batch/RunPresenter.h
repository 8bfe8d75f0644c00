#pragma once

// The run half of the output window ("Output Process"): what its run, pause, stop and back
// buttons, its close box and the tray menu's "Pause" and "Exit" do; what the two gauges, the
// clip line, the times and the tray icon show; the completion sound and the after-done action.
// It is the view of the program's one BatchRun (RunSource: AppSession), which prepares, queues
// and starts the run, and tells a passive RunView what to show. Main thread only; the engine's
// events arrive on the main thread as the signals of its adapter.

#include <QString>
#include <QTimer>

#include "app/core/SettingsStore.h"
#include "batch/AfterDone.h"
#include "batch/BatchRun.h"
#include "batch/RunSource.h"

class RunView {
 public:
  virtual ~RunView() = default;
  // Message boxes: "Tips"; a warning titled with the application title; a question titled
  // "Warning" with Yes and No (true = Yes); a question titled "Tips" with OK and Cancel.
  virtual void ShowTips(const QString& /*text*/) {}
  virtual void ShowWarning(const QString& /*text*/) {}
  virtual bool AskWarning(const QString& /*text*/) { return true; }
  virtual bool AskTips(const QString& /*text*/) { return true; }

  // Gauge (current clip) and Main_Gauge (whole run), 0..100 with the text "p %".
  virtual void ShowClipGauge(int /*percent*/) {}
  virtual void ShowRunGauge(int /*percent*/) {}
  virtual void ShowClipLine(const QString& /*line*/) {}                                // Label20
  virtual void ShowTimes(const QString& /*elapsed*/, const QString& /*remaining*/) {}  // Label16, Label19
  // Destination, format and parameter controls: enabled while no run is queued.
  virtual void SetSettingsEnabled(bool /*enabled*/) {}
  // running: pause shown, run hidden; otherwise the run button (start or resume) shown.
  virtual void SetRunning(bool /*running*/) {}
  virtual void SetBackEnabled(bool /*enabled*/) {}

  // The tray icon: picture k shows k x 10 percent (0..10); its hint; the caption of its
  // "Pause"/"Resume" item.
  virtual void SetTrayPicture(int /*index*/) {}
  virtual void SetTrayHint(const QString& /*hint*/) {}
  virtual void SetTrayPauseCaption(const QString& /*caption*/) {}

  // The completion sound, played asynchronously.
  virtual void PlaySound(const QString& /*wavFile*/) {}

  // Windows: the main window to the tray ("back") and back; the output window to the front;
  // close the output window; close the main window (the program ends).
  virtual void HideToTray() {}
  virtual void RestoreMainWindow() {}
  virtual void BringToFront() {}
  virtual void CloseWindow() {}
  virtual void CloseMainWindow() {}
};

class RunPresenter : private BatchView {
 public:
  // source and view must outlive the presenter, which becomes the view of source's run. The run
  // reads the list, the layers and the choices when it is queued; none of them may change while
  // a run can paint.
  RunPresenter(RunSource& source, RunView& view, SettingsStore settings = {});
  // Gives the run its view back (none).
  ~RunPresenter() override;
  RunPresenter(const RunPresenter&) = delete;
  RunPresenter& operator=(const RunPresenter&) = delete;

  AfterDoneActions& AfterDone() { return afterDone_; }
  BatchRun& Run() { return run_; }
  const BatchRun& Run() const { return run_; }

  // ---- The main window ------------------------------------------------------------------------
  // RUN_Button, "Start Watermarking", "Convert to...": the "No any changes" question when there
  // is nothing to paint, then the source prepares the run (the preview stopped, the film texture
  // rewound, the worker's priority set). True when the output window is to be shown now (false:
  // cancelled, or it is already open).
  bool StartFromMainWindow();
  // The main window is asked to close: false keeps it open (the user kept the run going).
  bool MainWindowCloseQuery();

  // ---- The output window ----------------------------------------------------------------------
  void FormShow();  // once per showing
  void run_buttonClick();
  void pauseClick();
  void back_buttonClick();
  void stop_buttonClick();
  // The close box: true when the window may close (the run is stopped first).
  bool FormCloseQuery();
  void FormClose();  // the window has closed
  bool WindowOpen() const { return windowOpen_; }

  // ---- The tray menu --------------------------------------------------------------------------
  void Pause1Click();
  void TrayExitClick();

  // What the tray shows now.
  int TrayPicture() const { return trayPicture_; }
  QString TrayHint() const { return trayHint_; }
  QString TrayPauseCaption() const { return trayCaption_; }
  // The latest output file written by a run (empty until a task finished).
  QString LatestOutput() const { return run_.LatestOutput(); }

 private:
  // BatchView
  void ShowTips(const QString& text) override;
  void ShowWarning(const QString& text) override;
  void QueueGauge(int percent) override;
  void SettingsEnabled(bool enabled) override;
  void RunningChanged(bool running) override;
  void Progress(const RunProgress& progress) override;
  void Times(const QString& elapsed, const QString& remaining) override;
  void TaskFinished(int taskIndex, const QString& outputFileName) override;
  void RunEnded(bool stopped) override;
  void Completed(bool stopped) override;

  void setTrayCaption(const QString& caption);
  void stopAndClose();
  void runAfterDone(int choice);

  RunSource& source_;
  RunEngine& engine_;
  BatchRun& run_;
  RunView& view_;
  SettingsStore settings_;
  AfterDoneActions afterDone_;
  QTimer closeTimer_;  // Timer_close: the main window closes a second after the run
  bool windowOpen_ = false;
  int trayPicture_ = 0;
  QString trayHint_;
  QString trayCaption_;
  QString clipLine_;
  QString elapsed_, remaining_;
};
