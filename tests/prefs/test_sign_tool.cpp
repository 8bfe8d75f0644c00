// stampwise-sign: key pairs, a signed manifest the program accepts, and its own check.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "prefs/UpdateFixture.h"
#include "prefs/UpdateManifest.h"
#include "prefs/UpdateSettings.h"

namespace {

struct ToolRun {
  int code = -1;
  QString out, err;
};

ToolRun Sign(const QStringList& args) {
  QProcess p;
  p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/stampwise-sign"), args);
  ToolRun run;
  if (!p.waitForFinished(30000)) return run;
  run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.out = QString::fromUtf8(p.readAllStandardOutput());
  run.err = QString::fromUtf8(p.readAllStandardError());
  return run;
}

class SignTool : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureCoreApp();
    key_ = keys_.file(QStringLiteral("release.pem"));
    const ToolRun made = Sign({QStringLiteral("keygen"), key_});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    publicKey_ = made.out.trimmed();
    QDir(release_.path()).mkpath(QStringLiteral("Data"));
    WriteFile(release_.file(QStringLiteral("stampwise")), QByteArray(70000, 'n'));
    WriteFile(release_.file(QStringLiteral("Data/film clip.dat")), "film");
  }
  ToolRun Manifest(const QString& baseUrl, const QStringList& extra = {}) {
    return Sign(QStringList{QStringLiteral("manifest"), QStringLiteral("--key"), key_,
                            QStringLiteral("--version"), QStringLiteral("3.1"), QStringLiteral("--root"),
                            release_.path(), QStringLiteral("--base-url"), baseUrl,
                            QStringLiteral("--message"), QStringLiteral("Version 3.1"),
                            QStringLiteral("--out"), release_.file("up.txt")} +
                extra +
                QStringList{release_.file(QStringLiteral("stampwise")),
                            release_.file(QStringLiteral("Data/film clip.dat"))});
  }
  TestDir keys_, release_;
  QString key_, publicKey_;
};

TEST_F(SignTool, KeygenWritesAPrivateFileOnceAndPrintsThePublicKey) {
  EXPECT_EQ(publicKey_.size(), 44);
  EXPECT_EQ(QFileInfo(key_).permissions() &
                (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFileDevice::Permissions());
  const QByteArray pem = ReadAll(key_);
  EXPECT_TRUE(pem.startsWith("-----BEGIN PRIVATE KEY-----"));
  const ToolRun again = Sign({QStringLiteral("keygen"), key_});
  EXPECT_NE(again.code, 0);
  EXPECT_EQ(ReadAll(key_), pem) << "an existing key is never overwritten";
  const ToolRun shown = Sign({QStringLiteral("public"), key_});
  EXPECT_EQ(shown.code, 0);
  EXPECT_EQ(shown.out.trimmed(), publicKey_);
  EXPECT_NE(Sign({QStringLiteral("public"), release_.file(QStringLiteral("stampwise"))}).code, 0);
}

TEST_F(SignTool, ManifestIsWhatTheProgramReadsAndVerifyCatchesChanges) {
  const ToolRun made = Manifest(QStringLiteral("https://downloads.example/3.1"));
  ASSERT_EQ(made.code, 0) << made.err.toStdString();
  const QByteArray text = ReadAll(release_.file(QStringLiteral("up.txt")));
  EXPECT_TRUE(text.startsWith("3.1\nVersion 3.1\n<download>\nhttps://downloads.example/3.1/stampwise "));
  EXPECT_TRUE(text.contains("\nFolder: \nhttps://downloads.example/3.1/Data/film%20clip.dat "));
  EXPECT_TRUE(text.endsWith("\nFolder: \\Data\n<end>\n"));
  const ManifestOutcome outcome = ParseManifest(text, QStringLiteral("3.0"));
  ASSERT_EQ(outcome.Outcome, ManifestOutcome::Kind::Files) << outcome.Problem.toStdString();
  EXPECT_EQ(outcome.Files.size(), 2u);

  const QStringList verify{QStringLiteral("verify"),
                           QStringLiteral("--public"),
                           publicKey_,
                           QStringLiteral("--root"),
                           release_.path(),
                           release_.file(QStringLiteral("up.txt"))};
  const ToolRun good = Sign(verify);
  EXPECT_EQ(good.code, 0) << good.err.toStdString();
  EXPECT_EQ(good.out, QStringLiteral("ok stampwise\nok Data/film clip.dat\n"));
  WriteFile(release_.file(QStringLiteral("Data/film clip.dat")), "film!");
  const ToolRun bad = Sign(verify);
  EXPECT_EQ(bad.code, 1);
  EXPECT_TRUE(bad.err.contains(QStringLiteral("BAD Data/film clip.dat"))) << bad.err.toStdString();
  const ToolRun otherKey =
      Sign({QStringLiteral("verify"), QStringLiteral("--public"), UpdateSettings::DefaultPublicKey(),
            QStringLiteral("--root"), release_.path(), release_.file(QStringLiteral("up.txt"))});
  EXPECT_EQ(otherKey.code, 1);
}

TEST_F(SignTool, LinkManifestSendsUsersToThePage) {
  const ToolRun made = Manifest(QStringLiteral("https://downloads.example/3.1"),
                                {QStringLiteral("--link"), QStringLiteral("https://stampwise.example/3.1")});
  ASSERT_EQ(made.code, 0) << made.err.toStdString();
  const ManifestOutcome outcome =
      ParseManifest(ReadAll(release_.file(QStringLiteral("up.txt"))), QStringLiteral("3.0"));
  ASSERT_EQ(outcome.Outcome, ManifestOutcome::Kind::Link);
  EXPECT_EQ(outcome.Link, QUrl(QStringLiteral("https://stampwise.example/3.1")));
  EXPECT_EQ(outcome.Message, QStringLiteral("Version 3.1\n"));
}

TEST_F(SignTool, RefusesWhatTheProgramWouldRefuse) {
  TestDir elsewhere;
  WriteFile(elsewhere.file(QStringLiteral("x.bin")), "x");
  const ToolRun outside =
      Sign({QStringLiteral("manifest"), QStringLiteral("--key"), key_, QStringLiteral("--version"),
            QStringLiteral("3.1"), QStringLiteral("--root"), release_.path(), QStringLiteral("--base-url"),
            QStringLiteral("https://d.example/"), elsewhere.file(QStringLiteral("x.bin"))});
  EXPECT_NE(outside.code, 0);
  const ToolRun marker = Manifest(QStringLiteral("https://d.example/"),
                                  {QStringLiteral("--message"), QStringLiteral("a <download> inside")});
  EXPECT_NE(marker.code, 0);
  const ToolRun version =
      Sign({QStringLiteral("manifest"), QStringLiteral("--key"), key_, QStringLiteral("--version"),
            QStringLiteral("three"), QStringLiteral("--root"), release_.path(), QStringLiteral("--base-url"),
            QStringLiteral("https://d.example/"), release_.file(QStringLiteral("stampwise"))});
  EXPECT_NE(version.code, 0);
}

// The whole way: the tool signs a release, our server serves it, the program installs it.
TEST_F(SignTool, ASignedReleaseIsInstalledByTheProgram) {
  ProgramFolder folder;
  UpdateTestServer server;
  ASSERT_EQ(Manifest(server.Url(QStringLiteral("/rel")).toString()).code, 0);
  server.Serve(QStringLiteral("/up.txt"), ReadAll(release_.file(QStringLiteral("up.txt"))));
  server.Serve(QStringLiteral("/rel/stampwise"), ReadAll(release_.file(QStringLiteral("stampwise"))));
  server.Serve(QStringLiteral("/rel/Data/film clip.dat"),
               ReadAll(release_.file(QStringLiteral("Data/film clip.dat"))));
  const UpdateSettings settings;
  settings.SetManifestUrl(server.Url(QStringLiteral("/up.txt")).toString());
  settings.SetPublicKey(publicKey_);
  folder.InstallUpdater();
  QDir(folder.Path()).mkdir(QStringLiteral("Data"));

  RecordingView view;
  UpdateOptions options = TestOptions();
  options.ProgramVersion = QStringLiteral("3.0");
  UpdateController controller(view, options);
  view.Controller = &controller;
  int quits = 0;
  QObject::connect(&controller, &UpdateController::QuitRequested, [&] { ++quits; });
  controller.CheckNow(true);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return controller.CurrentState() == UpdateController::State::Idle; }, 15000));
  EXPECT_EQ(
      view.Tips,
      QStringList{QStringLiteral("Downloading finished, the software will restart to complete update.")})
      << controller.LastProblem().toStdString();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(ReadAll(folder.File(QStringLiteral("Data/film clip.dat"))), QByteArray("film"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(folder.UpdaterRecord()); }, 5000));
}

}  // namespace
