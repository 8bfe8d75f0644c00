// The update manifest "up.txt" as any server (or anyone between it and us) may send it: any bytes,
// taken apart for a program of a version the first byte picks. Whatever the outcome, it keeps its
// promises: a link or a file address is an http(s) address, every signature is 64 bytes, a refusal
// says why. Every destination is then placed below the program folder by the update's path rule
// (never absolute, never a dot step, never a control character, never a separator in the name),
// and every signature is checked against a key that signed nothing here (it never holds).
#include "fuzz/FuzzSupport.h"

#include "prefs/UpdateManifest.h"
#include "prefs/UpdatePaths.h"
#include "prefs/UpdateSignature.h"

#include <QStringList>

namespace {

const char* const kProgramVersions[] = {"1.0", "0", "2.5", "1,5", "", "  3 ", "1e3", "nan"};

// A public key (Base64) whose private key is not kept: no signature may verify with it.
QString UnrelatedPublicKey() {
  static const QString key = [] {
    const auto pair = UpdateSignature::GenerateKeyPair();
    if (!pair) fuzz::Fail("GenerateKeyPair", QStringLiteral("no key pair"));
    return pair->PublicBase64;
  }();
  return key;
}

bool WebAddress(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

void CheckPlacement(const ManifestFile& file, const QString& version) {
  QString why;
  const QString relative = UpdatePaths::RelativeDestination(file.DestinationLine, file.Address, &why);
  if (relative.isEmpty()) {
    FUZZ_CHECK(!why.isEmpty(), file.DestinationLine);
    return;
  }
  FUZZ_CHECK(!relative.startsWith(QLatin1Char('/')), relative);
  const QStringList steps = relative.split(QLatin1Char('/'));
  for (const QString& step : steps) {
    FUZZ_CHECK(!step.isEmpty() && step != QLatin1String(".") && step != QLatin1String(".."), relative);
    FUZZ_CHECK(!step.contains(QLatin1Char('\\')) && !step.contains(QLatin1Char(':')), relative);
    for (const QChar c : step) FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7f, relative);
  }
  const QByteArray statement = UpdateSignature::Statement(version, relative, QByteArray(32, '\0'));
  FUZZ_CHECK(!UpdateSignature::Verify(UnrelatedPublicKey(), statement, file.Signature), relative);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp();
  (void)UnrelatedPublicKey();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const QString program = QLatin1String(kProgramVersions[in.Take<uint8_t>() % std::size(kProgramVersions)]);
  const ManifestOutcome out = ParseManifest(in.Rest(), program);
  using Kind = ManifestOutcome::Kind;
  switch (out.Outcome) {
    case Kind::NotNewer:
    case Kind::NoDownload:
      FUZZ_CHECK(out.Files.empty(), out.Version);
      break;
    case Kind::Link:
      FUZZ_CHECK(WebAddress(out.Link), out.Link.toString());
      FUZZ_CHECK(out.Files.empty(), out.Version);
      break;
    case Kind::Files:
      FUZZ_CHECK(!out.Files.empty(), out.Version);
      break;
    case Kind::Malformed:
      FUZZ_CHECK(!out.Problem.isEmpty(), out.Version);
      FUZZ_CHECK(out.Files.empty(), out.Problem);
      break;
  }
  if (out.Outcome != Kind::NotNewer)
    FUZZ_CHECK(ReadVersionNumber(out.Version) > ReadVersionNumber(program), out.Version);
  for (const ManifestFile& file : out.Files) {
    FUZZ_CHECK(WebAddress(file.Address) && !file.Address.fileName().isEmpty(), file.Address.toString());
    FUZZ_CHECK(file.Signature.size() == 64, file.Address.toString());
    CheckPlacement(file, out.Version);
  }
  return 0;
}
