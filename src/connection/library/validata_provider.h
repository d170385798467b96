// One context of the outside crypto provider: TValidataCryptoProvider signs,
// encrypts, decrypts, verifies and hashes files and memory blocks, finds its
// certificates and turns every provider status into an EValidataError with the
// provider's text and error stack. TValidataCryptoProviderV5 drives the
// simple-format and PKCS #7 entry points, TValidataCryptoProviderV6 the CMS
// block ones; the creation functions choose between them from the library.
// A provider is used by one thread at a time; creating and releasing contexts
// is serialised process-wide. Blocks the provider fills are given back with
// FreeMemBlk; certificates and signatures are in validata_certificates.h.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "connection/library/crypto_api.h"
#include "connection/library/validata_certificates.h"
#include "connection/library/validata_settings.h"
#include "rtl/enum_set.h"
#include "rtl/exceptions.h"

namespace connection {

// Statuses the program raises itself or tells apart.
inline constexpr TVcertStatus kVcertDupCtxFailed = 0xE0700001;
inline constexpr TVcertStatus kVcertWrongMode = 0xE0700004;
inline constexpr TVcertStatus kVcertNoCapability = 0xE0700014;
inline constexpr TVcertStatus kVcertBadSignature = 0xE0700019;
inline constexpr TVcertStatus kVcertNotSigned = 0xE070001A;
inline constexpr TVcertStatus kVcertNotEncrypted1 = 0xE0700083;
inline constexpr TVcertStatus kVcertNotEncrypted2 = 0xE0700022;
inline constexpr TVcertStatus kVcertNotCms = 0xE070000F;
inline constexpr TVcertStatus kVcertRetryInit1 = 0xE070002D;
inline constexpr TVcertStatus kVcertRetryInit2 = 0xE0700034;
inline constexpr TVcertStatus kVcertNothingFound1 = 0xE0700036;
inline constexpr TVcertStatus kVcertNotFound = 0xE0700046;
inline constexpr TVcertStatus kVcertNoKeyStore = 0xE071002A;
inline constexpr TVcertStatus kVcertDisplayCancelled = 0xE072008A;

// The most crypto servers one remote context may name.
inline constexpr int kMaxCryptoServers = 100;

// A failed provider call, or a request the program refuses itself: the text,
// the status (or the program's own code), the operation or entry point that
// failed and the provider's error stack (lines joined by CR LF).
class EValidataError : public rtl::Exception {
public:
  EValidataError(QString Text, TVcertStatus Code, QString Source, QString Stack = QString());
  TVcertStatus ErrorCode() const { return fErrorCode; }
  const QString& SourceName() const { return fSourceName; }
  const QString& ErrorStack() const { return fStack; }
  // The stack with each CR LF replaced by LineSeparator (unchanged for an
  // empty separator or CR LF itself).
  QString StackTrace(const QString& LineSeparator) const;

private:
  TVcertStatus fErrorCode;
  QString fSourceName;
  QString fStack;
};

enum TValidataExtension : uint8_t { vexSecureChannel, vexApiVersion5, vexApiVersion6 };
using TValidataExtensions = rtl::EnumSet<TValidataExtension, uint8_t>;
enum TValidataInitOption : uint8_t { vioUseCurrentProfile };
using TValidataInitOptions = rtl::EnumSet<TValidataInitOption, uint8_t>;

class TValidataCryptoProvider;
using TValidataProfileLoadEvent = std::function<void(TValidataCryptoProvider* Sender, const QString& ProfileName)>;
using TValidataLogEvent = std::function<void(const QString& Msg)>;

// The class a creation function is asked for: Any (the base class) and V6
// prefer the CMS interface, V5 the simple one when the library offers it.
enum class TValidataProviderClass { Any, V5, V6 };

class TValidataCryptoProvider {
public:
  using Ptr = std::unique_ptr<TValidataCryptoProvider>;
  using TReceivers = std::vector<TValidataCertificate*>;

  // A provider for a profile of the profiles file (with its prefix; the
  // current profile when the bare name is empty and vioUseCurrentProfile is set).
  static Ptr CreateLocal(const QString& AProfileName, uint32_t AInitFlags, const TValidataProfileLoadEvent& aOnLoad,
                         const TValidataLogEvent& aOnLog, TValidataCapabilities aCapabilities,
                         TValidataInitOptions aOptions, TValidataProviderClass Class = TValidataProviderClass::Any);
  // A provider over a key store folder.
  static Ptr CreateLocalEx(int PkiType, const QString& PSEFolder, const QString& Ldap, uint32_t InitFlags,
                           const TValidataLogEvent& OnLog, TValidataCapabilities Capabilities,
                           TValidataProviderClass Class = TValidataProviderClass::Any);
  // A provider on crypto servers (at most kMaxCryptoServers).
  static Ptr CreateRemote(int PkiType, const QStringList& Servers, const QString& Alias, uint32_t Timeout,
                          TValidataCapabilities Capabilities, const TValidataProfileLoadEvent& OnLoad,
                          TValidataProviderClass Class = TValidataProviderClass::Any);
  // ServersText holds one server per line.
  static Ptr CreateRemote(int PkiType, const QString& ServersText, const QString& Alias, uint32_t Timeout,
                          TValidataCapabilities Capabilities, const TValidataProfileLoadEvent& OnLoad,
                          TValidataProviderClass Class = TValidataProviderClass::Any);
  // A second provider over a copy of the context; binds the library again.
  Ptr Duplicate() const;

  virtual ~TValidataCryptoProvider();
  TValidataCryptoProvider(const TValidataCryptoProvider&) = delete;
  TValidataCryptoProvider& operator=(const TValidataCryptoProvider&) = delete;

  // Where a library kind's library is looked for under the provider root:
  // the kind's own file unless set. No kind of PKI kind 2 names a library, so
  // the tests point one at the stand-in to reach that kind's local start-up.
  // An empty File restores the default.
  static void SetLibraryFile(TValidataLibType Kind, const QString& File);
  static QString LibraryFile(TValidataLibType Kind);

  // ---- Signing, encryption, decryption, verification (Pkcs7Format must be true) ----
  void SignFile(bool Pkcs7Format, const QString& DataFileName, const QString& SignedFileName, bool DetachedSign,
                const QString& AddSignToFile, bool AddSessionCertificate);
  // An empty SignedMem is filled by the provider (give it back with FreeMemBlk).
  void SignMem(bool Pkcs7Format, const TMemBlk& InputMem, TMemBlk& SignedMem, bool DetachedSign,
               const TMemBlk* AddSignToMem, bool AddSessionCertificate);
  void EncryptFile(bool Pkcs7Format, const QString& SourceFileName, const QString& EncryptedFileName,
                   const TReceivers& Receivers);
  void EncryptFile(bool Pkcs7Format, const QString& SourceFileName, const QString& EncryptedFileName,
                   const TValidataCertificates& Receivers);
  void EncryptMem(bool Pkcs7Format, const TMemBlk& SourceMem, TMemBlk& EncryptedMem, const TReceivers& Receivers);
  void EncryptMem(bool Pkcs7Format, const TMemBlk& SourceMem, TMemBlk& EncryptedMem,
                  const TValidataCertificates& Receivers);
  void SignAndEncryptFile(bool Pkcs7Format, const QString& SourceFileName, const QString& CodedFileName,
                          const TReceivers& Receivers);
  void SignAndEncryptFile(bool Pkcs7Format, const QString& SourceFileName, const QString& CodedFileName,
                          const TValidataCertificates& Receivers);
  void SignAndEncryptMem(bool Pkcs7Format, const TMemBlk& SourceMem, TMemBlk& CodedMem, const TReceivers& Receivers);
  void SignAndEncryptMem(bool Pkcs7Format, const TMemBlk& SourceMem, TMemBlk& CodedMem,
                         const TValidataCertificates& Receivers);
  // SenderCertificate, when given, receives the sender's certificate (or null).
  void DecryptFile(const QString& EncryptedFileName, const QString& DecryptedFileName,
                   std::unique_ptr<TValidataCertificate>* SenderCertificate);
  void DecryptMem(const TMemBlk& EncryptedMem, TMemBlk& DecryptedMem,
                  std::unique_ptr<TValidataCertificate>* SenderCertificate);
  // False for a bad signature (the signatures carry their statuses); raises
  // on other failures. Without DeleteSignature, UnsignedFileName/UnsignedMem
  // is the detached data (or empty); with it, where the data goes.
  bool VerifyFile(std::unique_ptr<TValidataSignatures>& Signatures, const QString& SignedFileName,
                  const QString& UnsignedFileName, bool DeleteSignature);
  bool VerifyMem(std::unique_ptr<TValidataSignatures>& Signatures, const TMemBlk& SignedMem, TMemBlk* UnsignedMem,
                 bool DeleteSignature);
  bool DecryptAndVerifyFile(const QString& CodedFileName, const QString& PlainFileName,
                            std::unique_ptr<TValidataCertificate>* SenderCertificate,
                            std::unique_ptr<TValidataSignatures>& Signatures);
  bool DecryptAndVerifyMem(const TMemBlk& CodedMem, TMemBlk& PlainMem,
                           std::unique_ptr<TValidataCertificate>* SenderCertificate,
                           std::unique_ptr<TValidataSignatures>& Signatures);
  void VerifyAndSignFile(std::unique_ptr<TValidataSignatures>& Signatures, bool Pkcs7Format,
                         const QString& DataFileName, const QString& OutputFileName,
                         const QString& DetachedSignFileName);
  void VerifyAndSignMem(std::unique_ptr<TValidataSignatures>& Signatures, bool Pkcs7Format, const TMemBlk& SourceMem,
                        TMemBlk& OutputMem, const TMemBlk* DetachedSignMem);

  // ---- Inspection: false for data of another kind ----
  bool IsEncryptedFile(const QString& FileName, std::unique_ptr<TValidataCertificate>* Sender,
                       TValidataCertificates* Receivers);
  bool IsEncryptedMem(const TMemBlk& Data, std::unique_ptr<TValidataCertificate>* Sender,
                      TValidataCertificates* Receivers);
  bool IsSignedFile(const QString& FileName);
  bool IsSignedMem(const TMemBlk& Data);
  void HashFile(const QString& FileName, TMemBlk& Hash);
  void HashMem(const TMemBlk& InData, TMemBlk& Hash);

  // ---- Certificates and other operations ----
  void AddCertificate(const TMemBlk& CertData);
  void AddCertificate(const TValidataCertificate& Certificate);
  void GenRandom(uint32_t Length, TMemBlk& RandomValue);
  void UpdateCRLs();
  // True when the session certificate's private key ends within the days
  // the profiles file allows ("MyExpirationInDays"); DaysLeft gets the days.
  bool PrivateKeyExpires(uint32_t* DaysLeft);
  QString GetErrorStack() const;
  void SetAuthData(const QByteArray& Password);
  void Authorize(const QByteArray& Password);
  void FreeMem(void* Ptr) const;
  // Gives a block the provider filled back and clears it.
  void FreeMemBlk(TMemBlk& Mem) const;

  // Certificates of Subjects (split at line feeds and ";") whose extended key
  // usages confirm ExtKeyUsageList; the number added to Certificates (a list is
  // made when it is null).
  int FindAllCertificates(std::unique_ptr<TValidataCertificates>& Certificates, const QString& SubjectList,
                          bool AllKeyUsages, const QString& ExtKeyUsageList, bool FindRemote, bool UISelect,
                          bool RaiseNotFoundError, bool CheckAlgorithm);
  // Certificates whose fields FieldIds[i] (TCertInfo bit numbers) hold Values[i].
  int FindAllCertificates(std::unique_ptr<TValidataCertificates>& Certificates, const std::vector<uint32_t>& FieldIds,
                          const QStringList& Values, bool FindRemote, bool UISelect, bool RaiseNotFoundError,
                          bool CheckAlgorithm);

  // ---- Properties ----
  const TVCERTApi& Api() const { return *fApi; }
  int PkiType() const { return fPkiType; }
  TValidataLibType LibType() const { return fLibType; }
  const QString& DllName() const { return fDllName; }
  void* Context() const { return fContext; }
  const QString& PSEPath() const { return fPSEPath; }
  const QString& LocalPath() const { return fLocalPath; }
  const QString& LdapPath() const { return fLdapPath; }
  bool LocalMode() const { return fLocalMode; }
  bool CryptoServerMode() const { return !fLocalMode; }
  const QString& ProfileName() const { return fProfileName; }
  uint32_t InitFlags() const { return fInitFlags; }
  uint32_t RPCTimeout() const { return fRPCTimeout; }
  const QStringList& CryptoServers() const { return fCryptoServers; }
  TValidataExtensions Extensions() const { return fExtensions; }
  TValidataCapabilities Capabilities();
  TValidataCertificate* SessionCertificate();
  void SetSessionCertificate(TValidataCertificate* Value);
  TValidataCertificates& SessionCertificates();
  bool IsV6() const { return fV6; }

  // The session's identifier for the MyCert of a parameter record: null in
  // local mode; raises rsNoRemoteSession (source Source) in crypto-server
  // mode without a session certificate.
  TCertId* SessionCertId(const char* Source);
  // Status 0 passes; any other raises EValidataError with the provider's
  // text and error stack.
  void Check(TVcertStatus Status, const QString& Source) const;

protected:
  explicit TValidataCryptoProvider(bool V6) : fV6(V6) {}

  // The version's operations; the public ones prepare the records first.
  virtual void DoSignFile(TSignParams& Params, const QString& Data, const QString& Signed, bool Detached,
                          const QString& AddTo) = 0;
  virtual void DoSignMem(TSignParams& Params, const TMemBlk& In, TMemBlk& Out, bool Detached,
                         const TMemBlk* AddTo) = 0;
  virtual void DoEncryptFile(TEncryptParams& Params, const QString& In, const QString& Out) = 0;
  virtual void DoEncryptMem(TEncryptParams& Params, const TMemBlk& In, TMemBlk& Out) = 0;
  virtual void DoSignAndEncryptFile(TSignParams& Sign, TEncryptParams& Encrypt, const QString& In,
                                    const QString& Out) = 0;
  virtual void DoSignAndEncryptMem(TSignParams& Sign, TEncryptParams& Encrypt, const TMemBlk& In, TMemBlk& Out) = 0;
  virtual TVcertStatus DoDecryptFile(TDecryptParams& Params, const QString& In, const QString& Out,
                                     TDecryptResult& Result) = 0;
  virtual TVcertStatus DoDecryptMem(TDecryptParams& Params, const TMemBlk& In, TMemBlk& Out,
                                    TDecryptResult& Result) = 0;
  // Data: the detached data or null; Out: where the unsigned data goes or null.
  virtual TVcertStatus DoVerifyFile(TVerifyParams& Params, const QString& Signed, const QString& Data,
                                    const QString& Out, TVerifyResult& Result) = 0;
  virtual TVcertStatus DoVerifyMem(TVerifyParams& Params, const TMemBlk& Signed, TMemBlk* Data, TMemBlk* Out,
                                   TVerifyResult& Result) = 0;
  virtual TVcertStatus DoDecryptAndVerifyFile(TDecryptParams& Decrypt, TVerifyParams& Verify, const QString& In,
                                              const QString& Out, TDecryptResult& DecryptResult,
                                              TVerifyResult& VerifyResult) = 0;
  virtual TVcertStatus DoDecryptAndVerifyMem(TDecryptParams& Decrypt, TVerifyParams& Verify, const TMemBlk& In,
                                             TMemBlk& Out, TDecryptResult& DecryptResult,
                                             TVerifyResult& VerifyResult) = 0;
  virtual void DoVerifyAndSignFile(TVerifyParams& Verify, TSignParams& Sign, const QString& Data,
                                   const QString& SigIn, const QString& SigOut, bool Detached,
                                   TVerifyResult& Result) = 0;
  virtual void DoVerifyAndSignMem(TVerifyParams& Verify, TSignParams& Sign, const TMemBlk* Data, const TMemBlk& SigIn,
                                  TMemBlk& SigOut, bool Detached, TVerifyResult& Result) = 0;
  virtual bool DoIsEncryptedFile(const QString& FileName, std::unique_ptr<TValidataCertificate>* Sender,
                                 TValidataCertificates* Receivers) = 0;
  virtual bool DoIsEncryptedMem(const TMemBlk& Data, std::unique_ptr<TValidataCertificate>* Sender,
                                TValidataCertificates* Receivers) = 0;
  virtual bool DoIsSignedFile(const QString& FileName) = 0;
  virtual bool DoIsSignedMem(const TMemBlk& Data) = 0;
  virtual void DoHashFile(const QString& FileName, TMemBlk& Hash) = 0;
  virtual void DoHashMem(const TMemBlk& InData, TMemBlk& Hash) = 0;
  virtual void DoAddCertificate(const TMemBlk& CertData) = 0;

  // Signatures of a verification result, whose records are given back.
  std::unique_ptr<TValidataSignatures> TakeSignatures(TVerifyResult& Result);
  // The sender of a decryption result, or the result given back.
  void TakeSender(TDecryptResult& Result, std::unique_ptr<TValidataCertificate>* SenderCertificate);
  // Adds the recipient (issuer and serial, or key id) found in the stores,
  // or a free-standing certificate with its issuer and serial.
  void AddRecipient(TValidataCertificates& Receivers, const char* Issuer, const char* Serial, const QString& KeyId);
  QByteArray FileArg(const QString& FileName) const;
  // Raises for an entry point the library may lack and does.
  void RequireEntryPoint(const void* EntryPoint, int Position) const;

  std::unique_ptr<TVCERTApi> fApi;
  uint8_t fPkiType = 1;
  TValidataLibType fLibType = dllZPKI;
  QString fDllName;
  void* fContext = nullptr;
  QString fPSEPath, fLocalPath, fLdapPath;
  bool fLocalMode = false;
  TValidataCertificate* fSessionCertificate = nullptr;
  std::unique_ptr<TValidataCertificates> fSessionCertificates;
  QString fProfileName;
  uint32_t fInitFlags = 0;
  TValidataCapabilities fWantedCapabilities;
  TValidataExtensions fExtensions;
  uint32_t fRPCTimeout = 0;
  QStringList fCryptoServers;
  QString fCrSrvAlias;
  QByteArray fCrSrvAliasBytes;
  TCertId fAliasId{};
  bool fV6;

private:
  static Ptr DoCreate(TValidataProviderClass Class, int PkiType, bool CryptoServer,
                      TValidataCapabilities Capabilities);
  void InitLocal(const QString& PSEFolder, const QString& PSEPath, const QString& LocalPath, const QString& Ldap,
                 uint32_t InitFlags, const TValidataLogEvent& OnLog);
  void InitRemote(const QStringList& Servers, const QString& Alias, uint32_t Timeout,
                  const TValidataProfileLoadEvent& OnLoad);
  void VerifySessionCertificate();
  void PrepareEncrypt(TEncryptParams& Params, std::vector<TCertificate>& Records, const TReceivers& Receivers);
  // The search every certificate lookup goes through.
  int FindCertificates(TFindParams& Params, std::unique_ptr<TValidataCertificates>& Certs, bool RaiseNotFound,
                       TValidataCapabilities WantedCapabilities, bool CheckAlgorithm,
                       const std::function<bool(const TValidataCertificate&)>& Filter);
  void FillFindParams(TFindParams& Params, bool FindRemote, bool UISelect, const char* Source);

  friend class TValidataCryptoProviderV5;
  friend class TValidataCryptoProviderV6;
};

}  // namespace connection
