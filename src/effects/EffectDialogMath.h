#pragma once

// The arithmetic of the effect dialog: the strength knob of each effect button, the position
// knob over the clip and the preview's size. Pure functions of values; "rounded" is to the
// nearest integer, halves to even.

#include "effects/EffectSettings.h"

#include <QSize>

#include <cstdint>

// The nine effect buttons, GlyphButton0 ... GlyphButton8 by their Tag.
inline constexpr int kEffectButtons = 9;
// The setting an effect button chooses: Tag 0 brightness, 1 contrast, 2 saturation, 3 mosaic,
// 4 blur, 5 sharpen, 6 emboss, 7 noise, 8 old film.
EffectKind EffectOfTag(int tag);

// The strength knob EJD_BUTTON: its left edge runs from 108 to 524; the tones (Tags 0-2) rest
// in the middle, at 316, the others at the left end.
inline constexpr int kStrengthKnobFirst = 108;
inline constexpr int kStrengthKnobLast = 524;
inline constexpr int kStrengthKnobCentre = 316;
// Where a drag may put the knob: 108 < x < 525.
inline constexpr int kStrengthDragFirst = 109;
inline constexpr int kStrengthDragLast = 524;
int StrengthKnobRest(int tag);
// The setting's value for a knob place: Tags 0-2 rounded((L - 316) x 1.2259615), Tag 3
// rounded((L - 108) x 0.2403846), Tags 4, 5, 6, 8 rounded((L - 108) x 0.0240385), Tag 7
// rounded((L - 108) x 0.6129808).
int StrengthFromKnob(int tag, int left);
// The knob place for a value: rounded(v x 0.8156863) + 316, rounded(v x 4.15) + 108,
// rounded(v x 41.5) + 108, rounded(v x 1.6274510) + 108 by the same groups.
int KnobFromStrength(int tag, int value);

// The position knob JD_Button: 570 pixels from x = 38 span the clip; a drag keeps it within
// 36 < x < 608, and playback puts it at 37 + (t x 571) div D.
inline constexpr int kPositionKnobRest = 38;
inline constexpr int kPositionDragFirst = 37;
inline constexpr int kPositionDragLast = 607;
int PositionKnobFromTime(int64_t timeUs, int64_t durationUs);
// The seek time of a knob place: (x - 38) x rounded(D / 570).
int64_t SeekTimeFromPositionKnob(int left, int64_t durationUs);

// The two views: the frame is scaled to fit them (keeping its shape) before it is filtered.
inline constexpr QSize kEffectViewSize(320, 240);
QSize PreviewSize(QSize frame, QSize view = kEffectViewSize);
