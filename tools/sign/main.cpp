// stampwise-sign: signs a release for the update check.
//
//   stampwise-sign keygen PRIVATE.pem
//       A new Ed25519 key pair: the private key goes to PRIVATE.pem (mode 0600, never overwritten),
//       the public key (the UpdateKey setting, Base64) is printed. Keep PRIVATE.pem off the
//       repository and off the build machines.
//   stampwise-sign public PRIVATE.pem
//       Prints the public key of a private key.
//   stampwise-sign manifest --key PRIVATE.pem --version 1.2 --root DIR --base-url URL
//                           [--notes FILE | --message TEXT] [--link URL] [--out up.txt] FILE...
//       Writes the manifest: the version, the announcement, and for each FILE (inside DIR, laid out
//       as in the program folder) its address (URL + its path below DIR), its signature and its
//       destination line. With --link the announcement sends users to that page and no files are
//       listed.
//   stampwise-sign verify --public KEY --root DIR up.txt
//       Checks every listed file under DIR against its signature and its place.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "prefs/UpdateManifest.h"
#include "prefs/UpdatePaths.h"
#include "prefs/UpdateSignature.h"

namespace {

// Prints the reason to standard error with the tool's prefix and returns 1, so a command can end
// with `return fail(...)` and leave a failing exit status.
int fail(const QString& text) {
  std::fprintf(stderr, "stampwise-sign: %s\n", qPrintable(text));
  return 1;
}

void print(const QString& text) {
  std::fprintf(stdout, "%s\n", qPrintable(text));
}

// Reads the whole file into *data. If the file cannot be opened, *data is left untouched and
// *error gets "path: reason", which callers hand straight to fail.
bool readFile(const QString& path, QByteArray* data, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = path + QStringLiteral(": ") + file.errorString();
    return false;
  }
  *data = file.readAll();
  return true;
}

// Streams the file through the hash instead of reading it all into memory. An empty result means
// failure, because a SHA-256 digest is always 32 bytes, and callers test for that emptiness.
QByteArray sha256Of(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = path + QStringLiteral(": ") + file.errorString();
    return {};
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) {
    *error = path + QStringLiteral(": ") + file.errorString();
    return {};
  }
  return hash.result();
}

int keygen(const QStringList& args) {
  if (args.size() != 1) return fail(QStringLiteral("usage: keygen PRIVATE.pem"));
  const auto pair = UpdateSignature::GenerateKeyPair();
  if (!pair) return fail(QStringLiteral("could not make a key pair"));
  const QByteArray path = QFile::encodeName(args[0]);
  // O_EXCL makes creation fail when the path already exists, so an existing key is never replaced.
  // O_NOFOLLOW refuses a symbolic link as the last path component. Mode 0600 limits the file to
  // its owner before any byte is written.
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(args[0] + QStringLiteral(": cannot create (it may exist already)"));
  // The key is written in one call, and a short write counts as a failure just like an error.
  const bool written = ::write(fd, pair->PrivatePem.constData(), size_t(pair->PrivatePem.size())) ==
                       ssize_t(pair->PrivatePem.size());
  // close runs even when the write failed, so the descriptor is always released. The public key is
  // printed only once the private key is fully written.
  if (::close(fd) != 0 || !written) return fail(args[0] + QStringLiteral(": write failed"));
  print(pair->PublicBase64);
  return 0;
}

int publicKey(const QStringList& args) {
  if (args.size() != 1) return fail(QStringLiteral("usage: public PRIVATE.pem"));
  QByteArray pem;
  QString error;
  if (!readFile(args[0], &pem, &error)) return fail(error);
  // PublicKeyOf signals an unusable PEM with an empty string.
  const QString key = UpdateSignature::PublicKeyOf(pem);
  if (key.isEmpty()) return fail(args[0] + QStringLiteral(": not an Ed25519 private key"));
  print(key);
  return 0;
}

// The address of a file: the base address followed by its path below the release folder, each
// step percent-encoded.
QString fileAddress(QString base, const QString& relative) {
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  QStringList steps;
  for (const QString& step : relative.split(QLatin1Char('/')))
    steps << QString::fromLatin1(QUrl::toPercentEncoding(step));
  return base + steps.join(QLatin1Char('/'));
}

int manifest(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOptions(
      {{QStringLiteral("key"), QStringLiteral("private key"), QStringLiteral("file")},
       {QStringLiteral("version"), QStringLiteral("release version"), QStringLiteral("number")},
       {QStringLiteral("root"), QStringLiteral("release folder"), QStringLiteral("dir")},
       {QStringLiteral("base-url"), QStringLiteral("address of the release folder"), QStringLiteral("url")},
       {QStringLiteral("notes"), QStringLiteral("announcement file"), QStringLiteral("file")},
       {QStringLiteral("message"), QStringLiteral("announcement text"), QStringLiteral("text")},
       {QStringLiteral("link"), QStringLiteral("web page instead of files"), QStringLiteral("url")},
       {QStringLiteral("out"), QStringLiteral("manifest to write"), QStringLiteral("file")}});
  // The parser treats the first entry as the program name, so "manifest" is put back in front of
  // the arguments.
  if (!parser.parse(QStringList{QStringLiteral("manifest")} + arguments)) return fail(parser.errorText());
  const QString version = parser.value(QStringLiteral("version"));
  // The version becomes the first line of the manifest, so a newline inside it would break the
  // layout. ReadVersionNumber must also give a positive value.
  if (ReadVersionNumber(version) <= 0 || version.contains(QLatin1Char('\n')))
    return fail(QStringLiteral("--version must be a positive decimal number"));

  QString announcement = parser.value(QStringLiteral("message"));
  if (parser.isSet(QStringLiteral("notes"))) {
    QByteArray notes;
    QString error;
    if (!readFile(parser.value(QStringLiteral("notes")), &notes, &error)) return fail(error);
    // When both --notes and --message are given, the notes file wins.
    announcement = QString::fromUtf8(notes);
  }
  announcement.remove(QLatin1Char('\r'));
  // These markers delimit the manifest's sections, so announcement text containing them would be
  // read as structure.
  if (announcement.contains(QLatin1String("<download>")) || announcement.contains(QLatin1String("<link>")))
    return fail(QStringLiteral("the announcement may not contain <download> or <link>"));
  // The announcement always ends in a newline. An empty announcement becomes a single blank line.
  if (announcement.isEmpty() || !announcement.endsWith(QLatin1Char('\n'))) announcement += QLatin1Char('\n');

  QByteArray text = version.toUtf8() + '\n';
  if (parser.isSet(QStringLiteral("link"))) {
    const QUrl link(parser.value(QStringLiteral("link")), QUrl::StrictMode);
    if (!link.isValid() ||
        (link.scheme() != QLatin1String("https") && link.scheme() != QLatin1String("http")))
      return fail(QStringLiteral("--link must be an http(s) address"));
    announcement.chop(1);
    text += (announcement + QStringLiteral("<link>") + link.toString(QUrl::FullyEncoded) + QLatin1Char('\n'))
                .toUtf8();
    // A link manifest still has the download section, but it is empty.
    text += "<download>\n<end>\n";
  } else {
    QByteArray pem;
    QString error;
    if (!readFile(parser.value(QStringLiteral("key")), &pem, &error)) return fail(error);
    // The root is made absolute so that relativeFilePath below compares two absolute paths.
    const QString root = QDir(parser.value(QStringLiteral("root"))).absolutePath();
    const QString base = parser.value(QStringLiteral("base-url"));
    if (!QUrl(base, QUrl::StrictMode).isValid() || !base.startsWith(QLatin1String("http")))
      return fail(QStringLiteral("--base-url must be an http(s) address"));
    if (parser.positionalArguments().isEmpty()) return fail(QStringLiteral("no files to sign"));
    text += announcement.toUtf8() + "<download>\n";
    for (const QString& name : parser.positionalArguments()) {
      const QFileInfo info(name);
      const QString relative = QDir(root).relativeFilePath(info.absoluteFilePath());
      // A file outside the root gives a relative path starting with "../". It is rejected, and so
      // is anything that is not a regular file.
      if (!info.isFile() || relative.startsWith(QLatin1String("../")))
        return fail(name + QStringLiteral(": not a file inside ") + root);
      // The destination line names the folder below the program folder with backslashes. For
      // example, "bin/Data/x.dat" gives "Folder: \bin\Data", and a file at the top level gives
      // just "Folder: ".
      const QString folder = QFileInfo(relative).path();
      const QString destination =
          QStringLiteral("Folder: ") +
          (folder == QLatin1String(".") ? QString() : QLatin1Char('\\') + QString(folder).replace('/', '\\'));
      const QString address = fileAddress(base, relative);
      QString why;
      // The destination line and address are read back through RelativeDestination. Unless they
      // yield exactly this relative path, the file is rejected with that function's reason rather
      // than signed.
      if (UpdatePaths::RelativeDestination(destination, QUrl(address, QUrl::StrictMode), &why) != relative)
        return fail(name + QStringLiteral(": the program would refuse this name (") + why + QLatin1Char(')'));
      const QByteArray sha = sha256Of(info.absoluteFilePath(), &error);
      if (sha.isEmpty()) return fail(error);
      // The signed statement ties together the version, the relative path and the digest. A
      // signature is therefore valid only for this file content at this place in this release.
      const QByteArray signature =
          UpdateSignature::Sign(pem, UpdateSignature::Statement(version, relative, sha), &error);
      if (signature.isEmpty()) return fail(error);
      // Each file takes two lines: first the address, a space and the Base64 signature, then the
      // destination line.
      text += (address + QLatin1Char(' ') + QString::fromLatin1(signature.toBase64()) + QLatin1Char('\n') +
               destination + QLatin1Char('\n'))
                  .toUtf8();
    }
    text += "<end>\n";
  }

  const QString out = parser.value(QStringLiteral("out"));
  // With no --out, or with "-", the manifest is written to standard output instead of a file.
  if (out.isEmpty() || out == QLatin1String("-")) {
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
  }
  // QSaveFile writes to a temporary file and replaces out only on commit, so a failed write leaves
  // any earlier manifest intact.
  QSaveFile file(out);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    return fail(out + QStringLiteral(": ") + file.errorString());
  return 0;
}

int verify(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOptions({{QStringLiteral("public"), QStringLiteral("public key"), QStringLiteral("base64")},
                     {QStringLiteral("root"), QStringLiteral("release folder"), QStringLiteral("dir")}});
  // As in manifest, the command name is put back as the program name the parser expects.
  if (!parser.parse(QStringList{QStringLiteral("verify")} + arguments)) return fail(parser.errorText());
  if (parser.positionalArguments().size() != 1)
    return fail(QStringLiteral("usage: verify --public KEY --root DIR up.txt"));
  QByteArray body;
  QString error;
  if (!readFile(parser.positionalArguments()[0], &body, &error)) return fail(error);
  const ManifestOutcome outcome = ParseManifest(body, QStringLiteral("0"));
  // A manifest that points to a web page has nothing to check, so it is reported and counts as
  // success.
  if (outcome.Outcome == ManifestOutcome::Kind::Link) {
    print(QStringLiteral("link: ") + outcome.Link.toString());
    return 0;
  }
  if (outcome.Outcome != ManifestOutcome::Kind::Files)
    return fail(QStringLiteral("the manifest offers no files") +
                (outcome.Problem.isEmpty() ? QString() : QStringLiteral(": ") + outcome.Problem));
  const QString root = QDir(parser.value(QStringLiteral("root"))).absolutePath();
  int bad = 0;
  // Every entry is checked even after a failure, so the report lists all bad files. The exit
  // status is 1 if any entry was refused or failed.
  for (const ManifestFile& file : outcome.Files) {
    QString why;
    // The relative path is derived from the manifest's own destination line and address, the same
    // way manifest checked it when signing.
    const QString relative = UpdatePaths::RelativeDestination(file.DestinationLine, file.Address, &why);
    if (relative.isEmpty()) {
      ++bad;
      std::fprintf(stderr, "refused: %s (%s)\n", qPrintable(file.Address.toString()), qPrintable(why));
      continue;
    }
    // A missing or unreadable file gives an empty digest and counts as bad without calling Verify.
    const QByteArray sha = sha256Of(root + QLatin1Char('/') + relative, &error);
    const bool ok =
        !sha.isEmpty() &&
        UpdateSignature::Verify(parser.value(QStringLiteral("public")),
                                UpdateSignature::Statement(outcome.Version, relative, sha), file.Signature);
    if (!ok) ++bad;
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "ok" : "BAD", qPrintable(relative));
  }
  return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The program name is dropped. With no arguments, args.value(0) is an empty string, which
  // matches no command and falls through to the usage text.
  const QStringList args = app.arguments().mid(1);
  const QString command = args.value(0);
  const QStringList rest = args.mid(1);
  if (command == QLatin1String("keygen")) return keygen(rest);
  if (command == QLatin1String("public")) return publicKey(rest);
  if (command == QLatin1String("manifest")) return manifest(rest);
  if (command == QLatin1String("verify")) return verify(rest);
  std::fprintf(
      stderr,
      "usage: stampwise-sign keygen PRIVATE.pem\n"
      "       stampwise-sign public PRIVATE.pem\n"
      "       stampwise-sign manifest --key PRIVATE.pem --version N --root DIR --base-url URL\n"
      "                               [--notes FILE | --message TEXT] [--link URL] [--out FILE] FILE...\n"
      "       stampwise-sign verify --public KEY --root DIR up.txt\n");
  // Usage errors exit with status 2, while failures inside a command return 1.
  return 2;
}
