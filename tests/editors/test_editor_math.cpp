// The editors' arithmetic: time line mapping, scrolling, key selection, knobs, the display's fit
// and the text placement buttons.

#include "editors/EditorMath.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t kSecond = 1000000;

TEST(EditorMath, TimeLineWidthIsFiftyPixelsPerUnitPlusMargins) {
  struct Case {
    int64_t durationUs;
    TimeScale scale;
    int width;
  } cases[] = {
      {10 * kSecond, TimeScale::Seconds, 520},
      {10 * kSecond, TimeScale::Minutes, 28},  // 8.33.. rounds to 8
      {600 * kSecond, TimeScale::Minutes, 520},
      {600 * kSecond, TimeScale::Seconds, 30020},
      {0, TimeScale::Seconds, 20},
      {10010000, TimeScale::Seconds, 520},  // 500.5 rounds to the even 500
      {10030000, TimeScale::Seconds, 522},  // 501.5 rounds to the even 502
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeLineWidth(c.durationUs, c.scale), c.width) << c.durationUs;
  }
}

TEST(EditorMath, TimeMappingsFollowTheRuler) {
  // 10 minutes at the minutes scale: span 500 px, 1.2 s per pixel.
  const int64_t d = 600 * kSecond;
  const int w = TimeLineWidth(d, TimeScale::Minutes);
  ASSERT_EQ(w, 520);
  // A key at 61.0 s has its marker at pixel 51 (50.83 rounded) and becomes 61.2 s when clicked.
  EXPECT_EQ(KeyPixel(61 * kSecond, d, w), 51);
  EXPECT_EQ(RequantisedKeyTime(51, TimeScale::Minutes), 61200000);
  EXPECT_EQ(RequantisedKeyTime(51, TimeScale::Seconds), 1020000);
  // The play-head truncates where the markers round: 61.0 s is at 50 + 10.
  EXPECT_EQ(PlayheadFromPosition(61 * kSecond, d, w), 60);
  EXPECT_EQ(PlayheadFromPosition(0, d, w), 10);
  EXPECT_EQ(PlayheadFromPosition(d, d, w), 510);
  EXPECT_DOUBLE_EQ(TicksFromPosition(61 * kSecond), 3050);
  EXPECT_DOUBLE_EQ(TicksFromPlayhead(61, TimeScale::Minutes), 3060);
  EXPECT_DOUBLE_EQ(TicksFromPlayhead(61, TimeScale::Seconds), 51);
  EXPECT_EQ(TimeFromTicks(51, d), 1020000);
  EXPECT_EQ(TimeFromTicks(3050, d), 61 * kSecond);
  EXPECT_EQ(TimeFromTicks(12.5, 0), 250000);  // no duration: plain ticks
  EXPECT_EQ(SeekTimeFromX(10, d, w), 0);
  EXPECT_EQ(SeekTimeFromX(510, d, w), d);
  EXPECT_EQ(SeekTimeFromX(60, d, w), 60 * kSecond);
  EXPECT_EQ(SeekTimeFromX(60, d, 20), 0);  // no span
  // Switching the scale scales the play-head's pixel by 60.
  EXPECT_EQ(PlayheadAfterScaleSwitch(11, TimeScale::Seconds), 70);
  EXPECT_EQ(PlayheadAfterScaleSwitch(70, TimeScale::Minutes), 11);
  EXPECT_EQ(PlayheadAfterScaleSwitch(100, TimeScale::Minutes), 12);  // 1.5 rounds to the even 2
  EXPECT_EQ(PlayheadGripRect(100, 3), QRect(QPoint(95, 0), QPoint(105, 13)));
}

TEST(EditorMath, ScrollingBringsThePlayheadBackIntoView) {
  struct Case {
    int x, pos, view, max, expect;
  } cases[] = {
      {500, 0, 896, 5000, 0},      // in view: nothing moves
      {1000, 0, 896, 5000, 970},   // right of the view: 30 px inside the left edge
      {100, 2000, 896, 5000, 70},  // left of the view
      {4990, 0, 896, 4100, 4100},  // the range ends first: the end of the time line shows
      {10, 500, 896, 5000, 0},     // clamped at 0
      {896, 0, 896, 5000, 0},      // exactly on the right edge is still in view
      {897, 0, 896, 5000, 867},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrollToShow(c.x, c.pos, c.view, c.max), c.expect) << c.x << " " << c.pos;
  }
  EXPECT_EQ(FirstRulerUnit(0), 0);
  EXPECT_EQ(FirstRulerUnit(49), 0);
  EXPECT_EQ(FirstRulerUnit(50), 0);
  EXPECT_EQ(FirstRulerUnit(160), 2);
}

TEST(EditorMath, TheKeyUnderThePlayheadDecidesTheButtons) {
  struct Case {
    std::vector<int> markers;
    int playhead;
    KeySelection expect;
  } cases[] = {
      {{}, 10, {-1, true, false, false, false}},
      {{5}, 15, {0, false, true, false, false}},   // one key: no navigation
      {{5}, 16, {-1, true, false, false, false}},  // one pixel off: not selected
      {{5, 9, 20}, 15, {0, false, true, false, true}},
      {{5, 9, 20}, 19, {1, false, true, true, true}},
      {{5, 9, 20}, 30, {2, false, true, true, false}},
      {{5, 5, 20}, 15, {1, false, true, true, true}},  // two on one pixel: the last one wins
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectKeyAtPlayhead(c.markers, c.playhead), c.expect) << c.playhead;
  }
}

TEST(EditorMath, KeyMarkersAreHitFromTheLastOne) {
  // Boxes: key 0 at 2..18, key 1 at 12..28, key 2 at 32..48 (x), 38..54 (y).
  const std::vector<int> markers = {0, 10, 30};
  struct Case {
    int x, y, expect;
  } cases[] = {
      {2, 38, 0},  {12, 46, 1},  {18, 54, 1}, {29, 46, -1}, {32, 46, 2},
      {48, 46, 2}, {49, 46, -1}, {1, 46, -1}, {10, 37, -1}, {10, 55, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyMarkerAt(markers, c.x, c.y), c.expect) << c.x << "," << c.y;
  }
}

TEST(EditorMath, SeekKnobSpansTheClip) {
  const int64_t d = 433 * 1000;
  EXPECT_EQ(SeekKnobFromPosition(0, d), 27);
  EXPECT_EQ(SeekKnobFromPosition(d, d), 460);
  EXPECT_EQ(SeekKnobFromPosition(1999, d), 28);
  EXPECT_EQ(SeekTimeFromKnob(27, d), 0);
  EXPECT_EQ(SeekTimeFromKnob(127, d), 100 * 1000);
  EXPECT_EQ(SeekTimeFromKnob(127, 10 * kSecond), 100 * 23095);  // D / 433 = 23094.7 rounded
}

TEST(EditorMath, ValueKnobs) {
  struct Case {
    int left, opacity, angle;
  } cases[] = {{551, 0, 0}, {711, 255, 360}, {631, 128, 180}, {552, 2, 2}, {553, 3, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(OpacityFromKnob(c.left), c.opacity) << c.left;
    EXPECT_EQ(AngleFromKnob(c.left), c.angle) << c.left;
  }
  EXPECT_EQ(KnobFromOpacity(255), 711);
  EXPECT_EQ(KnobFromOpacity(0), 551);
  EXPECT_EQ(OpacityPercent(255), 100);
  EXPECT_EQ(OpacityPercent(128), 50);
  EXPECT_EQ(KnobFromAngle(360), 711);
  EXPECT_EQ(KnobFromAngle(90), 591);
  // The rotation knob at its right end with three turns: 1080 degrees.
  EXPECT_EQ(RotationFromKnob(711, 3), 1080);
  EXPECT_EQ(RotationFromKnob(711, 1), 360);
  EXPECT_EQ(TurnsOf(1080, 360), 3);
  EXPECT_EQ(TurnsOf(1080, 0), 1);
  EXPECT_EQ(TileGapFromKnob(639), 0);
  EXPECT_EQ(TileGapFromKnob(711), 100);
  EXPECT_EQ(TileGapFromKnob(675), 50);
  EXPECT_EQ(KnobFromTileGap(100), 711);
  EXPECT_EQ(KnobFromTileGap(50), 675);
}

TEST(EditorMath, KnobStepsStayInsideTheTrack) {
  struct Case {
    int left, last, screen, expectLeft;
    bool moved;
  } cases[] = {
      {600, 100, 110, 610, true}, {705, 100, 120, 705, false},  // 725 is past 711
      {705, 100, 106, 711, true}, {555, 100, 96, 551, true},   {555, 100, 95, 555, false},
  };
  for (const Case& c : cases) {
    int left = c.left, last = c.last;
    EXPECT_EQ(KnobStep(left, last, c.screen, 551, 711), c.moved);
    EXPECT_EQ(left, c.expectLeft);
    EXPECT_EQ(last, c.screen);  // follows the pointer either way
  }
}

TEST(EditorMath, TheDisplayFitsAndMapsBack) {
  EXPECT_EQ(FitRect(QSize(1920, 1080), QSize(481, 361)), QRect(0, 45, 481, 271));
  EXPECT_EQ(FitRect(QSize(318, 240), QSize(318, 240)), QRect(0, 0, 318, 240));
  EXPECT_EQ(FitRect(QSize(2, 2), QSize(481, 361)), QRect(60, 0, 361, 361));
  EXPECT_EQ(FitRect(QSize(), QSize(481, 361)), QRect());
  const QPointF p = AreaToFrame(QPointF(240.5, 180.5), QSize(1920, 1080), QSize(481, 361));
  EXPECT_NEAR(p.x(), 960, 0.01);
  EXPECT_NEAR(p.y(), 540, 4);
  EXPECT_EQ(AreaToFrame(QPointF(5, 7), QSize(318, 240), QSize(318, 240)), QPointF(5, 7));
}

TEST(EditorMath, PlacementButtonsGiveWholePercentages) {
  // A 640 x 480 frame, size 18, a block 200 x 60 whose first line is 20 high.
  const QSize frame(640, 480);
  struct Case {
    int button;
    double x, y;
  } cases[] = {
      {0, 1, 4},    // 18/640*50 = 1.4; 18/480*100 = 3.75
      {1, 34, 4},   // (640-200)/2/640*100 = 34.375
      {2, 67, 4},   // (640-200-9)/640*100 = 67.3
      {4, 34, 48},  // ((480-60)/2+20)/480*100 = 47.9
      {8, 67, 90},  // (480-60+10)/480*100 = 89.6
  };
  for (const Case& c : cases) {
    const QPointF p = TextPlacement(c.button, frame, 18, 200, 60, 20);
    EXPECT_EQ(p, QPointF(c.x, c.y)) << c.button;
  }
}

}  // namespace
