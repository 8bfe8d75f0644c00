#pragma once

// Shared pieces of the update tests: a program folder of our own (Setup.ini, an updater script,
// a snapshot to prove it is left as it was), a signed release served by UpdateTestServer, and a
// view that records what the user would see and answers questions from a script.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <ostream>
#include <vector>

#include "prefs/UpdateController.h"
#include "prefs/UpdateSignature.h"
#include "prefs/UpdateTestServer.h"
#include "prefs/UpdateView.h"
#include "support/TestSupport.h"

// Readable failure messages for Qt's strings and the snapshots.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QStringList& list, std::ostream* out);
void PrintTo(const QMap<QString, QString>& map, std::ostream* out);

// A QCoreApplication for the test process when there is none yet.
void EnsureCoreApp();

// The key pair of this test process (made once, never the project's own).
const UpdateSignature::KeyPair& TestKey();

// Every entry below dir (hidden ones too, links not followed): path -> kind, mode and content hash.
QMap<QString, QString> Snapshot(const QString& dir);

QByteArray ReadAll(const QString& path);
bool WriteFile(const QString& path, const QByteArray& bytes);

// A program folder: ProgramPaths points at it for the life of the object.
class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  QString Path() const { return dir_.path(); }
  QString File(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }
  // An updater script that records its working folder and arguments (one a line) outside the
  // program folder; interpreter: its #! line (a missing one makes the start fail).
  void InstallUpdater(const QString& name = QStringLiteral("updater.sh"),
                      const QString& interpreter = QStringLiteral("/bin/sh"));
  QString UpdaterRecord() const { return records_.file(QStringLiteral("updater-ran.txt")); }
  // A folder beside the program folder that an update must never touch.
  QString Outside() const { return outside_.path(); }

 private:
  TestDir dir_;
  TestDir outside_;
  TestDir records_;
};

struct ReleaseFile {
  QString Relative;         // where it lands: "Data/film.dat"
  QByteArray Bytes;         // what the server sends
  QString UrlPath;          // "/files/Data/film.dat"
  QString DestinationLine;  // "Folder: \Data"
  QByteArray Signature;     // over the statement of Bytes at Relative
};

// A signed release: files, the manifest and the routes that serve them.
class Release {
 public:
  explicit Release(QString version = QStringLiteral("2.5"));
  QString Version;
  QString Announcement = QStringLiteral("Version 2.5 is here.\nFaster and safer.\n");
  std::vector<ReleaseFile> Files;

  // Adds a file signed with TestKey() at its place.
  ReleaseFile& Add(const QString& relative, const QByteArray& bytes);
  QByteArray Manifest(const UpdateTestServer& server) const;
  // The manifest at /up.txt and every file at its UrlPath.
  void ServeAll(UpdateTestServer& server) const;
};

// Records the user's view of a check; questions are answered from Answers (OK when empty).
class RecordingView : public UpdateView {
 public:
  UpdateController* Controller = nullptr;
  std::deque<bool> Answers;
  bool AutoStart = true;  // the update window's timer starts the download
  std::function<void()> OnWindow;
  std::function<void(qint64)> OnGauge;
  std::function<void()> OnAsk;  // runs inside a question, before it is answered

  QStringList Tips, Asks, Opened, Counters;
  std::vector<int> Windows;
  int Closes = 0;
  qint64 LastGaugeValue = 0;
  QString LastGaugeText;
  bool Waiting = false;

  void ShowTips(const QString& text) override { Tips << text; }
  bool AskTips(const QString& text) override;
  void OpenUrl(const QUrl& url) override { Opened << url.toString(); }
  void SetWaiting(bool waiting) override { Waiting = waiting; }
  void ShowUpdateWindow(int fileCount) override;
  void SetCounter(const QString& text) override { Counters << text; }
  void SetGauge(qint64 value, qint64 maximum, const QString& text) override;
  void CloseUpdateWindow() override { ++Closes; }
};

// The options the tests give the controller: direct connection, short timeouts, a fixed day.
UpdateOptions TestOptions(int timeoutMs = 3000);
