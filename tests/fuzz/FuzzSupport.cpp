#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void EnsureApp() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "stampwise-fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

QString ScratchDir() {
  // On a memory file system where there is one: the settings file is synced to disk on every
  // write, which would make a run spend its time waiting for the disk.
  static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                               ? QStringLiteral("/dev/shm/stampwise-fuzz-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/stampwise-fuzz-XXXXXX"));
  if (!dir.isValid()) Fail("ScratchDir", QStringLiteral("no temporary folder"));
  return dir.path();
}

QString WriteScratchFile(const QString& name, const QByteArray& bytes) {
  const QString path = ScratchDir() + QLatin1Char('/') + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    Fail("WriteScratchFile", path);
  return path;
}

void Fail(const char* where, const QString& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n  %s\n", where, what.toLocal8Bit().constData());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
