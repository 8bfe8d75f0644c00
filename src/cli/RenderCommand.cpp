// render: one frame of a video (or a black frame) with the project's layers and effects.

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>

#include <cmath>

#include "app/core/PictureFile.h"
#include "app/session/AppSession.h"
#include "batch/FramePainter.h"
#include "cli/CliChoices.h"
#include "cli/CliCommon.h"
#include "effects/Effects.h"
#include "media/FFDecoder.h"

namespace cli {

namespace {
// The largest side a --size frame may have.
constexpr int kMaxSide = 16384;

// The frame at (or just after) timeUs; its own time in frameTimeUs.
bool GrabFrame(const QString& video, int64_t timeUs, QImage& frame, int64_t& frameTimeUs, QString& error) {
  TFFDecoder decoder;
  if (!decoder.LoadFile(video)) {
    error = decoder.LastError();
    return false;
  }
  // At time zero the first frame is decoded without a seek.
  if (timeUs > 0) decoder.Seek(timeUs);
  bool have = decoder.Decode(-1);
  // Past the end: the last frame the file has.
  if (!have && timeUs > 0) {
    // Seeks to one second before the end and decodes to the last frame, copying each one, so the
    // frame ends up as the final frame that decodes.
    const int64_t duration = decoder.GetFileStreamInfo();
    decoder.Seek(std::max<int64_t>(0, duration - 1000000));
    while (decoder.Decode(-1)) have = decoder.CopyToBitmap(frame);
    // The frame's own time, clamped at zero, becomes the time the layers are painted at.
    frameTimeUs = std::max<int64_t>(0, decoder.FrameTime());
    if (!have) error = video + QStringLiteral(": no video frame could be decoded");
    return have;
  }
  if (!have || !decoder.CopyToBitmap(frame)) {
    error = video + QStringLiteral(": no video frame could be decoded");
    return false;
  }
  frameTimeUs = decoder.FrameTime();
  return true;
}
// The picture type of an output name: its extension, PNG without one (a device such as
// /dev/stdout). Empty when the extension names no type Qt writes.
QByteArray PictureType(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix.isEmpty()) return "PNG";
  // ".jpg", ".jpeg" and ".jpe" map to JPEG and ".tif" to TIFF; any other suffix must be in Qt's
  // writer list and is uppercased, so ".png" gives "PNG".
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe"))
    return "JPEG";
  if (suffix == QLatin1String("tif")) return "TIFF";
  const QByteArray type = suffix.toLatin1();
  return QImageWriter::supportedImageFormats().contains(type) ? type.toUpper() : QByteArray();
}

}  // namespace

int Render(const CommandLine& line) {
  QString error;
  // The type is checked before the project loads or a frame is decoded, so a bad --out name fails
  // at once as a usage error.
  const QByteArray type = PictureType(line.Out);
  if (type.isEmpty()) {
    QStringList known;
    for (const QByteArray& f : QImageWriter::supportedImageFormats()) known << QString::fromLatin1(f);
    return UsageError(QStringLiteral("--out: no picture type is written as '.%1' (%2)")
                          .arg(QFileInfo(line.Out).suffix(), known.join(QStringLiteral(", "))),
                      Command::Render);
  }
  AppSession session;
  if (!line.Project.isEmpty()) {
    QStringList warnings;
    if (!session.LoadProject(line.Project, &error, &warnings)) {
      PrintNote(error);
      return kFailed;
    }
    for (const QString& w : warnings) PrintNote(w);
  }

  QImage frame;
  // When a video frame is grabbed, timeUs is replaced by that frame's own time; with --size it
  // keeps the --at value.
  int64_t timeUs = line.AtUs;
  if (!line.Size.isEmpty()) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(line.Size);
    const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
      return UsageError(
          QStringLiteral("--size needs WxH with sides from 1 to %1, not '%2'").arg(kMaxSide).arg(line.Size),
          Command::Render);
    // QImage is null when the pixels cannot be allocated.
    frame = QImage(w, h, QImage::Format_RGB32);
    if (frame.isNull()) {
      PrintNote(QStringLiteral("not enough memory for a %1 frame").arg(line.Size));
      return kFailed;
    }
    frame.fill(Qt::black);
  } else if (!GrabFrame(line.Video, timeUs, frame, timeUs, error)) {
    PrintNote(error);
    return kFailed;
  }
  WarnWhenOldFilmLacksTexture();
  RewindFilmTexture();
  PaintOutputFrame(session.Layers(), frame, timeUs);
  QString why;
  // JPEG is written at quality 95; other types pass -1.
  if (!PictureFile::Save(frame, line.Out, type.constData(), &why, type == "JPEG" ? 95 : -1)) {
    PrintNote(QStringLiteral("%1: the picture could not be written: %2").arg(line.Out, why));
    return kFailed;
  }
  return kOk;
}

}  // namespace cli
