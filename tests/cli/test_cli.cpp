// stampwise-cli driven as a process: usage, probe, info, options, run and render.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "media/FFDecoder.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

struct CliResult {
  int exitCode = -1;
  QString out, err;
  std::vector<QJsonObject> json;  // stdout, one object per line
};

CliResult RunCli(const QStringList& args, int timeoutMs = 300000) {
  QProcess p;
  p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/stampwise-cli"));
  p.setArguments(args);
  p.start();
  CliResult r;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.err = QStringLiteral("timed out");
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    r.json.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
  return r;
}

QByteArray Digest(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class Cli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir_ = new TestDir;
    TestClipSpec sound;
    sound.width = 160;
    sound.height = 120;
    sound.seconds = 0.6;
    ASSERT_EQ(MakeTestClip(Clip("sound.mp4"), sound), "");
    TestClipSpec silent = sound;
    silent.withAudio = false;
    ASSERT_EQ(MakeTestClip(Clip("silent.mp4"), silent), "");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static QString Clip(const QString& name) { return dir_->file(name); }
  static TestDir* dir_;
};
TestDir* Cli::dir_ = nullptr;

TEST_F(Cli, BadUsageExitsTwoWithAMessage) {
  struct Case {
    QStringList args;
    const char* says;
  } cases[] = {
      {{}, "no command"},
      {{"frobnicate"}, "unknown command"},
      {{"probe"}, "at least one file"},
      {{"probe", "--bogus", "a.mp4"}, "unknown option"},
      {{"info"}, "exactly one file"},
      {{"options", "--format", "BOGUS", "a.mp4"}, "--format"},
      {{"options", "--video-bitrate", "77", "a.mp4"}, "--video-bitrate"},
      {{"run"}, "no input files"},
      {{"run", "--format"}, "needs a value"},
      {{"render", "--size", "10x10"}, "--out"},
      {{"render", "--size", "0x10", "--out", "x.png"}, "--size"},
      {{"render", "--video", "a.mp4", "--out", "x.png"}, "--at"},
      {{"render", "--video", "a.mp4", "--at", "-3", "--out", "x.png"}, "--at"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << r.err.toStdString();
  }
}

TEST_F(Cli, HelpDocumentsEveryCommandAndChoice) {
  const CliResult r = RunCli({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* word : {"probe", "info", "options", "run", "render", "--thumbnails", "--project", "--format",
                           "--resolution", "--video-bitrate", "--vbr", "--video-encoder", "--frame-rate", "--aspect",
                           "--norm", "--channels", "--audio-bitrate", "--audio-encoder", "--sample-rate", "--volume",
                           "--no-subtitle", "--to-folder", "--original-folder", "--video", "--at", "--size", "--out"})
    EXPECT_TRUE(r.out.contains(QString::fromLatin1(word))) << word;
}

TEST_F(Cli, ProbePrintsEntriesAndReportsTheRest) {
  QFile text(Clip("words.mp4"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("plain words\n");
  text.close();
  const QString thumbs = Clip("thumbs");
  const CliResult r = RunCli({"probe", "--thumbnails", thumbs, Clip("sound.mp4"), Clip("silent.mp4"),
                              Clip("words.mp4"), Clip("sound.mp4")});
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.json.size(), 4u) << r.out.toStdString();
  const QJsonObject& a = r.json[0];
  EXPECT_EQ(a["FullPath"].toString(), Clip("sound.mp4"));
  EXPECT_EQ(a["Width"].toInt(), 160);
  EXPECT_EQ(a["Height"].toInt(), 120);
  EXPECT_EQ(a["VideoCodec"].toString(), "h264");
  EXPECT_EQ(a["AudioCodec"].toString(), "aac");
  EXPECT_EQ(a["Channels"].toInt(), 2);
  EXPECT_EQ(a["DurationText"].toString(), "00:00:00");
  EXPECT_FALSE(a["Selected"].toBool());
  const QJsonObject& s = r.json[1];
  EXPECT_EQ(s["AudioCodec"].toString(), "");
  EXPECT_EQ(s["Channels"].toInt(), -1);
  EXPECT_EQ(s["AudioKbps"].toString(), "128");
  EXPECT_TRUE(s["Selected"].toBool());  // the last entry added is selected
  EXPECT_EQ(r.json[2]["error"].toString(), "not recognised");
  EXPECT_EQ(r.json[3]["error"].toString(), "duplicate");
  EXPECT_TRUE(r.err.contains("Stampwise does not recognizing file: 1\n\n" + Clip("words.mp4"))) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("Below file has been added to list, please don't repeat the adding.\n\n" + Clip("sound.mp4")));
  const QImage thumb(a["Thumbnail"].toString());
  EXPECT_EQ(thumb.size(), QSize(100, 80));
}

TEST_F(Cli, InfoPrintsTheTwelveFields) {
  const CliResult r = RunCli({"info", Clip("silent.mp4")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  ASSERT_EQ(r.json.size(), 1u);
  const QJsonObject& o = r.json[0];
  EXPECT_EQ(o.size(), 12);
  EXPECT_EQ(o["Edit1"].toString(), "silent.mp4");
  EXPECT_TRUE(o["Edit2"].toString().startsWith("00:00:00."));
  EXPECT_EQ(o["edit7"].toString(), "h264");
  EXPECT_EQ(o["edit8"].toString(), "160 X 120 pixels");
  EXPECT_EQ(o["edit9"].toString(), "25 fps");
  for (const char* key : {"edit10", "edit11", "edit12", "edit13"}) EXPECT_EQ(o[key].toString(), "") << key;
  EXPECT_EQ(RunCli({"info", Clip("missing.mp4")}).exitCode, 1);
}

TEST_F(Cli, OptionsBuildsWithoutWritingAnything) {
  const QString out = Clip("opts_out");
  ASSERT_TRUE(QDir().mkpath(out));
  // An MP4 input written as MP4 with every list at its default copies both streams.
  const CliResult copy = RunCli({"options", "--format", "2", "--to-folder", out, Clip("sound.mp4")});
  ASSERT_EQ(copy.exitCode, 0) << copy.err.toStdString();
  ASSERT_EQ(copy.json.size(), 1u);
  EXPECT_TRUE(copy.json[0]["outputOptions"].toString().contains("-c:v copy")) << copy.out.toStdString();
  EXPECT_EQ(copy.json[0]["output"].toString(), out + "/sound_(new).mp4");
  EXPECT_FALSE(copy.json[0]["hook"].toBool());
  const CliResult sized = RunCli({"options", "--format", "MP4  (*.mp4) Optimized for portable device", "--resolution",
                                  "320x240 - qvga", "--original-folder", Clip("sound.mp4"), Clip("silent.mp4")});
  ASSERT_EQ(sized.exitCode, 0) << sized.err.toStdString();
  ASSERT_EQ(sized.json.size(), 2u);
  EXPECT_TRUE(sized.json[0]["outputOptions"].toString().contains("scale=320:240"));
  EXPECT_EQ(sized.json[1]["output"].toString(), Clip("silent_(new).mp4"));
  EXPECT_TRUE(QDir(out).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(Clip("silent_(new).mp4")));
}

TEST_F(Cli, MissingDestinationFolderIsReportedBeforeAnythingRuns) {
  const CliResult r = RunCli({"run", "--to-folder", Clip("no/such/folder"), Clip("sound.mp4")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("Can not find the output folder, please reselect an output folder."));
}

TEST_F(Cli, BrokenInputsAreReportedAndTheRestConverted) {
  TestDir work;
  QStringList names;
  TestClipSpec tiny;
  tiny.width = 96;
  tiny.height = 64;
  tiny.seconds = 0.2;
  for (int i = 0; i < 15; ++i) {
    const QString name = work.file(QStringLiteral("good%1.mp4").arg(i));
    ASSERT_EQ(MakeTestClip(name, tiny), "");
    names << name;
  }
  QFile(work.file("zero.mp4")).open(QIODevice::WriteOnly);
  QFile text(work.file("notes.mp4"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("these are notes, not a video\n");
  text.close();
  {
    QFile good(names[0]);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    QFile cut(work.file("truncated.mp4"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 3));
  }
  TestClipSpec audioOnly = tiny;
  audioOnly.extraOptions = QStringLiteral(" -vn");
  ASSERT_EQ(MakeTestClip(work.file("sound_only.mp4"), audioOnly), "");
  ASSERT_TRUE(QDir(work.path()).mkdir("folder.mp4"));
  const QStringList broken = {work.file("zero.mp4"), work.file("notes.mp4"), work.file("truncated.mp4"),
                              work.file("sound_only.mp4"), work.file("folder.mp4")};
  QStringList all = names;
  for (int i = 0; i < broken.size(); ++i) all.insert(i * 4 + 1, broken[i]);
  std::map<QString, QByteArray> before;
  for (const QString& n : all) before[n] = Digest(n);

  const QString out = work.file("out");
  ASSERT_TRUE(QDir().mkpath(out));
  const CliResult r = RunCli(QStringList{"run", "--format", "MP4  (*.mp4) Optimized for portable device",
                                         "--resolution", "128x96 - sqcif", "--to-folder", out} + all);
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("Stampwise does not recognizing files (5):")) << r.err.toStdString();
  for (const QString& b : broken) EXPECT_TRUE(r.err.contains(b)) << b.toStdString();
  ASSERT_EQ(r.json.size(), 15u) << r.out.toStdString();
  for (const QJsonObject& o : r.json) {
    EXPECT_TRUE(o["finished"].toBool()) << o["input"].toString().toStdString();
    const MediaProbe m = ProbeMedia(o["output"].toString(), false);
    EXPECT_EQ(m.error, "") << o["output"].toString().toStdString();
    EXPECT_EQ(m.width, 128);
  }
  for (const QString& n : all) EXPECT_EQ(Digest(n), before[n]) << "input changed: " << n.toStdString();
}

}  // namespace
