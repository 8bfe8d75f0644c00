#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

// One input video of the file list with the facts probed when it was added. The list owns its
// entries; the thumbnail is a value and goes with the entry.
struct TList_item {
  bool Selected = false;
  QImage Thumbnail;       // 100 x 80, Format_RGB888; null when no frame could be grabbed
  QString DisplayName;    // FullPath shortened to 45 characters
  QString FullPath;       // as added; the identity for duplicate detection (case-sensitive)
  QString DurationText;   // "HH:MM:SS"
  QString SizeText;       // file size as the decoder writes it, upper-cased
  QString ForcedFormat;   // demuxer name the file was opened with (empty: probed)
  QString VideoKbps;      // kbit/s, may be empty
  QString AudioKbps;      // kbit/s; "128" when the file has no audio
  int32_t Channels = -1;  // -1 without audio
  QString AudioCodec;     // empty without audio
  QString VideoCodec;
  int32_t Width = 0;
  int32_t Height = 0;
  int64_t Duration = 0;  // microseconds
  // Not shown in the list, but the output options need them to keep the input's rates.
  int32_t FrameRateNum = 0;
  int32_t FrameRateDen = 0;
  int32_t SampleRate = 0;
};
