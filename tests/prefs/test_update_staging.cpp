// The staging area: files moved into the program folder together, or not at all.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "prefs/UpdateFixture.h"
#include "prefs/UpdateStaging.h"

namespace {

QFileDevice::Permissions Mode755() {
  return QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
         QFile::ReadOther | QFile::ExeOther;
}

// The mode bits, without Qt's "current user" view of them.
QFileDevice::Permissions Mode(const QString& path) {
  return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

class Staging : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Data")));
    ASSERT_TRUE(WriteFile(dir_.file(QStringLiteral("stampwise")), "old program"));
    ASSERT_TRUE(QFile::setPermissions(dir_.file(QStringLiteral("stampwise")), Mode755()));
    ASSERT_TRUE(WriteFile(dir_.file(QStringLiteral("Data/old.dat")), "old data"));
    before_ = Snapshot(dir_.path());
  }
  bool Stage(UpdateStaging& staging, const QString& relative, const QByteArray& bytes) {
    QString error;
    QFile* file = staging.Stage(dir_.file(relative), &error);
    return file && file->write(bytes) == bytes.size();
  }
  TestDir dir_;
  QMap<QString, QString> before_;
};

TEST_F(Staging, CommitAndFinishReplaceKeepingTheModeAndLeaveNothingElse) {
  UpdateStaging staging;
  ASSERT_TRUE(Stage(staging, QStringLiteral("stampwise"), "new program"));
  ASSERT_TRUE(Stage(staging, QStringLiteral("Data/new.dat"), "new data"));
  // Nothing visible at the destinations before the commit.
  EXPECT_EQ(ReadAll(dir_.file(QStringLiteral("stampwise"))), QByteArray("old program"));
  EXPECT_FALSE(QFileInfo::exists(dir_.file(QStringLiteral("Data/new.dat"))));
  QString error;
  ASSERT_TRUE(staging.Commit(&error)) << error.toStdString();
  staging.Finish();
  EXPECT_EQ(ReadAll(dir_.file(QStringLiteral("stampwise"))), QByteArray("new program"));
  EXPECT_EQ(Mode(dir_.file(QStringLiteral("stampwise"))), Mode755());
  EXPECT_EQ(ReadAll(dir_.file(QStringLiteral("Data/new.dat"))), QByteArray("new data"));
  EXPECT_EQ(Mode(dir_.file(QStringLiteral("Data/new.dat"))),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  const QStringList names = Snapshot(dir_.path()).keys();
  EXPECT_EQ(names, (QStringList{"Data", "Data/new.dat", "Data/old.dat", "stampwise"}));
}

TEST_F(Staging, DiscardAndDestructionLeaveTheFolderAsItWas) {
  {
    UpdateStaging staging;
    ASSERT_TRUE(Stage(staging, QStringLiteral("stampwise"), "new program"));
    ASSERT_TRUE(Stage(staging, QStringLiteral("Data/new.dat"), "new data"));
    EXPECT_NE(Snapshot(dir_.path()), before_);  // the hidden staged files
  }
  EXPECT_EQ(Snapshot(dir_.path()), before_);
  UpdateStaging staging;
  ASSERT_TRUE(Stage(staging, QStringLiteral("stampwise"), "new program"));
  staging.Discard();
  EXPECT_EQ(Snapshot(dir_.path()), before_);
}

TEST_F(Staging, RollbackAfterCommitPutsTheOldFilesBack) {
  for (const bool explicitRollback : {true, false}) {
    {
      UpdateStaging staging;
      ASSERT_TRUE(Stage(staging, QStringLiteral("stampwise"), "new program"));
      ASSERT_TRUE(Stage(staging, QStringLiteral("Data/new.dat"), "new data"));
      ASSERT_TRUE(staging.Commit(nullptr));
      EXPECT_EQ(ReadAll(dir_.file(QStringLiteral("stampwise"))), QByteArray("new program"));
      if (explicitRollback) staging.Rollback();  // otherwise the destructor does it
    }
    EXPECT_EQ(Snapshot(dir_.path()), before_) << explicitRollback;
  }
}

TEST_F(Staging, AFailedCommitUndoesTheFilesAlreadyMoved) {
  UpdateStaging staging;
  ASSERT_TRUE(Stage(staging, QStringLiteral("stampwise"), "new program"));
  ASSERT_TRUE(Stage(staging, QStringLiteral("Data/old.dat"), "new data"));
  // The second destination turns into a folder before the commit.
  ASSERT_TRUE(QFile::remove(dir_.file(QStringLiteral("Data/old.dat"))));
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Data/old.dat")));
  auto changed = Snapshot(dir_.path());
  changed.removeIf([](const auto& entry) { return entry.key().contains(QLatin1String(".swupdate-")); });
  QString error;
  EXPECT_FALSE(staging.Commit(&error));
  EXPECT_TRUE(error.contains(QStringLiteral("old.dat"))) << error.toStdString();
  EXPECT_EQ(Snapshot(dir_.path()), changed);
  EXPECT_EQ(ReadAll(dir_.file(QStringLiteral("stampwise"))), QByteArray("old program"));
}

TEST_F(Staging, MissingFolderFailsWithTheSystemsMessage) {
  UpdateStaging staging;
  QString error;
  EXPECT_EQ(staging.Stage(dir_.file(QStringLiteral("Missing/a.bin")), &error), nullptr);
  EXPECT_TRUE(error.contains(QStringLiteral("No such file or directory"))) << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("Missing/a.bin"))) << error.toStdString();
  EXPECT_EQ(Snapshot(dir_.path()), before_);
}

}  // namespace
