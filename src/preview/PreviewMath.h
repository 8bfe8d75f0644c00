#pragma once

// The arithmetic of the preview's two sliders and the snapshot's file name. Pure functions.
// Slider positions are in the main window's design coordinates: the position knob's left edge
// runs from 445 (time 0) along a 370-pixel track, the volume knob's from 772 (silent) to 812
// (loudest); a panel of another size scales them when it draws.

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace PreviewMath {

inline constexpr int kTrackLeft = 445;    // JD_Button's left at time 0
inline constexpr int kTrackLength = 370;  // pixels of the position track
inline constexpr int kBarLeft = 446;      // where JD_WIDTH starts
inline constexpr int kVolumeLeft = 772;   // AUDIO_JD's left when silent
inline constexpr int kVolumeRight = 812;  // AUDIO_JD's left when loudest (at start)

// JD_Button's left for a position: 445 + (time x 370) div duration (64-bit integers); the start
// while the duration is unknown (0 or less).
int SliderLeft(int64_t timeUs, int64_t durationUs);
// The time a dragged knob stands for: (left - 445) x round(duration / 370).
int64_t SliderTime(int left, int64_t durationUs);
// Whether a dragged knob may stand at left (above 444 and below 815).
bool SliderLeftAllowed(int left);
// JD_WIDTH: left - 446, never negative.
int BarWidth(int left);

// Whether a dragged volume knob may stand at left (above 771, at most 812).
bool VolumeLeftAllowed(int left);
// The player's volume for a knob position: (left - 772) x 6, 0..240.
int VolumeOf(int left);
// AUDIO_WIDTH: left - 772.
int VolumeBarWidth(int left);

// folder + the input's file name without its extension + "(YYYY-MM-DD HH.MM.SS)" + ".JPG" or
// ".BMP". folder gets a separator when it lacks one.
QString SnapshotName(const QString& folder, const QString& inputPath, const QDateTime& now, bool jpeg);

}  // namespace PreviewMath
