// Time-to-state evaluation of layer keys: the four cases, rounding, per-field rules.
#include "layers/ImageLayer.h"
#include "layers/KeyEval.h"
#include "layers/SignLayer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One second in microseconds, the unit of KeyTime and of evaluation times.
constexpr int64_t kSec = 1000000;

struct LocateCase {
  const char* name;
  std::vector<int64_t> times;
  int64_t t;
  KeyCase expectCase;
  std::size_t expectK;
};

TEST(LocateKey, PicksTheCaseAndTheSegment) {
  // Exactly at a key time, the case moves on to the segment that starts there, or to AfterLast at
  // the last key. Among keys with equal times, the later index is chosen.
  const LocateCase cases[] = {
      {"no keys", {}, 0, KeyCase::NoKeys, 0},
      {"one key, before", {kSec}, kSec - 1, KeyCase::BeforeFirst, 0},
      {"one key, at", {kSec}, kSec, KeyCase::AfterLast, 0},
      {"one key, after", {kSec}, 9 * kSec, KeyCase::AfterLast, 0},
      {"before first", {kSec, 3 * kSec}, kSec / 2, KeyCase::BeforeFirst, 0},
      {"at first", {kSec, 3 * kSec}, kSec, KeyCase::Between, 0},
      {"middle", {kSec, 3 * kSec}, 2 * kSec, KeyCase::Between, 0},
      {"at last", {kSec, 3 * kSec}, 3 * kSec, KeyCase::AfterLast, 1},
      {"after last", {kSec, 3 * kSec}, 5 * kSec, KeyCase::AfterLast, 1},
      {"equal first pair skipped", {kSec, kSec, 3 * kSec}, kSec, KeyCase::Between, 1},
      {"equal last pair", {kSec, 3 * kSec, 3 * kSec}, 3 * kSec, KeyCase::AfterLast, 2},
      {"inside equal run", {0, 2 * kSec, 2 * kSec, 4 * kSec}, 3 * kSec, KeyCase::Between, 2},
      {"negative times", {-2 * kSec, 2 * kSec}, -kSec, KeyCase::Between, 0},
      {"negative before", {-2 * kSec, 2 * kSec}, -3 * kSec, KeyCase::BeforeFirst, 0},
  };
  for (const auto& c : cases) {
    const KeyPosition p = LocateKey(c.times, c.t);
    EXPECT_EQ(p.Case, c.expectCase) << c.name;
    // K is checked only where a segment or a last key is meaningful.
    if (c.expectCase == KeyCase::Between || c.expectCase == KeyCase::AfterLast) {
      EXPECT_EQ(p.K, c.expectK) << c.name;
    }
  }
}

TEST(RoundHalfEven, RoundsHalvesToEven) {
  // Halves go to the even neighbour in both signs. 1e30 clamps to INT64_MAX, and NaN gives 0.
  const std::pair<long double, int64_t> cases[] = {
      {0.5L, 0},    {1.5L, 2},    {2.5L, 2},      {127.5L, 128}, {-0.5L, 0},         {-1.5L, -2}, {-2.5L, -2},
      {2.4999L, 2}, {2.5001L, 3}, {-2.5001L, -3}, {0.0L, 0},     {1e30L, INT64_MAX}, {NAN, 0}};
  for (const auto& [v, expect] : cases) EXPECT_EQ(RoundHalfEven(v), expect) << static_cast<double>(v);
}

TEST(Lerp, FieldRoundingRules) {
  // Opacity 255 -> 0 over 2 s, 1 s in: term 127.5 rounds to 128, so 255 - 128 = 127.
  EXPECT_EQ(LerpRoundTerm(255, 0, 0, 2 * kSec, kSec), 127);
  // Rounding the whole value instead would give round(127.5) = 128.
  EXPECT_EQ(LerpRoundValue(255, 0, 0, 2 * kSec, kSec), 128);
  // Rotation 0 -> 720 over 4 s gives 180 at 1 s.
  EXPECT_EQ(LerpRoundValue(0, 720, kSec, 5 * kSec, 2 * kSec), 180);
  // Rotation term -0.5 (0 -> 1 over 2 s, at 1 s): round(0.5) = 0; term rule 0 - round(-0.5) = 0.
  EXPECT_EQ(LerpRoundValue(0, 1, 0, 2 * kSec, kSec), 0);
  EXPECT_EQ(LerpRoundValue(1, 2, 0, 2 * kSec, kSec), 2);  // round(1.5) = 2
  EXPECT_DOUBLE_EQ(LerpPlain(10, 30, kSec, 3 * kSec, 2 * kSec), 20.0);
  EXPECT_DOUBLE_EQ(LerpPlain(10, 30, kSec, 3 * kSec, kSec), 10.0);
  // Huge times do not overflow the span.
  EXPECT_EQ(LerpRoundValue(0, 100, INT64_MIN / 2, INT64_MAX / 2, 0), 50);
}

TEST(Lerp, ShapeCoordinatesPassThroughSinglePrecision) {
  // 1000 px + one 16.16 step is not representable in single precision: it snaps to 1000 px.
  const int32_t v = 1000 * 65536 + 1;
  // 1000 * 65536 + 1 = 65536001 lies above 2^24, where floats are spaced 4 apart. It therefore
  // snaps to 65536000.
  EXPECT_EQ(LerpFixed(v, v, 0, kSec, kSec / 2), 1000 * 65536);
  // Small values survive exactly; the midpoint of 0 and 10 px is 5 px.
  EXPECT_EQ(LerpFixed(3, 3, 0, kSec, 0), 3);
  EXPECT_EQ(LerpFixed(0, 10 * 65536, 0, 2 * kSec, kSec), 5 * 65536);
  EXPECT_EQ(LerpFixed(-10 * 65536, 10 * 65536, 0, 4 * kSec, kSec), -5 * 65536);
}

// Copies each key into its own unique_ptr, the key container form that EvaluateKeys takes.
std::vector<std::unique_ptr<TMyTEXT_LAYER>> TextKeys(std::initializer_list<TMyTEXT_LAYER> ks) {
  std::vector<std::unique_ptr<TMyTEXT_LAYER>> v;
  for (const auto& k : ks) v.push_back(std::make_unique<TMyTEXT_LAYER>(k));
  return v;
}

TEST(EvaluateText, KeysAtOneAndThreeSeconds) {
  TMyTEXT_LAYER a, b;
  a.KeyTime = kSec;
  a.PosX = 10;
  a.PosY = 20;
  a.Opacity = 255;
  a.Rotation = 0;
  a.RotateAngle = 10;
  a.TextColor = 0x00FF00;
  b.KeyTime = 3 * kSec;
  b.PosX = 30;
  b.PosY = 60;
  b.Opacity = 55;
  b.Rotation = 90;
  b.RotateAngle = 90;
  b.TextColor = 0x0000FF;
  const auto keys = TextKeys({a, b});

  TMyTEXT_LAYER s;
  s.TextColor = 0x123456;
  s.RotateAngle = 7;
  // Before the first key, evaluation returns false, meaning the layer is not shown at that time.
  EXPECT_FALSE(EvaluateKeys(s, keys, kSec / 2));

  ASSERT_TRUE(EvaluateKeys(s, keys, 2 * kSec));
  EXPECT_DOUBLE_EQ(s.PosX, 20);
  EXPECT_DOUBLE_EQ(s.PosY, 40);
  // Opacity at the midpoint: 255 + (55 - 255) / 2 = 155. Rotation 0 to 90 gives 45.
  EXPECT_EQ(s.Opacity, 155);
  EXPECT_EQ(s.Rotation, 45);
  EXPECT_EQ(s.RotateAngle, 7) << "last-key-only fields keep their value between keys";
  EXPECT_EQ(s.TextColor, 0x123456) << "fields that are not animated never come from keys";

  ASSERT_TRUE(EvaluateKeys(s, keys, 5 * kSec));
  EXPECT_DOUBLE_EQ(s.PosX, 30);
  EXPECT_DOUBLE_EQ(s.PosY, 60);
  EXPECT_EQ(s.Opacity, 55);
  EXPECT_EQ(s.Rotation, 90);
  EXPECT_EQ(s.RotateAngle, 90);
  EXPECT_EQ(s.TextColor, 0x123456);
}

TEST(EvaluateText, NoKeysLeavesTheStateAlone) {
  TMyTEXT_LAYER s;
  s.PosX = 12.5;
  s.Opacity = 77;
  const std::vector<std::unique_ptr<TMyTEXT_LAYER>> none;
  for (int64_t t : {-kSec, int64_t{0}, 7 * kSec}) {
    // A text layer with no keys counts as shown at every time, negative times included, and its
    // state is untouched.
    ASSERT_TRUE(EvaluateKeys(s, none, t));
    EXPECT_DOUBLE_EQ(s.PosX, 12.5);
    EXPECT_EQ(s.Opacity, 77);
  }
}

TEST(EvaluateImage, SizesRoundTheWholeValueAndOpacityTheTerm) {
  std::vector<std::unique_ptr<TMyIMAGE_LAYER>> keys;
  TMyIMAGE_LAYER a, b;
  a.KeyTime = 0;
  a.WidthPct = 100;
  a.HeightPct = 101;
  a.Opacity = 0;
  b.KeyTime = 2 * kSec;
  b.WidthPct = 101;
  b.HeightPct = 100;
  b.Opacity = 255;
  keys.push_back(std::make_unique<TMyIMAGE_LAYER>(a));
  keys.push_back(std::make_unique<TMyIMAGE_LAYER>(b));
  TMyIMAGE_LAYER s;
  ASSERT_TRUE(EvaluateKeys(s, keys, kSec));
  // Width and height both land on 100.5, and half-even rounding gives 100 for each.
  EXPECT_EQ(s.WidthPct, 100);   // round(100.5) = 100
  EXPECT_EQ(s.HeightPct, 100);  // round(100.5) = 100
  EXPECT_EQ(s.Opacity, 128);    // 0 - round(-127.5) = 128
}

TEST(EvaluateShape, PointsRotationAndLastKeyFields) {
  std::vector<std::unique_ptr<TMySign_LAYER>> keys;
  TMySign_LAYER a, b;
  a.KeyTime = 0;
  a.Points = {MakeFixedPoint(0, 0), MakeFixedPoint(10, 20)};
  a.Rotation = 0;
  a.PosX = 1;
  b.KeyTime = 4 * kSec;
  b.Points = {MakeFixedPoint(40, 0), MakeFixedPoint(10, -20)};
  b.Rotation = 2;
  b.PosX = 99;
  keys.push_back(std::make_unique<TMySign_LAYER>(a));
  keys.push_back(std::make_unique<TMySign_LAYER>(b));
  TMySign_LAYER s;
  s.PosX = 50;
  ASSERT_TRUE(EvaluateKeys(s, keys, kSec));
  ASSERT_EQ(s.Points.size(), 2u);
  // At a quarter of the span, point 0's X goes from 0 to 40 and reaches 10 px. Point 1's Y goes
  // from 20 to -20 and reaches 10 px.
  EXPECT_EQ(s.Points[0].X, 10 * 65536);
  EXPECT_EQ(s.Points[1].Y, 10 * 65536);
  EXPECT_EQ(s.Rotation, 0);  // 0 - round(-0.5) = 0
  // PosX is applied only once the last key is reached, so it keeps 50 here and becomes 99 at 4 s.
  EXPECT_DOUBLE_EQ(s.PosX, 50);
  ASSERT_TRUE(EvaluateKeys(s, keys, 3 * kSec));
  EXPECT_EQ(s.Rotation, 2);  // 0 - round(-1.5) = 2
  ASSERT_TRUE(EvaluateKeys(s, keys, 4 * kSec));
  EXPECT_DOUBLE_EQ(s.PosX, 99);
  EXPECT_EQ(s.Points[0].X, 40 * 65536);
}

TEST(LayerKeys, UnsortedKeysAreSortedBeforeEvaluation) {
  // The key at 3 s is added before the key at 1 s, so the stored key order is unsorted.
  TSignLayer layer(kShapeRectangle);
  layer.State.Points = {MakeFixedPoint(0, 0), MakeFixedPoint(10, 10)};
  layer.State.KeyTime = 3 * kSec;
  layer.State.Opacity = 0;
  layer.AddKey();
  TMySign_LAYER* late = layer.LastKey;
  layer.State.KeyTime = kSec;
  layer.State.Opacity = 200;
  layer.AddKey();
  TMySign_LAYER* early = layer.LastKey;
  EXPECT_NE(late, early);
  ASSERT_TRUE(layer.EvaluateKeys(2 * kSec));
  EXPECT_EQ(layer.Keys.front().get(), early);
  EXPECT_EQ(layer.LastKey, early) << "LastKey stays on the newest key after sorting";
  // At 2 s the opacity lies halfway between 200 at 1 s and 0 at 3 s.
  EXPECT_EQ(layer.State.Opacity, 100);
  // After sorting, the earliest key is at 1 s, so 1 µs before it the layer is hidden.
  EXPECT_FALSE(layer.EvaluateKeys(kSec - 1));
}

TEST(LayerKeys, PictureWithoutKeysWaitsForTimeZero) {
  TFastBMP pic(2, 2), mask(2, 2);
  TImageLayer layer(pic, QString(), mask);
  // Unlike a text layer, a picture layer with no keys is hidden at negative times.
  EXPECT_FALSE(layer.EvaluateKeys(-1));
  EXPECT_TRUE(layer.EvaluateKeys(0));
  layer.State.KeyTime = -kSec;
  layer.AddKey();
  EXPECT_TRUE(layer.EvaluateKeys(-1)) << "with keys, the first key decides";
}

TEST(LayerKeys, AddKeyCopiesTheWholeBlock) {
  TSignLayer layer(kShapePolyline);
  layer.State.Points = {MakeFixedPoint(1, 2), MakeFixedPoint(3, 4)};
  layer.State.LineWidth = 9;
  layer.AddKey();
  layer.State.Points[1] = MakeFixedPoint(30, 40);
  layer.State.LineWidth = 1;
  ASSERT_EQ(layer.Keys.size(), 1u);
  // Changing the layer's points after AddKey must not reach the key, so the key holds its own copy
  // of the points.
  EXPECT_EQ(layer.LastKey->Points[1].X, MakeFixedPoint(3, 4).X) << "the key owns its points";
  EXPECT_EQ(layer.LastKey->LineWidth, 9);
}

struct TurnBackCase {
  int32_t kind;
  bool turnedBack;
};

TEST(LayerKeys, TurnedPolylineAndCurveKeysHoldUnturnedPoints) {
  const TurnBackCase cases[] = {
      {kShapePolyline, true}, {kShapeCurve, true}, {kShapeRectangle, false}, {kShapeEllipse, false}};
  for (const auto& c : cases) {
    TSignLayer layer(c.kind);
    // (20, 0) relative to the first point, turned 90 degrees counter-clockwise on screen.
    layer.State.Points = {MakeFixedPoint(10, 10), MakeFixedPoint(10, -10)};
    layer.State.Rotation = 90;
    layer.AddKey();
    const FixedPoint p = layer.LastKey->Points[1];
    // Polyline and curve keys store the points turned back about the first point. The point (10,
    // -10) under 90 degrees returns to (30, 10).
    if (c.turnedBack) {
      EXPECT_EQ(p.X, MakeFixedPoint(30, 10).X) << c.kind;
      EXPECT_EQ(p.Y, MakeFixedPoint(30, 10).Y) << c.kind;
    } else {
      EXPECT_EQ(p.X, MakeFixedPoint(10, -10).X) << c.kind;
      EXPECT_EQ(p.Y, MakeFixedPoint(10, -10).Y) << c.kind;
    }
    EXPECT_EQ(layer.State.Points[1].Y, MakeFixedPoint(10, -10).Y) << "the layer's own points stay";
  }
}

}  // namespace
