#pragma once

// The figures of a run's progress as the command line shows them, and the texts made of them.
// Pure: the run command measures, these functions only write.

#include <QString>

#include <cstdint>

namespace cli {

struct ProgressFigures {
  int Task = 0;  // 1-based
  int Tasks = 0;
  QString Name;           // the input's file name
  double Percent = -1;    // of the task; negative while unknown
  double RunPercent = 0;  // of the whole run
  double Fps = -1;        // frames a second of the task so far; negative while unknown
  double Speed = -1;      // seconds of video a second of work; negative while unknown
  int64_t LeftUs = -1;    // time left for the whole run; negative while unknown
};

// The one line a terminal shows: "[2/5] clip.mp4  43%  187 fps  7.5x  00:00:12 left", never wider
// than width columns. When it does not fit, the name is shortened first, then the speed, the
// frames a second and the name are left out, in that order.
QString TerminalLine(const ProgressFigures& f, int width);

// The line a log gets: "[2/5] clip.mp4: 40% (187 fps, 7.5x, 00:00:12 left)".
QString LogLine(const ProgressFigures& f);

// Which tenth of a task a percentage lies in (0..10): a log gets a line when it grows.
int Tenth(double percent);

// "00:00:12" for a duration; "--:--:--" when negative (unknown).
QString Clock(int64_t us);

}  // namespace cli
