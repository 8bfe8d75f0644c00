/*
 * Carries out the output window's run controls and turns the BatchRun's BatchView callbacks into
 * RunView calls. Starting goes through RunSource; pause, resume and stop go through BatchRun, and
 * the engine is only asked whether it is working and for its last error, or cleared. windowOpen_,
 * set by FormShow and cleared by FormClose, gates ShowTips, Progress, RunEnded and Completed, so a
 * run ending after its window closed shows nothing. The tray picture, hint and caption are kept
 * here so the tray can read them back.
 */
#include "batch/RunPresenter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include "app/core/PendingEvents.h"
#include "batch/RunMath.h"

namespace {

// Delay of the single-shot close timer: the main window closes this long after a run chose an exit
// action.
constexpr int kCloseDelayMs = 1000;
// The tray's "Exit" waits this many times 10 ms for the encoder to let go.
constexpr int kExitPolls = 1000;

// Values 0..5, the range RunSource::AfterDone reports and runAfterDone switches on.
enum AfterDoneChoice : int { adNoAction = 0, adExit, adOpenFolder, adExitAndOpen, adRestart, adShutDown };

QString Tr(const char* text) {
  return QCoreApplication::translate("RunPresenter", text);
}

}  // namespace

RunPresenter::RunPresenter(RunSource& source, RunView& view, SettingsStore settings)
    : source_(source),
      engine_(source.Engine()),
      run_(source.Run()),
      view_(view),
      settings_(std::move(settings)),
      trayCaption_(QStringLiteral("Pause")) {
  run_.SetView(this);
  closeTimer_.setSingleShot(true);
  closeTimer_.setInterval(kCloseDelayMs);
  // The timer itself is the connection's context, so the lambda goes away with the timer, a member
  // of this presenter.
  QObject::connect(&closeTimer_, &QTimer::timeout, &closeTimer_, [this] { view_.CloseMainWindow(); });
}

RunPresenter::~RunPresenter() {
  // Clears the view only if this presenter still holds it, leaving any view set later in place.
  if (run_.View() == this) run_.SetView(nullptr);
}

// ---- The main window ----------------------------------------------------------------------------

bool RunPresenter::StartFromMainWindow() {
  if (windowOpen_) return false;
  // The question is asked only when nothing would be painted; Cancel returns before anything is
  // prepared.
  if (!source_.HasChanges() && !view_.AskTips(RunMath::NoChangesQuestion())) return false;
  source_.PrepareRun();
  return true;
}

bool RunPresenter::MainWindowCloseQuery() {
  // Nothing to keep alive: the main window closes freely when no output window is open or the
  // engine is idle.
  if (!windowOpen_ || !engine_.Working()) return true;
  // Paused while the question is open so the run does not advance behind it; No resumes it.
  run_.Pause();
  if (!view_.AskWarning(RunMath::CloseQuestion())) {
    run_.Resume();
    return false;
  }
  stopAndClose();
  return true;
}

// ---- The output window --------------------------------------------------------------------------

void RunPresenter::FormShow() {
  windowOpen_ = true;
  run_.Open(source_.EntryCount());  // stopped flag, times, clip line, buttons, settings
  view_.ShowClipGauge(0);
  view_.ShowRunGauge(0);
  view_.SetBackEnabled(false);
}

void RunPresenter::run_buttonClick() {
  // A paused run resumes; otherwise the folder is checked and every entry queued (the source
  // shows what went wrong), then the run starts.
  switch (source_.StartRun()) {
    case RunStart::Started:
      view_.SetBackEnabled(true);
      break;
    case RunStart::NotStarted:
      // Drops the queued tasks so the next click queues every entry afresh, and gives the settings
      // back to the user.
      engine_.ClearTasks();
      view_.SetSettingsEnabled(true);
      view_.ShowWarning(QString::fromLatin1(RunMath::kCannotRun) + engine_.LastError());
      break;
    case RunStart::Queued:
    case RunStart::Resumed:
    case RunStart::NoFolder:
    case RunStart::NotQueued:
      break;
  }
}

void RunPresenter::pauseClick() {
  run_.Pause();
}

void RunPresenter::back_buttonClick() {
  LetPendingEventsRun();
  view_.HideToTray();
}

void RunPresenter::stop_buttonClick() {
  if (engine_.Working() && !view_.AskWarning(RunMath::StopQuestion())) return;
  run_.Stop();  // sets the stopped flag, waits for the encoder, clears the tasks
  view_.CloseWindow();
}

bool RunPresenter::FormCloseQuery() {
  // A run already stopped with an idle engine closes without another stop.
  if (run_.Stopped() && !engine_.Working()) return true;
  if (engine_.Working() && !view_.AskWarning(RunMath::CloseQuestion())) return false;
  run_.Stop();
  return true;
}

void RunPresenter::FormClose() {
  windowOpen_ = false;
}

// ---- The tray menu ------------------------------------------------------------------------------

void RunPresenter::Pause1Click() {
  // The caption, kept in step with run_.Paused() by RunningChanged, picks the action.
  if (trayCaption_ == QLatin1String("Pause"))
    run_.Pause();
  else
    run_.Resume();
}

void RunPresenter::TrayExitClick() {
  // Unlike the main window's close query, an idle engine skips the question, and the main window
  // closes in every case that gets past it.
  if (engine_.Working()) {
    run_.Pause();
    if (!view_.AskWarning(RunMath::CloseQuestion())) {
      run_.Resume();
      return;
    }
  }
  stopAndClose();
  view_.CloseMainWindow();
}

void RunPresenter::stopAndClose() {
  run_.Stop();
  // Waits at most kExitPolls x 10 ms, about 10 s, calling LetPendingEventsRun between polls.
  for (int i = 0; i < kExitPolls && engine_.Working(); ++i) {
    LetPendingEventsRun();
    QThread::msleep(10);
  }
  // Cleared even when the engine is still working after the last poll.
  engine_.ClearTasks();
  view_.CloseWindow();
}

// ---- BatchView ---------------------------------------------------------------------------------

void RunPresenter::ShowTips(const QString& text) {
  // The run's own "finished" message belongs to its window; a stopped run's window has gone.
  if (!windowOpen_) return;
  view_.ShowTips(text);
}

void RunPresenter::ShowWarning(const QString& text) {
  if (run_.Running() || run_.Paused()) {  // a task failed: the run's window comes back first
    view_.RestoreMainWindow();
    view_.BringToFront();
  }
  view_.ShowWarning(text);
}

void RunPresenter::QueueGauge(int percent) {
  view_.ShowClipGauge(percent);
}

void RunPresenter::SettingsEnabled(bool enabled) {
  view_.SetSettingsEnabled(enabled);
}

void RunPresenter::RunningChanged(bool running) {
  view_.SetRunning(running);
  setTrayCaption(run_.Paused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

void RunPresenter::Progress(const RunProgress& p) {
  if (!windowOpen_) return;
  clipLine_ = p.ClipLine;
  view_.ShowClipLine(p.ClipLine);
  if (p.Clip) view_.ShowClipGauge(*p.Clip);
  view_.ShowRunGauge(p.Run);
  // One tray picture per 10 %: 57 % shows picture 5, 100 % picture 10.
  trayPicture_ = std::clamp(p.Run / 10, 0, 10);
  view_.SetTrayPicture(trayPicture_);
  // Uses the times last stored by Times, not fresh ones.
  trayHint_ = RunMath::TrayHint(p.ClipLine, elapsed_, remaining_, p.Run);
  view_.SetTrayHint(trayHint_);
}

void RunPresenter::Times(const QString& elapsed, const QString& remaining) {
  elapsed_ = elapsed;
  remaining_ = remaining;
  view_.ShowTimes(elapsed, remaining);
}

void RunPresenter::TaskFinished(int, const QString&) {
  view_.ShowClipGauge(100);
  if (settings_.Sound()) view_.PlaySound(settings_.SoundFile());
}

void RunPresenter::RunEnded(bool stopped) {
  // A run stopped from the window reports its end after the window has gone: nothing to show.
  if (!windowOpen_) return;
  view_.ShowClipGauge(100);
  view_.ShowRunGauge(100);
  view_.SetRunning(false);
  trayPicture_ = 10;
  view_.SetTrayPicture(trayPicture_);
  trayHint_ = RunMath::TrayDoneHint();
  view_.SetTrayHint(trayHint_);
  view_.SetBackEnabled(false);
  view_.RestoreMainWindow();
  // The choice is read when the run ends and stored on the run even after a stop, but only a run
  // that was not stopped acts on it.
  const int choice = source_.AfterDone();
  run_.SetAfterDone(choice);
  if (!stopped) runAfterDone(choice);
}

void RunPresenter::Completed(bool) {
  if (!windowOpen_) return;
  view_.RestoreMainWindow();
  view_.BringToFront();
  view_.CloseWindow();
}

void RunPresenter::setTrayCaption(const QString& caption) {
  if (caption == trayCaption_) return;
  trayCaption_ = caption;
  view_.SetTrayPauseCaption(caption);
}

void RunPresenter::runAfterDone(int choice) {
  // Builds the result callback for Restart and ShutDown: an empty error shows nothing, any other
  // is shown under the translated heading.
  const auto refused = [this](const char* what) {
    return [this, what](const QString& error) {
      if (!error.isEmpty()) view_.ShowTips(Tr(what) + QLatin1Char('\n') + error);
    };
  };
  switch (choice) {
    case adExit:
      closeTimer_.start();
      break;
    case adOpenFolder:
      afterDone_.OpenDestination(run_.LatestOutput(), settings_.OutputDIR());
      break;
    case adExitAndOpen:
      afterDone_.OpenDestination(run_.LatestOutput(), settings_.OutputDIR());
      closeTimer_.start();
      break;
    case adRestart:
      afterDone_.Restart(refused("The computer could not be restarted."));
      break;
    case adShutDown:
      afterDone_.ShutDown(refused("The computer could not be shut down."));
      break;
    default:
      break;
  }
}
