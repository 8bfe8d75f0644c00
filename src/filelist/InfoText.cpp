/*
 * Pulls labelled values out of the decoder's CR-separated information text. SplitInfoText first
 * cuts off the file name line, so a name holding labels cannot be read as facts; ReadProbeText and
 * the bit-rate and frame-rate formatters then build the strings an entry shows.
 */
#include "filelist/InfoText.h"

#include <cmath>

namespace InfoText {

QString ValueAfter(const QString& text, const QString& label, const QString& endMarks, int span) {
  const qsizetype pos = text.indexOf(label);
  if (pos < 0) return {};
  const QString window = text.mid(pos, span);
  qsizetype end = window.size();
  // The search for an end mark starts after the label. Example: in "Audio: aac, 44100 Hz" with
  // label "Audio: " and end mark ",", the comma sits at 10 in the window, so the value is "aac".
  for (qsizetype i = label.size(); i < window.size(); ++i) {
    if (endMarks.contains(window[i])) {
      end = i;
      break;
    }
  }
  return window.mid(label.size(), end - label.size());
}

bool HasLabel(const QString& text, const QString& label) {
  return text.contains(label);
}

InfoParts SplitInfoText(const QString& text) {
  const QString label = QStringLiteral("File Name: ");
  if (text.startsWith(label)) {
    const qsizetype end = text.indexOf(QLatin1Char('\r'));
    // A name line without a CR takes the whole text, leaving no facts.
    if (end < 0) return {{}, text};
    // The CR stays with the name line; the facts start after it.
    return {text.mid(end + 1), text.left(end + 1)};
  }
  // Otherwise the name line must begin right after a CR; "File Name: " inside another line does
  // not count.
  const qsizetype at = text.indexOf(QLatin1Char('\r') + label);
  if (at < 0) return {text, {}};
  // The CR before the name stays with the facts, so their last value still finds its end mark.
  return {text.left(at + 1), text.mid(at + 1)};
}

namespace {
QString FirstWord(const QString& s) {
  const qsizetype blank = s.indexOf(QLatin1Char(' '));
  return blank < 0 ? s : s.left(blank);
}
}  // namespace

ProbeText ReadProbeText(const QString& infoText) {
  ProbeText r;
  const QString text = SplitInfoText(infoText).Facts;
  const QString durationLabel = QStringLiteral("Duration: ");
  const qsizetype d = text.indexOf(durationLabel);
  // Takes 12 characters with no end mark, fewer when the text ends sooner.
  if (d >= 0) r.DurationTwelve = text.mid(d + durationLabel.size(), 12);
  r.SizeText = ValueAfter(text, QStringLiteral("File Size: "), QStringLiteral("\r")).toUpper();
  r.VideoCodec = FirstWord(ValueAfter(text, QStringLiteral("Video: "), QStringLiteral(",")));
  r.AudioCodec = FirstWord(ValueAfter(text, QStringLiteral("Audio: "), QStringLiteral(",")));
  if (HasLabel(text, QStringLiteral("bitrate: "))) {
    const QString v = ValueAfter(text, QStringLiteral("bitrate: "), QStringLiteral("\r"));
    // Drops the last four characters and trims: "1234 kb/s" gives "1234"; a value of four
    // characters or fewer becomes empty.
    r.BitrateKbps = v.left(std::max<qsizetype>(0, v.size() - 4)).trimmed();
  }
  return r;
}

QString VideoKbpsText(const QString& containerKbps, int64_t streamBitRate) {
  // Example: 2,500,000 bit/s gives "2500" (integer division); 0 or 6,000,000 keeps the container's
  // text.
  if (streamBitRate > 1000 && streamBitRate < 5000000) return QString::number(streamBitRate / 1000);
  return containerKbps;
}

QString KiloText(int64_t value) {
  return QString::number(static_cast<double>(value) / 1000.0, 'g', 15);
}

QString AudioKbpsText(int64_t bitRate) {
  const QString t = KiloText(bitRate);
  // A minus sign means a negative rate, which is shown as "128".
  return t.contains(QLatin1Char('-')) ? QStringLiteral("128") : t;
}

QString FrameRateText(int num, int den) {
  if (den == 0) return {};
  const double fps = static_cast<double>(num) / den;
  // Rounds to two decimals, then strips zeros, the point and a leading zero: 30000/1001 gives
  // "29.97", 25/1 gives "25.00" and then "25", 1/2 gives ".5".
  QString t = QString::number(std::round(fps * 100.0) / 100.0, 'f', 2);
  while (t.endsWith(QLatin1Char('0'))) t.chop(1);
  if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  if (t.startsWith(QStringLiteral("0."))) t.remove(0, 1);
  if (t.startsWith(QStringLiteral("-0."))) t.remove(1, 1);
  // A rate that rounds to zero shows as nothing.
  if (t == QStringLiteral("0") || t == QStringLiteral("-0")) t.clear();
  return t;
}

}  // namespace InfoText
