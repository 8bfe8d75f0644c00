// The preview and the run as the program's windows give them (the main window with RunWindows,
// offscreen), with the demo project (three layers and its effect):
//   BM_PreviewThroughTheWindow  a 20 s 1080p25 H.264 + AAC clip played to its end into the real
//                               Display widget: frames shown and dropped by the player, frames
//                               handed to the widget but never painted (goal: at most 1 % dropped);
//                               at each paint, the picture's time against the sound playing then
//                               (goal: within 40 ms)
//   BM_SliderReleaseToFrame     the same clip (2 s between key frames) paused; the position knob
//                               is pressed, moved and released by mouse, timed from the release
//                               until Display has painted the frame of the new place; median and
//                               worst of 15 places (goal: median at most 150 ms)
//   BM_RunFromWindowAgainstCli  runs of a 4 s and a 12 s 720p clip to MP4, started from "Output
//                               Process" and from stampwise-cli, interleaved, 3 rounds; the median
//                               ratio window / cli of the long run and the ratio of the cost per
//                               frame (the difference between the two lengths), in wall time and in
//                               processor time (goal: within noise of 1); both sides must plan the
//                               same options and write videos of the same size
//   bench_run_windows [benchmark flags]   (the clips are made with our own encoder first)

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "app/session/AppSession.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RunWindows.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "filelist/FileListAdder.h"
#include "media/FFEncoder.h"
#include "output/OutputChoices.h"
#include "output/ui/OutputWindow.h"
#include "preview/PreviewMath.h"
#include "preview/ui/PreviewPanel.h"
#include "preview/ui/VideoDisplay.h"
#include "support/TestMedia.h"

namespace {

QString g_clip1080, g_clipShort, g_clipLong;
// The two 720p clips' lengths: the long one has this many frames more.
constexpr int kShortSeconds = 4, kLongSeconds = 12;
constexpr double kExtraFrames = (kLongSeconds - kShortSeconds) * 25.0;

QString Bin(const QString& name) {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// Runs the event loop until `done` holds (looked at every 2 ms) or the time is up. The thread
// sleeps between events: a loop of processEvents would keep a processor busy that the player or
// the encoder needs.
template <class Pred>
bool RunEventsUntil(Pred done, int ms) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll, limit;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start(2);
  limit.setSingleShot(true);
  limit.start(ms);
  loop.exec();
  return done();
}

// A clip from lavfi sources through our own encoder: H.264 + AAC, a key frame every 50 frames.
QString MakeClip(const QString& path, QSize size, int seconds) {
  TestClipRecipe r;
  r.width = size.width();
  r.height = size.height();
  r.seconds = seconds;
  r.sampleRate = 48000;
  r.videoCodec = QStringLiteral("libx264");
  r.audioCodec = QStringLiteral("aac");
  r.extraOptions = QStringLiteral("-b:v 6000k -g 50 -b:a 128k");
  return MakeTestClip(path, r);
}

// The program's main window with its run windows, the demo project open and one clip listed, in
// a program folder of its own (no completion sound, no after-done action, outputs in out/).
struct Program {
  QTemporaryDir root;
  QString out;
  std::unique_ptr<AppSession> session;
  std::unique_ptr<MainWindow> form;
  RunWindows* windows = nullptr;

  explicit Program(const QString& clip) {
    ProgramPaths::SetOverrideRoot(root.path());
    out = root.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    SettingsStore settings;
    settings.SetOutputDIR(out);
    settings.SetSound(false);
    session = std::make_unique<AppSession>();
    form = std::make_unique<MainWindow>(*session);
    windows = new RunWindows(*form, *session);
    form->MenuAction("AfterDone_0")->trigger();  // "No Actions": the run ends with its message
    form->SetFirstShowAction([] {});
    form->show();
    form->OpenProject(Bin(QStringLiteral("demo/demo.stampwise")));
    form->Adder().AddFiles({clip});
    RunEventsUntil([&] { return !form->Adder().Busy(); }, 60000);
    session->Files().Select(0);
  }
  ~Program() {
    form.reset();
    session.reset();
    ProgramPaths::SetOverrideRoot({});
  }
  bool Ready() const { return session->Files().Count() == 1 && session->Layers().Count() == 3; }
};

void BM_PreviewThroughTheWindow(benchmark::State& state) {
  for (auto _ : state) {
    Program program(g_clip1080);
    if (!program.Ready()) {
      state.SkipWithError("the demo project or the clip did not load");
      return;
    }
    PlayerController& player = program.session->Player();
    bool ended = false;
    QObject::connect(&player, &PlayerController::stateChanged, [&](TPlayState s) {
      if (s == TPlayState::psEnd) ended = true;
    });
    PreviewPanel* panel = program.windows->Preview();
    // The picture just painted against the sound playing at that moment (positive: the picture
    // is ahead).
    std::vector<double> apartMs;
    QObject::connect(panel->Display, &VideoDisplay::framePainted, [&](qint64 timeUs) {
      const int64_t soundUs = player.Player().SoundTimeUs();
      if (soundUs >= 0) apartMs.push_back(double(timeUs - soundUs) / 1000.0);
    });
    panel->Play_ButtonClick();
    RunEventsUntil([&] { return ended; }, 60000);
    const TFFPlayer::FrameCounts st = player.Player().Stats();
    const int64_t presented = panel->Display->FramesPresented();
    const int64_t painted = panel->Display->FramesPainted();
    player.StopAndWait();
    if (!ended) state.SkipWithError("playback did not reach the end");
    const double frames = double(st.Shown + st.Dropped);
    state.counters["shown"] = double(st.Shown);
    state.counters["dropped"] = double(st.Dropped);
    state.counters["dropped_pct"] = frames > 0 ? 100.0 * double(st.Dropped) / frames : 0;
    state.counters["painted"] = double(painted);
    state.counters["unpainted_pct"] = frames > 0 ? 100.0 * double(presented - painted) / frames : 0;
    if (apartMs.empty()) {
      state.SkipWithError("no sound was played");
      return;
    }
    std::vector<double> signedMs = apartMs;
    std::sort(signedMs.begin(), signedMs.end());
    state.counters["av_signed_median_ms"] = signedMs[signedMs.size() / 2];
    std::vector<double> gap;
    for (const double ms : apartMs) gap.push_back(std::abs(ms));
    std::sort(gap.begin(), gap.end());
    state.counters["av_median_ms"] = gap[gap.size() / 2];
    state.counters["av_p95_ms"] = gap[gap.size() * 95 / 100];
    state.counters["av_worst_ms"] = gap.back();
    state.counters["av_over_40ms"] =
        double(std::count_if(gap.begin(), gap.end(), [](double g) { return g > 40; }));
  }
}
BENCHMARK(BM_PreviewThroughTheWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_SliderReleaseToFrame(benchmark::State& state) {
  for (auto _ : state) {
    Program program(g_clip1080);
    if (!program.Ready()) {
      state.SkipWithError("the demo project or the clip did not load");
      return;
    }
    PreviewPanel* panel = program.windows->Preview();
    VideoDisplay* display = panel->Display;
    PlayerController& player = program.session->Player();
    panel->Play_ButtonClick();
    RunEventsUntil([&] { return display->FramesPainted() > 2; }, 10000);
    panel->Pause_ButtonClick();
    RunEventsUntil([&] { return player.Player().Paused(); }, 5000);
    const int64_t duration = panel->Presenter().DurationUs();
    // Places across the clip, to and fro, none on a key frame's neighbour twice.
    const int moves[] = {150, -70, 120, -110, 60, 130, -160, 90, 40, -50, 170, -140, 30, 110, -90};
    std::vector<double> waitedMs, handedOverMs;
    for (const int dx : moves) {
      const int left = panel->Presenter().Controls().JD_Left;
      const int to = std::clamp(left + dx, PreviewMath::kTrackLeft + 5,
                                PreviewMath::kTrackLeft + PreviewMath::kTrackLength - 5);
      const int64_t target = PreviewMath::SliderTime(to, duration);
      const QPoint at = panel->JD_Button->rect().center();
      QTest::mousePress(panel->JD_Button, Qt::LeftButton, {}, at);
      QTest::mouseMove(panel->JD_Button, at + QPoint(to - left, 0));
      QElapsedTimer t;
      t.start();
      QTest::mouseRelease(panel->JD_Button, Qt::LeftButton, {}, panel->JD_Button->rect().center());
      int64_t shownUs = -1;
      double handedMs = -1;  // when the player handed the frame to the widget (seen every 2 ms)
      auto connection =
          QObject::connect(display, &VideoDisplay::framePainted, [&](qint64 timeUs) { shownUs = timeUs; });
      const auto near = [&](int64_t us) { return us >= 0 && std::llabs(us - target) < 60000; };
      const bool shown = RunEventsUntil(
          [&] {
            if (handedMs < 0 && near(display->PictureTimeUs())) handedMs = double(t.nsecsElapsed()) / 1e6;
            return near(shownUs);
          },
          5000);
      QObject::disconnect(connection);
      if (!shown) {
        state.SkipWithError("the new place was not shown within 5 s");
        return;
      }
      waitedMs.push_back(double(t.nsecsElapsed()) / 1e6);
      handedOverMs.push_back(handedMs >= 0 ? handedMs : waitedMs.back());
    }
    std::sort(waitedMs.begin(), waitedMs.end());
    std::sort(handedOverMs.begin(), handedOverMs.end());
    state.counters["median_ms"] = waitedMs[waitedMs.size() / 2];
    state.counters["worst_ms"] = waitedMs.back();
    state.counters["handed_median_ms"] = handedOverMs[handedOverMs.size() / 2];
    player.StopAndWait();
  }
}
BENCHMARK(BM_SliderReleaseToFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One run from Output Process: from the run button until the finished message. `plan` gets the
// options the run was planned with.
double WindowRunSeconds(Program& program, QString& plan) {
  OutputWindow* output = program.windows->Output();
  program.form->RUN_ButtonClick();
  if (!output->isVisible()) return -1;
  output->ComboBox_format->setCurrentIndex(ofMP4);
  emit output->ComboBox_format->activated(ofMP4);
  const std::vector<BuiltOptions> planned = program.session->PlanOutputs();
  if (planned.size() == 1) plan = planned[0].Input.Options + QLatin1String(" | ") + planned[0].Output.Options;
  bool finished = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      finished = true;
      box->button(QMessageBox::Ok)->click();
    }
  });
  QElapsedTimer t;
  t.start();
  answer.start(5);
  output->run_buttonClick();
  RunEventsUntil([&] { return finished; }, 300000);
  const double seconds = double(t.nsecsElapsed()) / 1e9;
  RunEventsUntil([&] { return !output->Runner().WindowOpen(); }, 5000);
  return finished ? seconds : -1;
}

QStringList CliArguments(const char* command, const QString& out, const QString& clip) {
  return {QLatin1String(command),
          QStringLiteral("--project"),
          Bin(QStringLiteral("demo/demo.stampwise")),
          QStringLiteral("--format"),
          QString::number(ofMP4),
          QStringLiteral("--to-folder"),
          out,
          clip};
}

// One run of stampwise-cli, from its start to its end.
double CliRunSeconds(const QString& out, const QString& clip) {
  QProcess cli;
  QElapsedTimer t;
  t.start();
  cli.start(Bin(QStringLiteral("stampwise-cli")), CliArguments("run", out, clip));
  if (!cli.waitForFinished(300000) || cli.exitCode() != 0) return -1;
  return double(t.nsecsElapsed()) / 1e9;
}

// The options stampwise-cli would run with, in the form WindowRunSeconds gives.
QString CliPlan(const QString& out, const QString& clip) {
  QProcess cli;
  cli.start(Bin(QStringLiteral("stampwise-cli")), CliArguments("options", out, clip));
  if (!cli.waitForFinished(60000) || cli.exitCode() != 0) return {};
  const QJsonObject o = QJsonDocument::fromJson(cli.readAllStandardOutput().split('\n').value(0)).object();
  return o.value(QStringLiteral("inputOptions")).toString() + QLatin1String(" | ") +
         o.value(QStringLiteral("outputOptions")).toString();
}

// Processor time of this process or of its ended children, in seconds.
double CpuSeconds(int who) {
  rusage ru{};
  getrusage(who, &ru);
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The size of the one video a run wrote into folder (-1 when there is not exactly one).
qint64 OutputBytes(const QString& folder) {
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
  return files.size() == 1 ? files[0].size() : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The same job from the window and from the command line, interleaved, on a short and a long
// clip. The whole run's ratio carries the command line's start (loading the libraries, the
// project, the fonts, probing the clip); the ratio of the differences between the long and the
// short clip is the cost per frame alone.
void BM_RunFromWindowAgainstCli(benchmark::State& state) {
  constexpr int kRounds = 3;
  std::vector<double> window[2], cli[2], windowCpu[2], cliCpu[2], ratios;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (int length = 0; length < 2; ++length) {
        const QString& clip = length == 0 ? g_clipShort : g_clipLong;
        Program program(clip);
        if (!program.Ready()) {
          state.SkipWithError("the demo project or the clip did not load");
          return;
        }
        const QString cliOut = program.root.filePath(QStringLiteral("cli"));
        QDir().mkpath(cliOut);
        QString plan;
        const double selfCpu = CpuSeconds(RUSAGE_SELF);
        const double w = WindowRunSeconds(program, plan);
        const double childCpu = CpuSeconds(RUSAGE_CHILDREN);
        windowCpu[length].push_back(CpuSeconds(RUSAGE_SELF) - selfCpu);
        const double c = CliRunSeconds(cliOut, clip);
        cliCpu[length].push_back(CpuSeconds(RUSAGE_CHILDREN) - childCpu);
        if (w <= 0 || c <= 0) {
          state.SkipWithError("a run failed");
          return;
        }
        // Both sides must run the same job for the times to compare: the same options, and the
        // same pictures (x264 writes the same bytes for the same frames).
        if (round == 0 && plan != CliPlan(cliOut, clip)) {
          std::fprintf(stderr, "window: %s\ncli:    %s\n", qPrintable(plan),
                       qPrintable(CliPlan(cliOut, clip)));
          state.SkipWithError("the window and stampwise-cli planned different options");
          return;
        }
        const qint64 windowBytes = OutputBytes(program.out), cliBytes = OutputBytes(cliOut);
        if (windowBytes <= 0 || std::abs(double(windowBytes - cliBytes)) > 0.001 * double(cliBytes)) {
          std::fprintf(stderr, "output of the window %lld bytes, of stampwise-cli %lld bytes\n",
                       static_cast<long long>(windowBytes), static_cast<long long>(cliBytes));
          state.SkipWithError("the window and stampwise-cli wrote different videos");
          return;
        }
        window[length].push_back(w);
        cli[length].push_back(c);
        if (length == 1) ratios.push_back(w / c);
      }
    }
  }
  const double perFrameWindow = (Median(window[1]) - Median(window[0])) / kExtraFrames;
  const double perFrameCli = (Median(cli[1]) - Median(cli[0])) / kExtraFrames;
  state.counters["window_s"] = Median(window[1]);
  state.counters["cli_s"] = Median(cli[1]);
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["window_ms_per_frame"] = perFrameWindow * 1000;
  state.counters["cli_ms_per_frame"] = perFrameCli * 1000;
  state.counters["per_frame_ratio"] = perFrameWindow / perFrameCli;
  // Processor time is what the two sides spend whatever else the machine runs.
  const double cpuPerFrameWindow = (Median(windowCpu[1]) - Median(windowCpu[0])) / kExtraFrames;
  const double cpuPerFrameCli = (Median(cliCpu[1]) - Median(cliCpu[0])) / kExtraFrames;
  state.counters["window_cpu_ms_per_frame"] = cpuPerFrameWindow * 1000;
  state.counters["cli_cpu_ms_per_frame"] = cpuPerFrameCli * 1000;
  state.counters["cpu_per_frame_ratio"] = cpuPerFrameWindow / cpuPerFrameCli;
}
BENCHMARK(BM_RunFromWindowAgainstCli)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  g_clip1080 = dir.filePath(QStringLiteral("preview1080p.mp4"));
  g_clipShort = dir.filePath(QStringLiteral("run720p-short.mp4"));
  g_clipLong = dir.filePath(QStringLiteral("run720p-long.mp4"));
  for (const auto& [path, size, seconds] : {std::tuple{g_clip1080, QSize(1920, 1080), 20},
                                            std::tuple{g_clipShort, QSize(1280, 720), kShortSeconds},
                                            std::tuple{g_clipLong, QSize(1280, 720), kLongSeconds}}) {
    const QString error = MakeClip(path, size, seconds);
    if (!error.isEmpty()) {
      std::fprintf(stderr, "could not make %s: %s\n", qPrintable(path), qPrintable(error));
      return 2;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
