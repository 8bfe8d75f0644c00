/*
 * Keeps the names a run has claimed as absolute, cleaned paths, so "out/../clip.avi" and
 * "clip.avi" give the same key. Taken also asks the disk through lstat.
 */
#include "output/OutputNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

OutputNames::OutputNames(const QStringList& inputs) {
  for (const QString& in : inputs) Reserve(in);
}

QString OutputNames::Key(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool OutputNames::Taken(const QString& path) const {
  return reserved_.contains(Key(path)) || OnDisk(path);
}

bool OutputNames::TakenByRun(const QString& path) const {
  return reserved_.contains(Key(path));
}

void OutputNames::Reserve(const QString& path) {
  reserved_.insert(Key(path));
}

bool OutputNames::OnDisk(const QString& path) {
  struct stat st {};
  // An empty path never counts as on disk. Any lstat success counts, even a link that points
  // nowhere.
  return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}
