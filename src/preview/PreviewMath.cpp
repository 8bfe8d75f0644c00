/*
 * Converts between playback time and knob positions in integer steps and builds the snapshot path.
 */
#include "preview/PreviewMath.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace PreviewMath {

int SliderLeft(int64_t timeUs, int64_t durationUs) {
  if (durationUs <= 0) return kTrackLeft;
  // Multiplied before dividing, in 64 bits: 30 s of 120 s gives 30000000 x 370 / 120000000 = 92,
  // so the knob's left is 537.
  return kTrackLeft + static_cast<int>(timeUs * kTrackLength / durationUs);
}

int64_t SliderTime(int left, int64_t durationUs) {
  // Rounded half to even, like every rounding of the program.
  const auto step = static_cast<int64_t>(std::nearbyint(static_cast<double>(durationUs) / kTrackLength));
  return static_cast<int64_t>(left - kTrackLeft) * step;
}

bool SliderLeftAllowed(int left) {
  return left > kTrackLeft - 1 && left < kTrackLeft + kTrackLength;
}

int BarWidth(int left) {
  return std::max(0, left - kBarLeft);
}

bool VolumeLeftAllowed(int left) {
  return left > kVolumeLeft - 1 && left <= kVolumeRight;
}

int VolumeOf(int left) {
  // Knob 790 gives 18 x 6 = 108.
  return std::clamp(left - kVolumeLeft, 0, kVolumeRight - kVolumeLeft) * 6;
}

int VolumeBarWidth(int left) {
  return std::max(0, left - kVolumeLeft);
}

QString SnapshotName(const QString& folder, const QString& inputPath, const QDateTime& now, bool jpeg) {
  QString base = folder;
  if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\'))) base += QLatin1Char('/');
  // completeBaseName drops only the last extension, so the input name "a.b.mp4" gives "a.b".
  return base + QFileInfo(inputPath).completeBaseName() + QLatin1Char('(') +
         now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")) + QLatin1Char(')') +
         (jpeg ? QStringLiteral(".JPG") : QStringLiteral(".BMP"));
}

}  // namespace PreviewMath
