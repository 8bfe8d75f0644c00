#pragma once

// What the decoder, the player and the run share about decoding a stream: opening its decoder,
// and the time of a decoded frame.

#include "media/AvHandles.h"

#include <QString>

#include <cstdint>

namespace media {

// Opens the decoder of stream st of file, with the threads the library chooses. On failure null,
// with *error = "No decoder for codec '<codec>' in \"<file>\"" or "Cannot open the <decoder>
// decoder for \"<file>\": <the library's reason>".
av::CodecContext OpenDecoder(const AVStream* st, const QString& file, QString* error);

// A decoded frame's time in microseconds from startUs (the start of the file): its best-effort
// time stamp, else its presentation time; a time before the start counts as the start. -1 when
// the frame carries no time at all.
int64_t FrameTimeUs(const AVFrame* f, const AVStream* st, int64_t startUs);

}  // namespace media
