// options and run: the output options of every input, and the batch run itself. Both drive the
// program's session, the same object the main window drives.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/session/AppSession.h"
#include "cli/CliChoices.h"
#include "cli/CliCommon.h"
#include "cli/CliInputs.h"
#include "cli/CliJson.h"
#include "cli/Manifest.h"
#include "cli/RunProgress.h"

namespace cli {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Ctrl-C, SIGTERM and SIGHUP (a closed terminal): the first asks the run to stop, the second ends
// the process at once.
std::atomic<int> g_signals{0};

// Runs in signal context, so it only touches the atomic counter and calls write() and _exit(). The
// first signal only counts, and the watch timer in Run polls the count. The second writes a fixed
// message and ends the process at once, with no destructors and no flushing of stdio buffers.
void OnSignal(int) {
  if (g_signals.fetch_add(1) >= 1) {
    static const char kMessage[] = "\nstampwise-cli: ended at once; the output in progress is incomplete\n";
    const ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    static_cast<void>(written);
    ::_exit(kInterrupted);
  }
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART lets system calls cut short by the first signal resume rather than fail with EINTR.
  sa.sa_flags = SA_RESTART;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// What options and run share: the command line and the session with the project, the choices
// and the probed list.
struct Job {
  // Holds a reference, so the CommandLine must outlive the job.
  explicit Job(const CommandLine& l) : line(l) {}
  const CommandLine& line;
  AppSession session;
  FileListView silentList;  // the list's message boxes stay in the program
  std::vector<GivenInput> inputs;
  // The number of names that were refused; the summary adds it to the skipped count.
  int refused = 0;
};

// Returns -1 when the job is ready, else the exit code.
int Prepare(Job& job) {
  // The project loads before ResolveChoices, which starts from the session's current choices and
  // lays the command-line choices over them.
  const CommandLine& line = job.line;
  QString error;
  if (!line.Project.isEmpty()) {
    QStringList warnings;
    if (!job.session.LoadProject(line.Project, &error, &warnings)) {
      PrintNote(error);
      return kFailed;
    }
    for (const QString& w : warnings) PrintNote(w);
  }
  OutputChoices choices;
  // A choice that cannot be resolved is a usage error with exit 2.
  if (!ResolveChoices(line, job.session.Choices(), choices, error)) return UsageError(error, line.Cmd);
  job.session.SetChoices(choices);
  job.session.SetOverwrite(line.Overwrite);
  // --list-choices ends here with kOk before any input is probed.
  if (line.ListChoices) {
    PrintJson(ChoiceListsJson(choices));
    return kOk;
  }
  job.session.SetFileListView(&job.silentList);
  QStringList notes;
  job.inputs = AddInputs(job.session, line.Files, &notes);
  if (!line.Quiet)
    for (const QString& n : notes) PrintNote(n);
  // A refused name is always noted on stderr, even with --quiet, and counted.
  for (const GivenInput& in : job.inputs) {
    if (in.Entry >= 0) continue;
    PrintNote(in.Name + QStringLiteral(": ") + in.Reason);
    ++job.refused;
  }
  // -1 is never an exit code, so it means "go on".
  return -1;
}

// The output folder of a run, made when missing. -1 when it is there, else the exit code.
int EnsureFolder(const QString& folder, bool quiet) {
  const QFileInfo fi(folder);
  if (fi.exists() && !fi.isDir()) {
    PrintNote(QStringLiteral("the output folder '%1' is a file, not a folder").arg(folder));
    return kFailed;
  }
  if (!fi.exists()) {
    if (!QDir().mkpath(folder)) {
      // mkpath gives no reason; one more try of the last step does.
      const QByteArray path = QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath()));
      // When this retry succeeds, err is 0 and EACCES is named instead.
      const int err = ::mkdir(path.constData(), 0777) == 0 ? 0 : errno;
      PrintNote(QStringLiteral("cannot create the output folder '%1': %2")
                    .arg(folder, QString::fromLocal8Bit(std::strerror(err ? err : EACCES))));
      return kFailed;
    }
    if (!quiet) PrintNote(QStringLiteral("created the output folder '%1'").arg(folder));
  }
  // Checked for a folder that was already there as well as for one just made.
  if (!QFileInfo(folder).isWritable()) {
    PrintNote(QStringLiteral("cannot write into the output folder '%1' (permission denied)").arg(folder));
    return kFailed;
  }
  return -1;
}

// Takes the column count of the terminal on stderr, then $COLUMNS, then 80.
int TerminalWidth() {
  struct winsize ws {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  bool ok = false;
  const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
  return ok && columns > 0 ? columns : 80;
}

// Written and flushed at once, so a progress line with no newline shows immediately.
void WriteErr(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

// The command line's face of a run: the progress in the chosen mode, one JSON object per task on
// stdout as each ends, and the summary. The run's own texts (message boxes) are not shown; the
// monitor says what happened in its own words.
class RunMonitor : public BatchView {
 public:
  // Builds one TaskState per list entry in list order, so the task index the engine reports is the
  // list index. Durations are clamped at zero and summed into totalUs_ for the run percentage. The
  // progress and end signals of the encoder both feed this monitor.
  RunMonitor(Job& job, ProgressMode mode, Manifest* manifest)
      : job_(job), mode_(mode), quiet_(job.line.Quiet), manifest_(manifest) {
    const FileList& files = job.session.Files();
    for (int i = 0; i < files.Count(); ++i) {
      TaskState t;
      t.input = files.Item(i).FullPath;
      t.durationUs = std::max<int64_t>(0, files.Item(i).Duration);
      const TList_item& it = files.Item(i);
      t.frameRate =
          it.FrameRateNum > 0 && it.FrameRateDen > 0 ? double(it.FrameRateNum) / it.FrameRateDen : -1;
      totalUs_ += t.durationUs;
      tasks_.push_back(t);
    }
    if (mode_ == ProgressMode::Terminal) width_ = TerminalWidth();
    QObject::connect(&job.session.Encoder(), &RunEngine::progress, &job.session.Encoder(),
                     [this](const ProgressInfo& p) { OnProgress(p); });
    QObject::connect(&job.session.Encoder(), &RunEngine::terminated, &job.session.Encoder(),
                     [this](const TTerminateInfo& t) { OnTerminate(t); });
  }

  // The run's message boxes: kept for a failure to queue, never printed as they are.
  void ShowTips(const QString& text) override { lastMessage_ = text; }
  // Kept, like the tips, for a failure to quote.
  void ShowWarning(const QString& text) override { lastMessage_ = text; }
  // Sets the flag that the watch timer in Run polls to end the event loop.
  void Completed(bool) override { done_ = true; }
  bool Done() const { return done_; }
  QString LastMessage() const { return lastMessage_; }

  // The inputs that were refused, as skipped tasks, before anything runs.
  void PrintRefused() {
    // Printed before Started, so refused names come first on stdout and in the manifest; they
    // carry no task number.
    for (const GivenInput& in : job_.inputs) {
      if (in.Entry >= 0) continue;
      QJsonObject o = Record("task");
      o[QStringLiteral("input")] = in.Name;
      o[QStringLiteral("output")] = QJsonValue::Null;
      o[QStringLiteral("status")] = QStringLiteral("skipped");
      o[QStringLiteral("reason")] = in.Reason;
      o[QStringLiteral("notes")] = QJsonArray();
      emitRecord(o);
    }
  }

  void Started() {
    // pendingStart_ marks where the first task's wall time begins; each later task's begins where
    // the one before it ended.
    runStart_ = SteadyClock::now();
    runStarted_ = Now();
    pendingStart_ = runStart_;
    if (mode_ == ProgressMode::Json) {
      QJsonObject o = Record("run");
      o[QStringLiteral("tasks")] = int(tasks_.size());
      o[QStringLiteral("refused")] = job_.refused;
      o[QStringLiteral("duration")] = Seconds(totalUs_);
      o[QStringLiteral("started")] = runStarted_;
      PrintJson(o);
    }
  }

  void StopAsked() {
    // Makes Finish report the remaining tasks as stopped before they ran, and return kInterrupted.
    stopping_ = true;
    message(QStringLiteral(
                "stampwise-cli: stopping; the output in progress is closed properly (Ctrl-C again ends "
                "at once)"),
            true);
  }

  // After the run: the tasks not reported yet, the summary. Returns the exit code.
  int Finish(bool abandoned) {
    // Clears any progress line first, so the reports start on a clean line.
    clearLine();
    for (size_t i = 0; i < tasks_.size(); ++i) {
      TaskState& t = tasks_[i];
      if (t.reported) continue;
      // A task still running at the end is stopped; "abandoned" means the worker was left inside a
      // frame.
      if (t.running) {
        t.status = QStringLiteral("stopped");
        t.reason = abandoned
                       ? QStringLiteral("stopped while a frame was being drawn; the output is incomplete")
                       : QStringLiteral("stopped by the user");
        t.ended = Now();
        t.wallUs = elapsedUs(t.wallStart);
      } else {
        t.status = QStringLiteral("skipped");
        t.reason = stopping_ ? QStringLiteral("the run was stopped before this video")
                             : QStringLiteral("the run ended before this video");
      }
      report(int(i));
    }
    // Skipped starts at the refused count, so any refused name also makes allWell false.
    int finished = 0, failed = 0, stopped = 0, skipped = job_.refused;
    QStringList partial;
    for (const TaskState& t : tasks_) {
      if (t.status == QLatin1String("finished")) ++finished;
      if (t.status == QLatin1String("failed")) ++failed;
      if (t.status == QLatin1String("skipped")) ++skipped;
      if (t.status == QLatin1String("stopped")) {
        ++stopped;
        // A stopped task's output is listed only when the file is on disk.
        if (!t.output.isEmpty() && QFileInfo::exists(t.output)) partial << t.output;
      }
    }
    const bool allWell = failed == 0 && stopped == 0 && skipped == 0;
    const double seconds = Seconds(elapsedUs(runStart_));
    // With --quiet the summary still shows whenever anything went wrong.
    if (!quiet_ || !allWell) {
      QStringList counts = {QStringLiteral("%1 finished").arg(finished)};
      if (failed) counts << QStringLiteral("%1 failed").arg(failed);
      if (stopped) counts << QStringLiteral("%1 stopped").arg(stopped);
      if (skipped) counts << QStringLiteral("%1 skipped").arg(skipped);
      message(QStringLiteral("stampwise-cli: %1 in %2 s")
                  .arg(counts.join(QStringLiteral(", ")))
                  .arg(seconds, 0, 'f', 1),
              true);
      for (const QString& p : partial)
        message(QStringLiteral("stampwise-cli: partial output left by the stop: %1").arg(p), true);
    }
    if (mode_ == ProgressMode::Json) {
      QJsonObject o = Record("summary");
      o[QStringLiteral("finished")] = finished;
      o[QStringLiteral("failed")] = failed;
      o[QStringLiteral("stopped")] = stopped;
      o[QStringLiteral("skipped")] = skipped;
      o[QStringLiteral("partialOutputs")] = QJsonArray::fromStringList(partial);
      o[QStringLiteral("started")] = runStarted_;
      o[QStringLiteral("ended")] = Now();
      o[QStringLiteral("seconds")] = seconds;
      PrintJson(o);
    }
    // A stop outranks every other outcome: 130 even when all the rest went well.
    if (stopping_) return kInterrupted;
    // A manifest write failure alone is enough to make the exit code 1.
    return allWell && !manifestFailed_ ? kOk : kFailed;
  }

 private:
  // tenth holds the last tenth written in Lines mode, or 1 once a JSON progress event went out;
  // endedEarlyAtUs is -1 unless the input ended early.
  struct TaskState {
    QString input, output;
    int64_t durationUs = 0;
    double frameRate = -1;
    bool running = false, reported = false;
    SteadyClock::time_point wallStart;
    QString started, ended;
    int64_t positionUs = 0, wallUs = 0;
    int tenth = 0;
    QString status, reason;
    int64_t endedEarlyAtUs = -1;
  };

  static int64_t elapsedUs(SteadyClock::time_point since) {
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - since).count();
  }

  bool showsProgress() const { return !quiet_ && mode_ != ProgressMode::None && mode_ != ProgressMode::Json; }

  void begin(int i) {
    TaskState& t = tasks_[size_t(i)];
    // Called from both OnProgress and OnTerminate; only the first call for a task does anything.
    if (t.running || t.reported) return;
    t.running = true;
    t.wallStart = pendingStart_;
    // Backdates the start to when the previous task ended, not to when this task's first event
    // arrived.
    t.started = IsoTime(QDateTime::currentDateTimeUtc().addMSecs(-elapsedUs(pendingStart_) / 1000));
    current_ = i;
    if (showsProgress())
      message(QStringLiteral("[%1/%2] %3").arg(i + 1).arg(tasks_.size()).arg(t.input), false);
    if (mode_ == ProgressMode::Json) {
      QJsonObject o = Record("taskStarted");
      o[QStringLiteral("task")] = i + 1;
      o[QStringLiteral("tasks")] = int(tasks_.size());
      o[QStringLiteral("input")] = t.input;
      o[QStringLiteral("started")] = t.started;
      PrintJson(o);
    }
  }

  ProgressFigures figures(int i) const {
    const TaskState& t = tasks_[size_t(i)];
    ProgressFigures f;
    f.Task = i + 1;
    f.Tasks = int(tasks_.size());
    f.Name = QFileInfo(t.input).fileName();
    // Capped at 100, and -1 when the length is unknown: 30 s into a 120 s task gives 25.
    f.Percent = t.durationUs > 0 ? std::min(100.0, 100.0 * double(t.positionUs) / double(t.durationUs)) : -1;
    int64_t doneUs = 0;
    // Every task before i counts as whole.
    for (int k = 0; k < i; ++k) doneUs += tasks_[size_t(k)].durationUs;
    // The current position counts at most up to the task's length when that is known.
    const int64_t processedUs =
        doneUs + std::min(t.positionUs, t.durationUs > 0 ? t.durationUs : t.positionUs);
    f.RunPercent = totalUs_ > 0 ? 100.0 * double(processedUs) / double(totalUs_) : 0;
    const int64_t taskWallUs = elapsedUs(t.wallStart);
    // Rates settle after a moment; before that they say more about start-up than about speed.
    if (taskWallUs > 200000 && t.positionUs > 0) {
      // Media time per wall time: 10 s done in 5 s gives a speed of 2.0, and at 25 fps an Fps of
      // 50.
      f.Speed = double(t.positionUs) / double(taskWallUs);
      if (t.frameRate > 0) f.Fps = f.Speed * t.frameRate;
    }
    const int64_t runWallUs = elapsedUs(runStart_);
    // The media still to do, times the wall time per media time so far: 60 s done of 180 s in 30 s
    // gives 120 × 30 / 60 = 60 s left.
    if (runWallUs > 500000 && processedUs > 0 && totalUs_ > 0)
      f.LeftUs = std::llround(double(totalUs_ - processedUs) * double(runWallUs) / double(processedUs));
    return f;
  }

  void OnProgress(const ProgressInfo& p) {
    // Events for an index outside the list are dropped.
    if (p.TaskIndex < 0 || p.TaskIndex >= int(tasks_.size())) return;
    begin(p.TaskIndex);
    TaskState& t = tasks_[size_t(p.TaskIndex)];
    // The position never goes back.
    t.positionUs = std::max(t.positionUs, p.Position);
    // The engine's total, when it gives one, replaces the probed duration.
    if (p.Total > 0) t.durationUs = p.Total;
    const auto now = SteadyClock::now();
    switch (mode_) {
      case ProgressMode::Terminal:
        // Redraws at most every 100 ms. "\r" goes back to the start of the line, "\x1b[K" clears
        // the rest of it, and width_ - 1 keeps the cursor off the last column.
        if (quiet_ || now - lastDraw_ < std::chrono::milliseconds(100)) return;
        lastDraw_ = now;
        WriteErr(QStringLiteral("\r") + TerminalLine(figures(p.TaskIndex), width_ - 1) +
                 QStringLiteral("\x1b[K"));
        lineShown_ = true;
        return;
      case ProgressMode::Lines: {
        if (quiet_) return;
        const ProgressFigures f = figures(p.TaskIndex);
        const int tenth = Tenth(f.Percent);
        // A line is written only when Tenth of the percent rises, and never at 10 or above.
        if (tenth <= t.tenth || tenth >= 10) return;
        t.tenth = tenth;
        message(LogLine(f), false);
        return;
      }
      case ProgressMode::Json: {
        // At most one event every 250 ms, except the first event of each task, whose tenth is
        // still 0.
        if (now - lastDraw_ < std::chrono::milliseconds(250) && t.tenth > 0) return;
        lastDraw_ = now;
        t.tenth = 1;  // the first event of a task always goes out
        const ProgressFigures f = figures(p.TaskIndex);
        QJsonObject o = Record("progress");
        o[QStringLiteral("task")] = f.Task;
        o[QStringLiteral("tasks")] = f.Tasks;
        o[QStringLiteral("input")] = t.input;
        o[QStringLiteral("position")] = Seconds(t.positionUs);
        o[QStringLiteral("duration")] =
            t.durationUs > 0 ? QJsonValue(Seconds(t.durationUs)) : QJsonValue::Null;
        o[QStringLiteral("percent")] =
            f.Percent >= 0 ? QJsonValue(std::round(f.Percent * 10) / 10) : QJsonValue::Null;
        // Percentages to one decimal, speed to two, times to the millisecond.
        o[QStringLiteral("runPercent")] = std::round(f.RunPercent * 10) / 10;
        o[QStringLiteral("fps")] = f.Fps >= 0 ? QJsonValue(std::round(f.Fps * 10) / 10) : QJsonValue::Null;
        o[QStringLiteral("speed")] =
            f.Speed >= 0 ? QJsonValue(std::round(f.Speed * 100) / 100) : QJsonValue::Null;
        o[QStringLiteral("left")] = f.LeftUs >= 0 ? QJsonValue(Seconds(f.LeftUs)) : QJsonValue::Null;
        o[QStringLiteral("elapsed")] = Seconds(elapsedUs(runStart_));
        o[QStringLiteral("time")] = Now();
        PrintJson(o);
        return;
      }
      default:
        return;
    }
  }

  void OnTerminate(const TTerminateInfo& info) {
    // An end without a valid task only clears the progress line.
    if (info.TaskIndex < 0 || info.TaskIndex >= int(tasks_.size())) {
      clearLine();
      return;
    }
    const int i = info.TaskIndex;
    begin(i);
    TaskState& t = tasks_[size_t(i)];
    t.ended = Now();
    t.wallUs = elapsedUs(t.wallStart);
    // Checked in order: an exception fails the task, then a finish, then an early end, which also
    // fails; anything else counts as stopped by the user.
    if (info.Exception) {
      t.status = QStringLiteral("failed");
      t.reason = info.ExceptionMsg;
    } else if (info.Finished) {
      t.status = QStringLiteral("finished");
    } else if (info.EndedEarlyAt >= 0) {
      t.status = QStringLiteral("failed");
      t.endedEarlyAtUs = info.EndedEarlyAt;
      t.reason = QStringLiteral("the input ends early: the output holds it up to %1 of %2")
                     .arg(Clock(info.EndedEarlyAt), Clock(t.durationUs));
    } else {
      t.status = QStringLiteral("stopped");
      t.reason = QStringLiteral("stopped by the user");
    }
    report(i);
    // The next task's wall clock starts here.
    pendingStart_ = SteadyClock::now();
    current_ = -1;
  }

  // The task's JSON object, and its line on stderr.
  void report(int i) {
    TaskState& t = tasks_[size_t(i)];
    t.running = false;
    t.reported = true;
    // The outcomes are indexed like the tasks but may be shorter; then there are no notes and no
    // output name.
    const auto& outcomes = job_.session.Run().Outcomes();
    QStringList notes;
    if (i < int(outcomes.size())) {
      const TaskOutcome& oc = outcomes[size_t(i)];
      notes = oc.Notes;
      // A skipped task keeps no output name, even when the run gave one.
      if (t.status != QLatin1String("skipped")) t.output = oc.Output;
    }
    QJsonObject o = Record("task");
    o[QStringLiteral("task")] = i + 1;
    o[QStringLiteral("tasks")] = int(tasks_.size());
    o[QStringLiteral("input")] = t.input;
    o[QStringLiteral("output")] = t.output.isEmpty() ? QJsonValue::Null : QJsonValue(t.output);
    o[QStringLiteral("status")] = t.status;
    if (!t.reason.isEmpty()) o[QStringLiteral("reason")] = t.reason;
    o[QStringLiteral("duration")] = Seconds(t.durationUs);
    // Times are written only for a task that began.
    if (!t.started.isEmpty()) {
      o[QStringLiteral("started")] = t.started;
      o[QStringLiteral("ended")] = t.ended;
      o[QStringLiteral("seconds")] = Seconds(t.wallUs);
    }
    if (t.endedEarlyAtUs >= 0) o[QStringLiteral("endedEarlyAt")] = Seconds(t.endedEarlyAtUs);
    o[QStringLiteral("notes")] = QJsonArray::fromStringList(notes);
    emitRecord(o);

    const QString counter = QStringLiteral("[%1/%2]").arg(i + 1).arg(tasks_.size());
    // Finished lines show only with visible progress; other statuses always show, except a skip
    // after a stop, which the summary count covers.
    if (t.status == QLatin1String("finished")) {
      if (showsProgress())
        message(
            QStringLiteral("%1 finished: %2 (%3 s)").arg(counter, t.output).arg(Seconds(t.wallUs), 0, 'f', 1),
            false);
    } else if (t.status != QLatin1String("skipped") || !stopping_) {
      message(QStringLiteral("stampwise-cli: %1 %2: %3: %4").arg(counter, t.input, t.status, t.reason), true);
    }
    // Notes are left out with --quiet.
    if (!quiet_)
      for (const QString& n : notes)
        message(QStringLiteral("stampwise-cli: %1 note: %2").arg(counter, n), false);
  }

  // A task's object on stdout and in the manifest.
  void emitRecord(const QJsonObject& o) {
    clearLine();  // stdout may be the same terminal
    PrintJson(o);
    QString why;
    // Only the first manifest failure is shown; later objects still go to stdout, and the exit
    // code becomes kFailed.
    if (manifest_ && !manifest_->Append(o, &why)) {
      if (!manifestFailed_) message(QStringLiteral("stampwise-cli: ") + why, true);
      manifestFailed_ = true;
    }
  }

  void clearLine() {
    if (!lineShown_) return;
    // Carriage return and erase to the end of the line, done only after a progress line was drawn.
    WriteErr(QStringLiteral("\r\x1b[K"));
    lineShown_ = false;
  }

  // A line on stderr; important lines show even with --quiet.
  void message(const QString& text, bool important) {
    // With --quiet only important lines pass.
    if (quiet_ && !important) return;
    clearLine();
    PrintMessage(text);
  }

  Job& job_;
  ProgressMode mode_;
  bool quiet_;
  int width_ = 80;
  std::vector<TaskState> tasks_;
  int64_t totalUs_ = 0;
  int current_ = -1;
  // A default-constructed lastDraw_ is the clock's epoch, so the first progress event always
  // draws.
  SteadyClock::time_point runStart_ = SteadyClock::now(), pendingStart_ = SteadyClock::now(), lastDraw_;
  QString runStarted_;
  bool lineShown_ = false, stopping_ = false, done_ = false, manifestFailed_ = false;
  // Null when no manifest was asked for.
  Manifest* manifest_;
  QString lastMessage_;
};

}  // namespace

int Options(const CommandLine& line) {
  Job job(line);
  // Prepare returns -1 to go on; any other value is the exit code.
  if (const int rc = Prepare(job); rc >= 0) return rc;
  // Any refused name makes the exit code kFailed.
  bool ok = job.refused == 0;
  // The plans are indexed by list entry, so each input's Entry picks its plan.
  const std::vector<BuiltOptions> plan = job.session.PlanOutputs();
  for (const GivenInput& in : job.inputs) {
    QJsonObject o = Record("plan");
    o[QStringLiteral("input")] = in.Name;
    if (in.Entry < 0) {
      o[QStringLiteral("status")] = QStringLiteral("skipped");
      o[QStringLiteral("reason")] = in.Reason;
    } else if (const BuiltOptions& b = plan[size_t(in.Entry)]; !b.Ok) {
      o[QStringLiteral("status")] = QStringLiteral("failed");
      o[QStringLiteral("reason")] = b.Error;
      ok = false;
    } else {
      o[QStringLiteral("status")] = QStringLiteral("planned");
      o[QStringLiteral("output")] = b.OutputName;
      // True only with --overwrite and an output that already exists.
      o[QStringLiteral("replaces")] = line.Overwrite && QFileInfo::exists(b.OutputName);
      o[QStringLiteral("inputOptions")] = b.Input.Options;
      o[QStringLiteral("outputOptions")] = b.Output.Options;
      o[QStringLiteral("paintsFrames")] = b.Output.VideoInputHook;
    }
    PrintJson(o);
  }
  return ok ? kOk : kFailed;
}

int Run(const CommandLine& line) {
  Job job(line);
  if (const int rc = Prepare(job); rc >= 0) return rc;
  AppSession& session = job.session;
  ProgressMode mode = line.Progress;
  // Auto draws a terminal line when stderr is a terminal, and writes plain lines otherwise.
  if (mode == ProgressMode::Auto)
    mode = ::isatty(STDERR_FILENO) ? ProgressMode::Terminal : ProgressMode::Lines;
  Manifest manifest;
  // The manifest opens before anything runs, so a bad path stops the command early.
  if (!line.Manifest.isEmpty()) {
    QString why;
    if (!manifest.Open(line.Manifest, &why)) {
      PrintNote(why);
      return kFailed;
    }
  }
  RunMonitor monitor(job, mode, manifest.IsOpen() ? &manifest : nullptr);
  // Refused names are reported even when nothing is left to run.
  monitor.PrintRefused();
  if (session.Files().Empty()) {
    PrintNote(QStringLiteral("nothing to do: none of the inputs is a video"));
    return kFailed;
  }
  if (!session.HasChanges() && !line.Quiet)
    PrintNote(
        line.Project.isEmpty()
            ? QStringLiteral("no --project given: the videos are only re-encoded, without a watermark")
            : QStringLiteral("the project has no layers and no effects: the videos are only re-encoded"));
  // The folder is checked and made only when the outputs go to a chosen folder.
  if (session.Choices().ToNewFolder)
    if (const int rc = EnsureFolder(session.Choices().Folder, line.Quiet); rc >= 0) return rc;
  WarnWhenOldFilmLacksTexture();

  session.SetRunView(&monitor);
  session.SetAfterDone(0);
  session.PrepareRun();
  // Installed just before the start; a signal before this point has its default effect.
  InstallSignalHandlers();
  monitor.Started();
  // Started, Queued and Resumed all go on to the event loop; every other result ends with kFailed.
  switch (session.StartRun()) {
    case RunStart::Started:
    case RunStart::Queued:
    case RunStart::Resumed:
      break;
    case RunStart::NoFolder:
      PrintNote(QStringLiteral("the output folder '%1' cannot be made").arg(session.Choices().Folder));
      return kFailed;
    case RunStart::NotQueued:
      // The reason is the last message box text the monitor kept.
      PrintNote(QStringLiteral("the run could not be queued: ") + monitor.LastMessage());
      return kFailed;
    case RunStart::NotStarted:
      PrintNote(QStringLiteral("the run could not start: ") + session.Encoder().LastError());
      return kFailed;
  }
  BatchRun& run = session.Run();
  EncoderController& encoder = session.Encoder();
  // A stop is asked of the encoder without waiting: the task ends at its next frame and closes
  // its output. A frame whose drawing takes longer than kStopWait is not waited for.
  constexpr auto kStopWait = std::chrono::milliseconds(1000);
  QTimer watch;
  bool stopping = false, abandoned = false;
  SteadyClock::time_point stopAsked;
  // Polled every 50 ms. The first signal asks the encoder to stop exactly once, without waiting.
  // The loop ends when the monitor reports done, or when a stop was asked and the encoder is no
  // longer working. After kStopWait with neither, the run is abandoned.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (g_signals.load() > 0 && !stopping && !monitor.Done()) {
      stopping = true;
      stopAsked = SteadyClock::now();
      monitor.StopAsked();
      encoder.Stop(false);
    }
    // After a stop the engine still reports the end; if it has nothing left to say, finish anyway.
    if (monitor.Done() || (stopping && !encoder.Working())) {
      QCoreApplication::exit(0);
    } else if (stopping && SteadyClock::now() - stopAsked > kStopWait) {
      abandoned = true;
      QCoreApplication::exit(0);
    }
  });
  watch.start(50);
  QCoreApplication::exec();
  // Handles any events still pending, so an end report already queued reaches the monitor before
  // Finish.
  QCoreApplication::processEvents();
  if (stopping && !abandoned) run.Stop();  // the engine has ended: its last events arrive now
  const int code = monitor.Finish(abandoned);
  if (abandoned) {
    // The worker is still inside a frame: the process ends without it.
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit skips destructors, atexit handlers and stdio flushing, hence the flushes just above.
    std::_Exit(code);
  }
  // The normal path returns the code, and the destructors of the monitor, manifest and job run.
  return code;
}

}  // namespace cli
