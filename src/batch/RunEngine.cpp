/*
 * Adapts a TFFEncoder to TEncoderEngine. The constructor routes the encoder's progress and
 * terminate callbacks to the engine's own OnProgress and OnTerminate, each method passes straight
 * to the encoder, and the destructor stops the encoder and clears every callback, including the
 * hook SetVideoHook installed.
 */
#include "batch/RunEngine.h"

TEncoderEngine::TEncoderEngine(TFFEncoder& encoder) : encoder_(encoder) {
  // Each callback captures this and checks the engine's handler on every event, so handlers may be
  // set or cleared after construction.
  encoder_.OnProgress = [this](const TProgressInfo& info) {
    if (OnProgress) OnProgress(info);
  };
  encoder_.OnTerminate = [this](const TTerminateInfo& info) {
    if (OnTerminate) OnTerminate(info);
  };
}

TEncoderEngine::~TEncoderEngine() {
  // The encoder may outlive us: detach before its worker can call back into a dead adapter.
  encoder_.Stop(true);
  encoder_.OnProgress = nullptr;
  encoder_.OnTerminate = nullptr;
  encoder_.OnVideoInputHook = nullptr;
}

int TEncoderEngine::AddTask(const QString& inputFileName, const TInputOptions& options) {
  return encoder_.AddTask(inputFileName, options);
}
int TEncoderEngine::SetOutput(int taskIndex, const QString& outputFileName, const TOutputOptions& options) {
  return encoder_.SetOutput(taskIndex, outputFileName, options);
}
QString TEncoderEngine::LastError() const {
  return encoder_.LastError();
}
bool TEncoderEngine::StartTask() {
  return encoder_.StartTask(1);
}
void TEncoderEngine::Pause() {
  encoder_.Pause();
}
void TEncoderEngine::Resume() {
  encoder_.Resume();
}
void TEncoderEngine::Stop(bool wait) {
  encoder_.Stop(wait);
}
void TEncoderEngine::ClearTasks() {
  encoder_.ClearTasks();
}
bool TEncoderEngine::Working() const {
  return encoder_.Working();
}
int TEncoderEngine::TaskCount() const {
  return encoder_.TaskCount();
}
void TEncoderEngine::SetThreadPriority(int priority) {
  encoder_.SetThreadPriority(priority);
}
void TEncoderEngine::SetVideoHook(std::function<void(TVideoHookInfo&)> hook) {
  // Moved in, so the caller's function object is handed over rather than copied.
  encoder_.OnVideoInputHook = std::move(hook);
}
