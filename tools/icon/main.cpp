// sw_icon_render SVG FOLDER NAME SIZE...: renders the program icon's SVG into
// FOLDER/hicolor/<SIZE>x<SIZE>/apps/NAME.png for each size (the desktop's icon theme layout), for
// desktops and catalogues that want bitmaps beside the scalable icon.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // At least one SIZE is required after SVG, FOLDER and NAME.
  if (argc < 5) {
    std::fprintf(stderr, "usage: sw_icon_render SVG FOLDER NAME SIZE...\n");
    return 2;
  }
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "sw_icon_render: %s is not a readable SVG picture\n", argv[1]);
    return 1;
  }
  const QString folder = QString::fromLocal8Bit(argv[2]);
  const QString name = QString::fromLocal8Bit(argv[3]);
  for (int i = 4; i < argc; ++i) {
    bool ok = false;
    const int size = QString::fromLatin1(argv[i]).toInt(&ok);
    // Sizes outside 8 to 1024 stop the run. PNGs for the earlier sizes stay written.
    if (!ok || size < 8 || size > 1024) {
      std::fprintf(stderr, "sw_icon_render: %s is not a size\n", argv[i]);
      return 2;
    }
    // Both %2 markers take the size, so 48 gives FOLDER/hicolor/48x48/apps.
    const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      renderer.render(&painter, QRectF(0, 0, size, size));
    }
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // Painted in premultiplied form and converted to plain ARGB32 for the PNG.
    if (!QDir().mkpath(dir) || !image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
      std::fprintf(stderr, "sw_icon_render: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
