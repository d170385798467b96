// The crypto provider's byte interface: TMemBlk, the records passed by address
// to and from the provider, and its 143 entry points in binding order with their
// signatures. This header is the one owner of those layouts; the binding and our
// own stand-in provider both build on it, so it needs nothing but <cstdint>.
// Texts in the records are zero-terminated 8-bit strings; times are 32-bit Unix
// seconds. The provider allocates what it fills and takes it back through its
// own FreeMem/FreeCert/Free*Result entry points.
#pragma once

#include <cstddef>
#include <cstdint>

// TMemBlk's signatures need no more than the names of QString and TStream, so code that uses only
// the plain records does not have to include Qt or the stream classes.
class QString;
namespace rtl {
class TStream;
}

namespace connection {

using TVcertTime = int32_t;
using TVcertStatus = uint32_t;

// Length and pointer of a block of bytes. The block owns nothing by itself:
// who frees it depends on who filled it (the provider's FreeMem for blocks the
// provider filled, the program's allocator for blocks built by the program).
// A plain record (no initialisers) so that it may sit in the records' unions;
// write `TMemBlk Block{}` for an empty one.
struct TMemBlk {
  // Number of bytes at buf. Four padding bytes follow it, as buf is aligned to 8. LoadFromStream
  // refuses a stream larger than this field can hold, 4294967295 bytes.
  uint32_t len;
  // CreateFrom, the LoadFrom methods, AllocFrom and Clear overwrite this pointer without freeing
  // what it pointed to, so release an owned block before using them on it again.
  uint8_t* buf;

  // Points at the caller's bytes without copying them and drops the const. Buf must therefore
  // outlive the block, and FreeOwned must not be called on it, because the block did not allocate
  // that memory.
  void CreateFrom(const void* Buf, uint32_t Len);
  // Allocates the stream's remaining bytes with the program's allocator.
  void LoadFromStream(rtl::TStream& Source);
  // Opens the file for reading with writers kept out and hands it to LoadFromStream. That method
  // assigns buf and len only after the whole read has succeeded, so a read error leaves the block
  // as it was.
  void LoadFromFile(const QString& FileName);
  // A deep copy of Source with the program's allocator.
  void AllocFrom(const TMemBlk& Source);
  // Forgets the block without freeing it.
  void Clear();
  // Writes the bare bytes with no length in front, so a reader has to know the size from
  // elsewhere. An empty block writes nothing, and buf may then be null.
  void SaveToStream(rtl::TStream& Target) const;
  // Hands the bytes to WriteFileSafely without copying them first. Unlike SaveToStream it does not
  // skip an empty block; the call is made for zero bytes as well.
  void SaveToFile(const QString& FileName) const;
  // The bytes as 8-bit text, trailing bytes below 32 dropped.
  QString ToString() const;
  // Frees a block built by the program (LoadFrom*, AllocFrom) and clears it.
  void FreeOwned();
};
// The layout is shared with a separately built library, so checks like this one stop the build if
// a field moves: 4 bytes of len, 4 of padding and 8 of pointer make 16. They assume 8-byte
// pointers, so a 32-bit build does not compile.
static_assert(sizeof(TMemBlk) == 16 && offsetof(TMemBlk, len) == 0 && offsetof(TMemBlk, buf) == 8);

// The records store the choice as int32_t and not as this enum, so a number outside the list can
// still arrive; ToString(TCertId) prints such a number as it is. The values are part of the binary
// interface and must not be renumbered.
enum TIdChoice : int32_t { idIssuerAndSerial = 0, idKeyId = 1, idCertHash = 2, idAlias = 3 };

// Two text pointers, 16 bytes, which fill the union in TCertId exactly as a TMemBlk does.
struct TIssuerAndSerial {
  char* Issuer;
  char* SerialNumber;
};

// Names a certificate in one of four ways. ChoiceType says which union member is valid; reading
// another one takes the same bytes for something else, for example a block's length for part of a
// pointer.
struct TCertId {
  int32_t ChoiceType;
  // Starts at offset 8 because its members hold pointers, and is 16 bytes long for its largest
  // members, so the record is 4 + 4 + 16 = 24 bytes.
  union {
    TIssuerAndSerial IssuerAndSerial;
    // Text here, while the KeyId of TCmsCertID is a block of bytes, so one cannot be assigned to
    // the other.
    char* KeyId;
    TMemBlk CertHash;
    char* Alias;
  };
};
static_assert(sizeof(TCertId) == 24 && offsetof(TCertId, ChoiceType) == 0);
static_assert(offsetof(TCertId, IssuerAndSerial) == 8 && offsetof(TCertId, KeyId) == 8 &&
              offsetof(TCertId, CertHash) == 8 && offsetof(TCertId, Alias) == 8);
static_assert(offsetof(TIssuerAndSerial, SerialNumber) == 8);  // serial number text at 16 of TCertId

// Fifteen text pointers, 15 * 8 = 120 bytes. The size check below does not notice two fields
// changing places, so their order must be kept by hand.
struct TAltName {
  char* EmailAddress;
  char* DNS;
  char* URI;
  char* IP;
  char* OrganizationName;
  char* RegistredAddress;
  char* Surname;
  char* BusinessCategory;
  char* TelephoneNumber;
  char* Description;
  char* AccountNumber;
  char* BankId;
  char* PhysicalDelivery;
  char* ExchangeAddress;
  char* NotesAddress;
};
static_assert(sizeof(TAltName) == 120);

// An element of the array at TCertificate::Policies. NotNum is followed by 4 bytes of padding, so
// Text starts at 24 and the elements follow each other every 32 bytes.
struct TPolicy {
  char* oid;
  char* OrgName;
  int32_t NotNum;
  char* Text;
};
static_assert(sizeof(TPolicy) == 32 && offsetof(TPolicy, OrgName) == 8 && offsetof(TPolicy, NotNum) == 16 &&
              offsetof(TPolicy, Text) == 24);

// Len and Data together describe the bytes, as in a TMemBlk but laid out directly in the record:
// Len at 16, padding at 20, Data at 24. The same record serves the extensions of a certificate and
// those in TVerifyParams.
struct TCertExtension {
  char* OID;
  int32_t CertType;
  int32_t Critical;
  uint32_t Len;
  uint8_t* Data;
};
static_assert(sizeof(TCertExtension) == 32 && offsetof(TCertExtension, CertType) == 8 &&
              offsetof(TCertExtension, Critical) == 12 && offsetof(TCertExtension, Len) == 16 &&
              offsetof(TCertExtension, Data) == 24);

// Bits of TCertificate::Fields (TCertInfo) the program sets or tests.
enum TCertInfoBit : uint32_t {
  // Masks are built by joining bits: ciSubject | ciKeyId is 0x4 | 0x8000 = 0x8004. Bits 5 to 9 and
  // 11 to 14 have no name here.
  ciSerialNumber = 1u << 0,
  ciIssuer = 1u << 1,
  ciSubject = 1u << 2,
  ciIssuerUID = 1u << 3,
  ciSubjectUID = 1u << 4,
  ciExtKeyUsage = 1u << 10,
  ciKeyId = 1u << 15,
  ciCertEncoded = 1u << 16,
  ciCertHash = 1u << 17,
  ciAlgorithm = 1u << 18,
};
using TCertInfo = uint32_t;
// Bits 0 to 18, nineteen ones: 2^19 - 1 = 0x7FFFF. It also covers the positions that have no name
// above. A bit beyond ciAlgorithm would need a wider mask.
inline constexpr TCertInfo kAllCertInfo = 0x7FFFF;

// Bits of TCertificate::KeyUsage.
inline constexpr uint32_t kKeyUsageDigitalSignature = 1u << 0;
// The bit numbers follow the order of the X.509 KeyUsage extension, whose bit 1, nonRepudiation,
// has no constant here. A certificate for digital signature and key encipherment has 1 + 4 = 5.
inline constexpr uint32_t kKeyUsageKeyEncipherment = 1u << 2;
inline constexpr uint32_t kKeyUsageDataEncipherment = 1u << 3;
inline constexpr uint32_t kKeyUsageKeyAgreement = 1u << 4;

// Used through pointers, in arrays and embedded by value in TFindParams and TDecryptResult. A
// change of its size therefore also moves fields in other records and changes the step between
// array elements. Several text pointers may be null, and ToString leaves those fields out.
struct TCertificate {
  // Mask of TCertInfoBit values. ToString(TDecryptResult) treats zero as no certificate, so a
  // record passed to it must have been zeroed or filled beforehand.
  TCertInfo Fields;
  char* Issuer;
  char* SerialNumber;
  char* Subject;
  char* Algorithm;
  // NotBefore and NotAfter sit side by side in 8 bytes, from 40 to 47, which leaves IssuerUID
  // aligned at 48 without padding. Widening the time type would move everything after this point.
  TVcertTime NotBefore;
  TVcertTime NotAfter;
  char* IssuerUID;
  char* SubjectUID;
  uint32_t KeyUsage;
  // A second pair of dates, separate from NotBefore and NotAfter. KeyUsage at 64 puts the pair at
  // 68 and 72, and 4 bytes of padding follow before the alternative names at 80.
  TVcertTime NotBeforePrivate;
  TVcertTime NotAfterPrivate;
  // Both alternative names are embedded by value, not pointed to, and take 240 of the record's 408
  // bytes: 80 to 199 and 200 to 319.
  TAltName IssuerAltName;
  TAltName SubjectAltName;
  char* KeyId;
  // Count of the elements at Policies. The same pattern of a 32-bit count, 4 bytes of padding and
  // a pointer repeats for the two arrays after it. Test the pointer as well as the count before
  // walking one of them.
  int32_t PolicyNum;
  TPolicy* Policies;
  int32_t ExtKeyUsageNum;
  // An array of pointers to separate texts, not one joined text, so each element has to be read on
  // its own; ToString joins them with commas.
  char** ExtKeyUsage;
  int32_t ExtensionNum;
  TCertExtension* Extensions;
  // CertEncoded and CertHash are block records held in place, but the bytes they describe lie
  // elsewhere. ToString writes just the length of the first and the second in full as hex.
  TMemBlk CertEncoded;
  TMemBlk CertHash;
};
// CertHash starts at 392 and its 16 bytes end the record at 408, a multiple of 8, so there is no
// padding at the tail.
static_assert(sizeof(TCertificate) == 408);
static_assert(offsetof(TCertificate, Fields) == 0 && offsetof(TCertificate, Issuer) == 8 &&
              offsetof(TCertificate, SerialNumber) == 16 && offsetof(TCertificate, Subject) == 24 &&
              offsetof(TCertificate, Algorithm) == 32 && offsetof(TCertificate, NotBefore) == 40 &&
              offsetof(TCertificate, NotAfter) == 44 && offsetof(TCertificate, IssuerUID) == 48 &&
              offsetof(TCertificate, SubjectUID) == 56 && offsetof(TCertificate, KeyUsage) == 64 &&
              offsetof(TCertificate, NotBeforePrivate) == 68 && offsetof(TCertificate, NotAfterPrivate) == 72 &&
              offsetof(TCertificate, IssuerAltName) == 80 && offsetof(TCertificate, SubjectAltName) == 200 &&
              offsetof(TCertificate, KeyId) == 320 && offsetof(TCertificate, PolicyNum) == 328 &&
              offsetof(TCertificate, Policies) == 336 && offsetof(TCertificate, ExtKeyUsageNum) == 344 &&
              offsetof(TCertificate, ExtKeyUsage) == 352 && offsetof(TCertificate, ExtensionNum) == 360 &&
              offsetof(TCertificate, Extensions) == 368 && offsetof(TCertificate, CertEncoded) == 376 &&
              offsetof(TCertificate, CertHash) == 392);

// Also serves as TAddParams and TImportParams below. Those are aliases and not separate types, so
// a field added for one operation appears in the other two, and overloads cannot tell them apart.
struct TSignParams {
  uint32_t Flag;
  TCertId* MyCert;
};
using TAddParams = TSignParams;
using TImportParams = TSignParams;
static_assert(sizeof(TSignParams) == 16 && offsetof(TSignParams, MyCert) == 8);

// Receivers is one contiguous array of whole certificates, not of pointers, so the second one
// starts 408 bytes after the first. MyCert, by contrast, points to an identifier and not to a
// certificate record.
struct TEncryptParams {
  uint32_t Flag;
  TCertId* MyCert;
  int32_t ReceiverNum;
  TCertificate* Receivers;
};
static_assert(sizeof(TEncryptParams) == 32 && offsetof(TEncryptParams, MyCert) == 8 &&
              offsetof(TEncryptParams, ReceiverNum) == 16 && offsetof(TEncryptParams, Receivers) == 24);

// The fields end at 20, and 4 bytes of tail padding bring the size to 24. Info has the same mask
// type as TCertificate::Fields, so the ci constants apply to it.
struct TDecryptParams {
  uint32_t Flag;
  TCertId* MyCert;
  TCertInfo Info;
};
static_assert(sizeof(TDecryptParams) == 24 && offsetof(TDecryptParams, MyCert) == 8 &&
              offsetof(TDecryptParams, Info) == 16);

// Three arrays are passed as a count with a pointer. PolicyNum fits beside KeyUsage without
// padding, while ExtKeyUsageNum and ExtensionNum are each followed by 4 unused bytes. Info ends at
// 76, and tail padding makes 80.
struct TVerifyParams {
  uint32_t Flag;
  TCertId* MyCert;
  uint32_t KeyUsage;
  int32_t PolicyNum;
  char** Policies;
  int32_t ExtKeyUsageNum;
  char** ExtKeyUsage;
  int32_t ExtensionNum;
  TCertExtension* Extensions;
  // nSignToDelete and MinSigns share one 8-byte slot at 64; widening either one would move Info
  // and break the check below.
  int32_t nSignToDelete;
  int32_t MinSigns;
  TCertInfo Info;
};
static_assert(sizeof(TVerifyParams) == 80 && offsetof(TVerifyParams, MyCert) == 8 &&
              offsetof(TVerifyParams, KeyUsage) == 16 && offsetof(TVerifyParams, PolicyNum) == 20 &&
              offsetof(TVerifyParams, Policies) == 24 && offsetof(TVerifyParams, ExtKeyUsageNum) == 32 &&
              offsetof(TVerifyParams, ExtKeyUsage) == 40 && offsetof(TVerifyParams, ExtensionNum) == 48 &&
              offsetof(TVerifyParams, Extensions) == 56 && offsetof(TVerifyParams, nSignToDelete) == 64 &&
              offsetof(TVerifyParams, MinSigns) == 68 && offsetof(TVerifyParams, Info) == 72);

// Taken by VerifyCertificatePolicy. It resembles TVerifyParams but has another layout: size comes
// first, flag moves to 4 and keyusage to 20 instead of 16, so one record cannot stand in for the
// other.
struct TVerifyPolicyParams {
  uint32_t size;
  uint32_t flag;
  TCertId* mycert;
  // Seconds in the same 32-bit form as the certificate dates. TVerifyParams has no field of this
  // kind.
  TVcertTime check_time;
  uint32_t keyusage;
  int32_t eku_num;
  char** extkeyusages;
  int32_t policy_num;
  char** policies;
};
static_assert(sizeof(TVerifyPolicyParams) == 56 && offsetof(TVerifyPolicyParams, flag) == 4 &&
              offsetof(TVerifyPolicyParams, mycert) == 8 && offsetof(TVerifyPolicyParams, check_time) == 16 &&
              offsetof(TVerifyPolicyParams, keyusage) == 20 && offsetof(TVerifyPolicyParams, eku_num) == 24 &&
              offsetof(TVerifyPolicyParams, extkeyusages) == 32 && offsetof(TVerifyPolicyParams, policy_num) == 40 &&
              offsetof(TVerifyPolicyParams, policies) == 48);

struct TFindParams {
  uint32_t Flag;
  TCertId* MyCert;
  // Held by value, so TFindParams carries a whole certificate record and Info lands at 16 + 408 =
  // 424. The template has its own Fields mask, which is separate from Info.
  TCertificate CertTemplate;
  TCertInfo Info;
};
static_assert(sizeof(TFindParams) == 432 && offsetof(TFindParams, MyCert) == 8 &&
              offsetof(TFindParams, CertTemplate) == 16 && offsetof(TFindParams, Info) == 424);

// The certificates are stored one after another at Certs, 408 bytes apart. Readers should test
// both the count and the pointer, as ToString does.
struct TFindResult {
  int32_t Num;
  TCertificate* Certs;
};
static_assert(sizeof(TFindResult) == 16 && offsetof(TFindResult, Certs) == 8);

// Describes one signature of a TVerifyResult, so a result can mix different statuses. Status has
// the type that VCERT_GetErrorText takes. Cert may be null; ToString then leaves the signer out.
struct TSignStatus {
  TVcertStatus Status;
  TVcertTime Time;
  TCertificate* Cert;
};
static_assert(sizeof(TSignStatus) == 16 && offsetof(TSignStatus, Time) == 4 && offsetof(TSignStatus, Cert) == 8);

// Filled through the verify entry points and handed back through FreeVerifyResult, which takes the
// address of this record and not of the array inside it.
struct TVerifyResult {
  int32_t SignNum;
  TSignStatus* Signs;
};
static_assert(sizeof(TVerifyResult) == 16 && offsetof(TVerifyResult, Signs) == 8);

// Handed back through FreeDecryptResult. The certificate is held by value, so there is no pointer
// to test; its Fields mask is what ToString looks at instead.
struct TDecryptResult {
  TCertificate Sender;
};
static_assert(sizeof(TDecryptResult) == 408);

// CertId is a pointer and may be null, in which case the text gives only the time.
// TEncryptedInfoResult differs in this: its recipients array and its sender hold the identifiers
// by value.
struct TSignInfo {
  TVcertTime Time;
  TCertId* CertId;
};
static_assert(sizeof(TSignInfo) == 16 && offsetof(TSignInfo, CertId) == 8);

// InfoType and SignNum share the first 8 bytes, so SignNum is at 4, whereas the count in
// TVerifyResult is at 0. The record goes back through FreeSignedInfoResult.
struct TSignedInfoResult {
  int32_t InfoType;
  int32_t SignNum;
  TSignInfo* Infos;
};
static_assert(sizeof(TSignedInfoResult) == 16 && offsetof(TSignedInfoResult, SignNum) == 4 &&
              offsetof(TSignedInfoResult, Infos) == 8);

// recipients points to an array of 24-byte identifiers, while sender is embedded at 16, which
// gives 16 + 24 = 40. ToString writes the type and the recipients but not the sender.
struct TEncryptedInfoResult {
  int32_t InfoType;
  int32_t recipients_num;
  TCertId* recipients;
  TCertId sender;
};
static_assert(sizeof(TEncryptedInfoResult) == 40 && offsetof(TEncryptedInfoResult, recipients_num) == 4 &&
              offsetof(TEncryptedInfoResult, recipients) == 8 && offsetof(TEncryptedInfoResult, sender) == 16);

// InitializeEx takes its parameter record as void*, so the compiler does not notice a record that
// does not fit the mode. Size is 64 bits wide, and Flag at 8 is followed by 4 bytes of padding
// before the first pointer.
struct TLocalParam {
  uint64_t Size;
  uint32_t Flag;
  char* pse;
  char* LocalStore;
  char* Ldap;
  char* PinCode;
};
static_assert(sizeof(TLocalParam) == 48 && offsetof(TLocalParam, Flag) == 8 && offsetof(TLocalParam, pse) == 16 &&
              offsetof(TLocalParam, LocalStore) == 24 && offsetof(TLocalParam, Ldap) == 32 &&
              offsetof(TLocalParam, PinCode) == 40);

// Flag, TimeOut and Num fill offsets 8 to 19, then 4 bytes of padding align Servers at 24. Servers
// is an array of text pointers, like ExtKeyUsage in TCertificate.
struct TCrSrvParam {
  uint64_t Size;
  uint32_t Flag;
  uint32_t TimeOut;
  int32_t Num;
  char** Servers;
};
static_assert(sizeof(TCrSrvParam) == 32 && offsetof(TCrSrvParam, Flag) == 8 && offsetof(TCrSrvParam, TimeOut) == 12 &&
              offsetof(TCrSrvParam, Num) == 16 && offsetof(TCrSrvParam, Servers) == 24);

// Signer or recipient identifier inside a CMS message.
struct TCmsCertID {
  int32_t _type;  // TIdChoice: 0 issuer and serial number, 1 key id
  // Each member is 16 bytes long, reserved[2] included, so the union runs from 8 to 23 and
  // reserved2 follows at 24.
  union {
    TIssuerAndSerial IssuerAndSerial;
    TMemBlk KeyId;
    void* reserved[2];
  };
  void* reserved2;
};
static_assert(sizeof(TCmsCertID) == 32 && offsetof(TCmsCertID, IssuerAndSerial) == 8);

// SignerId is 32 bytes held by value, from 24 to 55; signingTime and AuthAttr_num then share the
// slot at 56. The attribute arrays are plain void*, so their elements cannot be read through this
// header.
struct TCmsSigInf {
  int32_t Version;
  char* DigestAlg;
  char* SignatureAlg;
  TCmsCertID SignerId;
  TVcertTime signingTime;
  int32_t AuthAttr_num;
  void* AuthAttrs;
  int32_t UnauthAttr_num;
  void* UnauthAttrs;
};
static_assert(sizeof(TCmsSigInf) == 88 && offsetof(TCmsSigInf, DigestAlg) == 8 &&
              offsetof(TCmsSigInf, SignatureAlg) == 16 && offsetof(TCmsSigInf, SignerId) == 24 &&
              offsetof(TCmsSigInf, signingTime) == 56 && offsetof(TCmsSigInf, AuthAttr_num) == 60 &&
              offsetof(TCmsSigInf, AuthAttrs) == 64 && offsetof(TCmsSigInf, UnauthAttr_num) == 72 &&
              offsetof(TCmsSigInf, UnauthAttrs) == 80);

// An element of the Recipients array. Three 32-bit fields end at 12, so 4 bytes of padding come
// before OriginatorId at 16. Both identifiers are 32 bytes held by value, which gives 96 in all.
struct TCmsRecInf {
  int32_t _type;
  int32_t Index;
  int32_t Version;
  TCmsCertID OriginatorId;
  char* PublicKeyAlg;
  char* CipherAlg;
  TCmsCertID RecipientId;
};
static_assert(sizeof(TCmsRecInf) == 96 && offsetof(TCmsRecInf, Index) == 4 && offsetof(TCmsRecInf, Version) == 8 &&
              offsetof(TCmsRecInf, OriginatorId) == 16 && offsetof(TCmsRecInf, PublicKeyAlg) == 48 &&
              offsetof(TCmsRecInf, CipherAlg) == 56 && offsetof(TCmsRecInf, RecipientId) == 64);

// Message types of TCmsMsgInf::_type.
inline constexpr int32_t kCmsSignedData = 1;
// These are the provider's own numbers. In the CMS object identifiers signed data ends in 2 and
// enveloped data in 3, so those must not be used here.
inline constexpr int32_t kCmsEnvelopedData = 2;

// Signers and Certs are separate arrays with a count of their own each, SignerNum and CertNum, so
// one count must not be used to walk the other array.
struct TCmsSignedInf {
  int32_t SignerNum;
  int32_t CertNum;
  TCmsSigInf* Signers;
  TMemBlk* Certs;
  char* ContentType;
  void* reserved;
};
// Has the same 40 bytes as TCmsSignedInf, and both begin with a count. Reading the wrong one of
// the two therefore gives a number that looks plausible, and _type has to be tested first.
struct TCmsEnvelopedInf {
  int32_t RecipientNum;
  int32_t Version;
  TCmsRecInf* Recipients;
  char* ContentType;
  char* CipherAlg;
  void* reserved;
};
// Only the sizes are checked here. Two pointers changing places would still give 40, so the order
// of the fields must be kept by hand.
static_assert(sizeof(TCmsSignedInf) == 40 && sizeof(TCmsEnvelopedInf) == 40);

// Filled through CmsBlkMsgInfMem or CmsBlkMsgInfFile and handed back through CmsFreeMsgInf. For a
// _type other than the two constants above, ToString reads neither union member.
struct TCmsMsgInf {
  int32_t _type;
  uint32_t Flags;
  union {
    TCmsSignedInf Signed;
    TCmsEnvelopedInf Enveloped;
  };
};
static_assert(sizeof(TCmsMsgInf) == 48 && offsetof(TCmsMsgInf, Flags) == 4 && offsetof(TCmsMsgInf, Signed) == 8);

// Numbered from 0 by position, so CRSRV_FUNC_RESIGN is 6. A value inserted in the middle would
// renumber the ones after it.
enum TcrsrvFunction : int32_t {
  CRSRV_FUNC_NO,
  CRSRV_FUNC_ENCRYPT,
  CRSRV_FUNC_DECRYPT,
  CRSRV_FUNC_SIGN,
  CRSRV_FUNC_ADDCERT,
  CRSRV_FUNC_ADDCRL,
  CRSRV_FUNC_RESIGN,
};

// Modes of VCERT_InitializeEx.
inline constexpr int32_t kVcertCryptServer = 0;
inline constexpr int32_t kVcertCryptLocal = 1;

// The entry points in binding order: X(position, name, result, parameters).
// Each is exported as "VCERT_" + name. Those the program never calls take the
// context only; a provider may give them any signature it likes.
#define VCERT_UNUSED (void* Ctx)
// The rows are expanded into the names, the enum, the function types and the fields, getters and
// binding of TVCERTApi. Names are laid out by row order, but the enum and the binding use the
// written number, so the two must agree. A new row also means changing kVcertEntryPointCount and
// perhaps the group bounds. Binding casts a symbol's address to the row's type, so a wrong
// parameter list compiles and shows only when the function is called.
#define VCERT_ENTRY_POINTS(X)                                                                              \
  X(0, AllocMem, TVcertStatus, VCERT_UNUSED)                                                               \
  X(1, FindCert, TVcertStatus, (void* Ctx, TFindParams* Params, TFindResult* Result))                     \
  X(2, FreeCert, void, (void* Ctx, TCertificate* Cert))                                                   \
  X(3, FreeCertId, TVcertStatus, VCERT_UNUSED)                                                             \
  X(4, FreeDecryptResult, void, (void* Ctx, TDecryptResult* Result))                                      \
  X(5, FreeFindResult, TVcertStatus, VCERT_UNUSED)                                                         \
  X(6, FreeMem, void, (void* Ctx, void* Ptr))                                                             \
  X(7, FreeVerifyResult, void, (void* Ctx, TVerifyResult* Result))                                        \
  X(8, GenRandom, TVcertStatus, (void* Ctx, uint32_t Length, TMemBlk* Out))                                \
  X(9, GetErrorText, const char*, (TVcertStatus Status, char* Buffer, uint64_t BufferLength))              \
  X(10, Initialize, TVcertStatus, VCERT_UNUSED)                                                            \
  X(11, InitializeEx, TVcertStatus, (int32_t Mode, void* Params, void** Ctx))                              \
  X(12, Match, TVcertStatus, VCERT_UNUSED)                                                                 \
  X(13, ParseCert, TVcertStatus, (void* Ctx, TMemBlk* Der, TCertInfo Fields, TCertificate* Cert))          \
  X(14, ImportMem, TVcertStatus, (void* Ctx, TImportParams* Params, TMemBlk* Cert))                        \
  X(15, ImportFile, TVcertStatus, VCERT_UNUSED)                                                            \
  X(16, ExportMem, TVcertStatus, VCERT_UNUSED)                                                             \
  X(17, ExportFile, TVcertStatus, VCERT_UNUSED)                                                            \
  X(18, SetAuthData, TVcertStatus, (void* Ctx, TMemBlk* Password))                                         \
  X(19, ShowCertificate, TVcertStatus, (void* Ctx, TMemBlk* Der))                                          \
  X(20, Uninitialize, TVcertStatus, (void* Ctx))                                                           \
  X(21, UpdateCRLs, TVcertStatus, (void* Ctx))                                                             \
  X(22, VerifyCert, TVcertStatus, (void* Ctx, TVerifyParams* Params, TMemBlk* Der, TCertificate* Cert))    \
  X(23, ReallocMem, TVcertStatus, VCERT_UNUSED)                                                            \
  X(24, SignHashMem, TVcertStatus, VCERT_UNUSED)                                                           \
  X(25, VerifyHashMem, TVcertStatus, VCERT_UNUSED)                                                         \
  X(26, CopyCert, TVcertStatus, VCERT_UNUSED)                                                              \
  X(27, EncodeMem, TVcertStatus, VCERT_UNUSED)                                                             \
  X(28, DecodeMem, TVcertStatus, VCERT_UNUSED)                                                             \
  X(29, DuplicateContext, void*, (void* Ctx))                                                              \
  X(30, VerifyCertificatePolicy, TVcertStatus, (void* Ctx, TVerifyPolicyParams* Params, TMemBlk* Der))     \
  X(31, Authorize, TVcertStatus, (void* Ctx, TCertId* Session, int32_t Function, TMemBlk* Password))      \
  X(32, ParseCrl, TVcertStatus, VCERT_UNUSED)                                                              \
  X(33, FreeCrl, TVcertStatus, VCERT_UNUSED)                                                               \
  X(34, VerifyCrlPolicy, TVcertStatus, VCERT_UNUSED)                                                       \
  X(35, ShowCrl, TVcertStatus, VCERT_UNUSED)                                                               \
  X(36, GetErrorLineEx, TVcertStatus,                                                                      \
    (void* Ctx, TMemBlk* Error, TMemBlk* File, uint32_t* Line, TMemBlk* Data))                             \
  X(37, ShowCertificateEx, TVcertStatus, VCERT_UNUSED)                                                     \
  X(38, ShowCrlEx, TVcertStatus, VCERT_UNUSED)                                                             \
  X(39, BlkHashMem, TVcertStatus, (void* Ctx, const char* Algorithm, TMemBlk* In, TMemBlk* Hash))          \
  X(40, BlkHashFile, TVcertStatus, (void* Ctx, const char* Algorithm, const char* In, TMemBlk* Hash))      \
  X(41, CmsBlkAttSignMem, TVcertStatus, (void* Ctx, TSignParams* Params, TMemBlk* Data, TMemBlk* Out))     \
  X(42, CmsBlkAttSignFile, TVcertStatus, (void* Ctx, TSignParams* Params, const char* Data, const char* Out)) \
  X(43, CmsStrAttSignInitMem, TVcertStatus, VCERT_UNUSED)                                                  \
  X(44, CmsStrAttSignUpdateMem, TVcertStatus, VCERT_UNUSED)                                                \
  X(45, CmsStrAttSignFinalMem, TVcertStatus, VCERT_UNUSED)                                                 \
  X(46, CmsStrAttSignFile, TVcertStatus, VCERT_UNUSED)                                                     \
  X(47, CmsBlkDetSignMem, TVcertStatus,                                                                    \
    (void* Ctx, TSignParams* Params, TMemBlk* Data, TMemBlk* AddTo, TMemBlk* Out))                         \
  X(48, CmsBlkDetSignFile, TVcertStatus,                                                                   \
    (void* Ctx, TSignParams* Params, const char* Data, const char* AddTo, const char* Out))                 \
  X(49, CmsStrDetSignInitMem, TVcertStatus, VCERT_UNUSED)                                                  \
  X(50, CmsStrDetSignUpdateMem, TVcertStatus, VCERT_UNUSED)                                                \
  X(51, CmsStrDetSignFinalMem, TVcertStatus, VCERT_UNUSED)                                                 \
  X(52, CmsStrDetSignFile, TVcertStatus, VCERT_UNUSED)                                                     \
  X(53, CmsBlkAttVerifyMem, TVcertStatus,                                                                  \
    (void* Ctx, TVerifyParams* Params, TMemBlk* Cms, TMemBlk* Out, TVerifyResult* Result))                 \
  X(54, CmsBlkAttVerifyFile, TVcertStatus,                                                                 \
    (void* Ctx, TVerifyParams* Params, const char* Cms, const char* Out, TVerifyResult* Result))           \
  X(55, CmsStrAttVerifyInitMem, TVcertStatus, VCERT_UNUSED)                                                \
  X(56, CmsStrAttVerifyUpdateMem, TVcertStatus, VCERT_UNUSED)                                              \
  X(57, CmsStrAttVerifyFinalMem, TVcertStatus, VCERT_UNUSED)                                               \
  X(58, CmsStrAttVerifyFile, TVcertStatus, VCERT_UNUSED)                                                   \
  X(59, CmsBlkDetVerifyMem, TVcertStatus,                                                                  \
    (void* Ctx, TVerifyParams* Params, TMemBlk* Data, TMemBlk* CmsIn, TMemBlk* CmsOut, TVerifyResult* Result)) \
  X(60, CmsBlkDetVerifyFile, TVcertStatus,                                                                 \
    (void* Ctx, TVerifyParams* Params, const char* Data, const char* CmsIn, const char* CmsOut,            \
     TVerifyResult* Result))                                                                               \
  X(61, CmsStrDetVerifyInitMem, TVcertStatus, VCERT_UNUSED)                                                \
  X(62, CmsStrDetVerifyUpdateMem, TVcertStatus, VCERT_UNUSED)                                              \
  X(63, CmsStrDetVerifyFinalMem, TVcertStatus, VCERT_UNUSED)                                               \
  X(64, CmsStrDetVerifyFile, TVcertStatus, VCERT_UNUSED)                                                   \
  X(65, CmsBlkEncryptMem, TVcertStatus, (void* Ctx, TEncryptParams* Params, TMemBlk* Data, TMemBlk* Out))  \
  X(66, CmsBlkEncryptFile, TVcertStatus,                                                                   \
    (void* Ctx, TEncryptParams* Params, const char* Data, const char* Out))                                \
  X(67, CmsStrEncryptInitMem, TVcertStatus, VCERT_UNUSED)                                                  \
  X(68, CmsStrEncryptUpdateMem, TVcertStatus, VCERT_UNUSED)                                                \
  X(69, CmsStrEncryptFinalMem, TVcertStatus, VCERT_UNUSED)                                                 \
  X(70, CmsStrEncryptFile, TVcertStatus, VCERT_UNUSED)                                                     \
  X(71, CmsBlkDecryptMem, TVcertStatus,                                                                    \
    (void* Ctx, TDecryptParams* Params, TMemBlk* Cms, TMemBlk* Out, TDecryptResult* Result))               \
  X(72, CmsBlkDecryptFile, TVcertStatus,                                                                   \
    (void* Ctx, TDecryptParams* Params, const char* Cms, const char* Out, TDecryptResult* Result))         \
  X(73, CmsStrDecryptInitMem, TVcertStatus, VCERT_UNUSED)                                                  \
  X(74, CmsStrDecryptUpdateMem, TVcertStatus, VCERT_UNUSED)                                                \
  X(75, CmsStrDecryptFinalMem, TVcertStatus, VCERT_UNUSED)                                                 \
  X(76, CmsStrDecryptFile, TVcertStatus, VCERT_UNUSED)                                                     \
  X(77, CmsBlkSignAttachMem, TVcertStatus, VCERT_UNUSED)                                                   \
  X(78, CmsBlkSignAttachFile, TVcertStatus, VCERT_UNUSED)                                                  \
  X(79, CmsBlkSignDetachMem, TVcertStatus, VCERT_UNUSED)                                                   \
  X(80, CmsBlkSignDetachFile, TVcertStatus, VCERT_UNUSED)                                                  \
  X(81, CmsStrSignDetachInitMem, TVcertStatus, VCERT_UNUSED)                                               \
  X(82, CmsStrSignDetachUpdateMem, TVcertStatus, VCERT_UNUSED)                                             \
  X(83, CmsStrSignDetachFinalMem, TVcertStatus, VCERT_UNUSED)                                              \
  X(84, CmsStrSignDetachFile, TVcertStatus, VCERT_UNUSED)                                                  \
  X(85, CmsBlkMsgInfMem, TVcertStatus, (void* Ctx, TMemBlk* Cms, TCmsMsgInf* Info, uint32_t Flag))         \
  X(86, CmsBlkMsgInfFile, TVcertStatus, (void* Ctx, const char* Cms, TCmsMsgInf* Info, uint32_t Flag))     \
  X(87, CmsStrMsgInfInitMem, TVcertStatus, VCERT_UNUSED)                                                   \
  X(88, CmsStrMsgInfUpdateMem, TVcertStatus, VCERT_UNUSED)                                                 \
  X(89, CmsStrMsgInfFinalMem, TVcertStatus, VCERT_UNUSED)                                                  \
  X(90, CmsStrMsgInfFile, TVcertStatus, VCERT_UNUSED)                                                      \
  X(91, CmsFreeMsgInf, TVcertStatus, (void* Ctx, TCmsMsgInf* Info))                                        \
  X(92, AddCRL, TVcertStatus, VCERT_UNUSED)                                                                \
  X(93, AddCertificate, TVcertStatus, (void* Ctx, TAddParams* Params, TMemBlk* Cert))                      \
  X(94, DecryptAndVerifyFile, TVcertStatus,                                                                \
    (void* Ctx, TDecryptParams* Decrypt, TVerifyParams* Verify, const char* In, const char* Out,           \
     TDecryptResult* DecryptResult, TVerifyResult* VerifyResult))                                          \
  X(95, DecryptAndVerifyMem, TVcertStatus,                                                                 \
    (void* Ctx, TDecryptParams* Decrypt, TVerifyParams* Verify, TMemBlk* In, TMemBlk* Out,                 \
     TDecryptResult* DecryptResult, TVerifyResult* VerifyResult))                                          \
  X(96, DecryptFile, TVcertStatus,                                                                         \
    (void* Ctx, TDecryptParams* Params, const char* In, const char* Out, TDecryptResult* Result))          \
  X(97, DecryptMem, TVcertStatus,                                                                          \
    (void* Ctx, TDecryptParams* Params, TMemBlk* In, TMemBlk* Out, TDecryptResult* Result))                \
  X(98, EncryptFile, TVcertStatus, (void* Ctx, TEncryptParams* Params, const char* In, const char* Out))   \
  X(99, EncryptMem, TVcertStatus, (void* Ctx, TEncryptParams* Params, TMemBlk* In, TMemBlk* Out))          \
  X(100, EncryptedInfoFile, TVcertStatus, (void* Ctx, const char* In, TEncryptedInfoResult* Result))       \
  X(101, EncryptedInfoMem, TVcertStatus, (void* Ctx, TMemBlk* In, TEncryptedInfoResult* Result))           \
  X(102, FreeEncryptedInfoResult, void, (void* Ctx, TEncryptedInfoResult* Result))                         \
  X(103, FreeSignedInfoResult, void, (void* Ctx, TSignedInfoResult* Result))                               \
  X(104, HashFile, TVcertStatus, (void* Ctx, const char* In, TMemBlk* Hash))                               \
  X(105, HashMem, TVcertStatus, (void* Ctx, TMemBlk* In, TMemBlk* Hash))                                   \
  X(106, DetachSignMem, TVcertStatus, VCERT_UNUSED)                                                        \
  X(107, DetachSignFile, TVcertStatus, VCERT_UNUSED)                                                       \
  X(108, AttachSignMem, TVcertStatus, VCERT_UNUSED)                                                        \
  X(109, AttachSignFile, TVcertStatus, VCERT_UNUSED)                                                       \
  X(110, SignAndEncryptFile, TVcertStatus,                                                                 \
    (void* Ctx, TSignParams* Sign, TEncryptParams* Encrypt, const char* In, const char* Out))              \
  X(111, SignAndEncryptMem, TVcertStatus,                                                                  \
    (void* Ctx, TSignParams* Sign, TEncryptParams* Encrypt, TMemBlk* In, TMemBlk* Out))                    \
  X(112, SignFile, TVcertStatus,                                                                           \
    (void* Ctx, TSignParams* Params, const char* Data, const char* AddTo, const char* Out))                \
  X(113, SignMem, TVcertStatus, (void* Ctx, TSignParams* Params, TMemBlk* Data, TMemBlk* AddTo, TMemBlk* Out)) \
  X(114, SignedInfoFile, TVcertStatus, (void* Ctx, const char* In, TSignedInfoResult* Result))             \
  X(115, SignedInfoMem, TVcertStatus, (void* Ctx, TMemBlk* In, TSignedInfoResult* Result))                 \
  X(116, VerifyAndSignFile, TVcertStatus,                                                                  \
    (void* Ctx, TVerifyParams* Verify, TSignParams* Sign, const char* Data, const char* SigIn,             \
     const char* SigOut, TVerifyResult* Result))                                                           \
  X(117, VerifyAndSignMem, TVcertStatus,                                                                   \
    (void* Ctx, TVerifyParams* Verify, TSignParams* Sign, TMemBlk* Data, TMemBlk* SigIn, TMemBlk* SigOut,  \
     TVerifyResult* Result))                                                                               \
  X(118, VerifyFile, TVcertStatus,                                                                         \
    (void* Ctx, TVerifyParams* Params, const char* Data, const char* SigIn, const char* SigOut,            \
     TVerifyResult* Result))                                                                               \
  X(119, VerifyMem, TVcertStatus,                                                                          \
    (void* Ctx, TVerifyParams* Params, TMemBlk* Data, TMemBlk* SigIn, TMemBlk* SigOut, TVerifyResult* Result)) \
  X(120, Ctrl, TVcertStatus, VCERT_UNUSED)                                                                 \
  X(121, GetErrorLine, TVcertStatus, VCERT_UNUSED)                                                         \
  X(122, CheckExpiringCertKey, TVcertStatus, VCERT_UNUSED)                                                 \
  X(123, GetPkcs7InfoMem, TVcertStatus, VCERT_UNUSED)                                                      \
  X(124, GetPkcs7InfoFile, TVcertStatus, VCERT_UNUSED)                                                     \
  X(125, FreePkcs7Info, TVcertStatus, VCERT_UNUSED)                                                        \
  X(126, CreateSession, TVcertStatus, VCERT_UNUSED)                                                        \
  X(127, FreeSession, TVcertStatus, VCERT_UNUSED)                                                          \
  X(128, SessionExport, TVcertStatus, VCERT_UNUSED)                                                        \
  X(129, SessionImport, TVcertStatus, VCERT_UNUSED)                                                        \
  X(130, SessionDerive, TVcertStatus, VCERT_UNUSED)                                                        \
  X(131, SessionEncrypt, TVcertStatus, VCERT_UNUSED)                                                       \
  X(132, SessionDecrypt, TVcertStatus, VCERT_UNUSED)                                                       \
  X(133, CreateConnection, TVcertStatus, (void* Ctx, int32_t Server, void** Conn))                         \
  X(134, FreeConnection, void, (void* Ctx, void* Conn))                                                    \
  X(135, ClientStep1, TVcertStatus, (void* Ctx, void* Conn, TCertificate* ServerCert, TMemBlk* Msg1))      \
  X(136, ServerStep2, TVcertStatus, (void* Ctx, void* Conn, TMemBlk* Msg1, TMemBlk* Msg2))                 \
  X(137, ClientStep3, TVcertStatus, (void* Ctx, void* Conn, TMemBlk* Msg2, TMemBlk* Msg3))                 \
  X(138, ServerStep4, TVcertStatus, (void* Ctx, void* Conn, TMemBlk* Msg3, TMemBlk* Msg4))                 \
  X(139, ClientStep5, TVcertStatus, (void* Ctx, void* Conn, TMemBlk* Msg4))                                \
  X(140, ConnectionEncrypt, TVcertStatus, (void* Ctx, void* Conn, TMemBlk* In, TMemBlk* Out))              \
  X(141, ConnectionDecrypt, TVcertStatus, (void* Ctx, void* Conn, TMemBlk* In, TMemBlk* Out))              \
  X(142, ConnectionCtrl, TVcertStatus, (void* Ctx, void* Conn, int32_t Command, void* Value))

// TDLLProcs: the position of each entry point, named "fn" + name.
enum TDLLProcs : int {
// The value is the row's written number and not the enum's own counting; row 31 gives fnAuthorize
// = 31.
#define VCERT_ENUM(Index, Name, Result, Params) fn##Name = Index,
  VCERT_ENTRY_POINTS(VCERT_ENUM)
#undef VCERT_ENUM
};
// Highest position plus one, 142 + 1. It sizes the name table and the array of addresses in
// TVCERTApi::Bind, which also compares it with the number of rows.
inline constexpr int kVcertEntryPointCount = 143;

// The function types, TVCERT_<name>Fn.
#define VCERT_FN_TYPE(Index, Name, Result, Params) using TVCERT_##Name##Fn = Result(*) Params;
// Row 6 becomes TVCERT_FreeMemFn = void (*)(void* Ctx, void* Ptr). The parentheses around the
// row's last argument let a parameter list with commas pass as a single macro argument.
VCERT_ENTRY_POINTS(VCERT_FN_TYPE)
#undef VCERT_FN_TYPE

// Positions of the groups the binding treats apart.
inline constexpr int kVcertCmsFirst = 37, kVcertCmsLast = 91;
// Starts right after the CMS range. With the 37 positions from 0 to 36, the 55 CMS and 51 simple
// ones make 143, so a position belongs to exactly one of the three parts.
inline constexpr int kVcertSimpleFirst = 92, kVcertSimpleLast = 142;
// Lies inside the simple range and runs to the same end: 17 positions, from CreateSession to
// ConnectionCtrl. These are the ones Bind may take from the auxiliary library.
inline constexpr int kVcertAuxFirst = 126, kVcertAuxLast = 142;

}  // namespace connection
