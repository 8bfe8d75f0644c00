/*
 * Splits an update manifest into its version line, announcement and file list, and decides what
 * the check does with it. ParseManifest compares versions through ReadVersionNumber first, then
 * looks for the download marker, then reads either a link or address and destination pairs. Any
 * fault in the link or the list makes the whole result Malformed with an empty file list, so a
 * caller never gets part of a list.
 */
#include "prefs/UpdateManifest.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace {

const QString kDownload = QStringLiteral("<download>");
const QString kLink = QStringLiteral("<link>");
const QString kEnd = QStringLiteral("<end>");
constexpr int kSignatureBytes = 64;

bool readNumber(const QLocale& base, const QString& text, double* value) {
  QLocale locale = base;
  // A number with group separators is refused, and a non-finite result fails even when the locale
  // read it.
  locale.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  *value = locale.toDouble(text, &ok);
  return ok && std::isfinite(*value);
}

bool webAddress(const QUrl& url) {
  const QString scheme = url.scheme();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

ManifestOutcome malformed(ManifestOutcome out, const QString& problem) {
  out.Outcome = ManifestOutcome::Kind::Malformed;
  out.Problem = problem;
  out.Files.clear();
  return out;
}

}  // namespace

double ReadVersionNumber(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return 0;
  const QString trimmed = text.trimmed();
  double value = 0;
  // The user's locale is tried first, so with a decimal comma "1,5" reads as 1.5, while "1.5"
  // falls back to the C locale.
  if (readNumber(QLocale(), trimmed, &value) || readNumber(QLocale::c(), trimmed, &value)) return value;
  return 0;
}

ManifestOutcome ParseManifest(const QByteArray& body, const QString& programVersion) {
  ManifestOutcome out;
  const QString text = QString::fromUtf8(body);
  const qsizetype firstEnd = text.indexOf(QLatin1Char('\n'));
  out.Version = firstEnd < 0 ? text : text.left(firstEnd);
  // Written as a negation so that an unreadable manifest version, which reads as 0, never counts
  // as newer.
  if (!(ReadVersionNumber(out.Version) > ReadVersionNumber(programVersion))) {
    out.Outcome = ManifestOutcome::Kind::NotNewer;
    return out;
  }
  const QString rest = firstEnd < 0 ? QString() : text.mid(firstEnd + 1);
  const qsizetype marker = rest.indexOf(kDownload);
  if (marker < 0) {
    out.Outcome = ManifestOutcome::Kind::NoDownload;
    return out;
  }

  // The link runs to the character before the announcement's last one (its line end); the message
  // keeps that last character.
  const QString announcement = rest.left(marker);
  const qsizetype link = announcement.indexOf(kLink);
  if (link >= 0) {
    const qsizetype from = link + kLink.size();
    // For an announcement that ends with the link marker, 10 characters of address and a line
    // feed, the length is 11 − 1 = 10, which drops the line feed; max keeps it at 0 when nothing
    // follows the marker.
    const QString address = announcement.mid(from, std::max<qsizetype>(0, announcement.size() - from - 1));
    out.Message = announcement.left(link) + announcement.back();
    out.Link = QUrl(address.trimmed(), QUrl::StrictMode);
    if (!webAddress(out.Link)) return malformed(out, QStringLiteral("the link is not a web address"));
    out.Outcome = ManifestOutcome::Kind::Link;
    return out;
  }
  out.Message = announcement;

  QString list = rest.mid(marker + kDownload.size());
  const qsizetype markerEnd = list.indexOf(QLatin1Char('\n'));
  // The rest of the marker's own line is skipped; a marker with no line feed after it leaves an
  // empty list, which ends as Malformed.
  list = markerEnd < 0 ? QString() : list.mid(markerEnd + 1);
  const QStringList lines = list.split(QLatin1Char('\n'));
  // The empty piece after a final line feed is the end of the text, not a line.
  const auto present = [&lines](qsizetype k) {
    return k < lines.size() && !(k == lines.size() - 1 && lines[k].isEmpty());
  };
  // Lines are read two at a time until "<end>" takes an address line's place or the lines run out;
  // anything after "<end>" is ignored.
  for (qsizetype i = 0; present(i) && lines[i] != kEnd; i += 2) {
    const QString addressLine = lines[i];
    if (!present(i + 1)) return malformed(out, QStringLiteral("an address without a destination line"));
    const qsizetype blank = addressLine.indexOf(QLatin1Char(' '));
    if (blank < 0) return malformed(out, QStringLiteral("an address without a signature: ") + addressLine);
    ManifestFile file;
    file.Address = QUrl(addressLine.left(blank), QUrl::StrictMode);
    if (!webAddress(file.Address) || file.Address.fileName().isEmpty())
      return malformed(out, QStringLiteral("not a file's web address: ") + addressLine.left(blank));
    const auto decoded = QByteArray::fromBase64Encoding(addressLine.mid(blank + 1).trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kSignatureBytes)
      return malformed(out, QStringLiteral("a signature that is not 64 bytes of Base64: ") + addressLine);
    file.Signature = decoded.decoded;
    file.DestinationLine = lines[i + 1];
    out.Files.push_back(std::move(file));
  }
  if (out.Files.empty()) return malformed(out, QStringLiteral("no files after <download>"));
  out.Outcome = ManifestOutcome::Kind::Files;
  return out;
}
