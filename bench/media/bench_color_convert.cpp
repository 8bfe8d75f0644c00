// The drawn bitmap's way back to YUV 4:2:0 at 720p and 1080p: our kernel (vector and plain)
// against libswscale set to the same colour details (BT.709, studio range), the fastest scaler
// flags and the ones that match our rounding.

#include "media/ColorConvert.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Owns a 4-byte-per-pixel source with stride width * 4 (1280 gives 5120) and YUV 4:2:0 destination
// planes from av_image_alloc with 64-byte alignment; copying is deleted so the destination block
// is freed only once.
struct Frame {
  int w, h;
  int srcStride;
  std::vector<uint8_t> src;
  uint8_t* dst[4] = {};
  int dstStride[4] = {};
  Frame(int width, int height) : w(width), h(height), srcStride(width * 4) {
    src.resize(static_cast<size_t>(srcStride) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = src.data() + static_cast<size_t>(y) * srcStride + 4 * x;
        p[0] = static_cast<uint8_t>(x + y);
        p[1] = static_cast<uint8_t>(x * 3);
        p[2] = static_cast<uint8_t>(y * 5 + x / 7);
        // The fourth byte is set to 0xFF.
        p[3] = 0xFF;
      }
    // A single av_image_alloc call returns one block for all planes, which is why the destructor
    // frees only dst[0].
    av_image_alloc(dst, dstStride, w, h, AV_PIX_FMT_YUV420P, 64);
  }
  ~Frame() { av_freep(&dst[0]); }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
};

// The vector case is skipped when Bgr0ToYuv420pVectorised reports false; the matrix for BT.709 is
// built once, outside the timed loop.
void Kernel(benchmark::State& state, bool vector) {
  if (vector && !media::Bgr0ToYuv420pVectorised()) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const media::YuvMatrix m = media::YuvMatrixFor(AVCOL_SPC_BT709, false);
  for (auto _ : state) {
    if (vector)
      media::Bgr0ToYuv420p(f.src.data(), f.srcStride, f.w, f.h, f.dst, f.dstStride, m);
    else
      media::Bgr0ToYuv420pScalar(f.src.data(), f.srcStride, f.w, f.h, f.dst, f.dstStride, m);
    benchmark::DoNotOptimize(f.dst[0]);
    benchmark::ClobberMemory();
  }
  // Each iteration converts one whole frame, so the items-per-second figure is frames per second.
  state.SetItemsProcessed(state.iterations());
}

void Scaler(benchmark::State& state, int flags) {
  Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // Source and destination sizes are equal, so the scaler does only the pixel format conversion.
  SwsContext* sws = sws_getContext(f.w, f.h, AV_PIX_FMT_BGR0, f.w, f.h, AV_PIX_FMT_YUV420P, flags, nullptr,
                                   nullptr, nullptr);
  if (!sws) {
    state.SkipWithError("no scaler");
    return;
  }
  const int* table = sws_getCoefficients(SWS_CS_ITU709);
  // Sets the full-range source and studio-range destination with BT.709 tables; brightness is 0,
  // and contrast and saturation are 1 << 16, which is 1.0 in 16.16 fixed point.
  sws_setColorspaceDetails(sws, table, 1, table, 0, 0, 1 << 16, 1 << 16);
  const uint8_t* src[4] = {f.src.data(), nullptr, nullptr, nullptr};
  const int srcStride[4] = {f.srcStride, 0, 0, 0};
  for (auto _ : state) {
    sws_scale(sws, src, srcStride, 0, f.h, f.dst, f.dstStride);
    benchmark::DoNotOptimize(f.dst[0]);
    benchmark::ClobberMemory();
  }
  // The context is freed only after the loop.
  sws_freeContext(sws);
  state.SetItemsProcessed(state.iterations());
}

// Runs each case at 1280 x 720 and 1920 x 1080, with range(0) as the width and range(1) as the
// height.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(Kernel, Vector, true)->Apply(Sizes);
BENCHMARK_CAPTURE(Kernel, Plain, false)->Apply(Sizes);
BENCHMARK_CAPTURE(Scaler, FastBilinear, SWS_FAST_BILINEAR)->Apply(Sizes);
BENCHMARK_CAPTURE(Scaler, Bilinear, SWS_BILINEAR)->Apply(Sizes);
// These flags add accurate rounding and full horizontal chroma input to bilinear scaling.
BENCHMARK_CAPTURE(Scaler, BilinearAccurate, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP)
    ->Apply(Sizes);

BENCHMARK_MAIN();
