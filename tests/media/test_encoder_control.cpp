// Running tasks: order, progress, pause, stop, thread priority, and inputs or outputs that fail.

#include "media/FFEncoder.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace {

class EncoderControl : public ::testing::Test {
 protected:
  static inline TestDir* dir = nullptr;
  static inline QString clip;
  static inline QString longClip;  // 200 frames
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir = new TestDir;
    clip = dir->file("clip.mkv");
    TestClipRecipe recipe;
    recipe.videoCodec = "libx264";
    recipe.seconds = 2;
    ASSERT_EQ(MakeTestClip(clip, recipe), QString());
    // Progress trails the frames the encoder has read by its look-ahead (some 40 frames), so a
    // pause or stop decided on progress needs a clip with plenty of frames left after that.
    longClip = dir->file("long.mkv");
    recipe.seconds = 8;
    ASSERT_EQ(MakeTestClip(longClip, recipe), QString());
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static void add(TFFEncoder& enc, const QString& in, const QString& out, const QString& opts,
                  const QString& inOpts = {}, bool hook = false) {
    ASSERT_GE(enc.AddTask(in, {in, inOpts}), 0) << enc.LastError().toStdString();
    TOutputOptions o;
    o.FileName = out;
    o.Options = opts;
    o.VideoInputHook = hook;
    ASSERT_GE(enc.SetOutput(enc.TaskCount() - 1, out, o), 0) << enc.LastError().toStdString();
  }
  static QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
  }
};

}  // namespace

TEST_F(EncoderControl, RunsTasksInOrderWithMonotoneProgressReachingTotal) {
  TFFEncoder enc;
  add(enc, clip, dir->file("o0.avi"), " -c:v mpeg4 -b:v 500k");
  add(enc, TestClipGraph(TestClipRecipe{}), dir->file("o1.mp4"), " -c:v libx264", " -f lavfi");
  add(enc, clip, dir->file("o2.mkv"), " -c:v copy -c:a copy");
  EXPECT_FALSE(enc.Working());
  EncoderRun run = RunEncoder(enc);
  ASSERT_FALSE(run.timedOut);
  EXPECT_FALSE(enc.Working());
  ASSERT_EQ(run.terminates.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(run.terminates[i].TaskIndex, i);
    EXPECT_TRUE(run.terminates[i].Finished);
    EXPECT_FALSE(run.terminates[i].Exception) << run.terminates[i].ExceptionMsg.toStdString();
  }
  EXPECT_EQ(run.terminates[3].TaskIndex, -1);
  EXPECT_TRUE(run.terminates[3].Finished);

  std::map<int, std::vector<ProgressInfo>> byTask;
  int lastTask = 0;
  for (const ProgressInfo& p : run.progress) {
    EXPECT_GE(p.TaskIndex, lastTask);  // never back to an earlier task
    lastTask = p.TaskIndex;
    byTask[p.TaskIndex].push_back(p);
  }
  ASSERT_EQ(byTask.size(), 3u);
  for (auto& [task, events] : byTask) {
    for (size_t i = 1; i < events.size(); ++i) EXPECT_GE(events[i].Position, events[i - 1].Position);
    EXPECT_GT(events.back().Total, 0) << task;
    EXPECT_EQ(events.back().Position, events.back().Total) << task;
  }
  EXPECT_NEAR(byTask[0].back().Total, 2000000, 50000);
  EXPECT_NEAR(byTask[1].back().Total, 1000000, 50000);  // lavfi: duration learnt while running
  // A second StartTask runs nothing that already ran.
  EXPECT_FALSE(enc.StartTask(1));
}

TEST_F(EncoderControl, PauseHaltsAndResumeContinuesTheSameFile) {
  // Progress counts what reached the muxer, which trails the frames read by the encoder's
  // look-ahead (some 40 frames): a clip long enough that the pause lands while frames are left.
  TFFEncoder enc;
  std::atomic<int> frames{0};
  enc.OnVideoInputHook = [&](VideoHookInfo&) { ++frames; };
  const QString out = dir->file("paused.mp4");
  add(enc, longClip, out, " -c:v libx264", {}, true);
  bool checked = false;
  EncoderRun run;
  QEventLoop loop;
  enc.OnProgress = [&](const ProgressInfo&) {
    if (checked || frames < 5) return;
    checked = true;
    enc.Pause();
    EXPECT_TRUE(enc.Paused());
    QThread::msleep(200);  // a frame in flight may still finish
    const int atPause = frames;
    QThread::msleep(600);
    EXPECT_EQ(frames, atPause) << "frames were processed while paused";
    EXPECT_TRUE(enc.Working());
    enc.Resume();
    EXPECT_FALSE(enc.Paused());
  };
  enc.OnTerminate = [&](const TTerminateInfo& t) {
    run.terminates.push_back(t);
    if (t.TaskIndex == -1) loop.quit();
  };
  ASSERT_TRUE(enc.StartTask(1));
  loop.exec();
  EXPECT_TRUE(checked);
  ASSERT_EQ(run.terminates.size(), 2u);
  EXPECT_TRUE(run.terminates[0].Finished);
  EXPECT_EQ(frames, 200);
  EXPECT_EQ(ProbeMedia(out).videoFrames, 200);
}

TEST_F(EncoderControl, StopEndsTheRunningTaskWithAPlayableFileAndSkipsTheRest) {
  TFFEncoder enc;
  std::atomic<int> frames{0};
  enc.OnVideoInputHook = [&](VideoHookInfo&) { ++frames; };
  const QString out = dir->file("stopped.mp4");
  add(enc, longClip, out, " -c:v libx264", {}, true);
  add(enc, clip, dir->file("never.mp4"), " -c:v libx264");
  EncoderRun run;
  QEventLoop loop;
  bool stopped = false;
  enc.OnProgress = [&](const ProgressInfo&) {
    if (stopped || frames < 10) return;
    stopped = true;
    enc.Stop(true);
    EXPECT_FALSE(enc.Working());
  };
  enc.OnTerminate = [&](const TTerminateInfo& t) {
    run.terminates.push_back(t);
    if (t.TaskIndex == -1) loop.quit();
  };
  ASSERT_TRUE(enc.StartTask(1));
  loop.exec();
  ASSERT_TRUE(stopped);
  ASSERT_EQ(run.terminates.size(), 2u);
  EXPECT_EQ(run.terminates[0].TaskIndex, 0);
  EXPECT_FALSE(run.terminates[0].Finished);
  EXPECT_FALSE(run.terminates[0].Exception);
  EXPECT_EQ(run.terminates[1].TaskIndex, -1);
  EXPECT_FALSE(QFileInfo::exists(dir->file("never.mp4")));
  MediaProbe p = ProbeMedia(out);  // the trailer was written: the file opens and decodes
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  EXPECT_GE(p.videoFrames, 10);
  EXPECT_LT(p.videoFrames, 200);
  EXPECT_LT(frames, 200) << "the stop came after the whole clip was read";
  enc.ClearTasks();
  EXPECT_EQ(enc.TaskCount(), 0);
}

TEST_F(EncoderControl, FailingTasksReportFileAndReasonAndTheNextRuns) {
  const QString text = dir->file("notes.avi");
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a video file, just some words\n");
  }
  const QString empty = dir->file("empty.mp4");
  QFile(empty).open(QIODevice::WriteOnly);
  // An MP4 cut in half: its index (at the end) is gone. (A file cut short that still opens ends
  // early instead: ACutShortFileKeepsWhatWasConvertedAndEndsEarly.)
  const QString cutMp4 = dir->file("cut.mp4");
  {
    TestClipRecipe recipe;
    recipe.videoCodec = "libx264";
    recipe.seconds = 2;
    ASSERT_EQ(MakeTestClip(cutMp4, recipe), QString());
    QFile f(cutMp4);
    ASSERT_TRUE(f.resize(f.size() / 2));
  }
  // MJPEG frames whose middle is overwritten with garbage.
  const QString broken = dir->file("broken.avi");
  {
    TestClipRecipe recipe;
    recipe.seconds = 2;
    ASSERT_EQ(MakeClipBrokenMidway(broken, recipe), QString());
  }
  // Audio only: a WAV file of silence.
  const QString wav = dir->file("sound.wav");
  {
    QByteArray d;
    auto u32 = [&](quint32 v) { d.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { d.append(reinterpret_cast<const char*>(&v), 2); };
    const quint32 bytes = 8000 * 2;
    d += "RIFF";
    u32(36 + bytes);
    d += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    d += "data";
    u32(bytes);
    d.append(QByteArray(bytes, 0));
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(d);
  }
  const QString goneDir = dir->file("gone");
  ASSERT_TRUE(QDir().mkpath(goneDir));
  const QString aFile = dir->file("plainfile");
  QFile(aFile).open(QIODevice::WriteOnly);

  struct Case {
    const char* name;
    QString in;
    QString out;
    QString mentions;  // the file the message must name
  } cases[] = {
      {"not media", text, dir->file("e1.mp4"), text},
      {"zero length", empty, dir->file("e2.mp4"), empty},
      {"truncated index", cutMp4, dir->file("e3.mp4"), cutMp4},
      {"decoder fails mid-way", broken, dir->file("e4.mp4"), broken},
      {"no video stream", wav, dir->file("e5.mp4"), wav},
      {"destination not a folder", clip, aFile + "/e6.mp4", aFile + "/e6.mp4"},
      {"output folder vanished", clip, goneDir + "/e7.mp4", goneDir + "/e7.mp4"},
      {"output is the input", clip, clip, clip},
  };
  std::map<QString, QByteArray> before;
  for (const Case& c : cases) before[c.in] = hashOf(c.in);

  TFFEncoder enc;
  int goodIndex = 0;
  for (const Case& c : cases) {
    add(enc, c.in, c.out, " -c:v libx264");
    add(enc, clip, dir->file(QStringLiteral("good%1.mkv").arg(goodIndex++)), " -c:v copy -c:a copy");
  }
  ASSERT_TRUE(QDir(goneDir).removeRecursively());
  EncoderRun run = RunEncoder(enc);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.terminates.size(), 2 * std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const TTerminateInfo& bad = run.terminates[2 * i];
    const TTerminateInfo& good = run.terminates[2 * i + 1];
    EXPECT_EQ(bad.TaskIndex, int(2 * i));
    EXPECT_TRUE(bad.Exception);
    EXPECT_FALSE(bad.Finished);
    EXPECT_TRUE(bad.ExceptionMsg.contains(c.mentions)) << bad.ExceptionMsg.toStdString();
    EXPECT_TRUE(bad.ExceptionMsg.contains(": ")) << bad.ExceptionMsg.toStdString();
    EXPECT_TRUE(good.Finished) << good.ExceptionMsg.toStdString();
    EXPECT_FALSE(good.Exception);
    EXPECT_EQ(hashOf(c.in), before[c.in]) << "input changed";
  }
  EXPECT_EQ(run.terminates.back().TaskIndex, -1);
}

// A file cut short that still opens: the output keeps what could be converted and is finished
// properly, and the task reports the time it reached (not a failure, not a full run).
TEST_F(EncoderControl, ACutShortFileKeepsWhatWasConvertedAndEndsEarly) {
  struct Case {
    const char* name;
    const char* file;
    const char* recipeOptions;  // how the whole file was written
    const char* videoCodec;
  } cases[] = {
      {"Matroska", "whole.mkv", "", "libx264"},
      {"MP4 with its index first", "whole.mp4", " -movflags +faststart", "libx264"},
      {"Matroska, MPEG-4 and MP3", "whole.mkv", " -c:a libmp3lame", "mpeg4"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestClipRecipe recipe;
    recipe.videoCodec = c.videoCodec;
    recipe.seconds = 3;
    recipe.extraOptions = c.recipeOptions;
    const QString whole = dir->file(QStringLiteral("%1_%2").arg(index).arg(c.file));
    const QString cut = dir->file(QStringLiteral("%1_cut_%2").arg(index).arg(c.file));
    ASSERT_EQ(MakeTestClip(whole, recipe), QString());
    ASSERT_TRUE(CutFile(whole, cut, 0.4));
    const QString out = dir->file(QStringLiteral("early%1.mkv").arg(index));
    const QString next = dir->file(QStringLiteral("after%1.mkv").arg(index++));
    TFFEncoder enc;
    add(enc, cut, out, " -c:v libx264 -c:a aac", {}, true);
    add(enc, clip, next, " -c:v copy -c:a copy");
    const EncoderRun run = RunEncoder(enc);
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.terminates.size(), 3u);
    const TTerminateInfo& t = run.terminates[0];
    EXPECT_FALSE(t.Exception) << t.ExceptionMsg.toStdString();
    EXPECT_FALSE(t.Finished);
    EXPECT_GT(t.EndedEarlyAt, 300000);
    EXPECT_LT(t.EndedEarlyAt, 2000000);
    EXPECT_TRUE(t.ExceptionMsg.contains(cut)) << t.ExceptionMsg.toStdString();
    EXPECT_TRUE(t.ExceptionMsg.contains("ends early")) << t.ExceptionMsg.toStdString();
    EXPECT_EQ(enc.TaskLog(0), QStringList{t.ExceptionMsg});
    // The output opens and lasts as long as reported.
    const MediaProbe p = ProbeMedia(out);
    ASSERT_EQ(p.error, QString());
    EXPECT_NEAR(p.videoEndSec, t.EndedEarlyAt / 1e6, 0.05);
    EXPECT_GT(p.videoFrames, 5);
    // The last progress says the same time, out of the input's whole length.
    std::vector<ProgressInfo> mine;
    for (const ProgressInfo& pi : run.progress)
      if (pi.TaskIndex == 0) mine.push_back(pi);
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(mine.back().Position, t.EndedEarlyAt);
    EXPECT_NEAR(mine.back().Total, 3000000, 100000);
    // The run goes on.
    EXPECT_TRUE(run.terminates[1].Finished);
    EXPECT_EQ(run.terminates[1].EndedEarlyAt, -1);
  }
}

// Progress is what has been written, not what has been read: while the encoder still holds the
// frames it looks ahead at, the position stays behind the frames already drawn.
TEST_F(EncoderControl, ProgressCountsWhatHasBeenWritten) {
  TFFEncoder enc;
  // Events reach this thread in order; a marker posted behind them shows they have all arrived.
  std::atomic<int64_t> seen{-1};
  std::atomic<int64_t> seenWhenDrawing{-1};
  std::atomic<bool> marked{false};
  enc.OnVideoInputHook = [&](VideoHookInfo& h) {
    QThread::msleep(15);  // a steady pace, so that events go out all along
    if (h.PTS < 1600000 || seenWhenDrawing >= 0) return;
    marked = false;
    QMetaObject::invokeMethod(
        &enc, [&] { marked = true; }, Qt::QueuedConnection);
    for (int i = 0; i < 500 && !marked; ++i) QThread::msleep(2);
    seenWhenDrawing = seen.load();
  };
  const QString out = dir->file("written.mp4");
  add(enc, clip, out, " -c:v libx264 -c:a aac", {}, true);
  EncoderRun run;
  QEventLoop loop;
  enc.OnProgress = [&](const ProgressInfo& p) {
    run.progress.push_back(p);
    seen = p.Position;
  };
  enc.OnTerminate = [&](const TTerminateInfo& t) {
    run.terminates.push_back(t);
    if (t.TaskIndex == -1) loop.quit();
  };
  ASSERT_TRUE(enc.StartTask(1));
  loop.exec();
  ASSERT_EQ(run.terminates.size(), 2u);
  EXPECT_TRUE(run.terminates[0].Finished);
  ASSERT_TRUE(marked);
  // Frame 40 of 50 is being drawn: x264 still holds the frames it looks ahead at, and nothing of
  // them is in the file yet. Packets read were at 1.6 s and beyond.
  EXPECT_LT(seenWhenDrawing, 1000000);
  ASSERT_FALSE(run.progress.empty());
  for (size_t i = 1; i < run.progress.size(); ++i)
    EXPECT_GE(run.progress[i].Position, run.progress[i - 1].Position);
  EXPECT_EQ(run.progress.back().Position, run.progress.back().Total);
  EXPECT_EQ(ProbeMedia(out).videoFrames, 50);
}

TEST_F(EncoderControl, ThreadPriorityIsMonotoneAndAppliedToTheWorker) {
  const int base = getpriority(PRIO_PROCESS, 0);
  std::map<int, std::pair<int, int>> seen;  // priority -> (policy, nice)
  for (int p = 0; p <= 5; ++p) {
    TFFEncoder enc;
    enc.SetThreadPriority(p);
    EXPECT_EQ(enc.ThreadPriority(), p);
    enc.OnVideoInputHook = [&](VideoHookInfo&) {
      seen[p] = {sched_getscheduler(0), getpriority(PRIO_PROCESS, 0)};
    };
    TestClipRecipe recipe;
    recipe.seconds = 0.2;
    recipe.withAudio = false;
    add(enc, TestClipGraph(recipe), dir->file(QStringLiteral("prio%1.avi").arg(p)), " -c:v mpeg4",
        " -f lavfi", true);
    EncoderRun run = RunEncoder(enc);
    ASSERT_EQ(run.terminates.size(), 2u);
    ASSERT_FALSE(run.terminates[0].Exception) << run.terminates[0].ExceptionMsg.toStdString();
  }
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), base);  // the caller's own thread is untouched
  EXPECT_EQ(seen[0].first, SCHED_IDLE);
  for (int p = 1; p <= 5; ++p) EXPECT_EQ(seen[p].first, SCHED_OTHER) << p;
  EXPECT_EQ(seen[3].second, base);
  for (int p = 2; p <= 5; ++p) EXPECT_LE(seen[p].second, seen[p - 1].second) << p;
  // Lowest and low sit 15 and 10 steps above normal: distinct only while the niceness the
  // tests inherited leaves that much room below the ceiling of 19.
  if (base + 15 <= 19) {
    EXPECT_GT(seen[1].second, seen[2].second);
    EXPECT_GT(seen[2].second, seen[3].second);
  } else {
    EXPECT_GE(seen[1].second, seen[2].second);
    EXPECT_EQ(seen[1].second, std::min(base + 15, 19));
  }
  EXPECT_LE(seen[5].second, base);
  TFFEncoder enc;
  enc.SetThreadPriority(9);
  EXPECT_EQ(enc.ThreadPriority(), 5);
}
