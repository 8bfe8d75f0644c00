/*
 * Creates an output file by exclusive open, either at a free name or at a hidden random temporary
 * beside the final name. FFmpeg writes it through a custom AVIOContext whose callbacks write and
 * seek on the raw descriptor. Create records the new file's device and inode. Commit flushes and
 * closes, and for replace renames the temporary over the name. Discard, run by the destructor for
 * anything not committed, unlinks the created path only while it is still that inode.
 */
#include "media/OutputFile.h"

#include "media/AvHandles.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace media {

namespace {

// The size the FFmpeg file protocol writes in, so the system sees the same writes.
constexpr int kIoBufferSize = 32768;
// Bounds the temporary names tried for replace (each is random; a clash is already unlikely).
constexpr int kTemporaryAttempts = 64;

QString Reason(int err) {
  return QString::fromStdString(av::ErrorText(AVERROR(err)));
}

// O_EXCL with O_CREAT fails on any existing entry, a dangling link included; O_NOFOLLOW is the
// belt to those braces.
int CreateNew(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  int fd;
  do {
    // The open is retried when a signal interrupts it; any other failure leaves errno for the
    // caller to inspect.
    fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool SameFile(const QString& path, dev_t device, ino_t inode) {
  struct stat st {};
  // lstat is used so that a link placed at the path is compared itself, not its target.
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::Create(const QString& name, bool replace, const NameRule& nameRule,
                                               QString* error) {
  std::unique_ptr<OutputFile> f(new OutputFile);
  f->replace_ = replace;
  f->name_ = name;
  int fd = -1;
  if (replace) {
    const QFileInfo info(name);
    for (int attempt = 0; fd < 0; ++attempt) {
      // For /out/a.mp4 this gives /out/.a.mp4.<16 hex digits>.part, which is hidden and in the
      // same folder, so the later rename stays within one file system.
      const QString temporary =
          info.path() + QStringLiteral("/.") + info.fileName() +
          QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
      fd = CreateNew(temporary);
      if (fd >= 0) {
        f->path_ = temporary;
      } else if (errno != EEXIST || attempt + 1 >= kTemporaryAttempts) {
        *error = QStringLiteral("Cannot create output file \"%1\": %2").arg(name, Reason(errno));
        return nullptr;
      }
    }
  } else {
    QString candidate = name;
    int64_t n = 0;
    while ((fd = CreateNew(candidate)) < 0) {
      if (errno != EEXIST) {
        *error = QStringLiteral("Cannot create output file \"%1\": %2").arg(candidate, Reason(errno));
        return nullptr;
      }
      if (!nameRule) {
        *error = QStringLiteral("Cannot create output file \"%1\": %2").arg(candidate, Reason(EEXIST));
        return nullptr;
      }
      // Rule names equal to the requested name are skipped; an empty name from the rule ends the
      // search with failure.
      do {
        candidate = nameRule(n++);
      } while (candidate == name);
      if (candidate.isEmpty()) {
        *error =
            QStringLiteral("Cannot create output file \"%1\": every name of its kind is taken").arg(name);
        return nullptr;
      }
    }
    // Without replace, the created file is the final one, so name_ reports the name actually
    // taken.
    f->name_ = f->path_ = candidate;
  }
  f->fd_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    f->device_ = st.st_dev;
    f->inode_ = st.st_ino;
  }
  if (!f->openIo(error)) return nullptr;  // the destructor removes the new file
  return f;
}

OutputFile::~OutputFile() {
  if (!committed_) Discard();
}

bool OutputFile::openIo(QString* error) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  // Write flag 1 with this object as opaque lets WritePacket and Seek reach the descriptor; the
  // buffer comes from av_malloc because closeIo frees it with av_freep.
  if (buffer) io_ = avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &WritePacket, &Seek);
  if (!io_) {
    av_free(buffer);
    *error = QStringLiteral("Cannot create output file \"%1\": %2").arg(name_, Reason(ENOMEM));
    return false;
  }
  return true;
}

void OutputFile::closeIo() {
  if (!io_) return;
  av_freep(&io_->buffer);
  avio_context_free(&io_);
}

int OutputFile::WritePacket(void* opaque, uint8_t* buf, int size) {
  auto* f = static_cast<OutputFile*>(opaque);
  int done = 0;
  while (done < size) {
    // write may write only part of the data, so the loop resumes where it stopped until all size
    // bytes are out.
    const ssize_t n = ::write(f->fd_, buf + done, static_cast<size_t>(size - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return AVERROR(errno);
    }
    done += static_cast<int>(n);
  }
  return size;
}

int64_t OutputFile::Seek(void* opaque, int64_t offset, int whence) {
  auto* f = static_cast<OutputFile*>(opaque);
  // AVSEEK_SIZE asks for the file length instead of a move.
  if (whence & AVSEEK_SIZE) {
    struct stat st {};
    return ::fstat(f->fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is only a hint, so it is masked off before whence reaches lseek.
  const off_t pos = ::lseek(f->fd_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return pos < 0 ? AVERROR(errno) : static_cast<int64_t>(pos);
}

bool OutputFile::Commit(QString* error) {
  // A repeated Commit returns true; a Commit after Discard, with fd_ closed, returns false and
  // leaves *error untouched.
  if (committed_ || fd_ < 0) return committed_;
  QString why;
  if (io_) {
    // The flush pushes out buffered bytes; a write failure here or earlier stays in io_->error.
    avio_flush(io_);
    if (io_->error < 0) why = QString::fromStdString(av::ErrorText(io_->error));
  }
  closeIo();
  // A full disk or a failing network file system may report the lost write only here.
  if (::close(fd_) != 0 && why.isEmpty()) why = Reason(errno);
  fd_ = -1;
  if (why.isEmpty() && replace_ &&
      ::rename(QFile::encodeName(path_).constData(), QFile::encodeName(name_).constData()) != 0)
    why = Reason(errno);
  if (!why.isEmpty()) {
    *error = QStringLiteral("Cannot finish output file \"%1\": %2").arg(name_, why);
    Discard();
    return false;
  }
  committed_ = true;
  return true;
}

void OutputFile::Discard() {
  closeIo();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Once committed, the path is kept even if Discard is called explicitly.
  if (!path_.isEmpty() && !committed_ && SameFile(path_, device_, inode_))
    ::unlink(QFile::encodeName(path_).constData());
  path_.clear();
}

}  // namespace media
