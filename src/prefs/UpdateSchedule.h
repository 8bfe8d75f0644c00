#pragma once

#include <QDate>
#include <QString>

// The automatic check's schedule, counted in days on which the program starts (not calendar
// days): the first start on a new day adds one to Date_count; once the count reaches the interval
// it goes back to 0 and, when automatic checks are on, the check runs. Pure arithmetic; the caller
// reads and writes Setup.ini.
namespace UpdateSchedule {

// Days between checks for Autoupdata 0 "Every Day", 1 "Every Week", 2 "Every Month"; any other
// value is treated as a week, the default.
int IntervalDays(int autoupdata);

// Today as Setup.ini stores it: "YYYY-MM-DD".
QString DayText(const QDate& day);

struct Step {
  bool WriteDay = false;  // write Date = DateText and Date_count = Count (a new start day)
  QString DateText;
  bool ResetCount = false;  // write Date_count = 0 afterwards
  qint64 Count = 0;         // the count after this start
  bool RunCheck = false;    // run the check, silently, as a scheduled one
};

// One start of the program. storedDate is compared as text, so an unreadable date counts as a
// new day.
Step Advance(const QString& storedDate, qint64 storedCount, const QDate& today, int autoupdata, bool updata);

}  // namespace UpdateSchedule
