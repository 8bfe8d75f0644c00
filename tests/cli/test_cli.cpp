// stampwise-cli driven as a process: usage, probe, info, options, run and render.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include "media/FFDecoder.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

struct CliResult {
  int exitCode = -1;
  QString out, err;
  std::vector<QJsonObject> json;  // stdout, one object per line
};

CliResult RunCli(const QStringList& args, int timeoutMs = 300000, const QStringList& env = {}) {
  QProcess p;
  p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/stampwise-cli"));
  p.setArguments(args);
  if (!env.isEmpty()) p.setEnvironment(QProcess::systemEnvironment() + env);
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
    TestClipRecipe sound;
    sound.width = 160;
    sound.height = 120;
    sound.seconds = 0.6;
    ASSERT_EQ(MakeTestClip(Clip("sound.mp4"), sound), "");
    TestClipRecipe silent = sound;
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
      {{"render", "--video", "a.mp4", "--at", "nan", "--out", "x.png"}, "--at"},
      {{"render", "--video", "a.mp4", "--at", "-nan", "--out", "x.png"}, "--at"},
      {{"render", "--video", "a.mp4", "--at", "inf", "--out", "x.png"}, "--at"},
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
  for (const char* word : {"probe",
                           "info",
                           "options",
                           "run",
                           "render",
                           "--thumbnails",
                           "--project",
                           "--format",
                           "--resolution",
                           "--video-bitrate",
                           "--vbr",
                           "--video-encoder",
                           "--frame-rate",
                           "--aspect",
                           "--norm",
                           "--channels",
                           "--audio-bitrate",
                           "--audio-encoder",
                           "--sample-rate",
                           "--volume",
                           "--no-subtitle",
                           "--to-folder",
                           "--original-folder",
                           "--video",
                           "--at",
                           "--size",
                           "--out"})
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
  EXPECT_TRUE(r.err.contains("Stampwise does not recognizing file: 1\n\n" + Clip("words.mp4")))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("Below file has been added to list, please don't repeat the adding.\n\n" +
                             Clip("sound.mp4")));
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
  const CliResult sized =
      RunCli({"options", "--format", "MP4  (*.mp4) Optimized for portable device", "--resolution",
              "320x240 - qvga", "--original-folder", Clip("sound.mp4"), Clip("silent.mp4")});
  ASSERT_EQ(sized.exitCode, 0) << sized.err.toStdString();
  ASSERT_EQ(sized.json.size(), 2u);
  EXPECT_TRUE(sized.json[0]["outputOptions"].toString().contains("scale=320:240"));
  EXPECT_EQ(sized.json[1]["output"].toString(), Clip("silent_(new).mp4"));
  EXPECT_TRUE(QDir(out).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(Clip("silent_(new).mp4")));
}

// An MP4 written as MP4 copies both streams; a volume choice makes the engine encode the sound
// instead, and the task's JSON says so.
TEST_F(Cli, RunReportsWhatTheEngineChangedOnItsOwn) {
  TestDir work;
  const CliResult r =
      RunCli({"run", "--format", "2", "--volume", "200", "--to-folder", work.path(), Clip("sound.mp4")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  ASSERT_EQ(r.json.size(), 1u) << r.out.toStdString();
  EXPECT_TRUE(r.json[0]["finished"].toBool());
  const QJsonArray notes = r.json[0]["notes"].toArray();
  ASSERT_EQ(notes.size(), 1) << r.out.toStdString();
  EXPECT_TRUE(notes[0].toString().contains("volume")) << notes[0].toString().toStdString();
  const double inPeak = ProbeMedia(Clip("sound.mp4")).audioPeak;
  EXPECT_NEAR(ProbeMedia(r.json[0]["output"].toString()).audioPeak, inPeak * 200 / 256, inPeak * 0.12);
}

TEST_F(Cli, MissingDestinationFolderIsReportedBeforeAnythingRuns) {
  const CliResult r = RunCli({"run", "--to-folder", Clip("no/such/folder"), Clip("sound.mp4")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("Can not find the output folder, please reselect an output folder."));
}

// A filled red rectangle over x 20..60, y 10..50 and a picture that is not there.
const char* kShapeProject = R"({
  "format": "Stampwise project", "version": 1,
  "layers": [{"kind": "shape", "ShapeKind": 2,
              "state": {"Points": [[20, 10], [60, 50]], "LineColor": "#FF0000", "FillColor": "#FF0000",
                        "Fill": 1, "ClosePath": 1, "LineWidth": 2}}],
  "effects": {}
})";

QString WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}

bool IsRed(QRgb c) {
  return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90;
}

TEST_F(Cli, RenderPaintsTheProjectOntoABlackFrameOrAVideoFrame) {
  const QString project = WriteFile(Clip("shape.swp"), kShapeProject);
  const QString black = Clip("black.png");
  const CliResult r = RunCli({"render", "--project", project, "--size", "100x80", "--out", black});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QImage img(black);
  ASSERT_EQ(img.size(), QSize(100, 80));
  EXPECT_TRUE(IsRed(img.pixel(40, 30)));
  EXPECT_EQ(img.pixel(90, 70) & 0xFFFFFFu, 0u);

  const QString framePng = Clip("frame.png");
  const CliResult v = RunCli(
      {"render", "--project", project, "--video", Clip("sound.mp4"), "--at", "0.3", "--out", framePng});
  ASSERT_EQ(v.exitCode, 0) << v.err.toStdString();
  const QImage frame(framePng);
  ASSERT_EQ(frame.size(), QSize(160, 120));
  EXPECT_TRUE(IsRed(frame.pixel(40, 30)));
  EXPECT_FALSE(IsRed(frame.pixel(120, 100)));
}

// A non-looping animation (red 0.2 s, then blue 0.2 s) over a 0.6 s clip: at any time render
// --at shows what the run's output shows then, the last frame after the animation's end too.
TEST_F(Cli, RenderShowsWhatTheRunShowsAlsoAfterAnAnimationsEnd) {
  TestDir work;
  WriteFile(work.file("two.gif"), SolidGif(32, 32, {qRgb(255, 0, 0), qRgb(0, 0, 255)}, {20, 20}));
  const QString project = WriteFile(work.file("anim.swp"), R"({"format": "Stampwise project", "version": 1,
      "layers": [{"kind": "picture", "FileName": "two.gif", "KeepLoop": 0, "state": {"PosX": 0, "PosY": 0}}]})");
  const CliResult run =
      RunCli({"run", "--project", project, "--format", "2", "--to-folder", work.path(), Clip("sound.mp4")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_EQ(run.json.size(), 1u);
  const QString output = run.json[0]["output"].toString();
  auto isBlue = [](QRgb c) { return qBlue(c) > 170 && qRed(c) < 90 && qGreen(c) < 90; };
  struct Case {
    int frame;  // of the output, 25 a second
    bool blue;
  } cases[] = {{2, false}, {7, true}, {12, true}, {14, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    const QImage shown = DecodeVideoFrame(output, c.frame);
    ASSERT_FALSE(shown.isNull());
    const QString png = work.file(QStringLiteral("at%1.png").arg(c.frame));
    const CliResult r = RunCli({"render", "--project", project, "--video", Clip("sound.mp4"), "--at",
                                QString::number(c.frame * 0.04), "--out", png});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage rendered(png);
    EXPECT_EQ(isBlue(shown.pixel(10, 10)), c.blue);
    EXPECT_EQ(isBlue(rendered.pixel(10, 10)), c.blue);
    EXPECT_EQ(IsRed(rendered.pixel(10, 10)), !c.blue);
  }
}

TEST_F(Cli, BadProjectsGiveAClearMessage) {
  struct Case {
    const char* file;
    QByteArray content;
    const char* says;
  } cases[] = {
      {"garbage.swp", "this is { not json", "damaged"},
      {"wrongkind.swp",
       R"({"format": "Stampwise project", "version": 1, "layers": [{"kind": "blob", "state": {}}]})",
       "unknown layer kind"},
      {"badcolour.swp",
       R"({"format": "Stampwise project", "version": 1, "layers": [{"kind": "text", "lines": ["a"], "state": {"TextColor": "red"}}]})",
       "TextColor"},
      {"badeffect.swp", R"({"format": "Stampwise project", "version": 1, "effects": {"EffBlur": "lots"}})",
       "EffBlur"},
      {"badoutput.swp", R"({"format": "Stampwise project", "version": 1, "output": {"format": "BOGUS"}})",
       "output"},
  };
  for (const Case& c : cases) {
    const QString path = WriteFile(Clip(c.file), c.content);
    // Both commands that read a project refuse it the same way.
    for (const QStringList& args :
         {QStringList{"render", "--project", path, "--size", "32x32", "--out", Clip("never.png")},
          QStringList{"options", "--project", path, Clip("sound.mp4")}}) {
      if (QByteArray(c.file) == "badoutput.swp" && args[0] == "render")
        continue;  // render uses no output choices
      const CliResult r = RunCli(args);
      EXPECT_EQ(r.exitCode, 1) << c.file << " " << args[0].toStdString();
      EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says), Qt::CaseInsensitive))
          << c.file << ": " << r.err.toStdString();
    }
  }
  EXPECT_EQ(
      RunCli({"render", "--project", Clip("nope.swp"), "--size", "8x8", "--out", Clip("n.png")}).exitCode, 1);
  EXPECT_FALSE(QFileInfo::exists(Clip("never.png")));
}

TEST_F(Cli, MissingPictureKeepsTheDefaultPicture) {
  const QString project = WriteFile(Clip("nopic.swp"), R"({"format": "Stampwise project", "version": 1,
      "layers": [{"kind": "picture", "FileName": "gone.png", "state": {"PosX": 0, "PosY": 0}}]})");
  const QString png = Clip("nopic.png");
  const CliResult r = RunCli({"render", "--project", project, "--size", "200x150", "--out", png});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("gone.png")) << r.err.toStdString();
  // Something (the default picture) was painted onto the black frame.
  const QImage img(png);
  int lit = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) lit += (img.pixel(x, y) & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 50);
}

TEST_F(Cli, InterruptStopsCleanlyAndClosesTheOutput) {
  TestDir work;
  TestClipRecipe recipe;
  recipe.width = 320;
  recipe.height = 240;
  recipe.seconds = 4;
  QStringList inputs;
  for (int i = 0; i < 4; ++i) {
    inputs << work.file(QStringLiteral("long%1.mp4").arg(i));
    ASSERT_EQ(MakeTestClip(inputs.last(), recipe), "");
  }
  const QString project = WriteFile(work.file("mark.swp"), kShapeProject);
  QProcess p;
  p.start(QCoreApplication::applicationDirPath() + "/stampwise-cli",
          QStringList{"run", "--project", project, "--format", "2", "--original-folder"} + inputs);
  ASSERT_TRUE(p.waitForStarted());
  QString err;
  while (!err.contains("finished:") && p.state() == QProcess::Running) {
    p.waitForReadyRead(200);
    err += QString::fromUtf8(p.readAllStandardError());
  }
  p.terminate();  // SIGTERM, handled as Ctrl-C
  ASSERT_TRUE(p.waitForFinished(60000));
  err += QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
  EXPECT_TRUE(err.contains("Stopping")) << err.toStdString();
  std::vector<QJsonObject> tasks;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) tasks.push_back(QJsonDocument::fromJson(line).object());
  ASSERT_EQ(tasks.size(), 4u);
  EXPECT_TRUE(tasks[0]["finished"].toBool());
  EXPECT_FALSE(tasks[3]["finished"].toBool());
  // Whatever was written is a complete, readable file.
  for (const QJsonObject& t : tasks) {
    const QString out = t["output"].toString();
    if (QFileInfo(out).size() > 0) {
      EXPECT_EQ(ProbeMedia(out, false).error, "") << out.toStdString();
    }
  }
}

TEST_F(Cli, TwoRunsIntoOneFolderAtOnceEachWriteFilesOfTheirOwn) {
  TestDir work;
  TestClipRecipe tiny;
  tiny.width = 98;
  tiny.height = 66;
  tiny.seconds = 0.4;
  tiny.withAudio = false;
  QStringList inputs;
  for (int i = 0; i < 5; ++i) {
    inputs << work.file(QStringLiteral("c%1.mp4").arg(i));
    ASSERT_EQ(MakeTestClip(inputs.last(), tiny), "");
  }
  const QString out = work.file("out");
  ASSERT_TRUE(QDir().mkpath(out));
  // A link to nowhere at the first output's name: taken, and never followed.
  ASSERT_TRUE(QFile::link(work.file("elsewhere.mp4"), out + "/c0_(new).mp4"));
  const QString project = WriteFile(work.file("mark.swp"), kShapeProject);
  const QStringList args =
      QStringList{"run", "--project", project, "--format", "2", "--to-folder", out} + inputs;

  QProcess a, b;
  for (QProcess* p : {&a, &b}) p->start(QCoreApplication::applicationDirPath() + "/stampwise-cli", args);
  QStringList written;
  for (QProcess* p : {&a, &b}) {
    ASSERT_TRUE(p->waitForFinished(300000));
    const QString err = QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(p->exitCode(), 0) << err.toStdString();
    int lines = 0;
    for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
      if (line.trimmed().isEmpty()) continue;
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      EXPECT_TRUE(o["finished"].toBool()) << line.toStdString();
      written << o["output"].toString();
      ++lines;
    }
    EXPECT_EQ(lines, 5);
  }
  // Ten different names, each a complete video with the watermark, and nothing else in the folder
  // but the untouched link.
  QStringList distinct = written;
  distinct.removeDuplicates();
  EXPECT_EQ(distinct.size(), 10) << written.join('\n').toStdString();
  for (const QString& name : written) {
    EXPECT_TRUE(name.startsWith(out + "/")) << name.toStdString();
    const MediaProbe m = ProbeMedia(name, true);
    EXPECT_EQ(m.error, "") << name.toStdString();
    EXPECT_EQ(m.videoFrames, 10) << name.toStdString();
    EXPECT_TRUE(IsRed(DecodeVideoFrame(name, 5).pixel(40, 30))) << name.toStdString();
  }
  EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 11);
  EXPECT_TRUE(QFileInfo(out + "/c0_(new).mp4").isSymLink());
  EXPECT_FALSE(written.contains(out + "/c0_(new).mp4"));
  EXPECT_FALSE(QFileInfo::exists(work.file("elsewhere.mp4"))) << "the link was followed";
}

TEST_F(Cli, BrokenInputsAreReportedAndTheRestConverted) {
  TestDir work;
  QStringList names;
  TestClipRecipe tiny;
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
  TestClipRecipe audioOnly = tiny;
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
  const QString project = WriteFile(work.file("mark.swp"), kShapeProject);
  const CliResult r = RunCli(QStringList{"run", "--project", project, "--format",
                                         "MP4  (*.mp4) Optimized for portable device", "--resolution",
                                         "128x96 - sqcif", "--to-folder", out} +
                             all);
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

TEST_F(Cli, LibraryMessagesStaySilentUnlessAsked) {
  TestDir work;
  const QString project = WriteFile(work.file("mark.swp"), kShapeProject);
  const QStringList args = {"run", "--project",   project,     "--format",
                            "2",   "--to-folder", work.path(), Clip("sound.mp4")};
  // The encoder's statistics and the muxer's notes carry the libraries' "[name @ 0x...]" prefix.
  const QRegularExpression libraryLine(QStringLiteral("\\[[a-z0-9_]+ @ 0x[0-9a-f]+\\]"));
  struct Case {
    QStringList env;
    bool expectLibraryLines;
    bool expectWarning;
  };
  const Case cases[] = {
      {{}, false, false},
      {{"STAMPWISE_AV_LOG=info"}, true, false},
      {{"STAMPWISE_AV_LOG=loud"}, false, true},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(args, 300000, c.env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.contains(libraryLine), c.expectLibraryLines) << c.env.join(' ').toStdString() << "\n"
                                                                 << r.err.toStdString();
    EXPECT_EQ(r.err.contains("STAMPWISE_AV_LOG=loud is not a log level"), c.expectWarning)
        << r.err.toStdString();
  }
}
