// The authenticity of what the trading system offers for installation: a
// detached signature over the update list's bytes, checked with the public
// key the settings name, and the SHA-256 digest of each file, which the
// signed list carries. Both with OpenSSL's libcrypto.
#pragma once

#include <QByteArray>
#include <QString>

namespace connection {

// True when Signature is a valid signature of Data by the PEM public key
// (Ed25519 signs the data itself; RSA and EC keys a SHA-256 digest of it).
// Otherwise false with the reason in Reason (a missing key or signature too).
bool VerifyDetachedSignature(const QByteArray& Data, const QByteArray& Signature, const QByteArray& PublicKeyPem,
                             QString& Reason);

// The SHA-256 digest as 64 lower-case hexadecimal digits.
QByteArray Sha256Hex(const QByteArray& Data);
// The same of a file's content, read in pieces; empty when it cannot be read.
QByteArray FileSha256Hex(const QString& Path);

}  // namespace connection
