/*
 * Turns the editors' time-line, slider, knob, frame-fit and placement formulas into integer pixels
 * and microseconds. Every result is rounded with RoundEven or RoundEvenInt, so the presenter, the
 * painting and the tests share one rounding rule.
 */
#include "editors/EditorMath.h"

#include "layers/KeyEval.h"

#include <algorithm>
#include <cmath>
#include <limits>

int64_t RoundEven(long double v) {
  return RoundHalfEven(v);
}

// Results beyond the int range saturate instead of wrapping; the lower bound stops one above
// INT_MIN.
int RoundEvenInt(long double v) {
  return static_cast<int>(std::clamp<int64_t>(RoundHalfEven(v), std::numeric_limits<int>::min() + 1,
                                              std::numeric_limits<int>::max()));
}

// For a 90 s video, Seconds gives 90 x 50 = 4500 px plus 20 px of margins, so 4520. Minutes gives
// 1.5 x 50 = 75 + 20 = 95.
int TimeLineWidth(int64_t durationUs, TimeScale scale) {
  const long double units =
      scale == TimeScale::Seconds ? durationUs / 1000000.0L : durationUs / 1000000.0L / 60;
  // A widget cannot be wider than 16 777 215 px; far longer videos simply end there.
  return std::min(RoundEvenInt(units * 50) + 2 * kTimeLineMargin, 16777000);
}

// A zero duration would divide by zero, so every key sits at 0. With W = 4520 the span is 4500,
// and a key at 30 s of 90 s lands at 4500 x 30 / 90 = 1500.
int KeyPixel(int64_t keyTimeUs, int64_t durationUs, int width) {
  if (durationUs == 0) return 0;
  const long double span = width - 2 * kTimeLineMargin;
  return RoundEvenInt(span * keyTimeUs / durationUs);
}

// The int64 product truncates, so the play-head can sit one pixel left of a marker drawn at the
// same time.
int PlayheadFromPosition(int64_t positionUs, int64_t durationUs, int width) {
  if (durationUs == 0) return kTimeLineMargin;
  const int64_t span = width - 2 * kTimeLineMargin;
  return static_cast<int>(span * positionUs / durationUs) + kTimeLineMargin;
}

double TicksFromPosition(int64_t positionUs) {
  return static_cast<double>(positionUs / 1000000.0L * 50);
}

// At the seconds scale one pixel is one tick (50 px and 50 ticks per second). At minutes one pixel
// is 60 ticks, which is 1.2 s.
double TicksFromPlayhead(int x, TimeScale scale) {
  const double ticks = x - kTimeLineMargin;
  return scale == TimeScale::Seconds ? ticks : ticks * 60;
}

// The general formula divides by the duration, so a zero duration falls back to ticks x 20 000
// directly.
int64_t TimeFromTicks(double ticks, int64_t durationUs) {
  if (durationUs == 0) return RoundEven(static_cast<long double>(ticks) * kUsPerTick);
  const long double d = durationUs;
  return RoundEven(d / (d / 1000000 * 50) * ticks);
}

// A time line no wider than its margins has no span to divide by, so it seeks to 0.
int64_t SeekTimeFromX(int x, int64_t durationUs, int width) {
  const int span = width - 2 * kTimeLineMargin;
  if (span <= 0) return 0;
  return RoundEven(static_cast<long double>(x - kTimeLineMargin) * durationUs / span);
}

int64_t RequantisedKeyTime(int kx, TimeScale scale) {
  return static_cast<int64_t>(kx) * (scale == TimeScale::Seconds ? kUsPerTick : 60 * kUsPerTick);
}

// Switching from minutes to seconds moves x = 40 (offset 30) to 30 x 60 + 10 = 1810, which keeps
// the same time under the play-head.
int PlayheadAfterScaleSwitch(int x, TimeScale newScale) {
  const long double off = x - kTimeLineMargin;
  return RoundEvenInt(newScale == TimeScale::Seconds ? off * 60 : off / 60) + kTimeLineMargin;
}

QRect PlayheadGripRect(int x, int top) {
  return QRect(QPoint(x - 5, top - 3), QPoint(x + 5, top + 10));
}

// The two tests run in order, so a forward jump usually ends with the play-head 30 px inside the
// left edge. Playhead 1000, scroll 0, view 500: P becomes 1030, then 1000 < 1030 gives P = 970. If
// maxScroll clamps 1030 to 800, the second test fails and P stays 800.
int ScrollToShow(int playheadX, int scrollPos, int viewWidth, int maxScroll) {
  auto clamp = [maxScroll](int p) { return std::clamp(p, 0, std::max(0, maxScroll)); };
  int p = scrollPos;
  if (playheadX > p + viewWidth) p = clamp(playheadX + 30);
  if (playheadX < p) p = clamp(playheadX - 30);
  return p;
}

// P = 120 gives unit 2 and starts painting at unit 1.
int FirstRulerUnit(int scrollPos) {
  const int u = scrollPos / 50;
  return u == 0 ? 0 : u - 1;
}

// The loop does not stop at the first hit, so among keys sharing the play-head's pixel the last
// one is selected.
KeySelection SelectKeyAtPlayhead(const std::vector<int>& markerX, int playheadX) {
  KeySelection s;
  const int n = static_cast<int>(markerX.size());
  for (int i = 0; i < n; ++i) {
    if (markerX[static_cast<std::size_t>(i)] + kTimeLineMargin != playheadX) continue;
    s.SelKey = i;
    s.AddEnabled = false;
    s.DelEnabled = true;
    s.NextEnabled = n > 1 && i < n - 1;
    s.PrevEnabled = n > 1 && i > 0;
  }
  return s;
}

// Scanning backwards means the later key in the list wins where marker boxes overlap.
int KeyMarkerAt(const std::vector<int>& markerX, int x, int y) {
  if (y < 38 || y > 54) return -1;
  for (int i = static_cast<int>(markerX.size()) - 1; i >= 0; --i) {
    const int kx = markerX[static_cast<std::size_t>(i)];
    if (x >= kx + 2 && x <= kx + 18) return i;
  }
  return -1;
}

int SeekKnobFromPosition(int64_t positionUs, int64_t durationUs) {
  if (durationUs == 0) return kSeekKnobFirst;
  return static_cast<int>(433 * positionUs / durationUs) + kSeekKnobFirst;
}

// The per-pixel duration is rounded before the multiply. For D = 90 s it is 207 852 us, so knob
// 127 seeks to 100 x 207 852 = 20 785 200 us.
int64_t SeekTimeFromKnob(int knobLeft, int64_t durationUs) {
  return static_cast<int64_t>(knobLeft - kSeekKnobFirst) * RoundEven(durationUs / 433.0L);
}

// 1.59375 is 255 / 160, so the knob's 160 px cover opacities 0..255. Knob 631 gives 127.5, which
// rounds to the even 128.
int OpacityFromKnob(int left) {
  return RoundEvenInt((left - kValueKnobFirst) * 1.59375L);
}

int KnobFromOpacity(int opacity) {
  return RoundEvenInt(opacity * 160.0L / 255) + kValueKnobFirst;
}

int OpacityPercent(int opacity) {
  return RoundEvenInt(opacity * 100.0L / 255);
}

// 2.25 is 360 / 160, so the knob spans 0..360 degrees.
int AngleFromKnob(int left) {
  return RoundEvenInt((left - kValueKnobFirst) * 2.25L);
}

int KnobFromAngle(int angle) {
  return RoundEvenInt(angle * 160.0L / 360) + kValueKnobFirst;
}

int64_t RotationFromKnob(int left, int turns) {
  return RoundEven((left - kValueKnobFirst) * 2.25L * turns);
}

// Division truncates toward zero: rotation 720 with angle 180 gives 4 turns, and 700 with 180
// gives 3.
int TurnsOf(int64_t rotation, int32_t rotateAngle) {
  if (rotateAngle == 0) return 1;
  return static_cast<int>(std::clamp<int64_t>(rotation / rotateAngle, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

// The 72 px of the tile knob cover gaps 0..100.
int TileGapFromKnob(int left) {
  return RoundEvenInt((left - kTileKnobFirst) * 100.0L / 72);
}

int KnobFromTileGap(int gap) {
  return RoundEvenInt(gap * 0.72L) + kTileKnobFirst;
}

// The knob moves by the pointer's change since the last step, not to its absolute place. A step
// past either end is dropped but still updates lastScreenX, so moving back moves the knob at once.
bool KnobStep(int& knobLeft, int& lastScreenX, int screenX, int first, int last) {
  const int l = screenX + knobLeft - lastScreenX;
  lastScreenX = screenX;
  if (l > first - 1 && l < last + 1) {
    knobLeft = l;
    return true;
  }
  return false;
}

// A 1920x1080 frame in an 800x600 area scales by min(0.4167, 0.5556) to 800x450 at (0, 75). Each
// side is kept at least 1 px and at most the area.
QRect FitRect(QSize frameSize, QSize areaSize) {
  if (frameSize.isEmpty() || areaSize.isEmpty()) return {};
  const double scale = std::min(static_cast<double>(areaSize.width()) / frameSize.width(),
                                static_cast<double>(areaSize.height()) / frameSize.height());
  const int w = std::clamp(static_cast<int>(std::lround(frameSize.width() * scale)), 1, areaSize.width());
  const int h = std::clamp(static_cast<int>(std::lround(frameSize.height() * scale)), 1, areaSize.height());
  return QRect((areaSize.width() - w) / 2, (areaSize.height() - h) / 2, w, h);
}

// This is the inverse of FitRect. An empty frame or area gives (0, 0).
QPointF AreaToFrame(QPointF areaPoint, QSize frameSize, QSize areaSize) {
  const QRect r = FitRect(frameSize, areaSize);
  if (r.isEmpty()) return {};
  return QPointF((areaPoint.x() - r.x()) * frameSize.width() / r.width(),
                 (areaPoint.y() - r.y()) * frameSize.height() / r.height());
}

// The column is button mod 3 and the row is button div 3, so buttons past 8 fall into the bottom
// row. The centre button (4) in 1920x1080 with a 400x100 block and 50 px line gives x = 1520 / 2 /
// 1920 x 100 = 39.58, rounded to 40, and y = (490 + 50) / 1080 x 100 = 50.
QPointF TextPlacement(int button, QSize frame, int fontSize, int blockWidth, int blockHeight,
                      int lineHeight) {
  if (frame.isEmpty()) return {};
  const long double w = frame.width(), h = frame.height();
  const long double fs = fontSize, bw = blockWidth, bh = blockHeight, lh = lineHeight;
  long double x = 0, y = 0;
  switch (button % 3) {
    case 0:
      x = fs / w * 100 / 2;
      break;
    case 1:
      x = (w - bw) / 2 / w * 100;
      break;
    default:
      x = (w - bw - fs / 2) / w * 100;
      break;
  }
  switch (button / 3) {
    case 0:
      y = fs / h * 100;
      break;
    case 1:
      y = ((h - bh) / 2 + lh) / h * 100;
      break;
    default:
      y = (h - bh + lh / 2) / h * 100;
      break;
  }
  return QPointF(static_cast<double>(RoundEven(x)), static_cast<double>(RoundEven(y)));
}
