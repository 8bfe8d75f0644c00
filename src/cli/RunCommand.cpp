// options and run: the output options of every input, and the batch run itself.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/core/CommonRoutines.h"
#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "batch/BatchRun.h"
#include "batch/EncoderController.h"
#include "batch/FramePainter.h"
#include "batch/RunMath.h"
#include "cli/CliChoices.h"
#include "cli/CliCommon.h"
#include "effects/Effects.h"
#include "filelist/FileList.h"
#include "layers/LayerList.h"
#include "media/FFDecoder.h"
#include "output/OptionBuilder.h"

namespace cli {

namespace {

std::atomic<bool> g_interrupted{false};
void OnInterrupt(int) {
  g_interrupted = true;
}

struct StderrListView : TFileListView {
  void ShowTips(const QString& text) override { PrintMessage(text); }
};

TOutputSource SourceOf(const TList_item& it) {
  TOutputSource s;
  s.FullPath = it.FullPath;
  s.ForcedFormat = it.ForcedFormat;
  s.VideoKbps = it.VideoKbps;
  s.AudioKbps = it.AudioKbps;
  s.Width = it.Width;
  s.Height = it.Height;
  s.FrameRateNum = it.FrameRateNum;
  s.FrameRateDen = it.FrameRateDen;
  s.Channels = it.Channels;
  s.SampleRate = it.SampleRate;
  s.AudioCodec = it.AudioCodec;
  s.VideoCodec = it.VideoCodec;
  return s;
}

// What options and run share: the command line, the project, the choices and the probed list.
struct Job {
  TCommandLine line;
  TLoadedProject project;
  TOutputChoices choices;
  TFFDecoder decoder;
  StderrListView listView;
  std::unique_ptr<TFileList> list;
  int refused = 0;
};

// Returns -1 when the job is ready, else the exit code.
int Prepare(const QStringList& args, Job& job) {
  QString error;
  if (!ParseCommandLine(args, false, job.line, error)) return UsageError(error);
  if (!LoadProject(job.line.Project, job.project, error)) {
    PrintMessage(error);
    return kFailed;
  }
  for (const QString& w : job.project.Warnings) PrintMessage(w);
  TOutputChoices base;
  if (!ProjectChoices(job.project.Output, base, error)) {
    PrintMessage(job.line.Project + QStringLiteral(": ") + error);
    return kFailed;
  }
  if (!ResolveChoices(job.line, base, job.choices, error)) return UsageError(error);
  if (job.line.ListChoices) {
    PrintJson(ChoiceListsJson(job.choices));
    return kOk;
  }
  if (job.line.Files.isEmpty()) return UsageError(QStringLiteral("no input files given"));
  job.list = std::make_unique<TFileList>(job.decoder, &job.listView);
  const TAddResult added = job.list->AddFiles(job.line.Files);
  job.refused = added.Unrecognised + added.Duplicates;
  return -1;
}

// The unique output name and options of entry i; taken says which names are in use.
TBuiltOptions Build(const Job& job, int i, const std::function<bool(const QString&)>& taken, bool layerFlag) {
  TOptionEnvironment env = TOptionEnvironment::System();
  env.FileExists = taken;
  return BuildOutputOptions(job.choices, SourceOf(job.list->Item(i)), layerFlag, {}, env);
}

QStringList InputsOf(const TFileList& list) {
  QStringList inputs;
  for (int i = 0; i < list.Count(); ++i) inputs << list.Item(i).FullPath;
  return inputs;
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
  const bool layerFlag = NeedsVideoHook(*job.project.Layers);
  QSet<QString> taken;
  for (const QString& in : InputsOf(*job.list)) taken.insert(QFileInfo(in).absoluteFilePath());
  const auto isTaken = [&taken](const QString& name) {
    return QFileInfo::exists(name) || taken.contains(QFileInfo(name).absoluteFilePath());
  };
  bool ok = job.refused == 0;
  for (int i = 0; i < job.list->Count(); ++i) {
    const TBuiltOptions b = Build(job, i, isTaken, layerFlag);
    QJsonObject o;
    o[QStringLiteral("input")] = job.list->Item(i).FullPath;
    if (!b.Ok) {
      o[QStringLiteral("error")] = b.Error;
      ok = false;
    } else {
      taken.insert(QFileInfo(b.OutputName).absoluteFilePath());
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
  if (job.list->Empty()) {
    PrintMessage(QStringLiteral("No video to watermark."));
    return kFailed;
  }
  // The default output folder of an installed copy is made when first needed.
  if (job.choices.ToNewFolder && !ProgramPaths::MakeDefaultFolder(job.choices.Folder)) {
    PrintMessage(QString::fromLatin1(RunMath::kNoFolder) + QStringLiteral(" (") + job.choices.Folder +
                 QLatin1Char(')'));
    return kFailed;
  }

  TLayerList& layers = *job.project.Layers;
  const bool layerFlag = NeedsVideoHook(layers);

  TFFEncoder encoder;
  EncoderController engine(encoder);
  StderrRunView view(job.list->Count());
  TBatchRun run(engine, &view);
  run.SetAfterDone(0);
  run.SetThreadPriority(SettingsStore().ThreadMode());
  RewindFilmTexture();
  if (layerFlag) run.SetVideoHook(MakeVideoHook(layers));
  run.Open(job.list->Count());

  const auto build = [&](int i, const std::function<bool(const QString&)>& taken,
                         QString& error) -> std::optional<TQueuedTask> {
    const TBuiltOptions b = Build(job, i, taken, layerFlag);
    if (!b.Ok) {
      error = b.Error;
      return std::nullopt;
    }
    return TQueuedTask{b.Input, b.Output};
  };
  if (!run.Queue(job.list->Count(), build, InputsOf(*job.list))) return kFailed;

  // A closed terminal (SIGHUP) stops the run like Ctrl-C and kill.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, OnInterrupt);
  if (!run.Start()) {
    PrintMessage(QStringLiteral("The run could not start: ") + encoder.LastError());
    return kFailed;
  }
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
