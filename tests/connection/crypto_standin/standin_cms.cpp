// Signatures, enveloped data and message information of the crypto
// provider's stand-in, for both interface generations: the CMS block entry
// points and the older simple-format ones (PKCS #7, which CMS reads and writes).
#include <openssl/err.h>

#include <cstdlib>
#include <cstring>

#include "crypto_standin/standin.h"

namespace standin {

namespace {

// Signs, verifies, encrypts, decrypts and describes CMS messages with OpenSSL behind a C
// interface. The exported functions turn memory blocks or files into strings, hand them to shared
// workers such as Sign, Verify, Encrypt, Decrypt and MessageInfo, and pass successful output back
// through Output, Put or WriteFile. The key, certificate and known certificates come from the
// Context behind the handle. Result structures are filled with heap copies, so a caller must
// release them with the matching free function before using them again, because the workers clear
// a result without freeing what it held.
CMS_ContentInfo* ParseCms(const std::string& Bytes) {
  BIO* in = BIO_new_mem_buf(Bytes.data(), int(Bytes.size()));
  CMS_ContentInfo* cms = d2i_CMS_bio(in, nullptr);
  BIO_free(in);
  return cms;
}

// Copies the bytes out, because BIO_get_mem_data only lends a pointer into the BIO's own buffer,
// which dies when the caller frees the BIO. The explicit size keeps zero bytes inside binary
// content.
std::string MemText(BIO* Bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(Bio, &data);
  return std::string(data, size_t(size));
}

// Answers an empty string when the encoding fails, so an empty result never stands for a valid
// message. The caller keeps ownership of Cms.
std::string CmsDer(CMS_ContentInfo* Cms) {
  BIO* out = BIO_new(BIO_s_mem());
  std::string bytes = i2d_CMS_bio(out, Cms) == 1 ? MemText(out) : std::string();
  BIO_free(out);
  return bytes;
}

int TypeOf(CMS_ContentInfo* Cms) { return OBJ_obj2nid(CMS_get0_type(Cms)); }

// Reads the time the signer wrote into the signed attributes, and answers 0 when the attribute is
// missing or holds neither of the two ASN.1 time types. It is the signer's own claim; nothing here
// compares it with a clock.
TVcertTime SigningTime(CMS_SignerInfo* Si) {
  // The -1 starts the search before the first attribute. A negative index back means the attribute
  // was not found.
  const int index = CMS_signed_get_attr_by_NID(Si, NID_pkcs9_signingTime, -1);
  if (index < 0) return 0;
  ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(Si, index), 0);
  if (!value || (value->type != V_ASN1_UTCTIME && value->type != V_ASN1_GENERALIZEDTIME)) return 0;
  // The cast works because OpenSSL uses one string structure for ASN1_TIME and the other ASN.1
  // strings; the type check above makes sure that the content really is a time.
  return UnixTime(reinterpret_cast<const ASN1_TIME*>(value->value.asn1_string));
}

// Records how a message names a certificate: by key identifier if there is one, otherwise by
// issuer and serial number. Only the fields of the chosen form are written, so callers start with
// zeroed structures and a null KeyIdText, and can test KeyIdText afterwards to see which form was
// used. The strings are allocated copies that outlive the parsed message.
void FillId(const ASN1_OCTET_STRING* KeyId, X509_NAME* Issuer, ASN1_INTEGER* Serial, int32_t& Type,
            TIssuerAndSerial& IssuerAndSerial, char*& KeyIdText) {
  if (KeyId) {
    Type = idKeyId;
    KeyIdText = Dup(HexUpper(ASN1_STRING_get0_data(KeyId), size_t(ASN1_STRING_length(KeyId))));
  } else {
    Type = idIssuerAndSerial;
    IssuerAndSerial.Issuer = Dup(Issuer ? NameText(Issuer) : std::string());
    IssuerAndSerial.SerialNumber = Dup(Serial ? SerialText(Serial) : std::string());
  }
}

// Frees the strings that belong to the stored type, then zeroes the structure. The pointers are
// null afterwards, so a second call frees nothing. The TCertId itself stays with the caller, who
// may hold it in an array, inside another structure or in its own allocation.
void FreeCertId(TCertId& Id) {
  if (Id.ChoiceType == idIssuerAndSerial) {
    std::free(Id.IssuerAndSerial.Issuer);
    std::free(Id.IssuerAndSerial.SerialNumber);
  } else if (Id.ChoiceType == idKeyId) {
    std::free(Id.KeyId);
  }
  std::memset(&Id, 0, sizeof(Id));
}

// Does the same for the CMS form of the identifier, where the key identifier is a memory block
// instead of a plain string.
void FreeCmsId(TCmsCertID& Id) {
  if (Id._type == idIssuerAndSerial) {
    std::free(Id.IssuerAndSerial.Issuer);
    std::free(Id.IssuerAndSerial.SerialNumber);
  } else if (Id._type == idKeyId) {
    std::free(Id.KeyId.buf);
  }
  std::memset(&Id, 0, sizeof(Id));
}

// Releases the signer list but not Result itself, which belongs to the caller. Count and pointer
// are reset, so calling it again, or on an empty result, does nothing.
void FreeVerify(TVerifyResult* Result) {
  if (!Result) return;
  for (int i = 0; i < Result->SignNum && Result->Signs; ++i) {
    // Two steps are needed: FreeRecord gets the record to release what it holds, then free
    // releases the record's own allocation.
    FreeRecord(Result->Signs[i].Cert);
    std::free(Result->Signs[i].Cert);
  }
  std::free(Result->Signs);
  Result->SignNum = 0;
  Result->Signs = nullptr;
}

// Makes a new signed message, or adds one more signer to the message in AddTo. An AddTo that is
// null or empty means a new message. Out is written only when the signing step succeeded.
TVcertStatus Sign(Context* Ctx, const TSignParams* Params, const std::string& Data, const std::string* AddTo,
                  bool Detached, std::string& Out) {
  if (!Ctx || !Ctx->MyKey) return STANDIN_FAIL(Ctx, kBadParameter, "no signing key");
  unsigned flags = CMS_BINARY | (Detached ? CMS_DETACHED : 0u);
  // The signer's certificate is embedded only when flag bit 8 is set; null Params leave it out as
  // well. A verifier then has to find the certificate by itself, which is why Verify brings in the
  // known ones.
  if (!Params || !(Params->Flag & 8)) flags |= CMS_NOCERTS;
  CMS_ContentInfo* cms = nullptr;
  if (AddTo && !AddTo->empty()) {
    cms = ParseCms(*AddTo);
    if (!cms || TypeOf(cms) != NID_pkcs7_signed) {
      CMS_ContentInfo_free(cms);
      return STANDIN_FAIL(Ctx, kNotSigned, "signature to add to");
    }
    // CMS_REUSE_DIGEST copies the content digest from a signer already in the message, so Data is
    // not read on this path. That lets a signer be added to a detached message, but it needs an
    // existing signer that used the same digest, SHA-256.
    if (!CMS_add1_signer(cms, Ctx->MyCert, Ctx->MyKey, EVP_sha256(), flags | CMS_REUSE_DIGEST)) {
      CMS_ContentInfo_free(cms);
      return STANDIN_FAIL(Ctx, kCryptoFailure, "adding a signer");
    }
  } else {
    BIO* in = BIO_new_mem_buf(Data.data(), int(Data.size()));
    cms = CMS_sign(Ctx->MyCert, Ctx->MyKey, nullptr, in, flags);
    BIO_free(in);
    if (!cms) return STANDIN_FAIL(Ctx, kCryptoFailure, "signing");
  }
  Out = CmsDer(cms);
  CMS_ContentInfo_free(cms);
  return kOk;
}

// Verifies every signer; the content goes to Content when asked for. The
// result lists one status per signer; the call answers kBadSignature when
// any signer fails.
TVcertStatus Verify(Context* Ctx, const TVerifyParams* Params, const std::string& Signed, const std::string* Detached,
                    std::string* Content, TVerifyResult* Result) {
  // The result is emptied before the first possible failure, so that a caller can free it whatever
  // status comes back.
  if (Result) *Result = TVerifyResult{};
  CMS_ContentInfo* cms = ParseCms(Signed);
  if (!cms || TypeOf(cms) != NID_pkcs7_signed) {
    CMS_ContentInfo_free(cms);
    return STANDIN_FAIL(Ctx, kNotSigned);
  }
  // A detached message has no content to hash, so without the separate data the request is refused
  // as a parameter error and not reported as a bad signature.
  if (CMS_is_detached(cms) && !Detached) {
    CMS_ContentInfo_free(cms);
    return STANDIN_FAIL(Ctx, kBadParameter, "detached signature without its data");
  }
  STACK_OF(X509)* known = KnownStack(Ctx);
  // Attaches a certificate to each signer whose identifier matches, looking first among the known
  // ones and then, because the flags are 0, among those inside the message. Messages signed
  // without flag bit 8 depend on the known ones.
  CMS_set1_signers_certs(cms, known, 0);
  BIO* data = Detached ? BIO_new_mem_buf(Detached->data(), int(Detached->size())) : nullptr;
  BIO* out = BIO_new(BIO_s_mem());
  // OpenSSL checks the signatures and the content digest here but not the certificates: the store
  // is null and the flag turns that part off, leaving chains to CheckChain for each signer.
  // CMS_verify succeeds only as a whole. With two signers and one broken signature, whole is false
  // and both signers are listed as kBadSignature.
  const bool whole = CMS_verify(cms, known, nullptr, data, out, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) == 1;
  // Failed checks are an expected outcome here, so their entries are removed from OpenSSL's error
  // queue and cannot be mistaken for the cause of a later failure.
  ERR_clear_error();
  STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
  const int count = sk_CMS_SignerInfo_num(signers);
  // A message without signers must not count as verified, hence the test on count as well.
  bool allGood = whole && count > 0;
  if (Result && count > 0) {
    Result->Signs = static_cast<TSignStatus*>(std::calloc(size_t(count), sizeof(TSignStatus)));
    Result->SignNum = count;
  }
  for (int i = 0; i < count; ++i) {
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(signers, i);
    X509* signer = nullptr;
    CMS_SignerInfo_get0_algs(si, nullptr, &signer, nullptr, nullptr);
    TVcertStatus status = kBadSignature;
    // The chain is checked only after the signature holds, so a signer's status is kBadSignature
    // or whatever CheckChain answers, such as an expired or unknown certificate if it reports one.
    // The call as a whole still answers kBadSignature when any of them is not kOk.
    if (signer && whole && CMS_SignerInfo_verify(si) == 1) status = CheckChain(Ctx, signer, 0);
    ERR_clear_error();
    if (status != kOk) allGood = false;
    if (Result) {
      Result->Signs[i].Status = status;
      Result->Signs[i].Time = SigningTime(si);
      // A certificate that was found is recorded even when its signature failed, so the caller can
      // see who the signer claims to be. When none was found, Cert stays null from calloc. Missing
      // or zero Info asks for the full record.
      if (signer) Result->Signs[i].Cert = NewRecord(signer, Params && Params->Info ? Params->Info : kAllCertInfo);
    }
  }
  // Content is released only when the signatures and digest held. A chain failure does not hold it
  // back, so a caller can get content together with kBadSignature.
  if (Content && whole) *Content = MemText(out);
  BIO_free(out);
  BIO_free(data);
  // Only the stack is freed, not the certificates in it. The signer list and signer pointers used
  // above are borrowed from cms, so cms has to live until the loop is done.
  sk_X509_free(known);
  CMS_ContentInfo_free(cms);
  return allGood ? kOk : STANDIN_FAIL(Ctx, kBadSignature);
}

// Encrypts Data for all receivers or for none: the first certificate that cannot be parsed ends
// the loop and nothing is encrypted.
TVcertStatus Encrypt(Context* Ctx, const TEncryptParams* Params, const std::string& Data, std::string& Out) {
  if (!Params || Params->ReceiverNum < 1 || !Params->Receivers) return STANDIN_FAIL(Ctx, kBadParameter, "no receivers");
  STACK_OF(X509)* receivers = sk_X509_new_null();
  TVcertStatus status = kOk;
  for (int i = 0; i < Params->ReceiverNum && status == kOk; ++i) {
    X509* cert = ParseDer(Bytes(&Params->Receivers[i].CertEncoded));
    if (cert)
      sk_X509_push(receivers, cert);
    else
      status = STANDIN_FAIL(Ctx, kBadCertificate, "receiver");
  }
  if (status == kOk) {
    BIO* in = BIO_new_mem_buf(Data.data(), int(Data.size()));
    CMS_ContentInfo* cms = CMS_encrypt(receivers, in, EVP_aes_256_cbc(), CMS_BINARY);
    BIO_free(in);
    if (cms)
      Out = CmsDer(cms);
    else
      status = STANDIN_FAIL(Ctx, kCryptoFailure, "encrypting");
    CMS_ContentInfo_free(cms);
  }
  // The stack owns the parsed certificates, so this frees both. CMS_encrypt keeps its own
  // references and does not take them over.
  sk_X509_pop_free(receivers, X509_free);
  return status;
}

// Opens an enveloped message with the context's own key. Result is cleared but no sender is set
// here; DecryptAndVerify fills that in once it knows the signer.
TVcertStatus Decrypt(Context* Ctx, const std::string& Enveloped, std::string& Out, TDecryptResult* Result) {
  if (Result) std::memset(Result, 0, sizeof(*Result));
  if (!Ctx || !Ctx->MyKey) return STANDIN_FAIL(Ctx, kBadParameter, "no key");
  CMS_ContentInfo* cms = ParseCms(Enveloped);
  if (!cms || TypeOf(cms) != NID_pkcs7_enveloped) {
    CMS_ContentInfo_free(cms);
    return STANDIN_FAIL(Ctx, kNotEncrypted);
  }
  BIO* out = BIO_new(BIO_s_mem());
  // Passing the certificate makes OpenSSL pick the recipient entry that matches it. A failure of
  // any kind in this call is reported as kNotRecipient.
  const bool ok = CMS_decrypt(cms, Ctx->MyKey, Ctx->MyCert, nullptr, out, CMS_BINARY) == 1;
  if (ok) Out = MemText(out);
  BIO_free(out);
  CMS_ContentInfo_free(cms);
  return ok ? kOk : STANDIN_FAIL(Ctx, kNotRecipient);
}

// Decrypts, then verifies the attached signature inside; the first signer
// becomes the sender.
TVcertStatus DecryptAndVerify(Context* Ctx, const TDecryptParams* DecryptParams, const TVerifyParams* VerifyParams,
                              const std::string& In, std::string& Out, TDecryptResult* DecryptResult,
                              TVerifyResult* VerifyResult) {
  std::string signedData;
  TVcertStatus status = Decrypt(Ctx, In, signedData, DecryptResult);
  // When decryption fails, VerifyResult has not been touched, so a caller that frees it regardless
  // must have zeroed it first.
  if (status != kOk) return status;
  TVerifyResult local{};
  // A private result stands in when the caller did not ask for one, because the sender is taken
  // from the first signer's record either way.
  TVerifyResult* result = VerifyResult ? VerifyResult : &local;
  status = Verify(Ctx, VerifyParams, signedData, nullptr, &Out, result);
  // This also runs when verification failed, so the sender may be filled in although the status is
  // kBadSignature. The status alone says whether the signature holds.
  if (DecryptResult && result->SignNum > 0 && result->Signs[0].Cert) {
    X509* sender = ParseDer(Bytes(&result->Signs[0].Cert->CertEncoded));
    if (sender) FillRecord(sender, DecryptParams && DecryptParams->Info ? DecryptParams->Info : kAllCertInfo, &DecryptResult->Sender);
    X509_free(sender);
  }
  // Frees the private result. When the caller supplied its own, local was never filled and this
  // does nothing.
  FreeVerify(&local);
  return status;
}

// Turns an absent or empty block into a null pointer, which Sign reads as no earlier signature.
// The returned pointer refers to Holder, so Holder must live as long as it is used.
std::string* Optional(const TMemBlk* Block, std::string& Holder) {
  if (!Block || !Block->buf || !Block->len) return nullptr;
  Holder = Bytes(Block);
  return &Holder;
}

// The file form. Failed is written only when a name was given, so callers set it to false
// beforehand, and they must check it before using the returned pointer, which is not null even
// after a failed read.
std::string* Optional(const char* File, std::string& Holder, bool& Failed) {
  if (!File || !*File) return nullptr;
  Failed = !ReadFile(File, Holder);
  return &Holder;
}

Context* Ctx(void* C) { return static_cast<Context*>(C); }

// Callers write Output(C, Sign(..., out), Out, out), filling and passing the same string in one
// call. This works because Bytes is a reference: it is read only in here, after the worker has
// finished, whatever order the arguments are evaluated in. On failure Out is left alone.
TVcertStatus Output(void* C, TVcertStatus Status, TMemBlk* Out, const std::string& Bytes) {
  return Status == kOk ? Put(C, Out, Bytes) : Status;
}

// The type of Out selects between the two overloads: a memory block goes to Put, a file name comes
// here.
TVcertStatus Output(void* C, TVcertStatus Status, const char* Out, const std::string& Bytes) {
  if (Status != kOk) return Status;
  return WriteFile(Out, Bytes) ? kOk : STANDIN_FAIL(C, kFileError, Out ? Out : "");
}

// Declares the string in the caller's scope and returns from the calling function when the file
// cannot be read. It expands to two statements, so it cannot be the body of an if without braces,
// and it must come after the parameters it names.
#define STANDIN_READ(C, Name, File)                                       \
  std::string Name;                                                       \
  if (!ReadFile(File, Name)) return STANDIN_FAIL(C, kFileError, File ? File : "")

}  // namespace

}  // namespace standin

using namespace standin;

// ---- CMS block interface ----

extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkAttSignMem(void* C, TSignParams* Params, TMemBlk* Data, TMemBlk* Out) {
  Enter(C);
  std::string out;
  return Output(C, Sign(Ctx(C), Params, Bytes(Data), nullptr, false, out), Out, out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkAttSignFile(void* C, TSignParams* Params, const char* Data, const char* Out) {
  Enter(C);
  STANDIN_READ(C, data, Data);
  std::string out;
  return Output(C, Sign(Ctx(C), Params, data, nullptr, false, out), Out, out);
}

// Without AddTo this makes a fresh detached signature; with it, the context's signer joins the
// ones already there.
extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkDetSignMem(void* C, TSignParams* Params, TMemBlk* Data, TMemBlk* AddTo, TMemBlk* Out) {
  Enter(C);
  std::string holder, out;
  return Output(C, Sign(Ctx(C), Params, Bytes(Data), Optional(AddTo, holder), true, out), Out, out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkDetSignFile(void* C, TSignParams* Params, const char* Data, const char* AddTo,
                                                const char* Out) {
  Enter(C);
  STANDIN_READ(C, data, Data);
  std::string holder, out;
  bool failed = false;
  std::string* addTo = Optional(AddTo, holder, failed);
  // This has to stop before Sign. An unreadable file could leave the holder empty, and Sign takes
  // an empty AddTo as a request for a new message, which would lose the earlier signatures without
  // notice.
  if (failed) return STANDIN_FAIL(C, kFileError, AddTo);
  return Output(C, Sign(Ctx(C), Params, data, addTo, true, out), Out, out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkAttVerifyMem(void* C, TVerifyParams* Params, TMemBlk* Cms, TMemBlk* Out,
                                                 TVerifyResult* Result) {
  Enter(C);
  std::string content;
  const TVcertStatus status = Verify(Ctx(C), Params, Bytes(Cms), nullptr, &content, Result);
  // Content is non-empty only when the signatures themselves held, so with kBadSignature it is
  // handed over just for messages whose signer failed the chain check. The caller must look at the
  // status before relying on it.
  if (Out && (status == kOk || status == kBadSignature) && !content.empty()) Put(C, Out, content);
  return status;
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkAttVerifyFile(void* C, TVerifyParams* Params, const char* Cms, const char* Out,
                                                  TVerifyResult* Result) {
  Enter(C);
  STANDIN_READ(C, cms, Cms);
  std::string content;
  const TVcertStatus status = Verify(Ctx(C), Params, cms, nullptr, &content, Result);
  // Unlike the memory form, the file is written only on full success. A null or empty name means
  // the caller wants the check alone.
  if (Out && *Out && status == kOk && !WriteFile(Out, content)) return STANDIN_FAIL(C, kFileError, Out);
  return status;
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkDetVerifyMem(void* C, TVerifyParams* Params, TMemBlk* Data, TMemBlk* CmsIn,
                                                 TMemBlk* CmsOut, TVerifyResult* Result) {
  Enter(C);
  const std::string data = Bytes(Data);
  // The address of data is never null, even for an empty block, so Verify treats the data as given
  // and can check a detached signature over empty content.
  return Verify(Ctx(C), Params, Bytes(CmsIn), &data, nullptr, Result);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkDetVerifyFile(void* C, TVerifyParams* Params, const char* Data, const char* CmsIn,
                                                  const char* CmsOut, TVerifyResult* Result) {
  Enter(C);
  STANDIN_READ(C, data, Data);
  STANDIN_READ(C, cms, CmsIn);
  return Verify(Ctx(C), Params, cms, &data, nullptr, Result);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkEncryptMem(void* C, TEncryptParams* Params, TMemBlk* Data, TMemBlk* Out) {
  Enter(C);
  std::string out;
  return Output(C, Encrypt(Ctx(C), Params, Bytes(Data), out), Out, out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkEncryptFile(void* C, TEncryptParams* Params, const char* Data, const char* Out) {
  Enter(C);
  STANDIN_READ(C, data, Data);
  std::string out;
  return Output(C, Encrypt(Ctx(C), Params, data, out), Out, out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkDecryptMem(void* C, TDecryptParams* Params, TMemBlk* Cms, TMemBlk* Out,
                                               TDecryptResult* Result) {
  Enter(C);
  std::string out;
  // Output is written only after the whole message was decrypted, so a failed call leaves Out
  // untouched.
  return Output(C, Decrypt(Ctx(C), Bytes(Cms), out, Result), Out, out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkDecryptFile(void* C, TDecryptParams* Params, const char* Cms, const char* Out,
                                                TDecryptResult* Result) {
  Enter(C);
  STANDIN_READ(C, cms, Cms);
  std::string out;
  return Output(C, Decrypt(Ctx(C), cms, out, Result), Out, out);
}

namespace {

// Describes a signed or enveloped message without verifying or decrypting it. Info is zeroed
// before parsing, so after a failure it holds nothing to free. Other content types answer kNotCms
// with the type's short name as detail.
TVcertStatus MessageInfo(void* C, const std::string& Bytes, TCmsMsgInf* Info) {
  if (!Info) return STANDIN_FAIL(C, kBadParameter);
  std::memset(Info, 0, sizeof(*Info));
  CMS_ContentInfo* cms = ParseCms(Bytes);
  if (!cms) return STANDIN_FAIL(C, kNotCms);
  const int type = TypeOf(cms);
  TVcertStatus status = kOk;
  if (type == NID_pkcs7_signed) {
    Info->_type = kCmsSignedData;
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
    const int count = sk_CMS_SignerInfo_num(signers);
    Info->Signed.SignerNum = count;
    // At least one element is requested, since calloc of zero elements may return null. With no
    // signers, SignerNum is 0 and Signers still points to an array that can be freed.
    Info->Signed.Signers = static_cast<TCmsSigInf*>(std::calloc(size_t(count > 0 ? count : 1), sizeof(TCmsSigInf)));
    for (int i = 0; i < count; ++i) {
      CMS_SignerInfo* si = sk_CMS_SignerInfo_value(signers, i);
      TCmsSigInf& out = Info->Signed.Signers[i];
      ASN1_OCTET_STRING* keyId = nullptr;
      X509_NAME* issuer = nullptr;
      ASN1_INTEGER* serial = nullptr;
      CMS_SignerInfo_get0_signer_id(si, &keyId, &issuer, &serial);
      char* keyText = nullptr;
      FillId(keyId, issuer, serial, out.SignerId._type, out.SignerId.IssuerAndSerial, keyText);
      if (keyText) {
        out.SignerId.KeyId.buf = reinterpret_cast<uint8_t*>(keyText);
        // The length is that of the hex text, not of the raw identifier, and leaves out the
        // terminating zero. The zero is still in the buffer, and EncryptedInfo relies on it.
        out.SignerId.KeyId.len = uint32_t(std::strlen(keyText));
      }
      X509_ALGOR* digest = nullptr;
      CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &digest, nullptr);
      const ASN1_OBJECT* oid = nullptr;
      if (digest) X509_ALGOR_get0(&oid, nullptr, nullptr, digest);
      // Gives OpenSSL's short name, "SHA256" for a SHA-256 signer, or an empty string when no
      // algorithm is available.
      out.DigestAlg = Dup(oid ? OBJ_nid2sn(OBJ_obj2nid(oid)) : "");
      out.signingTime = SigningTime(si);
      out.Version = 1;
    }
  } else if (type == NID_pkcs7_enveloped) {
    Info->_type = kCmsEnvelopedData;
    STACK_OF(CMS_RecipientInfo)* recipients = CMS_get0_RecipientInfos(cms);
    // Collected in a vector because the number of entries is not known up front: a key-agreement
    // recipient can hold several encrypted keys. One key-transport recipient followed by a
    // key-agreement one with two keys gives three entries with Index 0, 1 and 1. Recipients of
    // other kinds are not listed.
    std::vector<TCmsRecInf> list;
    for (int i = 0; i < sk_CMS_RecipientInfo_num(recipients); ++i) {
      CMS_RecipientInfo* ri = sk_CMS_RecipientInfo_value(recipients, i);
      auto add = [&](ASN1_OCTET_STRING* KeyId, X509_NAME* Issuer, ASN1_INTEGER* Serial) {
        TCmsRecInf rec{};
        rec._type = CMS_RecipientInfo_type(ri);
        rec.Index = i;
        char* keyText = nullptr;
        FillId(KeyId, Issuer, Serial, rec.RecipientId._type, rec.RecipientId.IssuerAndSerial, keyText);
        if (keyText) {
          rec.RecipientId.KeyId.buf = reinterpret_cast<uint8_t*>(keyText);
          rec.RecipientId.KeyId.len = uint32_t(std::strlen(keyText));
        }
        list.push_back(rec);
      };
      ASN1_OCTET_STRING* keyId = nullptr;
      X509_NAME* issuer = nullptr;
      ASN1_INTEGER* serial = nullptr;
      if (CMS_RecipientInfo_type(ri) == CMS_RECIPINFO_TRANS) {
        if (CMS_RecipientInfo_ktri_get0_signer_id(ri, &keyId, &issuer, &serial) == 1) add(keyId, issuer, serial);
      } else if (CMS_RecipientInfo_type(ri) == CMS_RECIPINFO_AGREE) {
        STACK_OF(CMS_RecipientEncryptedKey)* keys = CMS_RecipientInfo_kari_get0_reks(ri);
        for (int k = 0; k < sk_CMS_RecipientEncryptedKey_num(keys); ++k)
          if (CMS_RecipientEncryptedKey_get0_id(sk_CMS_RecipientEncryptedKey_value(keys, k), &keyId, nullptr, nullptr,
                                                &issuer, &serial) == 1)
            add(keyId, issuer, serial);
      }
    }
    Info->Enveloped.RecipientNum = int32_t(list.size());
    Info->Enveloped.Recipients = static_cast<TCmsRecInf*>(std::calloc(list.size() + 1, sizeof(TCmsRecInf)));
    // A plain byte copy hands the string pointers over to the C array. The vector's entries have
    // no destructors that free them, so from here the array is the only owner. The extra element
    // above avoids a zero-sized allocation.
    if (!list.empty()) std::memcpy(Info->Enveloped.Recipients, list.data(), list.size() * sizeof(TCmsRecInf));
  } else {
    status = STANDIN_FAIL(C, kNotCms, OBJ_nid2sn(type));
  }
  CMS_ContentInfo_free(cms);
  ERR_clear_error();
  return status;
}

}  // namespace

extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkMsgInfMem(void* C, TMemBlk* Cms, TCmsMsgInf* Info, uint32_t Flag) {
  Enter(C);
  return MessageInfo(C, Bytes(Cms), Info);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsBlkMsgInfFile(void* C, const char* Cms, TCmsMsgInf* Info, uint32_t Flag) {
  Enter(C);
  STANDIN_READ(C, cms, Cms);
  return MessageInfo(C, cms, Info);
}

// Frees what MessageInfo allocated, choosing the branch by _type, so that field must not be
// changed in between. Info itself stays with the caller and is zeroed, which makes a second call
// harmless.
extern "C" VCERT_EXPORT TVcertStatus VCERT_CmsFreeMsgInf(void* C, TCmsMsgInf* Info) {
  if (!Info) return kBadParameter;
  if (Info->_type == kCmsSignedData) {
    for (int i = 0; i < Info->Signed.SignerNum; ++i) {
      FreeCmsId(Info->Signed.Signers[i].SignerId);
      std::free(Info->Signed.Signers[i].DigestAlg);
    }
    std::free(Info->Signed.Signers);
  } else if (Info->_type == kCmsEnvelopedData) {
    for (int i = 0; i < Info->Enveloped.RecipientNum; ++i) FreeCmsId(Info->Enveloped.Recipients[i].RecipientId);
    std::free(Info->Enveloped.Recipients);
  }
  std::memset(Info, 0, sizeof(*Info));
  return kOk;
}

// ---- Simple-format (PKCS #7) interface ----

extern "C" VCERT_EXPORT TVcertStatus VCERT_SignMem(void* C, TSignParams* Params, TMemBlk* Data, TMemBlk* AddTo, TMemBlk* Out) {
  Enter(C);
  std::string holder, out;
  // In this interface the flags choose the form of the signature. Flag 10, which is 8 + 2, gives a
  // detached signature with the signer's certificate embedded; flag 0 gives an attached one
  // without it.
  const bool detached = Params && (Params->Flag & 2);
  return Output(C, Sign(Ctx(C), Params, Bytes(Data), Optional(AddTo, holder), detached, out), Out, out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_SignFile(void* C, TSignParams* Params, const char* Data, const char* AddTo, const char* Out) {
  Enter(C);
  STANDIN_READ(C, data, Data);
  std::string holder, out;
  bool failed = false;
  std::string* addTo = Optional(AddTo, holder, failed);
  if (failed) return STANDIN_FAIL(C, kFileError, AddTo);
  const bool detached = Params && (Params->Flag & 2);
  return Output(C, Sign(Ctx(C), Params, data, addTo, detached, out), Out, out);
}

// Both interface generations share one message format, so this and the next three functions only
// forward. They leave Enter to the function they call.
extern "C" VCERT_EXPORT TVcertStatus VCERT_EncryptMem(void* C, TEncryptParams* Params, TMemBlk* In, TMemBlk* Out) {
  return VCERT_CmsBlkEncryptMem(C, Params, In, Out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_EncryptFile(void* C, TEncryptParams* Params, const char* In, const char* Out) {
  return VCERT_CmsBlkEncryptFile(C, Params, In, Out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_DecryptMem(void* C, TDecryptParams* Params, TMemBlk* In, TMemBlk* Out,
                                         TDecryptResult* Result) {
  return VCERT_CmsBlkDecryptMem(C, Params, In, Out, Result);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_DecryptFile(void* C, TDecryptParams* Params, const char* In, const char* Out,
                                          TDecryptResult* Result) {
  return VCERT_CmsBlkDecryptFile(C, Params, In, Out, Result);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_SignAndEncryptMem(void* C, TSignParams* SignParams, TEncryptParams* EncryptParams,
                                                TMemBlk* In, TMemBlk* Out) {
  Enter(C);
  std::string signedData, out;
  // The inner signature is attached, because DecryptAndVerify passes no separate data and could
  // not check a detached one. If signing fails, encryption is skipped and its status is returned.
  TVcertStatus status = Sign(Ctx(C), SignParams, Bytes(In), nullptr, false, signedData);
  if (status == kOk) status = Encrypt(Ctx(C), EncryptParams, signedData, out);
  return Output(C, status, Out, out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_SignAndEncryptFile(void* C, TSignParams* SignParams, TEncryptParams* EncryptParams,
                                                 const char* In, const char* Out) {
  Enter(C);
  STANDIN_READ(C, data, In);
  std::string signedData, out;
  TVcertStatus status = Sign(Ctx(C), SignParams, data, nullptr, false, signedData);
  if (status == kOk) status = Encrypt(Ctx(C), EncryptParams, signedData, out);
  return Output(C, status, Out, out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_DecryptAndVerifyMem(void* C, TDecryptParams* DecryptParams, TVerifyParams* VerifyParams,
                                                  TMemBlk* In, TMemBlk* Out, TDecryptResult* DecryptResult,
                                                  TVerifyResult* VerifyResult) {
  Enter(C);
  std::string out;
  const TVcertStatus status =
      DecryptAndVerify(Ctx(C), DecryptParams, VerifyParams, Bytes(In), out, DecryptResult, VerifyResult);
  // As in VCERT_CmsBlkAttVerifyMem, content can accompany kBadSignature when only the chain check
  // failed. The file form below writes on kOk alone.
  if ((status == kOk || status == kBadSignature) && !out.empty() && Out) Put(C, Out, out);
  return status;
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_DecryptAndVerifyFile(void* C, TDecryptParams* DecryptParams, TVerifyParams* VerifyParams,
                                                   const char* In, const char* Out, TDecryptResult* DecryptResult,
                                                   TVerifyResult* VerifyResult) {
  Enter(C);
  STANDIN_READ(C, data, In);
  std::string out;
  const TVcertStatus status = DecryptAndVerify(Ctx(C), DecryptParams, VerifyParams, data, out, DecryptResult, VerifyResult);
  if (status == kOk && !WriteFile(Out, out)) return STANDIN_FAIL(C, kFileError, Out ? Out : "");
  return status;
}

namespace {

// Flag 2: Data holds the detached data and SigIn the signature; otherwise
// SigIn is the signed message and its content goes to SigOut (when removing
// signatures, flag 4) or to Data.
TVcertStatus VerifySimple(void* C, const TVerifyParams* Params, const std::string* Data, const std::string& SigIn,
                          std::string& Content, TVerifyResult* Result) {
  // Without flag 2 the data is withheld from Verify even if the caller supplied it, so a detached
  // message then fails with kBadParameter.
  const bool detached = Params && (Params->Flag & 2);
  return Verify(Ctx(C), Params, SigIn, detached ? Data : nullptr, detached ? nullptr : &Content, Result);
}

}  // namespace

extern "C" VCERT_EXPORT TVcertStatus VCERT_VerifyMem(void* C, TVerifyParams* Params, TMemBlk* Data, TMemBlk* SigIn, TMemBlk* SigOut,
                                        TVerifyResult* Result) {
  Enter(C);
  // Data can be input and output of the same call, so its bytes are copied before anything is
  // written back.
  const std::string data = Bytes(Data);
  std::string content;
  const TVcertStatus status = VerifySimple(C, Params, &data, Bytes(SigIn), content, Result);
  if (status == kOk && !(Params && (Params->Flag & 2))) {
    // The content goes to Data with flag 0 and to SigOut with flag 4. With flag 2 set, as in 2 or
    // 6, this block is skipped because the caller already has the data.
    TMemBlk* target = Params && (Params->Flag & 4) ? SigOut : Data;
    if (target) return Put(C, target, content);
  }
  return status;
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_VerifyFile(void* C, TVerifyParams* Params, const char* Data, const char* SigIn,
                                         const char* SigOut, TVerifyResult* Result) {
  Enter(C);
  STANDIN_READ(C, sig, SigIn);
  std::string data, content;
  const bool detached = Params && (Params->Flag & 2);
  // Data is read only in detached mode. Otherwise it names the file to be written, which need not
  // exist yet.
  if (detached && !ReadFile(Data, data)) return STANDIN_FAIL(C, kFileError, Data ? Data : "");
  const TVcertStatus status = VerifySimple(C, Params, &data, sig, content, Result);
  if (status == kOk && !detached) {
    const char* target = Params && (Params->Flag & 4) ? SigOut : Data;
    if (target && *target && !WriteFile(target, content)) return STANDIN_FAIL(C, kFileError, target);
  }
  return status;
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_VerifyAndSignMem(void* C, TVerifyParams* VerifyParams, TSignParams* SignParams,
                                               TMemBlk* Data, TMemBlk* SigIn, TMemBlk* SigOut, TVerifyResult* Result) {
  Enter(C);
  const bool detached = VerifyParams && (VerifyParams->Flag & 2);
  const std::string data = Bytes(Data), sigIn = Bytes(SigIn);
  std::string content, out;
  // Existing signatures are checked first, and a new one is added only if they are all good.
  // Result is filled in either case and has to be freed by the caller.
  TVcertStatus status = Verify(Ctx(C), VerifyParams, sigIn, detached ? &data : nullptr, &content, Result);
  if (status != kOk) return status;
  // The verified message is passed as the one to add to, so the earlier signers stay and the new
  // signature covers the same content digest.
  status = Sign(Ctx(C), SignParams, detached ? data : content, &sigIn, detached, out);
  if (status != kOk) return status;
  return Put(C, SigOut, out);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_VerifyAndSignFile(void* C, TVerifyParams* VerifyParams, TSignParams* SignParams,
                                                const char* Data, const char* SigIn, const char* SigOut,
                                                TVerifyResult* Result) {
  Enter(C);
  const bool detached = VerifyParams && (VerifyParams->Flag & 2);
  STANDIN_READ(C, sigIn, SigIn);
  std::string data, content, out;
  if (detached && !ReadFile(Data, data)) return STANDIN_FAIL(C, kFileError, Data ? Data : "");
  TVcertStatus status = Verify(Ctx(C), VerifyParams, sigIn, detached ? &data : nullptr, &content, Result);
  if (status != kOk) return status;
  status = Sign(Ctx(C), SignParams, detached ? data : content, &sigIn, detached, out);
  return Output(C, status, SigOut, out);
}

namespace {

// Lists who signed and when they claim to have done so, without checking a signature. InfoType is
// 2 for a detached message and 1 for an attached one.
TVcertStatus SignedInfo(void* C, const std::string& Bytes, TSignedInfoResult* Result) {
  if (!Result) return STANDIN_FAIL(C, kBadParameter);
  std::memset(Result, 0, sizeof(*Result));
  CMS_ContentInfo* cms = ParseCms(Bytes);
  if (!cms || TypeOf(cms) != NID_pkcs7_signed) {
    CMS_ContentInfo_free(cms);
    return STANDIN_FAIL(C, kNotSigned);
  }
  STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
  const int count = sk_CMS_SignerInfo_num(signers);
  Result->InfoType = CMS_is_detached(cms) ? 2 : 1;
  Result->SignNum = count;
  Result->Infos = static_cast<TSignInfo*>(std::calloc(size_t(count > 0 ? count : 1), sizeof(TSignInfo)));
  for (int i = 0; i < count; ++i) {
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(signers, i);
    ASN1_OCTET_STRING* keyId = nullptr;
    X509_NAME* issuer = nullptr;
    ASN1_INTEGER* serial = nullptr;
    CMS_SignerInfo_get0_signer_id(si, &keyId, &issuer, &serial);
    // Each identifier gets its own allocation because the result holds a pointer to it, which
    // VCERT_FreeSignedInfoResult frees separately. The zeroed memory also gives FillId the null
    // KeyId it needs.
    auto* id = static_cast<TCertId*>(std::calloc(1, sizeof(TCertId)));
    FillId(keyId, issuer, serial, id->ChoiceType, id->IssuerAndSerial, id->KeyId);
    Result->Infos[i].CertId = id;
    Result->Infos[i].Time = SigningTime(si);
  }
  CMS_ContentInfo_free(cms);
  // A message without signers answers kNotSigned although Infos has been allocated, so the caller
  // must free the result after this failure too.
  return count > 0 ? kOk : STANDIN_FAIL(C, kNotSigned);
}

// Takes the recipient list from MessageInfo and converts it to the older result layout. A message
// that parses but is not enveloped answers kNotEncrypted, after the description has been released.
TVcertStatus EncryptedInfo(void* C, const std::string& Bytes, TEncryptedInfoResult* Result) {
  if (!Result) return STANDIN_FAIL(C, kBadParameter);
  std::memset(Result, 0, sizeof(*Result));
  TCmsMsgInf info{};
  TVcertStatus status = MessageInfo(C, Bytes, &info);
  if (status != kOk) return status;
  if (info._type != kCmsEnvelopedData) {
    VCERT_CmsFreeMsgInf(C, &info);
    return STANDIN_FAIL(C, kNotEncrypted);
  }
  const int count = info.Enveloped.RecipientNum;
  Result->InfoType = 1;
  Result->recipients_num = count;
  Result->recipients = static_cast<TCertId*>(std::calloc(size_t(count > 0 ? count : 1), sizeof(TCertId)));
  for (int i = 0; i < count; ++i) {
    TCmsCertID& from = info.Enveloped.Recipients[i].RecipientId;
    TCertId& to = Result->recipients[i];
    to.ChoiceType = from._type;
    // The strings are moved, not copied: each source field is cleared right after its pointer is
    // taken. Otherwise VCERT_CmsFreeMsgInf below would free strings that the result still refers
    // to.
    if (from._type == idKeyId) {
      to.KeyId = reinterpret_cast<char*>(from.KeyId.buf);  // the hex text, zero-terminated
      from.KeyId = TMemBlk{};
    } else {
      to.IssuerAndSerial = from.IssuerAndSerial;
      from.IssuerAndSerial = TIssuerAndSerial{};
    }
  }
  VCERT_CmsFreeMsgInf(C, &info);
  return kOk;
}

}  // namespace

extern "C" VCERT_EXPORT TVcertStatus VCERT_SignedInfoMem(void* C, TMemBlk* In, TSignedInfoResult* Result) {
  Enter(C);
  return SignedInfo(C, Bytes(In), Result);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_SignedInfoFile(void* C, const char* In, TSignedInfoResult* Result) {
  Enter(C);
  STANDIN_READ(C, data, In);
  return SignedInfo(C, data, Result);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_EncryptedInfoMem(void* C, TMemBlk* In, TEncryptedInfoResult* Result) {
  Enter(C);
  return EncryptedInfo(C, Bytes(In), Result);
}

extern "C" VCERT_EXPORT TVcertStatus VCERT_EncryptedInfoFile(void* C, const char* In, TEncryptedInfoResult* Result) {
  Enter(C);
  STANDIN_READ(C, data, In);
  return EncryptedInfo(C, data, Result);
}

// ---- Results ----

extern "C" VCERT_EXPORT void VCERT_FreeVerifyResult(void* C, TVerifyResult* Result) { FreeVerify(Result); }

// Releases only what the sender record holds, since Sender is embedded in the result. Decrypt
// clears the result at the start, so there is a zeroed record here when no sender was found.
extern "C" VCERT_EXPORT void VCERT_FreeDecryptResult(void* C, TDecryptResult* Result) {
  if (Result) FreeRecord(&Result->Sender);
}

extern "C" VCERT_EXPORT void VCERT_FreeSignedInfoResult(void* C, TSignedInfoResult* Result) {
  if (!Result) return;
  for (int i = 0; i < Result->SignNum && Result->Infos; ++i) {
    // The strings go first, then the identifier's own allocation, because FreeCertId leaves the
    // structure itself in place.
    if (Result->Infos[i].CertId) FreeCertId(*Result->Infos[i].CertId);
    std::free(Result->Infos[i].CertId);
  }
  std::free(Result->Infos);
  std::memset(Result, 0, sizeof(*Result));
}

extern "C" VCERT_EXPORT void VCERT_FreeEncryptedInfoResult(void* C, TEncryptedInfoResult* Result) {
  if (!Result) return;
  // Here the identifiers sit directly in the array, so only their strings are freed one by one and
  // the array goes in a single call.
  for (int i = 0; i < Result->recipients_num && Result->recipients; ++i) FreeCertId(Result->recipients[i]);
  std::free(Result->recipients);
  FreeCertId(Result->sender);
  std::memset(Result, 0, sizeof(*Result));
}
