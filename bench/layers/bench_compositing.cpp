// Compositing primitives at 1080p, each next to a memcpy of the bytes it concerns, measured in
// the same run. After the usual table a summary prints every primitive's median CPU time and
// its ratio to its memcpy (CPU time, so that other work on a shared machine does not count), and
// the same for the fastest repetition.
// BM_BlendMask/level runs the blend with the kernels of each width this processor supports.
#include "layers/Compositing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kFrameW = 1920, kFrameH = 1080;
constexpr int kPicW = 400, kPicH = 200;
constexpr int kCanvas = 3840;

// Seeded, so every run sees the same bytes; only the low byte of each 32-bit draw is kept.
TFastBMP Noise(int w, int h, unsigned seed) {
  TFastBMP b(w, h);
  std::mt19937 rng(seed);
  for (std::size_t i = 0; i < b.Size(); ++i) b.Bits()[i] = static_cast<uint8_t>(rng());
  return b;
}

// One value everywhere, so every pixel of the mask is the same; the blends use 200.
TFastBMP Grey(int w, int h, uint8_t v) {
  TFastBMP b(w, h);
  b.Fill(v, v, v);
  return b;
}

// Each vector starts with a different byte, so the copy really moves data.
void Memcpy(benchmark::State& state, std::size_t bytes) {
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  // The product is taken in size_t before the cast, so large sizes do not overflow int.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Each memcpy covers the bytes of one primitive's data: the picture, the frame, the 720p result or
// the canvas. main matches them up in the summary.
void BM_MemcpyPicture(benchmark::State& state) {
  Memcpy(state, TFastBMP(kPicW, kPicH).Size());
}
void BM_MemcpyFrame(benchmark::State& state) {
  Memcpy(state, TFastBMP(kFrameW, kFrameH).Size());
}
void BM_MemcpyFrame720(benchmark::State& state) {
  Memcpy(state, TFastBMP(1280, 720).Size());
}
void BM_MemcpyCanvas(benchmark::State& state) {
  Memcpy(state, TFastBMP(kCanvas, kCanvas).Size());
}

// state.range(0) is the kernel level (0 to 2 from DenseRange). The level that was current is
// restored both on skip and after the loop.
void BM_BlendMask(benchmark::State& state) {
  const TFastBMP s = Noise(kPicW, kPicH, 1), m = Grey(kPicW, kPicH, 200);
  TFastBMP d = Noise(kFrameW, kFrameH, 2);
  const int widest = CompositingKernelLevel();
  if (SetCompositingKernelLevel(static_cast<int>(state.range(0))) != state.range(0)) {
    SetCompositingKernelLevel(widest);
    state.SkipWithError("kernel width not supported here");
    return;
  }
  for (auto _ : state) {
    // The same destination is blended into on every iteration, so later passes see already blended
    // pixels.
    BlendMask(s, m, d, 230, 700, 400);
    benchmark::ClobberMemory();
  }
  SetCompositingKernelLevel(widest);
  // Indexed by the level, which DenseRange(0, 2) keeps within these three names.
  const char* names[] = {"SSE2", "AVX2", "AVX-512BW"};
  state.SetLabel(names[state.range(0)]);
}

void BM_BlendMaskMode(benchmark::State& state) {
  TFastBMP s = Noise(kPicW, kPicH, 1);
  const TFastBMP m = Grey(kPicW, kPicH, 200);
  TFastBMP d = Noise(kFrameW, kFrameH, 2);
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    BlendMaskMode(s, m, d, 230, 700, 400, mode);
    benchmark::ClobberMemory();
  }
  // The mode index 0 to 8 from DenseRange(0, 8) also picks its printed name.
  state.SetLabel(kBlendModeNames[mode]);
}

void BM_BlendMaskModeRotated(benchmark::State& state) {
  const TFastBMP s = Noise(kPicW, kPicH, 1), m = Grey(kPicW, kPicH, 200);
  TFastBMP d = Noise(kFrameW, kFrameH, 2);
  for (auto _ : state) {
    BlendMaskModeRotated(s, m, d, 230, 30, 760, 440, false, 3);
    benchmark::ClobberMemory();
  }
}

// Scales 1920 x 1080 down to 1280 x 720; the summary compares it with a copy of the 720p result.
void BM_ResizeBilinear(benchmark::State& state) {
  const TFastBMP s = Noise(kFrameW, kFrameH, 3);
  TFastBMP d(1280, 720);
  for (auto _ : state) {
    ResizeBilinear(s, d);
    benchmark::ClobberMemory();
  }
}

// Covers the 3840 x 3840 canvas with the 400 x 200 tile; it is compared with a copy of the whole
// canvas.
void BM_TileFill(benchmark::State& state) {
  const TFastBMP tile = Noise(kPicW, kPicH, 4);
  TFastBMP canvas(kCanvas, kCanvas);
  for (auto _ : state) {
    TileFill(tile, canvas, 20);
    benchmark::ClobberMemory();
  }
}

// The minimum next to the median: on a shared machine it is the steadier of the two.
void Configure(benchmark::internal::Benchmark* b) {
  // Seven repetitions, and only the aggregates are printed, in microseconds.
  b->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
  // Adds a "min" aggregate next to mean, median and stddev, taken over the seven repetition
  // values.
  b->ComputeStatistics("min",
                       [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// Keeps the median of every benchmark for the summary.
class MedianCollector : public benchmark::ConsoleReporter {
 public:
  // Keeps only the median and min aggregates, keyed as the function name plus "/args", such as
  // "BM_BlendMask/1". The stored value is CPU time in the benchmark's unit (µs). The runs are then
  // passed on, so the console table still prints.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Aggregate && (r.aggregate_name == "median" || r.aggregate_name == "min"))
        (r.aggregate_name == "min"
             ? minima
             : medians)[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
            r.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // std::map keeps the names sorted, so the summary rows come out alphabetically.
  std::map<std::string, double> medians, minima;
};

}  // namespace

BENCHMARK(BM_MemcpyPicture)->Apply(Configure);
BENCHMARK(BM_BlendMask)->DenseRange(0, 2)->Apply(Configure);
BENCHMARK(BM_BlendMaskMode)->DenseRange(0, 8)->Apply(Configure);
BENCHMARK(BM_MemcpyFrame)->Apply(Configure);
BENCHMARK(BM_BlendMaskModeRotated)->Apply(Configure);
BENCHMARK(BM_MemcpyFrame720)->Apply(Configure);
BENCHMARK(BM_ResizeBilinear)->Apply(Configure);
BENCHMARK(BM_MemcpyCanvas)->Apply(Configure);
BENCHMARK(BM_TileFill)->Apply(Configure);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Stops with 1 on any flag the library did not consume, before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianCollector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& m = reporter.medians;
  const auto& lo = reporter.minima;
  std::printf("\n%-30s %14s %10s %11s %10s  %s\n", "primitive", "median cpu us", "x memcpy", "min cpu us",
              "x memcpy", "memcpy of");
  // The picture memcpy is the default baseline; three primitives use a larger one. For example, a
  // 60 µs median against a 12 µs picture copy prints 5.00.
  for (const auto& [name, us] : m) {
    std::string base = "BM_MemcpyPicture", what = "400x200 picture";
    if (name == "BM_BlendMaskModeRotated") base = "BM_MemcpyFrame", what = "1920x1080 frame";
    if (name == "BM_ResizeBilinear") base = "BM_MemcpyFrame720", what = "1280x720 result";
    if (name == "BM_TileFill") base = "BM_MemcpyCanvas", what = "3840x3840 canvas";
    // Skips the memcpy rows themselves, and primitives whose baseline was not run, for example
    // when filtered out.
    if (name.rfind("BM_Memcpy", 0) == 0 || !m.count(base)) continue;
    // Prints 0 when either minimum is missing instead of dividing by an absent value.
    const double least = lo.count(name) && lo.count(base) ? lo.at(name) / lo.at(base) : 0.0;
    std::printf("%-30s %14.1f %10.2f %11.1f %10.2f  %s\n", name.c_str(), us, us / m.at(base),
                lo.count(name) ? lo.at(name) : 0.0, least, what.c_str());
  }
  return 0;
}
