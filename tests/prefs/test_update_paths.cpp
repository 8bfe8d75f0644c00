// Where downloaded files may land: inside the program folder only, never through a link.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "prefs/UpdateFixture.h"
#include "prefs/UpdatePaths.h"

namespace {

// RelativeDestination skips the first eight characters of the line and accepts both slash kinds.
// It drops one leading and any trailing separator, then appends the address's decoded file name
// without the query. For example, "Folder: \\Data\\" with oldfilm.dat gives "Data/oldfilm.dat".
TEST(UpdatePaths, DestinationTable) {
  const struct {
    const char* line;
    const char* address;
    // An empty expected value means the pair is refused.
    const char* relative;  // "" = refused
  } cases[] = {
      {"Folder: ", "https://h.example/files/stampwise", "stampwise"},
      {"Folder: \\", "https://h.example/stampwise", "stampwise"},
      {"Folder: \\Data", "https://h.example/x/oldfilm.dat", "Data/oldfilm.dat"},
      {"Folder: \\Data\\", "https://h.example/oldfilm.dat", "Data/oldfilm.dat"},
      {"Folder: Example\\Shapes\\", "https://h.example/star.png", "Example/Shapes/star.png"},
      {"Folder: Data/Sub", "https://h.example/a.bin", "Data/Sub/a.bin"},
      {"XXXXXXXX\\Data", "https://h.example/a.bin", "Data/a.bin"},  // any 8 characters are skipped
      {"short", "https://h.example/a.bin", "a.bin"},                // nothing left: the program folder
      {"Folder: \\Data", "https://h.example/two%20words.txt", "Data/two words.txt"},
      {"Folder: \\Data", "https://h.example/a.bin?version=2", "Data/a.bin"},
      // refused: out of the folder, absolute, drives, odd steps, odd names
      {"Folder: \\..", "https://h.example/a.bin", ""},
      {"Folder: \\..\\..\\etc", "https://h.example/passwd", ""},
      {"Folder: \\Data\\..\\..", "https://h.example/a.bin", ""},
      {"Folder: Data\\.\\x", "https://h.example/a.bin", ""},
      {"Folder: \\\\server\\share", "https://h.example/a.bin", ""},
      {"Folder: \\/etc", "https://h.example/a.bin", ""},
      {"Folder: /etc", "https://h.example/a.bin", ""},
      {"Folder: C:\\Windows", "https://h.example/a.bin", ""},
      {"Folder: \\Data\x01", "https://h.example/a.bin", ""},
      {"Folder: ", "https://h.example/%2E%2E", ""},
      {"Folder: ", "https://h.example/..%2F..%2Fetc%2Fpasswd", ""},
      {"Folder: ", "https://h.example/a%5C..%5Cb", ""},
      {"Folder: ", "https://h.example/a%0Ab", ""},
      {"Folder: ", "https://h.example/dir/", ""},
      {"Folder: ", "https://h.example/.", ""},
  };
  for (const auto& c : cases) {
    QString why;
    const QString got =
        UpdatePaths::RelativeDestination(QString::fromUtf8(c.line), QUrl(QString::fromUtf8(c.address)), &why);
    EXPECT_EQ(got, QString::fromUtf8(c.relative)) << c.line << " " << c.address;
    // The reason is filled exactly when the result is refused, so callers can tell a refusal apart
    // without a separate flag.
    EXPECT_EQ(got.isEmpty(), !why.isEmpty()) << c.line << " " << c.address;
  }
}

// Each existing step of the relative path below the program folder must be a real folder, and the
// last step must not be a folder or link. A symbolic link fails even when it points back inside,
// and a missing step passes.
TEST(UpdatePaths, NoSymbolicLinksBelowTheProgramFolder) {
  TestDir program, outside;
  ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("Data/Sub")));
  // "Linked" points outside, "Data/link.bin" is a link at the file's own name, and "Data2" points
  // to "Data" inside the program folder.
  ASSERT_TRUE(QFile::link(outside.path(), program.file(QStringLiteral("Linked"))));
  ASSERT_TRUE(
      QFile::link(outside.file(QStringLiteral("target")), program.file(QStringLiteral("Data/link.bin"))));
  ASSERT_TRUE(QFile::link(program.file(QStringLiteral("Data")), program.file(QStringLiteral("Data2"))));
  // An ordinary file stands where "plain/a.bin" needs a folder.
  QFile(program.file(QStringLiteral("plain"))).open(QIODevice::WriteOnly);
  const struct {
    const char* relative;
    bool ok;
  } cases[] = {
      {"stampwise", true},      {"Data/a.bin", true},
      {"Data/Sub/a.bin", true}, {"Missing/a.bin", true},  // creating it will fail on its own
      {"Linked/a.bin", false},  {"Data/link.bin", false},
      {"Data2/a.bin", false},   {"plain/a.bin", false},  // a file where a folder should be
      {"Data", false},                                   // a folder where the file should be
  };
  for (const auto& c : cases) {
    QString why;
    EXPECT_EQ(UpdatePaths::NoLinksBelow(program.path(), QString::fromLatin1(c.relative), &why), c.ok)
        << c.relative;
  }
}

// CanonicalProgramDir resolves a linked program folder, so path checks compare against the real
// folder.
TEST(UpdatePaths, ProgramFolderReachedThroughALinkIsResolved) {
  TestDir base;
  ASSERT_TRUE(QDir(base.path()).mkdir(QStringLiteral("stampwise-2.0")));
  ASSERT_TRUE(
      QFile::link(base.file(QStringLiteral("stampwise-2.0")), base.file(QStringLiteral("stampwise"))));
  EXPECT_EQ(UpdatePaths::CanonicalProgramDir(base.file(QStringLiteral("stampwise"))),
            QFileInfo(base.file(QStringLiteral("stampwise-2.0"))).canonicalFilePath());
}

// Removing every write bit must make the folder count as not writable, as the test name requires
// even when run as the superuser.
TEST(UpdatePaths, ReadOnlyFolderIsNotWritableEvenForTheSuperuser) {
  TestDir dir;
  EXPECT_TRUE(UpdatePaths::ProgramDirWritable(dir.path()));
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
  EXPECT_FALSE(UpdatePaths::ProgramDirWritable(dir.path()));
  // Giving the owner write back must turn the result true again.
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_TRUE(UpdatePaths::ProgramDirWritable(dir.path()));
  // A path that does not exist is never reported writable.
  EXPECT_FALSE(UpdatePaths::ProgramDirWritable(dir.file(QStringLiteral("missing"))));
}

}  // namespace
