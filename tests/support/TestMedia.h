#pragma once

// Media fixtures made with our own encoder from lavfi sources, and a plain-libav probe to check
// what a file holds. Every function here needs a QCoreApplication: call EnsureTestApp() first
// (MakeTestClip and RunEncoder do it themselves).

#include "media/FFEncoder.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

// gtest prints QStrings as text.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

struct TestClipRecipe {
  int width = 320;
  int height = 240;
  QString fps = QStringLiteral("25");  // any frame rate text, e.g. "30000/1001"
  double seconds = 1.0;
  bool withVideo = true;  // without it the audio is the graph's only output
  // The lavfi source, with options of its own if any ("color=c=red"); testsrc2 needs even sizes.
  QString videoSource = QStringLiteral("testsrc2");
  QString sourceFormat;  // the pixel format the source is asked for; empty = its own choice
  bool withAudio = true;
  int channels = 2;  // 1, 2 or 6
  int sampleRate = 44100;
  QString videoCodec;  // encoder name; empty = the format's default
  QString audioCodec;
  QString format;        // muxer name; empty = from the file extension
  QString extraOptions;  // appended to the output options
  // Without video only: a cover picture (PNG) as an attached picture stream, the way music files
  // carry album art. The container must take one: ".aiff" does (in its ID3 tag).
  bool coverArt = false;
};

// Frame sizes that catch writes past the end of a picture's rows: widths 1 to 64 with mostly
// odd heights, and 318x240 and 426x240 with odd-height neighbours.
std::vector<QSize> AwkwardFrameSizes();
// A short silent clip of any size, odd ones included (FFV1 4:2:0; give the path ".mkv"), three
// frames of one flat colour.
TestClipRecipe AnySizeClipRecipe(QSize size);
inline constexpr QRgb kAnySizeClipColour = 0xFF2A9D8F;

// Creates a QCoreApplication once for the test process when there is none.
void EnsureTestApp();

// The lavfi graph of a clip (video on out0, audio on the next output), usable as an input with " -f lavfi".
QString TestClipGraph(const TestClipRecipe& recipe);

// Writes the clip to path with TFFEncoder, synchronously. Returns an error text, or empty.
// Without video (which the encoder needs) the sine is written as pcm_s16le into the container.
QString MakeTestClip(const QString& path, const TestClipRecipe& recipe = {});

// A clip made once per test process and kept until it ends: the same name always gives the
// same clip (the recipe of its first call); a failure to make it is a test failure.
struct SharedClip {
  QString path;
  int64_t durationUs = 0;  // as the decoder reports it
  QString error;           // why it could not be made; empty when it was
};
const SharedClip& ClipMadeOnce(const QString& name, const TestClipRecipe& recipe);

// What a run of the encoder reported, in order of arrival.
struct EncoderRun {
  std::vector<ProgressInfo> progress;
  std::vector<TTerminateInfo> terminates;  // the last one has TaskIndex -1 unless timedOut
  bool timedOut = false;
};

// Starts enc (tasks already queued) and spins an event loop until the final terminate event or
// the timeout (then the encoder is stopped). Installs its own OnProgress and OnTerminate.
EncoderRun RunEncoder(TFFEncoder& enc, int timeoutMs = 120000);

// What plain libavformat/libavcodec see in a file.
struct MediaProbe {
  QString error;  // empty when the file opened
  QString formatName;
  QString videoCodec;  // codec name, empty without video
  int width = 0;
  int height = 0;
  double sampleAspect = 0;  // 0 when unknown
  int videoFrames = 0;      // frames decoded (when decoding was asked for)
  double videoStartSec = 0;
  double videoEndSec = 0;  // end of the last decoded frame
  QString audioCodec;
  int channels = 0;
  int sampleRate = 0;
  double audioStartSec = 0;
  double audioEndSec = 0;  // end of the last decoded audio
  QStringList subtitleCodecs;
  double durationSec = 0;  // container duration
  unsigned videoTag = 0;
  double audioPeak = 0;  // largest absolute decoded sample, 1.0 = full scale
  // The colour tags of the first decoded video frame, as the libraries name them ("bt709",
  // "tv", "unknown" when untagged), in the order matrix, primaries, transfer, range.
  QStringList colour;
};

// Frame frameIndex (0 = first) of the file's video, as Format_RGB32, turned into RGB as its
// colour tags say (matrix and range; untagged: BT.601, studio range unless the format is a
// "J" one); null when there is none.
QImage DecodeVideoFrame(const QString& path, int frameIndex = 0);

// Writes a Matroska file with the clip's video and audio plus one SubRip stream holding the
// given lines (one a second from 0 s). Returns an error text, or empty.
QString MakeClipWithSubtitles(const QString& path, const TestClipRecipe& recipe, const QStringList& lines);

// A silent MJPEG clip (give the path ".avi" or ".mkv") whose middle half has every JPEG marker
// overwritten: it opens and its first frames decode, then the decoder fails frame after frame.
// Returns an error text, or empty.
QString MakeClipBrokenMidway(const QString& path, TestClipRecipe recipe);

// Writes the first fraction of the file at from to path: a file cut short. Returns false when
// either file cannot be used.
bool CutFile(const QString& from, const QString& path, double fraction);

// Opens path and, with decode set, decodes every video and audio frame.
MediaProbe ProbeMedia(const QString& path, bool decode = true);
