/*
 * Checks how ProgramPaths picks the program, resource and writable folders. An override root puts
 * every location under one folder. Without it, a writable executable folder acts as a portable
 * program folder. A pretended executable folder without Data beside it reads resources from the
 * share folder and writes to the XDG folders set up by ScopedXdgFolders. The overrides are
 * process-wide static state, so each test clears what it set before it ends, or later tests would
 * resolve against a removed temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/ProgramPaths.h"
#include "support/TestSupport.h"

namespace {

// The root is passed with a trailing slash, yet every getter must return the cleaned path. Derived
// locations are plain subpaths of that root.
TEST(ProgramPaths, OverrideRootHoldsEveryLocation) {
  TestDir dir;
  const QString root = QDir::cleanPath(dir.path());
  ProgramPaths::SetOverrideRoot(dir.path() + "/");
  EXPECT_EQ(ProgramPaths::ProgramDir(), root);
  EXPECT_EQ(ProgramPaths::ResourceDir(), root);
  EXPECT_EQ(ProgramPaths::WritableDir(), root);
  EXPECT_EQ(ProgramPaths::DataDir(), root + "/Data");
  EXPECT_EQ(ProgramPaths::ExampleDir(), root + "/Example");
  EXPECT_EQ(ProgramPaths::CompletionSoundPath(), root + "/Complete.wav");
  EXPECT_EQ(ProgramPaths::ManualDir(), root + "/Manual");
  EXPECT_EQ(ProgramPaths::SetupIniPath(), root + "/Setup.ini");
  EXPECT_EQ(ProgramPaths::OutputVideoDir(), root + "/OutputVideo");
  EXPECT_EQ(ProgramPaths::OutputPictureDir(), root + "/OutputPicture");
  EXPECT_EQ(ProgramPaths::UserExampleDir(), root + "/Example/User");
  // The getters only compute paths. None of them may create a folder.
  EXPECT_FALSE(QFileInfo::exists(root + "/Data")) << "asking must not create folders";
  // An empty string clears the override, and the real location differs from the temporary root.
  ProgramPaths::SetOverrideRoot(QString());
  EXPECT_NE(ProgramPaths::ProgramDir(), root);
}

TEST(ProgramPaths, AWritableBuildTreeIsUsedAsThePortableProgramFolder) {
  // The override is cleared first so the real executable location is what gets resolved.
  ProgramPaths::SetOverrideRoot(QString());
  // The test binary lives in the build tree's bin folder, which is writable and has no
  // installed share folder beside it.
  const QString exeDir = QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).absolutePath();
  // The portable choice depends on this folder being writable, so the test stops here if it is
  // not.
  ASSERT_TRUE(QFileInfo(exeDir).isWritable());
  EXPECT_EQ(ProgramPaths::ProgramDir(), exeDir);
  EXPECT_EQ(ProgramPaths::DataDir(), exeDir + "/Data");
  EXPECT_EQ(ProgramPaths::SetupIniPath(), exeDir + "/Setup.ini");
  EXPECT_EQ(ProgramPaths::OutputVideoDir(), exeDir + "/OutputVideo");
}

// Data exists only under usr/share/stampwise, not beside usr/bin, so the program counts as
// installed. Read-only resources come from the share folder, Setup.ini goes under base/cfg, and
// outputs go under base/data.
TEST(ProgramPaths, InstalledProgramReadsFromShareAndWritesToXdgFolders) {
  TestDir dir;
  const QString base = QDir::cleanPath(dir.path());
  ASSERT_TRUE(QDir().mkpath(base + "/usr/bin"));
  ASSERT_TRUE(QDir().mkpath(base + "/usr/share/stampwise/Data"));
  ScopedXdgFolders xdg(base);
  ProgramPaths::SetOverrideExecutableDir(base + "/usr/bin");
  EXPECT_EQ(ProgramPaths::ProgramDir(), base + "/usr/bin");
  EXPECT_EQ(ProgramPaths::ResourceDir(), base + "/usr/share/stampwise");
  EXPECT_EQ(ProgramPaths::DataDir(), base + "/usr/share/stampwise/Data");
  EXPECT_EQ(ProgramPaths::ExampleDir(), base + "/usr/share/stampwise/Example");
  EXPECT_EQ(ProgramPaths::CompletionSoundPath(), base + "/usr/share/stampwise/Complete.wav");
  EXPECT_EQ(ProgramPaths::ManualDir(), base + "/usr/share/stampwise/Manual");
  EXPECT_EQ(ProgramPaths::SetupIniPath(), base + "/cfg/Stampwise/Setup.ini");
  EXPECT_EQ(ProgramPaths::WritableDir(), base + "/data/Stampwise");
  EXPECT_EQ(ProgramPaths::OutputVideoDir(), base + "/data/Stampwise/OutputVideo");
  EXPECT_EQ(ProgramPaths::OutputPictureDir(), base + "/data/Stampwise/OutputPicture");
  EXPECT_EQ(ProgramPaths::UserExampleDir(), base + "/data/Stampwise/Example/User");

  // An override root still wins over the pretended executable.
  ProgramPaths::SetOverrideRoot(base + "/root");
  EXPECT_EQ(ProgramPaths::SetupIniPath(), base + "/root/Setup.ini");
  // Both overrides are cleared before the test returns so later tests see the real locations
  // again.
  ProgramPaths::SetOverrideRoot(QString());
  ProgramPaths::SetOverrideExecutableDir(QString());
}

// A Data folder beside the executable makes the program portable even though the share folder
// exists. Resources, Setup.ini and user examples then all resolve under usr/bin.
TEST(ProgramPaths, DataBesideTheExecutableMakesItPortable) {
  TestDir dir;
  const QString base = QDir::cleanPath(dir.path());
  ASSERT_TRUE(QDir().mkpath(base + "/usr/bin/Data"));
  ASSERT_TRUE(QDir().mkpath(base + "/usr/share/stampwise/Data"));
  ScopedXdgFolders xdg(base);
  ProgramPaths::SetOverrideExecutableDir(base + "/usr/bin");
  EXPECT_EQ(ProgramPaths::ResourceDir(), base + "/usr/bin");
  EXPECT_EQ(ProgramPaths::DataDir(), base + "/usr/bin/Data");
  EXPECT_EQ(ProgramPaths::SetupIniPath(), base + "/usr/bin/Setup.ini");
  EXPECT_EQ(ProgramPaths::UserExampleDir(), base + "/usr/bin/Example/User");
  ProgramPaths::SetOverrideExecutableDir(QString());
}

}  // namespace
