/*
 * Gives typed access to the "Setup" section of the settings file by sending every getter and
 * setter through ReadString and WriteString over IniFile. Integers are parsed from that text, and
 * booleans from those integers. Folder keys fall back through folderOrDefault, and bounded keys
 * are checked with inRange. The file path is worked out again on each call from path_, so nothing
 * is held between calls.
 */
#include "app/core/SettingsStore.h"

#include <QFileInfo>

#include "app/core/IniFile.h"
#include "app/core/ProgramPaths.h"

namespace {

// Every key is read and written under this one section name, so values stored under any other
// section are never seen here.
const QString kSection = QStringLiteral("Setup");

// Bounds are inclusive and an out-of-range value is replaced, not clamped: inRange(5, 0, 5, 3)
// gives 5 but inRange(7, 0, 5, 3) gives 3.
qint64 inRange(qint64 value, qint64 low, qint64 high, qint64 def) {
  return value < low || value > high ? def : value;
}

}  // namespace

QString SettingsStore::Path() const {
  return path_.isEmpty() ? ProgramPaths::SetupIniPath() : path_;
}

QString SettingsStore::ReadString(const QString& key, const QString& def) const {
  QString value;
  // value is used only when Read reports success; on any failure def is returned, whatever Read
  // left in value.
  return IniFile::Read(Path(), kSection, key, &value) ? value : def;
}

bool SettingsStore::WriteString(const QString& key, const QString& value) const {
  return IniFile::Write(Path(), kSection, key, value);
}

qint64 SettingsStore::ReadInteger(const QString& key, qint64 def) const {
  QString text;
  if (!IniFile::Read(Path(), kSection, key, &text)) return def;
  bool ok = false;
  // Surrounding blanks are trimmed, so " 12 " gives 12. Base 10 makes text such as "0x10" fail,
  // and Qt also reports failure on overflow; both cases fall back to def.
  const qint64 value = text.trimmed().toLongLong(&ok, 10);
  return ok ? value : def;
}

bool SettingsStore::WriteInteger(const QString& key, qint64 value) const {
  return WriteString(key, QString::number(value));
}

bool SettingsStore::ReadBool(const QString& key, bool def) const {
  // The default goes in as 1 or 0, so a missing or non-numeric key gives def back. Stored "2" or
  // "-1" both read as true.
  return ReadInteger(key, def ? 1 : 0) != 0;
}

bool SettingsStore::WriteBool(const QString& key, bool value) const {
  return WriteInteger(key, value ? 1 : 0);
}

QString SettingsStore::folderOrDefault(const QString& key, const QString& preferred) const {
  const QString stored = ReadString(key, QString());
  // Only the emptiness test trims: a stored "  " counts as unset, while a non-blank value is
  // returned exactly as stored, blanks included.
  if (!stored.trimmed().isEmpty()) return stored;
  // Decided at the moment of reading: the folder may have been made or removed since. An
  // installed copy has no program folder of its own to fall back on: its default folder is
  // made when first used (ProgramPaths::MakeDefaultFolder).
  if (!ProgramPaths::Portable()) return preferred;
  // Portable copy: preferred is used only if it already exists as a folder, otherwise
  // WritableDir(). Nothing is created here.
  return QFileInfo(preferred).isDir() ? preferred : ProgramPaths::WritableDir();
}

QString SettingsStore::Snap() const {
  return ReadString(QStringLiteral("Snap"), QStringLiteral("JPEG"));
}
bool SettingsStore::SetSnap(const QString& format) const {
  return WriteString(QStringLiteral("Snap"), format);
}

QString SettingsStore::SnapDIR() const {
  return folderOrDefault(QStringLiteral("SnapDIR"), ProgramPaths::OutputPictureDir());
}
bool SettingsStore::SetSnapDIR(const QString& dir) const {
  return WriteString(QStringLiteral("SnapDIR"), dir);
}

bool SettingsStore::SnapTips() const {
  return ReadBool(QStringLiteral("SnapTips"), true);
}
bool SettingsStore::SetSnapTips(bool on) const {
  return WriteBool(QStringLiteral("SnapTips"), on);
}

QString SettingsStore::OutputDIR() const {
  return folderOrDefault(QStringLiteral("OutputDIR"), ProgramPaths::OutputVideoDir());
}
bool SettingsStore::SetOutputDIR(const QString& dir) const {
  return WriteString(QStringLiteral("OutputDIR"), dir);
}

QString SettingsStore::SoundFile() const {
  return ReadString(QStringLiteral("SoundFile"), ProgramPaths::CompletionSoundPath());
}
bool SettingsStore::SetSoundFile(const QString& file) const {
  return WriteString(QStringLiteral("SoundFile"), file);
}

bool SettingsStore::Sound() const {
  return ReadBool(QStringLiteral("Sound"), true);
}
bool SettingsStore::SetSound(bool on) const {
  return WriteBool(QStringLiteral("Sound"), on);
}

int SettingsStore::ThreadMode() const {
  // ReadInteger's default handles an absent or non-numeric value, and inRange handles a number
  // outside 0..5: stored "9" gives 3.
  return int(inRange(ReadInteger(QStringLiteral("ThreadMode"), 3), 0, 5, 3));
}
bool SettingsStore::SetThreadMode(int mode) const {
  // Any int is written unchecked; ThreadMode corrects an out-of-range value only when it is read
  // back.
  return WriteInteger(QStringLiteral("ThreadMode"), mode);
}

bool SettingsStore::Updata() const {
  return ReadBool(QStringLiteral("Updata"), true);
}
bool SettingsStore::SetUpdata(bool on) const {
  return WriteBool(QStringLiteral("Updata"), on);
}

int SettingsStore::Autoupdata() const {
  // A stored "-1" or "3" reads as 1.
  return int(inRange(ReadInteger(QStringLiteral("Autoupdata"), 1), 0, 2, 1));
}
bool SettingsStore::SetAutoupdata(int interval) const {
  return WriteInteger(QStringLiteral("Autoupdata"), interval);
}

QString SettingsStore::Date() const {
  return ReadString(QStringLiteral("Date"), QStringLiteral("2010-02-02"));
}
bool SettingsStore::SetDate(const QString& date) const {
  return WriteString(QStringLiteral("Date"), date);
}

qint64 SettingsStore::Date_count() const {
  return ReadInteger(QStringLiteral("Date_count"), 0);
}
bool SettingsStore::SetDate_count(qint64 count) const {
  return WriteInteger(QStringLiteral("Date_count"), count);
}

QString SettingsStore::ScrollTip() const {
  return ReadString(QStringLiteral("ScrollTip"), QStringLiteral("0"));
}
bool SettingsStore::SetScrollTip(const QString& value) const {
  return WriteString(QStringLiteral("ScrollTip"), value);
}

QString SettingsStore::logo() const {
  return ReadString(QStringLiteral("logo"), QString());
}
bool SettingsStore::Setlogo(const QString& file) const {
  return WriteString(QStringLiteral("logo"), file);
}
