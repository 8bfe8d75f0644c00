// The run half of the output window, driven through its presenter with a scripted engine behind a
// stand-in for the program's session, and a recording view: what the buttons, the close box and the tray menu
// do, what the gauges and the tray show, the completion sound and the after-done choices that stay inside the
// program.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "app/core/SettingsStore.h"
#include "batch/RunMath.h"
#include "batch/RunPresenter.h"
#include "batch/ScriptedSource.h"
#include "effects/Effects.h"
#include "filelist/FileList.h"
#include "layers/LayerList.h"
#include "layers/TextLayer.h"
#include "support/TestSupport.h"

namespace {

// Creates the one QCoreApplication for the test process only when none exists yet; argc and argv
// are static because QCoreApplication keeps referring to them for its whole life.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "batch_test_run_presenter";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Spins the event loop for at least ms milliseconds in slices of up to 10 ms, so queued signals
// and timers get their turn; used where a test checks that something did not happen.
void RunEventsFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Polls done between event-loop slices until it holds or ms elapses, and returns done's final
// value so the caller can ASSERT on it; 5000 ms is the default limit.
template <class Pred>
bool RunEventsUntil(Pred done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Records every call the presenter makes, in call order, as strings or numbers; events collects
// the window actions so tests can compare the tail of that list.
struct RecordingRunView : RunView {
  QStringList tips, warnings, questions, lines, times, sounds, trayHints, trayCaptions, events;
  std::vector<int> clipGauge, runGauge, trayPictures;
  bool answer = true;  // to every question
  bool settingsEnabled = true, running = false, backEnabled = false;

  void ShowTips(const QString& t) override { tips << t; }
  void ShowWarning(const QString& t) override { warnings << t; }
  // The "Warning:" and "Tips:" prefixes let a test tell which kind of question was put, since both
  // kinds land in one list.
  bool AskWarning(const QString& t) override {
    questions << "Warning:" + t;
    return answer;
  }
  bool AskTips(const QString& t) override {
    questions << "Tips:" + t;
    return answer;
  }
  void ShowClipGauge(int p) override { clipGauge.push_back(p); }
  void ShowRunGauge(int p) override { runGauge.push_back(p); }
  void ShowClipLine(const QString& l) override { lines << l; }
  void ShowTimes(const QString& e, const QString& r) override { times << e + "|" + r; }
  void SetSettingsEnabled(bool e) override { settingsEnabled = e; }
  void SetRunning(bool r) override { running = r; }
  void SetBackEnabled(bool e) override { backEnabled = e; }
  void SetTrayPicture(int i) override { trayPictures.push_back(i); }
  void SetTrayHint(const QString& h) override { trayHints << h; }
  void SetTrayPauseCaption(const QString& c) override { trayCaptions << c; }
  void PlaySound(const QString& f) override { sounds << f; }
  void HideToTray() override { events << "HideToTray"; }
  void RestoreMainWindow() override { events << "RestoreMainWindow"; }
  void BringToFront() override { events << "BringToFront"; }
  void CloseWindow() override { events << "CloseWindow"; }
  void CloseMainWindow() override { events << "CloseMainWindow"; }
};

class RunPresenterTest : public ::testing::Test {
 protected:
  // Effects are reset first so a value set by an earlier test, such as EffBrightness, cannot make
  // this run look changed; the three entries are only names, and no files are created for them.
  void SetUp() override {
    EnsureApp();
    ResetEffects();
    ini_ = dir_.file("Setup.ini");
    // The output folder must exist, because a folder that does not exist is reported with
    // RunMath::kNoFolder and nothing is queued.
    QDir().mkpath(dir_.file("out"));
    source_.folder = dir_.file("out");
    source_.files.AddFiles({dir_.file("a.mp4"), dir_.file("b.mp4"), dir_.file("c.mp4")});
    // The presenter is built last, once the source holds its folder and three entries; its
    // settings come from Setup.ini in the test folder.
    presenter_ = std::make_unique<RunPresenter>(source_, view_, SettingsStore(ini_));
  }
  // Undoes any effect a test set, such as EffBrightness = 10, so it does not reach the next test.
  void TearDown() override { ResetEffects(); }

  // Opens the window and starts a run of the three entries.
  void StartRun() {
    // The window is shown before the run button is clicked, and the engine must then be working
    // with one task per entry: 3.
    presenter_->FormShow();
    presenter_->run_buttonClick();
    ASSERT_TRUE(engine_.working);
    ASSERT_EQ(engine_.tasks, 3);
  }

  TestDir dir_;
  QString ini_;
  ScriptedSource source_;
  // These references bind to members of source_, so they must be declared after it; members are
  // initialised in declaration order.
  ScriptedEngine& engine_ = source_.engine;
  FileList& files_ = source_.files;
  LayerList& layers_ = source_.layers;
  int& afterDone_ = source_.afterDone;
  RecordingRunView view_;
  // Declared last, so it is destroyed first, while view_ and source_ still exist.
  std::unique_ptr<RunPresenter> presenter_;
};

TEST_F(RunPresenterTest, OpeningShowsTheIdleWindow) {
  presenter_->FormShow();
  EXPECT_TRUE(presenter_->WindowOpen());
  ASSERT_FALSE(view_.lines.isEmpty());
  // Before anything runs, the clip line names the first of the three entries.
  EXPECT_EQ(view_.lines.back(), "Current Clip [1/3]: ");
  // Each times entry joins elapsed and remaining time with "|".
  EXPECT_EQ(view_.times.back(), "00:00:00|00:00:00");
  EXPECT_EQ(view_.clipGauge.back(), 0);
  EXPECT_EQ(view_.runGauge.back(), 0);
  EXPECT_FALSE(view_.running);
  EXPECT_FALSE(view_.backEnabled);
  EXPECT_TRUE(view_.settingsEnabled);
  presenter_->FormClose();
  EXPECT_FALSE(presenter_->WindowOpen());
}

TEST_F(RunPresenterTest, AMissingFolderIsReportedBeforeAnythingIsQueued) {
  source_.folder = dir_.file("nowhere");
  presenter_->FormShow();
  presenter_->run_buttonClick();
  EXPECT_EQ(view_.tips, QStringList{RunMath::kNoFolder});
  EXPECT_EQ(engine_.tasks, 0);
  EXPECT_FALSE(engine_.working);
  EXPECT_TRUE(view_.settingsEnabled);
  // "Original Folder(s)" needs no folder.
  source_.toNewFolder = false;
  presenter_->run_buttonClick();
  EXPECT_EQ(engine_.tasks, 3);
}

TEST_F(RunPresenterTest, RunningDisablesSettingsEnablesBackAndShowsPause) {
  StartRun();
  EXPECT_FALSE(view_.settingsEnabled);
  EXPECT_TRUE(view_.backEnabled);
  EXPECT_TRUE(view_.running);
  EXPECT_EQ(presenter_->TrayPauseCaption(), "Pause");
}

// The expected values fit run = round((task + pos/total) * 100 / 3) and picture = run / 10 rounded
// down. For example, task 0 at 290/1000 gives 9.67, so 10 and picture 1; task 1 at 1000/1000 gives
// 66.7, so 67 and picture 6.
TEST_F(RunPresenterTest, ProgressMovesGaugesTrayPictureAndHint) {
  StartRun();
  struct Case {
    int task;
    int64_t pos, total;
    int clip, run, picture;
  } cases[] = {
      {0, 0, 1000, 0, 0, 0},         {0, 290, 1000, 29, 10, 1},   {0, 1000, 1000, 100, 33, 3},
      {1, 500, 1000, 50, 50, 5},     {1, 1000, 1000, 100, 67, 6}, {2, 850, 1000, 85, 95, 9},
      {2, 1000, 1000, 100, 100, 10},
  };
  for (const Case& c : cases) {
    engine_.SendProgress(c.task, c.pos, c.total);
    EXPECT_EQ(view_.clipGauge.back(), c.clip) << c.task << " " << c.pos;
    EXPECT_EQ(view_.runGauge.back(), c.run) << c.task << " " << c.pos;
    EXPECT_EQ(view_.trayPictures.back(), c.picture) << c.task << " " << c.pos;
    EXPECT_EQ(presenter_->TrayPicture(), c.picture);
  }
  EXPECT_TRUE(view_.lines.back().startsWith("Current Clip [3/3]: "));
  // One tick moves elapsed time to 00:00:01; the next progress report rebuilds the tray hint from
  // the clip line, both times and the percentage, joined by newlines.
  presenter_->Run().Tick();
  engine_.SendProgress(2, 1000, 1000);
  EXPECT_EQ(view_.trayHints.back(),
            view_.lines.back() + "\nElapsed time:00:00:01\nRemaining time:00:00:00\n100 % Processed");
  // A task of unknown length moves only the run gauge's clip line.
  const size_t clips = view_.clipGauge.size();
  engine_.SendProgress(2, 5, 0);
  EXPECT_EQ(view_.clipGauge.size(), clips);
}

// The tray and the window share one paused state, so the caption and the run button follow
// whichever control was used last.
TEST_F(RunPresenterTest, PauseFromTheTrayAndResumeFromTheWindowStayInStep) {
  StartRun();
  presenter_->Pause1Click();  // tray "Pause"
  EXPECT_EQ(engine_.pauses, 1);
  EXPECT_FALSE(view_.running);  // the run button (resume) shown
  EXPECT_EQ(presenter_->TrayPauseCaption(), "Resume");
  EXPECT_EQ(view_.trayCaptions.back(), "Resume");
  // While paused, the run button resumes the engine and does not queue the entries a second time.
  presenter_->run_buttonClick();  // the window's run button resumes
  EXPECT_EQ(engine_.resumes, 1);
  EXPECT_EQ(engine_.tasks, 3);  // nothing queued again
  EXPECT_TRUE(view_.running);
  EXPECT_EQ(presenter_->TrayPauseCaption(), "Pause");
  presenter_->pauseClick();  // the window's pause
  EXPECT_EQ(presenter_->TrayPauseCaption(), "Resume");
  presenter_->Pause1Click();  // tray "Resume"
  EXPECT_EQ(engine_.resumes, 2);
  EXPECT_TRUE(view_.running);
  EXPECT_EQ(presenter_->TrayPauseCaption(), "Pause");
}

TEST_F(RunPresenterTest, StopAsksFirstAndNoKeepsTheRunGoing) {
  StartRun();
  view_.answer = false;
  // With the answer No, nothing is stopped, nothing is cleared and the window stays open.
  presenter_->stop_buttonClick();
  ASSERT_EQ(view_.questions.size(), 1);
  EXPECT_EQ(view_.questions.back(), "Warning:" + RunMath::StopQuestion());
  EXPECT_EQ(engine_.stops, 0);
  EXPECT_TRUE(engine_.working);
  EXPECT_FALSE(view_.events.contains("CloseWindow"));

  view_.answer = true;
  presenter_->stop_buttonClick();
  EXPECT_EQ(engine_.stops, 1);
  EXPECT_FALSE(engine_.working);
  EXPECT_EQ(engine_.tasks, 0);  // cleared
  EXPECT_TRUE(presenter_->Run().Stopped());
  EXPECT_EQ(view_.events.back(), "CloseWindow");
  presenter_->FormClose();
  // The engine's late report of the end changes nothing and says nothing.
  view_.events.clear();
  // Task -1 reports the end of the whole run; 50 ms of events gives any queued reaction time to
  // arrive before the test checks for silence.
  engine_.SendTerminate(-1, true);
  RunEventsFor(50);
  EXPECT_TRUE(view_.events.isEmpty()) << view_.events.join(",").toStdString();
  EXPECT_TRUE(view_.tips.isEmpty());
}

TEST_F(RunPresenterTest, StopWhileIdleClosesWithoutAsking) {
  presenter_->FormShow();
  presenter_->stop_buttonClick();
  EXPECT_TRUE(view_.questions.isEmpty());
  EXPECT_EQ(view_.events.back(), "CloseWindow");
}

// FormCloseQuery returns whether the close may go ahead. While working, Yes also stops the engine
// and clears its queue.
TEST_F(RunPresenterTest, CloseBoxAsksWhileWorking) {
  StartRun();
  view_.answer = false;
  EXPECT_FALSE(presenter_->FormCloseQuery());
  EXPECT_EQ(view_.questions.back(), "Warning:" + RunMath::CloseQuestion());
  EXPECT_TRUE(engine_.working);
  view_.answer = true;
  EXPECT_TRUE(presenter_->FormCloseQuery());
  EXPECT_FALSE(engine_.working);
  EXPECT_EQ(engine_.tasks, 0);
  // Idle: closes without a question.
  view_.questions.clear();
  EXPECT_TRUE(presenter_->FormCloseQuery());
  EXPECT_TRUE(view_.questions.isEmpty());
}

TEST_F(RunPresenterTest, TrayExitPausesAsksAndResumesOnNo) {
  StartRun();
  view_.answer = false;
  // The run is paused while the question is open, and a No resumes it, so each counter ends at 1
  // and the engine keeps working.
  presenter_->TrayExitClick();
  EXPECT_EQ(engine_.pauses, 1);
  EXPECT_EQ(engine_.resumes, 1);
  EXPECT_TRUE(engine_.working);
  EXPECT_TRUE(view_.running);
  EXPECT_FALSE(view_.events.contains("CloseMainWindow"));

  view_.answer = true;
  presenter_->TrayExitClick();
  EXPECT_FALSE(engine_.working);
  EXPECT_EQ(engine_.tasks, 0);
  // On Yes the output window closes before the main window.
  EXPECT_EQ(view_.events.mid(view_.events.size() - 2), (QStringList{"CloseWindow", "CloseMainWindow"}));
}

TEST_F(RunPresenterTest, MainWindowCloseDuringARunAsksLikeTheTrayExit) {
  EXPECT_TRUE(presenter_->MainWindowCloseQuery());  // no run: never refused
  StartRun();
  view_.answer = false;
  EXPECT_FALSE(presenter_->MainWindowCloseQuery());
  EXPECT_TRUE(engine_.working);
  view_.answer = true;
  EXPECT_TRUE(presenter_->MainWindowCloseQuery());
  EXPECT_FALSE(engine_.working);
  EXPECT_EQ(view_.events.back(), "CloseWindow");
}

TEST_F(RunPresenterTest, BackHidesTheMainWindowToTheTray) {
  StartRun();
  presenter_->back_buttonClick();
  EXPECT_EQ(view_.events.back(), "HideToTray");
}

// A second SettingsStore on the same Setup.ini changes the settings between tasks. Only task 0 is
// heard: task 1 failed, and the sound was switched off before task 2 ended.
TEST_F(RunPresenterTest, EachFinishedVideoPlaysTheSoundWhenSwitchedOn) {
  SettingsStore store(ini_);
  ASSERT_TRUE(store.SetSoundFile(dir_.file("chime.wav")));
  StartRun();
  engine_.SendTerminate(0, true);
  engine_.SendTerminate(1, false, QStringLiteral("broken input"));
  ASSERT_TRUE(store.SetSound(false));
  engine_.SendTerminate(2, true);
  EXPECT_EQ(view_.sounds, QStringList{dir_.file("chime.wav")});
  EXPECT_EQ(view_.clipGauge.back(), 100);
}

// afterDone 0 is "No Action". The finished tip and the closing come later through the event loop,
// hence the wait for CloseWindow.
TEST_F(RunPresenterTest, EndOfRunShowsFullGaugesRestoresAndCloses) {
  afterDone_ = 0;
  StartRun();
  presenter_->back_buttonClick();
  engine_.SendTerminate(0, true);
  engine_.SendTerminate(1, true);
  engine_.SendTerminate(2, true);
  engine_.SendTerminate(-1, true);
  EXPECT_EQ(view_.clipGauge.back(), 100);
  EXPECT_EQ(view_.runGauge.back(), 100);
  EXPECT_EQ(view_.trayPictures.back(), 10);
  EXPECT_EQ(view_.trayHints.back(), "100 % Processed");
  EXPECT_FALSE(view_.backEnabled);
  EXPECT_FALSE(view_.running);
  EXPECT_TRUE(view_.events.contains("RestoreMainWindow"));
  ASSERT_TRUE(RunEventsUntil([&] { return view_.events.contains("CloseWindow"); }));
  EXPECT_EQ(view_.tips, QStringList{RunMath::kFinished});
  EXPECT_EQ(view_.events.mid(view_.events.size() - 2), (QStringList{"BringToFront", "CloseWindow"}));
  // The latest output is the one from the third and last outcome.
  EXPECT_EQ(presenter_->LatestOutput(), presenter_->Run().Outcomes()[2].Output);
}

// afterDone 1 closes the main window no sooner than about a second after the end report (at least
// 900 ms) and within the 3000 ms wait.
TEST_F(RunPresenterTest, ExitChoiceClosesTheMainWindowASecondLater) {
  afterDone_ = 1;
  StartRun();
  engine_.SendTerminate(0, true);
  engine_.SendTerminate(1, true);
  engine_.SendTerminate(2, true);
  QElapsedTimer t;
  t.start();
  engine_.SendTerminate(-1, true);
  ASSERT_TRUE(RunEventsUntil([&] { return view_.events.contains("CloseMainWindow"); }, 3000));
  EXPECT_GE(t.elapsed(), 900);
  EXPECT_TRUE(view_.tips.isEmpty());  // only "No Action" says the run has finished
}

TEST_F(RunPresenterTest, AFailedTaskSkipsTheAfterDoneActionButNotTheFinishedMessage) {
  afterDone_ = 1;
  StartRun();
  presenter_->back_buttonClick();
  view_.events.clear();
  // A failed task brings the window back first, then shows two warnings: the engine's own message
  // and the prompt to continue.
  engine_.SendTerminate(0, false, QStringLiteral("cannot decode"));
  // The window comes back before the failure is shown.
  EXPECT_EQ(view_.events.mid(0, 2), (QStringList{"RestoreMainWindow", "BringToFront"}));
  ASSERT_EQ(view_.warnings.size(), 2);
  EXPECT_EQ(view_.warnings[0], "cannot decode");
  EXPECT_TRUE(view_.warnings[1].endsWith(" can not be convert, click 'Ok' button continue."));
  engine_.SendTerminate(1, true);
  engine_.SendTerminate(2, true);
  engine_.SendTerminate(-1, true);
  // 1500 ms is longer than the exit delay of about a second, so a missing CloseMainWindow shows
  // the exit was skipped and not merely late.
  RunEventsFor(1500);
  EXPECT_FALSE(view_.events.contains("CloseMainWindow"));
  EXPECT_TRUE(view_.events.contains("CloseWindow"));

  // With "No Action" the finished message is still shown after a failure.
  afterDone_ = 0;
  presenter_->FormClose();
  // Assigning a fresh view clears every record and sets answer back to true; the object is still
  // the one the presenter was built with.
  view_ = RecordingRunView{};
  StartRun();
  engine_.SendTerminate(0, false, QStringLiteral("cannot decode"));
  engine_.SendTerminate(1, true);
  engine_.SendTerminate(2, true);
  engine_.SendTerminate(-1, true);
  ASSERT_TRUE(RunEventsUntil([&] { return view_.events.contains("CloseWindow"); }));
  EXPECT_EQ(view_.tips, QStringList{RunMath::kFinished});
}

// With no layers and no effects the presenter asks first; Cancel returns false and leaves prepared
// at 0.
TEST_F(RunPresenterTest, StartingFromTheMainWindowAsksOnlyWhenNothingIsPainted) {
  view_.answer = false;
  EXPECT_FALSE(presenter_->StartFromMainWindow());
  EXPECT_EQ(view_.questions, QStringList{"Tips:" + RunMath::NoChangesQuestion()});
  EXPECT_EQ(source_.prepared, 0) << "Cancel leaves the preview playing";
  view_.answer = true;
  EXPECT_TRUE(presenter_->StartFromMainWindow());
  EXPECT_EQ(source_.prepared, 1);

  // An effect alone is a change: no question.
  view_.questions.clear();
  EffBrightness = 10;
  EXPECT_TRUE(presenter_->StartFromMainWindow());
  EXPECT_TRUE(view_.questions.isEmpty());
  // The window is open: a second start is refused.
  presenter_->FormShow();
  EXPECT_FALSE(presenter_->StartFromMainWindow());
  EXPECT_EQ(source_.prepared, 2);
  presenter_->FormClose();
}

// The fourth entry cannot be opened, so queuing fails as a whole: the three good entries are not
// left queued either, and a single warning starts with RunMath::kFileOpenError.
TEST_F(RunPresenterTest, AQueueFailureLeavesTheSettingsEnabledAndNothingRunning) {
  files_.AddFiles({dir_.file("noopen.mp4")});
  presenter_->FormShow();
  presenter_->run_buttonClick();
  EXPECT_FALSE(engine_.working);
  EXPECT_EQ(engine_.tasks, 0);
  ASSERT_EQ(view_.warnings.size(), 1);
  EXPECT_TRUE(view_.warnings[0].startsWith(RunMath::kFileOpenError));
  EXPECT_TRUE(view_.settingsEnabled);
  EXPECT_FALSE(view_.backEnabled);
}

}  // namespace
