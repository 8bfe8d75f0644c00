// Ed25519 signatures of released files, with key pairs made in the test.

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "prefs/UpdateSettings.h"
#include "prefs/UpdateSignature.h"

namespace {

QByteArray Sha(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

TEST(UpdateSignature, StatementNamesVersionPathAndHash) {
  EXPECT_EQ(UpdateSignature::Statement(QStringLiteral("2.5"), QStringLiteral("Data/a b.dat"), Sha("abc")),
            QByteArray("Stampwise update file\nversion 2.5\npath Data/a b.dat\nsha256 "
                       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"));
}

TEST(UpdateSignature, SignedStatementVerifiesAndEveryChangeFails) {
  const auto pair = UpdateSignature::GenerateKeyPair();
  const auto other = UpdateSignature::GenerateKeyPair();
  ASSERT_TRUE(pair && other);
  EXPECT_NE(pair->PublicBase64, other->PublicBase64);
  EXPECT_EQ(UpdateSignature::PublicKeyOf(pair->PrivatePem), pair->PublicBase64);

  const QByteArray statement =
      UpdateSignature::Statement(QStringLiteral("2.5"), QStringLiteral("stampwise"), Sha("new"));
  QString error;
  const QByteArray signature = UpdateSignature::Sign(pair->PrivatePem, statement, &error);
  ASSERT_EQ(signature.size(), 64) << error.toStdString();
  EXPECT_TRUE(UpdateSignature::Verify(pair->PublicBase64, statement, signature));

  QByteArray flipped = signature;
  flipped[10] = char(flipped[10] ^ 1);
  const struct {
    const char* what;
    QString key;
    QByteArray message;
    QByteArray signature;
  } cases[] = {
      {"other key", other->PublicBase64, statement, signature},
      {"other version", pair->PublicBase64,
       UpdateSignature::Statement(QStringLiteral("2.6"), QStringLiteral("stampwise"), Sha("new")), signature},
      {"other place", pair->PublicBase64,
       UpdateSignature::Statement(QStringLiteral("2.5"), QStringLiteral("Data/stampwise"), Sha("new")),
       signature},
      {"other bytes", pair->PublicBase64,
       UpdateSignature::Statement(QStringLiteral("2.5"), QStringLiteral("stampwise"), Sha("new!")),
       signature},
      {"one bit of the signature", pair->PublicBase64, statement, flipped},
      {"short signature", pair->PublicBase64, statement, signature.left(63)},
      {"empty signature", pair->PublicBase64, statement, QByteArray()},
      {"key not Base64", QStringLiteral("***"), statement, signature},
      {"key too short", QString::fromLatin1(QByteArray(31, 'k').toBase64()), statement, signature},
      {"empty key", QString(), statement, signature},
  };
  for (const auto& c : cases) EXPECT_FALSE(UpdateSignature::Verify(c.key, c.message, c.signature)) << c.what;
}

TEST(UpdateSignature, UnusablePrivateKeysSignNothing) {
  QString error;
  EXPECT_TRUE(UpdateSignature::Sign("not a key", "message", &error).isEmpty());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(UpdateSignature::PublicKeyOf("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n")
                  .isEmpty());
}

TEST(UpdateSignature, BuiltInKeyIsAnEd25519PublicKey) {
  const auto raw = QByteArray::fromBase64Encoding(UpdateSettings::DefaultPublicKey().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw.decoded.size(), 32);
  // Nothing signed with a test key passes under the project's key.
  const auto pair = UpdateSignature::GenerateKeyPair();
  const QByteArray message = "Stampwise update file\n";
  EXPECT_FALSE(UpdateSignature::Verify(UpdateSettings::DefaultPublicKey(), message,
                                       UpdateSignature::Sign(pair->PrivatePem, message)));
}

}  // namespace
