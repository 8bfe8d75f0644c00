#pragma once

// The records TFFEncoder takes and reports: a task's input and output options, how the output is
// created, and the progress, terminate and frame hook events. Plain values without the engine's
// threads, for the code that prepares tasks and listens to a run (output/, batch/).

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

struct TInputOptions {
  QString FileName;
  QString Options;  // e.g. " -f lavfi"
};

// How a task creates its output file when it starts (never earlier).
enum class OutputCreation {
  // A new file only, never following a link: anything already at the name (a file, a folder, a
  // link, even one that points nowhere) counts as taken, and the task writes the first free name
  // of NameRule instead (or fails without one).
  Exclusive,
  // Whatever is at the name is replaced, by rename, once the task has succeeded; a failed task
  // leaves it untouched.
  Replace
};

struct TOutputOptions {
  QString FileName;
  QString Options;              // e.g. " -b:v 1000k -c:v libx264 -vf \"scale=320:240\""
  bool VideoInputHook = false;  // call OnVideoInputHook for every decoded video frame
  int HookBitsPixel = 32;       // only 32 is supported
  OutputCreation Creation = OutputCreation::Exclusive;
  // The n-th name of the program's unique-name rule (n = 0, 1, ...), empty when none is left;
  // called on the worker thread when FileName was taken after the task was queued.
  std::function<QString(int64_t n)> NameRule;
};

struct ProgressInfo {
  int TaskIndex;
  int64_t Position;  // microseconds of output written so far
  int64_t Total;     // microseconds; the input's duration (0 when unknown)
};

struct TTerminateInfo {
  int TaskIndex;  // -1 once all tasks have ended
  bool Finished;  // the task ran to its end (or, for -1, the run is over)
  bool Exception;
  QString ExceptionMsg;  // why the task failed; or, when it ended early, what it reached
  // The input ended before its announced end (a file cut short): the output was finished properly
  // and holds the input up to this time (microseconds). Finished and Exception are then false.
  // -1 otherwise.
  int64_t EndedEarlyAt = -1;
};

struct VideoHookInfo {
  int TaskIndex;
  QImage* Bitmap;  // Format_RGB32 at the input frame size, before the output's filters
  int64_t PTS;     // microseconds from the start of the input
};
