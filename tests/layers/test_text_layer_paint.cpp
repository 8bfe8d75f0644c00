#include "layers/Compositing.h"
#include "layers/TextLayer.h"
#include "layers/TextRenderer.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// Text pictures differ between machines with their fonts, so these tests measure where and how
// strongly pixels change rather than comparing whole images.

namespace {

void EnsureGuiApp() {
  static int argc = 1;
  static char name[] = "test_text_layer_paint";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

QImage Frame(int w, int h, QColor bg = Qt::black) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(bg);
  return img;
}

// Box of the pixels that differ from before (any channel by more than threshold).
QRect ChangedBox(const QImage& after, const QImage& before, int threshold = 0, QRect within = QRect()) {
  if (within.isNull()) within = after.rect();
  int l = INT_MAX, t = INT_MAX, r = -1, b = -1;
  for (int y = within.top(); y <= within.bottom(); ++y) {
    for (int x = within.left(); x <= within.right(); ++x) {
      const QRgb a = after.pixel(x, y), o = before.pixel(x, y);
      const int d = std::max(
          {std::abs(qRed(a) - qRed(o)), std::abs(qGreen(a) - qGreen(o)), std::abs(qBlue(a) - qBlue(o))});
      if (d > threshold) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    }
  }
  return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

int CountChanged(const QImage& after, const QImage& before) {
  int n = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      n += (after.pixel(x, y) & 0xFFFFFF) != (before.pixel(x, y) & 0xFFFFFF);
  return n;
}

int MaxChannelDiff(const QImage& a, const QImage& b) {
  int m = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      m = std::max(
          {m, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return m;
}

struct Painted {
  QImage before, after;
  TMyTEXT_LAYER state;
  int64_t lastTime = 0;
};

Painted PaintLayer(const QStringList& lines, const std::function<void(TTextLayer&)>& setup, int w = 640,
                   int h = 360, int64_t timeUs = 0, PaintMode final = PaintMode::Final,
                   QColor bg = Qt::black) {
  TTextLayer layer(lines);
  layer.State.FontName = "Arial";
  layer.State.FontSize = 40;
  layer.State.PosX = 10;
  layer.State.PosY = 30;
  layer.State.TextColor = 0xFFFFFF;
  if (setup) setup(layer);
  Painted p;
  p.before = Frame(w, h, bg);
  p.after = p.before;
  layer.Paint(p.after, final, timeUs);
  p.state = layer.State;
  p.lastTime = layer.LastTime;
  return p;
}

class TextLayerPaint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureGuiApp(); }
};

TEST_F(TextLayerPaint, NothingIsDrawnAtZeroOpacityOrBeforeTheFirstKey) {
  struct Key {
    int64_t time;
    uint8_t opacity;
  };
  struct Case {
    const char* name;
    uint8_t opacity;
    std::vector<Key> keys;
    int64_t time;
  };
  const Case cases[] = {
      {"no keys, opacity 0", 0, {}, 0},
      {"after a last key of 0", 255, {{0, 255}, {1000000, 0}}, 5000000},
      {"interpolated down to 0", 255, {{0, 1}, {2000000, 0}}, 1900000},
      {"before the first key", 255, {{1000000, 255}, {2000000, 255}}, 500000},
  };
  for (const Case& c : cases) {
    const Painted p = PaintLayer(
        {"Hidden text"},
        [&](TTextLayer& l) {
          l.LastTime = 777;
          for (const Key& k : c.keys) {
            l.State.Opacity = k.opacity;
            l.State.KeyTime = k.time;
            l.AddKey();
          }
          l.State.Opacity = c.opacity;
        },
        640, 360, c.time);
    EXPECT_EQ(p.after, p.before) << c.name;
    EXPECT_EQ(p.lastTime, 777) << c.name << ": nothing else changes";
  }
  // The same layer with opacity left on does draw, so the cases above are not empty by accident.
  const Painted shown = PaintLayer({"Hidden text"}, nullptr, 640, 360, 1234);
  EXPECT_GT(CountChanged(shown.after, shown.before), 200);
  EXPECT_EQ(shown.lastTime, 1234);
}

TEST_F(TextLayerPaint, PlainTextSitsOnTheBaselineAndReportsItsBlock) {
  const Painted p = PaintLayer({"Hello", "World wide"}, [](TTextLayer& l) { l.State.LineSpacing = 12; });
  const double x0 = 64, y0 = 108;  // 10 % and 30 % of 640 x 360
  const TMyTEXT_LAYER& s = p.state;
  EXPECT_GT(s.LineHeight, 25);
  EXPECT_LT(s.LineHeight, 40);
  EXPECT_EQ(s.BlockHeight, 2 * s.LineHeight + 12);
  const QRect painted = ChangedBox(p.after, p.before);
  EXPECT_NEAR(painted.left(), x0, 4);
  EXPECT_NEAR(painted.top(), y0 - s.LineHeight, 2);
  EXPECT_NEAR(painted.right() + 1, x0 + s.BlockWidth, 4);
  // Second line's baseline one pitch below the first; "World wide" has no descenders.
  EXPECT_NEAR(painted.bottom() + 1, y0 + s.LineHeight + 12, 2);
  EXPECT_EQ(s.DrawRect,
            (PixelRect{64, 108 - s.LineHeight, 64 + s.BlockWidth, 108 - s.LineHeight + s.BlockHeight}));
}

TEST_F(TextLayerPaint, AnEmptyFirstLineStillHasALineHeight) {
  const Painted p = PaintLayer({"", "Second"}, [](TTextLayer& l) { l.State.LineSpacing = 10; });
  const int ascent = static_cast<int>(std::lround(GlyphCache::Obtain("Arial", 40, false, false)->Ascent()));
  EXPECT_NEAR(p.state.LineHeight, ascent, 1);
  EXPECT_EQ(p.state.BlockHeight, 2 * p.state.LineHeight + 10);
  const QRect painted = ChangedBox(p.after, p.before);
  ASSERT_FALSE(painted.isNull());
  // Only the second line shows, its baseline one pitch below the first.
  EXPECT_NEAR(painted.bottom() + 1, 108 + p.state.LineHeight + 10, 2);
}

TEST_F(TextLayerPaint, AutoSizeScalesTextWithTheFrame) {
  auto autoSized = [](TTextLayer& l) {
    l.State.AutoSize = 1;
    l.State.FontRatio = 30.0 / 640;
    l.State.SpacingRatio = 10.0 / 360;
  };
  const Painted small = PaintLayer({"Sized", "Lines"}, autoSized, 640, 360);
  const Painted large = PaintLayer({"Sized", "Lines"}, autoSized, 1920, 1080);
  const QRect a = ChangedBox(small.after, small.before, 20), b = ChangedBox(large.after, large.before, 20);
  ASSERT_FALSE(a.isNull());
  ASSERT_FALSE(b.isNull());
  EXPECT_NEAR(static_cast<double>(b.height()) / a.height(), 3.0, 0.12);
  EXPECT_NEAR(static_cast<double>(b.width()) / a.width(), 3.0, 0.12);
  EXPECT_NEAR(static_cast<double>(large.state.BlockHeight) / small.state.BlockHeight, 3.0, 0.1);
}

TEST_F(TextLayerPaint, AlignmentMovesLinesByTheirMeasuredWidths) {
  struct Case {
    const char* name;
    uint8_t left, centre, right;
  };
  for (const Case& c : {Case{"left", 1, 0, 0}, Case{"centre", 0, 1, 0}, Case{"right", 0, 0, 1}}) {
    const Painted p = PaintLayer({"WWWWWWWW", "ii"}, [&](TTextLayer& l) {
      l.State.AlignLeft = c.left;
      l.State.AlignCenter = c.centre;
      l.State.AlignRight = c.right;
    });
    const int lh = p.state.LineHeight, pitch = lh + 10;
    const QRect first = ChangedBox(p.after, p.before, 0, QRect(0, 108 - lh, 640, lh));
    const QRect second = ChangedBox(p.after, p.before, 0, QRect(0, 108 + pitch - lh, 640, lh));
    ASSERT_FALSE(second.isNull()) << c.name;
    if (c.left) {
      EXPECT_NEAR(second.left(), first.left(), 3) << c.name;
    }
    if (c.centre) {
      EXPECT_NEAR(second.center().x(), first.center().x(), 3) << c.name;
    }
    if (c.right) {
      EXPECT_NEAR(second.right(), first.right(), 3) << c.name;
    }
    if (!c.left) {
      EXPECT_GT(second.left(), first.left() + 50) << c.name;
    }
  }
}

TEST_F(TextLayerPaint, ShadowsAreDrawnAtHalfOpacity) {
  for (int opacity : {255, 200}) {
    const Painted p = PaintLayer({"I"}, [&](TTextLayer& l) {
      l.State.FontSize = 160;
      l.State.Bold = 1;
      l.State.Shadow = 1;
      l.State.ShadowOffset = 60;
      l.State.ShadowColor = 0xFFFFFF;
      l.State.TextColor = 0x0000FF;
      l.State.Opacity = static_cast<uint8_t>(opacity);
    });
    // The I's stem is about 25 px wide, so 60 px further right only the shadow shows.
    const QRectF box =
        TextRenderer(GlyphCache::Obtain("Arial", 160, true, false)).Measure("I").translated(64, 108);
    const QPoint inShadow(static_cast<int>(box.center().x()) + 60, static_cast<int>(box.center().y()) + 60);
    const QPoint inText(static_cast<int>(box.center().x()), static_cast<int>(box.center().y()));
    const int half = static_cast<int>(std::nearbyint(opacity * 0.5));
    EXPECT_NEAR(qRed(p.after.pixel(inShadow)), half, 2) << opacity;
    EXPECT_NEAR(qBlue(p.after.pixel(inText)), opacity, 2) << opacity;
    EXPECT_EQ(qRed(p.after.pixel(inText)), 0) << opacity;
  }
}

TEST_F(TextLayerPaint, RotationTurnsTheBlockAboutItsCentre) {
  const Painted flat = PaintLayer({"Turning block", "second line"}, nullptr);
  const TMyTEXT_LAYER& s = flat.state;
  const double cx = 64 + s.BlockWidth / 2.0, cy = 108 - s.LineHeight + s.BlockHeight / 2.0;

  // A full turn looks like no turn at all but reports the turned box.
  const Painted full =
      PaintLayer({"Turning block", "second line"}, [](TTextLayer& l) { l.State.Rotation = 360; });
  EXPECT_LE(MaxChannelDiff(full.after, flat.after), 2);
  const PixelRect& r = full.state.DrawRect;
  EXPECT_NEAR(r.Left, 64, 1);
  EXPECT_NEAR(r.Right - r.Left, s.BlockWidth, 2);
  EXPECT_NEAR(r.Bottom - r.Top, s.BlockHeight, 2);

  // A quarter turn: counter-clockwise, same centre, width and height exchanged.
  const Painted quarter =
      PaintLayer({"Turning block", "second line"}, [](TTextLayer& l) { l.State.Rotation = 90; });
  const QRect painted = ChangedBox(quarter.after, quarter.before);
  EXPECT_NEAR(painted.center().x(), cx, 6);
  EXPECT_NEAR(painted.center().y(), cy, 6);
  EXPECT_GT(painted.height(), painted.width());
  const PixelRect& q = quarter.state.DrawRect;
  EXPECT_NEAR(q.Right - q.Left, s.BlockHeight, 2);
  EXPECT_NEAR(q.Bottom - q.Top, s.BlockWidth, 2);
  EXPECT_NEAR((q.Left + q.Right) / 2.0, cx, 1.5);
  EXPECT_NEAR((q.Top + q.Bottom) / 2.0, cy, 1.5);
  // Counter-clockwise: the first line (top of the block) ends up on the left.
  const QRect leftHalf = ChangedBox(quarter.after, quarter.before, 0, QRect(0, 0, static_cast<int>(cx), 360));
  const QRect rightHalf = ChangedBox(quarter.after, quarter.before, 0,
                                     QRect(static_cast<int>(cx), 0, 640 - static_cast<int>(cx), 360));
  EXPECT_GT(leftHalf.height(), rightHalf.height());  // "Turning block" is longer than "second line"
}

TEST_F(TextLayerPaint, OutlinedTextWithAndWithoutFill) {
  struct Case {
    uint8_t fill;
    QRgb centre;
  };
  for (const Case& c : {Case{0, qRgb(0, 0, 0)}, Case{1, qRgb(255, 255, 0)}}) {
    const Painted p = PaintLayer({"I"}, [&](TTextLayer& l) {
      l.State.FontSize = 200;
      l.State.Bold = 1;
      l.State.Stroke = 1;
      l.State.StrokeWidth = 4;
      l.State.StrokeFill = c.fill;
      l.State.StrokeColor = 0xFFFF00;
      l.State.TextColor = 0xFF0000;
    });
    const QRectF box = TextRenderer(GlyphCache::Obtain("Arial", 200, true, false))
                           .Run("I")
                           ->Path.boundingRect()
                           .translated(64, 108);
    const QPoint centre(static_cast<int>(box.center().x()), static_cast<int>(box.center().y()));
    const QPoint edge(static_cast<int>(std::lround(box.left())), centre.y());
    EXPECT_EQ(p.after.pixel(centre) & 0xFFFFFF, c.centre & 0xFFFFFF) << int(c.fill);
    EXPECT_EQ(p.after.pixel(edge) & 0xFFFFFF, 0xFF0000u) << int(c.fill);
  }
}

TEST_F(TextLayerPaint, ArcTextLiesOnTheEllipse) {
  const double cx = 320, cy = 180, rx = 150, ry = 110;
  const Painted p = PaintLayer({"Around the ellipse we go, all the way"}, [](TTextLayer& l) {
    l.State.FontSize = 20;
    l.State.ArcText = 1;
    l.State.PosX = 50;
    l.State.PosY = 50;
    l.State.ArcRadiusX = 150;
    l.State.ArcRadiusY = 110;
  });
  int outside = 0, inside = 0, total = 0;
  bool quadrant[4] = {};
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) {
      if (qRed(p.after.pixel(x, y)) < 60) continue;
      ++total;
      const double dx = x - cx, dy = y - cy;
      const double rho = std::sqrt(dx * dx / (rx * rx) + dy * dy / (ry * ry));
      outside += rho > 1.03;
      inside += rho < 1 - 26.0 / ry;  // glyphs hang inside by at most their height
      quadrant[(dx >= 0 ? 1 : 0) + (dy >= 0 ? 2 : 0)] = true;
    }
  EXPECT_GT(total, 300);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(inside, 0);
  EXPECT_TRUE(quadrant[0] && quadrant[1] && quadrant[2] && quadrant[3]);  // spread round the whole path
  EXPECT_EQ(p.state.DrawRect, (PixelRect{170, 70, 470, 290}));

  // A second line runs on the next smaller ellipse, one pitch further in.
  const Painted two = PaintLayer({"Outer line of text here", "Inner line of text"}, [](TTextLayer& l) {
    l.State.FontSize = 20;
    l.State.ArcText = 1;
    l.State.PosX = 50;
    l.State.PosY = 50;
    l.State.ArcRadiusX = 150;
    l.State.ArcRadiusY = 110;
  });
  const int pitch = two.state.LineHeight + 10;
  int innerBand = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) {
      if (qRed(two.after.pixel(x, y)) < 60) continue;
      const double dx = x - cx, dy = y - cy;
      const double rho =
          std::sqrt(dx * dx / ((rx - pitch) * (rx - pitch)) + dy * dy / ((ry - pitch) * (ry - pitch)));
      innerBand += rho < 1.03 && rho > 0.5;
    }
  EXPECT_GT(innerBand, 200);
}

// Horizontal window, 600 px long, at x 64: elapsed pixels show as the leftmost text pixel.
int ScrolledLeftEdge(int64_t timeUs, const std::vector<int64_t>& keys = {}, int dir = 0) {
  const Painted p = PaintLayer(
      {"Scrolling"},
      [&](TTextLayer& l) {
        l.State.Scrolling = 1;
        l.State.ScrollDir = dir;
        l.State.ScrollLength = dir == 0 ? 600 : 200;
        l.State.ScrollSpeed = 50;
        for (int64_t k : keys) {
          l.State.KeyTime = k;
          l.AddKey();
        }
      },
      800, 360, timeUs);
  const QRect box = ChangedBox(p.after, p.before, 60);
  if (box.isNull()) return INT_MIN;
  return dir == 0 ? box.left() : box.top();
}

TEST_F(TextLayerPaint, ScrollingFollowsTheFrameTimeOnly) {
  // One pixel per 50 ms: 20 pixels per second, leftwards or upwards.
  const int at10 = ScrolledLeftEdge(10000000), at11 = ScrolledLeftEdge(11000000);
  ASSERT_NE(at10, INT_MIN);
  EXPECT_NEAR(at10 - at11, 20, 1);
  const int up3 = ScrolledLeftEdge(8000000, {}, 1), up4 = ScrolledLeftEdge(9000000, {}, 1);
  ASSERT_NE(up3, INT_MIN);
  EXPECT_NEAR(up3 - up4, 20, 1);
  // Time counts from the first key.
  EXPECT_EQ(ScrolledLeftEdge(12000000, {2000000}), at10);
  // At time 0 the text waits right of the window: nothing shows in output.
  EXPECT_EQ(ScrolledLeftEdge(0), INT_MIN);

  // No clock: painting the same time again, after other times, gives the same picture.
  auto paintAt = [](int64_t t) {
    return PaintLayer(
               {"Scrolling", "twice"},
               [](TTextLayer& l) {
                 l.State.Scrolling = 1;
                 l.State.ScrollLoop = 1;
                 l.State.ScrollLength = 300;
               },
               640, 360, t)
        .after;
  };
  const QImage first = paintAt(7000000);
  paintAt(3000000);
  EXPECT_EQ(paintAt(7000000), first);
}

TEST_F(TextLayerPaint, ScrollLoopFillsTheWindowWithCopies) {
  // Horizontal window of 410 px at x 64; after 10 s the text has moved 200 px in from the right.
  for (int dir : {0, 1}) {
    auto paint = [&](uint8_t loop) {
      return PaintLayer(
          {"Loop", "me"},
          [&](TTextLayer& l) {
            l.State.Scrolling = 1;
            l.State.ScrollDir = dir;
            l.State.ScrollLength = dir == 0 ? 400 : 200;
            l.State.ScrollLoop = loop;
          },
          640, 360, dir == 0 ? 14000000 : 9000000);
    };
    const Painted once = paint(0), looped = paint(1);
    const QRect a = ChangedBox(once.after, once.before), b = ChangedBox(looped.after, looped.before);
    ASSERT_FALSE(a.isNull()) << dir;
    ASSERT_FALSE(b.isNull()) << dir;
    const PixelRect& w = looped.state.DrawRect;
    if (dir == 0) {
      EXPECT_LT(a.right(), w.Right - 100) << "a single copy leaves the window's end empty";
      EXPECT_GT(b.right(), w.Right - 40) << "copies follow up to the window's end";
      EXPECT_EQ(a.left(), b.left());
    } else {
      EXPECT_LT(a.bottom(), w.Bottom - 60);
      EXPECT_GT(b.bottom(), w.Bottom - 40);
      EXPECT_EQ(a.top(), b.top());
    }
    EXPECT_GE(b.left(), w.Left);
    EXPECT_LT(b.right(), w.Right);
  }
}

TEST_F(TextLayerPaint, HorizontalWindowsHoldEveryLineWhateverTheShadowOffset) {
  for (int offset : {4, 0, -4}) {
    const Painted p = PaintLayer(
        {"First", "Second", "Third"},
        [&](TTextLayer& l) {
          l.State.Scrolling = 1;
          l.State.ScrollLength = 400;
          l.State.Shadow = 1;
          l.State.ShadowOffset = offset;
          l.State.ShadowColor = 0x808080;
        },
        640, 360, 12000000);
    const QRect painted = ChangedBox(p.after, p.before, 40);
    const PixelRect& w = p.state.DrawRect;
    const int pitch = p.state.LineHeight + 10;
    ASSERT_FALSE(painted.isNull()) << offset;
    EXPECT_GT(painted.height(), 2 * pitch) << offset << ": all three lines show";
    EXPECT_GE(painted.top(), w.Top) << offset;
    EXPECT_LT(painted.bottom(), w.Bottom) << offset;
  }
}

// Without a shadow thrown down and right, a one-line window's baseline is the window height - 5:
// round(LH x 0.38) lower than with one, inside the same window.
TEST_F(TextLayerPaint, HorizontalTextSitsOnTheWindowsBottomWithoutADownwardShadow) {
  for (const bool shadow : {false, true}) {
    auto paint = [&](int offset) {
      return PaintLayer(
          {"Scrolling"},
          [&](TTextLayer& l) {
            l.State.Scrolling = 1;
            l.State.ScrollLength = 600;
            l.State.Shadow = shadow;
            l.State.ShadowColor = 0x404040;
            l.State.ShadowOffset = offset;
          },
          800, 360, 10000000);
    };
    for (const int offset : {0, -2}) {
      SCOPED_TRACE(testing::Message() << "shadow " << shadow << " offset " << offset);
      const Painted down = paint(-offset == 0 ? 2 : -offset), level = paint(offset);
      const int LH = level.state.LineHeight;
      const int c = shadow ? std::abs(offset) : 0;
      // The text itself (not its shadow): the brightest pixels.
      const QRect a = ChangedBox(down.after, down.before, 200),
                  b = ChangedBox(level.after, level.before, 200);
      ASSERT_FALSE(a.isNull());
      ASSERT_FALSE(b.isNull());
      const PixelRect& wa = down.state.DrawRect;
      const PixelRect& wb = level.state.DrawRect;
      // F = LH + 5 with the shadow down and right, the window height - 5 otherwise, which is
      // LH + 5 + c + round(LH x 0.38).
      const int height = wb.Bottom - wb.Top;
      EXPECT_EQ(height - 5, LH + 5 + c + static_cast<int>(std::lround(LH * 0.38)));
      EXPECT_EQ((b.top() - wb.Top) - (a.top() - wa.Top), height - 5 - (LH + 5));
      EXPECT_LT(b.bottom(), wb.Bottom);
    }
  }
}

TEST_F(TextLayerPaint, ScrollWindowBorderShowsOnlyInTheEditor) {
  auto paint = [](PaintMode final) {
    return PaintLayer(
        {"Bordered"},
        [](TTextLayer& l) {
          l.State.Scrolling = 1;
          l.State.ScrollLength = 300;
        },
        640, 360, 0, final, QColor(128, 128, 128));
  };
  const Painted output = paint(PaintMode::Final), editor = paint(PaintMode::Preview);
  EXPECT_EQ(output.after, output.before);
  const QRect border = ChangedBox(editor.after, editor.before);
  const PixelRect& r = editor.state.DrawRect;
  // The border runs round the window that DrawRect reports.
  EXPECT_EQ(border, QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)));
  // Dashes: both lighter and darker pixels than the grey background along the top edge.
  int lighter = 0, darker = 0;
  for (int x = border.left() + 10; x < border.right() - 10; ++x) {
    const int v = qRed(editor.after.pixel(x, border.top()));
    lighter += v > 140;
    darker += v < 116;
  }
  EXPECT_GT(lighter, 20);
  EXPECT_GT(darker, 20);
}

// Strength of the border along the window's top row (horizontal) or left column (vertical),
// 0..1, as the mask lets it through: |pixel - grey| / |dash colour - grey|.
std::vector<double> BorderStrength(int dir, bool fades) {
  const Painted p = PaintLayer(
      {"Fading"},
      [&](TTextLayer& l) {
        l.State.Scrolling = 1;
        l.State.ScrollDir = dir;
        l.State.ScrollLength = dir == 0 ? 400 : 300;
        l.State.FadeStart = fades;
        l.State.FadeEnd = fades;
        l.State.PosY = 40;
      },
      640, 600, 0, PaintMode::Preview, QColor(128, 128, 128));
  const PixelRect& r = p.state.DrawRect;
  const QRect border(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
  std::vector<double> strength;
  const int count = dir == 0 ? border.width() : border.height();
  for (int i = 0; i < count; ++i) {
    const QPoint at =
        dir == 0 ? QPoint(border.left() + i, border.top()) : QPoint(border.left(), border.top() + i);
    const int v = qRed(p.after.pixel(at));
    strength.push_back(std::abs(v - 128) / 127.0);
  }
  return strength;
}

TEST_F(TextLayerPaint, FadesRampAcrossTheFirstAndLastQuarterOfTheWindow) {
  for (int dir : {0, 1}) {
    const std::vector<double> plain = BorderStrength(dir, false);
    const std::vector<double> faded = BorderStrength(dir, true);
    ASSERT_EQ(plain.size(), faded.size());
    const int n = static_cast<int>(faded.size()), q = static_cast<int>(std::lround(n * 0.25));
    ASSERT_GT(n, 100);
    // Without fades the border shows at full strength everywhere (dash pixels of both kinds).
    for (int i = 2; i < n - 2; ++i) EXPECT_GT(plain[i], 0.9) << dir << " " << i;
    EXPECT_LT(faded[1], 0.05) << dir;
    EXPECT_LT(faded[n - 1], 0.05) << dir;
    for (int i = 3; i < n - 3; ++i) {
      if (i > q + 1 && i < n - q - 2) {
        EXPECT_GT(faded[i], 0.9) << dir << " middle " << i;
      }
    }
    // Ramps: rising across the first quarter, falling across the last, reaching half way
    // near their middles.
    for (int i = 2; i < q - 1; ++i) EXPECT_LE(faded[i], faded[i + 1] + 0.02) << dir << " in " << i;
    for (int i = n - q; i < n - 2; ++i) EXPECT_GE(faded[i], faded[i + 1] - 0.02) << dir << " out " << i;
    EXPECT_NEAR(faded[q / 2], 0.5, 0.1) << dir;
    EXPECT_NEAR(faded[n - q / 2], 0.5, 0.1) << dir;
  }
}

TEST_F(TextLayerPaint, TilePatternCoversTheWholeFrame) {
  struct Case {
    int w, h;
    int64_t rotation;
  };
  const Case cases[] = {{640, 360, 0}, {640, 360, 45}, {360, 640, 45}, {320, 640, 0}, {500, 500, 370}};
  for (const Case& c : cases) {
    const Painted p = PaintLayer(
        {"MMMM", "WWWW"},
        [&](TTextLayer& l) {
          l.State.TileMode = 1;
          l.State.FontSize = 30;
          l.State.Rotation = c.rotation;
        },
        c.w, c.h);
    // Every 100 x 100 cell holds text.
    for (int y = 0; y + 100 <= c.h; y += 100)
      for (int x = 0; x + 100 <= c.w; x += 100)
        EXPECT_FALSE(ChangedBox(p.after, p.before, 100, QRect(x, y, 100, 100)).isNull())
            << c.w << "x" << c.h << " rot " << c.rotation << " cell " << x << "," << y;
  }
}

TEST_F(TextLayerPaint, UnturnedTilesRepeatWithTheirSizePlusGap) {
  const int gap = 17;
  const Painted p = PaintLayer({"Tile"}, [&](TTextLayer& l) {
    l.State.TileMode = 1;
    l.State.TileGap = gap;
    l.State.FontSize = 24;
  });
  const TextRenderer r(GlyphCache::Obtain("Arial", 24, false, false));
  const int D = static_cast<int>(std::nearbyint(r.Measure("Tile").width()));
  const int LH = static_cast<int>(std::nearbyint(r.Measure("Tile").height()));
  const int periodX = 6 + D + gap, periodY = LH + 10 + 6 + gap;
  int compared = 0;
  for (int y = 0; y + periodY < 360; ++y)
    for (int x = 0; x + periodX < 640; ++x) {
      ASSERT_EQ(p.after.pixel(x, y), p.after.pixel(x + periodX, y)) << x << "," << y;
      ASSERT_EQ(p.after.pixel(x, y), p.after.pixel(x, y + periodY)) << x << "," << y;
      ++compared;
    }
  EXPECT_GT(compared, 10000);
  EXPECT_GT(CountChanged(p.after, p.before), 5000);
  // Half opacity tiles: text pixels at about half strength.
  const Painted halfway = PaintLayer({"Tile"}, [&](TTextLayer& l) {
    l.State.TileMode = 1;
    l.State.FontSize = 24;
    l.State.Opacity = 128;
  });
  int brightest = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) brightest = std::max(brightest, qRed(halfway.after.pixel(x, y)));
  EXPECT_NEAR(brightest, 127, 2);
}

// A layer whose look holds still is drawn once and then blended in from a stored picture; the
// stored picture must give the very bytes the first drawing gave (the output of a run and the
// editor's display must not depend on what was drawn before) and must never outlive a change of
// the layer.
TEST_F(TextLayerPaint, RepeatedFramesLookTheSameAndFollowChanges) {
  struct Case {
    const char* name;
    std::function<void(TMyTEXT_LAYER&)> setup;
  };
  const Case cases[] = {
      {"plain turned",
       [](TMyTEXT_LAYER& s) {
         s.Rotation = 20;
         s.Shadow = 1;
       }},
      {"outlined",
       [](TMyTEXT_LAYER& s) {
         s.Stroke = 1;
         s.StrokeWidth = 3;
         s.StrokeFill = 1;
         s.Shadow = 1;
       }},
      {"arc",
       [](TMyTEXT_LAYER& s) {
         s.ArcText = 1;
         s.PosX = 50;
         s.PosY = 50;
         s.Shadow = 1;
       }},
      {"tile",
       [](TMyTEXT_LAYER& s) {
         s.TileMode = 1;
         s.Rotation = 15;
       }},
  };
  for (const Case& c : cases) {
    TTextLayer layer({"Still standing", "second line"});
    layer.State.FontSize = 28;
    layer.State.TextColor = 0xFFFFFF;
    c.setup(layer.State);
    const QImage blank = Frame(640, 360);
    // On a picture of every shade, where the blending of overlapping shadow and text rounds.
    QImage shaded(640, 360, QImage::Format_RGB32);
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 640; ++x) shaded.setPixel(x, y, qRgb(x * 255 / 639, y * 255 / 359, (x + y) % 256));
    QImage frames[4];
    for (QImage& f : frames) {
      f = shaded;
      layer.Paint(f, PaintMode::Final, 0);
    }
    EXPECT_GT(CountChanged(frames[0], shaded), 300) << c.name;
    for (int i = 1; i < 4; ++i)
      EXPECT_EQ(MaxChannelDiff(frames[i], frames[0]), 0) << c.name << " frame " << i;

    // A new colour shows at once.
    layer.State.TextColor = 0x00FF00;
    QImage recoloured = blank;
    layer.Paint(recoloured, PaintMode::Final, 0);
    int red = 0, green = 0;
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 640; ++x) {
        red += qRed(recoloured.pixel(x, y)) > 200;
        green += qGreen(recoloured.pixel(x, y)) > 200;
      }
    EXPECT_EQ(red, 0) << c.name;
    EXPECT_GT(green, 100) << c.name;

    // So does a new position (tiles fill the frame wherever the layer sits).
    if (!layer.State.TileMode) {
      layer.State.PosX += 5;  // 32 pixels
      QImage moved = blank;
      layer.Paint(moved, PaintMode::Final, 0);
      const QRect before = ChangedBox(recoloured, blank), after = ChangedBox(moved, blank);
      EXPECT_NEAR(after.left() - before.left(), 32, 1) << c.name;
    }
  }
}

// Text that moves by fractions of a pixel from frame to frame (keys, a slow drift) draws its
// picture from the glyph outlines once per sub-pixel phase (quarters of a pixel) and then only
// blends it in; a frame's pixels are the same whether its picture was kept or drawn anew.
TEST_F(TextLayerPaint, MovingTextReusesOnePicturePerSubPixelPhase) {
  struct Case {
    const char* name;
    std::function<void(TMyTEXT_LAYER&)> setup;
  };
  const Case cases[] = {
      {"plain turned", [](TMyTEXT_LAYER& s) { s.Rotation = 20; }},
      {"outlined",
       [](TMyTEXT_LAYER& s) {
         s.Stroke = 1;
         s.StrokeWidth = 2;
         s.StrokeFill = 1;
       }},
      {"arc",
       [](TMyTEXT_LAYER& s) {
         s.ArcText = 1;
         s.ArcRadiusX = 150;
         s.ArcRadiusY = 100;
         s.PosX = 40;
         s.PosY = 50;
       }},
  };
  constexpr int kW = 640, kH = 360, kFrames = 96;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines no other test draws, so that no picture is kept from before.
    TTextLayer layer({QStringLiteral("Drifting %1").arg(c.name), "second line"});
    layer.State.FontSize = 30;
    layer.State.TextColor = 0xFFFFFF;
    layer.State.Shadow = 1;
    c.setup(layer.State);
    const double startX = layer.State.PosX;
    const QImage blank = Frame(kW, kH, QColor(20, 40, 60));
    auto paintAt = [&](double dxPixels) {
      layer.State.PosX = startX + dxPixels * 100.0 / kW;
      QImage f = blank;
      layer.Paint(f, PaintMode::Final, 0);
      return f;
    };

    const QImage first = paintAt(0);  // drawn: never seen before
    const TextPictureCounts before = CountTextPictures();
    for (int i = 1; i <= kFrames; ++i) paintAt(i * 0.3);
    const TextPictureCounts after = CountTextPictures();
    const uint64_t drawn = after.Drawn - before.Drawn, reused = after.Reused - before.Reused;
    EXPECT_EQ(drawn + reused, uint64_t{kFrames});
    // Four phases, each drawn at most twice (a picture is kept once it is seen twice).
    EXPECT_LE(drawn, 8u) << drawn;
    EXPECT_GE(reused, uint64_t{kFrames} - 8);

    // The same position gives the same pixels, kept picture or not.
    EXPECT_TRUE(paintAt(0) == first);
    // Positions a fiftieth of a pixel apart over a quarter pixel fall into at most two phases.
    std::vector<QImage> distinct;
    for (int k = 0; k <= 12; ++k) {
      const QImage f = paintAt(k * 0.02);
      if (std::find(distinct.begin(), distinct.end(), f) == distinct.end()) distinct.push_back(f);
    }
    EXPECT_LE(distinct.size(), 2u);
    // A whole pixel further: the same pixels one column to the right.
    const QImage shifted = paintAt(1);
    EXPECT_TRUE(shifted.copy(1, 0, kW - 1, kH) == first.copy(0, 0, kW - 1, kH));
    EXPECT_GT(CountChanged(first, blank), 300);
  }
}

TEST_F(TextLayerPaint, HostileStatesDrawSafely) {
  struct Case {
    const char* name;
    std::function<void(TTextLayer&)> setup;
  };
  const Case cases[] = {
      {"no lines", [](TTextLayer& l) { l.Lines.clear(); }},
      {"zero font size", [](TTextLayer& l) { l.State.FontSize = 0; }},
      {"negative font size", [](TTextLayer& l) { l.State.FontSize = -30; }},
      {"huge font size", [](TTextLayer& l) { l.State.FontSize = 2000000000; }},
      {"huge scroll window",
       [](TTextLayer& l) {
         l.State.Scrolling = 1;
         l.State.ScrollLength = 1e15;
         l.State.ScrollLoop = 1;
       }},
      {"scroll speed 0",
       [](TTextLayer& l) {
         l.State.Scrolling = 1;
         l.State.ScrollSpeed = 0;
         l.State.ScrollDir = 1;
         l.State.ScrollLoop = 1;
       }},
      {"negative spacing loops",
       [](TTextLayer& l) {
         l.State.Scrolling = 1;
         l.State.ScrollDir = 1;
         l.State.ScrollLoop = 1;
         l.State.LineSpacing = -500;
       }},
      {"huge tile arc",
       [](TTextLayer& l) {
         l.State.TileMode = 1;
         l.State.ArcText = 1;
         l.State.ArcRadiusX = 10000;
         l.State.ArcRadiusY = 10000;
       }},
      {"huge tile gap",
       [](TTextLayer& l) {
         l.State.TileMode = 1;
         l.State.TileGap = 2000000000;
         l.State.Rotation = 10;
       }},
      {"arc lines past the centre",
       [](TTextLayer& l) {
         l.State.ArcText = 1;
         l.State.ArcRadiusX = 5;
         l.State.ArcRadiusY = 5;
         l.Lines = QStringList{"a", "b", "c"};
       }},
      {"position not a number", [](TTextLayer& l) { l.State.PosX = std::nan(""); }},
      {"huge line spacing",
       [](TTextLayer& l) {
         l.State.LineSpacing = 2000000000;
         l.State.ArcText = 1;
         l.Lines = QStringList{"a", "b", "c"};
       }},
      {"huge rotation", [](TTextLayer& l) { l.State.Rotation = INT64_MAX; }},
      {"stroke width extreme",
       [](TTextLayer& l) {
         l.State.Stroke = 1;
         l.State.StrokeWidth = 10000;
       }},
  };
  for (const Case& c : cases) {
    const Painted p = PaintLayer({"Odd", "state"}, c.setup, 320, 180, 5000000, PaintMode::Preview);
    EXPECT_EQ(p.after.size(), QSize(320, 180)) << c.name;
    EXPECT_EQ(p.after.format(), QImage::Format_RGB32) << c.name;
  }
  // A layer without lines measures nothing and draws nothing.
  const Painted none = PaintLayer({}, nullptr);
  EXPECT_EQ(none.after, none.before);
  EXPECT_EQ(none.state.BlockHeight, 0);

  // Frames of other pixel formats are painted and keep their format; an empty frame is left alone.
  TTextLayer layer({"Formats"});
  layer.State.FontSize = 30;
  QImage rgb888(200, 100, QImage::Format_RGB888);
  rgb888.fill(Qt::black);
  const QImage untouched = rgb888;
  layer.Paint(rgb888, PaintMode::Final, 0);
  EXPECT_EQ(rgb888.format(), QImage::Format_RGB888);
  EXPECT_NE(rgb888, untouched);
  QImage empty;
  layer.Paint(empty, PaintMode::Final, 0);
  EXPECT_TRUE(empty.isNull());
}

}  // namespace

// A full turn takes the turned path (the rotated blend of the tile read through its period)
// at angle 0, where every sample falls on a pixel centre: on frames of even size, whose centre
// lies on the same pixel both ways, it must give exactly the unturned pattern.
TEST_F(TextLayerPaint, FullTurnOfATileEqualsTheUnturnedPattern) {
  struct Case {
    int w, h, gap, opacity;
  };
  const Case cases[] = {{640, 360, 20, 128}, {360, 640, 0, 255}, {320, 240, 3, 200}};
  // Every vector width: the widest blends straight into the frame, the others through a copy.
  for (int level = 0; level <= 2; ++level)
    for (const Case& c : cases) {
      if (SetCompositingKernelLevel(level) != level) continue;
      auto setup = [&](int64_t rotation) {
        return [&c, rotation](TTextLayer& l) {
          l.State.TileMode = 1;
          l.State.TileGap = c.gap;
          l.State.Opacity = c.opacity;
          l.State.FontSize = 28;
          l.State.Shadow = 1;
          l.State.ShadowOffset = 3;
          l.State.Rotation = rotation;
        };
      };
      const Painted flat =
          PaintLayer({"Stampwise", "tiled"}, setup(0), c.w, c.h, 0, PaintMode::Final, QColor(30, 60, 90));
      const Painted turned =
          PaintLayer({"Stampwise", "tiled"}, setup(360), c.w, c.h, 0, PaintMode::Final, QColor(30, 60, 90));
      EXPECT_GT(CountChanged(flat.after, flat.before), c.w * c.h / 20) << c.w << "x" << c.h;
      EXPECT_EQ(CountChanged(turned.after, flat.after), 0)
          << c.w << "x" << c.h << " gap " << c.gap << " level " << level;
      EXPECT_EQ(turned.after.format(), QImage::Format_RGB32);
      EXPECT_EQ(turned.after.pixel(0, 0) >> 24, 0xFFu);
    }
  SetCompositingKernelLevel(2);
}
