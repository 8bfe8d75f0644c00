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

// Outcome of one stampwise-cli run. exitCode stays -1 when the run timed out and is -2 when the
// process did not exit normally. json holds one parsed object per non-empty stdout line. A line
// that is not a JSON object parses to an empty object, so a count check on json also catches stray
// text on stdout.
struct CliResult {
  int exitCode = -1;
  QString out, err;
  std::vector<QJsonObject> json;  // stdout, one object per line
};

// Starts the stampwise-cli binary that sits beside the test executable and waits up to timeoutMs.
// Entries in env are added after the whole system environment rather than replacing it, so the
// child keeps every inherited variable. Stdout and stderr are read only after the process has
// ended.
CliResult RunCli(const QStringList& args, int timeoutMs = 300000, const QStringList& env = {}) {
  QProcess p;
  p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/stampwise-cli"));
  p.setArguments(args);
  if (!env.isEmpty()) p.setEnvironment(QProcess::systemEnvironment() + env);
  p.start();
  CliResult r;
  // On timeout the child is killed and reaped before returning, so it cannot keep writing into the
  // test folders. The result keeps exitCode -1 and carries 'timed out' as its stderr.
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.err = QStringLiteral("timed out");
    return r;
  }
  // A crash or a kill reports -2, which no expected exit code (0, 1, 2 or 130) matches.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  // Skipping empty parts drops the text after the final newline, so N printed objects give exactly
  // N entries.
  for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    r.json.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
  return r;
}

// SHA-256 of a file's whole contents, used to prove that inputs stay byte-for-byte unchanged. A
// file that cannot be opened gives an empty array.
QByteArray Digest(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Shared fixture: two 160x120 clips of 0.6 s, one with sound and one without, made once for the
// whole suite in a folder that lives until the suite ends. Tests that write many files or need a
// clean folder make their own TestDir instead.
class Cli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureTestApp();
    // dir_ is created here and deleted in TearDownTestSuite. A failing ASSERT below returns early
    // from this function, but dir_ is already set, so teardown still frees it.
    dir_ = new TestDir;
    TestClipRecipe sound;
    sound.width = 160;
    sound.height = 120;
    sound.seconds = 0.6;
    // An empty string from MakeTestClip means success; any other text is the failure message,
    // which ASSERT_EQ shows.
    ASSERT_EQ(MakeTestClip(Clip("sound.mp4"), sound), "");
    // Copying the recipe keeps both clips the same size and length, so they differ only in the
    // audio stream.
    TestClipRecipe silent = sound;
    silent.withAudio = false;
    ASSERT_EQ(MakeTestClip(Clip("silent.mp4"), silent), "");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Path of a name inside the suite's shared folder. It is valid only between SetUpTestSuite and
  // TearDownTestSuite.
  static QString Clip(const QString& name) { return dir_->file(name); }
  static TestDir* dir_;
};
TestDir* Cli::dir_ = nullptr;

// Exit code 2 marks a command line the tool refuses while parsing it. Each case names a fragment
// that the stderr message must contain. The files named here are never created by the test, so the
// exit code tells a refused command line (2) apart from a failed file (1).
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
      {{"run", "-f", "2", "--formt", "mp4", "a.mp4"}, "unknown option '--formt'; did you mean '--format'?"},
      {{"run", "-f", "mp5", "a.mp4"}, "did you mean 'mp4'?"},
      {{"render", "--size", "8x8", "--out", "x.xyz"}, "no picture type is written as '.xyz'"},
      {{"render", "--size", "10x10"}, "--out"},
      {{"render", "--size", "0x10", "--out", "x.png"}, "--size"},
      {{"render", "--video", "a.mp4", "--out", "x.png"}, "--at"},
      {{"render", "--video", "a.mp4", "--at", "-3", "--out", "x.png"}, "--at"},
      {{"render", "--video", "a.mp4", "--at", "nan", "--out", "x.png"}, "--at"},
      {{"render", "--video", "a.mp4", "--at", "-nan", "--out", "x.png"}, "--at"},
      {{"render", "--video", "a.mp4", "--at", "inf", "--out", "x.png"}, "--at"},
  };
  // The joined arguments go into the failure message, so a failing case can be told apart from the
  // others.
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << r.err.toStdString();
  }
}

// The overview names every command; each command's own help names every option it takes; the
// version is the project's.
TEST_F(Cli, HelpDocumentsEveryCommandAndChoice) {
  // Each case lists words the help text on stdout must contain. Stderr must stay empty and the
  // exit code must be 0. The 'options -h' and 'help render' cases show that the short flag and the
  // help command reach the same texts.
  struct Case {
    QStringList args;
    std::vector<const char*> words;
  } cases[] = {
      {{"--help"}, {"probe", "info", "options", "run", "render", "--version", "COMMAND --help"}},
      {{"probe", "--help"}, {"--thumbnails"}},
      {{"options", "-h"}, {"--project", "--format", "--list-choices", "--to-folder"}},
      {{"run", "--help"},
       {"--project",       "--format",          "--resolution",  "--video-bitrate", "--vbr",
        "--video-encoder", "--frame-rate",      "--aspect",      "--norm",          "--channels",
        "--audio-bitrate", "--audio-encoder",   "--sample-rate", "--volume",        "--no-subtitle",
        "--to-folder",     "--original-folder", "--overwrite",   "--quiet",         "--progress"}},
      {{"help", "render"}, {"--project", "--video", "--at", "--size", "--out"}},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString();
    EXPECT_EQ(r.err, "");
    for (const char* word : c.words)
      EXPECT_TRUE(r.out.contains(QString::fromLatin1(word)))
          << c.args.join(' ').toStdString() << ": " << word;
  }
  // The literal is joined to the macro by string-literal concatenation, so SW_PROJECT_VERSION_TEXT
  // must expand to a string literal.
  const CliResult version = RunCli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.startsWith("stampwise-cli " SW_PROJECT_VERSION_TEXT)) << version.out.toStdString();
}

// Given a thumbnails folder, two clips, a text file and a repeat of the first clip, the run exits
// 1 because not every file was accepted. It still prints one JSON line per file argument, in
// argument order, and refused files appear as 'refused' objects.
TEST_F(Cli, ProbePrintsEntriesAndReportsTheRest) {
  // The .mp4 name is deliberate: the refusal must come from the content, not from the extension.
  QFile text(Clip("words.mp4"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("plain words\n");
  text.close();
  const QString thumbs = Clip("thumbs");
  const CliResult r = RunCli({"probe", "--thumbnails", thumbs, Clip("sound.mp4"), Clip("silent.mp4"),
                              Clip("words.mp4"), Clip("sound.mp4")});
  EXPECT_EQ(r.exitCode, 1);
  // Four lines: sound, silent, the refused text file and the refused repeat.
  ASSERT_EQ(r.json.size(), 4u) << r.out.toStdString();
  const QJsonObject& a = r.json[0];
  EXPECT_EQ(a["type"].toString(), "video");
  EXPECT_EQ(a["schema"].toInt(), 1);
  EXPECT_EQ(a["file"].toString(), Clip("sound.mp4"));
  EXPECT_EQ(a["name"].toString(), "sound.mp4");
  EXPECT_EQ(a["width"].toInt(), 160);
  EXPECT_EQ(a["height"].toInt(), 120);
  EXPECT_TRUE(a["duration"].isDouble());
  EXPECT_NEAR(a["duration"].toDouble(), 0.6, 0.05);
  // JSON numbers are doubles, so the byte size is compared as a double.
  EXPECT_EQ(a["size"].toDouble(), QFileInfo(Clip("sound.mp4")).size());
  EXPECT_EQ(a["frameRate"].toDouble(), 25);
  EXPECT_EQ(a["videoCodec"].toString(), "h264");
  EXPECT_TRUE(a["videoBitrate"].isDouble());
  EXPECT_EQ(a["audio"]["codec"].toString(), "aac");
  EXPECT_EQ(a["audio"]["channels"].toInt(), 2);
  EXPECT_TRUE(a["audio"]["sampleRate"].isDouble());
  const QJsonObject& s = r.json[1];
  EXPECT_TRUE(s["audio"].isNull()) << "no audio is null, not -1";
  EXPECT_EQ(r.json[2]["type"].toString(), "refused");
  EXPECT_EQ(r.json[2]["file"].toString(), Clip("words.mp4"));
  EXPECT_TRUE(r.json[2]["reason"].toString().startsWith("not a media file")) << r.out.toStdString();
  // The repeated sound.mp4 is refused only at its second appearance, so the first entry for it is
  // still the full video object checked above.
  EXPECT_EQ(r.json[3]["type"].toString(), "refused");
  EXPECT_EQ(r.json[3]["reason"].toString(), "given more than once");
  // The reasons in the command line's words; the window's texts stay in the window.
  EXPECT_TRUE(r.err.contains(Clip("words.mp4") + ": not a media file")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(Clip("sound.mp4") + ": given more than once")) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains("Stampwise does not recognizing")) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains("please don't repeat")) << r.err.toStdString();
  // The thumbnail path is taken from the first probe object, and the picture is expected to be
  // 100x80 whatever the 160x120 source size.
  const QImage thumb(a["thumbnail"].toString());
  EXPECT_EQ(thumb.size(), QSize(100, 80));
}

TEST_F(Cli, InfoPrintsTheFactsAsNumbers) {
  const CliResult r = RunCli({"info", Clip("silent.mp4")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  ASSERT_EQ(r.json.size(), 1u);
  const QJsonObject& o = r.json[0];
  EXPECT_EQ(o["type"].toString(), "info");
  EXPECT_EQ(o["name"].toString(), "silent.mp4");
  EXPECT_NEAR(o["duration"].toDouble(), 0.6, 0.05);
  EXPECT_EQ(o["size"].toDouble(), QFileInfo(Clip("silent.mp4")).size());
  EXPECT_EQ(o["video"]["codec"].toString(), "h264");
  EXPECT_EQ(o["video"]["width"].toInt(), 160);
  EXPECT_EQ(o["video"]["height"].toInt(), 120);
  EXPECT_EQ(o["video"]["frameRate"].toDouble(), 25);
  EXPECT_TRUE(o["audio"].isNull());
  // created must be ISO 8601 with milliseconds in UTC (the trailing Z). The suite's clips were
  // just made, so the time is checked to lie within an hour of now in either direction.
  const QDateTime created = QDateTime::fromString(o["created"].toString(), Qt::ISODateWithMs);
  EXPECT_TRUE(created.isValid()) << o["created"].toString().toStdString();
  EXPECT_TRUE(o["created"].toString().endsWith("Z"));
  EXPECT_LT(std::abs(created.secsTo(QDateTime::currentDateTimeUtc())), 3600);
  // A missing file is a failure (1), not a usage error (2), because the command line itself was
  // well formed.
  const CliResult missing = RunCli({"info", Clip("missing.mp4")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains(Clip("missing.mp4") + ": no such file")) << missing.err.toStdString();
}

TEST_F(Cli, OptionsBuildsWithoutWritingAnything) {
  const QString out = Clip("opts_out");
  ASSERT_TRUE(QDir().mkpath(out));
  // An MP4 input written as MP4 with every list at its default copies both streams.
  const CliResult copy = RunCli({"options", "--format", "2", "--to-folder", out, Clip("sound.mp4")});
  ASSERT_EQ(copy.exitCode, 0) << copy.err.toStdString();
  ASSERT_EQ(copy.json.size(), 1u);
  EXPECT_EQ(copy.json[0]["type"].toString(), "plan");
  EXPECT_EQ(copy.json[0]["status"].toString(), "planned");
  EXPECT_TRUE(copy.json[0]["outputOptions"].toString().contains("-c:v copy")) << copy.out.toStdString();
  // Outputs are named after the input's base name with '_(new)' and the format's extension, inside
  // the --to-folder folder.
  EXPECT_EQ(copy.json[0]["output"].toString(), out + "/sound_(new).mp4");
  EXPECT_FALSE(copy.json[0]["paintsFrames"].toBool());
  // isBool is checked as well because toBool() also returns false when the key is missing.
  EXPECT_TRUE(copy.json[0]["paintsFrames"].isBool());
  // The format and the resolution can be given as the full texts of their list entries.
  // --original-folder puts each output beside its own input.
  const CliResult sized =
      RunCli({"options", "--format", "MP4  (*.mp4) Optimized for portable device", "--resolution",
              "320x240 - qvga", "--original-folder", Clip("sound.mp4"), Clip("silent.mp4")});
  ASSERT_EQ(sized.exitCode, 0) << sized.err.toStdString();
  ASSERT_EQ(sized.json.size(), 2u);
  // With a resolution chosen, the plan scales the video instead of copying it.
  EXPECT_TRUE(sized.json[0]["outputOptions"].toString().contains("scale=320:240"));
  EXPECT_EQ(sized.json[1]["output"].toString(), Clip("silent_(new).mp4"));
  // Planning alone must leave both the target folder and the inputs' folder without new files.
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
  EXPECT_EQ(r.json[0]["status"].toString(), "finished");
  const QJsonArray notes = r.json[0]["notes"].toArray();
  ASSERT_EQ(notes.size(), 1) << r.out.toStdString();
  EXPECT_TRUE(notes[0].toString().contains("volume")) << notes[0].toString().toStdString();
  // The expected peak is the input's peak scaled by 200/256; for example, an input peak of 0.8
  // gives 0.625. The tolerance is 12% of the input peak.
  const double inPeak = ProbeMedia(Clip("sound.mp4")).audioPeak;
  EXPECT_NEAR(ProbeMedia(r.json[0]["output"].toString()).audioPeak, inPeak * 200 / 256, inPeak * 0.12);
}

// A missing output folder is made; one that cannot be made is refused in the command line's words
// before anything runs.
TEST_F(Cli, AMissingOutputFolderIsMadeOrRefusedBeforeAnythingRuns) {
  TestDir work;
  const QString made = work.file("new/deeper");
  // Here -f is the format and -o names the output folder. The two-level folder does not exist yet
  // and must be made in one go.
  const CliResult r = RunCli({"run", "-f", "mp4", "-o", made, Clip("sound.mp4")});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // Making the folder is reported on stderr, not as a JSON line, so stdout still holds a single
  // task object.
  EXPECT_TRUE(r.err.contains("created the output folder '" + made + "'")) << r.err.toStdString();
  ASSERT_EQ(r.json.size(), 1u);
  EXPECT_EQ(r.json[0]["output"].toString(), made + "/sound_(new).mp4");

  // A path below a regular file cannot become a folder. The expected message carries the system's
  // reason, 'Not a directory'.
  const QString underAFile = Clip("sound.mp4") + "/out";
  const CliResult refused = RunCli({"run", "-o", underAFile, Clip("silent.mp4")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("cannot create the output folder '" + underAFile + "': Not a directory"))
      << refused.err.toStdString();
  EXPECT_FALSE(refused.err.contains("reselect")) << "the window's text stays in the window";
  // An output path that is an existing file is refused with its own message.
  const CliResult isFile = RunCli({"run", "-o", Clip("silent.mp4"), Clip("sound.mp4")});
  EXPECT_EQ(isFile.exitCode, 1);
  EXPECT_TRUE(isFile.err.contains("is a file, not a folder")) << isFile.err.toStdString();
}

// A filled red rectangle over x 20..60, y 10..50 and a picture that is not there.
const char* kShapeProject = R"({
  "format": "Stampwise project", "version": 1,
  "layers": [{"kind": "shape", "ShapeKind": 2,
              "state": {"Points": [[20, 10], [60, 50]], "LineColor": "#FF0000", "FillColor": "#FF0000",
                        "Fill": 1, "ClosePath": 1, "LineWidth": 2}}],
  "effects": {}
})";

// Writes the bytes and returns the path, so a call can feed straight into an argument list. A
// failed open writes nothing and still returns the path.
QString WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}

// The thresholds are loose, so encoder and scaling losses still count as red while black, grey and
// blue do not.
bool IsRed(QRgb c) {
  return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90;
}

TEST_F(Cli, RenderPaintsTheProjectOntoABlackFrameOrAVideoFrame) {
  const QString project = WriteFile(Clip("shape.swp"), kShapeProject);
  const QString black = Clip("black.png");
  // Without --video, the project is painted onto a black frame of the --size dimensions.
  const CliResult r = RunCli({"render", "--project", project, "--size", "100x80", "--out", black});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QImage img(black);
  ASSERT_EQ(img.size(), QSize(100, 80));
  // (40,30) lies inside the rectangle spanning x 20..60 and y 10..50. (90,70) lies outside it, and
  // masking off the alpha byte leaves 0 for pure black.
  EXPECT_TRUE(IsRed(img.pixel(40, 30)));
  EXPECT_EQ(img.pixel(90, 70) & 0xFFFFFFu, 0u);

  const QString framePng = Clip("frame.png");
  // With --video and --at, the clip's frame at 0.3 s is the background, and the output takes the
  // clip's 160x120 size instead of a --size.
  const CliResult v = RunCli(
      {"render", "--project", project, "--video", Clip("sound.mp4"), "--at", "0.3", "--out", framePng});
  ASSERT_EQ(v.exitCode, 0) << v.err.toStdString();
  const QImage frame(framePng);
  ASSERT_EQ(frame.size(), QSize(160, 120));
  EXPECT_TRUE(IsRed(frame.pixel(40, 30)));
  // (120,100) is outside the rectangle, so it shows the clip's own picture rather than red.
  EXPECT_FALSE(IsRed(frame.pixel(120, 100)));
}

// A non-looping animation (red 0.2 s, then blue 0.2 s) over a 0.6 s clip: at any time render
// --at shows what the run's output shows then, the last frame after the animation's end too.
TEST_F(Cli, RenderShowsWhatTheRunShowsAlsoAfterAnAnimationsEnd) {
  TestDir work;
  // Two 32x32 frames, red then blue, each shown for 0.2 s. KeepLoop 0 in the project below is what
  // makes the animation play only once.
  WriteFile(work.file("two.gif"), SolidGif(32, 32, {qRgb(255, 0, 0), qRgb(0, 0, 255)}, {20, 20}));
  const QString project = WriteFile(work.file("anim.swp"), R"({"format": "Stampwise project", "version": 1,
      "layers": [{"kind": "picture", "FileName": "two.gif", "KeepLoop": 0, "state": {"PosX": 0, "PosY": 0}}]})");
  // The run's output is the reference that render must match at each sampled time.
  const CliResult run =
      RunCli({"run", "--project", project, "--format", "2", "--to-folder", work.path(), Clip("sound.mp4")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_EQ(run.json.size(), 1u);
  const QString output = run.json[0]["output"].toString();
  auto isBlue = [](QRgb c) { return qBlue(c) > 170 && qRed(c) < 90 && qGreen(c) < 90; };
  // At 25 frames a second, the sampled frames fall at 0.08 s (red), 0.28 s (blue), 0.48 s and 0.56
  // s. The last two lie past the 0.4 s the animation lasts, where its final blue frame must stay
  // shown.
  struct Case {
    int frame;  // of the output, 25 a second
    bool blue;
  } cases[] = {{2, false}, {7, true}, {12, true}, {14, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    const QImage shown = DecodeVideoFrame(output, c.frame);
    ASSERT_FALSE(shown.isNull());
    const QString png = work.file(QStringLiteral("at%1.png").arg(c.frame));
    // frame * 0.04 turns the output's frame number into the --at time; frame 7, for example, gives
    // 0.28.
    const CliResult r = RunCli({"render", "--project", project, "--video", Clip("sound.mp4"), "--at",
                                QString::number(c.frame * 0.04), "--out", png});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage rendered(png);
    // (10,10) lies inside the 32x32 picture placed at 0,0, both in the decoded output frame and in
    // the rendered picture.
    EXPECT_EQ(isBlue(shown.pixel(10, 10)), c.blue);
    EXPECT_EQ(isBlue(rendered.pixel(10, 10)), c.blue);
    EXPECT_EQ(IsRed(rendered.pixel(10, 10)), !c.blue);
  }
}

// A file cut short that still probes: its output keeps what it had and the task says where it
// ended; the next file is converted whole.
TEST_F(Cli, ACutShortFileIsKeptAndReportedAsEndedEarly) {
  TestDir work;
  TestClipRecipe recipe;
  recipe.width = 160;
  recipe.height = 120;
  recipe.seconds = 3;
  ASSERT_EQ(MakeTestClip(work.file("whole.mkv"), recipe), "");
  // The cut file keeps only a beginning of the 3 s clip, and the test requires that it still opens
  // as media.
  ASSERT_TRUE(CutFile(work.file("whole.mkv"), work.file("cut.mkv"), 0.4));
  const QString project = WriteFile(work.file("mark.swp"), kShapeProject);
  const QString out = work.file("out");
  ASSERT_TRUE(QDir().mkpath(out));
  // The cut file comes first, so the test also shows that its failure does not stop the next file.
  const CliResult r = RunCli({"run", "--project", project, "--format", "4", "--to-folder", out,
                              work.file("cut.mkv"), Clip("sound.mp4")});
  EXPECT_EQ(r.exitCode, 1) << "not everything was converted";
  ASSERT_EQ(r.json.size(), 2u) << r.out.toStdString() << r.err.toStdString();
  const QJsonObject early = r.json[0];
  EXPECT_EQ(early["status"].toString(), "failed");
  EXPECT_TRUE(early["reason"].toString().contains("ends early")) << early["reason"].toString().toStdString();
  // The default of -1 makes a missing endedEarlyAt fail the bounds below.
  const double at = early["endedEarlyAt"].toDouble(-1);
  EXPECT_GT(at, 0.3);
  EXPECT_LT(at, 2.0);
  const QJsonArray notes = early["notes"].toArray();
  ASSERT_EQ(notes.size(), 1) << r.out.toStdString();
  EXPECT_TRUE(notes[0].toString().contains("ends early")) << r.out.toStdString();
  EXPECT_TRUE(r.err.contains("ends early")) << r.err.toStdString();
  // The kept output must be a readable file whose video ends where the task says, within 0.05 s.
  const MediaProbe p = ProbeMedia(early["output"].toString());
  EXPECT_EQ(p.error, "");
  EXPECT_NEAR(p.videoEndSec, at, 0.05);
  EXPECT_EQ(r.json[1]["status"].toString(), "finished");
  // A file converted whole carries no endedEarlyAt key at all.
  EXPECT_FALSE(r.json[1].contains("endedEarlyAt"));
}

// BT.601, BT.709 and full-range inputs through an empty project into the MP4 and Matroska
// formats: the output has the input's colour tags, and its flat colours are the input's within
// 2 levels on average (the encoder is lossy; without the tags they are 20 levels and more apart).
TEST_F(Cli, AnEmptyProjectKeepsTheInputsColours) {
  // Each input gives the extra encoder options passed to MakeTestClip and the four colour tags the
  // output must carry. The tags are listed in the same order as the options that set them: matrix,
  // primaries, transfer and range.
  struct Input {
    const char* file;
    const char* options;
    QStringList colour;
  } inputs[] = {
      {"601.mkv",
       " -c:v libx264 -qmin 0 -qmax 0 -colorspace smpte170m -color_primaries smpte170m"
       " -color_trc smpte170m -color_range tv",
       {"smpte170m", "smpte170m", "smpte170m", "tv"}},
      {"709.mkv",
       " -c:v libx264 -qmin 0 -qmax 0 -vf scale=out_color_matrix=bt709:out_range=tv"
       " -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv",
       {"bt709", "bt709", "bt709", "tv"}},
      {"full.mkv",
       " -c:v libx264 -qmin 0 -qmax 0 -vf scale=out_color_matrix=bt709:out_range=pc"
       " -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range pc",
       {"bt709", "bt709", "bt709", "pc"}},
  };
  TestDir work;
  QStringList files;
  for (const Input& in : inputs) {
    // Every input starts as 320x240 colour bars in 4:4:4, 0.4 s long and without sound; only the
    // colour options differ.
    TestClipRecipe recipe;
    recipe.width = 320;
    recipe.height = 240;
    recipe.seconds = 0.4;
    recipe.withAudio = false;
    recipe.videoSource = "pal100bars";
    recipe.sourceFormat = "yuv444p";
    recipe.extraOptions = in.options;
    ASSERT_EQ(MakeTestClip(work.file(in.file), recipe), "") << in.file;
    files << work.file(in.file);
  }
  // Per the description above, these are the MP4 and Matroska formats. Both use the same
  // --video-bitrate, so only the container and the colour handling differ between the two passes.
  for (const char* format : {"2", "4"}) {
    SCOPED_TRACE(format);
    const QString out = work.file(QStringLiteral("out%1").arg(format));
    ASSERT_TRUE(QDir().mkpath(out));
    const CliResult r = RunCli(
        QStringList{"run", "--format", format, "--video-bitrate", "50000", "--to-folder", out} + files);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // There is one task line per input, in input order, so index i pairs each output with its
    // input.
    ASSERT_EQ(r.json.size(), std::size(inputs));
    for (size_t i = 0; i < std::size(inputs); ++i) {
      SCOPED_TRACE(inputs[i].file);
      const QString output = r.json[i]["output"].toString();
      EXPECT_EQ(ProbeMedia(output).colour, inputs[i].colour);
      // Frame 3 of each file is decoded by the same helper, so only the files themselves differ.
      const QImage before = DecodeVideoFrame(files[static_cast<int>(i)], 3);
      const QImage after = DecodeVideoFrame(output, 3);
      ASSERT_EQ(after.size(), before.size());
      // The middle of each bar.
      double sum = 0;
      int n = 0;
      // The eight bars are sampled at their centre columns, width*(2*bar+1)/16; for width 320 that
      // gives 20, 60, ... 300. Every fourth row from 40 to 196 is used, which gives 8*40 points of
      // three channels, so n = 960.
      for (int bar = 0; bar < 8; ++bar)
        for (int y = 40; y < 200; y += 4) {
          const int x = before.width() * (2 * bar + 1) / 16;
          const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
          sum +=
              std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
          n += 3;
        }
      // The mean absolute difference per channel must be at most 2 levels.
      EXPECT_LE(sum / n, 2.0);
    }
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
  // Each bad project is written under its own name in the shared folder and then fed to both
  // render and options.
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
      // The fragment is matched ignoring case, so a capitalised word in the message still passes.
      EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says), Qt::CaseInsensitive))
          << c.file << ": " << r.err.toStdString();
    }
  }
  // A project path that does not exist is also a failure (1), not a usage error.
  EXPECT_EQ(
      RunCli({"render", "--project", Clip("nope.swp"), "--size", "8x8", "--out", Clip("n.png")}).exitCode, 1);
  // No refused render may leave a picture behind; every refused render in the loop used this one
  // name.
  EXPECT_FALSE(QFileInfo::exists(Clip("never.png")));
}

TEST_F(Cli, MissingPictureKeepsTheDefaultPicture) {
  const QString project = WriteFile(Clip("nopic.swp"), R"({"format": "Stampwise project", "version": 1,
      "layers": [{"kind": "picture", "FileName": "gone.png", "state": {"PosX": 0, "PosY": 0}}]})");
  const QString png = Clip("nopic.png");
  // A missing picture file is not fatal: render succeeds and names the file on stderr.
  const CliResult r = RunCli({"render", "--project", project, "--size", "200x150", "--out", png});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("gone.png")) << r.err.toStdString();
  // Something (the default picture) was painted onto the black frame.
  const QImage img(png);
  // Counts the non-black pixels, with alpha masked off. More than 50 means something was drawn on
  // the otherwise black 200x150 frame.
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
  // Four 4 s clips at 320x240 give the run enough work that the signal lands while later tasks are
  // still pending.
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
  // Reads stderr until a task reports 'finished:' or the process ends on its own. Each wait is
  // capped at 200 ms, so the loop rechecks the process state even when no output arrives.
  while (!err.contains("finished:") && p.state() == QProcess::Running) {
    p.waitForReadyRead(200);
    err += QString::fromUtf8(p.readAllStandardError());
  }
  p.terminate();  // SIGTERM, handled as Ctrl-C
  ASSERT_TRUE(p.waitForFinished(60000));
  err += QString::fromUtf8(p.readAllStandardError());
  // 130 is the code the tool must end with after a stop, distinct from 0, 1 and 2.
  EXPECT_EQ(p.exitCode(), 130) << err.toStdString();
  EXPECT_TRUE(err.contains("stopping")) << err.toStdString();
  std::vector<QJsonObject> tasks;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) tasks.push_back(QJsonDocument::fromJson(line).object());
  // Every input still gets a task line: the first finished before the signal, and the last one
  // never started.
  ASSERT_EQ(tasks.size(), 4u);
  EXPECT_EQ(tasks[0]["status"].toString(), "finished");
  EXPECT_EQ(tasks[3]["status"].toString(), "skipped");
  EXPECT_TRUE(tasks[3]["output"].isNull()) << "nothing was written for it";
  // Each stopped task's partial output is named in the summary.
  for (const QJsonObject& t : tasks) {
    if (t["status"].toString() != "stopped") continue;
    EXPECT_TRUE(err.contains("partial output left by the stop: " + t["output"].toString()))
        << err.toStdString();
  }
  // Whatever was written is a complete, readable file.
  for (const QJsonObject& t : tasks) {
    const QString out = t["output"].toString();
    // A skipped task's output is null, so its empty path has size 0 and is not probed. Any output
    // that has bytes must probe without error.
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
  // 0.4 s at 25 frames a second gives the 10 frames each output must have.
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
  // Both processes start before either is waited on, so they compete for the same output names.
  for (QProcess* p : {&a, &b}) p->start(QCoreApplication::applicationDirPath() + "/stampwise-cli", args);
  QStringList written;
  // Each run must exit with 0 and print five 'finished' lines, one per input.
  for (QProcess* p : {&a, &b}) {
    ASSERT_TRUE(p->waitForFinished(300000));
    const QString err = QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(p->exitCode(), 0) << err.toStdString();
    int lines = 0;
    for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
      if (line.trimmed().isEmpty()) continue;
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      EXPECT_EQ(o["status"].toString(), "finished") << line.toStdString();
      written << o["output"].toString();
      ++lines;
    }
    EXPECT_EQ(lines, 5);
  }
  // Ten different names, each a complete video with the watermark, and nothing else in the folder
  // but the untouched link.
  QStringList distinct = written;
  distinct.removeDuplicates();
  // Ten distinct names from five inputs in two runs: no output name was used twice.
  EXPECT_EQ(distinct.size(), 10) << written.join('\n').toStdString();
  for (const QString& name : written) {
    EXPECT_TRUE(name.startsWith(out + "/")) << name.toStdString();
    const MediaProbe m = ProbeMedia(name, true);
    EXPECT_EQ(m.error, "") << name.toStdString();
    EXPECT_EQ(m.videoFrames, 10) << name.toStdString();
    EXPECT_TRUE(IsRed(DecodeVideoFrame(name, 5).pixel(40, 30))) << name.toStdString();
  }
  // Eleven entries: the ten outputs plus the untouched link.
  EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 11);
  EXPECT_TRUE(QFileInfo(out + "/c0_(new).mp4").isSymLink());
  EXPECT_FALSE(written.contains(out + "/c0_(new).mp4"));
  // The link's target must not exist, because writing through the link would have created it.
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
  // An empty file: opening it for writing creates it, and the temporary closes it with zero bytes.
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
    // A third of a good clip, so the file starts like the clip but stops partway through.
    cut.write(bytes.left(bytes.size() / 3));
  }
  TestClipRecipe audioOnly = tiny;
  // -vn leaves out the video, giving an audio-only file with a video extension.
  audioOnly.extraOptions = QStringLiteral(" -vn");
  ASSERT_EQ(MakeTestClip(work.file("sound_only.mp4"), audioOnly), "");
  ASSERT_TRUE(QDir(work.path()).mkdir("folder.mp4"));
  const QStringList broken = {work.file("zero.mp4"), work.file("notes.mp4"), work.file("truncated.mp4"),
                              work.file("sound_only.mp4"), work.file("folder.mp4")};
  QStringList all = names;
  // Spreads the broken inputs among the good ones. The inserts go to positions 1, 5, 9, 13 and 17
  // of a list that grows from 15 to 20 entries.
  for (int i = 0; i < broken.size(); ++i) all.insert(i * 4 + 1, broken[i]);
  std::map<QString, QByteArray> before;
  // Digests of every input taken before the run, compared after it.
  for (const QString& n : all) before[n] = Digest(n);

  const QString out = work.file("out");
  ASSERT_TRUE(QDir().mkpath(out));
  const QString project = WriteFile(work.file("mark.swp"), kShapeProject);
  // The format and the resolution use their full list texts; 128x96 sets the width every converted
  // output must have.
  const CliResult r = RunCli(QStringList{"run", "--project", project, "--format",
                                         "MP4  (*.mp4) Optimized for portable device", "--resolution",
                                         "128x96 - sqcif", "--to-folder", out} +
                             all);
  // Exit 1 because some inputs were refused, although every good file is converted.
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  // Each refused input with its reason, first on stderr and as a skipped task.
  // (The truncated file may fail to open or to decode, depending on where its cut falls.)
  const QStringList reasons = {"empty file", "not a media file", "", "no video stream",
                               "a folder without video files"};
  // The refused inputs fill the first five JSON lines in command-line order, ahead of every
  // conversion, even though they sit between good files. For the truncated file the expected
  // reason is empty and matches any text, and the non-empty check still requires some reason.
  for (int i = 0; i < broken.size(); ++i) {
    SCOPED_TRACE(broken[i].toStdString());
    EXPECT_TRUE(r.err.contains(broken[i] + ": ")) << r.err.toStdString();
    ASSERT_LT(size_t(i), r.json.size());
    EXPECT_EQ(r.json[size_t(i)]["input"].toString(), broken[i]);
    EXPECT_EQ(r.json[size_t(i)]["status"].toString(), "skipped");
    const QString reason = r.json[size_t(i)]["reason"].toString();
    EXPECT_TRUE(reason.startsWith(reasons[i]) && !reason.isEmpty()) << reason.toStdString();
  }
  // Five skipped tasks plus fifteen finished ones.
  ASSERT_EQ(r.json.size(), 20u) << r.out.toStdString();
  for (size_t i = 5; i < r.json.size(); ++i) {
    const QJsonObject& o = r.json[i];
    EXPECT_EQ(o["status"].toString(), "finished") << o["input"].toString().toStdString();
    const MediaProbe m = ProbeMedia(o["output"].toString(), false);
    EXPECT_EQ(m.error, "") << o["output"].toString().toStdString();
    EXPECT_EQ(m.width, 128);
  }
  // Every input, refused or converted, keeps its exact bytes.
  for (const QString& n : all) EXPECT_EQ(Digest(n), before[n]) << "input changed: " << n.toStdString();
}

// Short options take their values ("-f 2" is the format, not two files), and a folder adds the
// videos directly inside it, in name order, by the file list's rules.
TEST_F(Cli, ShortOptionsAndFoldersAsInputs) {
  TestDir work;
  const QString folder = work.file("clips");
  ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
  // Only a.mp4 and b.mp4 should be taken: the subfolder is not entered and the hidden file is left
  // out. All copies come from the silent clip.
  for (const char* name : {"b.mp4", "a.mp4", "sub/c.mp4", ".hidden.mp4"})
    ASSERT_TRUE(QFile::copy(Clip("silent.mp4"), folder + "/" + name));
  WriteFile(folder + "/notes.txt", "not a video");
  // options is used so nothing is written, and -o names an output folder that does not exist yet.
  const CliResult r = RunCli({"options", "-f", "2", "-o", work.file("out"), folder, Clip("sound.mp4")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  ASSERT_EQ(r.json.size(), 3u) << r.out.toStdString();
  // The folder's videos come first, in name order (a before b, although b was copied first),
  // followed by the next argument.
  EXPECT_EQ(r.json[0]["input"].toString(), folder + "/a.mp4");
  EXPECT_EQ(r.json[1]["input"].toString(), folder + "/b.mp4");
  EXPECT_EQ(r.json[2]["input"].toString(), Clip("sound.mp4"));
  for (const QJsonObject& o : r.json) EXPECT_TRUE(o["output"].toString().endsWith(".mp4"));
  // notes.txt is the one file passed over; the hidden clip is not counted in that message.
  EXPECT_TRUE(r.err.contains(folder + ": 1 file passed over (not a video file type)")) << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(work.file("out"))) << "options writes nothing, not even the folder";
  // An empty folder is refused.
  ASSERT_TRUE(QDir().mkpath(work.file("empty")));
  // A folder with no usable file is a failure (1).
  const CliResult empty = RunCli({"options", work.file("empty")});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_TRUE(empty.err.contains(work.file("empty") + ": a folder without video files"))
      << empty.err.toStdString();
}

// By default a taken name gives the next free one; --overwrite replaces it once the new file is
// complete, but never an input of the run.
TEST_F(Cli, OverwriteReplacesOutputsButNeverInputs) {
  TestDir work;
  const QString out = work.file("out");
  const QStringList args = {"run", "-f", "mp4", "-o", out, Clip("sound.mp4")};
  const CliResult first = RunCli(args);
  ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
  EXPECT_EQ(first.json[0]["output"].toString(), out + "/sound_(new).mp4");
  // The second run finds sound_(new).mp4 taken and uses the next free name, which adds a counter.
  const CliResult second = RunCli(args);
  EXPECT_EQ(second.json[0]["output"].toString(), out + "/sound_(new_1).mp4");
  // Stale bytes at the first name are what -y must replace.
  WriteFile(out + "/sound_(new).mp4", "stale");
  // options with -y plans the replacement and flags it with replaces, without writing anything.
  const CliResult plan = RunCli({"options", "-y", "-f", "mp4", "-o", out, Clip("sound.mp4")});
  EXPECT_EQ(plan.json[0]["output"].toString(), out + "/sound_(new).mp4");
  EXPECT_TRUE(plan.json[0]["replaces"].toBool());
  const CliResult third = RunCli(QStringList{"run", "-y"} + args.mid(1));
  ASSERT_EQ(third.exitCode, 0) << third.err.toStdString();
  EXPECT_EQ(third.json[0]["output"].toString(), out + "/sound_(new).mp4");
  EXPECT_EQ(ProbeMedia(out + "/sound_(new).mp4").error, "") << "the stale file was replaced by the video";
  // Two files remain: the replaced sound_(new).mp4 and sound_(new_1).mp4 from the second run. The
  // -y run wrote no third name.
  EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2);

  // An input that sits at another input's output name keeps its bytes.
  ASSERT_TRUE(QFile::copy(Clip("silent.mp4"), work.file("clip.mp4")));
  // clip_(new).mp4 is both an input and the default output name of clip.mp4.
  ASSERT_TRUE(QFile::copy(Clip("sound.mp4"), work.file("clip_(new).mp4")));
  const QByteArray before = Digest(work.file("clip_(new).mp4"));
  const CliResult inputs = RunCli(
      {"run", "-y", "-f", "mp4", "--original-folder", work.file("clip.mp4"), work.file("clip_(new).mp4")});
  ASSERT_EQ(inputs.exitCode, 0) << inputs.err.toStdString();
  // Even with -y, clip.mp4's output passes over the name held by an input and takes
  // clip_(new_1).mp4. The second input's output adds _(new) to its whole base name.
  EXPECT_EQ(inputs.json[0]["output"].toString(), work.file("clip_(new_1).mp4"));
  EXPECT_EQ(inputs.json[1]["output"].toString(), work.file("clip_(new)_(new).mp4"));
  EXPECT_EQ(Digest(work.file("clip_(new).mp4")), before);
}

// render writes the picture type its name ends in; without an extension (a device), PNG.
TEST_F(Cli, RenderWritesThePictureTypeOfItsExtension) {
  TestDir work;
  struct Case {
    const char* name;
    // Each case gives the bytes the written file must start with for its type. The upper-case
    // .JPEG must be recognised too, and a name without an extension must get PNG.
    QByteArray magic;
  } cases[] = {{"f.jpg", "\xff\xd8\xff"},
               {"f.JPEG", "\xff\xd8\xff"},
               {"f.png", "\x89PNG"},
               {"f.bmp", "BM"},
               {"frame", "\x89PNG"}};
  for (const Case& c : cases) {
    const QString path = work.file(QString::fromLatin1(c.name));
    // Here -o is render's --out. With no project and no video, render writes a plain 32x24 frame.
    const CliResult r = RunCli({"render", "--size", "32x24", "-o", path});
    ASSERT_EQ(r.exitCode, 0) << c.name << r.err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
    EXPECT_TRUE(f.read(c.magic.size()) == c.magic) << c.name;
    EXPECT_EQ(QImage(path).size(), QSize(32, 24)) << c.name;
  }
}

}  // namespace

TEST_F(Cli, LibraryMessagesStaySilentUnlessAsked) {
  TestDir work;
  const QString project = WriteFile(work.file("mark.swp"), kShapeProject);
  const QStringList args = {"run", "--project",   project,     "--format",
                            "2",   "--to-folder", work.path(), Clip("sound.mp4")};
  // The encoder's statistics and the muxer's notes carry the libraries' "[name @ 0x...]" prefix.
  const QRegularExpression libraryLine(QStringLiteral("\\[[a-z0-9_]+ @ 0x[0-9a-f]+\\]"));
  // Without the variable, library lines stay hidden; 'info' lets them through. A value that is not
  // a log level is warned about and keeps them hidden.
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
    // The variable is appended to the system environment for this one run only.
    const CliResult r = RunCli(args, 300000, c.env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.contains(libraryLine), c.expectLibraryLines) << c.env.join(' ').toStdString() << "\n"
                                                                 << r.err.toStdString();
    EXPECT_EQ(r.err.contains("STAMPWISE_AV_LOG=loud is not a log level"), c.expectWarning)
        << r.err.toStdString();
  }
}
