// The batch run's arithmetic and its controller, driven by a scripted engine.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <map>

#include "batch/BatchRun.h"
#include "batch/RunMath.h"
#include "batch/ScriptedEngine.h"

namespace {

// The argument count and vector are static because QCoreApplication keeps references to them for
// its whole life; the application is created only once per process.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "batch_test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Clip holds -1 where the progress carried no clip percent. This lets a missing percent be told
// apart from 0.
struct RecordingView : BatchView {
  QStringList tips, warnings, lines, times;
  std::vector<int> clip, run, finished;
  bool settingsEnabled = true, ended = false, completed = false, completedStopped = false;
  void ShowTips(const QString& t) override { tips << t; }
  void ShowWarning(const QString& t) override { warnings << t; }
  void SettingsEnabled(bool e) override { settingsEnabled = e; }
  void Progress(const RunProgress& p) override {
    lines << p.ClipLine;
    clip.push_back(p.Clip.value_or(-1));
    run.push_back(p.Run);
  }
  void Times(const QString& e, const QString& r) override { times << e + "|" + r; }
  void TaskFinished(int i, const QString&) override { finished.push_back(i); }
  void RunEnded(bool) override { ended = true; }
  void Completed(bool stopped) override {
    completed = true;
    completedStopped = stopped;
  }
};

// Task i is always built from inputs[i] and outputs[i] and never fails, so both lists need at
// least as many entries as the queue count.
BatchRun::TaskBuilder Builder(QStringList inputs, QStringList outputs) {
  return [inputs, outputs](int i, QString&) {
    QueuedTask t;
    t.Input.FileName = inputs[i];
    t.Output.FileName = outputs[i];
    return std::optional<QueuedTask>(t);
  };
}

// Pumps events until the flag is set or 5 s pass; it never fails itself, the caller checks the
// flag. Completion is awaited this way because it arrives through the event loop after the final
// terminate.
void WaitFor(const bool& flag) {
  QElapsedTimer t;
  t.start();
  while (!flag && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// ClipPercent rounds half to even (12.5 gives 12, 13.5 gives 14), caps at 100, and gives nothing
// for a negative position or a total of zero or less. RunPercent counts earlier tasks as whole:
// (index*100 + p)/n rounded, e.g. (1*100+50)/2 = 75 and 100/3 = 33.3 gives 33. QueueGauge
// truncates instead: 200/3 = 66.7 gives 66.
TEST(RunMath, Percentages) {
  struct Clip {
    int64_t pos, total;
    std::optional<int> want;
  } clips[] = {{0, 1000, 0},    {500, 1000, 50},           {1000, 1000, 100},    {1005, 1000, 100},
               {125, 1000, 12},  // 12.5: ties to even
               {135, 1000, 14}, {-20, 1000, std::nullopt}, {5, 0, std::nullopt}, {5, -1, std::nullopt}};
  for (const Clip& c : clips)
    EXPECT_EQ(RunMath::ClipPercent(c.pos, c.total), c.want) << c.pos << "/" << c.total;
  struct Run {
    int p, n, index, want;
  } runs[] = {{100, 3, 0, 33}, {100, 3, 1, 67}, {100, 3, 2, 100}, {0, 3, 1, 33},
              {50, 2, 1, 75},  {50, 1, 0, 50},  {0, 0, 0, 0}};
  for (const Run& r : runs)
    EXPECT_EQ(RunMath::RunPercent(r.p, r.n, r.index), r.want) << r.p << " " << r.n << " " << r.index;
  EXPECT_EQ(RunMath::QueueGauge(2, 3), 66);
  EXPECT_EQ(RunMath::QueueGauge(0, 0), 0);
}

// The rest is the elapsed time scaled by what is left: 25 % done after 2 s leaves 2*75/25 = 6 s.
// At 0 % it is unknown, and 1 % after an hour leaves 99 hours.
TEST(RunMath, RemainingTime) {
  EXPECT_EQ(RunMath::RemainingText(RunMath::RemainingUs(0, 100, 5000000)), "??:??:??");
  EXPECT_EQ(RunMath::RemainingText(RunMath::RemainingUs(25, 100, 2000000)), "00:00:06");
  EXPECT_EQ(RunMath::RemainingText(RunMath::RemainingUs(1, 100, 3600000000LL)), "99:00:00");
  EXPECT_EQ(RunMath::RemainingUs(100, 100, 9000000), 0);
}

// Everything up to and including the last "_Title" is dropped. A near miss such as "_Titl" leaves
// the name whole, and a name that is only "_Title" becomes empty.
TEST(RunMath, FailureNamesDropEverythingThroughTheLastTitle) {
  struct Case {
    const char* out;
    const char* shown;
  } cases[] = {{"/o/clip_(new).avi", "/o/clip_(new).avi"},
               {"/o/My_Title_clip_(new).avi", "_clip_(new).avi"},
               {"/o/a_Title_b_Title_c.avi", "_c.avi"},
               {"/o/x_Titl.avi", "/o/x_Titl.avi"},
               {"_Title", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(RunMath::StripTitle(QString::fromLatin1(c.out)), QString::fromLatin1(c.shown));
    EXPECT_EQ(RunMath::FailureMessage(QString::fromLatin1(c.out)),
              QString::fromLatin1(c.shown) + " can not be convert, click 'Ok' button continue.");
  }
}

// The index is zero-based and shown one-based. A long name is shortened to at most 65 characters,
// keeping its end, so the file name stays readable.
TEST(RunMath, ClipLineShortensTheOutputName) {
  EXPECT_EQ(RunMath::ClipLine(1, 3, "/o/a.avi"), "Current Clip [2/3]: /o/a.avi");
  const QString longName = "/home/user/videos/holidays/2024/summer/at the lake/clips/edited/final_(new).avi";
  const QString line = RunMath::ClipLine(0, 1, longName);
  EXPECT_TRUE(line.startsWith("Current Clip [1/1]: "));
  EXPECT_LE(line.size() - QString("Current Clip [1/1]: ").size(), 65);
  EXPECT_TRUE(line.endsWith("final_(new).avi"));
  EXPECT_EQ(RunMath::InitialClipLine(4), "Current Clip [1/4]: ");
}

class BatchRunTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApp(); }
  ScriptedEngine engine;
  RecordingView view;
};

// The engine refusing an input gives "File open error: " plus its error, and refusing an output
// gives "Cannot do Run, error: ". Either way every task is cleared, the settings stay usable and
// Start then fails.
TEST_F(BatchRunTest, QueueFailuresClearEverythingAndKeepSettingsEnabled) {
  struct Case {
    QStringList inputs, outputs;
    const char* message;
  } cases[] = {
      {{"/i/a.avi", "/i/noopen.avi"},
       {"/o/a.avi", "/o/b.avi"},
       "File open error: /i/noopen.avi: No such file or directory"},
      {{"/i/a.avi", "/i/b.avi"},
       {"/o/a.avi", "/o/badopt.avi"},
       "Cannot do Run, error: Unknown encoder 'nonesuch'"},
  };
  for (const Case& c : cases) {
    ScriptedEngine e;
    RecordingView v;
    BatchRun run(e, &v);
    run.Open(2);
    EXPECT_FALSE(run.Queue(2, Builder(c.inputs, c.outputs)));
    EXPECT_EQ(e.tasks, 0);
    EXPECT_GE(e.clears, 1);
    EXPECT_EQ(v.warnings, QStringList{QString::fromLatin1(c.message)});
    EXPECT_TRUE(v.settingsEnabled);
    EXPECT_FALSE(run.Start());
  }
}

// The builder is called only twice: the failure at entry 1 ends the queue at once. Its reason is
// shown, and no task or outcome is left behind.
TEST_F(BatchRunTest, BuilderFailureStopsTheQueueWithItsReason) {
  BatchRun run(engine, &view);
  int built = 0;
  const auto build = [&](int i, QString& error) -> std::optional<QueuedTask> {
    ++built;
    if (i == 1) {
      error = "No free output name for /i/b.avi";
      return std::nullopt;
    }
    QueuedTask t;
    t.Input.FileName = "/i/a.avi";
    t.Output.FileName = "/o/a.avi";
    return t;
  };
  EXPECT_FALSE(run.Queue(3, build));
  EXPECT_EQ(built, 2);
  EXPECT_EQ(engine.tasks, 0);
  EXPECT_EQ(view.warnings, QStringList{"Cannot do Run, error: No free output name for /i/b.avi"});
  EXPECT_TRUE(run.Outcomes().empty());
}

TEST_F(BatchRunTest, ThreeTasksShowClipNumbersAndWholeRunPercent) {
  BatchRun run(engine, &view);
  run.SetAfterDone(0);
  run.Open(3);
  ASSERT_TRUE(
      run.Queue(3, Builder({"/i/a.avi", "/i/b.avi", "/i/c.avi"}, {"/o/a.avi", "/o/b.avi", "/o/c.avi"})));
  EXPECT_FALSE(view.settingsEnabled);
  ASSERT_TRUE(run.Start());
  // Cleared so that only the lines from the progress events below are counted, not whatever Start
  // itself reported.
  view.lines.clear();
  view.run.clear();
  for (int i = 0; i < 3; ++i) {
    engine.SendProgress(i, 500000, 1000000);
    engine.SendProgress(i, 1000000, 1000000);
    engine.SendTerminate(i, true);
  }
  EXPECT_EQ(view.lines[0], "Current Clip [1/3]: /o/a.avi");
  EXPECT_EQ(view.lines[2], "Current Clip [2/3]: /o/b.avi");
  EXPECT_EQ(view.lines[4], "Current Clip [3/3]: /o/c.avi");
  EXPECT_EQ(view.run, (std::vector<int>{17, 33, 50, 67, 83, 100}));
  EXPECT_EQ(view.finished, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(run.LatestOutput(), "/o/c.avi");
  engine.SendTerminate(-1, true);
  // RunEnded comes straight from the final terminate; Completed comes later through the event
  // loop.
  EXPECT_TRUE(view.ended);
  WaitFor(view.completed);
  EXPECT_TRUE(view.completed);
  EXPECT_FALSE(view.completedStopped);
  EXPECT_TRUE(run.AllFinished());
  // After-done action 0 still shows the finishing tip.
  EXPECT_EQ(view.tips, QStringList{"Watermarking process has finished!"});
  EXPECT_TRUE(view.warnings.isEmpty());
}

TEST_F(BatchRunTest, FailedTaskWarnsTwiceAndTheRunGoesOn) {
  BatchRun run(engine, &view);
  run.SetAfterDone(0);
  run.Open(2);
  ASSERT_TRUE(run.Queue(2, Builder({"/i/a.avi", "/i/b.avi"}, {"/o/My_Title_a_(new).avi", "/o/b_(new).avi"})));
  ASSERT_TRUE(run.Start());
  // The engine's error is shown first. Then the failure message with the output name cut through
  // "_Title".
  engine.SendTerminate(0, false, "/i/a.avi: Invalid data found when processing input");
  engine.SendTerminate(1, true);
  engine.SendTerminate(-1, true);
  EXPECT_EQ(view.warnings, QStringList({"/i/a.avi: Invalid data found when processing input",
                                        "_a_(new).avi can not be convert, click 'Ok' button continue."}));
  EXPECT_TRUE(run.Stopped());
  EXPECT_EQ(view.finished, std::vector<int>{1});
  WaitFor(view.completed);
  EXPECT_TRUE(view.completedStopped);
  EXPECT_EQ(view.tips, QStringList{"Watermarking process has finished!"});  // still shown for "No Action"
  EXPECT_FALSE(run.AllFinished());
  EXPECT_TRUE(run.Outcomes()[0].Failed);
  EXPECT_TRUE(run.Outcomes()[1].Finished);
}

// A task whose input ended early: its output is kept and counted as the latest, the warning says
// where it ended, and the run goes on without counting as stopped.
TEST_F(BatchRunTest, ATaskThatEndedEarlyIsReportedAndTheRunGoesOn) {
  BatchRun run(engine, &view);
  run.SetAfterDone(0);
  run.Open(2);
  ASSERT_TRUE(run.Queue(2, Builder({"/i/a.mkv", "/i/b.mkv"}, {"/o/a.mkv", "/o/b.mkv"})));
  ASSERT_TRUE(run.Start());
  const QString why = "Input file \"/i/a.mkv\" ends early: it was converted up to 1.20 s of 3.00 s";
  engine.logs[0] = {why};
  // Sent without the helper to pass the fifth field, the position in microseconds where the input
  // ended. It is not finished and has no error flag, but it carries a message. The log is set
  // first, so it is there when the run handles the task's end.
  emit engine.terminated({0, false, false, why, 1200000});
  engine.SendTerminate(1, true);
  EXPECT_EQ(view.warnings, QStringList{why});
  EXPECT_EQ(view.finished, std::vector<int>{1});
  EXPECT_FALSE(run.Stopped());
  const TaskOutcome& early = run.Outcomes()[0];
  EXPECT_EQ(early.EndedEarlyAt, 1200000);
  EXPECT_FALSE(early.Finished);
  EXPECT_FALSE(early.Failed);
  EXPECT_EQ(early.Notes, QStringList{why});
  // -1 marks a task that did not end early.
  EXPECT_EQ(run.Outcomes()[1].EndedEarlyAt, -1);
  EXPECT_TRUE(run.Outcomes()[1].Notes.isEmpty());
  EXPECT_FALSE(run.AllFinished());
  engine.SendTerminate(-1, true);
  WaitFor(view.completed);
  EXPECT_FALSE(view.completedStopped);
}

// Nothing was opened or started here. A total of 0 still moves the clip line, with no clip percent
// and a run percent of 0, while a negative position is dropped without any progress call.
TEST_F(BatchRunTest, ProgressWithoutLengthOrWithNegativePosition) {
  BatchRun run(engine, &view);
  ASSERT_TRUE(run.Queue(1, Builder({"/i/a.avi"}, {"/o/a.avi"})));
  engine.SendProgress(0, 100, 0);  // unknown length: the line moves, the gauges do not
  ASSERT_EQ(view.clip.size(), 1u);
  EXPECT_EQ(view.clip[0], -1);
  EXPECT_EQ(view.run[0], 0);
  engine.SendProgress(0, -5, 100);  // ignored
  EXPECT_EQ(view.clip.size(), 1u);
}

TEST_F(BatchRunTest, ElapsedAndRemainingTime) {
  BatchRun run(engine, &view);
  ASSERT_TRUE(run.Queue(1, Builder({"/i/a.avi"}, {"/o/a.avi"})));
  // Each Tick adds a second to the elapsed time. The remaining time stays unknown until some
  // progress has arrived.
  run.Tick();
  EXPECT_EQ(view.times.last(), "00:00:01|??:??:??");
  engine.SendProgress(0, 250, 1000);
  run.Tick();
  // 25 % after 2 s leaves 6 s, as in RunMath.RemainingTime.
  EXPECT_EQ(view.times.last(), "00:00:02|00:00:06");
}

TEST_F(BatchRunTest, PauseResumeAndStop) {
  BatchRun run(engine, &view);
  ASSERT_TRUE(run.Queue(2, Builder({"/i/a.avi", "/i/b.avi"}, {"/o/a.avi", "/o/b.avi"})));
  ASSERT_TRUE(run.Start());
  run.Pause();
  EXPECT_TRUE(run.Paused());
  EXPECT_EQ(engine.pauses, 1);
  // The engine is still working, so the engine is resumed and no new start is made.
  run.Resume();  // working: resumes instead of starting again
  EXPECT_EQ(engine.resumes, 1);
  EXPECT_FALSE(run.Paused());
  run.Stop();
  EXPECT_TRUE(run.Stopped());
  EXPECT_EQ(engine.stops, 1);
  // Stopping clears the engine's tasks. Open then lifts the stopped state for the next run.
  EXPECT_EQ(engine.tasks, 0);
  // Starting again runs only what is queued anew.
  run.Open(1);
  EXPECT_FALSE(run.Stopped());
  ASSERT_TRUE(run.Queue(1, Builder({"/i/c.avi"}, {"/o/c.avi"})));
  EXPECT_EQ(engine.tasks, 1);
  EXPECT_EQ(run.Outcomes().size(), 1u);
}

TEST_F(BatchRunTest, TheNameATaskActuallyWroteIsWhatTheRunShows) {
  // The first name was taken after queueing; the task wrote the rule's next free name.
  BatchRun run(engine, &view);
  run.SetAfterDone(0);
  run.Open(2);
  ASSERT_TRUE(run.Queue(2, Builder({"/i/a.avi", "/i/b.avi"}, {"/o/a_(new).avi", "/o/b_(new).avi"})));
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(run.Outcomes()[0].Output, "/o/a_(new).avi");  // not started yet: the queued name
  // From here the engine reports the name it actually wrote. The clip line, the outcome, the
  // latest output and the failure message all follow that name, not the queued one.
  engine.written[0] = "/o/a_(new_1).avi";
  engine.SendProgress(0, 500, 1000);
  EXPECT_EQ(view.lines.last(), "Current Clip [1/2]: /o/a_(new_1).avi");
  engine.SendTerminate(0, true);
  engine.written[1] = "/o/b_(new_4).avi";
  engine.SendTerminate(1, false, "/i/b.avi: Invalid data found when processing input");
  EXPECT_EQ(run.Outcomes()[0].Output, "/o/a_(new_1).avi");
  EXPECT_EQ(run.LatestOutput(), "/o/a_(new_1).avi");
  EXPECT_EQ(run.Outcomes()[1].Output, "/o/b_(new_4).avi");
  EXPECT_EQ(view.warnings.last(), "/o/b_(new_4).avi can not be convert, click 'Ok' button continue.");
  engine.SendTerminate(-1, true);
  WaitFor(view.completed);
  // The engine's names are cleared with its tasks at completion, yet the outcome keeps the name it
  // last saw.
  EXPECT_EQ(run.Outcomes()[0].Output, "/o/a_(new_1).avi") << "kept after the tasks were cleared";
}

TEST_F(BatchRunTest, StopHandlesTheEnginesLastEventsBeforeItReturns) {
  BatchRun run(engine, &view);
  run.SetAfterDone(0);
  run.Open(2);
  ASSERT_TRUE(run.Queue(2, Builder({"/i/a.avi", "/i/b.avi"}, {"/o/a.avi", "/o/b.avi"})));
  ASSERT_TRUE(run.Start());
  engine.written[0] = "/o/a_(new_2).avi";
  // The worker ended the running task and the run; its two events are still on their way.
  engine.pending = {{0, false, false, {}}, {-1, true, false, {}}};
  // Stop delivers the engine's pending events before it returns. This is why both have been
  // handled and the run has ended by the next line.
  run.Stop();
  EXPECT_EQ(engine.delivered, 2);
  EXPECT_TRUE(view.ended);
  EXPECT_TRUE(run.Stopped());
  EXPECT_EQ(run.Outcomes()[0].Output, "/o/a_(new_2).avi");
  EXPECT_FALSE(run.Outcomes()[0].Finished);
  // A new run queued at once is not touched by the old run's completion.
  run.Open(1);
  ASSERT_TRUE(run.Queue(1, Builder({"/i/c.avi"}, {"/o/c.avi"})));
  const int clearsBefore = engine.clears;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(engine.clears, clearsBefore);
  EXPECT_EQ(engine.tasks, 1);
  EXPECT_FALSE(view.completed);
  ASSERT_TRUE(run.Start());
}

TEST_F(BatchRunTest, SeveralReceiversHearTheEnginesSignals) {
  BatchRun run(engine, &view);
  ASSERT_TRUE(run.Queue(1, Builder({"/i/a.avi"}, {"/o/a.avi"})));
  std::vector<int64_t> tray;
  QObject window;
  // A second receiver on the engine's progress signal gets the same event. The view is still told
  // its 25 % too.
  QObject::connect(&engine, &RunEngine::progress, &window,
                   [&](const ProgressInfo& p) { tray.push_back(p.Position); });
  engine.SendProgress(0, 250, 1000);
  EXPECT_EQ(tray, std::vector<int64_t>{250});
  EXPECT_EQ(view.clip.back(), 25);
}

}  // namespace
