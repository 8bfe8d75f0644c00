/*
 * Turns a destination line and a file address into a path below the program folder, and checks
 * that folder before anything is written. RelativeDestination works from text alone; NoLinksBelow
 * walks the result on disk below the folder that CanonicalProgramDir returns; ProgramDirWritable
 * decides from stat and access whether the folder may be changed at all.
 */
#include "prefs/UpdatePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace UpdatePaths {
namespace {

constexpr int kSkipped = 8;

bool hasControl(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  return false;
}

QString refuse(QString* why, const QString& reason) {
  if (why) *why = reason;
  return {};
}

}  // namespace

QString RelativeDestination(const QString& destinationLine, const QUrl& address, QString* why) {
  QString folder = destinationLine.mid(kSkipped);
  // Only one leading backslash is dropped, so "\Data" is relative, while a second separator after
  // it marks the folder as absolute.
  if (folder.startsWith(QLatin1Char('\\'))) folder.remove(0, 1);
  if (folder.startsWith(QLatin1Char('\\')) || folder.startsWith(QLatin1Char('/')))
    return refuse(why, QStringLiteral("an absolute folder: ") + folder);
  if (folder.contains(QLatin1Char(':'))) return refuse(why, QStringLiteral("a drive or stream: ") + folder);
  if (hasControl(folder)) return refuse(why, QStringLiteral("control characters in the folder"));

  QStringList steps;
  // Both separators split, and a doubled or trailing separator adds no step.
  for (const QString& step : folder.split(QRegularExpression(QStringLiteral("[\\\\/]")))) {
    if (step.isEmpty()) continue;
    if (step == QLatin1String(".") || step == QLatin1String(".."))
      return refuse(why, QStringLiteral("a dot step in the folder: ") + folder);
    steps << step;
  }

  // The last step of the path as the server sees it, decoded on its own: an encoded "/" inside it
  // stays part of the name (and is refused).
  const QString path = address.path(QUrl::FullyEncoded);
  // The last step of the encoded path is taken before decoding, so "a%2Fb" gives the name "a/b",
  // which the check below refuses instead of splitting it.
  const QString name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toLatin1());
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
      name.contains(QLatin1Char(':')) || hasControl(name))
    return refuse(why, QStringLiteral("not a plain file name: ") + name);
  steps << name;
  return steps.join(QLatin1Char('/'));
}

bool NoLinksBelow(const QString& programDir, const QString& relativePath, QString* why) {
  const QStringList steps = relativePath.split(QLatin1Char('/'));
  QString path = programDir;
  for (qsizetype i = 0; i < steps.size(); ++i) {
    path += QLatin1Char('/') + steps[i];
    const QFileInfo info(path);
    if (info.isSymLink()) {
      if (why) *why = QStringLiteral("a symbolic link on the way: ") + path;
      return false;
    }
    // A missing step ends the walk, because nothing below it can exist.
    if (!info.exists()) return true;
    const bool last = i == steps.size() - 1;
    if (last ? !info.isFile() : !info.isDir()) {
      if (why)
        *why =
            QStringLiteral("not a ") + (last ? QStringLiteral("file: ") : QStringLiteral("folder: ")) + path;
      return false;
    }
  }
  return true;
}

QString CanonicalProgramDir(const QString& programDir) {
  const QString canonical = QFileInfo(programDir).canonicalFilePath();
  // When the folder cannot be resolved, for example because it does not exist, canonicalFilePath
  // is empty and the cleaned path is used instead.
  return canonical.isEmpty() ? QDir::cleanPath(programDir) : canonical;
}

bool ProgramDirWritable(const QString& programDir) {
  const QByteArray native = QFile::encodeName(programDir);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (::access(native.constData(), W_OK) != 0) return false;
  const uid_t uid = ::geteuid();
  // Only the first class of the mode that matches counts: an owner whose owner write bit is clear
  // is refused even when the group or other bits allow writing.
  if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
  if (st.st_gid == ::getegid()) return (st.st_mode & S_IWGRP) != 0;
  // Supplementary groups and ACLs were already asked by access(); the superuser, who passes it
  // whatever the mode, still needs some write bit.
  return uid != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace UpdatePaths
