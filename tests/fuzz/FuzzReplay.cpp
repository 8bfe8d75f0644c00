// main() of the fuzz drivers in builds without libFuzzer: runs the driver once over every file
// named on the command line (folders are read recursively, in name order). Fails when no file was
// found, so a lost corpus cannot pass silently.

#include "fuzz/FuzzSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  QStringList files;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (QFileInfo(arg).isDir()) {
      QStringList here;
      QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) here << it.next();
      std::sort(here.begin(), here.end());
      files << here;
    } else if (QFileInfo(arg).isFile()) {
      files << arg;
    } else {
      std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
      return 2;
    }
  }
  if (files.isEmpty()) {
    std::fprintf(stderr, "no inputs\n");
    return 2;
  }
  for (const QString& path : files) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "%s: cannot be read\n", qPrintable(path));
      return 2;
    }
    const QByteArray bytes = file.readAll();
    std::fprintf(stderr, "%s\n", qPrintable(path));
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                           static_cast<size_t>(bytes.size()));
  }
  std::fprintf(stderr, "%lld inputs ran\n", static_cast<long long>(files.size()));
  return 0;
}
