#pragma once

// The part of the transcoder a batch run drives, with the engine's events as signals.
// EncoderController adapts TFFEncoder; tests drive the run with a scripted engine. The signals
// are emitted on the thread that owns the run (the main thread), so any number of receivers
// (the run, the output window, the tray) can listen with plain connections.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "media/EncoderTypes.h"

class RunEngine : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~RunEngine() override = default;

  virtual int AddTask(const QString& inputFileName, const TInputOptions& options) = 0;
  virtual int SetOutput(int taskIndex, const QString& outputFileName, const TOutputOptions& options) = 0;
  virtual QString LastError() const = 0;
  virtual bool StartTask() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Stop(bool wait) = 0;
  virtual void ClearTasks() = 0;
  virtual bool Working() const = 0;
  virtual int TaskCount() const = 0;
  virtual void SetThreadPriority(int priority) = 0;
  // Installs the frame hook (worker thread); an empty function removes it.
  virtual void SetVideoHook(std::function<void(VideoHookInfo&)> hook) = 0;
  // The name a task's output is written under: the name it was queued with until the task has
  // created its file, then the name actually created (another one when the queued name was taken
  // meanwhile). Empty for an unknown task.
  virtual QString OutputFileName(int taskIndex) const = 0;
  // What the engine noted while running the task (a stream encoded instead of copied, a sample
  // rate replaced, ...); complete once the task's terminate event has arrived.
  virtual QStringList TaskLog(int /*taskIndex*/) const { return {}; }
  // Delivers at once, on the calling (main) thread, the events the engine has produced but not
  // yet delivered; after a Stop the ended task's terminate events are still on their way.
  virtual void DeliverPendingEvents() {}

 signals:
  // OnProgress and OnTerminate of the engine.
  void progress(const ProgressInfo& info);
  void terminated(const TTerminateInfo& info);
};
