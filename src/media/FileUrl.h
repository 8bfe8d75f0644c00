#pragma once

// The names the FFmpeg libraries are given for files. To the libraries every name is a URL: a
// file called "pipe:1" would be standard output and "http:x" a network address. A file is
// therefore always handed over as "file:" and its absolute path.

#include <QByteArray>
#include <QString>

struct AVInputFormat;

namespace media {

// "file:" + the absolute path of path (relative to the current folder), UTF-8.
QByteArray FileUrl(const QString& path);

// What to open for an input. A demuxer that reads no file of its own (lavfi, capture devices)
// gets name as it is; anything else must be a readable regular file and gets FileUrl(name). A
// FIFO, a device or a folder is refused: reading one would block or never end. False, with
// *error = "<name>: not a readable file", when refused.
bool InputUrl(const QString& name, const AVInputFormat* format, QByteArray* url, QString* error);

}  // namespace media
