#pragma once

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

#include "media/EncoderTypes.h"
#include "output/OutputChoices.h"
#include "output/OutputSource.h"

// Translation of the output choices plus one input's probed properties into the engine's input
// and output options: an option string in FFmpeg command-line syntax, a filter chain, the hook
// flag and a unique output file name. Pure apart from the questions in OptionEnvironment.

enum class StreamKind { Video, Audio };

// What the builder asks of the machine. System() answers from the FFmpeg libraries, the file
// system and the processor count; tests pass their own answers.
struct OptionEnvironment {
  // Is there an encoder of this short name ("libfaac")?
  std::function<bool(const QString& name)> EncoderExists;
  // Is the name taken? System(): anything on disk at it (OutputNames::OnDisk).
  std::function<bool(const QString& path)> FileExists;
  // FFmpeg's default encoder for a file called name: the guessed output format's default codec of
  // the kind, then that codec's encoder; its short name, or empty when any step finds nothing.
  std::function<QString(const QString& name, StreamKind kind)> DefaultEncoder;
  int ProcessorCount = 1;

  static OptionEnvironment System();
};

// The unique-name rule: the n-th output name for base (the folder and the input's name without its
// extension) and suffix (the format's ending, e.g. ".avi" or "_rv20.rm"): n = 0 gives
// base + "_(new)" + suffix, n >= 1 base + "_(new_" + n + ")" + suffix; empty once n passes the
// bound of the search (100000).
QString OutputNameCandidate(const QString& base, const QString& suffix, int64_t n);

// The default encoder lookup on the linked FFmpeg libraries (av_guess_format, av_guess_codec,
// avcodec_find_encoder).
QString FFmpegDefaultEncoder(const QString& name, StreamKind kind);

struct BuiltOptions {
  bool Ok = false;
  QString Error;          // why nothing was built; empty when Ok
  TInputOptions Input;    // FileName = the input, Options = " -f <forced format>" or empty
  TOutputOptions Output;  // FileName = OutputName, Options = the option string
  QString Filters;        // the filter chain inside "-vf" (empty: none)
  QString OutputName;     // also Output.FileName
};

// Builds the options of one entry. layerFlag: a visible layer or an effect is to be painted
// (becomes VideoInputHook and rules out copying the video). takenNames: output names already
// given to entries queued before this one; the result never equals one of them nor a name
// env.FileExists calls taken (the caller adds OutputName to the set before building the next
// entry). Output.NameRule carries the unique-name rule of this entry to the task.
BuiltOptions BuildOutputOptions(const OutputChoices& choices, const OutputSource& source, bool layerFlag,
                                const QSet<QString>& takenNames, const OptionEnvironment& env);
