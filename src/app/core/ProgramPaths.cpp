/*
 * Works out the program's folders from an override root, the executable's folder and the XDG
 * locations. Read-only resources come from <prefix>/share/stampwise when the layout looks
 * installed, and otherwise from the executable's folder. Writable data and Setup.ini sit beside
 * the executable when it is portable, and otherwise under the XDG data and config folders. An
 * override root replaces all of these and makes the program count as portable. Both overrides are
 * function-local statics behind one mutex, and every call resolves the paths again.
 */
#include "app/core/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

#include <unistd.h>

namespace ProgramPaths {
namespace {

const char kAppFolder[] = "Stampwise";
const char kShareFolder[] = "share/stampwise";

std::mutex& overrideMutex() {
  static std::mutex m;
  return m;
}
QString& overrideRoot() {  // guarded by overrideMutex()
  static QString root;
  return root;
}

QString& overrideExeDir() {  // guarded by overrideMutex()
  static QString dir;
  return dir;
}

QString currentOverride() {
  std::lock_guard lock(overrideMutex());
  return overrideRoot();
}

QString clean(const QString& path) {
  return QDir::cleanPath(QDir(path).absolutePath());
}

// The sources are tried in order: the executable-folder override, the application's own folder,
// the target of /proc/self/exe, and last the current folder.
QString executableDir() {
  {
    std::lock_guard lock(overrideMutex());
    if (!overrideExeDir().isEmpty()) return overrideExeDir();
  }
  if (QCoreApplication::instance()) return clean(QCoreApplication::applicationDirPath());
  // No application object (early start, some tools): ask the kernel.
  const QFileInfo exe(QStringLiteral("/proc/self/exe"));
  if (exe.exists()) return clean(QFileInfo(exe.symLinkTarget()).absolutePath());
  return clean(QDir::currentPath());
}

// Installed: the executable sits in <prefix>/bin without its own Data/ and the shared resources
// exist under <prefix>/share/stampwise.
QString installedShareDir(const QString& exeDir) {
  // Its own Data folder marks a copy as not installed even when a share folder exists. For exeDir
  // /usr/bin, the share folder checked is /usr/share/stampwise.
  if (QFileInfo(exeDir + QStringLiteral("/Data")).isDir()) return {};
  const QString share = clean(exeDir + QStringLiteral("/../") + QLatin1String(kShareFolder));
  return QFileInfo(share).isDir() ? share : QString();
}

// Portable means not installed and with the executable's folder writable by this process, checked
// again on every call.
bool portable(const QString& exeDir) {
  if (!installedShareDir(exeDir).isEmpty()) return false;
  const QByteArray native = QFile::encodeName(exeDir);
  return ::access(native.constData(), W_OK) == 0;
}

// When no XDG location is known, the home folder is used in its place.
QString xdgFolder(QStandardPaths::StandardLocation location) {
  QString base = QStandardPaths::writableLocation(location);
  if (base.isEmpty()) base = QDir::homePath();
  return clean(base + QLatin1Char('/') + QLatin1String(kAppFolder));
}

}  // namespace

bool Portable() {
  return !currentOverride().isEmpty() || portable(executableDir());
}

QString ProgramDir() {
  const QString root = currentOverride();
  return root.isEmpty() ? executableDir() : root;
}

QString ResourceDir() {
  if (!currentOverride().isEmpty()) return ProgramDir();
  const QString exeDir = executableDir();
  const QString share = installedShareDir(exeDir);
  return share.isEmpty() ? exeDir : share;
}

QString DataDir() {
  return ResourceDir() + QStringLiteral("/Data");
}

QString ExampleDir() {
  return ResourceDir() + QStringLiteral("/Example");
}

QString CompletionSoundPath() {
  return ResourceDir() + QStringLiteral("/Complete.wav");
}

QString ManualDir() {
  return ResourceDir() + QStringLiteral("/Manual");
}

QString WritableDir() {
  const QString root = currentOverride();
  if (!root.isEmpty()) return root;
  const QString exeDir = executableDir();
  return portable(exeDir) ? exeDir : xdgFolder(QStandardPaths::GenericDataLocation);
}

// Settings use the config location and output uses the data location, so an installed copy may
// keep them in different folders.
QString SetupIniPath() {
  const QString root = currentOverride();
  if (!root.isEmpty()) return root + QStringLiteral("/Setup.ini");
  const QString exeDir = executableDir();
  const QString dir = portable(exeDir) ? exeDir : xdgFolder(QStandardPaths::GenericConfigLocation);
  return dir + QStringLiteral("/Setup.ini");
}

QString OutputVideoDir() {
  return WritableDir() + QStringLiteral("/OutputVideo");
}

QString OutputPictureDir() {
  return WritableDir() + QStringLiteral("/OutputPicture");
}

QString UserExampleDir() {
  return WritableDir() + QStringLiteral("/Example/User");
}

bool MakeDefaultFolder(const QString& folder) {
  const QFileInfo info(folder);
  if (info.isDir()) return true;
  if (folder.isEmpty() || info.exists()) return false;
  const QString wanted = clean(folder);
  // Only the two default output folders are ever created. The path is made absolute and clean
  // before the comparison, and any other missing folder is refused.
  if (wanted != OutputVideoDir() && wanted != OutputPictureDir()) return false;
  return QDir().mkpath(wanted);
}

// An empty root clears the override, so every path returns to the executable-based rules.
void SetOverrideRoot(const QString& root) {
  const QString cleaned = root.isEmpty() ? QString() : clean(root);
  std::lock_guard lock(overrideMutex());
  overrideRoot() = cleaned;
}

void SetOverrideExecutableDir(const QString& dir) {
  const QString cleaned = dir.isEmpty() ? QString() : clean(dir);
  std::lock_guard lock(overrideMutex());
  overrideExeDir() = cleaned;
}

}  // namespace ProgramPaths
