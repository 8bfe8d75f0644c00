/*
 * Tests SettingsStore's typed getters and setters over Setup.ini, and IniFile beneath them. The
 * fixture points ProgramPaths at a temporary root, and the store resolves and reads the file on
 * each call: tests rewrite the file and read back through the same store_. The cases cover
 * defaults for missing or unreadable values, tolerant parsing (byte order mark, CRLF, case and
 * blanks in names, UTF-16 and Latin-1), writes that keep foreign text, replacement by rename, a
 * size cap and concurrent writers. The last tests cover kept mode and owner, and in-place rewrites
 * when the folder takes no new file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/IniFile.h"
#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "support/TestSupport.h"

namespace {

// An open failure yields an empty array, so a missing file reads the same as an empty one.
QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates, so the file holds exactly these bytes afterwards.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every test runs against a fresh program folder.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // store_ is constructed before SetUp runs. This works only because the store looks up Setup.ini
  // under the override root at call time.
  void SetUp() override {
    ASSERT_TRUE(dir_.valid());
    ProgramPaths::SetOverrideRoot(dir_.path());
  }
  // Clears the root so no later test resolves paths into this test's removed folder.
  void TearDown() override { ProgramPaths::SetOverrideRoot(QString()); }

  QString ini() const { return dir_.file(QStringLiteral("Setup.ini")); }
  // Declared before store_, so store_ is destroyed first, while the folder still exists.
  TestDir dir_;
  SettingsStore store_;
};

// The typed value of one key, as text for a table.
struct KeyCase {
  // get turns a typed value into text: booleans and numbers go through QString::number, so true
  // reads as "1".
  const char* key;
  std::function<QString(const SettingsStore&)> get;
};

// A function-local static, so the table is built once on first use.
const std::vector<KeyCase>& keyCases() {
  static const std::vector<KeyCase> cases = {
      {"Snap", [](const SettingsStore& s) { return s.Snap(); }},
      {"SnapTips", [](const SettingsStore& s) { return QString::number(s.SnapTips()); }},
      {"SoundFile", [](const SettingsStore& s) { return s.SoundFile(); }},
      {"Sound", [](const SettingsStore& s) { return QString::number(s.Sound()); }},
      {"ThreadMode", [](const SettingsStore& s) { return QString::number(s.ThreadMode()); }},
      {"Updata", [](const SettingsStore& s) { return QString::number(s.Updata()); }},
      {"Autoupdata", [](const SettingsStore& s) { return QString::number(s.Autoupdata()); }},
      {"Date", [](const SettingsStore& s) { return s.Date(); }},
      {"Date_count", [](const SettingsStore& s) { return QString::number(s.Date_count()); }},
      {"ScrollTip", [](const SettingsStore& s) { return s.ScrollTip(); }},
      {"logo", [](const SettingsStore& s) { return s.logo(); }},
  };
  return cases;
}

// A linear search by exact key. An unknown key fails the test and yields an empty string.
QString valueOf(const SettingsStore& store, const char* key) {
  for (const auto& c : keyCases())
    if (qstrcmp(c.key, key) == 0) return c.get(store);
  ADD_FAILURE() << "no key " << key;
  return {};
}

TEST_F(SettingsStoreTest, MissingFileGivesEveryDefault) {
  const struct {
    const char* key;
    QString expected;
  } defaults[] = {
      {"Snap", "JPEG"},    {"SnapTips", "1"},      {"SoundFile", dir_.file("Complete.wav")},
      {"Sound", "1"},      {"ThreadMode", "3"},    {"Updata", "1"},
      {"Autoupdata", "1"}, {"Date", "2010-02-02"}, {"Date_count", "0"},
      {"ScrollTip", "0"},  {"logo", ""},
  };
  for (const auto& d : defaults) EXPECT_EQ(valueOf(store_, d.key), d.expected) << d.key;
  EXPECT_TRUE(store_.SnapIsJpeg());
  EXPECT_FALSE(QFileInfo::exists(ini())) << "reading must not create the file";
}

// Folder defaults are worked out on each read. OutputDIR is the root until OutputVideo exists and
// falls back to the root once that folder is removed. SnapDIR waits for OutputPicture in the same
// way.
TEST_F(SettingsStoreTest, FolderDefaultsFollowTheFoldersAtTheMomentOfReading) {
  const QString root = QDir::cleanPath(dir_.path());
  EXPECT_EQ(store_.OutputDIR(), root);
  EXPECT_EQ(store_.SnapDIR(), root);
  ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("OutputVideo")));
  EXPECT_EQ(store_.OutputDIR(), root + "/OutputVideo");
  EXPECT_EQ(store_.SnapDIR(), root);
  ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("OutputPicture")));
  EXPECT_EQ(store_.SnapDIR(), root + "/OutputPicture");
  ASSERT_TRUE(QDir(root + "/OutputVideo").removeRecursively());
  EXPECT_EQ(store_.OutputDIR(), root);

  // A stored folder wins; an empty stored one is no folder at all.
  ASSERT_TRUE(store_.SetOutputDIR(QStringLiteral("/data/out")));
  EXPECT_EQ(store_.OutputDIR(), QStringLiteral("/data/out"));
  ASSERT_TRUE(store_.SetOutputDIR(QString()));
  EXPECT_EQ(store_.OutputDIR(), root);
}

TEST_F(SettingsStoreTest, EverySetterRoundTripsAndBooleansAreStoredAsOneAndZero) {
  ASSERT_TRUE(store_.SetSnap("BMP"));
  ASSERT_TRUE(store_.SetSnapDIR("/pics"));
  ASSERT_TRUE(store_.SetSnapTips(false));
  ASSERT_TRUE(store_.SetOutputDIR("/videos/out put"));
  ASSERT_TRUE(store_.SetSoundFile("/sounds/done.wav"));
  ASSERT_TRUE(store_.SetSound(false));
  ASSERT_TRUE(store_.SetThreadMode(0));
  ASSERT_TRUE(store_.SetUpdata(false));
  ASSERT_TRUE(store_.SetAutoupdata(2));
  ASSERT_TRUE(store_.SetDate("2026-12-16"));
  ASSERT_TRUE(store_.SetDate_count(7));
  ASSERT_TRUE(store_.SetScrollTip("1"));
  ASSERT_TRUE(store_.Setlogo("/pics/logo.png"));

  // The second store is given the path explicitly, so it reads the file the first store wrote.
  const SettingsStore other(ini());  // a second reader sees every value at once
  EXPECT_EQ(other.Snap(), "BMP");
  EXPECT_FALSE(other.SnapIsJpeg());
  EXPECT_EQ(other.SnapDIR(), "/pics");
  EXPECT_FALSE(other.SnapTips());
  EXPECT_EQ(other.OutputDIR(), "/videos/out put");
  EXPECT_EQ(other.SoundFile(), "/sounds/done.wav");
  EXPECT_FALSE(other.Sound());
  EXPECT_EQ(other.ThreadMode(), 0);
  EXPECT_FALSE(other.Updata());
  EXPECT_EQ(other.Autoupdata(), 2);
  EXPECT_EQ(other.Date(), "2026-12-16");
  EXPECT_EQ(other.Date_count(), 7);
  EXPECT_EQ(other.ScrollTip(), "1");
  EXPECT_EQ(other.logo(), "/pics/logo.png");

  // The file starts with the section, and booleans are written as 0 and 1.
  const QByteArray text = readBytes(ini());
  EXPECT_TRUE(text.startsWith("[Setup]\n")) << text.constData();
  for (const char* line : {"\nSnapTips=0\n", "\nSound=0\n", "\nUpdata=0\n"})
    EXPECT_TRUE(text.contains(line)) << line;
  // Setting Sound back to true rewrites its line as 1.
  ASSERT_TRUE(store_.SetSound(true));
  EXPECT_TRUE(readBytes(ini()).contains("\nSound=1\n"));
}

// ThreadMode outside its accepted range (9, -1) or non-numeric reverts to 3, and surrounding
// blanks are trimmed. Autoupdata 3 is rejected while 0 is kept. Booleans accept only 0 and 1.
// Date_count keeps a value wider than 32 bits but rejects trailing text. Date and Snap are
// returned as raw text.
TEST_F(SettingsStoreTest, ValuesThatCannotBeReadGiveDefaults) {
  const struct {
    const char* line;
    const char* key;
    const char* expected;
  } cases[] = {
      {"ThreadMode=abc", "ThreadMode", "3"},
      {"ThreadMode=9", "ThreadMode", "3"},
      {"ThreadMode=-1", "ThreadMode", "3"},
      {"ThreadMode= 5 ", "ThreadMode", "5"},
      {"Autoupdata=3", "Autoupdata", "1"},
      {"Autoupdata=0", "Autoupdata", "0"},
      {"Sound=yes", "Sound", "1"},
      {"Sound=", "Sound", "1"},
      {"Sound=0", "Sound", "0"},
      {"Sound=2", "Sound", "1"},
      {"SnapTips=0x0", "SnapTips", "1"},
      {"Date_count=12abc", "Date_count", "0"},
      {"Date_count=99999999999", "Date_count", "99999999999"},
      {"Date=garbage", "Date", "garbage"},  // compared as text by its reader
      {"Snap=png", "Snap", "png"},
  };
  for (const auto& c : cases) {
    // Each iteration rewrites the whole file, so only the one line under test is present.
    writeBytes(ini(), QByteArray("[Setup]\n") + c.line + "\n");
    EXPECT_EQ(valueOf(store_, c.key), QString::fromUtf8(c.expected)) << c.line;
  }
}

// A file with a byte order mark, a comment, CRLF line ends and two sections whose names match
// Setup once case and blanks are ignored. Only the first matching section is read. Quotes are
// removed but the blanks inside them are kept.
TEST_F(SettingsStoreTest, ReadsAFileWrittenOnWindowsAndKeepsItsFormOnWrite) {
  const QByteArray windows =
      "\xEF\xBB\xBF; written elsewhere\r\n"
      "[Other]\r\n"
      "Sound=0\r\n"
      "\r\n"
      "[ setup ]\r\n"
      "  SOUND = 0  \r\n"
      "OutputDIR=\"  C:\\Users\\me\\Videos  \"\r\n"
      "Date=2024-01-31\r\n"
      "\r\n"
      "[Setup]\r\n"
      "Date=1999-01-01\r\n";
  writeBytes(ini(), windows);
  EXPECT_FALSE(store_.Sound());  // section and key names ignore case and blanks
  EXPECT_EQ(store_.OutputDIR(), QStringLiteral("  C:\\Users\\me\\Videos  "));
  EXPECT_EQ(store_.Date(), "2024-01-31");  // the first section of the name wins

  // On write, the existing Sound line is replaced with the canonical spelling, and the new
  // Date_count is appended at the end of the first matching section, before its blank line. The
  // byte order mark, CRLF line ends, comment and other sections stay byte for byte.
  ASSERT_TRUE(store_.SetDate_count(3));
  ASSERT_TRUE(store_.SetSound(true));
  const QByteArray expected =
      "\xEF\xBB\xBF; written elsewhere\r\n"
      "[Other]\r\n"
      "Sound=0\r\n"
      "\r\n"
      "[ setup ]\r\n"
      "Sound=1\r\n"
      "OutputDIR=\"  C:\\Users\\me\\Videos  \"\r\n"
      "Date=2024-01-31\r\n"
      "Date_count=3\r\n"
      "\r\n"
      "[Setup]\r\n"
      "Date=1999-01-01\r\n";
  EXPECT_EQ(readBytes(ini()), expected);
}

// Builds UTF-16LE by hand after an FF FE mark, low byte first. Every character here fits in one
// UTF-16 unit.
TEST_F(SettingsStoreTest, ReadsUtf16AndLatin1Files) {
  const QString text = QStringLiteral("[Setup]\r\nlogo=C:\\Bilder\\Größe.png\r\n");
  QByteArray utf16("\xFF\xFE");
  for (QChar c : text) {
    utf16.append(char(c.unicode() & 0xFF));
    utf16.append(char(c.unicode() >> 8));
  }
  writeBytes(ini(), utf16);
  EXPECT_EQ(store_.logo(), QStringLiteral("C:\\Bilder\\Größe.png"));
  ASSERT_TRUE(store_.SetSound(false));
  EXPECT_TRUE(readBytes(ini()).startsWith("\xFF\xFE[\0S\0"));
  EXPECT_EQ(store_.logo(), QStringLiteral("C:\\Bilder\\Größe.png"));
  EXPECT_FALSE(store_.Sound());

  // Latin-1 bytes for the same text must read back identically, though they are not valid UTF-8.
  writeBytes(ini(), text.toLatin1());  // not valid UTF-8
  EXPECT_EQ(store_.logo(), QStringLiteral("C:\\Bilder\\Größe.png"));
}

TEST_F(SettingsStoreTest, GarbageOrAFolderInPlaceOfTheFileGivesDefaultsWithoutHarm) {
  QByteArray garbage;
  for (int i = 0; i < 4096; ++i) garbage.append(char((i * 7919 + 13) % 256));
  writeBytes(ini(), garbage);
  EXPECT_EQ(store_.ThreadMode(), 3);
  EXPECT_EQ(store_.Date(), "2010-02-02");
  EXPECT_TRUE(store_.Sound());
  // Writing keeps the foreign bytes and adds the section.
  ASSERT_TRUE(store_.SetThreadMode(1));
  EXPECT_EQ(store_.ThreadMode(), 1);
  EXPECT_TRUE(readBytes(ini()).startsWith(garbage));

  ASSERT_TRUE(QFile::remove(ini()));
  ASSERT_TRUE(QDir(dir_.path()).mkdir("Setup.ini"));
  EXPECT_EQ(store_.ThreadMode(), 3);
  EXPECT_EQ(store_.Snap(), "JPEG");
  EXPECT_FALSE(store_.SetThreadMode(1));
  EXPECT_TRUE(QFileInfo(ini()).isDir());
}

// A settings file past the size cap is no settings file: its keys read as defaults at once, and
// it is left alone. Up to the cap it reads as usual.
TEST_F(SettingsStoreTest, AnOversizedFileIsUnreadableAndLeftAlone) {
  // The cases are exactly the cap, one byte over it, and a 300 MiB sparse file. Over the cap,
  // reads give defaults, writes fail, and the size stays unchanged.
  const QByteArray head = "[Setup]\r\nThreadMode=1\r\nSnap=BMP\r\n";
  const struct {
    qint64 size;
    bool readable;
  } cases[] = {
      {IniFile::kMaxFileBytes, true},
      {IniFile::kMaxFileBytes + 1, false},
      {qint64{300} * 1024 * 1024, false},  // sparse: costs no disk
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    writeBytes(ini(), head);
    QFile f(ini());
    // resize extends the file with zero bytes after the head.
    ASSERT_TRUE(f.resize(c.size));  // the rest reads as zero bytes
    EXPECT_EQ(store_.ThreadMode(), c.readable ? 1 : 3);
    EXPECT_EQ(store_.Snap(), c.readable ? "BMP" : "JPEG");
    if (!c.readable) {
      EXPECT_FALSE(store_.SetThreadMode(2));
      EXPECT_EQ(QFileInfo(ini()).size(), c.size);
    }
  }
}

// A handle opened on the old file still reads its complete old text after the write, which shows
// the new text arrived by rename. Listing Hidden files too catches any leftover temporary file.
TEST_F(SettingsStoreTest, AWriteReplacesTheFileWholeAndLeavesNoTemporaryFiles) {
  ASSERT_TRUE(store_.SetDate("2020-01-01"));
  ASSERT_TRUE(store_.SetSnap("BMP"));
  const QByteArray before = readBytes(ini());

  // A reader holding the old file keeps seeing the complete old text: the new text arrives by
  // rename, never by rewriting the file in place.
  QFile old(ini());
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  ASSERT_TRUE(store_.SetDate("2030-05-05"));
  EXPECT_EQ(old.readAll(), before);
  EXPECT_EQ(store_.Date(), "2030-05-05");
  EXPECT_EQ(store_.Snap(), "BMP");
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Setup.ini"});
}

// Leading and trailing blanks, quotes, "=" and ";", and the empty string all round-trip. A line
// break comes back as a space, since each value occupies one line.
TEST_F(SettingsStoreTest, ValuesKeepTheirBlanksAndQuotes) {
  const QString values[] = {" lead", "trail ", "\"quoted\"", "a=b;c", "", "line\nbreak"};
  for (const QString& v : values) {
    ASSERT_TRUE(store_.Setlogo(v));
    QString expected = v;
    expected.replace('\n', ' ');
    EXPECT_EQ(store_.logo(), expected) << v.toStdString();
  }
}

// 6 threads write 15 distinct keys each through one store, 90 keys in all. Any key lost by an
// overlapping rewrite of the file would read back as -1.
TEST_F(SettingsStoreTest, ConcurrentWritersLoseNoKey) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < 15; ++i) store_.WriteInteger(QStringLiteral("Key%1_%2").arg(t).arg(i), t * 100 + i);
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 6; ++t)
    for (int i = 0; i < 15; ++i)
      EXPECT_EQ(store_.ReadInteger(QStringLiteral("Key%1_%2").arg(t).arg(i), -1), t * 100 + i);
}

// An installed copy has no program folder to fall back on: its default folders are the ones
// under the XDG data folder, made when first used.
TEST(SettingsStoreInstalled, DefaultFoldersAreMadeOnFirstUse) {
  TestDir dir;
  const QString base = QDir::cleanPath(dir.path());
  ASSERT_TRUE(QDir().mkpath(base + "/usr/bin"));
  ASSERT_TRUE(QDir().mkpath(base + "/usr/share/stampwise/Data"));
  ScopedXdgFolders xdg(base);
  ProgramPaths::SetOverrideExecutableDir(base + "/usr/bin");
  const SettingsStore store;
  EXPECT_FALSE(ProgramPaths::Portable());
  const QString video = base + "/data/Stampwise/OutputVideo";
  const QString pictures = base + "/data/Stampwise/OutputPicture";
  EXPECT_EQ(store.OutputDIR(), video);
  EXPECT_EQ(store.SnapDIR(), pictures);
  EXPECT_FALSE(QFileInfo::exists(base + "/data")) << "reading must not create folders";
  EXPECT_FALSE(ProgramPaths::MakeDefaultFolder(base + "/elsewhere"));
  EXPECT_FALSE(QFileInfo::exists(base + "/elsewhere")) << "only the default folders are made";
  EXPECT_TRUE(ProgramPaths::MakeDefaultFolder(store.OutputDIR()));
  EXPECT_TRUE(QFileInfo(video).isDir());
  EXPECT_TRUE(ProgramPaths::MakeDefaultFolder(store.SnapDIR()));
  EXPECT_TRUE(QFileInfo(pictures).isDir());
  EXPECT_TRUE(ProgramPaths::MakeDefaultFolder(base));  // any existing folder will do
  ProgramPaths::SetOverrideExecutableDir(QString());
}

// Write creates the missing a/b folders. Read ignores case in section and key names and returns
// false for an absent key or section.
TEST(IniFile, AMissingFolderIsCreatedOnWrite) {
  TestDir dir;
  const QString path = dir.file("a/b/Setup.ini");
  ASSERT_TRUE(IniFile::Write(path, "Setup", "Sound", "1"));
  QString value;
  ASSERT_TRUE(IniFile::Read(path, "SETUP", "sound", &value));
  EXPECT_EQ(value, "1");
  EXPECT_FALSE(IniFile::Read(path, "Setup", "Snap", &value));
  EXPECT_FALSE(IniFile::Read(path, "Other", "Sound", &value));
}

// EXPECT rather than ASSERT, so on failure the zeroed struct is still returned.
struct stat Stat(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st;
}

// Takes away the right to change a file or a folder (a folder then takes no new file, a file no
// new bytes) for the life of the object: its write permissions for a normal user; root, whom
// permissions do not stop, gets the immutable flag instead. ok() is false where neither works.
class Unwritable {
 public:
  // A normal user clears the three write bits (0222) and keeps the rest of the saved mode. Root
  // ignores those bits, so it sets the immutable flag instead. ok_ records whether either step
  // succeeded.
  explicit Unwritable(const QString& path) : path_(QFile::encodeName(path)) {
    if (::geteuid() != 0) {
      mode_ = Stat(path).st_mode & 07777;
      ok_ = ::chmod(path_.constData(), mode_ & ~0222) == 0;
      return;
    }
    immutable_ = true;
    ok_ = setImmutable(true);
  }
  // Restores only what the constructor actually applied: the immutable flag, or the saved mode.
  ~Unwritable() {
    if (!ok_) return;
    if (immutable_)
      setImmutable(false);
    else
      ::chmod(path_.constData(), mode_);
  }
  // Not copyable, since each copy would restore the path again.
  Unwritable(const Unwritable&) = delete;
  Unwritable& operator=(const Unwritable&) = delete;
  bool ok() const { return ok_; }

 private:
  // Opens read-only so the same call works on a folder or a file, reads the flags, toggles
  // FS_IMMUTABLE_FL, and writes them back. It returns false if the open or either ioctl fails, and
  // the descriptor is closed in every case after a successful open.
  bool setImmutable(bool on) {
    const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }
  QByteArray path_;
  // Set only on the non-root path, where the destructor restores it.
  mode_t mode_ = 0;
  bool immutable_ = false;
  bool ok_ = false;
};

// A rewrite gives the new file the old one's mode and owner: a read-only or private file stays so.
TEST(IniFile, ARewriteKeepsTheModeAndTheOwner) {
  const bool root = ::geteuid() == 0;
  struct Case {
    mode_t mode;
    bool onlyRoot;  // only root may write a file with this mode
  };
  const Case cases[] = {{0600, false}, {0640, false}, {0604, false},
                        {0660, false}, {0444, true},  {0400, true}};
  for (const Case& c : cases) {
    if (c.onlyRoot && !root) continue;
    SCOPED_TRACE(c.mode);
    TestDir dir;
    const QString path = dir.file("Setup.ini");
    ASSERT_TRUE(IniFile::Write(path, "Setup", "Sound", "1"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
    ASSERT_TRUE(IniFile::Write(path, "Setup", "Snap", "BMP"));
    EXPECT_EQ(Stat(path).st_mode & 07777, c.mode);
    QString value;
    EXPECT_TRUE(IniFile::Read(path, "Setup", "Snap", &value));
    EXPECT_EQ(value, "BMP");
    EXPECT_TRUE(IniFile::Read(path, "Setup", "Sound", &value));
    EXPECT_EQ(value, "1");
  }
  if (!root) return;
  // Root rewriting another user's file leaves it that user's.
  TestDir dir;
  const QString path = dir.file("Setup.ini");
  ASSERT_TRUE(IniFile::Write(path, "Setup", "Sound", "1"));
  // Hands the file to a different uid and gid; the rewrite must not give it back to root.
  ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
  ASSERT_TRUE(IniFile::Write(path, "Setup", "Snap", "BMP"));
  EXPECT_EQ(Stat(path).st_uid, 65534u);
  EXPECT_EQ(Stat(path).st_gid, 65534u);
}

// A writable Setup.ini in a folder that takes no new file is rewritten in place: the same file
// (inode, mode) with the new text, growing or shrinking, and nothing else in the folder. A file
// that cannot be written either is left exactly as it was.
TEST(IniFile, AWritableFileInAReadOnlyFolderIsRewrittenInPlace) {
  // The file starts with a long logo value so the later write can shrink it.
  TestDir dir;
  const QString path = dir.file("Setup.ini");
  writeBytes(path, "; kept\r\n[Setup]\r\nSound=1\r\nlogo=\"a long value that the rewrite will shorten\"\r\n");
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  const ino_t inode = Stat(path).st_ino;
  {
    // The folder is read-only only within this block, and restored before the final listing.
    Unwritable folder(dir.path());
    if (!folder.ok()) GTEST_SKIP() << "no way to make a folder read-only here";
    // A probe file that cannot be created confirms the folder really refuses new files.
    ASSERT_FALSE(QFile(dir.file("probe")).open(QIODevice::WriteOnly)) << "the folder takes no new file";

    ASSERT_TRUE(IniFile::Write(path, "Setup", "Snap", "BMP"));  // grows
    EXPECT_EQ(readBytes(path),
              "; kept\r\n[Setup]\r\nSound=1\r\nlogo=\"a long value that the rewrite will "
              "shorten\"\r\nSnap=BMP\r\n");
    // After shrinking, no tail of the longer old text may remain, and the inode and mode stay the
    // same.
    ASSERT_TRUE(IniFile::Write(path, "Setup", "logo", "short"));  // shrinks
    EXPECT_EQ(readBytes(path), "; kept\r\n[Setup]\r\nSound=1\r\nlogo=short\r\nSnap=BMP\r\n");
    EXPECT_EQ(Stat(path).st_ino, inode);
    EXPECT_EQ(Stat(path).st_mode & 07777, 0640u);

    const QByteArray kept = readBytes(path);
    {
      // With the file unwritable too, the write fails and the bytes stay exactly as they were.
      Unwritable file(path);
      ASSERT_TRUE(file.ok());
      EXPECT_FALSE(IniFile::Write(path, "Setup", "Snap", "JPG"));
    }
    EXPECT_EQ(readBytes(path), kept);
    EXPECT_FALSE(IniFile::Write(dir.file("New.ini"), "Setup", "Snap", "JPG")) << "no new file in the folder";
  }
  // Only Setup.ini remains: no probe, temporary or New.ini file was left in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Setup.ini"});
}

}  // namespace
