#pragma once

// The part of the transcoder a batch run drives. TEncoderEngine adapts TFFEncoder; tests may drive
// the run with a scripted engine. Events must be delivered on the thread that owns the run.

#include <QString>

#include <functional>

#include "media/FFEncoder.h"

class TRunEngine {
 public:
  virtual ~TRunEngine() = default;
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
  virtual void SetVideoHook(std::function<void(TVideoHookInfo&)> hook) = 0;

  std::function<void(const TProgressInfo&)> OnProgress;
  std::function<void(const TTerminateInfo&)> OnTerminate;
};

// TFFEncoder as a run engine. The encoder must outlive the adapter.
class TEncoderEngine final : public TRunEngine {
 public:
  explicit TEncoderEngine(TFFEncoder& encoder);
  ~TEncoderEngine() override;

  int AddTask(const QString& inputFileName, const TInputOptions& options) override;
  int SetOutput(int taskIndex, const QString& outputFileName, const TOutputOptions& options) override;
  QString LastError() const override;
  bool StartTask() override;
  void Pause() override;
  void Resume() override;
  void Stop(bool wait) override;
  void ClearTasks() override;
  bool Working() const override;
  int TaskCount() const override;
  void SetThreadPriority(int priority) override;
  void SetVideoHook(std::function<void(TVideoHookInfo&)> hook) override;

 private:
  TFFEncoder& encoder_;
};
