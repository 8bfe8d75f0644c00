#include "app/core/CommonRoutines.h"

QString FormatTime(qint64 timeUs) {
  // The magnitude as unsigned so that the most negative value has one too.
  const bool negative = timeUs < 0;
  const quint64 us = negative ? quint64(0) - quint64(timeUs) : quint64(timeUs);
  const quint64 seconds = us / 1000000;
  const quint64 hours = seconds / 60 / 60;
  const quint64 minutes = (seconds / 60) % 60;
  return QStringLiteral("%1%2:%3:%4")
      .arg(negative ? QStringLiteral("-") : QString())
      .arg(hours, 2, 10, QLatin1Char('0'))
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {

bool charIs(const QString& s, qsizetype i, char c) {
  return i >= 0 && i < s.size() && s[i] == QLatin1Char(c);
}

}  // namespace

QString ShortenPath(const QString& path, int limit) {
  QString s = path;
  const qsizetype n = qMax(0, limit);
  while (s.size() > n) {
    // A "/.." from the previous fold goes, unless it is the first occurrence within the first
    // three characters (the root of the path).
    const qsizetype dots = s.indexOf(QLatin1String("/.."));
    if (dots >= 3) s.remove(dots, 3);

    // The last "/" not preceded by "." ends the folder to fold; the nearest "/" before it not
    // followed by "." starts it.
    qsizetype last = s.size() - 1;
    while (last >= 0 && !(s[last] == QLatin1Char('/') && !charIs(s, last - 1, '.'))) --last;
    if (last < 0) break;
    qsizetype first = last - 1;
    while (first >= 0 && !(s[first] == QLatin1Char('/') && !charIs(s, first + 1, '.'))) --first;
    if (first < 0) break;
    s = s.left(first + 1) + QLatin1String("..") + s.mid(last);
  }
  if (s.size() > n) {
    qsizetype cut = n;
    if (cut > 0 && s[cut - 1].isHighSurrogate()) --cut;
    s = s.left(cut) + QLatin1String("..");
  }
  return s;
}
