#include "app/core/PictureFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace PictureFile {

namespace {

bool Fail(QString* error, const QString& why) {
  if (error) *error = why;
  return false;
}

// All of bytes into an open, unbuffered file: every failed write surfaces here with its reason.
// (A buffered QSaveFile in Qt 6.4 loses an error of the final flush and renames a cut-off file
// into place.)
bool WriteAll(QFileDevice& file, const QByteArray& bytes, QString* error) {
  qint64 done = 0;
  while (done < bytes.size()) {
    const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
    if (n <= 0) return Fail(error, file.errorString());
    done += n;
  }
  return true;
}

}  // namespace

bool Save(const QImage& image, const QString& path, const char* format, QString* error, int quality) {
  if (image.isNull()) return Fail(error, QStringLiteral("there is no picture"));
  const QFileInfo info(path);
  if (info.isDir()) return Fail(error, QStringLiteral("it is a folder"));

  // Encoded in memory first: an encoder failure touches no file at all.
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) return Fail(error, writer.errorString());
  }

  if (info.exists() && !info.isFile()) {
    // A device or a pipe: written straight, never replaced by a file of that name.
    QFile device(path);
    if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return Fail(error, device.errorString());
    return WriteAll(device, bytes, error);
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return Fail(error, file.errorString());
  if (!WriteAll(file, bytes, error)) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) return Fail(error, file.errorString());
  return true;
}

}  // namespace PictureFile
