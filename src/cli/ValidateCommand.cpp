// validate PROJECT...: reads project files as the program does and says what it passed over.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/session/AppSession.h"
#include "cli/CliCommon.h"
#include "cli/CliJson.h"

namespace cli {

// Each file is loaded into its own new AppSession, so nothing from one project carries into the
// next. A file passes only when it loads and, when Strict is set, gives no warnings. One failure
// makes the result kFailed, but the remaining files are still checked and reported.
int Validate(const CommandLine& line) {
  bool allValid = true;
  for (const QString& file : line.Files) {
    QJsonObject o = Record("validation");
    o[QStringLiteral("file")] = file;
    // The format version as written, for the report; LoadProject checks it.
    QFile f(file);
    QJsonValue version = QJsonValue::Null;
    if (f.open(QIODevice::ReadOnly)) {
      // At most 64 MiB is read. Text that is not a JSON object, or that has no numeric "version",
      // leaves the version null.
      const QJsonValue v =
          QJsonDocument::fromJson(f.read(64 * 1024 * 1024)).object().value(QLatin1String("version"));
      if (v.isDouble()) version = v;
    }
    AppSession session;
    QString error;
    QStringList warnings;
    const bool valid = session.LoadProject(file, &error, &warnings);
    const bool passed = valid && !(line.Strict && !warnings.isEmpty());
    allValid &= passed;
    // "valid" records the load alone; a file refused under Strict for its warnings still shows
    // true here and fails only through the return value.
    o[QStringLiteral("valid")] = valid;
    o[QStringLiteral("version")] = version;
    o[QStringLiteral("layers")] = valid ? QJsonValue(session.Layers().Count()) : QJsonValue::Null;
    o[QStringLiteral("warnings")] = QJsonArray::fromStringList(warnings);
    if (!valid) o[QStringLiteral("error")] = error;
    for (const QString& w : warnings) PrintMessage(file + QStringLiteral(": ") + w);
    if (valid) {
      PrintMessage(QStringLiteral("%1: a Stampwise project (format %2, %3 layers), %4 warning%5")
                       .arg(file)
                       .arg(version.toInt())
                       .arg(session.Layers().Count())
                       .arg(warnings.size())
                       .arg(warnings.size() == 1 ? QString() : QStringLiteral("s")));
    } else {
      PrintMessage(file + QStringLiteral(": not valid: ") + error);
    }
    PrintJson(o);
  }
  return allValid ? kOk : kFailed;
}

}  // namespace cli
