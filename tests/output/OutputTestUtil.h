#pragma once

#include <QSet>
#include <QString>

#include <ostream>

#include "output/OptionBuilder.h"

// The real FFmpeg default-encoder guess with a fixed machine around it: no libfaac unless asked,
// a given set of existing files and processor count.
inline OptionEnvironment TestEnvironment(QSet<QString> files = {}, bool libfaac = false, int processors = 1) {
  OptionEnvironment env;
  env.DefaultEncoder = &FFmpegDefaultEncoder;
  env.EncoderExists = [libfaac](const QString& name) {
    return name == QLatin1String("libfaac") ? libfaac : true;
  };
  env.FileExists = [files](const QString& path) { return files.contains(path); };
  env.ProcessorCount = processors;
  return env;
}

// A 640x480, 25 fps AVI with MPEG-4 video at 1000 kbit/s and stereo MP3 at 128 kbit/s.
inline OutputSource AviSource(const QString& path = QStringLiteral("/in/clip.avi")) {
  OutputSource s;
  s.FullPath = path;
  s.VideoKbps = QStringLiteral("1000");
  s.AudioKbps = QStringLiteral("128");
  s.Width = 640;
  s.Height = 480;
  s.FrameRateNum = 25;
  s.FrameRateDen = 1;
  s.Channels = 2;
  s.SampleRate = 44100;
  s.AudioCodec = QStringLiteral("mp3");
  s.VideoCodec = QStringLiteral("mpeg4");
  return s;
}

inline OutputChoices ChoicesFor(int format, const QString& folder = QStringLiteral("/out")) {
  OutputChoices c;
  c.Folder = folder;
  if (format != ofAVI) ApplyFormat(c, format);
  return c;
}

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
