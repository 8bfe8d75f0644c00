/*
 * Signs and verifies Ed25519 statements with OpenSSL libcrypto. Every OpenSSL object is held in a
 * unique_ptr with a matching free functor, so each early return releases it. Private keys come in
 * as PEM and pass through readPrivate, which refuses any key that is not Ed25519. Public keys go
 * out and come in as Base64 of their 32 raw bytes. Most failure paths clear the OpenSSL error
 * queue, so no stale error is left for a later call. Only Sign turns a queued error into text,
 * through lastError.
 */
#include "prefs/UpdateSignature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace UpdateSignature {
namespace {

// Ed25519 raw public keys are 32 bytes and signatures 64. Verify and publicBase64 reject any other
// size, and Sign rejects a signature of any other length.
constexpr size_t kKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// Takes the oldest queued error code and then empties the queue, so the next call starts clean. An
// empty queue gives a fixed text, and ERR_error_string_n cuts the message to fit the 256-byte
// buffer.
QString lastError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return QStringLiteral("unknown OpenSSL error");
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return QString::fromLatin1(text);
}

// Parses the PEM from memory with no password callback. A readable key of another type, such as
// RSA, is dropped, so callers get the same empty pointer as for unreadable input.
Pkey readPrivate(const QByteArray& pem) {
  Bio bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
  if (!bio) return {};
  Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) key.reset();
  return key;
}

// Gives an empty string when OpenSSL cannot export the raw bytes or reports a length other than
// 32. GenerateKeyPair treats that empty string as failure.
QString publicBase64(EVP_PKEY* key) {
  unsigned char raw[kKeyBytes];
  size_t size = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key, raw, &size) != 1 || size != kKeyBytes) return {};
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), kKeyBytes).toBase64());
}

}  // namespace

// The hash arrives as raw bytes and is written as lowercase hex; version and path are written as
// UTF-8. For example, version "2.1", path "Data/oldfilm.dat" and a 32-byte hash give four lines,
// each ending in "\n", the last being "sha256 " followed by 64 hex digits.
QByteArray Statement(const QString& version, const QString& relativePath, const QByteArray& sha256) {
  return QByteArrayLiteral("Stampwise update file\nversion ") + version.toUtf8() +
         QByteArrayLiteral("\npath ") + relativePath.toUtf8() + QByteArrayLiteral("\nsha256 ") +
         sha256.toHex() + QByteArrayLiteral("\n");
}

bool Verify(const QString& publicKeyBase64, const QByteArray& message, const QByteArray& signature) {
  const auto raw = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
  // Base64 that fails to decode, a key that is not 32 bytes or a signature that is not 64 bytes
  // all return false before OpenSSL is called. Whitespace around the key text is ignored.
  if (!raw || static_cast<size_t>(raw.decoded.size()) != kKeyBytes ||
      static_cast<size_t>(signature.size()) != kSignatureBytes)
    return false;
  Pkey key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.decoded.constData()), kKeyBytes));
  MdCtx ctx(EVP_MD_CTX_new());
  // Ed25519 takes no separate digest, so the digest and engine arguments are null and the whole
  // message goes to the one-shot EVP_DigestVerify.
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    ERR_clear_error();
    return false;
  }
  // EVP_DigestVerify returns 1 for a good signature, 0 for a bad one and a negative value on
  // error. Only 1 counts, and the queue is cleared either way.
  const int verdict = EVP_DigestVerify(
      ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), kSignatureBytes,
      reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()));
  ERR_clear_error();
  return verdict == 1;
}

std::optional<KeyPair> GenerateKeyPair() {
  PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
  EVP_PKEY* made = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  Pkey key(made);
  Bio bio(BIO_new(BIO_s_mem()));
  // The private key is written as unencrypted PEM: no cipher and no password.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  char* data = nullptr;
  // BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied into the QByteArray
  // before bio is freed on return.
  const long size = BIO_get_mem_data(bio.get(), &data);
  KeyPair pair{QByteArray(data, static_cast<qsizetype>(size)), publicBase64(key.get())};
  if (pair.PublicBase64.isEmpty()) return std::nullopt;
  return pair;
}

QString PublicKeyOf(const QByteArray& privatePem) {
  const Pkey key = readPrivate(privatePem);
  ERR_clear_error();
  return key ? publicBase64(key.get()) : QString();
}

QByteArray Sign(const QByteArray& privatePem, const QByteArray& message, QString* error) {
  const Pkey key = readPrivate(privatePem);
  if (!key) {
    if (error) *error = QStringLiteral("not an Ed25519 private key in PEM form");
    ERR_clear_error();
    return {};
  }
  MdCtx ctx(EVP_MD_CTX_new());
  unsigned char signature[kSignatureBytes];
  size_t size = sizeof signature;
  // An unparseable key gets a fixed message. A failure inside signing reports OpenSSL's own text
  // through lastError, which also clears the queue.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(message.constData()),
                     static_cast<size_t>(message.size())) != 1 ||
      size != kSignatureBytes) {
    if (error) *error = lastError();
    return {};
  }
  return QByteArray(reinterpret_cast<const char*>(signature), kSignatureBytes);
}

}  // namespace UpdateSignature
