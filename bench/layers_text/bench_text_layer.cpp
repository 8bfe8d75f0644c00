// Time to paint one text layer into a 1920x1080 frame, per mode. Targets (Release build):
// plain and outlined <= 4 ms, arc <= 6 ms, scroll <= 6 ms, tile <= 20 ms per frame; moving plain,
// outlined and arc text < 1 ms (its pictures are kept per sub-pixel phase).

#include "layers/TextLayer.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

const QStringList kThreeLines = {"Stampwise watermark", QString::fromUtf8("Ünïcode © ® ™ line two"),
                                 "third line 2026"};

// moving: the layer drifts by a quarter pixel (0.013 % of the width) every frame, to and fro over
// 100 pixels so that it stays in the frame however many frames the benchmark paints, and creeps
// on by a few millionths of a pixel per frame so that no two frames put it at the same place.
void PaintFrames(benchmark::State& st, const QStringList& lines,
                 const std::function<void(TMyTEXT_LAYER&)>& setup, bool moving = false) {
  TTextLayer layer(lines);
  TMyTEXT_LAYER& s = layer.State;
  s.FontName = "Arial";
  s.FontSize = 48;
  s.PosX = 20;
  s.PosY = 40;
  s.Shadow = 1;
  s.ShadowOffset = 3;
  setup(s);
  QImage frame(1920, 1080, QImage::Format_RGB32);
  frame.fill(QColor(30, 60, 90));
  const double startX = s.PosX;
  constexpr int kSwing = 400;  // frames from one end of the drift to the other
  int64_t t = 0;
  int64_t frameIndex = 0;
  for (auto _ : st) {
    layer.Paint(frame, PaintMode::Final, t);
    t += 40000;  // 25 frames per second
    ++frameIndex;
    if (moving) {
      const int64_t step = frameIndex % (2 * kSwing);
      s.PosX = startX + 0.013 * static_cast<double>(step < kSwing ? step : 2 * kSwing - step) +
               1e-7 * static_cast<double>(frameIndex);
    }
    benchmark::ClobberMemory();
  }
}

void BM_Plain(benchmark::State& st) {
  PaintFrames(st, kThreeLines, [](TMyTEXT_LAYER& s) { s.Rotation = 20; });
}
void BM_Outlined(benchmark::State& st) {
  PaintFrames(st, kThreeLines, [](TMyTEXT_LAYER& s) {
    s.Rotation = 20;
    s.Stroke = 1;
    s.StrokeWidth = 2;
    s.StrokeFill = 1;
  });
}
void BM_Arc(benchmark::State& st) {
  PaintFrames(st, kThreeLines, [](TMyTEXT_LAYER& s) {
    s.ArcText = 1;
    s.ArcRadiusX = 400;
    s.ArcRadiusY = 300;
    s.PosX = 50;
    s.PosY = 50;
  });
}
void BM_Scroll(benchmark::State& st) {
  PaintFrames(st, kThreeLines, [](TMyTEXT_LAYER& s) {
    s.Scrolling = 1;
    s.ScrollLength = 800 - 10 - 3;  // window 800 px wide with the shadow margin
    s.FadeStart = 1;
    s.FadeEnd = 1;
    s.ScrollLoop = 1;
  });
}
void BM_Tile(benchmark::State& st) {
  PaintFrames(st, {"Stampwise", "tiled text"}, [](TMyTEXT_LAYER& s) {
    s.TileMode = 1;
    s.TileGap = 20;
    s.Rotation = 30;
    s.Opacity = 128;
  });
}
void BM_TileUnturned(benchmark::State& st) {
  PaintFrames(st, {"Stampwise", "tiled text"}, [](TMyTEXT_LAYER& s) {
    s.TileMode = 1;
    s.TileGap = 20;
    s.Opacity = 128;
  });
}

void BM_PlainMoving(benchmark::State& st) {
  PaintFrames(
      st, kThreeLines, [](TMyTEXT_LAYER& s) { s.Rotation = 20; }, true);
}
void BM_OutlinedMoving(benchmark::State& st) {
  PaintFrames(
      st, kThreeLines,
      [](TMyTEXT_LAYER& s) {
        s.Rotation = 20;
        s.Stroke = 1;
        s.StrokeWidth = 2;
        s.StrokeFill = 1;
      },
      true);
}
void BM_ArcMoving(benchmark::State& st) {
  PaintFrames(
      st, kThreeLines,
      [](TMyTEXT_LAYER& s) {
        s.ArcText = 1;
        s.ArcRadiusX = 400;
        s.ArcRadiusY = 300;
        s.PosX = 30;
        s.PosY = 50;
      },
      true);
}

BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Outlined)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Arc)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Scroll)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Tile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TileUnturned)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PlainMoving)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_OutlinedMoving)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ArcMoving)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
