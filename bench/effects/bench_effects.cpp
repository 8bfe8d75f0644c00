// Speed of the frame effects on a 1920 x 1080 frame, each alone at a typical strength and all
// together, against a plain copy of the same 24-bit frame.

#include "app/core/ProgramPaths.h"
#include "effects/EffectRandom.h"
#include "effects/Effects.h"
#include "effects/FrameFilters.h"
#include "layers/FastBmp.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

// Builds the same test frame on every call, because the generator is seeded with 1. Each of the kW
// * 3 bytes in a row is its pixel column, plus the row, plus rng.Random(32), kept to the low 8
// bits. For example, byte x = 300 (pixel 100) on row 200 with a draw of 7 gives 307 & 255 = 51.
TFastBMP Picture() {
  TFastBMP b(kW, kH);
  EffectRandom rng(1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW * 3; ++x) b.Row(y)[x] = static_cast<uint8_t>((x / 3 + y + rng.Random(32)) & 255);
  return b;
}

// Baseline for the filters: a plain copy of the frame's bytes, so their times can be read against
// memory speed.
void BM_Memcpy(benchmark::State& state) {
  const TFastBMP src = Picture();
  TFastBMP dst(kW, kH);
  for (auto _ : state) {
    std::memcpy(dst.Bits(), src.Bits(), src.Size());
    benchmark::DoNotOptimize(dst.Bits());
    benchmark::ClobberMemory();
  }
  // Bytes processed is iterations times the frame size, so the report shows throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.Size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// The frame is built once outside the timed loop, and every iteration filters the previous result
// in place. Repeated filters such as Brightness therefore act on already changed pixels rather
// than the fresh picture.
void RunFilter(benchmark::State& state, const std::function<void(TFastBMP&)>& filter) {
  TFastBMP b = Picture();
  for (auto _ : state) {
    filter(b);
    benchmark::DoNotOptimize(b.Bits());
    benchmark::ClobberMemory();
  }
}

// Shared by every Noise iteration, so each call draws fresh values while the sequence stays fixed
// for one process.
EffectRandom benchRng(5);
BENCHMARK_CAPTURE(RunFilter, MirrorH, [](TFastBMP& b) { MirrorH(b); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, FlipV, [](TFastBMP& b) { FlipV(b); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, Brightness60, [](TFastBMP& b) {
  Brightness(b, 60);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, Contrast60, [](TFastBMP& b) { Contrast(b, 60); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, Saturation100, [](TFastBMP& b) {
  Saturation(b, 355);
})->Unit(benchmark::kMillisecond);
// The filters with vector kernels, on each narrower kernel level (0 is the plain code) for
// comparison with the widest one above; levels the processor lacks are skipped.
void RunAtLevel(benchmark::State& state, int level, const std::function<void(TFastBMP&)>& filter) {
  // The level in force before is put back at the end, even after a skip, so later registrations
  // run at it.
  const int saved = FrameFilterKernelLevel();
  // The setter returns the level it actually took; any other value means this processor lacks it.
  if (SetFrameFilterKernelLevel(level) != level) {
    state.SkipWithError("kernel level not supported here");
  } else {
    RunFilter(state, filter);
  }
  SetFrameFilterKernelLevel(saved);
}
// Registers name_L0, name_L1 and name_L2 for one filter, at levels 0, 1 and 2.
#define SW_LEVELS(name, call)                                                       \
  BENCHMARK_CAPTURE(RunAtLevel, name##_L0, 0, call)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(RunAtLevel, name##_L1, 1, call)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(RunAtLevel, name##_L2, 2, call)->Unit(benchmark::kMillisecond);
SW_LEVELS(MirrorH, [](TFastBMP& b) { MirrorH(b); })
SW_LEVELS(Brightness60, [](TFastBMP& b) { Brightness(b, 60); })
SW_LEVELS(Contrast60, [](TFastBMP& b) { Contrast(b, 60); })
SW_LEVELS(Saturation100, [](TFastBMP& b) { Saturation(b, 355); })
#undef SW_LEVELS
BENCHMARK_CAPTURE(RunFilter, Mosaic16, [](TFastBMP& b) { Mosaic(b, 16, 16); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, Blur3, [](TFastBMP& b) { Blur(b, 3); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, Sharpen2, [](TFastBMP& b) { Sharpen(b, 2); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, Emboss, [](TFastBMP& b) { Emboss(b); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, Noise40, [](TFastBMP& b) {
  Noise(b, 40, benchRng);
})->Unit(benchmark::kMillisecond);

// The whole per-frame application on a 32-bit frame, conversions included.
void RunApply(benchmark::State& state, const EffectSettings::Values& values, bool texture) {
  // The film texture is loaded only for the runs that pass true, and it is released again at the
  // end.
  if (texture) EffectsStartup();
  EffectSettings::FromValues(values).MakeCurrent();
  // Converted to a QImage once; ApplyEffects then rewrites the same image on every iteration.
  QImage frame = Picture().ToImage();
  for (auto _ : state) {
    ApplyEffects(frame, ShowIn::Frame);
    benchmark::DoNotOptimize(frame.bits());
  }
  // Checked after timing, so a run without the texture is reported as an error instead of a
  // misleading time.
  if (texture && !FilmTextureLoaded()) state.SkipWithError("no film texture clip in Data/");
  // Clears the current settings so the next capture starts from its own values only.
  ResetEffects();
  EffectsShutdown();
}
BENCHMARK_CAPTURE(RunApply, NothingOn, EffectSettings::Values{}, false)->Unit(benchmark::kMillisecond);
// The last of the eleven values is 0 here and no texture is loaded; OldFilm5 and Everything set it
// to 5 and pass true.
BENCHMARK_CAPTURE(RunApply, AllButOldFilm, EffectSettings::Values{1, 1, 60, 60, 100, 16, 3, 2, 1, 40, 0},
                  false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunApply, OldFilm5, EffectSettings::Values{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunApply, Everything, EffectSettings::Values{1, 1, 60, 60, 100, 16, 3, 2, 1, 40, 5}, true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// No setup of its own: each RunApply loads and releases what it needs.
BENCHMARK_MAIN();
