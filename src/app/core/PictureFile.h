#pragma once

#include <QImage>
#include <QString>

// Writing a picture file so that a failure is seen and never leaves a half-written file.
namespace PictureFile {

// Writes image to path in format ("PNG", "JPEG", "BMP"; quality -1 = the format's default).
// A regular file (new or existing) is written beside its name and renamed over it only once
// complete, so a full disk or any other failure leaves the old file, or none, as it was.
// An existing device or pipe (/dev/stdout) is written straight and is never replaced by a file.
// False with the reason in *error ("No space left on device", ...) when anything failed.
bool Save(const QImage& image, const QString& path, const char* format, QString* error, int quality = -1);

}  // namespace PictureFile
