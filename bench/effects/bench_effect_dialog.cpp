// The effect dialog playing a 1080p clip with every effect on, the frame scaled to the views'
// size before it is filtered (as the dialog does):
//   BM_EffectDialogTick  one tick of the dialog's playback: decode the next frame, scale it to
//                        320 x 180, show it in the left view, apply all eleven effects (old film
//                        with its texture clip included), show the result in the right view.
//                        Counters: p50_ms, p99_ms, max_ms; cpu_ms, the process's processor time
//                        per tick over all its threads (the decoder's included), which tells what
//                        a tick costs when the machine is shared.
//   BM_EffectDialogPlay  the shown window playing for 8 s on its own 30 ms timer, events and
//                        painting included. Counters: fps (new pictures painted by the after view
//                        per second), speed (clip time played / wall time), late_pct (pictures
//                        painted more than the clip's frame period + 1 ms after the one before:
//                        the share of frames dropped from real time; goal: at most 1 %),
//                        gap_p99_ms, gap_max_ms, frames, cpu_ms (process processor time per
//                        frame).
//   bench_effect_dialog [--clip=FILE] [benchmark flags]   (without --clip our encoder makes a
//                                                          1080p30 H.264 clip of 12 s)

#include "app/core/ProgramPaths.h"
#include "effects/EffectRandom.h"
#include "effects/Effects.h"
#include "effects/ui/EffectDialog.h"
#include "effects/ui/PictureView.h"
#include "effects/ui/Teffect_form.h"
#include "media/FFDecoder.h"
#include "media/FFEncoder.h"
#include "support/TestMedia.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

QString g_clip;
int64_t g_durationUs = 0;
double g_frameMs = 1000.0 / 30;

// Every effect on at a strong setting.
void AllEffectsOn() {
  EffectSettings e;
  const int values[] = {1, 1, 60, 80, 120, 6, 4, 3, 1, 40, 5};
  for (int i = 0; i < kEffectCount; ++i) e.SetValue(static_cast<EffectKind>(i), values[i]);
  e.MakeCurrent();
  RebuildScratchLines(5, 320);
}

// Processor time of the whole process (every thread), ms.
double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

// The dialog's presenter with its window, opened on the clip (shown, not modal).
struct DialogRig {
  TFFDecoder decoder;
  EffectDialog dialog{decoder, nullptr};
  Teffect_form* w = dialog.Window();

  DialogRig() {
    dialog.Presenter().SetInput(g_clip, g_durationUs);
    w->show();
    QCoreApplication::processEvents();
    AllEffectsOn();
  }
  ~DialogRig() {
    dialog.Presenter().FormClose();
    w->hide();
  }
};

void BM_EffectDialogTick(benchmark::State& st) {
  DialogRig rig;
  EffectDialogPresenter& p = rig.dialog.Presenter();
  std::vector<double> ms;
  const double cpu0 = ProcessCpuMs();
  for (auto _ : st) {
    QElapsedTimer t;
    t.start();
    p.PLAY_TimerTimer();
    ms.push_back(t.nsecsElapsed() / 1e6);
  }
  st.counters["cpu_ms"] = ms.empty() ? 0 : (ProcessCpuMs() - cpu0) / ms.size();
  st.counters["p50_ms"] = Percentile(ms, 0.5);
  st.counters["p99_ms"] = Percentile(ms, 0.99);
  st.counters["max_ms"] = Percentile(ms, 1.0);
  st.counters["view_w"] = p.Preview().width();
  if (p.Preview().width() != 320) st.SkipWithError("the preview is not at the views' size");
}
BENCHMARK(BM_EffectDialogTick)->Unit(benchmark::kMillisecond)->Iterations(300);

// Notes the moment the after view paints a picture it has not painted before.
class PaintWatch : public QObject {
 public:
  PaintWatch(PictureView* view, QElapsedTimer& wall) : view_(view), wall_(wall) {
    view->installEventFilter(this);
  }
  ~PaintWatch() override { view_->removeEventFilter(this); }
  std::vector<double> paintedMs;  // wall time of each new picture's paint

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == view_ && event->type() == QEvent::Paint && view_->Picture().cacheKey() != lastKey_) {
      lastKey_ = view_->Picture().cacheKey();
      paintedMs.push_back(wall_.nsecsElapsed() / 1e6);
    }
    return false;
  }

 private:
  PictureView* view_;
  QElapsedTimer& wall_;
  qint64 lastKey_ = 0;
};

void BM_EffectDialogPlay(benchmark::State& st) {
  DialogRig rig;
  EffectDialogPresenter& p = rig.dialog.Presenter();
  for (auto _ : st) {
    // A frame is on screen when the after view paints it; one that comes later than the clip's
    // frame period after the one before cannot keep the clip's pace.
    QElapsedTimer wall;
    PaintWatch painted(rig.w->Image, wall);
    int64_t firstTime = -1, lastTime = -1;
    int seen = p.FramesPlayed();
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (p.FramesPlayed() == seen) return;
      seen = p.FramesPlayed();
      const int64_t t = p.ShownTime();
      if (firstTime < 0) firstTime = t;
      lastTime = t;
    });
    const double cpu0 = ProcessCpuMs();
    wall.start();
    watch.start();
    p.Play_ButtonClick();
    QEventLoop loop;
    QTimer::singleShot(8000, &loop, &QEventLoop::quit);
    loop.exec();
    p.Pause_ButtonClick();
    watch.stop();
    const double seconds = wall.nsecsElapsed() / 1e9;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < painted.paintedMs.size(); ++i)
      gaps.push_back(painted.paintedMs[i] - painted.paintedMs[i - 1]);
    // The clip may wrap to its start: only the played span of one pass counts for the speed.
    const double played = lastTime >= firstTime ? (lastTime - firstTime) / 1e6 : 0;
    const auto late = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > g_frameMs + 1; });
    st.counters["fps"] = gaps.size() / seconds;
    st.counters["speed"] = played / seconds;
    st.counters["late_pct"] = gaps.empty() ? 100 : 100.0 * late / gaps.size();
    st.counters["gap_p99_ms"] = Percentile(gaps, 0.99);
    st.counters["gap_max_ms"] = Percentile(gaps, 1.0);
    st.counters["frames"] = static_cast<double>(gaps.size() + 1);
    st.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / (gaps.size() + 1);
    st.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_EffectDialogPlay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A 1080p30 H.264 clip (12 s, a key frame every 60 frames), made with our own encoder.
QString MakeClip(const QString& path) {
  TestClipRecipe r;
  r.width = 1920;
  r.height = 1080;
  r.fps = QStringLiteral("30");
  r.seconds = 12;
  r.withAudio = false;
  r.videoCodec = QStringLiteral("libx264");
  r.extraOptions = QStringLiteral("-b:v 8000k -g 60 -keyint_min 60");
  return MakeTestClip(path, r);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--clip=", 7) == 0) {
      g_clip = QString::fromLocal8Bit(argv[i] + 7);
      for (int j = i; j < argc - 1; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  if (g_clip.isEmpty()) {
    g_clip = dir.filePath("effects1080p.mp4");
    const QString error = MakeClip(g_clip);
    if (!error.isEmpty()) {
      std::fprintf(stderr, "could not make the clip: %s\n", qPrintable(error));
      return 2;
    }
  }
  TFFDecoder probe;
  if (!probe.LoadFile(g_clip)) {
    std::fprintf(stderr, "%s\n", qPrintable(probe.LastError()));
    return 2;
  }
  g_durationUs = probe.GetFileStreamInfo();
  TFFDecoder::VideoStreamInfo info;
  if (probe.GetVideoStreamInfo(info) && info.FrameRateNum > 0 && info.FrameRateDen > 0)
    g_frameMs = 1000.0 * info.FrameRateDen / info.FrameRateNum;
  QString error;
  if (!EffectsStartup(&error)) {
    std::fprintf(stderr, "no film texture: %s\n", qPrintable(error));
    return 2;
  }
  EffectRng().Seed(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EffectsShutdown();
  return 0;
}
