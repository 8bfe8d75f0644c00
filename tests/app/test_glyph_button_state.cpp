// What a picture button shows for each sequence of mouse events, and the cross-fade arithmetic.

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <vector>

#include "app/core/GlyphButtonState.h"

namespace {

using Look = GlyphButtonState::Look;

// One table row. ani is passed to SetAni before events runs, events replays a sequence of mouse
// calls on a fresh state, and expected is compared field by field with Current(). name only labels
// a failing row.
struct Case {
  const char* name;
  bool ani;
  std::function<void(GlyphButtonState&)> events;
  Look expected;
};

// Calls Tick n times and ignores what each call returns; only FadeTakesTwentySixTicksAndThenStops
// checks that return value.
void Ticks(GlyphButtonState& s, int n) {
  for (int i = 0; i < n; ++i) s.Tick();
}

// With ani off every row expects Blended false and Weight 0. With ani on, the frame stays Normal
// while Weight tracks the fade in steps of 10, capped at 255. Example from "fade out turns back
// midway": 5 ticks bring 50, two ticks after Leave bring 30, and Enter with one tick brings 40. A
// press cancels the fade, while a Leave after a release fades down from 255.
TEST(GlyphButtonState, ShowsTheFrameOfEachMouseState) {
  const std::vector<Case> cases = {
      {"at rest", false, [](GlyphButtonState&) {}, {GlyphFrame::Normal, false, 0}},
      {"enter", false, [](GlyphButtonState& s) { s.Enter(); }, {GlyphFrame::Hover, false, 0}},
      {"enter, leave",
       false,
       [](GlyphButtonState& s) { s.Enter(), s.Leave(); },
       {GlyphFrame::Normal, false, 0}},
      {"left down",
       false,
       [](GlyphButtonState& s) { s.Enter(), s.LeftDown(); },
       {GlyphFrame::Pressed, false, 0}},
      {"left up",
       false,
       [](GlyphButtonState& s) { s.Enter(), s.LeftDown(), s.LeftUp(); },
       {GlyphFrame::Hover, false, 0}},
      {"disabled",
       false,
       [](GlyphButtonState& s) { s.Enter(), s.SetEnabled(false); },
       {GlyphFrame::Disabled, false, 0}},
      {"disabled ignores presses",
       false,
       [](GlyphButtonState& s) { s.SetEnabled(false), s.LeftDown(); },
       {GlyphFrame::Disabled, false, 0}},
      {"fade starts at frame 0", true, [](GlyphButtonState& s) { s.Enter(); }, {GlyphFrame::Normal, true, 0}},
      {"fade in, one tick",
       true,
       [](GlyphButtonState& s) { s.Enter(), s.Tick(); },
       {GlyphFrame::Normal, true, 10}},
      {"fade in stops at 255",
       true,
       [](GlyphButtonState& s) { s.Enter(), Ticks(s, 40); },
       {GlyphFrame::Normal, true, 255}},
      {"fade out from 255",
       true,
       [](GlyphButtonState& s) { s.Enter(), Ticks(s, 40), s.Leave(), s.Tick(); },
       {GlyphFrame::Normal, true, 245}},
      {"fade out turns back midway",
       true,
       [](GlyphButtonState& s) { s.Enter(), Ticks(s, 5), s.Leave(), Ticks(s, 2), s.Enter(), s.Tick(); },
       {GlyphFrame::Normal, true, 40}},
      {"press stops the fade",
       true,
       [](GlyphButtonState& s) { s.Enter(), Ticks(s, 3), s.LeftDown(), Ticks(s, 5); },
       {GlyphFrame::Pressed, false, 0}},
      {"release shows frame 1",
       true,
       [](GlyphButtonState& s) { s.Enter(), s.LeftDown(), s.LeftUp(); },
       {GlyphFrame::Hover, false, 0}},
      {"leave after release fades from 255",
       true,
       [](GlyphButtonState& s) { s.Enter(), s.LeftDown(), s.LeftUp(), s.Leave(), s.Tick(); },
       {GlyphFrame::Normal, true, 245}},
      {"disabled does not fade",
       true,
       [](GlyphButtonState& s) { s.SetEnabled(false), s.Enter(), Ticks(s, 3); },
       {GlyphFrame::Disabled, false, 0}},
  };
  // Each row gets its own GlyphButtonState, so no row inherits another row's hover, press or fade.
  for (const Case& c : cases) {
    GlyphButtonState s;
    s.SetAni(c.ani);
    c.events(s);
    // The frames are compared by their integer values, and each failing expectation names the row.
    const Look got = s.Current();
    EXPECT_EQ(static_cast<int>(got.Frame), static_cast<int>(c.expected.Frame)) << c.name;
    EXPECT_EQ(got.Blended, c.expected.Blended) << c.name;
    EXPECT_EQ(got.Weight, c.expected.Weight) << c.name;
  }
}

// The 100-tick bound ends the loop if Fading never turns false. Each Tick during a fade must
// return true. 25 steps of 10 reach 250 and the 26th clamps to 255, after which Fading is false
// and Tick returns false.
TEST(GlyphButtonState, FadeTakesTwentySixTicksAndThenStops) {
  GlyphButtonState s;
  s.SetAni(true);
  s.Enter();
  int ticks = 0;
  while (s.Fading() && ticks < 100) {
    EXPECT_TRUE(s.Tick());
    ++ticks;
  }
  EXPECT_EQ(ticks, 26);  // 0, 10, ... 250, then 255
  EXPECT_EQ(s.Current().Weight, 255);
  EXPECT_FALSE(s.Tick());
}

// qRgb colours are opaque, so the premultiplied format stores them unchanged and the blend's
// inputs equal the requested channel values.
QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(c);
  return img;
}

// Each expected value is from + (to - from) * weight / 256, with C++ integer division truncating
// towards zero. Example: 200 to 0 at weight 255 gives -51000 / 256 = -199, so 200 - 199 = 1.
// Weight 255 therefore never fully reaches the target: 0 to 255 stops at 254.
TEST(GlyphFade, BlendsEveryChannelTruncatingTowardsZero) {
  struct Blend {
    int from, to, weight, expected;
  } cases[] = {
      {0, 255, 0, 0},      {0, 255, 255, 254},  // 255 * 255 / 256 = 254.0..
      {200, 0, 255, 1},                         // 200 + (-200 * 255 / 256) = 200 - 199
      {200, 0, 128, 100},  {10, 20, 10, 10},    // 10 * 10 / 256 = 0
      {100, 99, 255, 100},                      // -1 * 255 / 256 truncates to 0
      {0, 255, 128, 127},
  };
  // The last pixel (2, 1) is read so a blend that stops early would show. Red and blue must match
  // the formula, and alpha must stay 255.
  for (const Blend& c : cases) {
    const QImage a = Solid(3, 2, qRgb(c.from, c.from, c.from));
    const QImage b = Solid(3, 2, qRgb(c.to, c.to, c.to));
    const QImage out = BlendGlyphFrames(a, b, c.weight);
    ASSERT_EQ(out.size(), a.size());
    const QRgb px = out.pixel(2, 1);
    EXPECT_EQ(qRed(px), c.expected) << c.from << "->" << c.to << " w " << c.weight;
    EXPECT_EQ(qBlue(px), c.expected);
    EXPECT_EQ(qAlpha(px), 255);
  }
}

// Distinct channel values expose any blend that mixes channels. Red is 10 + 24000 / 256 = 103,
// green is 200 - 20000 / 256 = 122, and equal blues stay 90. The result takes its device pixel
// ratio from the first image, not the second.
TEST(GlyphFade, KeepsChannelsApartAndThePixelRatio) {
  QImage a = Solid(2, 2, qRgb(10, 200, 90));
  a.setDevicePixelRatio(2);
  const QImage b = Solid(2, 2, qRgb(250, 0, 90));
  const QImage out = BlendGlyphFrames(a, b, 100);
  const QRgb px = out.pixel(0, 0);
  EXPECT_EQ(qRed(px), 10 + 240 * 100 / 256);
  EXPECT_EQ(qGreen(px), 200 + (-200 * 100) / 256);
  EXPECT_EQ(qBlue(px), 90);
  EXPECT_EQ(out.devicePixelRatio(), 2);
}

}  // namespace
