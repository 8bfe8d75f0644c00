#pragma once

// The JSON the command line writes (docs/cli-json.md): one object a line, each with its "type" and
// the schema version; numbers as numbers, times in seconds, moments in ISO 8601 (UTC), null for
// what a file does not have.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>

struct TList_item;

namespace cli {

// Raised when a key changes its meaning or goes away; new keys do not raise it.
inline constexpr int kSchemaVersion = 1;

// {"type": type, "schema": kSchemaVersion}
QJsonObject Record(const char* type);
// Microseconds as seconds, to the millisecond.
double Seconds(int64_t us);
// "2024-05-01T09:30:12.345Z"
QString IsoTime(const QDateTime& time);
QString Now();
// A number written as text ("512", "127.999"), or null when empty or not a number.
QJsonValue NumberFromText(const QString& text);
// A frame rate num/den to three decimals; null when unknown.
QJsonValue FrameRate(int num, int den);
// A probed file list entry: type "video".
QJsonObject VideoRecord(const TList_item& item);

}  // namespace cli
