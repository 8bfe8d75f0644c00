// Writes the demo media into a folder: sample.mp4 (6 s, 640x360, H.264 + AAC, made by our own
// encoder from generated pictures and a tone) and logo.png (a 200x80 picture with transparency,
// drawn here).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

#include "media/FFEncoder.h"
#include "media/LibraryLog.h"

namespace {

bool DrawLogo(const QString& path) {
  // The canvas starts fully transparent, so the area outside the rounded badge stays clear in the
  // PNG.
  QImage logo(200, 80, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 200, 80);
  g.setColorAt(0, QColor(30, 144, 255));
  g.setColorAt(1, QColor(255, 105, 180));
  QPainterPath badge;
  badge.addRoundedRect(QRectF(4, 4, 192, 72), 18, 18);
  // fillPath paints the gradient with no outline. The next drawPath only strokes, because the
  // painter's brush is still empty.
  p.fillPath(badge, g);
  p.setPen(QPen(Qt::white, 4));
  p.drawPath(badge);
  // A stamp mark: a circle with a tick, then three bars for the word.
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(40, 40), 22, 22);
  p.setPen(QPen(QColor(30, 144, 255), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(29, 41), QPointF(37, 50), QPointF(52, 31)}));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 230));
  p.drawRoundedRect(QRectF(76, 22, 100, 10), 5, 5);
  p.drawRoundedRect(QRectF(76, 36, 80, 10), 5, 5);
  p.drawRoundedRect(QRectF(76, 50, 90, 10), 5, 5);
  p.end();
  return logo.save(path, "PNG");
}

QString EncodeSample(const QString& path) {
  TFFEncoder enc;
  const QString graph = QStringLiteral(
      "testsrc2=size=640x360:rate=25:duration=6[out0];"
      "sine=frequency=330:sample_rate=44100:duration=6,aformat=channel_layouts=stereo[out1]");
  // The graph's labelled outputs give one video source and one stereo tone, both 6 s long.
  const int task = enc.AddTask(graph, {QString(), QStringLiteral(" -f lavfi")});
  if (task < 0) return enc.LastError();
  TOutputOptions out;
  out.FileName = path;
  out.Options = QStringLiteral(" -c:v libx264 -b:v 1200k -c:a aac -b:a 128k");
  out.Creation = OutputCreation::Replace;  // a rebuild makes the clip again
  if (enc.SetOutput(task, path, out) < 0) return enc.LastError();
  QString error;
  bool done = false;
  // Any exception message is kept. A TaskIndex of -1 ends the wait below.
  enc.OnTerminate = [&](const TTerminateInfo& info) {
    if (info.Exception) error = info.ExceptionMsg;
    if (info.TaskIndex == -1) done = true;
  };
  if (!enc.StartTask(1))
    return enc.LastError().isEmpty() ? QStringLiteral("the encoder did not start") : enc.LastError();
  QElapsedTimer t;
  t.start();
  while (!done && t.elapsed() < 600000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  if (!done) {
    // On timeout the encoder is stopped before returning.
    enc.Stop(true);
    return QStringLiteral("timed out");
  }
  return error;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Set before any encoding starts.
  media::SetLibraryLogLevel(QStringLiteral("error"));  // no encoder statistics in the build log
  if (argc != 2) {
    std::fprintf(stderr, "usage: sw_demo_media FOLDER\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  // mkpath also creates missing parents, and succeeds when the folder already exists.
  if (!QDir().mkpath(dir.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  if (!DrawLogo(dir.filePath(QStringLiteral("logo.png")))) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(dir.filePath(QStringLiteral("logo.png"))));
    return 1;
  }
  const QString clip = dir.filePath(QStringLiteral("sample.mp4"));
  const QString error = EncodeSample(clip);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(clip), qPrintable(error));
    return 1;
  }
  return 0;
}
