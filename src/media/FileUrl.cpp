/*
 * Works out what to give the FFmpeg libraries to open: a readable regular file becomes a "file:"
 * URL, while a name for a demuxer that opens no file of its own is passed on unchanged.
 */
#include "media/FileUrl.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFileInfo>

namespace media {

QByteArray FileUrl(const QString& path) {
  return QByteArrayLiteral("file:") + QFileInfo(path).absoluteFilePath().toUtf8();
}

bool InputUrl(const QString& name, const AVInputFormat* format, QByteArray* url, QString* error) {
  // AVFMT_NOFILE marks such a demuxer; its name is passed on as it is, without any check.
  if (format && (format->flags & AVFMT_NOFILE)) {
    *url = name.toUtf8();
    return true;
  }
  const QFileInfo info(name);  // a symbolic link counts as what it points to
  if (name.isEmpty() || !info.isFile() || !info.isReadable()) {
    if (error) *error = QStringLiteral("%1: not a readable file").arg(name);
    return false;
  }
  *url = FileUrl(name);
  return true;
}

}  // namespace media
