#pragma once

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <vector>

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

// Points the XDG config and data folders at base/cfg and base/data for the life of the object.
class ScopedXdgFolders {
 public:
  explicit ScopedXdgFolders(const QString& base)
      : config_(qgetenv("XDG_CONFIG_HOME")), data_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + "/cfg"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/data"));
  }
  ~ScopedXdgFolders() {
    restore("XDG_CONFIG_HOME", config_);
    restore("XDG_DATA_HOME", data_);
  }
  ScopedXdgFolders(const ScopedXdgFolders&) = delete;
  ScopedXdgFolders& operator=(const ScopedXdgFolders&) = delete;

 private:
  static void restore(const char* name, const QByteArray& value) {
    if (value.isEmpty())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  QByteArray config_, data_;
};

// A GIF of solid w x h frames, each with its own colour and delay (hundredths of a second),
// written by hand.
QByteArray SolidGif(int w, int h, const std::vector<QRgb>& colours, const std::vector<int>& delaysCs);
