#pragma once

// TFFEncoder: the batch transcoder. Tasks (one input, one output each) run one after another,
// in the order added, on one worker thread. Options are strings in FFmpeg command-line syntax,
// parsed by the engine itself (EncoderOptions.h). Its records are in EncoderTypes.h.

#include "media/EncoderTypes.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TFFEncoder : public QObject {
  Q_OBJECT

 public:
  explicit TFFEncoder(QObject* parent = nullptr);
  ~TFFEncoder() override;  // stops and waits for the worker

  // Queues a task. The input is opened only when the task runs; here only the input options are
  // checked. Returns the task index, or -1 (LastError says why). Refused while working.
  int AddTask(const QString& inputFileName, const TInputOptions& options = {});
  // Sets the task's output. Every option is checked against the libraries here.
  // Returns 0, or -1 on failure (LastError names the option and the reason).
  int SetOutput(int taskIndex, const QString& outputFileName, const TOutputOptions& options);
  QString LastError() const;

  // Starts the run on a new worker thread; false when already working or no task has an output.
  bool StartTask(int = 1);
  void Pause();   // no effect unless working
  void Resume();  // no effect unless working
  bool Paused() const;
  // Ends the running task (its output is closed with a trailer) and skips the rest. With wait,
  // returns after the worker has finished. Terminate events are still delivered afterwards.
  void Stop(bool wait = true);
  void ClearTasks();  // refused (no effect) while working
  bool Working() const;
  int TaskCount() const;
  // The task's output; FileName is the name actually created once the task has started (the
  // queued name unless it was taken meanwhile).
  TOutputOptions GetOutputOptions(int taskIndex, int output = 0) const;
  // Warnings the task collected while running (subtitles left out, ...); main thread, after its end.
  QStringList TaskLog(int taskIndex) const;

  // 0 idle, 1 lowest, 2 lower, 3 normal, 4 higher, 5 highest. Applied to the worker thread at
  // once; raising above normal happens only where the system permits it.
  void SetThreadPriority(int p);
  int ThreadPriority() const;

  // Delivered on this object's thread through its event loop (queued).
  std::function<void(const ProgressInfo&)> OnProgress;
  // Same; once per task, then once with TaskIndex -1 and Finished true.
  std::function<void(const TTerminateInfo&)> OnTerminate;
  // Worker thread, every decoded video frame of an output with VideoInputHook set. What the
  // handler draws into Bitmap is encoded. Must not be changed while working.
  std::function<void(VideoHookInfo&)> OnVideoInputHook;

 private:
  struct Task;
  void runAll();  // worker thread
  void deliverProgress(const ProgressInfo& info);
  void deliverTerminate(const TTerminateInfo& info);
  void applyPriority();

  mutable std::mutex mutex_;
  // guarded by mutex_
  std::vector<std::unique_ptr<Task>> tasks_;
  QString lastError_;
  bool paused_ = false;
  std::condition_variable pauseCv_;
  pid_t workerTid_ = 0;
  int baseNice_ = 0;

  std::thread worker_;
  std::atomic<bool> working_{false};
  std::atomic<bool> stop_{false};
  std::atomic<int> priority_{3};
};
