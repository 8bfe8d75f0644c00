/*
 * Turns a run's progress figures into the texts the command line prints: small helpers write the
 * percent, frame rate, speed and time left, and TerminalLine and LogLine put them together.
 * TerminalLine builds lines with less and less detail and returns the first that fits the given
 * width, shortening the name in the middle before dropping figures. LogLine has no width limit and
 * writes every known figure.
 */
#include "cli/RunProgress.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

#include "app/core/CommonRoutines.h"

namespace cli {

namespace {

// A negative value means unknown and prints "--%"; otherwise the value is capped at 100 and
// floored, so 99.9 prints "99%" and 120 prints "100%".
QString Percent(double p) {
  return p < 0 ? QStringLiteral("--%")
               : QStringLiteral("%1%").arg(static_cast<int>(std::floor(std::min(p, 100.0))));
}

// Below 100 the rate keeps one decimal ("23.9 fps"); from 100 up it is rounded to a whole number
// ("187 fps").
QString FpsText(double fps) {
  return QStringLiteral("%1 fps").arg(fps < 100 ? QString::number(fps, 'f', 1)
                                                : QString::number(std::lround(fps)));
}

// Two decimals below 10 ("7.50x"), one decimal from 10 up ("12.5x").
QString SpeedText(double speed) {
  return QString::number(speed, 'f', speed < 10 ? 2 : 1) + QLatin1Char('x');
}

// Keeps the start and the end of a name: "a_long_na...clip.mp4".
QString Middle(const QString& name, int width) {
  if (name.size() <= width) return name;
  // At three columns or fewer the dots would not fit, so only the front is kept; a negative width
  // gives an empty text.
  if (width <= 3) return name.left(std::max(0, width));
  // Width 10 on "a_long_name.mp4" keeps 7 characters, 3 in front and 4 behind: "a_l....mp4".
  const int keep = width - 3, head = keep / 2;
  return name.left(head) + QStringLiteral("...") + name.right(keep - head);
}

}  // namespace

QString Clock(int64_t us) {
  return us < 0 ? QStringLiteral("--:--:--") : FormatTime(us);
}

// 43.0 gives 4, anything from 100 up gives 10, and an unknown (negative) percent counts as 0.
int Tenth(double percent) {
  if (percent < 0) return 0;
  return std::clamp(static_cast<int>(std::floor(percent / 10)), 0, 10);
}

QString TerminalLine(const ProgressFigures& f, int width) {
  const QString counter = QStringLiteral("[%1/%2]").arg(f.Task).arg(f.Tasks);
  const QString percent = Percent(f.Percent);
  const QString fps = f.Fps >= 0 ? FpsText(f.Fps) : QString();
  const QString speed = f.Speed >= 0 ? SpeedText(f.Speed) : QString();
  const QString left = Clock(f.LeftUs) + QStringLiteral(" left");
  const auto join = [&](const QString& name, const QStringList& parts) {
    QStringList all = {counter};
    if (!name.isEmpty()) all << name;
    for (const QString& p : parts)
      if (!p.isEmpty()) all << p;
    return all.join(QStringLiteral("  "));
  };
  // Tried in order until one fits: the name shortened (never below kShortestName), then without
  // the speed, without the frame rate, then the same without the name.
  constexpr int kShortestName = 12;
  const QStringList every = {percent, fps, speed, left}, noSpeed = {percent, fps, left},
                    least = {percent, left};
  if (!f.Name.isEmpty()) {
    for (const QStringList* parts : {&every, &noSpeed, &least}) {
      // With "[2/5]", "43%", "187 fps", "7.5x" and "00:00:12 left", the line without a name is 40
      // columns, so a width of 60 leaves 18 columns for the name.
      const int room = width - int(join(QString(), *parts).size()) - 2;  // the name's separating blanks
      // A name shorter than kShortestName must fit whole; a longer one may be cut down to
      // kShortestName columns but no further.
      if (room >= std::min<int>(kShortestName, int(f.Name.size()))) return join(Middle(f.Name, room), *parts);
    }
  }
  // No set fits even a shortened name, so the name is dropped and the same three sets are tried
  // again.
  for (const QStringList* parts : {&every, &noSpeed, &least})
    if (join(QString(), *parts).size() <= width) return join(QString(), *parts);
  // Even the counter and percent alone are too wide, so they are cut at width.
  return join(QString(), {percent}).left(std::max(0, width));
}

QString LogLine(const ProgressFigures& f) {
  QStringList details;
  if (f.Fps >= 0) details << FpsText(f.Fps);
  if (f.Speed >= 0) details << SpeedText(f.Speed);
  details << Clock(f.LeftUs) + QStringLiteral(" left");
  return QStringLiteral("[%1/%2] %3: %4 (%5)")
      .arg(f.Task)
      .arg(f.Tasks)
      .arg(f.Name, Percent(f.Percent), details.join(QStringLiteral(", ")));
}

}  // namespace cli
