// Picture layer: placement, opacity and mask, blend modes, size curve, tiling, rotation,
// and animated GIF frame choice.
#include "layers/Compositing.h"
#include "layers/ImageLayer.h"
#include "layers/PictureReader.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// One second in microseconds, the unit that Paint and KeyTime use.
constexpr int64_t kSec = 1000000;

// Fill takes its channels in blue, green, red order, so the arguments follow the same order.
TFastBMP Solid(int w, int h, int b, int g, int r) {
  TFastBMP bmp(w, h);
  bmp.Fill(static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r));
  return bmp;
}

QImage Frame(int w, int h, QRgb fill) {
  QImage f(w, h, QImage::Format_RGB32);
  f.fill(fill);
  return f;
}

// A picture layer from bitmaps, with its top-left at pixel (x, y) of a frame fw x fh.
std::unique_ptr<TImageLayer> PictureAt(const TFastBMP& pic, int maskGrey, double posX, double posY) {
  // The mask is a uniform grey bitmap the same size as the picture, so every pixel gets the same
  // mask weight.
  auto layer = std::make_unique<TImageLayer>(pic, QString(),
                                             Solid(pic.Width(), pic.Height(), maskGrey, maskGrey, maskGrey));
  // PosX and PosY are percentages of the frame size. On a 16 x 8 frame, 25 puts the top-left at
  // pixel (4, 2).
  layer->State.PosX = posX;
  layer->State.PosY = posY;
  return layer;
}

struct OpacityCase {
  int opacity;
  int mask;
  int expectRed;  // source red 200 over black
};

TEST(ImageLayerPaint, OpacityAndMaskSetTheMix) {
  // At full opacity and mask, red 200 over black gives 199, that is floor(255 * 200 / 256). A
  // single factor of 128 halves it to 100.
  const OpacityCase cases[] = {{255, 255, 199}, {128, 255, 100}, {255, 128, 100},
                               {255, 0, 0},     {0, 255, 0},     {200, 200, 113}};
  for (const auto& c : cases) {
    auto layer = PictureAt(Solid(4, 2, 50, 100, 200), c.mask, 25, 25);
    layer->State.Opacity = c.opacity;
    QImage f = Frame(16, 8, qRgb(0, 0, 0));
    layer->Paint(f, PaintMode::Final, 0);
    // These are the first and last pixels of the 4 x 2 block.
    EXPECT_EQ(qRed(f.pixel(4, 2)), c.expectRed) << c.opacity << "/" << c.mask;
    EXPECT_EQ(qRed(f.pixel(7, 3)), c.expectRed) << c.opacity << "/" << c.mask;
    // Everything outside the 4 x 2 block at (4, 2) stays black.
    for (QPoint p : {QPoint(3, 2), QPoint(8, 2), QPoint(4, 1), QPoint(4, 4), QPoint(15, 7)}) {
      EXPECT_EQ(f.pixel(p) & 0xFFFFFF, 0u) << p.x() << "," << p.y();
    }
    if (c.opacity > 0) {
      // DrawRect holds left, top, right and bottom, with right and bottom one past the last pixel.
      // It is checked only when the layer is visible.
      EXPECT_EQ(layer->State.DrawRect, (PixelRect{4, 2, 8, 4}));
    }
  }
}

TEST(ImageLayerPaint, EachBlendModeMixesSourceAndVideo) {
  // Source 200 over video 100 at full opacity: d + floor(255 * (mode(s, d) - d) / 256).
  const std::array<int, 9> expect = {199, 254, 45, 78, 221, 199, 100, 143, 100};
  for (int mode = 0; mode < 9; ++mode) {
    auto layer = PictureAt(Solid(2, 2, 200, 200, 200), 255, 0, 0);
    layer->State.BlendMode = mode;
    QImage f = Frame(4, 4, qRgb(100, 100, 100));
    layer->Paint(f, PaintMode::Final, 0);
    EXPECT_EQ(qGreen(f.pixel(1, 1)), expect[static_cast<std::size_t>(mode)]) << kBlendModeNames[mode];
    // Pixel (3, 3) lies outside the 2 x 2 picture, so the video there must keep its value.
    EXPECT_EQ(qGreen(f.pixel(3, 3)), 100) << kBlendModeNames[mode];
  }
}

TEST(ImageLayerPaint, NeutralLogosLeaveTheVideoAlone) {
  // "Multiply" with white and "Screen" with black change no pixel of a gradient.
  for (const auto& [mode, grey] : {std::pair{3, 255}, std::pair{4, 0}}) {
    QImage f(64, 4, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 4; ++y) f.setPixel(x, y, qRgb(x * 4, 255 - x * 4, (x * 7) & 255));
    const QImage before = f;
    auto layer = PictureAt(Solid(64, 4, grey, grey, grey), 255, 0, 0);
    layer->State.BlendMode = mode;
    layer->Paint(f, PaintMode::Final, 0);
    EXPECT_EQ(f, before) << kBlendModeNames[mode];
  }
}

struct SizeCase {
  int widthPct, heightPct;
  int expectW, expectH;
};

TEST(ImageLayerPaint, SizeCurveSquaresAboveOneHundred) {
  // Above 100 % the scale is squared: 200 % gives 2^2 * 10 = 40. Below 100 % it is linear: 50 %
  // gives 5 x 3.
  const SizeCase cases[] = {{100, 100, 10, 6}, {200, 100, 40, 6},
                            {50, 50, 5, 3},    {150, 100, 22, 6},  // 2.25 x 10 = 22.5 rounds to even
                            {1, 1, 1, 1},                          // 0.1 and 0.06 become 1
                            {0, 0, 1, 1}};
  for (const auto& c : cases) {
    auto layer = PictureAt(Solid(10, 6, 0, 0, 255), 255, 0, 0);
    layer->State.WidthPct = c.widthPct;
    layer->State.HeightPct = c.heightPct;
    QImage f = Frame(100, 50, qRgb(0, 0, 0));
    layer->Paint(f, PaintMode::Final, 0);
    EXPECT_EQ(layer->State.DrawWidth, c.expectW) << c.widthPct;
    EXPECT_EQ(layer->State.DrawHeight, c.expectH) << c.heightPct;
    // The last drawn pixel is red (254), and the column just past it stays black.
    EXPECT_EQ(qRed(f.pixel(c.expectW - 1, c.expectH - 1)), 254) << c.widthPct;
    EXPECT_EQ(qRed(f.pixel(c.expectW, 0)), 0) << c.widthPct;
  }
}

TEST(ImageLayerPaint, AutoSizeFollowsTheFrameWidth) {
  for (int fw : {320, 640}) {
    auto layer = PictureAt(Solid(10, 5, 0, 0, 255), 255, 0, 0);
    // With AutoSize, the width is SizeRatio times the frame width and the height keeps the
    // picture's 2:1 aspect. At 640 that gives 160 x 80.
    layer->State.AutoSize = 1;
    layer->State.SizeRatio = 0.25;
    layer->State.WidthPct = 300;  // ignored with AutoSize
    QImage f = Frame(fw, 200, qRgb(0, 0, 0));
    layer->Paint(f, PaintMode::Final, 0);
    EXPECT_EQ(layer->State.DrawWidth, fw / 4);
    EXPECT_EQ(layer->State.DrawHeight, fw / 8);
  }
}

// The resized picture is kept while the picture and the drawn size stay the same (an automatic
// size gives every frame of a video the same size), and absurd sizes are bounded, aspect kept.
TEST(ImageLayerPaint, TheResizedPictureIsKeptAndItsSizeBounded) {
  struct Case {
    const char* name;
    bool autoSize;
    double ratio;
    int widthPct, heightPct;
    int expectW, expectH;
  };
  // At 0.5 on a 100-wide frame the result is 50 x 25. At 400 %, 4^2 * 20 = 320, giving 320 x 160.
  const Case cases[] = {
      {"auto size 0.5", true, 0.5, 100, 100, 50, 25},
      {"size curve 400 %", false, 0, 400, 400, 320, 160},
      // 32000 x 16000 wanted: bounded to 8192 x 8192 pixels of area, 2:1 kept.
      {"auto size 320 times the frame", true, 320, 100, 100, 11585, 5792},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = PictureAt(Solid(20, 10, 0, 0, 255), 255, 0, 0);
    layer->State.AutoSize = c.autoSize ? 1 : 0;
    layer->State.SizeRatio = c.ratio;
    layer->State.WidthPct = c.widthPct;
    layer->State.HeightPct = c.heightPct;
    // Three frames 40 ms apart with unchanged inputs must share a single resize.
    for (int frame = 0; frame < 3; ++frame) {
      QImage f = Frame(100, 60, qRgb(0, 0, 0));
      layer->Paint(f, PaintMode::Final, frame * 40000);
      EXPECT_EQ(qRed(f.pixel(10, 5)), 254);
    }
    EXPECT_EQ(layer->ResizeCount(), 1);
    EXPECT_EQ(layer->State.DrawWidth, c.expectW);
    EXPECT_EQ(layer->State.DrawHeight, c.expectH);
    EXPECT_LE(int64_t{layer->State.DrawWidth} * layer->State.DrawHeight, int64_t{1} << 26);

    // A new picture is resized again, and drawn.
    layer->Picture.Fill(0, 255, 0);
    QImage g = Frame(100, 60, qRgb(0, 0, 0));
    layer->Paint(g, PaintMode::Final, 0);
    EXPECT_EQ(layer->ResizeCount(), 2);
    EXPECT_EQ(qGreen(g.pixel(10, 5)), 254);
  }
  // A frame of another width gives an automatic size another picture.
  auto layer = PictureAt(Solid(20, 10, 0, 0, 255), 255, 0, 0);
  layer->State.AutoSize = 1;
  layer->State.SizeRatio = 0.5;
  // Only the change from 100 to 200 resizes. The final width is 200 * 0.5 = 100.
  for (int fw : {100, 100, 200, 200}) {
    QImage f = Frame(fw, 60, qRgb(0, 0, 0));
    layer->Paint(f, PaintMode::Final, 0);
  }
  EXPECT_EQ(layer->ResizeCount(), 2);
  EXPECT_EQ(layer->State.DrawWidth, 100);
}

TEST(ImageLayerPaint, TileCoversTheFrameWithGaps) {
  auto layer = PictureAt(Solid(4, 4, 0, 0, 255), 255, 0, 0);
  layer->State.TileMode = 1;
  layer->State.TileGap = 2;
  QImage f = Frame(20, 10, qRgb(0, 0, 0));
  layer->Paint(f, PaintMode::Final, 0);
  // Canvas side round(sqrt(500)) = 22, centred: frame (x, y) is canvas (x + 1, y + 6).
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Each tile cell is 4 picture pixels plus a 2-pixel gap, so the pattern repeats every 6
      // pixels in both directions.
      const bool tile = (x + 1) % 6 < 4 && (y + 6) % 6 < 4;
      EXPECT_EQ(qRed(f.pixel(x, y)), tile ? 254 : 0) << x << "," << y;
    }
  }
  // A tiled layer reports the fixed rectangle {-100, -100, -10, -10}, which lies entirely above
  // and left of the frame.
  EXPECT_EQ(layer->State.DrawRect, (PixelRect{-100, -100, -10, -10}));

  // A later frame with another gap and picture must not reuse the earlier pattern.
  layer->State.TileGap = 0;
  // Fill(255, 0, 0) is blue in b, g, r order. With gap 0, every frame pixel becomes blue 254.
  layer->Picture.Fill(255, 0, 0);
  QImage h = Frame(20, 10, qRgb(0, 0, 0));
  layer->Paint(h, PaintMode::Final, 0);
  for (QPoint p : {QPoint(0, 0), QPoint(5, 4), QPoint(19, 9)}) EXPECT_EQ(h.pixel(p) & 0xFFFFFF, 0x0000FEu);
  layer->State.BlendMode = 8;  // "Difference" of blue over black is blue, through a scratch copy
  QImage k = Frame(20, 10, qRgb(0, 0, 0));
  layer->Paint(k, PaintMode::Final, 0);
  // The second paint blends over the result of the first, so the destination is already 254 blue.
  layer->Paint(k, PaintMode::Final, 0);
  EXPECT_EQ(k.pixel(3, 3) & 0xFFFFFF, 0x000001u) << "|255 - 254| over 254 blends to 1";

  // Opacity 0 is checked on the tiled path too, and the frame must stay bit-identical.
  layer->State.Opacity = 0;
  QImage g = Frame(20, 10, qRgb(0, 0, 0));
  layer->Paint(g, PaintMode::Final, 0);
  EXPECT_EQ(g, Frame(20, 10, qRgb(0, 0, 0))) << "opacity 0 draws nothing, also when tiled";
}

// A turned tile pattern in "Normal" mode is blended from the tile itself; it must give exactly
// what filling the frame-diagonal canvas and turning it gives, on every kernel level and for
// frames of odd and even sizes.
TEST(ImageLayerPaint, TurnedTilesMatchTheFilledCanvasTurned) {
  struct Case {
    int fw, fh, tw, th, gap, rotation, opacity, mask;
  };
  const Case cases[] = {
      {64, 36, 7, 5, 3, 30, 255, 255},
      {65, 37, 9, 4, 0, 145, 180, 200},
      {40, 90, 12, 12, 5, -75, 255, 90},
      {160, 90, 30, 12, 8, 200, 128, 255},
  };
  // The global kernel level is saved here and restored at the end, so later tests see the original
  // level.
  const int saved = CompositingKernelLevel();
  for (int level = 0; level <= 2; ++level) {
    // The setter returns the level it actually chose. A lower return means that level is
    // unavailable, so the loop stops.
    if (SetCompositingKernelLevel(level) != level) break;
    for (const Case& c : cases) {
      TFastBMP pic(c.tw, c.th), mask(c.tw, c.th);
      for (int y = 0; y < c.th; ++y)
        for (int x = 0; x < c.tw; ++x) {
          uint8_t* p = pic.Pixel(x, y);
          p[0] = static_cast<uint8_t>(x * 37 + y * 11);
          p[1] = static_cast<uint8_t>(x * 5 + y * 53);
          p[2] = static_cast<uint8_t>(200 - x * 7);
          uint8_t* m = mask.Pixel(x, y);
          // The mask steps down by 40 with (x + y) % 3 and is capped at 255. For mask 90 the
          // values run 130, 90, 50.
          m[0] = m[1] = m[2] = static_cast<uint8_t>(std::min(255, c.mask - (x + y) % 3 * 40 + 40));
        }
      auto layer = std::make_unique<TImageLayer>(pic, QString(), mask);
      layer->State.TileMode = 1;
      layer->State.TileGap = c.gap;
      layer->State.Rotation = c.rotation;
      layer->State.Opacity = c.opacity;
      QImage got(c.fw, c.fh, QImage::Format_RGB32);
      for (int y = 0; y < c.fh; ++y)
        for (int x = 0; x < c.fw; ++x) got.setPixel(x, y, qRgb(x * 3, y * 5, (x * y) & 0xFF));
      QImage want = got;
      layer->Paint(got, PaintMode::Final, 0);

      // The canvas side is the rounded frame diagonal. For 64 x 36 that is sqrt(5392) = 73.4,
      // which gives 73.
      const int side = static_cast<int>(std::lround(std::sqrt(double(c.fw) * c.fw + double(c.fh) * c.fh)));
      TFastBMP canvas(side, side), maskCanvas(side, side), dst(want);
      TileFill(pic, canvas, c.gap);
      TileFill(mask, maskCanvas, c.gap);
      // The reference turns by the negated rotation about the integer frame centre. For 65 x 37
      // that centre is (32, 18).
      BlendMaskModeRotated(canvas, maskCanvas, dst, c.opacity, -static_cast<double>(c.rotation), c.fw / 2,
                           c.fh / 2, true, 0);
      dst.DrawTo(want);
      // ASSERT stops the loops at the first mismatch, so one failure is reported rather than many.
      ASSERT_EQ(got, want) << "level " << level << ", " << c.fw << "x" << c.fh << " turned " << c.rotation;
    }
  }
  SetCompositingKernelLevel(saved);
}

TEST(ImageLayerPaint, RotatedPictureTurnsAboutItsCentre) {
  auto layer = PictureAt(Solid(40, 20, 0, 0, 255), 255, 100.0 / 3, 25);  // top-left (100, 50)
  layer->State.Rotation = 90;
  QImage f = Frame(300, 200, qRgb(0, 0, 0));
  layer->Paint(f, PaintMode::Final, 0);
  // The 40 x 20 picture at (100, 50) has its centre at (120, 60). Turned 90 degrees it spans 20 x
  // 40, from x 110 to 130 and y 40 to 80.
  EXPECT_EQ(layer->State.DrawRect, (PixelRect{110, 40, 130, 80}));
  EXPECT_GT(qRed(f.pixel(120, 60)), 200);  // centre
  EXPECT_GT(qRed(f.pixel(125, 44)), 200);  // inside the turned box only
  // x 136 lies within the unturned span of 100 to 140 but outside the turned span of 110 to 130.
  EXPECT_EQ(qRed(f.pixel(136, 60)), 0);    // inside the unturned box only
  EXPECT_EQ(qRed(f.pixel(120, 84)), 0);
}

TEST(ImageLayerPaint, FullTurnMatchesUnturnedAlsoAtTheFrameEdge) {
  // Partly outside the frame at the top left, so the clipped block is exercised.
  TFastBMP pic(30, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      uint8_t* p = pic.Pixel(x, y);
      p[0] = static_cast<uint8_t>(x * 8);
      p[1] = static_cast<uint8_t>(y * 12);
      p[2] = 200;
    }
  QImage plain = Frame(64, 48, qRgb(10, 20, 30));
  QImage turned = plain;
  // -12.5 % of 64 x 48 places the top-left at (-8, -6). Mask 180 makes the blend partial, so any
  // rounding difference would show.
  auto a = PictureAt(pic, 180, -12.5, -12.5);
  a->Paint(plain, PaintMode::Final, 0);
  auto b = PictureAt(pic, 180, -12.5, -12.5);
  b->State.Rotation = 360;
  b->Paint(turned, PaintMode::Final, 0);
  EXPECT_EQ(plain, turned);
  // This guards against both paths drawing nothing, which would make the equality above
  // meaningless.
  EXPECT_NE(plain, Frame(64, 48, qRgb(10, 20, 30)));
}

TEST(ImageLayerPaint, WiderThanTheFrameIsClipped) {
  // 50 % of the 20-wide frame is x = 10. The 50-pixel picture runs to x = 60, far past the frame's
  // right edge.
  auto layer = PictureAt(Solid(50, 4, 0, 0, 255), 255, 50, 0);
  QImage f = Frame(20, 8, qRgb(0, 0, 0));
  layer->Paint(f, PaintMode::Final, 0);
  EXPECT_EQ(qRed(f.pixel(19, 0)), 254);
  EXPECT_EQ(qRed(f.pixel(9, 0)), 0);
  EXPECT_EQ(layer->State.DrawRect, (PixelRect{10, 0, 60, 4}));
}

TEST(ImageLayerPaint, TimeRulesWithAndWithoutKeys) {
  auto layer = PictureAt(Solid(2, 2, 0, 0, 255), 255, 0, 0);
  QImage f = Frame(4, 4, qRgb(0, 0, 0));
  // Without keys the layer shows from time 0 on, so -1 µs draws nothing.
  layer->Paint(f, PaintMode::Final, -1);
  EXPECT_EQ(qRed(f.pixel(0, 0)), 0) << "no keys: nothing at negative times";
  layer->Paint(f, PaintMode::Final, 0);
  EXPECT_EQ(qRed(f.pixel(0, 0)), 254);

  // Once a key exists, visibility starts at the earliest key rather than at time 0.
  layer->State.KeyTime = kSec;
  layer->AddKey();
  QImage g = Frame(4, 4, qRgb(0, 0, 0));
  layer->Paint(g, PaintMode::Final, kSec / 2);
  EXPECT_EQ(qRed(g.pixel(0, 0)), 0) << "keys: nothing before the first key";
}

// Each frame index gets its own red and green values, so ShownFrame can recover the index from one
// pixel.
QRgb FrameColour(int k) {
  return qRgb(k * 20, 255 - k * 20, 100);
}

// Writes an 8 x 8 GIF whose frame k is filled with FrameColour(k), using the given per-frame
// delays.
QString WriteGif(const TestDir& dir, const QString& name, int frames, std::vector<int> delays) {
  std::vector<QRgb> colours;
  for (int k = 0; k < frames; ++k) colours.push_back(FrameColour(k));
  const QString path = dir.file(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(SolidGif(8, 8, colours, delays));
  return path;
}

// Matches pixel (0, 0) of the current picture against the first ten frame colours, using red (byte
// 2) and green (byte 1). It returns -1 when no colour matches.
int ShownFrame(const TImageLayer& layer) {
  const uint8_t* p = layer.Picture.Pixel(0, 0);
  for (int k = 0; k < 10; ++k) {
    if (p[2] == qRed(FrameColour(k)) && p[1] == qGreen(FrameColour(k))) return k;
  }
  return -1;
}

TEST(ImageLayerGif, FrameChoiceFollowsTheFirstKey) {
  TestDir dir;
  const QString path = WriteGif(dir, "ten.gif", 10, std::vector<int>(10, 10));
  struct Step {
    int64_t afterKeyUs;
    int expect;
  };
  // With looping, the frame index wraps back to 0 and keeps cycling after the last frame.
  const Step loop[] = {{0, 0}, {300000, 3}, {950000, 0}, {1200000, 2}, {1340000, 3}};
  // Without looping, frame 9 is reached at 0.9 s after the key and then held for every later time.
  const Step once[] = {{300000, 3}, {900000, 9}, {1000000, 9}, {1500000, 9}, {2600000, 9}};
  for (const bool keepLoop : {true, false}) {
    TImageLayer layer(Solid(2, 2, 0, 0, 0), path, Solid(2, 2, 255, 255, 255));
    ASSERT_EQ(layer.FrameCount, 10);
    ASSERT_EQ(layer.Animated, 1);
    ASSERT_EQ(layer.FrameDelay, 10);
    ASSERT_EQ(ShownFrame(layer), 0);
    layer.KeepLoop = keepLoop ? 1 : 0;
    // The key sits at 2 s, and each step time is added to it, so frame choice counts from the
    // first key.
    layer.State.KeyTime = 2 * kSec;
    layer.AddKey();
    for (const Step& s : keepLoop ? std::span<const Step>(loop) : std::span<const Step>(once)) {
      QImage f = Frame(16, 16, qRgb(0, 0, 0));
      layer.Paint(f, PaintMode::Final, 2 * kSec + s.afterKeyUs);
      EXPECT_EQ(ShownFrame(layer), s.expect) << keepLoop << " at " << s.afterKeyUs;
      EXPECT_EQ(layer.FrameIndex, s.expect) << keepLoop << " at " << s.afterKeyUs;
      const QRgb shown = f.pixel(9, 9);
      // A full-opacity blend over black loses one step. Frame 0 has red 0, so the expected value
      // is floored at 0.
      EXPECT_EQ(qRed(shown), std::max(0, qRed(FrameColour(s.expect)) - 1));
    }
  }
}

// Painted once after its end (a rendered frame, a seek), a non-looping animation shows its last
// frame, as it does at the end of a run that played it through.
TEST(ImageLayerGif, AfterItsEndANonLoopingAnimationShowsItsLastFrame) {
  TestDir dir;
  const QString path = WriteGif(dir, "four.gif", 4, std::vector<int>(4, 10));
  struct Case {
    std::vector<int64_t> paintedUs;  // times painted in order, the last one checked
    int expect;
  } cases[] = {
      {{1500000}, 3},                    // first painted long after the end
      {{400000}, 3},                     // just after the end
      {{100000, 5000000}, 3},            // a jump over the rest of the animation
      {{0, 100000, 200000, 300000}, 3},  // played through
      {{2000000, 100000}, 1},            // back to the middle again
  };
  for (const Case& c : cases) {
    TImageLayer layer(Solid(2, 2, 0, 0, 0), path, Solid(2, 2, 255, 255, 255));
    ASSERT_EQ(layer.FrameCount, 4);
    layer.KeepLoop = 0;
    for (const int64_t t : c.paintedUs) {
      QImage f = Frame(16, 16, qRgb(0, 0, 0));
      layer.Paint(f, PaintMode::Final, t);
    }
    EXPECT_EQ(ShownFrame(layer), c.expect) << c.paintedUs.back();
    EXPECT_EQ(layer.FrameIndex, c.expect) << c.paintedUs.back();
  }
}

TEST(ImageLayerGif, ShortDelaysAreRaisedToThree) {
  TestDir dir;
  // Delays of 0, 1 and 3 all come out as 3. A delay of 7 stays unchanged.
  for (const auto& [delay, expect] : {std::pair{0, 3}, std::pair{1, 3}, std::pair{3, 3}, std::pair{7, 7}}) {
    const QString path = WriteGif(dir, QString("d%1.gif").arg(delay), 2, {delay, delay});
    TImageLayer layer(Solid(2, 2, 0, 0, 0), path, Solid(2, 2, 0, 0, 0));
    EXPECT_EQ(layer.FrameDelay, expect) << delay;
  }
}

TEST(ImageLayerFile, PictureIsComposedOverWhiteWithItsAlphaAsMask) {
  TestDir dir;
  // The three pixels are opaque red, fully transparent black and half-transparent blue.
  QImage png(3, 1, QImage::Format_ARGB32);
  png.setPixel(0, 0, qRgba(255, 0, 0, 255));
  png.setPixel(1, 0, qRgba(0, 0, 0, 0));
  png.setPixel(2, 0, qRgba(0, 0, 255, 128));
  ASSERT_TRUE(png.save(dir.file("logo.png")));
  TImageLayer layer(Solid(1, 1, 0, 0, 0), dir.file("logo.png"), Solid(1, 1, 0, 0, 0));
  ASSERT_EQ(layer.Picture.Width(), 3);
  EXPECT_EQ(layer.Animated, 0);
  const uint8_t* p = layer.Picture.Pixel(0, 0);
  // Picture bytes are in b, g, r order, so opaque red reads as {0, 0, 255}.
  EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{0, 0, 255}));
  p = layer.Picture.Pixel(1, 0);
  // A fully transparent pixel composed over white becomes pure white.
  EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{255, 255, 255}));
  p = layer.Picture.Pixel(2, 0);
  // Half-transparent blue over white keeps blue at 255. Red and green fall to 255 - 128 = 127.
  EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{255, 127, 127}));
  // The alpha of each pixel is copied into the mask unchanged.
  EXPECT_EQ(layer.AlphaMask.Pixel(0, 0)[1], 255);
  EXPECT_EQ(layer.AlphaMask.Pixel(1, 0)[1], 0);
  EXPECT_EQ(layer.AlphaMask.Pixel(2, 0)[1], 128);

  QImage jpg(2, 2, QImage::Format_RGB32);
  jpg.fill(qRgb(10, 20, 30));
  // The picture is saved as BMP, which carries no alpha channel, so the layer must create an
  // opaque mask.
  ASSERT_TRUE(jpg.save(dir.file("plain.bmp")));
  TImageLayer opaque(Solid(1, 1, 0, 0, 0), dir.file("plain.bmp"), Solid(1, 1, 0, 0, 0));
  EXPECT_EQ(opaque.AlphaMask.Pixel(1, 1)[0], 255) << "no alpha gives an all-white mask";
}

TEST(ImageLayerFile, MissingOrBrokenFileKeepsTheGivenBitmaps) {
  TestDir dir;
  QFile junk(dir.file("junk.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("\x89PNG\r\n\x1a\n not really a picture");
  junk.close();
  // The four names are a missing file, junk bytes after a PNG signature, an empty name and a
  // directory.
  for (const QString& name : {dir.file("absent.png"), dir.file("junk.png"), QString(), dir.path()}) {
    TImageLayer layer(Solid(5, 3, 1, 2, 3), name, Solid(5, 3, 9, 9, 9));
    EXPECT_EQ(layer.Picture.Width(), 5) << name.toStdString();
    EXPECT_EQ(layer.Picture.Pixel(4, 2)[2], 3);
    EXPECT_EQ(layer.AlphaMask.Pixel(0, 0)[0], 9);
    EXPECT_EQ(layer.FileName, name);
    // LoadFrame reports failure when no picture could be read.
    EXPECT_FALSE(layer.LoadFrame(0));
  }
}

TEST(ImageLayerFile, DefaultPictureAndMaskMatch) {
  const TFastBMP pic = DefaultPicture();
  const TFastBMP mask = DefaultPictureMask();
  ASSERT_FALSE(pic.IsEmpty());
  EXPECT_EQ(pic.Width(), mask.Width());
  EXPECT_EQ(pic.Height(), mask.Height());
  // The corner pixel's mask value is 0, and the centre's is above half, so the default picture has
  // a visible shape.
  EXPECT_EQ(mask.Pixel(0, 0)[0], 0) << "the corners are transparent";
  EXPECT_GT(mask.Pixel(pic.Width() / 2, pic.Height() / 2)[0], 128);
}

}  // namespace
