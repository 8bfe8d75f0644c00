// The main window's figures, offscreen:
//   StartToMainWindow: `stampwise --report-shown` from the process start to the main window's
//     first show (no splash), wall time of the whole process start; counter `in_process_ms` is
//     the part after main() began.
//   AddFolder100: a folder of 100 generated clips added to a shown main window. Manual time is the
//     whole add (first name to last entry listed); `stall_ms` is the longest the main thread went
//     without running a 1 ms timer; `cli_ms` is `stampwise-cli probe` on the same files, run right
//     after (interleaved pairs), `ratio` = the median over the pairs of window / command line; `rss_mb` the
//     process's resident memory with the 100 entries listed; `event_ms` the longest single event the main
//     thread handled meanwhile (its own work, without the time it waited for a processor).
//   IdleStall: the same 1 ms timer on an idle window for 2 s: the gaps the machine alone causes.
// Clips: SW_BENCH_CLIPS (default 100) of 640x360 H.264 + AAC, 3 s, cached under the temp folder.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "app/core/ProgramPaths.h"
#include "app/session/AppSession.h"
#include "app/ui/MainWindow.h"
#include "filelist/FileListAdder.h"
#include "media/FFEncoder.h"

namespace {

qint64 ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Times every event the main thread handles in processor time of that thread: the longest one is
// the window's own work, without the time it waited for a processor.
class TimingApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_++ > 0) {
      const bool r = QApplication::notify(receiver, event);
      --depth_;
      return r;
    }
    const qint64 start = ThreadCpuNs();
    const int type = event->type();
    const QByteArray name = receiver->metaObject()->className();
    const bool r = QApplication::notify(receiver, event);
    const qint64 used = ThreadCpuNs() - start;
    if (used > longest_) {
      longest_ = used;
      longestWhat_ = name + " event " + QByteArray::number(type);
    }
    --depth_;
    return r;
  }
  void Reset() { longest_ = 0; }
  double LongestMs() const { return longest_ / 1e6; }
  QByteArray LongestWhat() const { return longestWhat_; }

 private:
  int depth_ = 0;
  qint64 longest_ = 0;
  QByteArray longestWhat_;
};

TimingApplication* App() {
  return static_cast<TimingApplication*>(QCoreApplication::instance());
}

// Runs the event loop until pred holds or timeoutMs passed.
template <typename Pred>
bool WaitFor(Pred pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < timeoutMs)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  return pred();
}

int ClipCount() {
  const int n = qEnvironmentVariableIntValue("SW_BENCH_CLIPS");
  return n > 0 ? n : 100;
}

QString BinDir() {
  return QCoreApplication::applicationDirPath();
}

bool EncodeClip(const QString& path, int index) {
  TFFEncoder enc;
  const QString graph = QStringLiteral(
                            "testsrc2=size=640x360:rate=25:duration=3[out0];sine=frequency=%1:"
                            "sample_rate=44100:duration=3[out1]")
                            .arg(220 + index);
  const int task = enc.AddTask(graph, {graph, QStringLiteral(" -f lavfi")});
  if (task < 0) {
    std::fprintf(stderr, "%s\n", qPrintable(enc.LastError()));
    return false;
  }
  TOutputOptions out;
  out.FileName = path;
  out.Options = QStringLiteral(" -c:v libx264 -pix_fmt yuv420p -c:a aac -b:a 96k");
  if (enc.SetOutput(task, path, out) < 0) {
    std::fprintf(stderr, "%s\n", qPrintable(enc.LastError()));
    return false;
  }
  bool ok = true, done = false;
  enc.OnTerminate = [&](const TTerminateInfo& info) {
    if (info.Exception) ok = false;
    if (info.TaskIndex == -1) done = true;
  };
  if (!enc.StartTask(1)) return false;
  WaitFor([&] { return done; }, 120000);
  return ok && done;
}

// The folder of clips, made once and kept for later runs.
QString ClipFolder() {
  static QString folder;
  if (!folder.isEmpty()) return folder;
  const QString dir = QDir::tempPath() + QStringLiteral("/sw-bench-shell-clips-%1").arg(ClipCount());
  QDir().mkpath(dir);
  for (int i = 0; i < ClipCount(); ++i) {
    const QString path = dir + QStringLiteral("/clip%1.mp4").arg(i, 3, 10, QLatin1Char('0'));
    if (QFile::exists(path) && QFileInfo(path).size() > 1000) continue;
    if (!EncodeClip(path, i)) {
      QFile::remove(path);
      return {};
    }
  }
  folder = dir;
  return folder;
}

QStringList ClipFiles() {
  QStringList files;
  for (const QFileInfo& fi :
       QDir(ClipFolder()).entryInfoList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name))
    files << fi.absoluteFilePath();
  return files;
}

double ResidentMb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

QProcessEnvironment ChildEnvironment(const QString& instance) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  env.insert(QStringLiteral("STAMPWISE_INSTANCE_NAME"), instance);
  return env;
}

void StartToMainWindow(benchmark::State& state) {
  const QString program = BinDir() + QStringLiteral("/stampwise");
  double inProcess = 0;
  int runs = 0;
  for (auto _ : state) {
    QProcess p;
    p.setProcessEnvironment(
        ChildEnvironment(QStringLiteral("sw-bench-start-%1").arg(QCoreApplication::applicationPid())));
    QElapsedTimer t;
    t.start();
    p.start(program, {QStringLiteral("--report-shown")});
    if (!p.waitForReadyRead(30000)) {
      state.SkipWithError("stampwise did not report its window");
      break;
    }
    const double wall = t.nsecsElapsed() / 1e9;
    inProcess += p.readLine().trimmed().toDouble();
    ++runs;
    p.waitForFinished(10000);
    state.SetIterationTime(wall);
  }
  if (runs) state.counters["in_process_ms"] = inProcess / runs;
}

double CliProbeSeconds(const QStringList& files) {
  QProcess p;
  p.setProcessEnvironment(ChildEnvironment(QStringLiteral("unused")));
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer t;
  t.start();
  p.start(BinDir() + QStringLiteral("/stampwise-cli"), QStringList{QStringLiteral("probe")} + files);
  p.waitForFinished(600000);
  return t.nsecsElapsed() / 1e9;
}

void AddFolder100(benchmark::State& state) {
  const QString folder = ClipFolder();
  if (folder.isEmpty()) {
    state.SkipWithError("could not make the clips");
    return;
  }
  const QStringList files = ClipFiles();
  double worstStall = 0, cliTotal = 0, rss = 0, longestEvent = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    AppSession session;
    auto form = std::make_unique<MainWindow>(session);
    form->show();
    QCoreApplication::processEvents();

    // A 1 ms timer: the largest gap between its ticks is the longest the window did not answer.
    QElapsedTimer beat;
    qint64 last = 0, stall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = beat.nsecsElapsed();
      stall = std::max(stall, now - last);
      last = now;
    });
    beat.start();
    ticker.start();
    QElapsedTimer t;
    t.start();
    App()->Reset();
    form->Adder().AddFolder(folder);
    WaitFor([&] { return !form->Adder().Busy(); }, 600000);
    const double seconds = t.nsecsElapsed() / 1e9;
    ticker.stop();
    if (session.Files().Count() != files.size()) {
      state.SkipWithError("not every clip was listed");
      break;
    }
    QCoreApplication::processEvents();
    rss = std::max(rss, ResidentMb());
    state.SetIterationTime(seconds);
    worstStall = std::max(worstStall, stall / 1e6);
    longestEvent = std::max(longestEvent, App()->LongestMs());
    if (qEnvironmentVariableIsSet("SW_BENCH_VERBOSE"))
      std::fprintf(stderr, "longest event: %s, %.1f ms\n", App()->LongestWhat().constData(),
                   App()->LongestMs());
    form.reset();
    const double cli = CliProbeSeconds(files);
    cliTotal += cli;
    ratios.push_back(seconds / cli);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["stall_ms"] = worstStall;
  state.counters["event_ms"] = longestEvent;
  state.counters["cli_ms"] = cliTotal * 1000 / std::max<int64_t>(1, state.iterations());
  state.counters["ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];  // median of the pairs
  state.counters["rss_mb"] = rss;
}

// The same 1 ms timer on an idle shown window for two seconds: the longest gap the machine itself
// causes (other processes, the scheduler), to read AddFolder100's stall against.
void IdleStall(benchmark::State& state) {
  double worst = 0;
  for (auto _ : state) {
    AppSession session;
    MainWindow form(session);
    form.show();
    QCoreApplication::processEvents();
    QElapsedTimer beat;
    qint64 last = 0, stall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = beat.nsecsElapsed();
      stall = std::max(stall, now - last);
      last = now;
    });
    beat.start();
    ticker.start();
    WaitFor([] { return false; }, 2000);
    state.SetIterationTime(2.0);
    worst = std::max(worst, stall / 1e6);
  }
  state.counters["stall_ms"] = worst;
}

}  // namespace

BENCHMARK(IdleStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StartToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(AddFolder100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("SDL_AUDIODRIVER", "dummy");
  TimingApplication app(argc, argv);
  // Setup.ini and the rest in a folder of the benchmark's own.
  static QTemporaryDir root;
  ProgramPaths::SetOverrideRoot(root.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
