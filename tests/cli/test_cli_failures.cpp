// stampwise-cli when things go wrong around it: full disks, names that look like the libraries'
// protocols, inputs that are no regular files, bad values. Every failure is reported as one, with
// its reason, and leaves no half-written file behind.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include "cli/CliProcess.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

class CliFailures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir_ = new TestDir;
    TestClipRecipe recipe;
    recipe.width = 160;
    recipe.height = 120;
    recipe.seconds = 0.4;
    ASSERT_EQ(MakeTestClip(dir_->file("clip.mp4"), recipe), QString());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static QString Clip() { return dir_->file("clip.mp4"); }
  static inline TestDir* dir_ = nullptr;
};

// Whether this test may mount a file system of its own (root, in a private mount namespace
// that ends with the child, so nothing stays mounted whatever happens).
bool CanMountTmpfs() {
  static const bool can = [] {
    if (geteuid() != 0 || QStandardPaths::findExecutable("unshare").isEmpty()) return false;
    TestDir d;
    return RunProcess("unshare", {"-m", "sh", "-c", "mount -t tmpfs -o size=4k tmpfs \"$0\"", d.path()})
               .exitCode == 0;
  }();
  return can;
}

struct SmallDiskRun {
  CliResult cli;
  QStringList left;  // "name size" of every file on the small disk after the run
};

// Runs the tool on a disk of sizeKb mounted at folder for the child alone; prepare (shell, $DIR
// is the folder) runs first. Arguments may name files in folder.
SmallDiskRun RunOnSmallDisk(const QString& folder, int sizeKb, const QString& prepare,
                            const QStringList& args) {
  const QString script =
      QStringLiteral(
          "DIR=$0; mount -t tmpfs -o size=%1k tmpfs \"$DIR\" || exit 99; %2\n"
          "\"$@\"; rc=$?; echo @@left; for f in \"$DIR\"/* \"$DIR\"/.[!.]*; do [ -e \"$f\" ] && "
          "echo \"${f##*/} $(wc -c < \"$f\")\"; done; exit $rc")
          .arg(sizeKb)
          .arg(prepare);
  SmallDiskRun r;
  r.cli = RunProcess("unshare", QStringList{"-m", "sh", "-c", script, folder, CliProgram()} + args);
  const qsizetype at = r.cli.out.indexOf(QStringLiteral("@@left\n"));
  if (at >= 0) {
    r.left = r.cli.out.mid(at + 7).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.cli.out.truncate(at);
  }
  return r;
}

bool IsCharDevice(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace

// A picture that cannot be written whole is a failure with its reason, and nothing half-written
// stays: not under its name, not beside it, and an earlier file of that name is kept as it was.
TEST_F(CliFailures, PicturesAreWrittenWholeOrNotAtAll) {
  ASSERT_TRUE(IsCharDevice("/dev/full"));
  const CliResult full = RunCliProcess({"render", "--size", "640x480", "--out", "/dev/full"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_TRUE(full.err.contains("could not be written: No space left on device")) << full.err.toStdString();
  EXPECT_TRUE(IsCharDevice("/dev/full"));  // written to, never replaced by a file

  if (!CanMountTmpfs()) GTEST_SKIP() << "no small disk can be mounted here; /dev/full was the full disk";
  struct Case {
    const char* name;
    int sizeKb;
    const char* prepare;
    QStringList args;  // "@" stands for the small disk
    const char* says;
    QStringList left;
  };
  const Case cases[] = {
      {"render onto a full disk",
       16,
       "",
       {"render", "--size", "4000x4000", "--out", "@/frame.png"},
       "@/frame.png: the picture could not be written: No space left on device",
       {}},
      {"render over an earlier picture",
       16,
       "printf old > \"$DIR/frame.png\"",
       {"render", "--size", "4000x4000", "--out", "@/frame.png"},
       "No space left on device",
       {"frame.png 3"}},
      {"thumbnails onto a full disk",
       4,
       "",
       {"probe", "--thumbnails", "@", Clip()},
       "cannot write the thumbnail @/1_clip.png: No space left on device",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDir mount;
    QStringList args = c.args;
    for (QString& a : args) a.replace(QLatin1Char('@'), mount.path());
    const SmallDiskRun r = RunOnSmallDisk(mount.path(), c.sizeKb, QString::fromUtf8(c.prepare), args);
    EXPECT_EQ(r.cli.exitCode, 1) << r.cli.err.toStdString();
    EXPECT_TRUE(r.cli.err.contains(QString::fromUtf8(c.says).replace(QLatin1Char('@'), mount.path())))
        << r.cli.err.toStdString();
    EXPECT_EQ(r.left, c.left);
  }
}

// Names are names of files, never the libraries' protocols: a folder called "pipe:1" receives the
// video instead of standard output, and a file called "pipe:0" is read instead of standard input.
TEST_F(CliFailures, NamesThatLookLikeProtocolsAreFiles) {
  TestDir work;
  ASSERT_TRUE(QFile::copy(Clip(), work.file("pipe:0")));
  ASSERT_TRUE(QDir(work.path()).mkdir("pipe:1"));
  const CliResult probe = RunCliProcess({"probe", "pipe:0"}, {}, 60000, work.path());
  ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
  ASSERT_EQ(probe.json.size(), 1u);
  EXPECT_EQ(probe.json[0]["width"].toInt(), 160);

  const CliResult run =
      RunCliProcess({"run", "--format", "2", "--to-folder", "pipe:1", "pipe:0"}, {}, 120000, work.path());
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Standard output holds the JSON and nothing else.
  ASSERT_EQ(run.json.size(), 1u) << run.out.left(200).toStdString();
  EXPECT_EQ(run.json[0]["status"].toString(), "finished");
  EXPECT_EQ(run.out.count(QLatin1Char('\n')), 1);
  const QStringList written = QDir(work.file("pipe:1")).entryList(QDir::Files);
  ASSERT_EQ(written.size(), 1);
  const MediaProbe p = ProbeMedia(work.file("pipe:1/") + written[0]);
  EXPECT_EQ(p.width, 160);
  EXPECT_GT(p.videoFrames, 5);
}

// An input that is no regular file (a FIFO nobody writes to, a device) is refused as
// unreadable at once instead of blocking the tool forever.
TEST_F(CliFailures, InputsThatAreNoRegularFilesAreRefusedAtOnce) {
  TestDir work;
  const QString fifo = work.file("clip.mp4");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(fifo, work.file("link.mp4")));
  for (const QString& input : {fifo, work.file("link.mp4"), QStringLiteral("/dev/zero")}) {
    SCOPED_TRACE(input.toStdString());
    const CliResult probe = RunCliProcess({"probe", input}, {}, 30000);
    EXPECT_EQ(probe.exitCode, 1) << probe.err.toStdString();
    ASSERT_EQ(probe.json.size(), 1u);
    EXPECT_EQ(probe.json[0]["type"].toString(), "refused");
    EXPECT_EQ(probe.json[0]["reason"].toString(), "not a regular file");
    const CliResult render =
        RunCliProcess({"render", "--video", input, "--at", "0", "--out", work.file("f.png")}, {}, 30000);
    EXPECT_EQ(render.exitCode, 1);
    EXPECT_TRUE(render.err.contains(input + ": not a readable file")) << render.err.toStdString();
    const CliResult run = RunCliProcess({"run", "--to-folder", work.path(), input}, {}, 30000);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(input + ": not a regular file")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("nothing to do: none of the inputs is a video")) << run.err.toStdString();
    ASSERT_EQ(run.json.size(), 1u);
    EXPECT_EQ(run.json[0]["status"].toString(), "skipped");
  }
}

QString WriteText(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}

// A picture file that is there but cannot be read is drawn as the default picture, as a missing
// one is, and the tool says which it was on stderr.
TEST_F(CliFailures, APictureThatCannotBeReadIsNamedOnStderr) {
  TestDir work;
  QImage good(8, 8, QImage::Format_RGB32);
  good.fill(qRgb(0, 200, 0));
  ASSERT_TRUE(good.save(work.file("good.png")));
  WriteText(work.file("words.png"), "no picture in here");
  WriteText(work.file("empty.png"), "");
  QByteArray cut;
  {
    QFile f(work.file("good.png"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    cut = f.readAll().left(40);
  }
  WriteText(work.file("cut.png"), cut);
  struct Case {
    const char* file;
    const char* says;  // empty: nothing to say
  };
  const Case cases[] = {
      {"good.png", ""},
      {"gone.png", "was not found; the default picture is shown instead."},
      {"words.png", "cannot be read; the default picture is shown instead."},
      {"empty.png", "cannot be read; the default picture is shown instead."},
      {"cut.png", "cannot be read; the default picture is shown instead."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString project =
        WriteText(work.file("p.swp"), QStringLiteral(R"({"format": "Stampwise project", "version": 1,
          "layers": [{"kind": "picture", "FileName": "%1", "state": {"PosX": 0, "PosY": 0}}]})")
                                          .arg(c.file)
                                          .toUtf8());
    const CliResult r =
        RunCliProcess({"render", "--project", project, "--size", "200x100", "--out", work.file("f.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString says = QString::fromUtf8(c.says);
    if (says.isEmpty()) {
      EXPECT_FALSE(r.err.contains("default picture")) << r.err.toStdString();
      const QRgb drawn = QImage(work.file("f.png")).pixel(2, 2);
      EXPECT_TRUE(qGreen(drawn) > 190 && qRed(drawn) < 10 && qBlue(drawn) < 10) << std::hex << drawn;
    } else {
      EXPECT_TRUE(r.err.contains(work.file(QString::fromUtf8(c.file)) + "\" " + says)) << r.err.toStdString();
      EXPECT_NE(QImage(work.file("f.png")).pixel(80, 40), qRgb(0, 0, 0)) << "the default picture is drawn";
    }
  }
}

namespace {

// A copy of the tool whose program folder is dir, with the film texture clip given (empty: no clip
// at all); its path.
QString ProgramFolderWithTexture(const TestDir& dir, const QByteArray& texture) {
  const QString program = dir.file("stampwise-cli");
  if (!QFile::copy(CliProgram(), program) || !QDir().mkpath(dir.file("Data"))) return {};
  if (!texture.isEmpty()) WriteText(dir.file("Data/oldfilm.dat"), texture);
  return program;
}

QByteArray BuiltTexture() {
  QFile f(QCoreApplication::applicationDirPath() + "/Data/oldfilm.dat");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Old film asked for without a usable film texture clip (none, damaged, cut short) still renders,
// with the scratches and the colour loss, and says on stderr that the texture is missing. The
// libraries' own notes about the damaged clip never show, not even for --help.
TEST_F(CliFailures, OldFilmWithoutItsTextureSaysSoAndTheLibrariesStaySilent) {
  const QByteArray built = BuiltTexture();
  ASSERT_GT(built.size(), 100000) << "the build writes bin/Data/oldfilm.dat";
  QByteArray garbage;
  for (int i = 0; i < 500; ++i) garbage += "garbage";
  struct Case {
    const char* name;
    QByteArray texture;
    bool usable;
  };
  const Case cases[] = {
      {"the built clip", built, true},
      {"no clip", {}, false},
      {"not a video", garbage, false},
      {"cut after its header", built.left(3000), false},
  };
  TestDir runtime;  // Qt's own note about a missing runtime folder is no library message
  ASSERT_TRUE(QFile::setPermissions(
      runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  const QStringList env{"XDG_RUNTIME_DIR=" + runtime.path()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDir work;
    const QString program = ProgramFolderWithTexture(work, c.texture);
    ASSERT_FALSE(program.isEmpty());

    const CliResult help = RunProcess(program, {"--help"}, env);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, QString()) << "--help prints nothing on stderr";

    for (const int oldFilm : {0, 4}) {
      SCOPED_TRACE(oldFilm);
      const QString project = WriteText(work.file("p.swp"), QStringLiteral(R"({"format": "Stampwise project",
          "version": 1, "layers": [], "effects": {"EffOldFilm": %1}})")
                                                                .arg(oldFilm)
                                                                .toUtf8());
      const CliResult r = RunProcess(
          program,
          {"render", "--project", project, "--video", Clip(), "--at", "0.1", "--out", work.file("f.png")},
          env);
      ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
      EXPECT_FALSE(QImage(work.file("f.png")).isNull());
      const bool warned = r.err.contains("old film without its film texture");
      EXPECT_EQ(warned, oldFilm != 0 && !c.usable) << r.err.toStdString();
      if (warned) {
        EXPECT_TRUE(r.err.contains(work.file("Data/oldfilm.dat"))) << r.err.toStdString();
      }
      // Nothing else: no note of the libraries.
      QString rest = r.err;
      rest.remove(QRegularExpression("stampwise-cli: old film without its film texture[^\n]*\n"));
      EXPECT_EQ(rest, QString()) << r.err.toStdString();
    }
  }
}

// A music file with cover art has a picture stream but no video: it is refused when it is
// probed, not when its output cannot be written.
TEST_F(CliFailures, AnAudioFileWithCoverArtIsNoVideo) {
  TestDir work;
  TestClipRecipe song;
  song.withVideo = false;
  song.coverArt = true;
  song.seconds = 1;
  const QString path = work.file("song.aiff");
  ASSERT_EQ(MakeTestClip(path, song), QString());
  ASSERT_EQ(ProbeMedia(path, false).width, 64) << "the fixture carries its picture";
  const CliResult probe = RunCliProcess({"probe", path});
  EXPECT_EQ(probe.exitCode, 1);
  ASSERT_EQ(probe.json.size(), 1u);
  EXPECT_EQ(probe.json[0]["type"].toString(), "refused");
  const QString reason = probe.json[0]["reason"].toString();
  EXPECT_TRUE(reason == "no video stream" || reason == "a single picture, not a video")
      << reason.toStdString();
  const CliResult run = RunCliProcess({"run", "--to-folder", work.path(), path});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(path + ": " + reason)) << run.err.toStdString();
  EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{"song.aiff"});
}

// SIGINT, SIGTERM and SIGHUP all stop a run, within a second even while a frame takes far
// longer to draw: the tool reports the task as not finished and ends.
TEST_F(CliFailures, AStopIsHonouredWithinASecondEvenInsideALongFrame) {
  TestDir work;
  // An animation that changes with every video frame (delay 4/100 s at 25 frames a second),
  // drawn at the largest size allowed: every frame resizes two pictures of 64 million pixels.
  QFile gif(work.file("anim.gif"));
  ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
  gif.write(SolidGif(8, 8, {qRgb(255, 0, 0), qRgb(0, 0, 255)}, {4, 4}));
  gif.close();
  const QString project =
      WriteText(work.file("slow.swp"), QStringLiteral(R"({"format": "Stampwise project", "version": 1,
        "layers": [{"kind": "picture", "FileName": "anim.gif",
                    "state": {"PosX": 0, "PosY": 0, "AutoSize": 1, "SizeRatio": 1000}}]})")
                                           .toUtf8());
  TestClipRecipe recipe;
  recipe.width = 160;
  recipe.height = 120;
  recipe.seconds = 4;
  recipe.withAudio = false;
  recipe.videoCodec = QStringLiteral("mpeg4");
  const QString clip = work.file("clip.avi");
  ASSERT_EQ(MakeTestClip(clip, recipe), QString());
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const QString out = work.file(QStringLiteral("out%1").arg(sig));
    ASSERT_TRUE(QDir().mkpath(out));
    QProcess p;
    p.start(CliProgram(), {"run", "--project", project, "--to-folder", out, "--progress=json", clip});
    ASSERT_TRUE(p.waitForStarted());
    // The first progress event comes after the first frame; the next frame is then being drawn.
    QByteArray out_;
    QElapsedTimer waiting;
    waiting.start();
    while (!out_.contains("\"type\":\"progress\"") && waiting.elapsed() < 180000 &&
           p.state() == QProcess::Running) {
      p.waitForReadyRead(100);
      out_ += p.readAllStandardOutput();
    }
    ASSERT_TRUE(out_.contains("\"type\":\"progress\"")) << out_.toStdString();
    QByteArray err;
    QElapsedTimer stopping;
    stopping.start();
    ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), sig), 0);
    ASSERT_TRUE(p.waitForFinished(120000));
    // A second for the frame, the rest for a loaded machine to wind the process down.
    EXPECT_LT(stopping.elapsed(), 4000);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130);
    err += p.readAllStandardError();
    EXPECT_TRUE(err.contains("stopping")) << err.toStdString();
    out_ += p.readAllStandardOutput();
    QJsonObject outcome;
    for (const QByteArray& line : out_.split('\n')) {
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      if (o["type"].toString() == "task") outcome = o;
    }
    EXPECT_EQ(outcome["input"].toString(), clip);
    EXPECT_EQ(outcome["status"].toString(), "stopped");
    // The summary names the output the stop left behind.
    EXPECT_TRUE(err.contains("partial output left by the stop: " + outcome["output"].toString().toUtf8()))
        << err.toStdString();
  }
}

// An installed copy (the tool in <prefix>/bin, its files in <prefix>/share/stampwise) writes into
// its default output folder under the XDG data folder, made on first use.
TEST_F(CliFailures, AnInstalledCopyMakesItsDefaultOutputFolder) {
  TestDir prefix;
  const QString base = QDir::cleanPath(prefix.path());
  ASSERT_TRUE(QDir().mkpath(base + "/usr/bin"));
  ASSERT_TRUE(QDir().mkpath(base + "/usr/share/stampwise"));
  ASSERT_TRUE(QFile::copy(CliProgram(), base + "/usr/bin/stampwise-cli"));
  const QStringList env{"XDG_DATA_HOME=" + base + "/data", "XDG_CONFIG_HOME=" + base + "/cfg"};
  const CliResult r = RunProcess(base + "/usr/bin/stampwise-cli", {"run", "--format", "2", Clip()}, env);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  ASSERT_EQ(r.json.size(), 1u);
  EXPECT_EQ(r.json[0]["output"].toString(), base + "/data/Stampwise/OutputVideo/clip_(new).mp4");
  EXPECT_TRUE(QFileInfo::exists(base + "/data/Stampwise/OutputVideo/clip_(new).mp4"));
}
