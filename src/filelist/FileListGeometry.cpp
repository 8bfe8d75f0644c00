/*
 * Pure helpers for the file list's drawing and hit testing: row lookup from y and scroll offset,
 * wheel steps, and a per-channel multiply of a picture by a shade.
 */
#include "filelist/FileListGeometry.h"

#include <algorithm>

namespace FileListGeometry {

int RowAt(int y, int scrollPos) {
  const int content = y + scrollPos;
  // A negative sum gives -1 rather than truncating toward zero into row 0.
  return content < 0 ? -1 : content / kRowHeight;
}

int FirstVisibleRow(int scrollPos) {
  return std::max(0, scrollPos) / kRowHeight;
}

int FirstRowTop(int scrollPos) {
  // The first row starts above the top by how far the scroll is into it, so the result is zero or
  // negative.
  return -(std::max(0, scrollPos) % kRowHeight);
}

bool OverMoreLink(int x, int yInRow) {
  return x > 350 && x < 390 && yInRow > 56 && yInRow < 71;
}

bool ScrollBarShown(int count) {
  return static_cast<long long>(kRowHeight) * count > kListHeight - 1;
}

int WheelScroll(int angleDeltaY, int pixelDeltaY) {
  if (pixelDeltaY != 0) return -pixelDeltaY;
  if (angleDeltaY > 0) return -kWheelStep;
  if (angleDeltaY < 0) return kWheelStep;
  return 0;
}

void MultiplyByShade(QImage& picture, const QImage& shade) {
  if (picture.depth() != 32 || shade.isNull()) return;
  const QImage s = shade.depth() == 32 ? shade : shade.convertToFormat(QImage::Format_RGB32);
  const int w = std::min(picture.width(), s.width());
  const int h = std::min(picture.height(), s.height());
  // E.g. a channel of 200 under a shade of 128 becomes 200*128/256 = 100.
  for (int y = 0; y < h; ++y) {
    uchar* d = picture.scanLine(y);
    const uchar* m = s.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      // Blue, green and red; the fourth byte (alpha or padding) stays.
      for (int c = 0; c < 3; ++c) d[x * 4 + c] = static_cast<uchar>(d[x * 4 + c] * m[x * 4 + c] / 256);
    }
  }
}

}  // namespace FileListGeometry
