// `cmake --install` into a temporary prefix, checked with the program's own location rules: the
// installed copy must find every read-only resource where ProgramPaths looks, and the desktop must
// find the launcher, icon, catalogue entry and project file type where it looks.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <memory>

#include "Collection.h"
#include "app/core/ProgramPaths.h"
#include "support/TestSupport.h"

namespace {

const QString kBuildProgramDir = QStringLiteral(SW_BUILD_DIR "/bin");
const QString kAppId = QStringLiteral(SW_APP_ID);
const QString kProjectType = QStringLiteral("application/x-stampwise-project");

// A file that cannot be opened reads as an empty array, so a missing file fails the isEmpty and
// size checks, or compares unequal to a present one, without stopping the test.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only files, hidden ones included, sorted by name, so two folders compare as equal lists whatever
// order the file system gives.
QStringList Files(const QString& dir) {
  QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
  names.sort();
  return names;
}

// One install serves the whole suite. SetUpTestSuite records the outcome in installed_ and log_,
// and SetUp asserts it, so a failed or skipped install fails every test with the install's output.
class InstalledCopy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The TestDir holds the prefix and the XDG folders; it is kept until TearDownTestSuite
    // releases it.
    dir_ = std::make_unique<TestDir>();
    prefix_ = QDir::cleanPath(dir_->path() + "/prefix");
    // Each test runs in its own process; they take turns with the build tree's user folder.
    QLockFile lock(QStringLiteral(SW_BUILD_DIR "/install-test.lock"));
    // A stale-lock time of 0 means a lock file is never treated as stale, so tryLock waits up to
    // 240 s for the other holder. The lock ends with this function, so it covers the marker and
    // the install, not the tests.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(240000)) {
      // installed_ stays false here, so each test fails in SetUp with this message.
      log_ = QStringLiteral("another install test holds ") + lock.fileName();
      return;
    }
    // A picture of the user's own in the build tree's user category must stay out of the install.
    userMarker_ = kBuildProgramDir + "/Example/User/install-test-marker.png";
    // Recorded so that the cleanup below removes the User folder only when this setup made it.
    const bool hadUserDir = QFileInfo::exists(kBuildProgramDir + "/Example/User");
    QDir().mkpath(kBuildProgramDir + "/Example/User");
    QFile marker(userMarker_);
    // An empty file is enough: the test only checks that no User folder reaches the install.
    if (marker.open(QIODevice::WriteOnly)) marker.close();

    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    // SW_CMAKE_COMMAND and SW_BUILD_DIR come from the build. --prefix redirects the install into
    // the temporary folder.
    install.start(QStringLiteral(SW_CMAKE_COMMAND), {"--install", SW_BUILD_DIR, "--prefix", prefix_});
    // True only when cmake finished within 240 s, was not killed or crashed, and returned 0.
    installed_ = install.waitForFinished(240000) && install.exitStatus() == QProcess::NormalExit &&
                 install.exitCode() == 0;
    // Merged channels, so the log holds both standard output and standard error for the SetUp
    // message.
    log_ = QString::fromLocal8Bit(install.readAll());

    // The marker goes whether or not the install succeeded, so the build tree is left as it was
    // found.
    QFile::remove(userMarker_);
    // QDir::rmdir removes only an empty folder.
    if (!hadUserDir) QDir().rmdir(kBuildProgramDir + "/Example/User");
  }
  static void TearDownTestSuite() { dir_.reset(); }

  void SetUp() override { ASSERT_TRUE(installed_) << log_.toStdString(); }
  // Resets the executable-folder override after each test, so the prefix set by one test does not
  // carry into the next.
  void TearDown() override { ProgramPaths::SetOverrideExecutableDir(QString()); }

  static std::unique_ptr<TestDir> dir_;
  static QString prefix_, userMarker_, log_;
  static bool installed_;
};

std::unique_ptr<TestDir> InstalledCopy::dir_;
QString InstalledCopy::prefix_, InstalledCopy::userMarker_, InstalledCopy::log_;
bool InstalledCopy::installed_ = false;

TEST_F(InstalledCopy, TheProgramFindsEveryResourceOfTheInstall) {
  // Both XDG variables point into the temporary folder, so the writable paths checked below
  // resolve neither under the prefix nor in the real home. No ASSERT follows, so the unsets at the
  // end always run.
  qputenv("XDG_DATA_HOME", QFile::encodeName(dir_->path() + "/xdg-data"));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_->path() + "/xdg-config"));
  // ProgramPaths then resolves every location as if the program ran from the installed bin folder.
  ProgramPaths::SetOverrideExecutableDir(prefix_ + "/bin");
  EXPECT_EQ(ProgramPaths::ResourceDir(), prefix_ + "/share/stampwise");

  // The same film texture clip and completion sound as the build made.
  const QByteArray clip = ReadAll(ProgramPaths::DataDir() + "/oldfilm.dat");
  EXPECT_FALSE(clip.isEmpty());
  EXPECT_EQ(clip, ReadAll(kBuildProgramDir + "/Data/oldfilm.dat"));
  const QByteArray sound = ReadAll(ProgramPaths::CompletionSoundPath());
  // A canonical WAV header is 44 bytes, so more than that means some sample data was installed.
  EXPECT_GT(sound.size(), 44);
  EXPECT_EQ(sound, ReadAll(kBuildProgramDir + "/Complete.wav"));

  // Every supplied category with the build's pictures; no user category.
  for (const QString& category : CollectionCategories()) {
    // Each category must be non-empty and hold exactly the build's file names.
    const QStringList installed = Files(ProgramPaths::ExampleDir() + "/" + category);
    EXPECT_FALSE(installed.isEmpty()) << category.toStdString();
    EXPECT_EQ(installed, Files(kBuildProgramDir + "/Example/" + category)) << category.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(ProgramPaths::ExampleDir() + "/User"));
  // The subfolder count equals the category count, so no folder beyond the supplied categories is
  // installed.
  EXPECT_EQ(QDir(ProgramPaths::ExampleDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
            CollectionCategories().size());

  // The manual goes along when the build made one (always, with the windowed program: Help Content
  // opens its start page).
  EXPECT_EQ(QFileInfo(ProgramPaths::ManualDir()).isDir(), QFileInfo(kBuildProgramDir + "/Manual").isDir());
  if (SW_HAS_WINDOWED_PROGRAM) {
    EXPECT_TRUE(QFileInfo(ProgramPaths::ManualDir() + "/index.html").isFile());
    EXPECT_EQ(Files(ProgramPaths::ManualDir()), Files(kBuildProgramDir + "/Manual"));
  }

  // What the program writes stays out of the installed folders.
  EXPECT_FALSE(ProgramPaths::WritableDir().startsWith(prefix_));
  // The settings file and the user's pictures must resolve outside the prefix, which may be
  // read-only.
  EXPECT_FALSE(ProgramPaths::SetupIniPath().startsWith(prefix_));
  EXPECT_FALSE(ProgramPaths::UserExampleDir().startsWith(prefix_));
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(InstalledCopy, OnlyTheProgramsExecutablesAreInstalledAndTheyRun) {
  // Sorted to match the sorted list that Files returns.
  QStringList expected = {"stampwise-cli"};
  if (SW_HAS_WINDOWED_PROGRAM) expected << "stampwise";
  expected.sort();
  // Exact equality: any extra file in bin, such as a tool or a test binary, fails the check.
  EXPECT_EQ(Files(prefix_ + "/bin"), expected) << "no tools or tests in the install";
  for (const QString& name : expected) EXPECT_TRUE(QFileInfo(prefix_ + "/bin/" + name).isExecutable());

  QProcess cli;
  // --help must exit with 0 and mention the render command.
  cli.start(prefix_ + "/bin/stampwise-cli", {"--help"});
  ASSERT_TRUE(cli.waitForFinished(60000));
  EXPECT_EQ(cli.exitCode(), 0);
  EXPECT_TRUE(cli.readAllStandardOutput().contains("render"));

  if (SW_HAS_WINDOWED_PROGRAM) {
    // The installed program answers without a display for --version (and needs nothing of the
    // build tree for that).
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the windowed program start without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(prefix_ + "/bin/stampwise", {"--version"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardOutput().contains(SW_PROJECT_VERSION));
  }
}

TEST_F(InstalledCopy, TheDesktopFindsLauncherIconCatalogueEntryAndFileType) {
  const QString share = prefix_ + "/share";
  // A missing desktop file reads as empty, so each check below fails on its own.
  const QString entry = QString::fromUtf8(ReadAll(share + "/applications/" + kAppId + ".desktop"));
  // The newlines on both sides make the key match a whole line, not the tail of another line's
  // value.
  EXPECT_TRUE(entry.contains("\nExec=stampwise %F\n"));
  EXPECT_TRUE(entry.contains("\nIcon=" + kAppId + "\n"));
  // The trailing semicolon matches the project type as an entry in the MimeType list.
  EXPECT_TRUE(entry.contains(kProjectType + ";"));
  EXPECT_TRUE(QFileInfo(share + "/icons/hicolor/scalable/apps/" + kAppId + ".svg").isFile());
  // SW_ICON_SIZES is comma-separated. A size of 48, for example, needs
  // icons/hicolor/48x48/apps/<app id>.png.
  for (const QString& size : QStringLiteral(SW_ICON_SIZES).split(',')) {
    EXPECT_TRUE(
        QFileInfo(share + "/icons/hicolor/" + size + "x" + size + "/apps/" + kAppId + ".png").isFile())
        << size.toStdString();
  }
  const QString metainfo = QString::fromUtf8(ReadAll(share + "/metainfo/" + kAppId + ".metainfo.xml"));
  EXPECT_TRUE(metainfo.contains("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"));
  // The version macro is joined to the literal at compile time.
  EXPECT_TRUE(metainfo.contains("<release version=\"" SW_PROJECT_VERSION "\"")) << "the project's version";
  EXPECT_TRUE(QFileInfo(share + "/mime/packages/" + kAppId + ".xml").isFile());
}

TEST_F(InstalledCopy, TheMimeDatabaseKnowsProjectFilesAndEveryTypeTheLauncherOpens) {
  // findExecutable searches PATH; without the tool, the database cannot be built from the
  // installed package file.
  const QString tool = QStandardPaths::findExecutable("update-mime-database");
  ASSERT_FALSE(tool.isEmpty()) << "update-mime-database (shared-mime-info) is missing";
  QProcess update;
  update.setProcessChannelMode(QProcess::MergedChannels);
  // Builds globs2 and the per-type files under the prefix's mime folder from the installed package
  // XML.
  update.start(tool, {prefix_ + "/share/mime"});
  ASSERT_TRUE(update.waitForFinished(60000));
  ASSERT_EQ(update.exitCode(), 0) << update.readAll().toStdString();
  const QString globs = QString::fromUtf8(ReadAll(prefix_ + "/share/mime/globs2"));
  // globs2 lines read weight:type:pattern, so this matches the project type paired with the
  // *.stampwise pattern.
  EXPECT_TRUE(globs.contains(":" + kProjectType + ":*.stampwise\n")) << globs.toStdString();
  EXPECT_FALSE(globs.contains("*.swp")) << "the editor swap-file extension stays unclaimed";
  const QString described =
      QString::fromUtf8(ReadAll(prefix_ + "/share/mime/application/x-stampwise-project.xml"));
  EXPECT_TRUE(described.contains("Stampwise project"));
  EXPECT_TRUE(described.contains("application/json")) << "a kind of JSON file";

  // Every type the launcher offers to open is a canonical type of the system's database.
  QSet<QString> known;
  // One type per line. The trailing newline adds an empty entry, which never matches, because the
  // launcher list below skips empty parts.
  for (const QByteArray& line : ReadAll("/usr/share/mime/types").split('\n'))
    known.insert(QString::fromUtf8(line));
  // Stops with a clear message when the system database is absent, rather than failing every type
  // below.
  ASSERT_GT(known.size(), 100) << "the system's MIME database (shared-mime-info)";
  // The project's own type exists only in the installed package, not in the system list.
  known.insert(kProjectType);
  const QString entry = QString::fromUtf8(ReadAll(prefix_ + "/share/applications/" + kAppId + ".desktop"));
  // "\nMimeType=" is 10 characters long, so the value starts at at + 10 and runs to the end of
  // that line. With at = 200, for example, it begins at 210.
  const qsizetype at = entry.indexOf("\nMimeType=");
  ASSERT_GE(at, 0);
  const QString list = entry.mid(at + 10, entry.indexOf('\n', at + 1) - at - 10);
  int videos = 0;
  for (const QString& type : list.split(';', Qt::SkipEmptyParts)) {
    EXPECT_TRUE(known.contains(type)) << type.toStdString();
    videos += type.startsWith("video/");
  }
  // A count of video types, so a launcher list reduced to only a few types fails.
  EXPECT_GE(videos, 10);
}

}  // namespace
