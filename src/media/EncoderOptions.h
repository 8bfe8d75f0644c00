#pragma once

// The engine's reading of option strings in FFmpeg command-line syntax: the tokeniser and the
// output/input option vocabulary, resolved into plain settings the transcoder applies.

#include <QString>
#include <QStringList>

extern "C" {
#include <libavutil/rational.h>
}

#include <map>
#include <optional>
#include <string>

namespace media {

// Splits like a shell for blanks and double quotes: "a b" is one word, \" and \\ inside quotes
// are a quote and a backslash. Returns nullopt (error set) for an unterminated quote.
std::optional<QStringList> SplitOptionString(const QString& text, QString* error);

// What is known of the input when a bare "-target vcd"/"-target dvd" picks its norm.
struct InputFacts {
  AVRational frameRate{0, 1};
};

using OptionMap = std::map<std::string, std::string>;  // AVOption name -> value, later wins

struct OutputSettings {
  std::string format;      // muxer name; empty = guess from the file name
  std::string videoCodec;  // encoder name, "copy", or empty = the format's default
  std::string audioCodec;
  std::string subtitleCodec;
  bool noVideo = false;
  bool noAudio = false;
  bool noSubtitles = false;
  std::string videoFilters;  // libavfilter chain, applied before -r and -s
  AVRational frameRate{0, 1};
  int width = 0;  // -s: scale after the filter chain
  int height = 0;
  double aspect = 0;  // display aspect ratio
  int channels = 0;
  int sampleRate = 0;
  int volume = -1;  // -vol: 256 is unchanged
  unsigned videoTag = 0;
  std::optional<double> qscale;
  std::string pixelFormat;
  OptionMap videoOptions;  // AVCodecContext options of the video encoder
  OptionMap audioOptions;
  OptionMap formatOptions;  // muxer options
  double muxPreloadSeconds = 0;
};

// Reads an output option string for the output file fileName. facts may be null (when the task
// is queued); a bare target then assumes PAL. A muxer's own option (-movflags) belongs to the
// muxer -f names, or without -f to the one the file name stands for. Returns false with error
// naming the option and the reason. Only names and the syntax of values are checked here;
// CheckOutputSettings asks the libraries.
bool ParseOutputOptions(const QStringList& words, const InputFacts* facts, OutputSettings& out,
                        QString* error, const QString& fileName = {});

// Checks the parsed settings against the libraries for the given output file: the muxer exists,
// the encoders exist, every codec and muxer option is accepted with its value, and the filter
// chain parses. Returns false with error naming the option and the library's reason.
bool CheckOutputSettings(const OutputSettings& s, const QString& fileName, QString* error);

struct InputSettings {
  std::string format;  // forced demuxer, empty = probe
  OptionMap demuxerOptions;
};

// Registers libavdevice (lavfi and the capture devices) once per process.
void RegisterDevices();

bool ParseInputOptions(const QStringList& words, InputSettings& out, QString* error);

// Encoder choice when no -c:v/-c:a is given: the format's default codec's encoder, or when
// there is none in this build, the first of a few common encoders the muxer accepts.
std::string DefaultEncoderName(const std::string& formatName, const QString& fileName, bool video);

}  // namespace media
