// Our own stand-in for the outside crypto provider, built by the tests as a
// shared library with the provider's entry points; OpenSSL's libcrypto does the
// real work. A context is a key store folder made by vcert_standin_make_store
// (key.pem, cert.pem, ca.pem, certs/*.pem). Every entry point the program
// calls is here; the others answer kNotSupported.
// Errors: each call that takes a context first clears that context's error
// lines, and a failure pushes one line per reason (ours, then OpenSSL's).
#pragma once

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "connection/library/crypto_records.h"
#include "crypto_standin/standin_control.h"

#define VCERT_EXPORT __attribute__((visibility("default")))

namespace connection {
// Every entry point with the signature the binding expects; a definition that
// differs fails to compile.
#define STANDIN_DECLARE(Index, Name, Result, Params) extern "C" VCERT_EXPORT Result VCERT_##Name Params;
VCERT_ENTRY_POINTS(STANDIN_DECLARE)
#undef STANDIN_DECLARE
}  // namespace connection

namespace standin {

using namespace connection;

// Statuses of the stand-in (the provider's own codes where the program tests them).
inline constexpr TVcertStatus kOk = 0;
inline constexpr TVcertStatus kBadParameter = 0xE0700002;
inline constexpr TVcertStatus kNotSupported = 0xE0700003;
inline constexpr TVcertStatus kNotCms = 0xE070000F;
inline constexpr TVcertStatus kBadCertificate = 0xE0700011;
inline constexpr TVcertStatus kBadSignature = 0xE0700019;
inline constexpr TVcertStatus kNotSigned = 0xE070001A;
inline constexpr TVcertStatus kBufferTooSmall = 0xE0700021;
inline constexpr TVcertStatus kNotEncrypted = 0xE0700022;
inline constexpr TVcertStatus kNotRecipient = 0xE0700023;
inline constexpr TVcertStatus kRetryInitialize = 0xE070002D;
inline constexpr TVcertStatus kStoreNotFound = 0xE0700030;
inline constexpr TVcertStatus kCertUntrusted = 0xE0700032;
inline constexpr TVcertStatus kKeyUsage = 0xE0700033;
inline constexpr TVcertStatus kChannelState = 0xE0700040;
inline constexpr TVcertStatus kChannelAuth = 0xE0700041;
inline constexpr TVcertStatus kChannelSequence = 0xE0700042;
inline constexpr TVcertStatus kNotFound = 0xE0700046;
inline constexpr TVcertStatus kFileError = 0xE0700050;
inline constexpr TVcertStatus kNoMoreLines = 0xE0700051;
inline constexpr TVcertStatus kCryptoFailure = 0xE07000FF;
inline constexpr TVcertStatus kDisplayCancelled = 0xE072008A;

const char* StatusText(TVcertStatus Status);

struct ErrorLine {
  std::string Error, File, Data;
  uint32_t Line = 0;
};

struct Context {
  std::string PseFolder, LocalFolder;
  bool LocalMode = true;
  X509* MyCert = nullptr;
  EVP_PKEY* MyKey = nullptr;
  std::vector<X509*> Known;  // own certificate first, then the CA and the added ones
  X509_STORE* Trust = nullptr;
  std::mutex Lock;
  std::vector<ErrorLine> Errors;

  Context() = default;
  Context(const Context&) = delete;
  ~Context();
};

// Clears the context's error lines at the start of a call.
void Enter(void* Ctx);
// Records a failure (with OpenSSL's pending errors) and returns its status.
TVcertStatus Fail(void* Ctx, TVcertStatus Status, const char* File, int Line, const std::string& Data = {});
#define STANDIN_FAIL(Ctx, Status, ...) ::standin::Fail(Ctx, Status, __FILE__, __LINE__, ##__VA_ARGS__)

// Fills a caller's output block: allocates it when empty, otherwise writes
// into it when it is large enough.
TVcertStatus Put(void* Ctx, TMemBlk* Out, const void* Data, size_t Size);
TVcertStatus Put(void* Ctx, TMemBlk* Out, const std::string& Bytes);
std::string Bytes(const TMemBlk* Block);
char* Dup(const std::string& Text);

bool ReadFile(const char* Path, std::string& Bytes);
bool WriteFile(const char* Path, const std::string& Bytes);

X509* ParseDer(const std::string& Der);
std::string Der(X509* Cert);
// The record of a certificate with the fields asked for; inner data is malloc'ed.
void FillRecord(X509* Cert, TCertInfo Wanted, TCertificate* Out);
void FreeRecord(TCertificate* Cert);
TCertificate* NewRecord(X509* Cert, TCertInfo Wanted);
// Zero when the certificate chains to the context's CA at Time (0 = now).
TVcertStatus CheckChain(Context* Ctx, X509* Cert, time_t Time);
STACK_OF(X509)* KnownStack(Context* Ctx);
TVcertTime UnixTime(const ASN1_TIME* Time);
X509* ReadPemCert(const std::string& Path);
std::string NameText(const X509_NAME* Name);
std::string SerialText(const ASN1_INTEGER* Serial);
std::string HexUpper(const unsigned char* Data, size_t Size);

}  // namespace standin
