#pragma once

// A small GIF89a encoder for the pictures the build draws (Qt reads GIF but cannot write it).
//
// Every frame is stored at full size with the "restore to background" disposal, so a transparent
// pixel never shows the frame before it. The colours of all frames share one global palette of
// at most 255 colours (exact when the frames hold no more, median cut otherwise) plus one
// transparent index; a pixel whose alpha is below 128 is transparent, any other is opaque.

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <vector>

struct GifFrame {
  QImage image;      // any format; every frame of one file has the same size
  int delayCs = 10;  // shown for this many hundredths of a second (0..65535)
};

namespace GifWriter {

// The palette that EncodeGif uses for these frames: at most 255 opaque colours, in no particular
// order (the transparent entry is not part of it).
std::vector<QRgb> BuildPalette(const std::vector<GifFrame>& frames);

// LZW-compresses palette indexes as a GIF image's data: the minimum code size byte is not
// included, the sub-blocks and their terminating zero-length block are. minCodeSize is 2..8 and
// every index is below 1 << minCodeSize.
QByteArray CompressIndexes(const std::vector<uint8_t>& indexes, int minCodeSize);

// The whole file. loops = 0 repeats forever; a single frame is written without the looping
// extension. Empty on an empty frame list, frames of different or empty sizes, or a delay or a
// size outside 0..65535.
QByteArray EncodeGif(const std::vector<GifFrame>& frames, int loops = 0);

// EncodeGif into a file; an empty string on success, else what failed.
QString WriteGif(const QString& path, const std::vector<GifFrame>& frames, int loops = 0);

}  // namespace GifWriter
