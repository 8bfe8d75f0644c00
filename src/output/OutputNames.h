#pragma once

// Which output names a run may not give out: the program's one name-taken test.
//
// A name is taken when anything is on disk at it (a file, a folder, a link, even a link that
// points nowhere), when it is an input of the run, or when an earlier entry of the same run was
// given it. The test is made when the run is queued; the task itself creates its file
// exclusively when it starts, so a name taken after queueing is still never overwritten.

#include <QSet>
#include <QString>
#include <QStringList>

class OutputNames {
 public:
  // inputs: every input of the run.
  explicit OutputNames(const QStringList& inputs = {});

  bool Taken(const QString& path) const;
  // Taken by the run itself (an input, or a name given to an earlier entry); the disk is not
  // asked. A run that replaces existing outputs still never writes over its inputs or itself.
  bool TakenByRun(const QString& path) const;
  // The name has been given to an entry of this run.
  void Reserve(const QString& path);

  // Is there any directory entry at path (lstat: links are not followed)?
  static bool OnDisk(const QString& path);

 private:
  static QString Key(const QString& path);
  QSet<QString> reserved_;  // absolute, cleaned paths
};
