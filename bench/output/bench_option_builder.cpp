// Cost of building one entry's options (the run builds them for every entry before it starts).
#include <benchmark/benchmark.h>

#include "output/OptionBuilder.h"

namespace {

OutputSource source() {
  OutputSource s;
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
  OutputChoices choices;
  choices.Folder = QStringLiteral("/out");
  ApplyFormat(choices, int(state.range(0)));
  choices.Norm = nmPAL;
  OptionEnvironment env = OptionEnvironment::System();
  env.FileExists = [](const QString&) { return false; };
  const OutputSource s = source();
  for (auto _ : state) benchmark::DoNotOptimize(BuildOutputOptions(choices, s, true, {}, env));
}
BENCHMARK(BM_BuildOptions)->Arg(ofAVI)->Arg(ofMP4)->Arg(ofVCD);

// Many entries of the same name into one folder: each looks past the names before it.
void BM_BuildOptionsManyTakenNames(benchmark::State& state) {
  OutputChoices choices;
  choices.Folder = QStringLiteral("/out");
  OptionEnvironment env = OptionEnvironment::System();
  env.FileExists = [](const QString&) { return false; };
  const OutputSource s = source();
  QSet<QString> taken;
  taken.insert(QStringLiteral("/out/clip_(new).avi"));
  for (qint64 n = 1; n < state.range(0); ++n) taken.insert(QStringLiteral("/out/clip_(new_%1).avi").arg(n));
  for (auto _ : state) benchmark::DoNotOptimize(BuildOutputOptions(choices, s, true, taken, env));
}
BENCHMARK(BM_BuildOptionsManyTakenNames)->Arg(10)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
