#pragma once

// The arithmetic and texts of a batch run's progress display. Pure functions.

#include <QString>

#include <cstdint>
#include <optional>

namespace RunMath {

// Percent of the current clip: round(position / total x 100), ties to even. Empty when total is
// not positive (no percentage can be computed) or the result is negative (the event is ignored).
std::optional<int> ClipPercent(int64_t positionUs, int64_t totalUs);
// Percent of the whole run: round(p / n + 100 / n x taskIndex), n = task count (at least 1).
int RunPercent(int clipPercent, int taskCount, int taskIndex);
// Remaining time from the whole-run gauge (0..maximum) and the elapsed time:
// round((maximum - value) / value x elapsed). Empty while value is 0 (it cannot be estimated);
// 0 once the gauge is full.
std::optional<int64_t> RemainingUs(int value, int maximum, int64_t elapsedUs);
// FormatTime of the remaining time, or "??:??:??" when it cannot be estimated.
QString RemainingText(std::optional<int64_t> remainingUs);

// "Current Clip [" + (taskIndex + 1) + "/" + taskCount + "]: " + the output name shortened to 63.
QString ClipLine(int taskIndex, int taskCount, const QString& outputFileName);
// The line shown before the run starts: "Current Clip [1/" + count + "]: ".
QString InitialClipLine(int entryCount);
// The queueing gauge after entry i of n: i x (100 div n).
int QueueGauge(int i, int n);

// The output name as a failure message shows it: while it contains "_Title", everything from its
// start through the end of the first "_Title" is deleted.
QString StripTitle(QString outputFileName);
// name + " can not be convert, click 'Ok' button continue."
QString FailureMessage(const QString& outputFileName);

// The questions of the run, exactly as asked ("\n" where the message breaks its line).
QString NoChangesQuestion();  // before a run with nothing to paint ("Tips", OK and Cancel)
QString StopQuestion();       // the stop button's ("Warning", Yes and No)
QString CloseQuestion();      // the close box's and the tray "Exit"'s ("Warning", Yes and No)
// The tray hint while running: the clip line, the elapsed and the remaining time, the percent.
QString TrayHint(const QString& clipLine, const QString& elapsed, const QString& remaining, int runPercent);
// The tray hint once the run has ended.
QString TrayDoneHint();

// Messages of the run, exactly as shown.
inline constexpr const char* kFileOpenError = "File open error: ";
inline constexpr const char* kCannotRun = "Cannot do Run, error: ";
inline constexpr const char* kFinished = "Watermarking process has finished!";
inline constexpr const char* kNoFolder = "Can not find the output folder, please reselect an output folder.";
inline constexpr const char* kUnknownTime = "??:??:??";

}  // namespace RunMath
