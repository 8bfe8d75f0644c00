#pragma once

// Ed25519 signatures of released files (OpenSSL libcrypto). A release signs, for every file, a
// short statement that binds the manifest's version, the file's place in the program folder and
// the SHA-256 of its bytes, so a signed file cannot be served under another name, for another
// version, or altered:
//   "Stampwise update file\nversion <line 1>\npath <relative path>\nsha256 <lowercase hex>\n"
// Public keys travel as Base64 of their 32 raw bytes; private keys as PEM (PKCS #8).

#include <QByteArray>
#include <QString>

#include <optional>

namespace UpdateSignature {

// The signed statement for one file; relativePath uses "/" ("Data/oldfilm.dat").
QByteArray Statement(const QString& version, const QString& relativePath, const QByteArray& sha256);

// True only when signature (64 bytes) is a valid signature of message under the public key.
// A key that is not 32 bytes of Base64 verifies nothing.
bool Verify(const QString& publicKeyBase64, const QByteArray& message, const QByteArray& signature);

struct KeyPair {
  QByteArray PrivatePem;
  QString PublicBase64;
};
// A fresh key pair (for the signing tool and the tests).
std::optional<KeyPair> GenerateKeyPair();

// The public half of a PEM private key; empty when it is not an Ed25519 key.
QString PublicKeyOf(const QByteArray& privatePem);

// The 64-byte signature of message; empty (and error set) when the key is unusable.
QByteArray Sign(const QByteArray& privatePem, const QByteArray& message, QString* error = nullptr);

}  // namespace UpdateSignature
