#include "cli/Manifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSysInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cli {

namespace {
QString Reason() {
  return QString::fromLocal8Bit(std::strerror(errno));
}
}  // namespace

Manifest::~Manifest() {
  if (fd_ >= 0) ::close(fd_);
}

bool Manifest::Open(const QString& path, QString* error) {
  path_ = path;
  // Its folder is made as the output folder is (many runs may do so at once).
  QDir().mkpath(QFileInfo(path).absolutePath());
  fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    if (error) *error = QStringLiteral("cannot open the manifest '%1': %2").arg(path, Reason());
    return false;
  }
  return true;
}

bool Manifest::Append(QJsonObject object, QString* error) {
  if (fd_ < 0) return true;
  object[QStringLiteral("host")] = QSysInfo::machineHostName();
  object[QStringLiteral("pid")] = static_cast<qint64>(::getpid());
  const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // the whole file, however long it grows
  while (::fcntl(fd_, F_SETLKW, &lock) != 0) {
    // A file system without locks still gets O_APPEND's whole lines.
    if (errno != EINTR) break;
  }
  ssize_t written = -1;
  do {
    written = ::write(fd_, line.constData(), static_cast<size_t>(line.size()));
  } while (written < 0 && errno == EINTR);
  const int writeErrno = errno;
  lock.l_type = F_UNLCK;
  ::fcntl(fd_, F_SETLK, &lock);
  if (written == line.size()) return true;
  if (error) {
    errno = writeErrno;
    *error = written < 0
                 ? QStringLiteral("cannot write to the manifest '%1': %2").arg(path_, Reason())
                 : QStringLiteral("the manifest '%1' took only part of a line (disk full?)").arg(path_);
  }
  return false;
}

}  // namespace cli
