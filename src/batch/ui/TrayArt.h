#pragma once

// The tray icon's progress pictures, drawn by code: picture k (0..10) shows k x 10 percent as a
// ring filling clockwise around the program's mark, the figure in its middle at larger sizes.

#include <QIcon>
#include <QImage>

namespace TrayArt {

inline constexpr int kPictureCount = 11;

// Picture k at `size` logical pixels and pixel ratio dpr (k is clamped to 0..10).
QImage ProgressPicture(int k, int size, qreal dpr = 1.0);
// The icon of picture k with the sizes trays ask for.
QIcon ProgressIcon(int k);

}  // namespace TrayArt
