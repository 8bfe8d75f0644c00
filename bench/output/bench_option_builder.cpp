// Cost of building one entry's options (the run builds them for every entry before it starts).
#include <benchmark/benchmark.h>

#include "output/OptionBuilder.h"

namespace {

TOutputSource source() {
  TOutputSource s;
  s.FullPath = QStringLiteral("/in/clip.avi");
  s.VideoKbps = QStringLiteral("1000");
  s.AudioKbps = QStringLiteral("128");
  s.Width = 640;
  s.Height = 480;
  s.FrameRateNum = 25;
  s.FrameRateDen = 1;
  s.Channels = 2;
  s.AudioCodec = QStringLiteral("mp3");
  s.VideoCodec = QStringLiteral("mpeg4");
  return s;
}

void BM_BuildOptions(benchmark::State& state) {
  TOutputChoices choices;
  choices.Folder = QStringLiteral("/out");
  ApplyFormat(choices, int(state.range(0)));
  choices.Norm = nmPAL;
  TOptionEnvironment env = TOptionEnvironment::System();
  env.FileExists = [](const QString&) { return false; };
  const TOutputSource s = source();
  for (auto _ : state) benchmark::DoNotOptimize(BuildOutputOptions(choices, s, true, {}, env));
}
BENCHMARK(BM_BuildOptions)->Arg(ofAVI)->Arg(ofMP4)->Arg(ofVCD);

// Many entries of the same name into one folder: each looks past the names before it.
void BM_BuildOptionsManyTakenNames(benchmark::State& state) {
  TOutputChoices choices;
  choices.Folder = QStringLiteral("/out");
  TOptionEnvironment env = TOptionEnvironment::System();
  env.FileExists = [](const QString&) { return false; };
  const TOutputSource s = source();
  QSet<QString> taken;
  taken.insert(QStringLiteral("/out/clip_(new).avi"));
  for (qint64 n = 1; n < state.range(0); ++n) taken.insert(QStringLiteral("/out/clip_(new_%1).avi").arg(n));
  for (auto _ : state) benchmark::DoNotOptimize(BuildOutputOptions(choices, s, true, taken, env));
}
BENCHMARK(BM_BuildOptionsManyTakenNames)->Arg(10)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
