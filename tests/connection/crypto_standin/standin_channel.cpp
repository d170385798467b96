// The secure channel of the crypto provider's stand-in. Five steps:
// 1 client -> server: the client's ephemeral X25519 share;
// 2 server -> client: the server's share, its certificate and its signature
//   (with the certificate's key) over both shares; both sides now derive two
//   AES-256-GCM keys with HKDF-SHA256 over the shared secret;
// 3 client -> server and 4 server -> client: each side's "finished" text
//   sealed under its sending key, proving the keys agree;
// 5 the client opens message 4.
// Afterwards each sealed message is an 8-byte sequence number, the cipher
// text and the tag; the number must be the next one expected.
#include <openssl/err.h>
#include <openssl/kdf.h>

#include <cstdlib>
#include <cstring>

#include "crypto_standin/standin.h"

namespace standin {

namespace {

// Sealing adds kSeq + kTag, 24 bytes, to a message: 100 bytes of plain text travel as 124.
constexpr size_t kShare = 32, kTag = 16, kSeq = 8;
const char kClientFinished[] = "client finished";
const char kServerFinished[] = "server finished";

// One side's state. Both sides count in the same five steps, so a client's Step goes 0, 1, 3, 5
// and a server's 0, 2, 4; each handshake call accepts just the one value before its own and moves
// it on once its work has succeeded.
struct Connection {
  bool Server = false;
  int Step = 0;
  EVP_PKEY* Ephemeral = nullptr;
  // Owned here. Null means no certificate was named, and the client then checks the server's chain
  // instead.
  X509* Expected = nullptr;  // the server certificate the client was given
  // Kept by role rather than as "mine" and "theirs", so both sides build the same signed text and
  // the same salt.
  unsigned char ClientShare[kShare] = {}, ServerShare[kShare] = {};
  // One side's SendKey equals the other side's ReceiveKey.
  unsigned char SendKey[32] = {}, ReceiveKey[32] = {};
  // The finished messages use number 0 in each direction, so the first message after the handshake
  // is number 1.
  uint64_t SendSeq = 0, ReceiveSeq = 0;

  // The OpenSSL free calls accept null, so a connection dropped at any step can be destroyed. The
  // keys are wiped before their memory is released.
  ~Connection() {
    EVP_PKEY_free(Ephemeral);
    X509_free(Expected);
    OPENSSL_cleanse(SendKey, sizeof(SendKey));
    OPENSSL_cleanse(ReceiveKey, sizeof(ReceiveKey));
  }
};

// Keeps the private half in Ephemeral for DeriveKeys and writes the 32 public bytes to Share.
bool NewShare(Connection* Conn, unsigned char* Share) {
  Conn->Ephemeral = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
  size_t size = kShare;
  return Conn->Ephemeral && EVP_PKEY_get_raw_public_key(Conn->Ephemeral, Share, &size) == 1 && size == kShare;
}

// Both directions' keys from the shared secret; the transcript of both shares is the salt.
bool DeriveKeys(Connection* Conn, const unsigned char* PeerShare) {
  // Both share fields must be filled before this runs. PeerShare is the other side's: the server
  // passes ClientShare, the client ServerShare.
  EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, PeerShare, kShare);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(Conn->Ephemeral, nullptr);
  unsigned char secret[32];
  size_t secretSize = sizeof(secret);
  bool ok = peer && ctx && EVP_PKEY_derive_init(ctx) == 1 && EVP_PKEY_derive_set_peer(ctx, peer) == 1 &&
            EVP_PKEY_derive(ctx, secret, &secretSize) == 1;
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(peer);
  // Client share first on both sides; a different order on one side would give keys that don't
  // match.
  unsigned char salt[2 * kShare], keys[64];
  std::memcpy(salt, Conn->ClientShare, kShare);
  std::memcpy(salt + kShare, Conn->ServerShare, kShare);
  EVP_PKEY_CTX* kdf = ok ? EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr) : nullptr;
  size_t keysSize = sizeof(keys);
  static const unsigned char kInfo[] = "vcert channel keys";
  // The info text goes in without its terminating zero. One 64-byte output is then split into the
  // two keys.
  ok = ok && kdf && EVP_PKEY_derive_init(kdf) == 1 && EVP_PKEY_CTX_set_hkdf_md(kdf, EVP_sha256()) == 1 &&
       EVP_PKEY_CTX_set1_hkdf_salt(kdf, salt, sizeof(salt)) == 1 &&
       EVP_PKEY_CTX_set1_hkdf_key(kdf, secret, int(secretSize)) == 1 &&
       EVP_PKEY_CTX_add1_hkdf_info(kdf, kInfo, sizeof(kInfo) - 1) == 1 && EVP_PKEY_derive(kdf, keys, &keysSize) == 1;
  EVP_PKEY_CTX_free(kdf);
  if (ok) {
    // The first half carries client-to-server traffic.
    std::memcpy(Conn->Server ? Conn->ReceiveKey : Conn->SendKey, keys, 32);
    // Swapped for the server, so that its receive key is the client's send key. With a separate
    // key for each direction, equal sequence numbers on the two sides never repeat a key and nonce
    // pair.
    std::memcpy(Conn->Server ? Conn->SendKey : Conn->ReceiveKey, keys + 32, 32);
  }
  // Reached on failure too, since the steps above fall through instead of returning early.
  OPENSSL_cleanse(secret, sizeof(secret));
  OPENSSL_cleanse(keys, sizeof(keys));
  return ok;
}

// A 12-byte GCM nonce: four zero bytes, then the number with its high byte first. For 258 the last
// two bytes are 1 and 2 and the rest are zero.
void Nonce(uint64_t Seq, unsigned char* Out) {
  std::memset(Out, 0, 12);
  for (int i = 0; i < 8; ++i) Out[4 + i] = static_cast<unsigned char>(Seq >> (56 - 8 * i));
}

// Writes number, cipher text and tag into Out, replacing what it held. Out is to be used just when
// the result is true.
bool Seal(Connection* Conn, const std::string& Plain, std::string& Out) {
  unsigned char nonce[12];
  const uint64_t seq = Conn->SendSeq;
  Nonce(seq, nonce);
  Out.assign(kSeq + Plain.size() + kTag, '\0');
  auto* out = reinterpret_cast<unsigned char*>(Out.data());
  std::memcpy(out, nonce + 4, kSeq);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, m = 0;
  // The update without an output buffer feeds the number in as additional authenticated data: it
  // travels readable, but changing it makes the tag fail.
  const bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, Conn->SendKey, nonce) == 1 &&
                  EVP_EncryptUpdate(ctx, nullptr, &n, out, int(kSeq)) == 1 &&
                  EVP_EncryptUpdate(ctx, out + kSeq, &n, reinterpret_cast<const unsigned char*>(Plain.data()),
                                    int(Plain.size())) == 1 &&
                  EVP_EncryptFinal_ex(ctx, out + kSeq + n, &m) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, int(kTag), out + kSeq + Plain.size()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  // Counted on success alone. Open accepts no gaps, so a number spent on a message that was never
  // produced would block the direction.
  if (ok) ++Conn->SendSeq;
  return ok;
}

// The reverse of Seal: length, then number, then tag. Any failure leaves Plain without decrypted
// text and ReceiveSeq where it was, so the right message can still be opened afterwards.
TVcertStatus Open(void* C, Connection* Conn, const std::string& Sealed, std::string& Plain) {
  // Also keeps the size subtraction below from wrapping. Exactly 24 bytes passes and stands for an
  // empty message.
  if (Sealed.size() < kSeq + kTag) return STANDIN_FAIL(C, kChannelAuth, "message too short");
  const auto* in = reinterpret_cast<const unsigned char*>(Sealed.data());
  uint64_t seq = 0;
  for (size_t i = 0; i < kSeq; ++i) seq = (seq << 8) | in[i];
  // With 3 expected, a repeated 2 and an early 4 are both refused, before any decryption.
  if (seq != Conn->ReceiveSeq) return STANDIN_FAIL(C, kChannelSequence);
  unsigned char nonce[12];
  Nonce(seq, nonce);
  const size_t size = Sealed.size() - kSeq - kTag;
  Plain.assign(size, '\0');
  unsigned char tag[kTag];
  // Copied because the control call takes a non-const pointer, while the input is const.
  std::memcpy(tag, in + kSeq + size, kTag);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, m = 0;
  // The final call is what compares the tag, so the tag has to be set before it.
  const bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, Conn->ReceiveKey, nonce) == 1 &&
                  EVP_DecryptUpdate(ctx, nullptr, &n, in, int(kSeq)) == 1 &&
                  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(Plain.data()), &n, in + kSeq, int(size)) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(kTag), tag) == 1 &&
                  EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(Plain.data()) + n, &m) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) {
    // The update has already written text that the tag did not confirm; it must not reach the
    // caller.
    Plain.clear();
    return STANDIN_FAIL(C, kChannelAuth, "message does not open");
  }
  // Moves on after the tag has passed, so a forged message cannot use up a number.
  ++Conn->ReceiveSeq;
  return kOk;
}

// High byte first: 300 is appended as 0, 0, 1, 44.
void PutU32(std::string& Out, uint32_t Value) {
  for (int i = 3; i >= 0; --i) Out += char((Value >> (8 * i)) & 0xFF);
}

// Pos must not be beyond the end of In, or the unsigned subtraction wraps and the check passes.
bool TakeU32(const std::string& In, size_t& Pos, uint32_t& Value) {
  if (In.size() - Pos < 4) return false;
  Value = 0;
  for (int i = 0; i < 4; ++i) Value = (Value << 8) | static_cast<unsigned char>(In[Pos++]);
  return true;
}

// Reads a length and then that many bytes. The length is compared with what remains, not added to
// Pos, so a huge value cannot overflow. After a failure Pos may already stand past the length.
bool TakeBytes(const std::string& In, size_t& Pos, std::string& Out) {
  uint32_t size = 0;
  if (!TakeU32(In, Pos, size) || In.size() - Pos < size) return false;
  Out = In.substr(Pos, size);
  Pos += size;
  return true;
}

Connection* Conn(void* H) { return static_cast<Connection*>(H); }

}  // namespace

}  // namespace standin

using namespace standin;

// The caller owns the handle and releases it with VCERT_FreeConnection. Any non-zero Server makes
// the server side.
extern "C" VCERT_EXPORT TVcertStatus VCERT_CreateConnection(void* C, int32_t Server, void** Handle) {
  Enter(C);
  if (!C || !Handle) return STANDIN_FAIL(C, kBadParameter);
  auto* conn = new Connection();
  conn->Server = Server != 0;
  *Handle = conn;
  return kOk;
}

extern "C" VCERT_EXPORT void VCERT_FreeConnection(void* C, void* Handle) { delete Conn(Handle); }

extern "C" VCERT_EXPORT TVcertStatus VCERT_ClientStep1(void* C, void* Handle, TCertificate* ServerCert, TMemBlk* Msg1) {
  Enter(C);
  Connection* conn = Conn(Handle);
  if (!conn || conn->Server || conn->Step != 0) return STANDIN_FAIL(C, kChannelState, "client step 1");
  // The certificate is optional; the choice made here decides how step 3 judges the server.
  if (ServerCert && ServerCert->CertEncoded.buf) {
    conn->Expected = ParseDer(Bytes(&ServerCert->CertEncoded));
    if (!conn->Expected) return STANDIN_FAIL(C, kBadCertificate, "server certificate");
  }
  if (!NewShare(conn, conn->ClientShare)) return STANDIN_FAIL(C, kCryptoFailure);
  conn->Step = 1;
  return Put(C, Msg1, conn->ClientShare, kShare);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_ServerStep2(void* C, void* Handle, TMemBlk* Msg1, TMemBlk* Msg2) {
  Enter(C);
  Connection* conn = Conn(Handle);
  auto* ctx = static_cast<Context*>(C);
  if (!conn || !conn->Server || conn->Step != 0) return STANDIN_FAIL(C, kChannelState, "server step 2");
  if (!ctx || !ctx->MyKey) return STANDIN_FAIL(C, kBadParameter, "no server key");
  if (!Msg1 || Msg1->len != kShare || !Msg1->buf) return STANDIN_FAIL(C, kChannelAuth, "message 1");
  std::memcpy(conn->ClientShare, Msg1->buf, kShare);
  if (!NewShare(conn, conn->ServerShare)) return STANDIN_FAIL(C, kCryptoFailure);
  // The signature covers the client's fresh share as well, so one recorded from an earlier
  // handshake does not fit this one.
  std::string shares(reinterpret_cast<char*>(conn->ClientShare), kShare);
  shares.append(reinterpret_cast<char*>(conn->ServerShare), kShare);
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  size_t size = 0;
  std::string signature;
  // The first signing call, with no buffer, asks for the largest size; the second signs and
  // reports the real size, which can be smaller for some key types, hence the second resize.
  bool ok = md && EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, ctx->MyKey) == 1 &&
            EVP_DigestSign(md, nullptr, &size, reinterpret_cast<const unsigned char*>(shares.data()), shares.size()) == 1;
  if (ok) {
    signature.resize(size);
    ok = EVP_DigestSign(md, reinterpret_cast<unsigned char*>(signature.data()), &size,
                        reinterpret_cast<const unsigned char*>(shares.data()), shares.size()) == 1;
    signature.resize(size);
  }
  EVP_MD_CTX_free(md);
  if (!ok || !DeriveKeys(conn, conn->ClientShare)) return STANDIN_FAIL(C, kCryptoFailure, "signing the shares");
  // Share, then certificate and signature, each behind a 4-byte length. A 500-byte certificate and
  // a 256-byte signature make 32 + 4 + 500 + 4 + 256 = 796 bytes.
  std::string msg(reinterpret_cast<char*>(conn->ServerShare), kShare);
  const std::string der = Der(ctx->MyCert);
  PutU32(msg, uint32_t(der.size()));
  msg += der;
  PutU32(msg, uint32_t(signature.size()));
  msg += signature;
  conn->Step = 2;
  return Put(C, Msg2, msg);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_ClientStep3(void* C, void* Handle, TMemBlk* Msg2, TMemBlk* Msg3) {
  Enter(C);
  Connection* conn = Conn(Handle);
  if (!conn || conn->Server || conn->Step != 1) return STANDIN_FAIL(C, kChannelState, "client step 3");
  const std::string msg = Bytes(Msg2);
  size_t pos = kShare;
  std::string der, signature;
  // The size test comes first because TakeBytes relies on pos lying within the message. The last
  // test refuses extra bytes after the signature.
  if (msg.size() < kShare || !TakeBytes(msg, pos, der) || !TakeBytes(msg, pos, signature) || pos != msg.size())
    return STANDIN_FAIL(C, kChannelAuth, "message 2");
  std::memcpy(conn->ServerShare, msg.data(), kShare);
  X509* cert = ParseDer(der);
  if (!cert) return STANDIN_FAIL(C, kChannelAuth, "server certificate");
  // The server is either the one the caller named or one the store trusts.
  TVcertStatus status = kOk;
  if (conn->Expected)
    status = X509_cmp(cert, conn->Expected) == 0 ? kOk : STANDIN_FAIL(C, kChannelAuth, "another server certificate");
  else
    status = CheckChain(static_cast<Context*>(C), cert, 0);
  if (status == kOk) {
    std::string shares(reinterpret_cast<char*>(conn->ClientShare), kShare);
    shares.append(reinterpret_cast<char*>(conn->ServerShare), kShare);
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    // The key is borrowed from cert, so cert is freed after the check and the key is not freed at
    // all.
    const bool ok = md && EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, X509_get0_pubkey(cert)) == 1 &&
                    EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                     reinterpret_cast<const unsigned char*>(shares.data()), shares.size()) == 1;
    EVP_MD_CTX_free(md);
    if (!ok) status = STANDIN_FAIL(C, kChannelAuth, "server signature");
  }
  X509_free(cert);
  if (status != kOk) return status;
  std::string sealed;
  // Keys are derived once the server's certificate and signature have both passed.
  if (!DeriveKeys(conn, conn->ServerShare) || !Seal(conn, kClientFinished, sealed)) return STANDIN_FAIL(C, kCryptoFailure);
  conn->Step = 3;
  return Put(C, Msg3, sealed);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_ServerStep4(void* C, void* Handle, TMemBlk* Msg3, TMemBlk* Msg4) {
  Enter(C);
  Connection* conn = Conn(Handle);
  if (!conn || !conn->Server || conn->Step != 2) return STANDIN_FAIL(C, kChannelState, "server step 4");
  std::string plain, sealed;
  // Opening is the first use of the server's receive key and takes number 0.
  TVcertStatus status = Open(C, conn, Bytes(Msg3), plain);
  if (status != kOk) return status;
  if (plain != kClientFinished) return STANDIN_FAIL(C, kChannelAuth, "message 3");
  if (!Seal(conn, kServerFinished, sealed)) return STANDIN_FAIL(C, kCryptoFailure);
  conn->Step = 4;
  return Put(C, Msg4, sealed);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_ClientStep5(void* C, void* Handle, TMemBlk* Msg4) {
  Enter(C);
  Connection* conn = Conn(Handle);
  if (!conn || conn->Server || conn->Step != 3) return STANDIN_FAIL(C, kChannelState, "client step 5");
  std::string plain;
  TVcertStatus status = Open(C, conn, Bytes(Msg4), plain);
  if (status != kOk) return status;
  if (plain != kServerFinished) return STANDIN_FAIL(C, kChannelAuth, "message 4");
  conn->Step = 5;
  return kOk;
}

namespace {

// The server is ready after sending message 4, the client after opening it. A null handle counts
// as not ready.
bool Established(Connection* Conn) { return Conn && Conn->Step == (Conn->Server ? 4 : 5); }

}  // namespace

extern "C" VCERT_EXPORT TVcertStatus VCERT_ConnectionEncrypt(void* C, void* Handle, TMemBlk* In, TMemBlk* Out) {
  Enter(C);
  Connection* conn = Conn(Handle);
  if (!Established(conn)) return STANDIN_FAIL(C, kChannelState, "not established");
  std::string sealed;
  if (!Seal(conn, Bytes(In), sealed)) return STANDIN_FAIL(C, kCryptoFailure);
  return Put(C, Out, sealed);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_ConnectionDecrypt(void* C, void* Handle, TMemBlk* In, TMemBlk* Out) {
  Enter(C);
  Connection* conn = Conn(Handle);
  if (!Established(conn)) return STANDIN_FAIL(C, kChannelState, "not established");
  std::string plain;
  // Messages must be handed over in the order they were sealed, each once.
  TVcertStatus status = Open(C, conn, Bytes(In), plain);
  return status == kOk ? Put(C, Out, plain) : status;
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_ConnectionCtrl(void* C, void* Handle, int32_t Command, void* Value) {
  Enter(C);
  // Refused whatever the handle, command or value.
  return STANDIN_FAIL(C, kNotSupported, "connection control");
}
