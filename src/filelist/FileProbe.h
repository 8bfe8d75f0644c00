#pragma once

// Probing one input file into a file list entry, and the entry's thumbnail.

#include <QImage>
#include <QString>

#include "filelist/ListItem.h"
#include "media/FFDecoder.h"

// Probes `path` with `decoder` and fills every field of `item` except Selected and DisplayName
// (the list sets those). False when the file does not open, has no decodable video or is a single
// frame (a still picture); the decoder's file is closed in every case.
bool ProbeFile(TFFDecoder& decoder, const QString& path, TList_item& item);

// The 100 x 80 thumbnail of a frame: shrunk (never enlarged) to fit, aspect ratio kept, centred on
// black, 24-bit. Shrinking uses Qt's smooth (area-averaging) scaler.
inline constexpr int kThumbnailWidth = 100;
inline constexpr int kThumbnailHeight = 80;
QImage MakeThumbnail(const QImage& frame);
