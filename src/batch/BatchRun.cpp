/*
 * Drives one batch run over a RunEngine. Queue builds and registers the tasks and fills outcomes_
 * by engine task index. Start, Pause and Stop control the engine and the one-second timer.
 * HandleProgress and HandleTerminate turn engine events into view calls and outcome updates. The
 * final terminate event (TaskIndex -1) schedules complete, which serial_ guards so that a late
 * call never touches a newer run.
 */
#include "batch/BatchRun.h"

#include <QTimer>

#include "app/core/CommonRoutines.h"
#include "app/core/PendingEvents.h"
#include "batch/RunMath.h"

namespace {
constexpr int64_t kSecondUs = 1000000;
}

BatchRun::BatchRun(RunEngine& engine, BatchView* view)
    : engine_(engine), view_(view), timer_(std::make_unique<QTimer>()) {
  // The 1000 ms interval matches kSecondUs, which Tick adds to the elapsed time each timeout.
  timer_->setInterval(1000);
  // All connections use timer_ as their context, so they end when the run and its timer are
  // destroyed.
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Tick(); });
  // The timer is the receiving context: the connections end with the run.
  QObject::connect(&engine_, &RunEngine::progress, timer_.get(),
                   [this](const ProgressInfo& info) { HandleProgress(info); });
  QObject::connect(&engine_, &RunEngine::terminated, timer_.get(),
                   [this](const TTerminateInfo& info) { HandleTerminate(info); });
}

BatchRun::~BatchRun() = default;

// Open resets every flag and time, stops the timer and puts the view back in the idle state.
void BatchRun::Open(int entryCount) {
  stopped_ = false;
  running_ = paused_ = ended_ = completed_ = false;
  elapsedUs_ = 0;
  remainingUs_ = 0;
  runPercent_ = 0;
  timer_->stop();
  if (view_) {
    view_->Progress({RunMath::InitialClipLine(entryCount), 0, 0});
    view_->Times(FormatTime(0), FormatTime(0));
    view_->RunningChanged(false);
    view_->SettingsEnabled(true);
  }
}

bool BatchRun::Queue(int count, const TaskBuilder& build) {
  // Each Queue call bumps serial_, so a complete() scheduled for an earlier run is ignored.
  ++serial_;
  outcomes_.clear();
  if (view_) view_->QueueGauge(0);
  // On failure, engine tasks and outcomes are cleared and prefix plus reason is shown. Settings
  // stay enabled because SettingsEnabled(false) is reached only after the loop.
  const auto fail = [this](const char* prefix, const QString& why) {
    engine_.ClearTasks();
    outcomes_.clear();
    if (view_) view_->ShowWarning(QString::fromLatin1(prefix) + why);
    return false;
  };
  for (int i = 0; i < count; ++i) {
    QString error;
    const std::optional<QueuedTask> task = build(i, error);
    if (!task) return fail(RunMath::kCannotRun, error);
    const int index = engine_.AddTask(task->Input.FileName, task->Input);
    if (index < 0) return fail(RunMath::kFileOpenError, engine_.LastError());
    if (engine_.SetOutput(index, task->Output.FileName, task->Output) < 0)
      return fail(RunMath::kCannotRun, engine_.LastError());
    // outcomes_ grows to cover the index the engine returned, so it is indexed by engine task
    // index rather than by i.
    if (static_cast<int>(outcomes_.size()) <= index) outcomes_.resize(static_cast<size_t>(index) + 1);
    outcomes_[static_cast<size_t>(index)].Input = task->Input.FileName;
    outcomes_[static_cast<size_t>(index)].Output = task->Output.FileName;
    if (view_) view_->QueueGauge(RunMath::QueueGauge(i, count));
    // Letting pending events run keeps the window responsive while a long list is queued.
    LetPendingEventsRun();
  }
  if (view_) {
    view_->QueueGauge(0);
    view_->SettingsEnabled(false);
  }
  latestOutput_.clear();
  return true;
}

bool BatchRun::Start() {
  // A working engine means a paused run, which is resumed. A fresh start needs queued outcomes,
  // and a failed StartTask returns false with no state changed.
  if (engine_.Working()) {
    engine_.Resume();
  } else {
    if (outcomes_.empty() || !engine_.StartTask()) return false;
    ended_ = completed_ = false;
  }
  running_ = true;
  paused_ = false;
  timer_->start();
  if (view_) view_->RunningChanged(true);
  return true;
}

void BatchRun::Pause() {
  // running_ stays set while paused; Start then finds the engine working and resumes it.
  if (!running_) return;
  engine_.Pause();
  paused_ = true;
  timer_->stop();
  if (view_) view_->RunningChanged(false);
}

void BatchRun::Stop() {
  stopped_ = true;
  timer_->stop();
  engine_.Stop(true);
  // The worker has ended; its last terminate events are still queued. Handle them now, while the
  // tasks (and the names they wrote) are still known, rather than after the next run is queued.
  engine_.DeliverPendingEvents();
  // Output names are refreshed from the engine before ClearTasks removes what the engine knows
  // about them.
  for (size_t i = 0; i < outcomes_.size(); ++i) outputName(static_cast<int>(i));
  engine_.ClearTasks();
  paused_ = false;
  if (view_) view_->RunningChanged(false);
}

bool BatchRun::AllFinished() const {
  // An empty run never counts as finished.
  if (outcomes_.empty()) return false;
  for (const TaskOutcome& o : outcomes_)
    if (!o.Finished || o.Failed) return false;
  return true;
}

QString BatchRun::outputName(int taskIndex) {
  // Out-of-range indexes, including -1, give an empty name.
  if (taskIndex < 0 || taskIndex >= static_cast<int>(outcomes_.size())) return {};
  TaskOutcome& o = outcomes_[static_cast<size_t>(taskIndex)];
  const QString written = engine_.OutputFileName(taskIndex);
  // A non-empty engine name replaces the queued one; otherwise the queued name stays.
  if (!written.isEmpty()) o.Output = written;
  return o.Output;
}

void BatchRun::showTimes() {
  if (view_) view_->Times(FormatTime(elapsedUs_), RunMath::RemainingText(remainingUs_));
}

void BatchRun::Tick() {
  elapsedUs_ += kSecondUs;
  // Below 100 percent the remaining time is re-estimated; at 100 the last estimate is kept.
  if (runPercent_ < 100) remainingUs_ = RunMath::RemainingUs(runPercent_, 100, elapsedUs_);
  showTimes();
}

void BatchRun::HandleProgress(const ProgressInfo& info) {
  // n is at least 1 even when no outcomes exist.
  const int n = std::max(1, static_cast<int>(outcomes_.size()));
  RunProgress p;
  p.ClipLine = RunMath::ClipLine(info.TaskIndex, n, outputName(info.TaskIndex));
  const std::optional<int> clip = RunMath::ClipPercent(info.Position, info.Total);
  // With no clip percent and a known total, the event is dropped. With an unknown total, the run
  // percent keeps its last value and Clip stays empty.
  if (!clip && info.Total > 0) return;  // a negative position: ignored
  p.Clip = clip;
  if (clip) runPercent_ = RunMath::RunPercent(*clip, n, info.TaskIndex);
  p.Run = runPercent_;
  if (view_) view_->Progress(p);
}

void BatchRun::HandleTerminate(const TTerminateInfo& info) {
  const bool valid = info.TaskIndex >= 0 && info.TaskIndex < static_cast<int>(outcomes_.size());
  if (valid) {
    outputName(info.TaskIndex);  // the name the task actually wrote
    outcomes_[static_cast<size_t>(info.TaskIndex)].Notes = engine_.TaskLog(info.TaskIndex);
  }
  // Any exception marks the whole run as stopped, and marks the task failed when its index is
  // valid.
  if (info.Exception) {
    stopped_ = true;
    if (valid) {
      TaskOutcome& o = outcomes_[static_cast<size_t>(info.TaskIndex)];
      o.Failed = true;
      o.Error = info.ExceptionMsg;
    }
    if (view_) view_->ShowWarning(info.ExceptionMsg);
  }
  if (info.TaskIndex == -1) {
    running_ = paused_ = false;
    ended_ = true;
    runPercent_ = 100;
    timer_->stop();
    if (view_) {
      view_->RunningChanged(false);
      view_->RunEnded(stopped_);
    }
    // The tasks are cleared and the window closed once this event has been handled.
    QTimer::singleShot(1, timer_.get(), [this, serial = serial_] { complete(serial); });
  } else if (info.Finished && !info.Exception && valid) {
    TaskOutcome& o = outcomes_[static_cast<size_t>(info.TaskIndex)];
    o.Finished = true;
    latestOutput_ = o.Output;
    if (view_) view_->TaskFinished(info.TaskIndex, o.Output);
  } else if (info.EndedEarlyAt >= 0 && !info.Exception && valid) {
    // The output is a proper file holding what the input had; the run goes on.
    TaskOutcome& o = outcomes_[static_cast<size_t>(info.TaskIndex)];
    o.EndedEarlyAt = info.EndedEarlyAt;
    latestOutput_ = o.Output;
    if (view_) view_->ShowWarning(info.ExceptionMsg);
  }
  if (info.TaskIndex == -1) engine_.ClearTasks();
  if (info.Exception && view_) view_->ShowWarning(RunMath::FailureMessage(outputName(info.TaskIndex)));
}

void BatchRun::complete(int serial) {
  // Repeated calls or calls from an older run return without touching anything.
  if (completed_ || serial != serial_) return;
  completed_ = true;
  engine_.Stop(true);
  engine_.ClearTasks();
  // Only after-done choice 0 shows the finished message.
  if (afterDone_ == 0 && view_) view_->ShowTips(QString::fromLatin1(RunMath::kFinished));
  if (view_) view_->Completed(stopped_);
}
