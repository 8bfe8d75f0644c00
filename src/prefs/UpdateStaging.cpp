/*
 * Writes new files under hidden random names beside their destinations and swaps them in with
 * POSIX calls. Each replaced file is kept as a hard link so every swap can be undone. Each Entry
 * records its destination, temp name, open file, backup name and whether its rename happened.
 * Commit walks the entries in staging order, undoMoves walks them backwards, and Discard removes
 * only entries not yet moved. state_ goes from Staging to Committed through Commit, then to Done
 * through Rollback, Finish or a failed Commit; those three check state_ first.
 */
#include "prefs/UpdateStaging.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& path) {
  return QFile::encodeName(path);
}

QString systemError(int code) {
  return QString::fromLocal8Bit(std::strerror(code));
}

// A hidden name beside path that does not exist yet: ".<name>.<tag>-<random>".
QString hiddenSibling(const QString& path, const char* tag) {
  const QFileInfo info(path);
  // The random part is a 32-bit value in hex, so a clash is unlikely but possible; both callers
  // retry up to 16 times on EEXIST.
  return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + QLatin1String(tag) +
         QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate(), 16);
}

}  // namespace

// A Commit not yet followed by Finish is undone here before Discard deletes the temp files that
// were never moved.
UpdateStaging::~UpdateStaging() {
  if (state_ == State::Committed) Rollback();
  Discard();
}

QFile* UpdateStaging::Stage(const QString& destination, QString* error) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QString temp = hiddenSibling(destination, "swupdate");
    // O_EXCL with O_NOFOLLOW makes an existing file or link at the temp name fail instead of being
    // opened; EEXIST only draws a new name. Mode 0600 keeps the file private until Commit sets its
    // final mode.
    const int fd =
        ::open(native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      if (error) *error = QStringLiteral("Cannot create %1: %2").arg(destination, systemError(errno));
      return nullptr;
    }
    auto file = std::make_unique<QFile>();
    // The QFile takes over the descriptor through AutoCloseHandle. If it refuses, the descriptor
    // is closed and the empty temp file removed here.
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      ::unlink(native(temp).constData());
      if (error) *error = QStringLiteral("Cannot create %1: %2").arg(destination, file->errorString());
      return nullptr;
    }
    // The returned pointer stays valid while its entry exists, because the vector holds the QFile
    // through unique_ptr and growing the vector does not move it.
    entries_.push_back({destination, temp, std::move(file), {}, false});
    return entries_.back().file.get();
  }
  if (error) *error = QStringLiteral("Cannot create %1: %2").arg(destination, systemError(EEXIST));
  return nullptr;
}

bool UpdateStaging::Commit(QString* error) {
  // Any failure undoes the entries already moved, removes their backups and every temp not moved,
  // and ends in Done, so this object cannot commit again.
  const auto fail = [&](const Entry& entry, const QString& why) {
    if (error) *error = QStringLiteral("Cannot replace %1: %2").arg(entry.destination, why);
    undoMoves();
    Discard();
    state_ = State::Done;
    return false;
  };
  if (state_ != State::Staging) return false;
  for (Entry& entry : entries_) {
    if (!entry.file->flush()) return fail(entry, entry.file->errorString());
    const int fd = entry.file->handle();
    struct stat old {};
    // lstat, not stat, so a destination that is a symlink is refused as not a plain file rather
    // than followed.
    const bool hadOld = ::lstat(native(entry.destination).constData(), &old) == 0;
    if (hadOld && !S_ISREG(old.st_mode)) return fail(entry, QStringLiteral("not a plain file"));
    // The new file takes the old file's permission bits, including setuid, setgid and sticky, or
    // 0644 when it is new. fsync puts its data on disk before the rename makes it visible.
    if (::fchmod(fd, hadOld ? (old.st_mode & 07777) : 0644) != 0 || ::fsync(fd) != 0)
      return fail(entry, systemError(errno));
    entry.file->close();
    if (hadOld) {
      QString backup;
      int code = EEXIST;
      // link fails with EEXIST when the random backup name is taken; any other error ends the loop
      // at once. After 16 clashes code is still EEXIST and Commit fails.
      for (int attempt = 0; attempt < 16 && code == EEXIST; ++attempt) {
        backup = hiddenSibling(entry.destination, "swold");
        code = ::link(native(entry.destination).constData(), native(backup).constData()) == 0 ? 0 : errno;
      }
      if (code != 0) return fail(entry, systemError(code));
      entry.backup = backup;
    }
    // rename replaces the destination in one step; the old contents survive only through the
    // backup link.
    if (::rename(native(entry.temp).constData(), native(entry.destination).constData()) != 0)
      return fail(entry, systemError(errno));
    entry.moved = true;
  }
  state_ = State::Committed;
  return true;
}

void UpdateStaging::undoMoves() {
  // A moved entry with no backup was a new file and is deleted; a moved entry with a backup gets
  // the backup renamed back. An entry with a backup but no rename only loses the backup.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->moved) {
      if (it->backup.isEmpty())
        ::unlink(native(it->destination).constData());
      else
        ::rename(native(it->backup).constData(), native(it->destination).constData());
      it->moved = false;
    } else if (!it->backup.isEmpty()) {
      ::unlink(native(it->backup).constData());
    }
    it->backup.clear();
  }
}

void UpdateStaging::Rollback() {
  if (state_ != State::Committed) return;
  undoMoves();
  state_ = State::Done;
}

void UpdateStaging::Finish() {
  if (state_ != State::Committed) return;
  for (Entry& entry : entries_) {
    if (!entry.backup.isEmpty()) ::unlink(native(entry.backup).constData());
    entry.backup.clear();
  }
  entries_.clear();
  state_ = State::Done;
}

void UpdateStaging::Discard() {
  for (Entry& entry : entries_) {
    // A moved entry's temp name no longer exists, since it was renamed onto the destination, so it
    // is skipped. Only the unmoved entries are erased.
    if (entry.moved) continue;
    if (entry.file) entry.file->close();
    ::unlink(native(entry.temp).constData());
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.moved; }),
                 entries_.end());
}
