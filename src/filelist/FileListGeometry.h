#pragma once

// The arithmetic of the painted file list: 81-pixel rows, the "More..." link, the wheel step,
// when the scroll bar shows, and the shading that darkens the list's edges. Pure; no widgets.

#include <QImage>

namespace FileListGeometry {

inline constexpr int kRowHeight = 81;
inline constexpr int kListWidth = 434;
inline constexpr int kListHeight = 408;
inline constexpr int kScrollBarWidth = 17;
inline constexpr int kWheelStep = 30;

// Row under a point: (y + scroll position) div 81; -1 above the list. The row may lie beyond the
// last entry (the caller keeps the old selection then).
int RowAt(int y, int scrollPos);
// The first row drawn and its top (0 or negative) for a scroll position.
int FirstVisibleRow(int scrollPos);
int FirstRowTop(int scrollPos);

// Whether a point over a row is on its "More..." link: x strictly between 350 and 390 and the
// offset from the row's top strictly between 56 and 71.
bool OverMoreLink(int x, int yInRow);

// The scroll bar shows when the rows need more than 407 pixels.
bool ScrollBarShown(int count);

// The change of scroll position for one wheel event: a positive distance (away from the user)
// moves 30 pixels up, a negative one 30 down, whatever its size. Devices that report pixels
// (touchpads) scroll by those pixels instead.
int WheelScroll(int angleDeltaY, int pixelDeltaY);

// Multiplies every 8-bit colour channel of `picture` by the same channel of `shade`, divided by
// 256 (list x shade div 256), over the area both cover. The picture must be 32-bit.
void MultiplyByShade(QImage& picture, const QImage& shade);

}  // namespace FileListGeometry
