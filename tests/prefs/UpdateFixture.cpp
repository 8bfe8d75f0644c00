/*
 * Helpers for the update tests: printers for failure messages, a QCoreApplication and signing key
 * made once per process, folder snapshots, a temporary program folder with a recording updater
 * script, a signed release, and a view that logs what it is shown. A Release first collects files
 * signed with TestKey(). Manifest then needs the live server, because every file URL carries its
 * port, and ServeAll registers the manifest and the file routes on that server. ProgramFolder
 * redirects ProgramPaths only while it exists, so code that resolves program paths must run inside
 * its lifetime.
 */
#include "prefs/UpdateFixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "app/core/ProgramPaths.h"
#include "prefs/UpdateSettings.h"

void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '{';
  for (const QString& text : list) *out << " \"" << text.toStdString() << '"';
  *out << " }";
}

void PrintTo(const QMap<QString, QString>& map, std::ostream* out) {
  for (auto it = map.begin(); it != map.end(); ++it)
    *out << "\n  " << it.key().toStdString() << ": " << it.value().toStdString();
}

void EnsureCoreApp() {
  // QCoreApplication keeps references to argc and argv, so they are static and outlive the
  // application, which is never deleted.
  static int argc = 1;
  static char name[] = "stampwise-tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

const UpdateSignature::KeyPair& TestKey() {
  // The pair is made on the first call and reused, so every signature made in the process checks
  // against one public key.
  static const UpdateSignature::KeyPair pair = *UpdateSignature::GenerateKeyPair();
  return pair;
}

QMap<QString, QString> Snapshot(const QString& dir) {
  QMap<QString, QString> entries;
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    // Strips dir and its separator: dir "/tmp/x" with path "/tmp/x/Data/a" gives "Data/a"; this
    // assumes dir has no trailing slash.
    const QString key = path.mid(dir.size() + 1);
    // The mode is stored in hex so that a permission change also shows as a difference between
    // snapshots.
    const QString mode = QString::number(int(info.permissions()), 16);
    // Links are tested before folders, so a link to a folder records its target and is not
    // reported as a folder.
    if (info.isSymLink())
      entries[key] = QStringLiteral("link ") + info.symLinkTarget();
    else if (info.isDir())
      entries[key] = QStringLiteral("dir ") + mode;
    else
      entries[key] =
          QStringLiteral("file ") + mode + QLatin1Char(' ') +
          QString::fromLatin1(QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha1).toHex());
  }
  return entries;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as an empty array, the same as an empty file.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // Returns true only if the file opened and every byte was written.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

ProgramFolder::ProgramFolder() {
  ProgramPaths::SetOverrideRoot(dir_.path());
}

ProgramFolder::~ProgramFolder() {
  ProgramPaths::SetOverrideRoot(QString());
}

void ProgramFolder::InstallUpdater(const QString& name, const QString& interpreter) {
  // The script writes its working folder and then each argument on its own line into a .tmp file,
  // and mv renames that file last. A test waiting for the record therefore never reads a
  // half-written file; arguments "a" and "b c" give three lines: the folder, "a" and "b c".
  const QString script = QStringLiteral("#!") + interpreter + QStringLiteral("\npwd > '") + UpdaterRecord() +
                         QStringLiteral(".tmp'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '") +
                         UpdaterRecord() + QStringLiteral(".tmp'; done\nmv '") + UpdaterRecord() +
                         QStringLiteral(".tmp' '") + UpdaterRecord() + QStringLiteral("'\n");
  WriteFile(File(name), script.toUtf8());
  // Owner rwx, group and others r-x, so the script can be started directly.
  QFile::setPermissions(File(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
  UpdateSettings().SetUpdater(name);
}

Release::Release(QString version) : Version(std::move(version)) {}

ReleaseFile& Release::Add(const QString& relative, const QByteArray& bytes) {
  ReleaseFile file;
  file.Relative = relative;
  file.Bytes = bytes;
  file.UrlPath = QStringLiteral("/files/") + relative;
  const QString folder = QFileInfo(relative).path();
  // "Data/film.dat" gives "Folder: \Data"; "A/B/x" gives "Folder: \A\B"; a top-level "film.dat"
  // has folder "." and gives a bare "Folder: ".
  file.DestinationLine =
      QStringLiteral("Folder: ") +
      (folder == QLatin1String(".") ? QString() : QLatin1Char('\\') + QString(folder).replace('/', '\\'));
  const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
  // The signature covers the version, the relative path and the SHA-256 of the bytes, so changing
  // any one of them breaks it.
  file.Signature =
      UpdateSignature::Sign(TestKey().PrivatePem, UpdateSignature::Statement(Version, relative, sha));
  Files.push_back(file);
  // The reference points into Files, so a later Add may reallocate the vector and invalidate it.
  return Files.back();
}

QByteArray Release::Manifest(const UpdateTestServer& server) const {
  // The announcement is expected to end with a newline so that "<download>" starts its own line;
  // each file then takes two lines: URL plus base64 signature, then its folder line.
  QByteArray text = Version.toUtf8() + '\n' + Announcement.toUtf8() + "<download>\n";
  for (const ReleaseFile& file : Files)
    text += server.Url(file.UrlPath).toString(QUrl::FullyEncoded).toUtf8() + ' ' + file.Signature.toBase64() +
            '\n' + file.DestinationLine.toUtf8() + '\n';
  return text + "<end>\n";
}

void Release::ServeAll(UpdateTestServer& server) const {
  server.Serve(QStringLiteral("/up.txt"), Manifest(server));
  for (const ReleaseFile& file : Files) server.Serve(file.UrlPath, file.Bytes);
}

bool RecordingView::AskTips(const QString& text) {
  Asks << text;
  if (OnAsk) OnAsk();
  // An empty queue answers every question with OK.
  if (Answers.empty()) return true;
  const bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

void RecordingView::ShowUpdateWindow(int fileCount) {
  Windows.push_back(fileCount);
  if (OnWindow) OnWindow();
  // Posting with a zero timer runs StartDownload after ShowUpdateWindow has returned, not inside
  // it, and the call is dropped if the controller is destroyed first.
  if (AutoStart && Controller) QTimer::singleShot(0, Controller, [c = Controller] { c->StartDownload(); });
}

void RecordingView::SetGauge(qint64 value, qint64, const QString& text) {
  LastGaugeValue = value;
  LastGaugeText = text;
  if (OnGauge) OnGauge(value);
}

UpdateOptions TestOptions(int timeoutMs) {
  UpdateOptions options;
  options.ProgramVersion = QStringLiteral("2.0");
  options.ProgramFileName = QStringLiteral("stampwise");
  options.TimeoutMs = timeoutMs;
  options.SystemProxy = false;
  options.Today = [] { return QDate(2024, 3, 9); };
  return options;
}
