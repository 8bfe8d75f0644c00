// Paint cost of picture and shape layers on a 1920 x 1080 frame.
#include "layers/ImageLayer.h"
#include "layers/SignLayer.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

// Fills every pixel from the low bytes of x, y and x + y, so the frame holds a varied gradient
// rather than one colour; for example, pixel (300, 10) gets qRgb(44, 10, 54).
QImage HdFrame() {
  QImage f(1920, 1080, QImage::Format_RGB32);
  for (int y = 0; y < f.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(f.scanLine(y));
    for (int x = 0; x < f.width(); ++x) line[x] = qRgb(x & 255, y & 255, (x + y) & 255);
  }
  return f;
}

// Builds a 300 x 120 picture layer whose mask channels all hold (x + y) % 256, so the mask value
// changes across the picture; the mask pixel at (299, 119) gets 418 % 256 = 162.
std::unique_ptr<TImageLayer> Logo() {
  TFastBMP pic(300, 120), mask(300, 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 300; ++x) {
      uint8_t* p = pic.Pixel(x, y);
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y * 2);
      p[2] = 200;
      uint8_t* m = mask.Pixel(x, y);
      m[0] = m[1] = m[2] = static_cast<uint8_t>((x + y) % 256);
    }
  // The layer is placed at (40, 40) with opacity 180, so each paint blends the picture into the
  // frame using both the mask and the opacity.
  auto layer = std::make_unique<TImageLayer>(pic, QString(), mask);
  layer->State.PosX = 40;
  layer->State.PosY = 40;
  layer->State.Opacity = 180;
  return layer;
}

// The frame is built once, outside the timed loop, so each iteration after the first paints over
// the previous output; every paint gets the same time argument, 40000.
void PaintLoop(benchmark::State& st, TLayer& layer) {
  QImage frame = HdFrame();
  for (auto _ : st) {
    layer.Paint(frame, PaintMode::Final, 40000);
    // Marks the frame's pixels as used, so the paint calls are not optimised away.
    benchmark::DoNotOptimize(frame.constBits());
  }
}

void BM_PicturePlain(benchmark::State& st) {
  auto layer = Logo();
  PaintLoop(st, *layer);
}

// Same layer as the plain case with Rotation set to 30, so the difference in time is the cost of
// the turn.
void BM_PictureRotated30(benchmark::State& st) {
  auto layer = Logo();
  layer->State.Rotation = 30;
  PaintLoop(st, *layer);
}

// Tiling with a gap of 20 repeats the picture over the frame, so this paint covers far more pixels
// than a single placement.
void BM_PictureTiled(benchmark::State& st) {
  auto layer = Logo();
  layer->State.TileMode = 1;
  layer->State.TileGap = 20;
  PaintLoop(st, *layer);
}

void BM_PictureTiledRotated30(benchmark::State& st) {
  auto layer = Logo();
  layer->State.TileMode = 1;
  layer->State.TileGap = 20;
  layer->State.Rotation = 30;
  PaintLoop(st, *layer);
}

// Both shapes are painted in each iteration, so the reported time is their sum; the ellipse is
// filled and spans the two points (300, 200) and (900, 700).
void BM_ShapesEllipseAndArrow(benchmark::State& st) {
  TSignLayer ellipse(kShapeEllipse);
  ellipse.State.Points = {MakeFixedPoint(300, 200), MakeFixedPoint(900, 700)};
  ellipse.State.Fill = 1;
  ellipse.State.LineWidth = 4;
  ellipse.State.Opacity = 200;
  // A six-point polyline with an arrow of size 20, drawn with a line width of 4.
  TSignLayer arrow(kShapePolyline);
  arrow.State.Points = {MakeFixedPoint(100, 900),  MakeFixedPoint(400, 800),  MakeFixedPoint(700, 950),
                        MakeFixedPoint(1000, 700), MakeFixedPoint(1300, 900), MakeFixedPoint(1700, 600)};
  arrow.State.Arrow = 1;
  arrow.State.ArrowSize = 20;
  arrow.State.LineWidth = 4;
  QImage frame = HdFrame();
  for (auto _ : st) {
    ellipse.Paint(frame, PaintMode::Final, 40000);
    arrow.Paint(frame, PaintMode::Final, 40000);
    benchmark::DoNotOptimize(frame.constBits());
  }
}

}  // namespace

// Each benchmark runs 5 times, and only the aggregate statistics of those runs are reported.
BENCHMARK(BM_PicturePlain)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PictureRotated30)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PictureTiled)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PictureTiledRotated30)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ShapesEllipseAndArrow)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
