// sw_collection FOLDER: draws the watermark picture collection into FOLDER/<category>/ (the build
// puts it at bin/Example). Needs a Qt platform for the fonts; the build runs it offscreen.

#include "Collection.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: sw_collection FOLDER\n");
    return 2;
  }
  const QString error = WriteCollection(QString::fromLocal8Bit(argv[1]));
  if (!error.isEmpty()) {
    std::fprintf(stderr, "sw_collection: %s\n", error.toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
