// Real-time playback of a 1080p25 H.264 + AAC clip (10 s) into a sink that discards frames, with
// a hook that fills a 400x200 rectangle in every frame. Reports frames shown and dropped and the
// process CPU time; the goal is at most 1 % dropped.
//   bench_player [--clip=FILE] [benchmark flags]   (without --clip our encoder makes the clip)

#include "media/FFEncoder.h"
#include "media/FFPlayer.h"
#include "support/TestMedia.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

QString g_clip;

class DiscardSink : public VideoSink {
 public:
  void PresentFrame(const PresentedFrame&) override {}
};

double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

void BM_Play1080p(benchmark::State& state) {
  for (auto _ : state) {
    TFFPlayer player;
    DiscardSink sink;
    QEventLoop loop;
    bool ended = false;
    player.OnState = [&](TPlayState s) {
      if (s == TPlayState::psEnd || s == TPlayState::psStop) {
        ended = s == TPlayState::psEnd;
        loop.quit();
      }
    };
    player.OnVideoHook = [](QImage& frame, int64_t) {
      QPainter p(&frame);
      p.fillRect(100, 100, 400, 200, QColor(255, 255, 255, 160));
    };
    const double cpu0 = CpuSeconds();
    if (!player.Open(g_clip, &sink)) {
      state.SkipWithError(qPrintable(player.LastError()));
      return;
    }
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    player.Stop(true);
    const double cpu = CpuSeconds() - cpu0;
    const TFFPlayer::FrameCounts st = player.Stats();
    if (!ended) state.SkipWithError("playback did not reach the end");
    state.counters["shown"] = double(st.Shown);
    state.counters["dropped"] = double(st.Dropped);
    state.counters["dropped_pct"] =
        st.Shown + st.Dropped > 0 ? 100.0 * st.Dropped / double(st.Shown + st.Dropped) : 0;
    state.counters["cpu_s"] = cpu;
  }
}
BENCHMARK(BM_Play1080p)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

// The 10 s 1080p25 H.264 + AAC clip, made with our own encoder.
static QString MakeClip(const QString& path) {
  TestClipRecipe r;
  r.width = 1920;
  r.height = 1080;
  r.seconds = 10;
  r.sampleRate = 48000;
  r.videoCodec = QStringLiteral("libx264");
  r.audioCodec = QStringLiteral("aac");
  r.extraOptions = QStringLiteral("-b:v 6000k -g 50 -b:a 128k");
  return MakeTestClip(path, r);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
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
    g_clip = dir.filePath("play1080p.mp4");
    const QString error = MakeClip(g_clip);
    if (!error.isEmpty()) {
      std::fprintf(stderr, "could not make the clip: %s\n", qPrintable(error));
      return 2;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
