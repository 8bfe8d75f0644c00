/*
 * Maps Autoupdata to an interval and advances the start-day count by one for each start on a new
 * day.
 */
#include "prefs/UpdateSchedule.h"

#include <limits>

namespace UpdateSchedule {

int IntervalDays(int autoupdata) {
  switch (autoupdata) {
    case 0:
      return 1;
    case 2:
      return 30;
    default:
      return 7;
  }
}

QString DayText(const QDate& day) {
  return day.toString(QStringLiteral("yyyy-MM-dd"));
}

Step Advance(const QString& storedDate, qint64 storedCount, const QDate& today, int autoupdata, bool updata) {
  Step step;
  step.DateText = DayText(today);
  step.Count = storedCount;
  if (storedDate != step.DateText) {
    step.WriteDay = true;
    // The count stops at the largest qint64 instead of overflowing.
    if (step.Count < std::numeric_limits<qint64>::max()) ++step.Count;
  }
  // With "Every Week", a stored count of 6 and a new day give 7, which reaches 7: the count resets
  // to 0 and RunCheck takes updata.
  if (step.Count >= IntervalDays(autoupdata)) {
    step.ResetCount = true;
    step.Count = 0;
    step.RunCheck = updata;
  }
  return step;
}

}  // namespace UpdateSchedule
