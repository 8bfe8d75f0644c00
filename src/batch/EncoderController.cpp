/*
 * Adapts TFFEncoder to the RunEngine interface. The constructor routes the encoder's progress and
 * terminate callbacks into the controller's signals, and most other methods forward directly. The
 * destructor stops the encoder with waiting, then clears every callback so that no further call
 * reaches the destroyed controller.
 */
#include "batch/EncoderController.h"

#include "media/FFEncoder.h"

#include <QCoreApplication>
#include <QEvent>

EncoderController::EncoderController(TFFEncoder& encoder, QObject* parent)
    : RunEngine(parent), encoder_(encoder) {
  // The callbacks capture this, so they are valid only while the controller lives; the destructor
  // clears them.
  encoder_.OnProgress = [this](const ProgressInfo& info) { emit progress(info); };
  encoder_.OnTerminate = [this](const TTerminateInfo& info) { emit terminated(info); };
}

EncoderController::~EncoderController() {
  // Stopping with waiting comes before clearing the callbacks, so the encoder's last events still
  // have a target.
  encoder_.Stop(true);
  encoder_.OnProgress = nullptr;
  encoder_.OnTerminate = nullptr;
  encoder_.OnVideoInputHook = nullptr;
}

int EncoderController::AddTask(const QString& inputFileName, const TInputOptions& options) {
  return encoder_.AddTask(inputFileName, options);
}
int EncoderController::SetOutput(int taskIndex, const QString& outputFileName,
                                 const TOutputOptions& options) {
  return encoder_.SetOutput(taskIndex, outputFileName, options);
}
QString EncoderController::LastError() const {
  return encoder_.LastError();
}
bool EncoderController::StartTask() {
  return encoder_.StartTask(1);
}
void EncoderController::Pause() {
  encoder_.Pause();
}
void EncoderController::Resume() {
  encoder_.Resume();
}
void EncoderController::Stop(bool wait) {
  encoder_.Stop(wait);
}
void EncoderController::ClearTasks() {
  encoder_.ClearTasks();
}
bool EncoderController::Working() const {
  return encoder_.Working();
}
int EncoderController::TaskCount() const {
  return encoder_.TaskCount();
}
void EncoderController::SetThreadPriority(int priority) {
  encoder_.SetThreadPriority(priority);
}
void EncoderController::SetVideoHook(std::function<void(VideoHookInfo&)> hook) {
  encoder_.OnVideoInputHook = std::move(hook);
}
QString EncoderController::OutputFileName(int taskIndex) const {
  // The output name comes from the task's current output options, which may differ from the name
  // given to SetOutput.
  return encoder_.GetOutputOptions(taskIndex).FileName;
}
QStringList EncoderController::TaskLog(int taskIndex) const {
  return encoder_.TaskLog(taskIndex);
}
void EncoderController::DeliverPendingEvents() {
  // The encoder posts its events to itself as queued calls.
  QCoreApplication::sendPostedEvents(&encoder_, QEvent::MetaCall);
}
