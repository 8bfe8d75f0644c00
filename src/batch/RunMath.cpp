/*
 * Computes the batch run's displayed figures and texts: clip and whole-run percentages, a
 * remaining-time estimate from the whole-run gauge, the clip line, the queue gauge, the failure
 * message, the fixed questions and the tray hints. The three numeric results share RoundEven.
 */
#include "batch/RunMath.h"

#include <cmath>

#include "app/core/CommonRoutines.h"

namespace RunMath {

namespace {
constexpr int kClipLineLimit = 63;
// Rounds half to even, as the progress figures always have.
int64_t RoundEven(double v) {
  // std::nearbyint follows the current rounding mode; in the default mode 12.5 gives 12 and 13.5
  // gives 14.
  return static_cast<int64_t>(std::nearbyint(v));
}
}  // namespace

std::optional<int> ClipPercent(int64_t positionUs, int64_t totalUs) {
  if (totalUs <= 0) return std::nullopt;
  // Example: 1250 of 10000 us is 12.5, rounded to 12; a position past the total gives more than
  // 100, which is capped below.
  const int64_t p = RoundEven(static_cast<double>(positionUs) / static_cast<double>(totalUs) * 100.0);
  if (p < 0) return std::nullopt;
  return static_cast<int>(std::min<int64_t>(p, 100));
}

int RunPercent(int clipPercent, int taskCount, int taskIndex) {
  // A task count of 0 or less counts as 1. Example: clip 50 %, 4 tasks, index 1: 12.5 + 25 = 37.5,
  // rounded to 38.
  const double n = std::max(1, taskCount);
  return static_cast<int>(RoundEven(clipPercent / n + 100.0 / n * taskIndex));
}

std::optional<int64_t> RemainingUs(int value, int maximum, int64_t elapsedUs) {
  // Tested before the zero check, so a full gauge gives 0 even when maximum is 0. Example: 25 of
  // 100 after 10 s gives 75 / 25 x 10 s = 30 s.
  if (value >= maximum) return 0;
  if (value <= 0) return std::nullopt;
  return RoundEven(static_cast<double>(maximum - value) / value * static_cast<double>(elapsedUs));
}

QString RemainingText(std::optional<int64_t> remainingUs) {
  return remainingUs ? FormatTime(*remainingUs) : QString::fromLatin1(kUnknownTime);
}

QString ClipLine(int taskIndex, int taskCount, const QString& outputFileName) {
  return QStringLiteral("Current Clip [%1/%2]: ").arg(taskIndex + 1).arg(taskCount) +
         ShortenPath(outputFileName, kClipLineLimit);
}

QString InitialClipLine(int entryCount) {
  return QStringLiteral("Current Clip [1/%1]: ").arg(entryCount);
}

int QueueGauge(int i, int n) {
  // Integer division first: with n = 3 each step is 33, so entry 3 of 3 gives 99.
  return n > 0 ? i * (100 / n) : 0;
}

QString StripTitle(QString name) {
  const QString mark = QStringLiteral("_Title");
  // Each pass cuts through the first remaining mark, so only what follows the last "_Title"
  // survives: "a_Title b_Title c" ends as " c".
  for (qsizetype pos = name.indexOf(mark); pos >= 0; pos = name.indexOf(mark))
    name.remove(0, pos + mark.size());
  return name;
}

QString FailureMessage(const QString& outputFileName) {
  return StripTitle(outputFileName) + QStringLiteral(" can not be convert, click 'Ok' button continue.");
}

QString NoChangesQuestion() {
  return QStringLiteral(
      "No any changes, if you just would like to convert video format, please click \"Ok\".\n"
      "If you would like to add watermark to your video, please click \"Cancel\" to back to main interface.");
}

QString StopQuestion() {
  return QStringLiteral(
      "   Are you sure to stop converting?    \n"
      "   Unfinished-conversion file in some formats cannot be played properly.   ");
}

QString CloseQuestion() {
  return QStringLiteral(
      "Are you sure to stop converting?\n"
      "Unfinished-conversion file in some formats cannot be played properly.");
}

QString TrayHint(const QString& clipLine, const QString& elapsed, const QString& remaining, int runPercent) {
  return clipLine + QStringLiteral("\nElapsed time:") + elapsed + QStringLiteral("\nRemaining time:") +
         remaining + QStringLiteral("\n%1 % Processed").arg(runPercent);
}

QString TrayDoneHint() {
  return QStringLiteral("100 % Processed");
}

}  // namespace RunMath
