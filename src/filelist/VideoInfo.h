#pragma once

// The twelve facts of the video information window, read from a fresh probe of one file. Field
// names are the names of the window's read-only edits.

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <utility>

#include "media/FFDecoder.h"

struct VideoInfoFields {
  QString Edit1;   // file name without folder
  QString Edit2;   // duration
  QString Edit3;   // bit rate
  QString edit5;   // file size
  QString edit6;   // creation time "yyyy-mm-dd,hh:mm:ss"
  QString edit7;   // video codec
  QString edit8;   // resolution
  QString edit9;   // frame rate
  QString edit10;  // audio codec
  QString edit11;  // audio bit rate
  QString edit12;  // sample rate
  QString edit13;  // channels

  // (control name, value) in the window's order, top to bottom.
  std::array<std::pair<const char*, QString>, 12> Named() const;
};

// The fields from the decoder's information text, the stream facts and the file's creation time
// (an invalid time leaves edit6 empty). Pure.
VideoInfoFields VideoInfoFromText(const QString& infoText, const TFFDecoder::VideoStreamInfo& video,
                                  const TFFDecoder::AudioStreamInfo& audio, const QDateTime& created);

// Opens `path` with `decoder`, reads the fields and closes the file again. Empty when the file no
// longer opens (the window then closes without a message).
std::optional<VideoInfoFields> ReadVideoInfo(TFFDecoder& decoder, const QString& path);

// The file's creation time where the file system records one, else its last status change.
QDateTime FileCreationTime(const QString& path);
