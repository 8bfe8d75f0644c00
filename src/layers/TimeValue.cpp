/*
 * Parses a time written by a person into whole microseconds. The text is trimmed and lowercased,
 * then matched first as a number with an optional unit and then as a colon timecode. Text matching
 * neither form leaves NaN, which the final check turns into an empty result, as it does for
 * magnitudes beyond 1e15 µs.
 */
#include "layers/TimeValue.h"

#include <QRegularExpression>

#include <cmath>

namespace {
// About 31.7 years, and far below the int64 range, so llround cannot overflow.
constexpr double kLimitUs = 1e15;
}

std::optional<int64_t> ParseTimeUs(const QString& text, TimeUnit bareUnit) {
  const QString t = text.trimmed().toLower();
  double us = std::nan("");
  static const QRegularExpression number(QStringLiteral(
      "^([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+))\\s*(us|\u00b5s|ms|s|sec|secs|seconds|m|min|h)?$"));
  static const QRegularExpression timecode(
      QStringLiteral("^([+-]?)(?:([0-9]+):)?([0-9]{1,2}):([0-9]{1,2}(?:\\.[0-9]*)?)$"));
  if (const QRegularExpressionMatch m = number.match(t); m.hasMatch()) {
    const double n = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    // Unit names not handled below (s, sec, secs, seconds) mean seconds, and "m" means minutes.
    // Examples: "250ms" gives 250000; a bare "1.5" read as Seconds gives 1500000.
    double scale = bareUnit == TimeUnit::Seconds ? 1e6 : 1;
    if (unit == QLatin1String("us") || unit == QStringLiteral("\u00b5s"))
      scale = 1;
    else if (unit == QLatin1String("ms"))
      scale = 1e3;
    else if (unit == QLatin1String("m") || unit == QLatin1String("min"))
      scale = 60e6;
    else if (unit == QLatin1String("h"))
      scale = 3600e6;
    else if (!unit.isEmpty())
      scale = 1e6;
    us = n * scale;
  } else if (const QRegularExpressionMatch c = timecode.match(t); c.hasMatch()) {
    const double hours = c.captured(2).isEmpty() ? 0 : c.captured(2).toDouble();
    const double minutes = c.captured(3).toDouble();
    const double seconds = c.captured(4).toDouble();
    // Minutes and seconds must each be below 60; hours have no limit. "1:02.5" gives 62.5 s, which
    // is 62500000.
    if (minutes >= 60 || seconds >= 60) return std::nullopt;
    us = ((hours * 60 + minutes) * 60 + seconds) * 1e6;
    // The leading sign applies to the whole timecode.
    if (c.captured(1) == QLatin1String("-")) us = -us;
  }
  if (!std::isfinite(us) || std::abs(us) > kLimitUs) return std::nullopt;
  // Halves round away from zero, so "0.5us" gives 1.
  return static_cast<int64_t>(std::llround(us));
}
