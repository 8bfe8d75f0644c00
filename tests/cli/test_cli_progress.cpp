// How run shows its progress and ends: plain lines in a log, one self-updating line on a
// terminal, nothing with --quiet, JSON events, the exit codes, the second Ctrl-C.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <map>

#include "cli/CliProcess.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

class CliProgress : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir_ = new TestDir;
    // Long enough for a few dozen progress events, small enough to convert in a moment.
    TestClipRecipe recipe;
    recipe.width = 96;
    recipe.height = 64;
    recipe.seconds = 3;
    recipe.withAudio = false;
    for (const char* name : {"one.mp4", "two.mp4"}) ASSERT_EQ(MakeTestClip(dir_->file(name), recipe), "");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static QStringList Inputs() { return {dir_->file("one.mp4"), dir_->file("two.mp4")}; }
  static TestDir* dir_;
};
TestDir* CliProgress::dir_ = nullptr;

// Not on a terminal (a pipe, as in any log): no carriage returns or escape codes, a line when
// each task starts and ends, and at most one line per tenth of a task, rising.
TEST_F(CliProgress, ALogGetsPlainLinesAtMostOnePerTenth) {
  TestDir work;
  // Encoded at 1280x720, each task lasts a few seconds: the engine reports every 100 ms.
  const CliResult r =
      RunCliProcess(QStringList{"run", "-f", "mkv", "-s", "720p", "-o", work.path()} + Inputs());
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains('\r')) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains(QChar(0x1b))) << r.err.toStdString();
  const QRegularExpression progress(QStringLiteral("^\\[(\\d)/2\\] (\\w+\\.mp4): (\\d+)% \\(.*left\\)$"));
  std::map<int, std::vector<int>> percents;
  int starts = 0, ends = 0;
  for (const QString& line : r.err.split('\n', Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch m = progress.match(line);
    if (m.hasMatch()) {
      percents[m.captured(1).toInt()].push_back(m.captured(3).toInt());
      continue;
    }
    if (line.startsWith("[1/2] /") || line.startsWith("[2/2] /")) ++starts;
    if (line.contains("] finished: ")) ++ends;
  }
  EXPECT_EQ(starts, 2) << r.err.toStdString();
  EXPECT_EQ(ends, 2) << r.err.toStdString();
  ASSERT_EQ(percents.size(), 2u) << "some progress for each task:\n" << r.err.toStdString();
  for (const auto& [task, seen] : percents) {
    EXPECT_LE(seen.size(), 9u) << task;
    int lastTenth = 0;
    for (const int p : seen) {
      EXPECT_GT(p / 10, lastTenth) << "one line per tenth, rising: task " << task;
      EXPECT_LT(p, 100);
      lastTenth = p / 10;
    }
  }
}

// Forced onto a "terminal" 60 columns wide: each redraw is one line that fits, with percent,
// frames a second, speed and time left where they fit.
TEST_F(CliProgress, TheTerminalLineRedrawsItselfWithinTheWidth) {
  TestDir work;
  const CliResult r = RunCliProcess(
      QStringList{"run", "--progress=terminal", "-f", "mkv", "-o", work.path()} + Inputs(), {"COLUMNS=60"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  int redraws = 0;
  for (QString segment : r.err.split('\r')) {
    segment.remove(QStringLiteral("\x1b[K"));
    const QString line = segment.section('\n', 0, 0);
    if (!line.startsWith('[') || !line.contains("% ")) continue;
    ++redraws;
    EXPECT_LE(line.size(), 59) << line.toStdString();
    EXPECT_TRUE(line.contains(" left")) << line.toStdString();
  }
  EXPECT_GT(redraws, 0) << r.err.toStdString();
}

TEST_F(CliProgress, QuietLeavesStderrToWhatWentWrong) {
  TestDir work;
  const CliResult ok = RunCliProcess(QStringList{"run", "-q", "-o", work.file("made")} + Inputs());
  ASSERT_EQ(ok.exitCode, 0);
  EXPECT_EQ(ok.err, "") << "no progress, no notes";
  EXPECT_EQ(ok.json.size(), 2u);
  QFile text(work.file("notes.mp4"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a video");
  text.close();
  const CliResult bad = RunCliProcess({"run", "-q", "-o", work.path(), Inputs()[0], work.file("notes.mp4")});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_TRUE(bad.err.contains(work.file("notes.mp4") + ": not a media file")) << bad.err.toStdString();
  EXPECT_TRUE(bad.err.contains("1 finished, 1 skipped")) << bad.err.toStdString();
  EXPECT_FALSE(bad.err.contains("%")) << bad.err.toStdString();
}

// One JSON object per event on stdout, in order: the run, each task's start, its progress and
// its result, the summary last.
TEST_F(CliProgress, JsonEventsComeInOrder) {
  TestDir work;
  const CliResult r =
      RunCliProcess(QStringList{"run", "--progress", "json", "-f", "mkv", "-o", work.path()} + Inputs());
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains('%')) << "the events replace the lines:\n" << r.err.toStdString();
  QStringList types;
  for (const QJsonObject& o : r.json) {
    ASSERT_FALSE(o.isEmpty()) << r.out.toStdString();
    const QString type = o["type"].toString();
    if (types.isEmpty() || types.last() != type) types << type;
  }
  EXPECT_EQ(types.join(' '), "run taskStarted progress task taskStarted progress task summary")
      << r.out.toStdString();
  double lastPercent = -1;
  for (const QJsonObject& o : r.json) {
    if (o["type"].toString() != "progress") continue;
    if (o["task"].toInt() == 1) {
      EXPECT_GE(o["percent"].toDouble(), lastPercent);
      lastPercent = o["percent"].toDouble();
    }
    EXPECT_NEAR(o["duration"].toDouble(), 3.0, 0.1);
  }
  const QJsonObject& summary = r.json.back();
  EXPECT_EQ(summary["finished"].toInt(), 2);
  EXPECT_EQ(summary["failed"].toInt(), 0);
}

// The first Ctrl-C asks for a stop that waits for the frame being drawn; the second ends the
// process at once.
TEST_F(CliProgress, ASecondCtrlCEndsAtOnce) {
  TestDir work;
  QFile gif(work.file("anim.gif"));
  ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
  gif.write(SolidGif(8, 8, {qRgb(255, 0, 0), qRgb(0, 0, 255)}, {4, 4}));
  gif.close();
  // Every frame resizes a picture of 64 million pixels: a frame takes long.
  QFile project(work.file("slow.stampwise"));
  ASSERT_TRUE(project.open(QIODevice::WriteOnly));
  project.write(R"({"format": "Stampwise project", "version": 1, "layers": [{"kind": "picture",
      "FileName": "anim.gif", "state": {"PosX": 0, "PosY": 0, "AutoSize": 1, "SizeRatio": 1000}}]})");
  project.close();
  QProcess p;
  p.start(CliProgram(),
          {"run", "-p", work.file("slow.stampwise"), "--progress=json", "-o", work.file("out"), Inputs()[0]});
  ASSERT_TRUE(p.waitForStarted());
  QByteArray out;
  QElapsedTimer waiting;
  waiting.start();
  while (!out.contains("\"type\":\"progress\"") && waiting.elapsed() < 120000 &&
         p.state() == QProcess::Running) {
    p.waitForReadyRead(100);
    out += p.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains("\"type\":\"progress\"")) << out.toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), SIGINT), 0);
  QByteArray err;
  while (!err.contains("stopping") && p.state() == QProcess::Running) {
    p.waitForReadyRead(20);
    err += p.readAllStandardError();
  }
  QElapsedTimer second;
  second.start();
  ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), SIGINT), 0);
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_LT(second.elapsed(), 700) << "the second Ctrl-C does not wait for the frame";
  EXPECT_EQ(p.exitCode(), 130);
  err += p.readAllStandardError();
  EXPECT_TRUE(err.contains("ended at once")) << err.toStdString();
}

// Started without XDG_RUNTIME_DIR (su, cron, a batch system), the tool says nothing about it.
TEST_F(CliProgress, NoWarningWithoutARuntimeFolder) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("XDG_RUNTIME_DIR");
  p.setProcessEnvironment(env);
  p.start(CliProgram(), {"probe", Inputs()[0]});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_FALSE(err.contains("XDG_RUNTIME_DIR")) << err.toStdString();
  EXPECT_EQ(err, "");
}

}  // namespace
