/*
 * Pure conversions for the effect dialog: button tags to effects and knob groups, strength knob
 * places to setting values and back, position knob places to clip times and back, and frame sizes
 * to preview sizes.
 */
#include "effects/EffectDialogMath.h"

#include <algorithm>
#include <cmath>

namespace {

int Round(long double v) {
  return static_cast<int>(std::nearbyint(v));  // the default rounding mode: halves to even
}

enum class Group { Tone, Mosaic, Steps, Noise };

Group GroupOf(int tag) {
  if (tag >= 0 && tag <= 2) return Group::Tone;
  if (tag == 3) return Group::Mosaic;
  if (tag == 7) return Group::Noise;
  return Group::Steps;
}

}  // namespace

EffectKind EffectOfTag(int tag) {
  switch (tag) {
    case 0:
      return EffectKind::Brightness;
    case 1:
      return EffectKind::Contrast;
    case 2:
      return EffectKind::Saturation;
    case 3:
      return EffectKind::Mosaic;
    case 4:
      return EffectKind::Blur;
    case 5:
      return EffectKind::Sharpen;
    case 6:
      return EffectKind::Emboss;
    case 7:
      return EffectKind::Noise;
    default:
      return EffectKind::OldFilm;
  }
}

int StrengthKnobRest(int tag) {
  return GroupOf(tag) == Group::Tone ? kStrengthKnobCentre : kStrengthKnobFirst;
}

// Tones centre at 316, so left of it gives negatives. At 524, 208 x 1.2259615 rounds to 255; at
// 109, -207 x 1.2259615 = -253.77 rounds to -254.
int StrengthFromKnob(int tag, int left) {
  switch (GroupOf(tag)) {
    case Group::Tone:
      return Round((left - 316) * 1.2259615L);
    case Group::Mosaic:
      return Round((left - 108) * 0.2403846L);
    case Group::Noise:
      return Round((left - 108) * 0.6129808L);
    case Group::Steps:
      break;
  }
  return Round((left - 108) * 0.0240385L);
}

int KnobFromStrength(int tag, int value) {
  switch (GroupOf(tag)) {
    case Group::Tone:
      return Round(value * 0.8156863L) + 316;
    case Group::Mosaic:
      return Round(value * 4.15L) + 108;
    case Group::Noise:
      return Round(value * 1.6274510L) + 108;
    case Group::Steps:
      break;
  }
  return Round(value * 41.5L) + 108;
}

// With D = 10 s and t = 5 s, the product 5,000,000 x 571 divided by 10,000,000 truncates to 285,
// so the knob sits at 322. A zero or negative duration leaves the knob at rest.
int PositionKnobFromTime(int64_t timeUs, int64_t durationUs) {
  if (durationUs <= 0) return kPositionKnobRest;
  return static_cast<int>(37 + (std::max<int64_t>(0, timeUs) * 571) / durationUs);
}

// For 322 with D = 10 s, the step is rounded(17543.86) = 17544, which gives 284 x 17544 =
// 4,982,496 us. Places left of 38 give negative times.
int64_t SeekTimeFromPositionKnob(int left, int64_t durationUs) {
  return (left - 38) * static_cast<int64_t>(std::nearbyint(durationUs / 570.0L));
}

// A 1920x1080 frame fits 320x240 as 320x180; the minimum of one keeps a shape like 6400x1 from
// losing its height.
QSize PreviewSize(QSize frame, QSize view) {
  if (frame.isEmpty() || view.isEmpty()) return {};
  const QSize fit = frame.scaled(view, Qt::KeepAspectRatio);
  return QSize(std::max(1, fit.width()), std::max(1, fit.height()));
}
