#pragma once

// One transcoding task: demux, decode, hook, filter, encode and mux one input into one output.
// Runs on the caller's thread (the encoder's worker) from start to end.

#include "media/EncoderOptions.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace media {

struct TaskPlan {
  QString inputFile;
  InputSettings input;
  QString outputFile;
  QStringList outputWords;  // the output options, read again once the input is known
  bool videoHook = false;
  // How the output file is created (OutputFile.h): exclusively, trying the rule's names when
  // outputFile is taken, or replacing what is there once the task has succeeded.
  bool replaceOutput = false;
  std::function<QString(int64_t n)> outputNameRule;
};

struct TranscodeCallbacks {
  std::function<bool()> stopRequested;  // polled between packets; the output is then finished
  std::function<void()> waitWhilePaused;
  std::function<void(int64_t positionUs, int64_t totalUs)> progress;
  std::function<void(QImage& bitmap, int64_t ptsUs)> videoHook;  // used when plan.videoHook
  std::function<void(const QString&)> warning;
  // The output file has been created under this name (the planned one or the rule's next free one).
  std::function<void(const QString& name)> outputCreated;
};

struct TranscodeResult {
  bool ok = false;
  bool stopped = false;
  // The input ended before its announced end (cut short, or unreadable from some point on): the
  // output, finished properly, reaches this time (microseconds); -1 when the input was read whole.
  int64_t endedEarlyUs = -1;
  QString endedEarly;  // says so, naming the file and the time reached
  QString error;       // names the file and the library's reason
  QString outputFile;  // the name written; empty when no file was created
};

TranscodeResult RunTranscode(const TaskPlan& plan, const TranscodeCallbacks& callbacks);

}  // namespace media
