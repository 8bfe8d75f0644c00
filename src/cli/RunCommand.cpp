// options and run: the output options of every input, and the batch run itself. Both drive the
// program's session, the same object the main window drives.

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/session/AppSession.h"
#include "batch/RunMath.h"
#include "cli/CliChoices.h"
#include "cli/CliCommon.h"

namespace cli {

namespace {

std::atomic<bool> g_interrupted{false};
void OnInterrupt(int) {
  g_interrupted = true;
}

struct StderrListView : TFileListView {
  void ShowTips(const QString& text) override { PrintMessage(text); }
};

// What options and run share: the command line and the session with the project, the choices
// and the probed list.
struct Job {
  TCommandLine line;
  AppSession session;
  StderrListView listView;
  int refused = 0;
};

// Returns -1 when the job is ready, else the exit code.
int Prepare(const QStringList& args, Job& job) {
  QString error;
  if (!ParseCommandLine(args, false, job.line, error)) return UsageError(error);
  if (!job.line.Project.isEmpty()) {
    QStringList warnings;
    if (!job.session.LoadProject(job.line.Project, &error, &warnings)) {
      PrintMessage(error);
      return kFailed;
    }
    for (const QString& w : warnings) PrintMessage(w);
  }
  TOutputChoices choices;
  if (!ResolveChoices(job.line, job.session.Choices(), choices, error)) return UsageError(error);
  job.session.SetChoices(choices);
  if (job.line.ListChoices) {
    PrintJson(ChoiceListsJson(choices));
    return kOk;
  }
  if (job.line.Files.isEmpty()) return UsageError(QStringLiteral("no input files given"));
  job.session.SetFileListView(&job.listView);
  const TAddResult added = job.session.Files().AddFiles(job.line.Files);
  job.refused = added.Unrecognised + added.Duplicates;
  return -1;
}

// The command-line tool's face of a run: a progress line and messages on stderr.
class StderrRunView : public TBatchView {
 public:
  explicit StderrRunView(int count) : count_(count) {}
  void ShowTips(const QString& text) override { message(text); }
  void ShowWarning(const QString& text) override { message(text); }
  void Progress(const TRunProgress& p) override {
    line_ = p.ClipLine;
    clip_ = p.Clip.value_or(clip_);
    run_ = p.Run;
    draw();
  }
  void Times(const QString& elapsed, const QString& remaining) override {
    elapsed_ = elapsed;
    remaining_ = remaining;
    draw();
  }
  void TaskFinished(int index, const QString& output) override {
    message(QStringLiteral("[%1/%2] finished: %3").arg(index + 1).arg(count_).arg(output));
  }
  void Completed(bool) override { done_ = true; }
  bool done() const { return done_; }

 private:
  void draw() {
    const QString text = QStringLiteral("\r%1  %2 %  total %3 %  elapsed %4  remaining %5")
                             .arg(line_)
                             .arg(clip_)
                             .arg(run_)
                             .arg(elapsed_, remaining_);
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fputs("\x1b[K", stderr);
    std::fflush(stderr);
    drawn_ = true;
  }
  void message(const QString& text) {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
    PrintMessage(text);
  }
  int count_;
  QString line_, elapsed_ = QStringLiteral("00:00:00"),
                 remaining_ = QString::fromLatin1(RunMath::kUnknownTime);
  int clip_ = 0, run_ = 0;
  bool drawn_ = false, done_ = false;
};

}  // namespace

int Options(const QStringList& args) {
  Job job;
  if (const int rc = Prepare(args, job); rc >= 0) return rc;
  bool ok = job.refused == 0;
  const std::vector<TBuiltOptions> plan = job.session.PlanOutputs();
  for (size_t i = 0; i < plan.size(); ++i) {
    const TBuiltOptions& b = plan[i];
    QJsonObject o;
    o[QStringLiteral("input")] = job.session.Files().Item(static_cast<int>(i)).FullPath;
    if (!b.Ok) {
      o[QStringLiteral("error")] = b.Error;
      ok = false;
    } else {
      o[QStringLiteral("inputOptions")] = b.Input.Options;
      o[QStringLiteral("outputOptions")] = b.Output.Options;
      o[QStringLiteral("output")] = b.OutputName;
      o[QStringLiteral("hook")] = b.Output.VideoInputHook;
    }
    PrintJson(o);
  }
  return ok ? kOk : kFailed;
}

int Run(const QStringList& args) {
  Job job;
  if (const int rc = Prepare(args, job); rc >= 0) return rc;
  AppSession& session = job.session;
  if (session.Files().Empty()) {
    PrintMessage(QStringLiteral("No video to watermark."));
    return kFailed;
  }
  WarnWhenOldFilmLacksTexture();

  StderrRunView view(session.Files().Count());
  session.SetRunView(&view);
  session.SetAfterDone(0);
  session.PrepareRun();
  // A closed terminal (SIGHUP) stops the run like Ctrl-C and kill.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, OnInterrupt);
  switch (session.StartRun()) {
    case AppSession::RunStart::Started:
    case AppSession::RunStart::Queued:
    case AppSession::RunStart::Resumed:
      break;
    case AppSession::RunStart::NoFolder:  // the tip has been shown
      PrintMessage(QStringLiteral("(the folder: ") + session.Choices().Folder + QLatin1Char(')'));
      return kFailed;
    case AppSession::RunStart::NotQueued:  // the warning has been shown
      return kFailed;
    case AppSession::RunStart::NotStarted:
      PrintMessage(QStringLiteral("The run could not start: ") + session.Encoder().LastError());
      return kFailed;
  }
  TBatchRun& run = session.Run();
  EncoderController& encoder = session.Encoder();
  // A stop is asked of the encoder without waiting: the task ends at its next frame and closes
  // its output. A frame whose drawing takes longer than kStopWait is not waited for.
  constexpr auto kStopWait = std::chrono::milliseconds(1000);
  QTimer watch;
  bool stopping = false, abandoned = false;
  std::chrono::steady_clock::time_point stopAsked;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (g_interrupted && !stopping && !view.done()) {
      stopping = true;
      stopAsked = std::chrono::steady_clock::now();
      PrintMessage(QStringLiteral("\nStopping..."));
      encoder.Stop(false);
    }
    // After a stop the engine still reports the end; if it has nothing left to say, finish anyway.
    if (view.done() || (stopping && !encoder.Working())) {
      QCoreApplication::exit(0);
    } else if (stopping && std::chrono::steady_clock::now() - stopAsked > kStopWait) {
      abandoned = true;
      QCoreApplication::exit(0);
    }
  });
  watch.start(50);
  QCoreApplication::exec();
  QCoreApplication::processEvents();
  if (stopping && !abandoned) run.Stop();  // the engine has ended: clears the rest at once
  std::fputc('\n', stderr);

  for (const TTaskOutcome& o : run.Outcomes()) {
    QJsonObject j;
    j[QStringLiteral("input")] = o.Input;
    j[QStringLiteral("output")] = o.Output;
    j[QStringLiteral("finished")] = o.Finished && !o.Failed;
    if (o.Failed) j[QStringLiteral("error")] = o.Error;
    if (!o.Notes.isEmpty()) j[QStringLiteral("notes")] = QJsonArray::fromStringList(o.Notes);
    PrintJson(j);
  }
  if (abandoned) {
    // The worker is still inside a frame: the process ends without it. Its output stays as far
    // as it was written, unfinished.
    PrintMessage(
        QStringLiteral("Stopped while a frame was being drawn; the output in progress is incomplete."));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(kFailed);
  }
  const bool ok = job.refused == 0 && run.AllFinished() && !stopping;
  return ok ? kOk : kFailed;
}

}  // namespace cli
