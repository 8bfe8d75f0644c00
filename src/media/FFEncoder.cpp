/*
 * Queues transcoding tasks under mutex_ and runs them in order on one worker thread, which hands
 * each task's plan to media::RunTranscode. AddTask and SetOutput split and check the option
 * strings at once, and both are refused while working_ is set. StartTask spawns runAll, which
 * marks each task done as it takes it, so a later StartTask runs only tasks not yet taken. Pause,
 * Resume and Stop set flags that the transcode callbacks poll or wait on through pauseCv_.
 * Progress and terminate events are queued to the object's thread, while the video hook is called
 * on the worker thread.
 */
#include "media/FFEncoder.h"

#include "app/core/ThreadHandover.h"
#include "media/EncoderOptions.h"
#include "media/Transcoder.h"

#include <QMetaObject>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

// One queued job: the input with its parsed settings, the output options with their split option
// words, and the warnings gathered while it ran. runAll sets done when it takes the task, whether
// the task then succeeds or not.
struct TFFEncoder::Task {
  QString input;
  media::InputSettings inputSettings;
  bool hasOutput = false;
  TOutputOptions output;
  QStringList outputWords;
  QStringList log;
  bool done = false;
};

TFFEncoder::TFFEncoder(QObject* parent) : QObject(parent) {}

TFFEncoder::~TFFEncoder() {
  Stop(true);
}

// The returned index is the task's position in tasks_ and stays valid until ClearTasks. A refused
// call adds nothing.
int TFFEncoder::AddTask(const QString& inputFileName, const TInputOptions& options) {
  std::lock_guard lock(mutex_);
  if (working_) {
    lastError_ = QStringLiteral("Cannot add a task while the encoder is working");
    return -1;
  }
  if (inputFileName.isEmpty()) {
    lastError_ = QStringLiteral("No input file name");
    return -1;
  }
  auto task = std::make_unique<Task>();
  task->input = inputFileName;
  QString error;
  // An empty result from SplitOptionString means the string could not be split. Otherwise the
  // words are parsed into the task's inputSettings.
  auto words = media::SplitOptionString(options.Options, &error);
  if (!words || !media::ParseInputOptions(*words, task->inputSettings, &error)) {
    lastError_ = QStringLiteral("%1: %2").arg(inputFileName, error);
    return -1;
  }
  tasks_.push_back(std::move(task));
  return static_cast<int>(tasks_.size()) - 1;
}

// Every check works on locals, and the task is changed only once all of them have passed. A
// refused call therefore leaves an output set earlier in place, and a successful one replaces it.
int TFFEncoder::SetOutput(int taskIndex, const QString& outputFileName, const TOutputOptions& options) {
  std::lock_guard lock(mutex_);
  if (working_) {
    lastError_ = QStringLiteral("Cannot change a task while the encoder is working");
    return -1;
  }
  if (taskIndex < 0 || taskIndex >= static_cast<int>(tasks_.size())) {
    lastError_ = QStringLiteral("No task %1").arg(taskIndex);
    return -1;
  }
  if (outputFileName.isEmpty()) {
    lastError_ = QStringLiteral("No output file name");
    return -1;
  }
  // The hook only draws into 32-bit pictures, so any other depth is refused here rather than when
  // the task runs.
  if (options.VideoInputHook && options.HookBitsPixel != 32) {
    lastError_ = QStringLiteral("%1: the video input hook supports 32 bits per pixel, not %2")
                     .arg(outputFileName)
                     .arg(options.HookBitsPixel);
    return -1;
  }
  QString error;
  auto words = media::SplitOptionString(options.Options, &error);
  media::OutputSettings settings;
  // settings is filled only so it can be checked. The task keeps the raw words, which runAll hands
  // on in the plan.
  if (!words || !media::ParseOutputOptions(*words, nullptr, settings, &error, outputFileName) ||
      !media::CheckOutputSettings(settings, outputFileName, &error)) {
    lastError_ = QStringLiteral("%1: %2").arg(outputFileName, error);
    return -1;
  }
  // A stream copy passes packets on without decoding them, so there would be no frames for the
  // hook to draw on.
  if (options.VideoInputHook && settings.videoCodec == "copy") {
    lastError_ =
        QStringLiteral("%1: option '-c:v copy' cannot be used while frames are drawn on").arg(outputFileName);
    return -1;
  }
  Task& t = *tasks_[taskIndex];
  t.hasOutput = true;
  t.output = options;
  t.output.FileName = outputFileName;
  t.outputWords = *words;
  return 0;
}

QString TFFEncoder::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

// The int argument is ignored. The call is refused when every task is already done, so a second
// run needs tasks that have not yet run.
bool TFFEncoder::StartTask(int) {
  std::lock_guard lock(mutex_);
  if (working_) {
    lastError_ = QStringLiteral("The encoder is already working");
    return false;
  }
  const bool anyToRun = std::any_of(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->done; });
  if (!anyToRun) {
    lastError_ = QStringLiteral("No task to run");
    return false;
  }
  // The old worker must be joined before worker_ is assigned again, because assigning to a
  // joinable std::thread calls std::terminate.
  if (worker_.joinable()) worker_.join();  // a previous run that has already ended
  stop_ = false;
  paused_ = false;
  // working_ is set before the thread starts, so AddTask, SetOutput and ClearTasks are refused
  // from this point on.
  working_ = true;
  worker_ = std::thread([this] { runAll(); });
  return true;
}

// Only sets the flag. The running transcode holds at its next waitWhilePaused call.
void TFFEncoder::Pause() {
  std::lock_guard lock(mutex_);
  if (working_) paused_ = true;
}

// The notify comes after the lock is released, so the woken worker can take mutex_ at once.
void TFFEncoder::Resume() {
  {
    std::lock_guard lock(mutex_);
    if (!working_) return;
    paused_ = false;
  }
  pauseCv_.notify_all();
}

bool TFFEncoder::Paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

// paused_ is cleared too, so a worker blocked in waitWhilePaused wakes and sees stop_. Tasks not
// yet taken stay not done.
void TFFEncoder::Stop(bool wait) {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    paused_ = false;
  }
  pauseCv_.notify_all();
  // The join is skipped on the worker thread itself (for example from OnVideoInputHook), because a
  // thread cannot join itself.
  if (wait && worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void TFFEncoder::ClearTasks() {
  std::lock_guard lock(mutex_);
  if (working_) return;
  tasks_.clear();
}

bool TFFEncoder::Working() const {
  return working_;
}

int TFFEncoder::TaskCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(tasks_.size());
}

// Each task has only output 0. Any other number, or a bad index, gives default options.
TOutputOptions TFFEncoder::GetOutputOptions(int taskIndex, int output) const {
  std::lock_guard lock(mutex_);
  if (output != 0 || taskIndex < 0 || taskIndex >= static_cast<int>(tasks_.size())) return {};
  return tasks_[taskIndex]->output;
}

QStringList TFFEncoder::TaskLog(int taskIndex) const {
  std::lock_guard lock(mutex_);
  if (taskIndex < 0 || taskIndex >= static_cast<int>(tasks_.size())) return {};
  return tasks_[taskIndex]->log;
}

// The value is stored either way. applyPriority changes the thread only while a worker is running.
void TFFEncoder::SetThreadPriority(int p) {
  priority_ = std::clamp(p, 0, 5);
  applyPriority();
}

int TFFEncoder::ThreadPriority() const {
  return priority_;
}

void TFFEncoder::applyPriority() {
  pid_t tid;
  int baseNice;
  {
    std::lock_guard lock(mutex_);
    tid = workerTid_;
    baseNice = baseNice_;
  }
  // workerTid_ is 0 while no worker runs; runAll sets it at the start and clears it at the end.
  if (tid == 0) return;
  const int p = priority_;
  // Idle runs only when nothing else wants the processor; the others are niceness steps
  // around the process's own (normal). Raising needs permission; without it, normal stays.
  sched_param param{};
  // SCHED_IDLE takes no account of niceness, so nothing more is set.
  if (p == 0) {
    sched_setscheduler(tid, SCHED_IDLE, &param);
    return;
  }
  // When leaving idle, the policy must go back to SCHED_OTHER before niceness has any effect.
  if (sched_getscheduler(tid) != SCHED_OTHER) sched_setscheduler(tid, SCHED_OTHER, &param);
  // Indexed by priority 1 to 5; index 0 is not used. Example: a base niceness of 0 with priority 2
  // gives 10, while priority 5 gives -10, which needs permission.
  static const int kNiceStep[6] = {0, 15, 10, 0, -5, -10};
  const int nice = std::clamp(baseNice + kNiceStep[p], -20, 19);
  // If the system refuses, the fallback is the larger of the wanted and the base value, so a
  // refused raise ends up at the base niceness.
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0)
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), std::max(nice, baseNice));
}

// Runs on the worker thread. info is copied into the lambda, and OnProgress runs later on this
// object's thread.
void TFFEncoder::deliverProgress(const ProgressInfo& info) {
  QMetaObject::invokeMethod(this, Handover([this, info] {
                              if (OnProgress) OnProgress(info);
                            }),
                            Qt::QueuedConnection);
}

void TFFEncoder::deliverTerminate(const TTerminateInfo& info) {
  QMetaObject::invokeMethod(this, Handover([this, info] {
                              if (OnTerminate) OnTerminate(info);
                            }),
                            Qt::QueuedConnection);
}

// Records this thread's id and its current niceness so that applyPriority can target it, then
// applies the stored priority before any task runs.
void TFFEncoder::runAll() {
  {
    std::lock_guard lock(mutex_);
    workerTid_ = gettid();
    baseNice_ = getpriority(PRIO_PROCESS, 0);
  }
  applyPriority();

  // The lock is held for each task only while its settings are copied into plan, and the transcode
  // runs unlocked. A stop request ends the loop before the next task.
  for (size_t i = 0;; ++i) {
    media::TaskPlan plan;
    bool hasOutput;
    {
      std::lock_guard lock(mutex_);
      if (i >= tasks_.size() || stop_) break;
      Task& t = *tasks_[i];
      if (t.done) continue;
      // Marked done before it runs, so a failed or stopped task is not run again by a later
      // StartTask.
      t.done = true;
      plan.inputFile = t.input;
      plan.input = t.inputSettings;
      plan.outputFile = t.output.FileName;
      plan.outputWords = t.outputWords;
      plan.videoHook = t.output.VideoInputHook;
      plan.replaceOutput = t.output.Creation == OutputCreation::Replace;
      plan.outputNameRule = t.output.NameRule;
      hasOutput = t.hasOutput;
    }
    const int index = static_cast<int>(i);
    // A task without an output gets a terminate event carrying the message, and the loop moves on
    // to the next task.
    if (!hasOutput) {
      deliverTerminate(
          {index, false, true, QStringLiteral("No output was set for \"%1\"").arg(plan.inputFile)});
      continue;
    }
    media::TranscodeCallbacks cb;
    cb.stopRequested = [this] { return stop_.load(); };
    cb.waitWhilePaused = [this] {
      std::unique_lock lock(mutex_);
      // Blocks until a resume or a stop. The predicate also covers spurious wakeups and a Resume
      // that came before the wait.
      pauseCv_.wait(lock, [this] { return !paused_ || stop_; });
    };
    cb.progress = [this, index](int64_t pos, int64_t total) { deliverProgress({index, pos, total}); };
    // The hook is wired only when the output asked for it and a handler is set.
    if (plan.videoHook && OnVideoInputHook) {
      cb.videoHook = [this, index](QImage& bitmap, int64_t pts) {
        VideoHookInfo info{index, &bitmap, pts};
        OnVideoInputHook(info);
      };
    }
    // Appended under the lock because TaskLog may read the same list from another thread.
    cb.warning = [this, i](const QString& text) {
      std::lock_guard lock(mutex_);
      if (i < tasks_.size()) tasks_[i]->log << text;
    };
    // Before the task's first progress event, so every event already sees the name written.
    cb.outputCreated = [this, i](const QString& name) {
      std::lock_guard lock(mutex_);
      if (i < tasks_.size()) tasks_[i]->output.FileName = name;
    };
    const media::TranscodeResult r = media::RunTranscode(plan, cb);
    // An early end with a time is reported with that time and its own text. Otherwise the task
    // counts as finished when ok and not stopped, and as an error when not ok.
    if (r.ok && r.endedEarlyUs >= 0)
      deliverTerminate({index, false, false, r.endedEarly, r.endedEarlyUs});
    else
      deliverTerminate({index, r.ok && !r.stopped, !r.ok, r.error});
  }

  {
    // workerTid_ is cleared before working_ falls, so a later SetThreadPriority no longer touches
    // the ended thread.
    std::lock_guard lock(mutex_);
    workerTid_ = 0;
    paused_ = false;
  }
  // working_ falls before the final event with index -1 is queued, so that event's handler already
  // sees Working() false.
  working_ = false;
  deliverTerminate({-1, true, false, QString()});
}
