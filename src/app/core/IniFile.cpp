#include "app/core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringList>

#include <mutex>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace IniFile {
namespace {

enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Latin1 };

struct Document {
  Encoding encoding = Encoding::Utf8;
  QString eol = QStringLiteral("\n");  // for lines we add: the first line end of the file
  QStringList lines;
  QStringList ends;  // each line's own end, kept on rewrite; the last may be empty
};

std::mutex& writeMutex() {
  static std::mutex m;
  return m;
}

QString decode(const QByteArray& bytes, Encoding* encoding) {
  auto startsWith = [&](std::initializer_list<unsigned char> mark) {
    if (bytes.size() < qsizetype(mark.size())) return false;
    qsizetype i = 0;
    for (unsigned char c : mark)
      if (static_cast<unsigned char>(bytes[i++]) != c) return false;
    return true;
  };
  if (startsWith({0xEF, 0xBB, 0xBF})) {
    *encoding = Encoding::Utf8Bom;
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return d(bytes.mid(3));
  }
  if (startsWith({0xFF, 0xFE})) {
    *encoding = Encoding::Utf16Le;
    QStringDecoder d(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    return d(bytes.mid(2));
  }
  if (startsWith({0xFE, 0xFF})) {
    *encoding = Encoding::Utf16Be;
    QStringDecoder d(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
    return d(bytes.mid(2));
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  if (!utf8.hasError()) {
    *encoding = Encoding::Utf8;
    return text;
  }
  *encoding = Encoding::Latin1;
  return QString::fromLatin1(bytes);
}

QByteArray encode(const QString& text, Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8:
      return text.toUtf8();
    case Encoding::Utf8Bom:
      return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16Le: {
      QStringEncoder e(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless);
      return QByteArray("\xFF\xFE") + QByteArray(e(text));
    }
    case Encoding::Utf16Be: {
      QStringEncoder e(QStringEncoder::Utf16BE, QStringEncoder::Flag::Stateless);
      return QByteArray("\xFE\xFF") + QByteArray(e(text));
    }
    case Encoding::Latin1:
      break;
  }
  for (QChar c : text)
    if (c.unicode() > 0xFF) return text.toUtf8();
  return text.toLatin1();
}

// Splits on CR LF, CR and LF; remembers the first line end seen so a rewrite keeps it.
Document parse(const QString& text, Encoding encoding) {
  Document doc;
  doc.encoding = encoding;
  bool eolSeen = false;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    doc.lines.append(text.mid(start, i - start));
    qsizetype len = 1;
    if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) len = 2;
    doc.ends.append(text.mid(i, len));
    if (!eolSeen) {
      doc.eol = text.mid(i, len);
      eolSeen = true;
    }
    i += len - 1;
    start = i + 1;
  }
  if (start < n) {
    doc.lines.append(text.mid(start));
    doc.ends.append(QString());
  }
  return doc;
}

// Reads the whole file; false for anything that is not a readable regular file of at most
// kMaxFileBytes. The bytes read go to *raw when asked.
bool load(const QString& path, Document* doc, QByteArray* raw = nullptr) {
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile() || info.size() > kMaxFileBytes) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // What the file held a moment ago and one byte more: a file that has grown since is read on up to
  // just past the cap. (Reading the cap's worth at once would take a megabyte for every key.)
  QByteArray bytes = file.read(info.size() + 1);
  if (bytes.size() > info.size()) bytes += file.read(kMaxFileBytes + 1 - bytes.size());
  if (file.error() != QFileDevice::NoError || bytes.size() > kMaxFileBytes) return false;
  Encoding encoding = Encoding::Utf8;
  const QString text = decode(bytes, &encoding);
  *doc = parse(text, encoding);
  if (raw) *raw = bytes;
  return true;
}

bool writeAllAt0(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Rewrites the file's bytes in place, for a writable file in a folder that takes no new file (the
// replacement by rename needs one beside it). The file first grows to the new size, so that a full
// disk fails before an old byte is touched; when a write fails, the old bytes are put back. The
// file keeps its inode, mode and owner.
bool rewriteInPlace(const QString& path, const QByteArray& bytes, const QByteArray& old) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == old.size();
  if (ok && bytes.size() > st.st_size) ok = ::posix_fallocate(fd, st.st_size, bytes.size() - st.st_size) == 0;
  if (ok) {
    ok = writeAllAt0(fd, bytes) && ::ftruncate(fd, bytes.size()) == 0 && ::fsync(fd) == 0;
    if (!ok && writeAllAt0(fd, old)) {
      (void)!::ftruncate(fd, old.size());
      ::fsync(fd);
    }
  }
  ::close(fd);
  return ok;
}

bool sectionHeader(const QString& trimmed, QString* name) {
  if (!trimmed.startsWith(QLatin1Char('['))) return false;
  qsizetype close = trimmed.indexOf(QLatin1Char(']'));
  if (close < 0) close = trimmed.size();
  *name = trimmed.mid(1, close - 1).trimmed();
  return true;
}

bool isComment(const QString& trimmed) {
  return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

// Key part of a "key=value" line, or a null string when the line holds no key.
QString lineKey(const QString& trimmed) {
  if (trimmed.isEmpty() || isComment(trimmed)) return {};
  const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
  if (eq < 0) return {};
  return trimmed.left(eq).trimmed();
}

struct Location {
  qsizetype header = -1;   // line of the first matching section header
  qsizetype end = -1;      // one past the section's last line
  qsizetype keyLine = -1;  // line of the first matching key inside it
};

Location locate(const Document& doc, const QString& section, const QString& key) {
  Location loc;
  for (qsizetype i = 0; i < doc.lines.size(); ++i) {
    const QString trimmed = doc.lines[i].trimmed();
    QString name;
    if (sectionHeader(trimmed, &name)) {
      if (loc.header >= 0) {
        loc.end = i;
        return loc;
      }
      if (name.compare(section, Qt::CaseInsensitive) == 0) loc.header = i;
      continue;
    }
    if (loc.header < 0 || loc.keyLine >= 0) continue;
    const QString k = lineKey(trimmed);
    if (!k.isNull() && k.compare(key, Qt::CaseInsensitive) == 0) loc.keyLine = i;
  }
  if (loc.header >= 0) loc.end = doc.lines.size();
  return loc;
}

QString unquote(QString value) {
  value = value.trimmed();
  if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
    value = value.mid(1, value.size() - 2);
  return value;
}

// A value that would lose blanks or quotes to the reader's trimming is quoted.
QString quoteIfNeeded(QString value) {
  value.replace(QLatin1String("\r\n"), QLatin1String(" "));
  value.replace(QLatin1Char('\r'), QLatin1Char(' '));
  value.replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (value.isEmpty()) return value;
  const bool edgeBlank = value.front().isSpace() || value.back().isSpace();
  const bool quoted =
      value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
  if (edgeBlank || quoted) return QLatin1Char('"') + value + QLatin1Char('"');
  return value;
}

}  // namespace

bool Read(const QString& path, const QString& section, const QString& key, QString* value) {
  Document doc;
  if (!load(path, &doc)) return false;
  const Location loc = locate(doc, section, key);
  if (loc.keyLine < 0) return false;
  const QString& line = doc.lines[loc.keyLine];
  *value = unquote(line.mid(line.indexOf(QLatin1Char('=')) + 1));
  return true;
}

bool Write(const QString& path, const QString& section, const QString& key, const QString& value) {
  std::lock_guard lock(writeMutex());
  const QFileInfo info(path);
  if (info.exists() && !info.isFile()) return false;

  Document doc;
  QByteArray old;
  if (info.exists() && !load(path, &doc, &old)) return false;  // never replace what we cannot read

  const QString keyName = key.trimmed();
  const QString line = keyName + QLatin1Char('=') + quoteIfNeeded(value);
  const Location loc = locate(doc, section, keyName);
  if (!doc.ends.isEmpty() && doc.ends.back().isEmpty()) doc.ends.back() = doc.eol;
  if (loc.keyLine >= 0) {
    doc.lines[loc.keyLine] = line;
  } else if (loc.header >= 0) {
    qsizetype insertAt = loc.header + 1;
    for (qsizetype i = loc.header + 1; i < loc.end; ++i)
      if (!doc.lines[i].trimmed().isEmpty()) insertAt = i + 1;
    doc.lines.insert(insertAt, line);
    doc.ends.insert(insertAt, doc.eol);
  } else {
    if (!doc.lines.isEmpty() && !doc.lines.back().trimmed().isEmpty()) {
      doc.lines.append(QString());
      doc.ends.append(doc.eol);
    }
    doc.lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
    doc.ends.append(doc.eol);
    doc.lines.append(line);
    doc.ends.append(doc.eol);
  }

  QString text;
  for (qsizetype i = 0; i < doc.lines.size(); ++i) text += doc.lines[i] + doc.ends[i];

  const QString dir = info.absolutePath();
  if (!QDir().mkpath(dir)) return false;
  const QByteArray bytes = encode(text, doc.encoding);
  struct stat before {};
  const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    // No new file can be made beside it (a read-only folder): a writable file is rewritten in place.
    return existed && rewriteInPlace(path, bytes, old);
  }
  if (existed) {
    // The new file takes the old one's mode, and its owner where the process may give it.
    if (::fchmod(file.handle(), before.st_mode & 07777) != 0) {
      file.cancelWriting();
      return false;
    }
    if (before.st_uid != ::geteuid() || before.st_gid != ::getegid())
      (void)!::fchown(file.handle(), before.st_uid, before.st_gid);
  }
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace IniFile
