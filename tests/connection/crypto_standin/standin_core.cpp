// Contexts, errors, memory, certificates and their store, hashes and random
// bytes of the crypto provider's stand-in.
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include "crypto_standin/standin.h"

namespace standin {

namespace {

// Zero means that no failure is pending. A nonzero status is handed out by one local
// VCERT_InitializeEx call, which resets it to zero in the same atomic step.
std::atomic<uint32_t> gFailNextInitialize{0};
// Guards gCaSubject, which the setter writes and vcert_standin_make_store copies out under this
// lock.
std::mutex gCaSubjectLock;
// Empty selects the built-in default name. The value is read only when a new CA is made, so a CA
// already on disk keeps its subject.
std::string gCaSubject;

std::string FolderOf(const char* Location, const char* Scheme) {
  if (!Location || !*Location) return {};
  std::string text = Location;
  if (text.rfind(Scheme, 0) == 0) text = text.substr(std::strlen(Scheme));
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string(".") : text.substr(0, slash);
}

// Returns null both for a file that cannot be opened and for one that holds no readable key. The
// caller owns the key.
EVP_PKEY* ReadPemKey(const std::string& Path) {
  FILE* f = std::fopen(Path.c_str(), "rb");
  if (!f) return nullptr;
  EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  return key;
}

// The result of fclose counts as well, because buffered data may reach the disk only there. It
// stands first in the expression so that the file is closed even after a failed write.
bool WritePemCert(const std::string& Path, X509* Cert) {
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) return false;
  const bool ok = PEM_write_X509(f, Cert) == 1;
  return std::fclose(f) == 0 && ok;
}

// No cipher is passed, so the key is stored as plain PEM and ReadPemKey can load it without a
// passphrase.
bool WritePemKey(const std::string& Path, EVP_PKEY* Key) {
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) return false;
  const bool ok = PEM_write_PrivateKey(f, Key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  return std::fclose(f) == 0 && ok;
}

// Takes over the caller's reference in either case: the certificate is appended, or freed when an
// equal one is already known. The copy added first stays, which keeps the pointer to the own
// certificate valid as an identity test in VCERT_FindCert.
void AddKnown(Context* Ctx, X509* Cert) {
  for (X509* known : Ctx->Known)
    if (X509_cmp(known, Cert) == 0) {
      X509_free(Cert);
      return;
    }
  Ctx->Known.push_back(Cert);
}

// Opens a store folder: the own key and certificate from KeyFolder, the CA and
// the known certificates from CertFolder.
TVcertStatus OpenStore(Context* Ctx, const std::string& KeyFolder, const std::string& CertFolder) {
  Ctx->PseFolder = KeyFolder;
  // Both folders are remembered because VCERT_DuplicateContext opens the store again from them.
  Ctx->LocalFolder = CertFolder.empty() ? KeyFolder : CertFolder;
  Ctx->MyKey = ReadPemKey(KeyFolder + "/key.pem");
  Ctx->MyCert = ReadPemCert(KeyFolder + "/cert.pem");
  // Whichever of the two was loaded stays in the context. The callers delete the context on
  // failure, and its destructor releases it.
  if (!Ctx->MyKey || !Ctx->MyCert) return STANDIN_FAIL(Ctx, kStoreNotFound, KeyFolder);
  // The own certificate is held twice, by MyCert and by Known, and the destructor frees each
  // holder's reference. Without this extra reference it would be freed once too often.
  X509_up_ref(Ctx->MyCert);
  Ctx->Known.push_back(Ctx->MyCert);
  // The trust store exists even without a ca.pem. Verification then runs and fails for want of an
  // anchor, instead of stopping at the missing store.
  Ctx->Trust = X509_STORE_new();
  if (X509* ca = ReadPemCert(Ctx->LocalFolder + "/ca.pem")) {
    // The store takes a reference of its own, so ours can still be handed to AddKnown.
    X509_STORE_add_cert(Ctx->Trust, ca);
    AddKnown(Ctx, ca);
  }
  const std::string certs = Ctx->LocalFolder + "/certs";
  // A missing certs folder is no error; the store then knows just its own certificate and the CA.
  if (DIR* dir = opendir(certs.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The size test comes first so that the subtraction cannot wrap, and it also skips a file
      // named just ".pem". Files that do not decode are passed over silently.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pem") == 0)
        if (X509* cert = ReadPemCert(certs + "/" + name)) AddKnown(Ctx, cert);
    }
    closedir(dir);
  }
  return kOk;
}

// EC keys stand in for the national-standard family and are named like it, so
// that the client's algorithm rules meet both families.
std::string AlgorithmText(X509* Cert) {
  // The key is borrowed from the certificate and must not be freed here. It is null when the
  // public key cannot be decoded.
  EVP_PKEY* key = X509_get0_pubkey(Cert);
  if (!key) return "unknown";
  if (EVP_PKEY_is_a(key, "RSA")) return "RSA";
  // The text is fixed for EC keys of any curve; the size in it is not measured from the key.
  if (EVP_PKEY_is_a(key, "EC")) return "GOST R 34.10-2012 (256 bit)";
  return EVP_PKEY_get0_type_name(key);
}

// Turns OpenSSL's key usage mask into one where bit i is the usage numbered i in X.509. OpenSSL
// keeps usage 0 in 0x80 and usage 2 in 0x20, so 0xA0 becomes 1 + 4 = 5.
uint32_t KeyUsageBits(X509* Cert) {
  const uint32_t usage = X509_get_key_usage(Cert);
  // OpenSSL returns UINT32_MAX when the certificate has no key usage extension, which means
  // unrestricted. The answer then has bits 0 to 6 set, leaving out encipherOnly and decipherOnly.
  if (usage == UINT32_MAX) return 0x7F;
  uint32_t bits = 0;
  // Reverses the low byte: 0x80 goes to bit 0 and 0x01 to bit 7. The ninth usage lies outside that
  // byte and is handled after the loop.
  for (int i = 0; i < 8; ++i)
    if (usage & (0x80u >> i)) bits |= 1u << i;
  if (usage & 0x8000) bits |= 1u << 8;  // decipherOnly
  return bits;
}

// A null Wanted places no condition. The exact form is case-sensitive, while the substring form
// lowers both sides byte by byte first, so "cn=sim" is found in "CN=SIMTRADER01".
bool Matches(const char* Wanted, const std::string& Have, bool Substring) {
  if (!Wanted) return true;
  if (!Substring) return Have == Wanted;
  std::string have = Have, wanted = Wanted;
  // The cast matters for bytes above 0x7F: tolower is undefined for negative values other than
  // EOF, and plain char may be signed.
  for (auto& c : have) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (auto& c : wanted) c = char(std::tolower(static_cast<unsigned char>(c)));
  return have.find(wanted) != std::string::npos;
}

}  // namespace

// Reads the first certificate in the file. Null stands for a missing file as well as for
// undecodable content, and the caller frees the result.
X509* ReadPemCert(const std::string& Path) {
  FILE* f = std::fopen(Path.c_str(), "rb");
  if (!f) return nullptr;
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  return cert;
}

// The RFC 2253 form prints the name's parts in the reverse of their encoded order, which is why
// MakeName adds them last to first.
std::string NameText(const X509_NAME* Name) {
  BIO* bio = BIO_new(BIO_s_mem());
  X509_NAME_print_ex(bio, Name, 0, XN_FLAG_RFC2253);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // The memory BIO's data is not null-terminated and belongs to the BIO, so it is copied by length
  // before BIO_free.
  std::string text(data, size_t(size));
  BIO_free(bio);
  return text;
}

// Gives upper-case hex in whole bytes, so serial 10 reads "0A" and 0x123 reads "0123".
// VCERT_FindCert compares serials as exact text, so a template must use this same form.
std::string SerialText(const ASN1_INTEGER* Serial) {
  BIGNUM* bn = ASN1_INTEGER_to_BN(Serial, nullptr);
  char* hex = bn ? BN_bn2hex(bn) : nullptr;
  std::string text = hex ? hex : "";
  // Both free functions accept null, so a failed conversion needs no branch of its own and yields
  // an empty text.
  OPENSSL_free(hex);
  BN_free(bn);
  return text;
}

// Writes two digits per byte, high half first, so the byte 0x3F becomes "3F" and 0x05 keeps its
// leading zero.
std::string HexUpper(const unsigned char* Data, size_t Size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < Size; ++i) {
    text += kDigits[Data[i] >> 4];
    text += kDigits[Data[i] & 15];
  }
  return text;
}

// Drops one reference per holder; the own certificate is released through MyCert and again through
// Known. The OpenSSL free functions accept null, so a context whose store failed to open can be
// deleted too.
Context::~Context() {
  X509_free(MyCert);
  EVP_PKEY_free(MyKey);
  for (X509* cert : Known) X509_free(cert);
  X509_STORE_free(Trust);
}

// Returns null for a status it does not know. Fail then writes "Error", while VCERT_GetErrorText
// prints the number.
const char* StatusText(TVcertStatus Status) {
  switch (Status) {
    case kOk: return "Success";
    case kBadParameter: return "Invalid parameter";
    case kNotSupported: return "Function is not supported";
    case kNotCms: return "Data is not a CMS message";
    case kBadCertificate: return "Certificate cannot be decoded";
    case kBadSignature: return "Signature is not valid";
    case kNotSigned: return "Data is not signed";
    case kBufferTooSmall: return "Output buffer is too small";
    case kNotEncrypted: return "Data is not encrypted";
    case kNotRecipient: return "Data is not encrypted for this key";
    case kRetryInitialize: return "Key store module is not loaded";
    case kStoreNotFound: return "Key store not found";
    case kCertUntrusted: return "Certificate is not trusted or not valid at that time";
    case kKeyUsage: return "Certificate key usage does not allow the operation";
    case kChannelState: return "Secure connection step out of order";
    case kChannelAuth: return "Secure connection handshake failed";
    case kChannelSequence: return "Secure connection message out of sequence";
    case kNotFound: return "Certificate not found";
    case kFileError: return "File cannot be read or written";
    case kNoMoreLines: return "No more error lines";
    case kCryptoFailure: return "Cryptographic operation failed";
    case kDisplayCancelled: return "Certificate display cancelled";
    case 0xE0700036: return "Certificate store is empty";
    default: return nullptr;
  }
}

// Starts an exported call by emptying the thread's OpenSSL queue and the context's error lines, so
// that lines read later belong to the latest call. The queue is cleared even for a null context.
void Enter(void* Ctx) {
  ERR_clear_error();
  if (!Ctx) return;
  auto* ctx = static_cast<Context*>(Ctx);
  // Enter and Fail take this non-recursive mutex themselves, so a caller must not already hold it.
  std::lock_guard<std::mutex> lock(ctx->Lock);
  ctx->Errors.clear();
}

TVcertStatus Fail(void* Ctx, TVcertStatus Status, const char* File, int Line, const std::string& Data) {
  // Without a context there is nowhere to keep the lines; the queue is still emptied so that its
  // entries do not turn up in a later call.
  if (!Ctx) {
    ERR_clear_error();
    return Status;
  }
  auto* ctx = static_cast<Context*>(Ctx);
  std::lock_guard<std::mutex> lock(ctx->Lock);
  const char* text = StatusText(Status);
  // Keeps only the file name after the last slash.
  const char* base = std::strrchr(File, '/');
  ctx->Errors.push_back({text ? text : "Error", base ? base + 1 : File, Data, uint32_t(Line)});
  const char* file = nullptr;
  int line = 0;
  // Each call removes the oldest queued error and returns 0 once the queue is empty, which ends
  // the loop.
  while (unsigned long code = ERR_get_error_all(&file, &line, nullptr, nullptr, nullptr)) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof(buffer));
    ctx->Errors.push_back({buffer, file ? file : "", {}, uint32_t(line)});
  }
  return Status;
}

// Fills a block in one of two ways. With a null buf it allocates, and the receiver frees the
// buffer with VCERT_FreeMem; otherwise it copies into the caller's buffer, whose capacity is len.
// A 32-byte hash does not fit a block with len 20: the call fails and leaves both the buffer and
// len unchanged.
TVcertStatus Put(void* Ctx, TMemBlk* Out, const void* Data, size_t Size) {
  if (!Out) return STANDIN_FAIL(Ctx, kBadParameter, "output block");
  // The block's length field holds 32 bits, so a larger size would be cut by the cast below.
  if (Size > UINT32_MAX) return STANDIN_FAIL(Ctx, kBufferTooSmall);
  if (!Out->buf) {
    // At least one byte is requested, because malloc(0) may return null and would then look like a
    // lack of memory.
    Out->buf = static_cast<uint8_t*>(std::malloc(Size ? Size : 1));
    if (!Out->buf) return STANDIN_FAIL(Ctx, kCryptoFailure, "out of memory");
  } else if (Out->len < Size) {
    return STANDIN_FAIL(Ctx, kBufferTooSmall);
  }
  // An empty result may come with a null Data, which memcpy must not receive even for zero bytes.
  if (Size) std::memcpy(Out->buf, Data, Size);
  Out->len = uint32_t(Size);
  return kOk;
}

TVcertStatus Put(void* Ctx, TMemBlk* Out, const std::string& Bytes) { return Put(Ctx, Out, Bytes.data(), Bytes.size()); }

// Copies the block's content. A null block or buffer reads as empty, so the hash calls accept one
// and hash zero bytes.
std::string Bytes(const TMemBlk* Block) {
  if (!Block || !Block->buf) return {};
  return std::string(reinterpret_cast<const char*>(Block->buf), Block->len);
}

// Allocates with malloc because FreeRecord and VCERT_FreeMem release with std::free. The extra
// byte carries the terminating null.
char* Dup(const std::string& Text) {
  char* copy = static_cast<char*>(std::malloc(Text.size() + 1));
  std::memcpy(copy, Text.c_str(), Text.size() + 1);
  return copy;
}

// Replaces Bytes with the whole file. If the file cannot be opened Bytes stays as it was; after a
// read error it holds the part read so far.
bool ReadFile(const char* Path, std::string& Bytes) {
  if (!Path) return false;
  FILE* f = std::fopen(Path, "rb");
  if (!f) return false;
  Bytes.clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) Bytes.append(buffer, n);
  // fread returns 0 both at the end of the file and on an error; ferror tells the two apart and
  // must be asked before the file is closed.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Replaces an existing file. Success needs the full byte count and a clean close, since the last
// buffered bytes may be written only by fclose.
bool WriteFile(const char* Path, const std::string& Bytes) {
  if (!Path) return false;
  FILE* f = std::fopen(Path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
  return std::fclose(f) == 0 && ok;
}

X509* ParseDer(const std::string& Der) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(Der.data());
  // d2i_X509 moves p past the bytes it consumed; the check below compares it with the end of the
  // block.
  X509* cert = d2i_X509(nullptr, &p, long(Der.size()));
  // Trailing bytes after the certificate make the block something else.
  if (cert && p != reinterpret_cast<const unsigned char*>(Der.data()) + Der.size()) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

// With a null output pointer i2d_X509 allocates the buffer itself, so it has to go back through
// OPENSSL_free. A failed encoding gives an empty string.
std::string Der(X509* Cert) {
  unsigned char* der = nullptr;
  const int size = i2d_X509(Cert, &der);
  std::string bytes = size > 0 ? std::string(reinterpret_cast<char*>(der), size_t(size)) : std::string();
  OPENSSL_free(der);
  return bytes;
}

// Returns 0 for a missing or unreadable time.
TVcertTime UnixTime(const ASN1_TIME* Time) {
  struct tm tm{};
  if (!Time || ASN1_TIME_to_tm(Time, &tm) != 1) return 0;
  // The broken-down time is UTC, so timegm is needed; mktime would shift it by the machine's time
  // zone.
  return TVcertTime(timegm(&tm));
}

// Overwrites Out without freeing what it held, so a record in use must go through FreeRecord
// first. All texts and blocks are copies, and the certificate may be freed afterwards. Fields
// finally tells which of the wanted parts were filled in.
void FillRecord(X509* Cert, TCertInfo Wanted, TCertificate* Out) {
  std::memset(Out, 0, sizeof(*Out));
  // Zero asks for everything rather than for nothing.
  if (Wanted == 0) Wanted = kAllCertInfo;
  TCertInfo fields = 0;
  if (Wanted & ciSerialNumber) {
    Out->SerialNumber = Dup(SerialText(X509_get0_serialNumber(Cert)));
    fields |= ciSerialNumber;
  }
  if (Wanted & ciIssuer) {
    Out->Issuer = Dup(NameText(X509_get_issuer_name(Cert)));
    fields |= ciIssuer;
  }
  if (Wanted & ciSubject) {
    Out->Subject = Dup(NameText(X509_get_subject_name(Cert)));
    fields |= ciSubject;
  }
  if (Wanted & ciAlgorithm) {
    Out->Algorithm = Dup(AlgorithmText(Cert));
    fields |= ciAlgorithm;
  }
  // The validity dates, the key usage and the alternative names are filled whatever Wanted says,
  // and they set no bit in Fields.
  Out->NotBefore = UnixTime(X509_get0_notBefore(Cert));
  Out->NotAfter = UnixTime(X509_get0_notAfter(Cert));
  Out->KeyUsage = KeyUsageBits(Cert);
  if (GENERAL_NAMES* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(Cert, NID_subject_alt_name, nullptr, nullptr))) {
    for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
      const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
      int type = 0;
      const ASN1_STRING* value = static_cast<const ASN1_STRING*>(GENERAL_NAME_get0_value(name, &type));
      const std::string text(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)), size_t(ASN1_STRING_length(value)));
      // Only the first e-mail address and the first DNS name are kept. Overwriting the pointer
      // with a later one would also leak the earlier copy.
      if (type == GEN_EMAIL && !Out->SubjectAltName.EmailAddress) Out->SubjectAltName.EmailAddress = Dup(text);
      if (type == GEN_DNS && !Out->SubjectAltName.DNS) Out->SubjectAltName.DNS = Dup(text);
    }
    GENERAL_NAMES_free(names);
  }
  if (Wanted & ciKeyId) {
    // A certificate without this extension leaves KeyId null and its bit in Fields clear, so
    // readers must test one of them.
    if (const ASN1_OCTET_STRING* keyId = X509_get0_subject_key_id(Cert)) {
      Out->KeyId = Dup(HexUpper(ASN1_STRING_get0_data(keyId), size_t(ASN1_STRING_length(keyId))));
      fields |= ciKeyId;
    }
  }
  if (Wanted & ciExtKeyUsage) {
    if (auto* usages = static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(Cert, NID_ext_key_usage, nullptr, nullptr))) {
      const int count = sk_ASN1_OBJECT_num(usages);
      // One zeroed slot more than needed ends the array with a null pointer: two usages take three
      // slots.
      Out->ExtKeyUsage = static_cast<char**>(std::calloc(size_t(count) + 1, sizeof(char*)));
      for (int i = 0; i < count; ++i) {
        char oid[128];
        // The last argument forces the dotted numeric form. VCERT_VerifyCertificatePolicy compares
        // these texts with strcmp, so requested usages have to be written as numbers too.
        OBJ_obj2txt(oid, sizeof(oid), sk_ASN1_OBJECT_value(usages, i), 1);
        Out->ExtKeyUsage[i] = Dup(oid);
      }
      Out->ExtKeyUsageNum = count;
      sk_ASN1_OBJECT_pop_free(usages, ASN1_OBJECT_free);
      fields |= ciExtKeyUsage;
    }
  }
  const std::string der = Der(Cert);
  if (Wanted & ciCertEncoded) {
    // The block was zeroed at the top, so Put allocates its buffer; FreeRecord releases it.
    Put(nullptr, &Out->CertEncoded, der);
    fields |= ciCertEncoded;
  }
  if (Wanted & ciCertHash) {
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The hash is SHA-256 over the complete DER encoding, 32 bytes long.
    EVP_Digest(der.data(), der.size(), hash, &size, EVP_sha256(), nullptr);
    Put(nullptr, &Out->CertHash, hash, size);
    fields |= ciCertHash;
  }
  Out->Fields = fields;
}

// Frees what the record points to, not the record itself. It zeroes the record at the end, so a
// second call finds only null pointers.
void FreeRecord(TCertificate* Cert) {
  if (!Cert) return;
  for (char* text : {Cert->Issuer, Cert->SerialNumber, Cert->Subject, Cert->Algorithm, Cert->IssuerUID,
                     Cert->SubjectUID, Cert->KeyId})
    std::free(text);
  for (TAltName* alt : {&Cert->IssuerAltName, &Cert->SubjectAltName}) {
    // Walks the structure as a plain array of char pointers. This works only while every TAltName
    // field is a char pointer to malloc memory; a field of another type would be passed to free.
    char** texts = reinterpret_cast<char**>(alt);
    for (size_t i = 0; i < sizeof(TAltName) / sizeof(char*); ++i) std::free(texts[i]);
  }
  for (int i = 0; i < Cert->ExtKeyUsageNum && Cert->ExtKeyUsage; ++i) std::free(Cert->ExtKeyUsage[i]);
  std::free(Cert->ExtKeyUsage);
  std::free(Cert->CertEncoded.buf);
  std::free(Cert->CertHash.buf);
  std::memset(Cert, 0, sizeof(*Cert));
}

// The record comes from malloc, so its release takes two steps: FreeRecord for the contents, then
// std::free for the record. FillRecord zeroes the raw memory before using it.
TCertificate* NewRecord(X509* Cert, TCertInfo Wanted) {
  auto* record = static_cast<TCertificate*>(std::malloc(sizeof(TCertificate)));
  FillRecord(Cert, Wanted, record);
  return record;
}

// The stack borrows the context's certificates without taking references. Release it with
// sk_X509_free, not with a call that also frees the elements. A null context gives an empty stack.
STACK_OF(X509)* KnownStack(Context* Ctx) {
  STACK_OF(X509)* stack = sk_X509_new_null();
  if (Ctx)
    for (X509* cert : Ctx->Known) sk_X509_push(stack, cert);
  return stack;
}

// Builds a chain from Cert to an anchor in Trust. The known certificates are offered only as
// possible links and gain no trust by being known. A Time of 0 means the current time.
TVcertStatus CheckChain(Context* Ctx, X509* Cert, time_t Time) {
  if (!Ctx || !Ctx->Trust) return STANDIN_FAIL(Ctx, kCertUntrusted, "no trusted certificates");
  X509_STORE_CTX* store = X509_STORE_CTX_new();
  STACK_OF(X509)* untrusted = KnownStack(Ctx);
  X509_STORE_CTX_init(store, Ctx->Trust, Cert, untrusted);
  if (Time) X509_STORE_CTX_set_time(store, 0, Time);
  const bool ok = X509_verify_cert(store) == 1;
  // The reason has to be read before the verification context that holds the error code is freed.
  const std::string reason = ok ? std::string() : X509_verify_cert_error_string(X509_STORE_CTX_get_error(store));
  X509_STORE_CTX_free(store);
  sk_X509_free(untrusted);
  return ok ? kOk : STANDIN_FAIL(Ctx, kCertUntrusted, reason);
}

}  // namespace standin

using namespace standin;

// ---- Contexts ----

extern "C" VCERT_EXPORT TVcertStatus VCERT_InitializeEx(int32_t Mode, void* Params, void** Ctx) {
  ERR_clear_error();
  // With no context yet there is nowhere to record error lines, so this function returns bare
  // status codes.
  if (!Params || !Ctx) return kBadParameter;
  *Ctx = nullptr;
  // Until it is stored in *Ctx the new context belongs to this function, so each early return has
  // to delete it.
  auto* ctx = new Context();
  TVcertStatus status;
  if (Mode == kVcertCryptLocal) {
    // Reading and resetting in one step lets a single call take the failure, even when several
    // start at once. Only the local mode consumes it; opening a server leaves it pending.
    if (const uint32_t fail = gFailNextInitialize.exchange(0)) {
      delete ctx;
      return fail;
    }
    const auto* params = static_cast<const TLocalParam*>(Params);
    // The caller's structure size is checked before its other fields are read, so a caller built
    // with another layout is turned away.
    if (params->Size != sizeof(TLocalParam)) {
      delete ctx;
      return kBadParameter;
    }
    status = OpenStore(ctx, FolderOf(params->pse, "pse://signed/"), FolderOf(params->LocalStore, "file://"));
  } else {
    // A crypto server is a store folder named after the transport prefix.
    const auto* params = static_cast<const TCrSrvParam*>(Params);
    if (params->Size != sizeof(TCrSrvParam) || params->Num < 1 || !params->Servers || !params->Servers[0]) {
      delete ctx;
      return kBadParameter;
    }
    std::string server = params->Servers[0];
    const std::string prefix = "ncacn_ip_tcp:";
    // Removes the prefix only when it leads, so "ncacn_ip_tcp:/tmp/srv" opens "/tmp/srv"; a name
    // without it is used as the folder directly.
    if (server.rfind(prefix, 0) == 0) server = server.substr(prefix.size());
    ctx->LocalMode = false;
    status = OpenStore(ctx, server, server);
  }
  if (status != kOk) {
    // The error lines OpenStore recorded go with the context; the caller learns only the status.
    delete ctx;
    return status;
  }
  *Ctx = ctx;
  return kOk;
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_Uninitialize(void* Ctx) {
  delete static_cast<Context*>(Ctx);
  return kOk;
}

// Opens the store again from disk, so its files must still be there, then adds the certificates
// the source holds in memory. Error lines are not carried over.
extern "C" VCERT_EXPORT void* VCERT_DuplicateContext(void* Ctx) {
  auto* from = static_cast<Context*>(Ctx);
  if (!from) return nullptr;
  auto* copy = new Context();
  copy->LocalMode = from->LocalMode;
  if (OpenStore(copy, from->PseFolder, from->LocalFolder) != kOk) {
    delete copy;
    return nullptr;
  }
  for (X509* cert : from->Known) {
    // AddKnown takes over a reference, and the source context keeps its own, so one has to be
    // added for the copy.
    X509_up_ref(cert);
    AddKnown(copy, cert);
  }
  return copy;
}

extern "C" VCERT_EXPORT const char* VCERT_GetErrorText(TVcertStatus Status, char* Buffer, uint64_t BufferLength) {
  // The result is null only for an unusable buffer. A longer text is cut to fit and still
  // null-terminated by snprintf.
  if (!Buffer || BufferLength == 0) return nullptr;
  const char* text = StatusText(Status);
  if (text)
    std::snprintf(Buffer, size_t(BufferLength), " %s\r\n", text);  // padded, as providers pad theirs
  else
    std::snprintf(Buffer, size_t(BufferLength), "Unknown error 0x%08X", unsigned(Status));
  return Buffer;
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_GetErrorLineEx(void* Ctx, TMemBlk* Error, TMemBlk* File, uint32_t* Line, TMemBlk* Data) {
  // This call does not go through Enter, which would erase the very lines it is meant to return.
  auto* ctx = static_cast<Context*>(Ctx);
  if (!ctx || !Error || !File || !Line || !Data) return kBadParameter;
  ErrorLine line;
  {
    std::lock_guard<std::mutex> lock(ctx->Lock);
    // Callers fetch one line per call, oldest first, and stop at this status.
    if (ctx->Errors.empty()) return kNoMoreLines;
    // The line is copied and removed under the lock; the output blocks are allocated after the
    // lock is released.
    line = ctx->Errors.front();
    ctx->Errors.erase(ctx->Errors.begin());
  }
  *Error = TMemBlk{};
  *File = TMemBlk{};
  *Data = TMemBlk{};
  // The blocks were just reset, so Put allocates new buffers for the caller to free. Buffers they
  // pointed to before are neither reused nor freed.
  Put(nullptr, Error, line.Error);
  Put(nullptr, File, line.File);
  // A line without data leaves the block's buf null instead of giving it an empty allocation.
  if (!line.Data.empty()) Put(nullptr, Data, line.Data);
  *Line = line.Line;
  return kOk;
}

// Matches the malloc used by Put, Dup and VCERT_FindCert. The context plays no part, so a result
// can be freed after its context is gone.
extern "C" VCERT_EXPORT void VCERT_FreeMem(void* Ctx, void* Ptr) { std::free(Ptr); }

extern "C" VCERT_EXPORT TVcertStatus VCERT_SetAuthData(void* Ctx, TMemBlk* Password) {
  Enter(Ctx);
  // The password is not looked at; only a null context is refused.
  return Ctx ? kOk : kBadParameter;
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_Authorize(void* Ctx, TCertId* Session, int32_t Function, TMemBlk* Password) {
  Enter(Ctx);
  if (!Ctx) return kBadParameter;
  // Only the range of the function code is checked; the session and the password are ignored.
  if (Function < CRSRV_FUNC_NO || Function > CRSRV_FUNC_RESIGN) return STANDIN_FAIL(Ctx, kBadParameter, "function");
  return kOk;
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_GenRandom(void* Ctx, uint32_t Length, TMemBlk* Out) {
  Enter(Ctx);
  std::string bytes(Length, '\0');
  // A zero length skips the generator and returns an empty block.
  if (Length && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(Length)) != 1)
    return STANDIN_FAIL(Ctx, kCryptoFailure);
  return Put(Ctx, Out, bytes);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_UpdateCRLs(void* Ctx) {
  Enter(Ctx);
  // Nothing is fetched or changed; the call succeeds for any context that is not null.
  return Ctx ? kOk : kBadParameter;
}

// ---- Certificates ----

extern "C" VCERT_EXPORT TVcertStatus VCERT_ParseCert(void* Ctx, TMemBlk* Der, TCertInfo Fields, TCertificate* Cert) {
  Enter(Ctx);
  if (!Der || !Cert) return STANDIN_FAIL(Ctx, kBadParameter);
  X509* cert = ParseDer(Bytes(Der));
  if (!cert) return STANDIN_FAIL(Ctx, kBadCertificate);
  // The record receives copies, so the certificate can be freed right after.
  FillRecord(cert, Fields, Cert);
  X509_free(cert);
  return kOk;
}

// Frees the record's contents and leaves the structure to its owner. For a VCERT_FindCert result,
// call it for each record and then release the array with VCERT_FreeMem.
extern "C" VCERT_EXPORT void VCERT_FreeCert(void* Ctx, TCertificate* Cert) { FreeRecord(Cert); }

extern "C" VCERT_EXPORT TVcertStatus VCERT_VerifyCert(void* Ctx, TVerifyParams* Params, TMemBlk* Der, TCertificate* Cert) {
  Enter(Ctx);
  if (!Der || !Cert) return STANDIN_FAIL(Ctx, kBadParameter);
  X509* cert = ParseDer(Bytes(Der));
  if (!cert) return STANDIN_FAIL(Ctx, kBadCertificate);
  TVcertStatus status = CheckChain(static_cast<Context*>(Ctx), cert, 0);
  // The record is filled only after a successful check; otherwise the caller's structure stays
  // untouched.
  if (status == kOk) FillRecord(cert, Params ? Params->Info : kAllCertInfo, Cert);
  X509_free(cert);
  return status;
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_VerifyCertificatePolicy(void* Ctx, TVerifyPolicyParams* Params, TMemBlk* Der) {
  Enter(Ctx);
  // A size of 0 is accepted along with the exact structure size.
  if (!Params || !Der || (Params->size != sizeof(TVerifyPolicyParams) && Params->size != 0))
    return STANDIN_FAIL(Ctx, kBadParameter);
  X509* cert = ParseDer(Bytes(Der));
  if (!cert) return STANDIN_FAIL(Ctx, kBadCertificate);
  // The checks run in the order chain, key usage, extended usages, and the first one to fail
  // decides the status. A check_time of 0 means now.
  TVcertStatus status = CheckChain(static_cast<Context*>(Ctx), cert, Params->check_time);
  // Of the requested key usage bits only digitalSignature is looked at.
  if (status == kOk && (Params->keyusage & kKeyUsageDigitalSignature) && !(KeyUsageBits(cert) & kKeyUsageDigitalSignature))
    status = STANDIN_FAIL(Ctx, kKeyUsage, "digitalSignature");
  if (status == kOk && Params->eku_num > 0 && Params->extkeyusages) {
    TCertificate record;
    FillRecord(cert, ciExtKeyUsage, &record);
    // Every requested usage has to be present. A certificate without the extension has a count of
    // 0 and fails at the first request, and so does a null entry in the list.
    for (int i = 0; i < Params->eku_num && status == kOk; ++i) {
      bool found = false;
      for (int k = 0; k < record.ExtKeyUsageNum; ++k)
        found = found || (Params->extkeyusages[i] && std::strcmp(record.ExtKeyUsage[k], Params->extkeyusages[i]) == 0);
      if (!found) status = STANDIN_FAIL(Ctx, kKeyUsage, Params->extkeyusages[i] ? Params->extkeyusages[i] : "");
    }
    FreeRecord(&record);
  }
  X509_free(cert);
  return status;
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_ShowCertificate(void* Ctx, TMemBlk* Der) {
  Enter(Ctx);
  // No display here: the user always closes it unseen.
  return kDisplayCancelled;
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_FindCert(void* Ctx, TFindParams* Params, TFindResult* Result) {
  Enter(Ctx);
  auto* ctx = static_cast<Context*>(Ctx);
  if (!ctx || !Params || !Result) return STANDIN_FAIL(Ctx, kBadParameter);
  // Cleared first, so a search that finds nothing leaves an empty result rather than the caller's
  // old values.
  Result->Num = 0;
  Result->Certs = nullptr;
  const TCertificate& t = Params->CertTemplate;
  const char* alias = Params->MyCert && Params->MyCert->ChoiceType == idAlias ? Params->MyCert->Alias : nullptr;
  std::vector<X509*> found;
  for (X509* cert : ctx->Known) {
    // Flag bit 0 limits the search to the own certificate. Comparing pointers is enough, because
    // Known holds the same object as MyCert.
    if ((Params->Flag & 1) && cert != ctx->MyCert) continue;
    TCertificate record;
    // A full record is built for the comparison whatever the caller asked for; the results are
    // filled again below with the caller's Info.
    FillRecord(cert, kAllCertInfo, &record);
    bool match = true;
    // Each bit set in the template adds a condition and all must hold, so a template with no bits
    // accepts every candidate. Only the subject and the alias are matched as case-insensitive
    // parts; the others must be equal.
    if (t.Fields & ciSerialNumber) match = match && Matches(t.SerialNumber, record.SerialNumber, false);
    if (t.Fields & ciIssuer) match = match && Matches(t.Issuer, record.Issuer, false);
    if (t.Fields & ciSubject) match = match && Matches(t.Subject, record.Subject, true);
    // A certificate may have no key identifier, and the null test must come first because Matches
    // takes a std::string, which cannot be built from null.
    if (t.Fields & ciKeyId) match = match && record.KeyId && Matches(t.KeyId, record.KeyId, false);
    if (t.Fields & ciAlgorithm) match = match && Matches(t.Algorithm, record.Algorithm, false);
    if (t.Fields & ciCertHash)
      match = match && Bytes(&t.CertHash) == Bytes(&record.CertHash);
    if (alias) match = match && Matches(alias, record.Subject, true);
    FreeRecord(&record);
    if (match) found.push_back(cert);
  }
  if (found.empty()) return STANDIN_FAIL(Ctx, kNotFound);
  // The array is allocated with calloc so that the caller can release it with VCERT_FreeMem.
  Result->Certs = static_cast<TCertificate*>(std::calloc(found.size(), sizeof(TCertificate)));
  for (size_t i = 0; i < found.size(); ++i) FillRecord(found[i], Params->Info, &Result->Certs[i]);
  Result->Num = int32_t(found.size());
  return kOk;
}

namespace {

// Writes the certificate to disk before adding it to the context, so a file error leaves the known
// certificates unchanged. OpenStore finds the file again next time.
TVcertStatus AddCertificate(void* Ctx, TMemBlk* Cert) {
  Enter(Ctx);
  auto* ctx = static_cast<Context*>(Ctx);
  if (!ctx || !Cert) return STANDIN_FAIL(Ctx, kBadParameter);
  X509* cert = ParseDer(Bytes(Cert));
  if (!cert) return STANDIN_FAIL(Ctx, kBadCertificate);
  const std::string folder = ctx->LocalFolder + "/certs";
  // The result is ignored because the folder may already exist; if it could not be made, writing
  // the file fails below.
  mkdir(folder.c_str(), 0700);
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  const std::string der = Der(cert);
  EVP_Digest(der.data(), der.size(), hash, &size, EVP_sha256(), nullptr);
  // The name is the first 8 bytes of the SHA-256 hash as 16 hex digits, so adding the same
  // certificate again rewrites the same file.
  if (!WritePemCert(folder + "/" + HexUpper(hash, 8) + ".pem", cert)) {
    X509_free(cert);
    return STANDIN_FAIL(Ctx, kFileError, folder);
  }
  // Ownership passes to the context here, so the certificate must not be used or freed after this
  // line.
  AddKnown(ctx, cert);
  return kOk;
}

// A null or empty algorithm name selects SHA-256. The exported callers run Enter first, as this
// function does not.
TVcertStatus Hash(void* Ctx, const char* Algorithm, const std::string& Data, TMemBlk* Out) {
  const EVP_MD* md = !Algorithm || !*Algorithm ? EVP_sha256() : EVP_get_digestbyname(Algorithm);
  // Algorithm cannot be null here, since null has already selected SHA-256.
  if (!md) return STANDIN_FAIL(Ctx, kNotSupported, Algorithm);
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(Data.data(), Data.size(), hash, &size, md, nullptr) != 1) return STANDIN_FAIL(Ctx, kCryptoFailure);
  return Put(Ctx, Out, hash, size);
}

}  // namespace

// The parameters are ignored, and importing from memory takes the same path.
extern "C" VCERT_EXPORT TVcertStatus VCERT_AddCertificate(void* Ctx, TAddParams* Params, TMemBlk* Cert) { return AddCertificate(Ctx, Cert); }
extern "C" VCERT_EXPORT TVcertStatus VCERT_ImportMem(void* Ctx, TImportParams* Params, TMemBlk* Cert) { return AddCertificate(Ctx, Cert); }

// ---- Hashes ----

extern "C" VCERT_EXPORT TVcertStatus VCERT_HashMem(void* Ctx, TMemBlk* In, TMemBlk* Out) {
  Enter(Ctx);
  return Hash(Ctx, nullptr, Bytes(In), Out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_HashFile(void* Ctx, const char* In, TMemBlk* Out) {
  Enter(Ctx);
  std::string data;
  // The whole file is loaded into memory before hashing.
  if (!ReadFile(In, data)) return STANDIN_FAIL(Ctx, kFileError, In ? In : "");
  return Hash(Ctx, nullptr, data, Out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_BlkHashMem(void* Ctx, const char* Algorithm, TMemBlk* In, TMemBlk* Out) {
  Enter(Ctx);
  return Hash(Ctx, Algorithm, Bytes(In), Out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_BlkHashFile(void* Ctx, const char* Algorithm, const char* In, TMemBlk* Out) {
  Enter(Ctx);
  std::string data;
  if (!ReadFile(In, data)) return STANDIN_FAIL(Ctx, kFileError, In ? In : "");
  return Hash(Ctx, Algorithm, data, Out);
}

// ---- Test switches ----

namespace {

X509_NAME* MakeName(const char* Subject) {
  X509_NAME* name = X509_NAME_new();
  std::vector<std::pair<std::string, std::string>> parts;
  std::string text = Subject ? Subject : "";
  size_t start = 0;
  // Reaching start == size is allowed and yields one empty part, which is dropped for lack of an
  // equals sign. The step past the end then stops the loop.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string part = text.substr(start, comma - start);
    const size_t eq = part.find('=');
    if (eq != std::string::npos) parts.emplace_back(part.substr(0, eq), part.substr(eq + 1));
    start = comma + 1;
  }
  // Added last to first, so that the printed name reads as it was written.
  for (auto it = parts.rbegin(); it != parts.rend(); ++it)
    X509_NAME_add_entry_by_txt(name, it->first.c_str(), MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(it->second.c_str()), -1, -1, 0);
  return name;
}

// The key length is passed through variable arguments and read there as size_t, so the cast is
// required.
EVP_PKEY* MakeKey(bool Ec) { return Ec ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256") : EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048)); }

// Without an issuer the certificate is self-signed, naming its own subject and signed with Key.
// The caller owns the result; the names and keys passed in remain the caller's.
X509* MakeCert(X509_NAME* Subject, EVP_PKEY* Key, X509* Issuer, EVP_PKEY* IssuerKey, const VcertStandinStoreSpec& Spec,
               bool Ca) {
  X509* cert = X509_new();
  // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  uint64_t serial = Spec.Serial;
  // Spec.Serial applies to the store's own certificate only. A CA, or a serial of 0, gets a random
  // one.
  if (serial == 0 || Ca) {
    RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof(serial));
    // Clearing the top bit keeps the number within 63 bits, and setting the lowest one rules out
    // zero.
    serial &= 0x7FFFFFFFFFFFFFFFull;
    serial |= 1;
  }
  ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert), serial);
  X509_set_subject_name(cert, Subject);
  X509_set_issuer_name(cert, Issuer ? X509_get_subject_name(Issuer) : Subject);
  if (Ca) {
    // The CA is valid from one day ago for 3650 days, while other certificates take both dates
    // from Spec as Unix seconds.
    X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), 10L * 365 * 86400);
  } else {
    ASN1_TIME_set(X509_getm_notBefore(cert), time_t(Spec.NotBefore));
    ASN1_TIME_set(X509_getm_notAfter(cert), time_t(Spec.NotAfter));
  }
  // The public key must be set before the extensions, because the subject key identifier is a hash
  // of it.
  X509_set_pubkey(cert, Key);
  X509V3_CTX v3;
  X509V3_set_ctx(&v3, Issuer ? Issuer : cert, cert, nullptr, nullptr, 0);
  auto add = [&](int Nid, const char* Value) {
    // An extension that OpenSSL cannot build from its text is left out without an error.
    // X509_add_ext stores a copy, so ours is freed.
    if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, Nid, Value)) {
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
  };
  add(NID_subject_key_identifier, "hash");
  if (Ca) {
    add(NID_basic_constraints, "critical,CA:TRUE");
    add(NID_key_usage, "critical,keyCertSign,cRLSign,digitalSignature");
  } else {
    add(NID_basic_constraints, "CA:FALSE");
    // Copies the issuer's subject key identifier, which a CA made by this function carries.
    add(NID_authority_key_identifier, "keyid");
    static const char* const kUsages[] = {"digitalSignature", "nonRepudiation", "keyEncipherment", "dataEncipherment",
                                          "keyAgreement"};
    std::string usage;
    // The position in kUsages is the bit number, as in KeyUsageBits: a KeyUsage of 5 gives
    // "digitalSignature,keyEncipherment". With none of these five bits the extension is omitted,
    // and the certificate reads back as 0x7F.
    for (int i = 0; i < 5; ++i)
      if (Spec.KeyUsage & (1u << i)) usage += (usage.empty() ? "" : ",") + std::string(kUsages[i]);
    if (!usage.empty()) add(NID_key_usage, usage.c_str());
    if (Spec.ExtKeyUsages && *Spec.ExtKeyUsages) {
      std::string list = Spec.ExtKeyUsages;
      // Spec separates usages with semicolons, while OpenSSL's extension syntax expects commas.
      for (auto& c : list)
        if (c == ';') c = ',';
      add(NID_ext_key_usage, list.c_str());
    }
  }
  // Signing comes last because the signature covers all the fields and extensions set above.
  X509_sign(cert, IssuerKey ? IssuerKey : Key, EVP_sha256());
  return cert;
}

}  // namespace

extern "C" VCERT_EXPORT uint32_t vcert_standin_make_store(const VcertStandinStoreSpec* Spec) {
  if (!Spec || !Spec->CaFolder || !Spec->Folder) return kBadParameter;
  const std::string caFolder = Spec->CaFolder, folder = Spec->Folder;
  // The results are ignored because the folders may exist already; a real failure shows when the
  // files are written.
  mkdir(caFolder.c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  mkdir((folder + "/certs").c_str(), 0700);
  X509* ca = ReadPemCert(caFolder + "/ca.pem");
  EVP_PKEY* caKey = ReadPemKey(caFolder + "/ca_key.pem");
  // An existing CA is reused, so stores made with the same CaFolder trust each other's
  // certificates. If either the certificate or the key is missing, both are made anew, since they
  // have to match.
  if (!ca || !caKey) {
    X509_free(ca);
    EVP_PKEY_free(caKey);
    caKey = MakeKey(true);
    std::string caSubject;
    {
      std::lock_guard<std::mutex> lock(gCaSubjectLock);
      // The subject is copied under the lock, which is then released before the certificate is
      // made.
      caSubject = gCaSubject.empty() ? "CN=Stand-in CA,O=Stand-in" : gCaSubject;
    }
    X509_NAME* name = MakeName(caSubject.c_str());
    ca = MakeCert(name, caKey, nullptr, nullptr, *Spec, true);
    X509_NAME_free(name);
    if (!WritePemCert(caFolder + "/ca.pem", ca) || !WritePemKey(caFolder + "/ca_key.pem", caKey)) {
      X509_free(ca);
      EVP_PKEY_free(caKey);
      return kFileError;
    }
  }
  EVP_PKEY* key = MakeKey(Spec->EcKey != 0);
  X509_NAME* name = MakeName(Spec->Subject);
  X509* cert = MakeCert(name, key, ca, caKey, *Spec, false);
  X509_NAME_free(name);
  // The CA certificate is copied into the store as ca.pem, where OpenStore looks for its trust
  // anchor. The CA's private key stays in CaFolder.
  const bool ok = key && cert && WritePemCert(folder + "/cert.pem", cert) && WritePemKey(folder + "/key.pem", key) &&
                  WritePemCert(folder + "/ca.pem", ca);
  X509_free(cert);
  EVP_PKEY_free(key);
  X509_free(ca);
  EVP_PKEY_free(caKey);
  return ok ? kOk : kFileError;
}

// Passing 0 cancels a failure that has not been used yet.
extern "C" VCERT_EXPORT void vcert_standin_fail_next_initialize(uint32_t Status) { gFailNextInitialize = Status; }

// Null or an empty text brings back the default name. It must be set before the store call that
// creates the CA.
extern "C" VCERT_EXPORT void vcert_standin_set_ca_subject(const char* Subject) {
  std::lock_guard<std::mutex> lock(gCaSubjectLock);
  gCaSubject = Subject ? Subject : "";
}
