/*
 * Builds the JSON values the command line writes: the base record carrying type and schema, the
 * conversions of times, rates and textual numbers, and the record of a probed list entry.
 * VideoRecord starts from Record and fills its fields through Seconds, FrameRate and
 * NumberFromText, so a fact the file lacks becomes null rather than text.
 */
#include "cli/CliJson.h"

#include <QFileInfo>

#include <cmath>

#include "filelist/ListItem.h"

namespace cli {

QJsonObject Record(const char* type) {
  QJsonObject o;
  o[QStringLiteral("type")] = QLatin1String(type);
  o[QStringLiteral("schema")] = kSchemaVersion;
  return o;
}

double Seconds(int64_t us) {
  return std::round(static_cast<double>(us) / 1000.0) / 1000.0;
}

QString IsoTime(const QDateTime& time) {
  return time.toUTC().toString(Qt::ISODateWithMs);
}

QString Now() {
  return IsoTime(QDateTime::currentDateTimeUtc());
}

QJsonValue NumberFromText(const QString& text) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  // Rejects text that does not parse, and infinity or NaN, which JSON cannot hold.
  if (!ok || !std::isfinite(d)) return QJsonValue::Null;
  return d;
}

QJsonValue FrameRate(int num, int den) {
  if (num <= 0 || den <= 0) return QJsonValue::Null;
  // 30000/1001 gives round(29970.03) / 1000 = 29.97.
  return std::round(1000.0 * num / den) / 1000.0;
}

QJsonObject VideoRecord(const TList_item& it) {
  QJsonObject o = Record("video");
  o[QStringLiteral("file")] = it.FullPath;
  o[QStringLiteral("name")] = QFileInfo(it.FullPath).fileName();
  o[QStringLiteral("duration")] = Seconds(it.Duration);
  // The size is read from disk when the record is built.
  o[QStringLiteral("size")] = static_cast<double>(QFileInfo(it.FullPath).size());
  o[QStringLiteral("width")] = it.Width;
  o[QStringLiteral("height")] = it.Height;
  o[QStringLiteral("frameRate")] = FrameRate(it.FrameRateNum, it.FrameRateDen);
  o[QStringLiteral("videoCodec")] = it.VideoCodec;
  o[QStringLiteral("videoBitrate")] = NumberFromText(it.VideoKbps);
  // "audio" is null only when there is neither a channel count nor a codec name; otherwise the
  // parts that are missing are null inside the object.
  if (it.Channels < 1 && it.AudioCodec.isEmpty()) {
    o[QStringLiteral("audio")] = QJsonValue::Null;
  } else {
    QJsonObject a;
    a[QStringLiteral("codec")] = it.AudioCodec;
    a[QStringLiteral("channels")] = it.Channels > 0 ? QJsonValue(it.Channels) : QJsonValue::Null;
    a[QStringLiteral("bitrate")] = NumberFromText(it.AudioKbps);
    a[QStringLiteral("sampleRate")] = it.SampleRate > 0 ? QJsonValue(it.SampleRate) : QJsonValue::Null;
    o[QStringLiteral("audio")] = a;
  }
  return o;
}

}  // namespace cli
