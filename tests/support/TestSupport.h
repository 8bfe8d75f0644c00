#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary folder removed with the object; path() ends without a separator.
class TestDir {
 public:
  TestDir() { dir_.setAutoRemove(true); }
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }
  bool valid() const { return dir_.isValid(); }

 private:
  QTemporaryDir dir_;
};
