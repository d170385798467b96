// Certificates of the outside crypto provider: TValidataCertificate keeps the
// provider's record and answers identity, validity, key usage and subject
// questions; TValidataCertificates is a list that shares its certificates with
// other lists (a certificate ends with the last list that lets it go);
// TValidataSignature(s) report what a verification found. The certificate
// search itself is TValidataCryptoProvider::FindAllCertificates.
// A certificate is used on its provider's thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "connection/library/crypto_records.h"
#include "rtl/date_time.h"
#include "rtl/enum_set.h"

namespace connection {

class TValidataCryptoProvider;

enum TValidataAlgorithmFamily : uint8_t { vafValidata, vafRsa, vafTumar };
enum TValidataCapability : uint8_t { vcpSigning, vcpEncryption };
using TValidataCapabilities = rtl::EnumSet<TValidataCapability, uint8_t>;

class TValidataCertificate {
public:
  // Parses a DER block with the provider.
  TValidataCertificate(TValidataCryptoProvider* CP, const TMemBlk& MemBlk);
  // Loads a DER file and parses it.
  TValidataCertificate(TValidataCryptoProvider* CP, const QString& FileName);
  // Takes the record over: with a provider its inner data is the provider's
  // and is given back when the certificate ends, also when this raises
  // (rsCertWOKeyId for a record without hash, key id, or issuer and serial).
  TValidataCertificate(TValidataCryptoProvider* CP, const TCertificate* Cert);
  // A free-standing certificate that names only its issuer and serial number.
  static std::unique_ptr<TValidataCertificate> FreeStanding(const QByteArray& Issuer, const QByteArray& Serial);
  ~TValidataCertificate();
  TValidataCertificate(const TValidataCertificate&) = delete;
  TValidataCertificate& operator=(const TValidataCertificate&) = delete;

  // A copy parsed again from the DER encoding by the same provider.
  std::unique_ptr<TValidataCertificate> Duplicate() const;
  // Shows the certificate through the provider; false when the user cancelled.
  bool Show() const;

  // Whether extended key usages are checked: always, unless the legacy
  // cut-off is switched on and the certificate begins on 1 July 2020 or later.
  bool ShouldCheckExtKeyUsage() const;
  bool ConfirmsExtKeyUsage(const QString& AExtKeyUsage) const;
  bool ConfirmsExtKeyUsages(const QStringList& List, bool ConfirmAll) const;
  // List split at ";", "," and line breaks.
  bool ConfirmsExtKeyUsages(const QString& List, bool ConfirmAll) const;
  bool ConfirmsExtKeyUsages(const TValidataCertificate& Other, bool ConfirmAll) const;
  // Off by default: certificates beginning on 1 July 2020 or later then skip
  // the extended key usage checks, as releases before this one did.
  static void SetLegacyExtKeyUsageCutoff(bool On);
  static bool LegacyExtKeyUsageCutoff();

  bool IsExpired() const;
  bool IsRevoked() const;
  QString OIDs(const QString& Separator) const;
  // CheckTime 0: now. ExtKeyUsageList split at ",", ";" and line breaks.
  void Verify(rtl::TDateTime CheckTime, const QString& ExtKeyUsageList, TValidataCapabilities Capabilities) const;

  bool Matches(const QString& Value, const QString& Pattern) const;
  bool MatchesSubject(const QString& Pattern) const;
  static QString NameSubstr(const QString& Value, const QString& Id);
  static QString GetShortSubject(int PkiType, const QString& Subject);
  QString ShortSubject() const;
  bool MatchesAlgorithm(const QString& Value) const;
  QString CertificateID(const QString& Separator) const;

  // The same certificate to the provider: same issuer and serial number.
  bool SameIssuerAndSerial(const TValidataCertificate& Other) const;

  TCertInfo Fields() const { return fCertificate.Fields; }
  QString Issuer() const;
  QString SerialNumber() const;
  QString Subject() const;
  QString Algorithm() const;
  QString IssuerUID() const;
  QString SubjectUID() const;
  QString KeyId() const;
  rtl::TDateTime NotBefore() const;
  rtl::TDateTime NotAfter() const;
  rtl::TDateTime NotBeforePrivate() const;
  rtl::TDateTime NotAfterPrivate() const;
  // The private key's end in Unix seconds (the certificate's when absent).
  TVcertTime NotAfterPrivateUnix() const;
  uint32_t KeyUsage() const { return fCertificate.KeyUsage; }
  const TAltName& IssuerAltName() const { return fCertificate.IssuerAltName; }
  const TAltName& SubjectAltName() const { return fCertificate.SubjectAltName; }
  int PolicyNum() const { return fCertificate.PolicyNum; }
  const TPolicy* Policies() const { return fCertificate.Policies; }
  int ExtKeyUsageNum() const { return fCertificate.ExtKeyUsage ? fCertificate.ExtKeyUsageNum : 0; }
  // Never null.
  char* const* ExtKeyUsage() const;
  int ExtensionNum() const { return fCertificate.ExtensionNum; }
  const TCertExtension* Extensions() const { return fCertificate.Extensions; }
  const TMemBlk& CertEncoded() const { return fCertificate.CertEncoded; }
  const TMemBlk& CertHash() const { return fCertificate.CertHash; }
  const TCertificate& Certificate() const { return fCertificate; }
  TCertId& CertId() { return fCertId; }
  TValidataCryptoProvider* CryptoProvider() const { return fCP; }
  TValidataCapabilities Capabilities() const;
  TValidataAlgorithmFamily AlgorithmFamily() const;
  int ListCount() const { return fListCount; }

private:
  TValidataCertificate() = default;
  // Parses a DER block with the provider into the record.
  void Parse(const TMemBlk& Der);
  void ChooseId();
  const TMemBlk& EncodedOrRaise(const char* Source) const;

  TValidataCryptoProvider* fCP = nullptr;
  TCertificate fCertificate{};
  TCertId fCertId{};
  int32_t fListCount = 0;

  friend class TValidataCertificates;
};

// A list of certificates shared with other lists: adding raises the
// certificate's list count, letting go lowers it and ends the certificate
// when no list holds it any more. Adding a certificate passes its ownership
// to the lists.
class TValidataCertificates {
public:
  TValidataCertificates() = default;
  ~TValidataCertificates();
  TValidataCertificates(const TValidataCertificates&) = delete;
  TValidataCertificates& operator=(const TValidataCertificates&) = delete;

  int Count() const { return int(fList.size()); }
  void Clear();
  int Add(TValidataCertificate* ACertificate);
  void Add(const TValidataCertificates& ACertificates);
  void Delete(int Index);
  // The former index, or -1.
  int Remove(TValidataCertificate* Certificate);
  // The first certificate with Certificate's issuer and serial number.
  TValidataCertificate* Find(const TValidataCertificate& Certificate) const;
  TValidataCertificate* GetCertificate(int AIndex) const { return fList.at(size_t(AIndex)); }

private:
  static void Release(TValidataCertificate* Certificate);
  std::vector<TValidataCertificate*> fList;
};

class TValidataSignature {
public:
  // Takes the status's certificate record over.
  TValidataSignature(TValidataCryptoProvider* CP, const TSignStatus& Status);
  ~TValidataSignature();

  TValidataCertificate* Certificate() const { return fCertificate.get(); }
  TVcertStatus Status() const { return fStatus; }
  QString StatusStr() const;
  rtl::TDateTime SignTime() const { return fTime; }

private:
  TValidataCryptoProvider* fCP;
  std::unique_ptr<TValidataCertificate> fCertificate;
  TVcertStatus fStatus;
  rtl::TDateTime fTime;
};

class TValidataSignatures {
public:
  int Count() const { return int(fList.size()); }
  TValidataSignature* GetSignature(int AIndex) const { return fList.at(size_t(AIndex)).get(); }
  void Add(std::unique_ptr<TValidataSignature> Signature) { fList.push_back(std::move(Signature)); }

private:
  std::vector<std::unique_ptr<TValidataSignature>> fList;
};

// The text of the error raised when an operation needs a certificate's DER
// encoding and the certificate has none (UTF-8).
extern const char* const rsCertWOEncoded;

// Unix seconds as local date and time.
rtl::TDateTime VcertTimeToDateTime(TVcertTime Value);
// Splits at ",", ";", CR and LF, dropping empty entries.
QStringList SplitKeyUsageList(const QString& List);

}  // namespace connection
