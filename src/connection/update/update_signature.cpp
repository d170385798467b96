/*
 * Wraps libcrypto's signature check and SHA-256 digests for the updater. The OpenSSL objects are
 * held by unique_ptr with the deleters below, so every early return frees them. Failure is
 * reported by value, as false with a reason or as an empty digest, and the calls share no state
 * except OpenSSL's error queue.
 */
#include "connection/update/update_signature.h"

#include <QFile>
#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace connection {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* Key) const { EVP_PKEY_free(Key); }
};
struct BioFree {
  void operator()(BIO* Bio) const { BIO_free(Bio); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* Ctx) const { EVP_MD_CTX_free(Ctx); }
};

// Reports the oldest queued error and drops the rest. A signature that simply does not match may
// queue nothing, hence the fixed text for code 0.
QString OpenSslReason() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return QStringLiteral("verification failed");
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return QString::fromLatin1(text);
}

}  // namespace

bool VerifyDetachedSignature(const QByteArray& Data, const QByteArray& Signature, const QByteArray& PublicKeyPem,
                             QString& Reason) {
  // Errors left by earlier OpenSSL calls would otherwise turn up as the reason for this one.
  ERR_clear_error();
  if (PublicKeyPem.trimmed().isEmpty()) {
    Reason = QStringLiteral("no public key");
    return false;
  }
  if (Signature.isEmpty()) {
    Reason = QStringLiteral("no signature");
    return false;
  }
  // The BIO reads the PEM bytes in place without copying them, so PublicKeyPem must outlive it.
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(PublicKeyPem.constData(), int(PublicKeyPem.size())));
  std::unique_ptr<EVP_PKEY, PkeyFree> key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!key) {
    Reason = QStringLiteral("the public key cannot be read: ") + OpenSslReason();
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  const int type = EVP_PKEY_get_base_id(key.get());
  // Ed25519 and Ed448 hash internally, and OpenSSL requires a null digest for them.
  const EVP_MD* md = (type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448) ? nullptr : EVP_sha256();
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1) {
    Reason = OpenSslReason();
    return false;
  }
  const int result = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(Signature.constData()),
                                      size_t(Signature.size()),
                                      reinterpret_cast<const unsigned char*>(Data.constData()), size_t(Data.size()));
  // Only 1 means a valid signature. A mismatch gives 0 and other errors may be negative, so a
  // plain truth test would accept some failures.
  if (result != 1) {
    Reason = OpenSslReason();
    return false;
  }
  Reason.clear();
  return true;
}

QByteArray Sha256Hex(const QByteArray& Data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(Data.constData(), size_t(Data.size()), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}

QByteArray FileSha256Hex(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
  QByteArray piece(65536, Qt::Uninitialized);
  for (;;) {
    const qint64 n = file.read(piece.data(), piece.size());
    // A read error gives up the whole digest, so that the digest of a partly read file is never
    // returned.
    if (n < 0) return {};
    if (n == 0) break;
    // Only the n bytes just read are hashed, since the buffer starts uninitialized and the last
    // piece is usually short: 150000 bytes come as 65536, 65536 and 18928.
    if (EVP_DigestUpdate(ctx.get(), piece.constData(), size_t(n)) != 1) return {};
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return {};
  return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}

}  // namespace connection
