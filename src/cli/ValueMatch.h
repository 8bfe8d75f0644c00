#pragma once

// Forgiving values for the output choices on the command line. A value may be the item text
// exactly as the output window lists it, its index in the list, or what a user of other video
// tools would type: any case, a format by its extension or short name ("mp4", "pal-dvd"), a size
// as "1280x720" or "720p", bit rates with "k" or "M", encoders by their FFmpeg names ("libx264"),
// sample rates as "44.1k", frame rates as "30000/1001". A value that matches nothing gets a
// "did you mean ..." when something is close. Pure.

#include <QString>
#include <QStringList>

namespace cli {

enum class ChoiceList {
  Format,
  Resolution,
  VideoBitrate,
  VideoEncoder,
  FrameRate,
  Aspect,
  Norm,
  Channels,
  AudioBitrate,
  AudioEncoder,
  SampleRate,
  Volume
};

struct ValueMatch {
  int Index = -1;  // into the items; -1 when nothing matched
  int Norm = -1;   // a format named with its norm ("pal-dvd"): the norm's index, else -1
  QString Error;   // why nothing matched, with a suggestion when one is close
};

// Matches value against items (the list the output window shows for that choice right now).
// listOwner names the list in messages for encoders ("MP4").
ValueMatch MatchChoice(ChoiceList list, const QStringList& items, const QString& value,
                       const QString& listOwner = {});

// The short forms accepted for a list, for help texts and messages ("avi, mpg, mp4, ...").
QString ShortForms(ChoiceList list, const QStringList& items);

// The word of vocabulary closest to typed (case-insensitive edit distance), or empty when none is
// close enough to be what the user meant.
QString ClosestWord(const QString& typed, const QStringList& vocabulary);
// Levenshtein distance with adjacent transpositions counted as one edit.
int EditDistance(const QString& a, const QString& b);

}  // namespace cli
