#pragma once

// TFFEncoder's one adapter: the only code of the program that assigns the encoder's OnProgress,
// OnTerminate and OnVideoInputHook. The encoder already delivers progress and terminate on the
// main thread; the controller re-emits them as the signals of RunEngine.

#include "batch/RunEngine.h"

class TFFEncoder;  // media/FFEncoder.h: only the controller's source includes the threaded engine

class EncoderController final : public RunEngine {
  Q_OBJECT

 public:
  // The encoder must outlive the controller.
  explicit EncoderController(TFFEncoder& encoder, QObject* parent = nullptr);
  // Stops the encoder (waiting) and detaches every event, so that no worker calls into a dead
  // controller.
  ~EncoderController() override;

  TFFEncoder& Encoder() { return encoder_; }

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
  void SetVideoHook(std::function<void(VideoHookInfo&)> hook) override;
  QString OutputFileName(int taskIndex) const override;
  QStringList TaskLog(int taskIndex) const override;
  void DeliverPendingEvents() override;

 private:
  TFFEncoder& encoder_;
};
