// render: one frame of a video (or a black frame) with the project's layers and effects.

#include <QImage>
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
constexpr int kMaxSide = 16384;

// The frame at (or just after) timeUs; its own time in frameTimeUs.
bool GrabFrame(const QString& video, int64_t timeUs, QImage& frame, int64_t& frameTimeUs, QString& error) {
  TFFDecoder decoder;
  if (!decoder.LoadFile(video)) {
    error = decoder.LastError();
    return false;
  }
  if (timeUs > 0) decoder.Seek(timeUs);
  bool have = decoder.Decode(-1);
  // Past the end: the last frame the file has.
  if (!have && timeUs > 0) {
    const int64_t duration = decoder.GetFileStreamInfo();
    decoder.Seek(std::max<int64_t>(0, duration - 1000000));
    while (decoder.Decode(-1)) have = decoder.CopyToBitmap(frame);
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
}  // namespace

int Render(const QStringList& args) {
  TCommandLine line;
  QString error;
  if (!ParseCommandLine(args, true, line, error)) return UsageError(error);
  if (!line.Files.isEmpty()) return UsageError(QStringLiteral("unexpected argument '%1'").arg(line.Files[0]));
  if (line.Out.isEmpty()) return UsageError(QStringLiteral("render needs --out FRAME.png"));
  if (line.Video.isEmpty() == line.Size.isEmpty())
    return UsageError(QStringLiteral("render needs either --video FILE --at SECONDS or --size WxH"));
  if (!line.Video.isEmpty() && !line.HaveAt) return UsageError(QStringLiteral("--video needs --at SECONDS"));

  AppSession session;
  if (!line.Project.isEmpty()) {
    QStringList warnings;
    if (!session.LoadProject(line.Project, &error, &warnings)) {
      PrintMessage(error);
      return kFailed;
    }
    for (const QString& w : warnings) PrintMessage(w);
  }

  QImage frame;
  int64_t timeUs = std::llround(line.AtSeconds * 1e6);
  if (!line.Size.isEmpty()) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(line.Size);
    const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
      return UsageError(
          QStringLiteral("--size needs WxH with sides from 1 to %1, not '%2'").arg(kMaxSide).arg(line.Size));
    frame = QImage(w, h, QImage::Format_RGB32);
    if (frame.isNull()) {
      PrintMessage(QStringLiteral("Not enough memory for a %1 frame.").arg(line.Size));
      return kFailed;
    }
    frame.fill(Qt::black);
  } else if (!GrabFrame(line.Video, timeUs, frame, timeUs, error)) {
    PrintMessage(error);
    return kFailed;
  }
  WarnWhenOldFilmLacksTexture();
  RewindFilmTexture();
  PaintOutputFrame(session.Layers(), frame, timeUs);
  QString why;
  if (!PictureFile::Save(frame, line.Out, "PNG", &why)) {
    PrintMessage(QStringLiteral("%1: the picture could not be written: %2").arg(line.Out, why));
    return kFailed;
  }
  return kOk;
}

}  // namespace cli
