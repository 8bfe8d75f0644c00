#pragma once

// BatchRun: one batch run of the file list through the encoder. Queues every entry as a task,
// starts, pauses, resumes and stops the run, turns the encoder's progress and terminate events
// into the figures and messages a view shows, and keeps the elapsed and remaining time.
// Main thread only: the engine's signals must arrive on the thread that owns the run.
// No widget code; the output window, the command-line tool and the tests implement BatchView.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "batch/RunEngine.h"

class QTimer;

// One task ready to be queued.
struct QueuedTask {
  TInputOptions Input;    // Input.FileName is the entry's full path
  TOutputOptions Output;  // Output.FileName is the output file
};

// What happened to one queued task.
struct TaskOutcome {
  QString Input;
  QString Output;
  bool Finished = false;  // ran to its end
  bool Failed = false;    // ended with an error
  QString Error;          // the engine's message when it failed
  QStringList Notes;      // what the engine noted while running it (RunEngine::TaskLog)
  // The input ended early (cut short): the output holds it up to this time (microseconds); -1
  // when it did not.
  int64_t EndedEarlyAt = -1;
};

// Progress as the two gauges and the clip line show it.
struct RunProgress {
  QString ClipLine;         // "Current Clip [i/n]: " + shortened output name
  std::optional<int> Clip;  // percent of the current clip; empty when the task's length is unknown
  int Run = 0;              // percent of the whole run
};

class BatchView {
 public:
  virtual ~BatchView() = default;
  // A message box: "Tips" title, or a warning titled with the application title.
  virtual void ShowTips(const QString& /*text*/) {}
  virtual void ShowWarning(const QString& /*text*/) {}
  // The clip gauge while tasks are queued.
  virtual void QueueGauge(int /*percent*/) {}
  // Destination and parameter controls: enabled while idle, disabled once a run is queued.
  virtual void SettingsEnabled(bool /*enabled*/) {}
  // Running (pause button shown) or paused/idle (run button shown).
  virtual void RunningChanged(bool /*running*/) {}
  virtual void Progress(const RunProgress& /*progress*/) {}
  // Every second while running: elapsed and remaining time as shown ("??:??:??" while unknown).
  virtual void Times(const QString& /*elapsed*/, const QString& /*remaining*/) {}
  // A task ended normally (clip gauge to 100, completion sound).
  virtual void TaskFinished(int /*taskIndex*/, const QString& /*outputFileName*/) {}
  // Every task has ended: both gauges to 100.
  virtual void RunEnded(bool /*stopped*/) {}
  // After the run has ended, the tasks are cleared: close the run's window.
  virtual void Completed(bool /*stopped*/) {}
};

class BatchRun {
 public:
  // Builds the options of entry i (AppSession does this, with the one test of which output names
  // are taken). On failure the builder returns nothing and puts the reason in error.
  using TaskBuilder = std::function<std::optional<QueuedTask>(int index, QString& error)>;

  // engine and view must outlive the run; view may be null.
  BatchRun(RunEngine& engine, BatchView* view);
  ~BatchRun();
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  // The window opens: clears the stopped flag and the times, shows the initial clip line.
  void Open(int entryCount);
  void SetView(BatchView* view) { view_ = view; }
  BatchView* View() const { return view_; }

  // Queues `count` tasks in order, letting pending events run after each one. Any failure clears
  // every task, shows the message and returns false; nothing runs and the settings stay enabled.
  bool Queue(int count, const TaskBuilder& build);
  // Starts the queued run, or resumes a paused one.
  bool Start();
  void Pause();
  void Resume() { Start(); }
  // Stops the running task (its output is closed properly), skips the rest and clears the tasks.
  // The run counts as stopped. The engine's last events are handled before this returns.
  void Stop();

  void SetThreadPriority(int priority) { engine_.SetThreadPriority(priority); }
  // The frame hook for every task with VideoInputHook (worker thread).
  void SetVideoHook(std::function<void(VideoHookInfo&)> hook) { engine_.SetVideoHook(std::move(hook)); }
  // The after-done choice 0..5; only 0 ("No Action") shows the finished message.
  void SetAfterDone(int choice) { afterDone_ = choice; }

  bool Running() const { return running_; }
  bool Paused() const { return paused_; }
  bool Stopped() const { return stopped_; }
  bool Ended() const { return ended_; }
  bool Completed() const { return completed_; }
  int64_t ElapsedUs() const { return elapsedUs_; }
  QString LatestOutput() const { return latestOutput_; }
  // One per queued task; Output is the name actually written once the task has created its file.
  const std::vector<TaskOutcome>& Outcomes() const { return outcomes_; }
  // True when every queued task ran to its end.
  bool AllFinished() const;

  // The one-second tick of the elapsed time (driven by an internal timer while running).
  void Tick();
  // The engine's events (connected in the constructor; public for scripted tests).
  void HandleProgress(const ProgressInfo& info);
  void HandleTerminate(const TTerminateInfo& info);

 private:
  void complete(int serial);
  void showTimes();
  // The task's output name, refreshed from the engine (the name actually created).
  QString outputName(int taskIndex);

  RunEngine& engine_;
  BatchView* view_;
  std::unique_ptr<QTimer> timer_;
  std::vector<TaskOutcome> outcomes_;
  int afterDone_ = 2;
  bool stopped_ = false;
  bool running_ = false;
  bool paused_ = false;
  bool ended_ = false;
  bool completed_ = false;
  int serial_ = 0;  // counts queued runs, so that a late completion never touches a newer run
  int runPercent_ = 0;
  int64_t elapsedUs_ = 0;
  std::optional<int64_t> remainingUs_ = 0;
  QString latestOutput_;
};
