#pragma once

// The arithmetic of the editors: time line, seek slider, knobs, frame display and text
// placement. Pure functions of values: no windows, no decoder, no layers.
//
// Units: times are microseconds; the editing time is counted in ticks of 1/50 s (20 000 us).
// The time line is 50 px per unit, the unit being a second or a minute (the scale); its usable
// span runs from x = 10 to x = W - 10. "Rounded" is to the nearest integer, halves to even.

#include <QPointF>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

enum class TimeScale { Minutes, Seconds };

inline constexpr int64_t kUsPerTick = 20000;
// Pixels of the margins left and right of the usable span.
inline constexpr int kTimeLineMargin = 10;

// Width of the time line for a video of durationUs at the scale (at least the two margins).
int TimeLineWidth(int64_t durationUs, TimeScale scale);
// Centre-less marker pixel kx of a key: rounded(S x keyTime / D); its marker is centred at kx + 10.
int KeyPixel(int64_t keyTimeUs, int64_t durationUs, int width);
// Play-head x from a decoder position: (S x p) div D + 10 (truncating, unlike the markers).
int PlayheadFromPosition(int64_t positionUs, int64_t durationUs, int width);
// Ticks from a decoder position: p / 1 000 000 x 50.
double TicksFromPosition(int64_t positionUs);
// Ticks from a play-head x the user set: x - 10 (seconds), (x - 10) x 60 (minutes).
double TicksFromPlayhead(int x, TimeScale scale);
// Drawing time and key time of the ticks: rounded(D / (D / 1 000 000 x 50) x ticks), which is
// rounded(ticks x 20 000) up to the floating-point error the written formula carries.
int64_t TimeFromTicks(double ticks, int64_t durationUs);
// Seek time of a pointer x on the time line: rounded((x - 10) x D / S).
int64_t SeekTimeFromX(int x, int64_t durationUs, int width);
// Key time re-quantised to its marker pixel kx: kx x 20 000 (seconds) or kx x 1 200 000 (minutes).
int64_t RequantisedKeyTime(int kx, TimeScale scale);
// The play-head x after switching the scale: rounded((x - 10) x 60) + 10 to seconds,
// rounded((x - 10) / 60) + 10 to minutes.
int PlayheadAfterScaleSwitch(int x, TimeScale newScale);
// The grip rectangle of the play-head (edges included): x - 5 .. x + 5, top - 3 .. top + 10.
QRect PlayheadGripRect(int x, int top);

// Scroll position that keeps the play-head in view: if x > P + viewWidth, P = x + 30; then if
// x < P, P = x - 30; every assignment clamped to 0..maxScroll as a scroll bar does.
int ScrollToShow(int playheadX, int scrollPos, int viewWidth, int maxScroll);
// The first ruler unit painted for scroll position P: P div 50 - 1, or 0 when P div 50 is 0.
int FirstRulerUnit(int scrollPos);

// Which key the play-head stands on and what the four key buttons show (time line painting).
struct KeySelection {
  int SelKey = -1;  // the last key (in sorted order) whose marker lies on the play-head's pixel
  bool AddEnabled = true;
  bool DelEnabled = false;
  bool PrevEnabled = false;
  bool NextEnabled = false;
  bool operator==(const KeySelection&) const = default;
};
// markerX holds kx of every key in sorted order.
KeySelection SelectKeyAtPlayhead(const std::vector<int>& markerX, int playheadX);
// The key whose marker box (kx + 2 .. kx + 18, 38 .. 54, edges included) holds (x, y), tested
// from the last key to the first; -1 when none.
int KeyMarkerAt(const std::vector<int>& markerX, int x, int y);

// Seek slider: the knob's left edge runs from 27 to 459 (433 px).
inline constexpr int kSeekKnobFirst = 27;
inline constexpr int kSeekKnobLast = 459;
inline constexpr int kSeekKnobRest = 26;  // where activation and Stop put it
// Knob left for a decoder position: (433 x p) div D + 27.
int SeekKnobFromPosition(int64_t positionUs, int64_t durationUs);
// Seek time for a knob left: (left - 27) x rounded(D / 433).
int64_t SeekTimeFromKnob(int knobLeft, int64_t durationUs);

// Value knobs (opacity, rotation): left edge 551 .. 711.
inline constexpr int kValueKnobFirst = 551;
inline constexpr int kValueKnobLast = 711;
int OpacityFromKnob(int left);     // rounded((L - 551) x 255 / 160)
int KnobFromOpacity(int opacity);  // rounded(opacity x 160 / 255) + 551
int OpacityPercent(int opacity);   // rounded(opacity x 100 / 255)
int AngleFromKnob(int left);       // rounded((L - 551) x 2.25)
int KnobFromAngle(int angle);      // rounded(angle x 160 / 360) + 551
// Rotation of a knob left and a number of turns: rounded((L - 551) x 2.25 x turns).
int64_t RotationFromKnob(int left, int turns);
// Turns shown for a layer: Rotation div RotateAngle when the angle is not 0, else 1.
int TurnsOf(int64_t rotation, int32_t rotateAngle);

// Tile gap knob: left edge 639 .. 711, value 0 .. 100.
inline constexpr int kTileKnobFirst = 639;
inline constexpr int kTileKnobLast = 711;
int TileGapFromKnob(int left);  // rounded((L - 639) x 100 / 72)
int KnobFromTileGap(int gap);   // rounded(gap x 0.72) + 639

// One knob protocol step: the knob moves to L = screenX + knobLeft - lastScreenX when
// first - 1 < L < last + 1. Returns whether it moved; lastScreenX becomes screenX either way.
bool KnobStep(int& knobLeft, int& lastScreenX, int screenX, int first, int last);

// The frame display: where a frame of frameSize lies in an area of areaSize when scaled to fit
// keeping its aspect ratio, centred.
QRect FitRect(QSize frameSize, QSize areaSize);
// A point of the area mapped back to frame pixels (floats, not clamped).
QPointF AreaToFrame(QPointF areaPoint, QSize frameSize, QSize areaSize);

// The nine placement buttons of the text editor, button 0..8 row by row from the top left:
// the position (whole percentages) that puts a text block of blockWidth x blockHeight, whose
// first line is lineHeight high, at that place in a frame, with a margin of half the font size
// at the sides.
QPointF TextPlacement(int button, QSize frame, int fontSize, int blockWidth, int blockHeight, int lineHeight);

// Rounding used throughout the editors: nearest, halves to even.
int64_t RoundEven(long double v);
int RoundEvenInt(long double v);
