#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Still pictures that Qt's image plugins do not read, decoded in process by libavcodec:
// JPEG 2000 (.jp2 boxes or a bare code stream), PCX and its multi-page DCX wrapper, Photoshop
// PSD, run-length Targa, PAM (also under .ppm/.pxm names), SGI, XWD and Alias PIX.
// JPEG, PNG, GIF, BMP and TIFF are left to Qt: when Qt refuses one of those the file is broken,
// and libavcodec would only paint what it could salvage of it.
//
// The format is taken from the file's content first and from its extension only for the
// formats that carry no signature (Targa and its .vda/.icb/.vst variants, Alias PIX).
// A DCX file gives its first page. Thread-safe: every call works on its own decoder.

// The picture in path as ARGB32 (non-premultiplied) when its pixel format has alpha or a
// palette, RGB32 otherwise. A null image when the file is missing, larger than
// kMaxStillPictureBytes, of no format listed above, or does not decode in full.
QImage ReadStillPicture(const QString& path);
// The same for a file's bytes; fileName only lends its extension to the format guess.
QImage DecodeStillPicture(const QByteArray& bytes, const QString& fileName);

// Files and decoded pictures larger than this are refused (Qt's image reader has the same
// default allocation limit): a damaged header must not make us allocate gigabytes.
inline constexpr qint64 kMaxStillPictureBytes = 256LL * 1024 * 1024;
