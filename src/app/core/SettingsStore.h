#pragma once

#include <QString>

// The settings file Setup.ini, section "Setup". Nothing is cached: every call opens the file,
// reads or writes its keys and closes it again, so a value written by one window is what the
// next reader sees. A value that is missing or cannot be read (no file, a folder in its place,
// garbage, a number that is not one, an integer out of its range) yields the key's default.
// Booleans are stored as 1 and 0. Setters return false when the file could not be written; the
// other keys of the file are never lost (the file is replaced by rename).
//
// Thread-safe; cheap to construct. The default store uses ProgramPaths::SetupIniPath() as it is
// at the moment of each call.
class SettingsStore {
 public:
  SettingsStore() = default;
  explicit SettingsStore(const QString& iniPath) : path_(iniPath) {}

  QString Path() const;

  // Generic access to any key of the section.
  QString ReadString(const QString& key, const QString& def) const;
  bool WriteString(const QString& key, const QString& value) const;
  // Decimal integer (blanks around it allowed); def when absent or not a number.
  qint64 ReadInteger(const QString& key, qint64 def) const;
  bool WriteInteger(const QString& key, qint64 value) const;
  // Any integer other than 0 reads as true; def when absent or not a number.
  bool ReadBool(const QString& key, bool def) const;
  bool WriteBool(const QString& key, bool value) const;

  // Snapshot format: "JPEG" (the default) or "BMP"; any other text means BMP.
  QString Snap() const;
  bool SetSnap(const QString& format) const;
  bool SnapIsJpeg() const { return Snap() == QLatin1String("JPEG"); }

  // Snapshot folder; default ProgramPaths::OutputPictureDir() when that folder exists, else
  // ProgramPaths::WritableDir(). An installed copy always defaults to OutputPictureDir(), made
  // on first use. An empty stored value also gives the default.
  QString SnapDIR() const;
  bool SetSnapDIR(const QString& dir) const;

  bool SnapTips() const;  // default true
  bool SetSnapTips(bool on) const;

  // Output folder; default ProgramPaths::OutputVideoDir() when that folder exists, else
  // ProgramPaths::WritableDir(). An installed copy always defaults to OutputVideoDir(), made on
  // first use. An empty stored value also gives the default.
  QString OutputDIR() const;
  bool SetOutputDIR(const QString& dir) const;

  // Completion sound; default ProgramPaths::CompletionSoundPath().
  QString SoundFile() const;
  bool SetSoundFile(const QString& file) const;

  bool Sound() const;  // default true
  bool SetSound(bool on) const;

  // Worker priority 0 "Idle" .. 5 "Highest"; default 3, also for values outside 0..5.
  int ThreadMode() const;
  bool SetThreadMode(int mode) const;

  bool Updata() const;  // default true
  bool SetUpdata(bool on) const;

  // Update check interval 0 day, 1 week, 2 month; default 1, also for values outside 0..2.
  int Autoupdata() const;
  bool SetAutoupdata(int interval) const;

  // Date of the last update check as "YYYY-MM-DD" text, returned as stored; default "2010-02-02".
  QString Date() const;
  bool SetDate(const QString& date) const;

  qint64 Date_count() const;  // default 0
  bool SetDate_count(qint64 count) const;

  // "0" or "1" text, returned as stored; default "0".
  QString ScrollTip() const;
  bool SetScrollTip(const QString& value) const;

  // Last watermark picture of the image editor; default empty.
  QString logo() const;
  bool Setlogo(const QString& file) const;

 private:
  QString folderOrDefault(const QString& key, const QString& preferred) const;

  QString path_;  // empty: ProgramPaths::SetupIniPath() at each call
};
