/*
 * Wraps the provider's raw certificate records in owning objects, and verifies, compares and
 * searches certificates through the provider's function table. A record comes from parsed DER
 * bytes, from a search or signature result, or from a copied issuer and serial number; ChooseId
 * then settles how it is identified. Lists share certificates through a count kept in the
 * certificate itself. Both FindAllCertificates variants fill a template and leave the provider
 * call, the filtering and the removal of duplicates to FindCertificates. The provider has to
 * outlive the certificates made with it, because their destructor calls it.
 */
#include "connection/library/validata_certificates.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "connection/library/validata_provider.h"
#include "rtl/code_page.h"
#include "rtl/scope_guard.h"

namespace connection {

namespace {

// One switch for the whole process; being atomic, it can be set on one thread and read on another
// without a lock.
std::atomic<bool> gLegacyEkuCutoff{false};

const char* const kRsCertWOKeyId =
    "В сертификате не определен ни идентификатор ключа, ни издатель и серийный номер";
QString CertText(const char* Text) { return Text ? rtl::AnsiToUnicode(Text, qsizetype(std::strlen(Text))) : QString(); }

// Two absent texts count as equal and an absent one differs from a present one; strcmp must not be
// given a null pointer.
bool SameText(const char* A, const char* B) {
  if (!A || !B) return A == B;
  return std::strcmp(A, B) == 0;
}

// Allocates with malloc because the certificate's destructor releases these copies with free. The
// extra byte takes the terminating zero.
char* CopyText(const QByteArray& Text) {
  char* copy = static_cast<char*>(std::malloc(size_t(Text.size()) + 1));
  if (!copy) throw rtl::EOutOfMemory(QStringLiteral("Out of memory"));
  std::memcpy(copy, Text.constData(), size_t(Text.size()) + 1);
  return copy;
}

// The legacy cut-off: certificates from this day on were not checked.
const QDate kExtKeyUsageCutoff(2020, 7, 1);

const char* const kGostAlgorithms[] = {"GOST R 34.10-2001", "GOST R 34.10-2012", "GOST R 34.10-2012 (256 bit)"};

bool IsGostAlgorithm(const QString& Value) {
  for (const char* name : kGostAlgorithms)
    if (Value == QLatin1String(name)) return true;
  return false;
}

}  // namespace

const char* const rsCertWOEncoded = "В сертификате не определено его представление в DER-кодировке";

// The provider's time is in seconds since 1970; the result is local time.
rtl::TDateTime VcertTimeToDateTime(TVcertTime Value) {
  return rtl::FromQDateTime(QDateTime::fromSecsSinceEpoch(Value, Qt::LocalTime));
}

// Empty parts are dropped, so "a;;b\r\n" gives "a" and "b". Blanks are not trimmed and stay part
// of an entry.
QStringList SplitKeyUsageList(const QString& List) {
  static const QRegularExpression separators(QStringLiteral("[,;\\r\\n]"));
  return List.split(separators, Qt::SkipEmptyParts);
}

// ---- TValidataCertificate ----

TValidataCertificate::TValidataCertificate(TValidataCryptoProvider* CP, const TMemBlk& MemBlk) : fCP(CP) {
  Parse(MemBlk);
}

TValidataCertificate::TValidataCertificate(TValidataCryptoProvider* CP, const QString& FileName) : fCP(CP) {
  TMemBlk der{};
  der.LoadFromFile(FileName);
  // The file's bytes are needed for parsing alone; the guard releases them even when Parse raises.
  rtl::ScopeGuard freeBlock([&der] { der.FreeOwned(); });
  Parse(der);
}

// Parses into a local record first, so fCertificate is filled only after the provider has reported
// success. The block is copied because the provider's function takes a pointer to a non-const one.
void TValidataCertificate::Parse(const TMemBlk& Der) {
  VYX_ASSERT(fCP, "TValidataCertificate.Create");
  TMemBlk der = Der;
  TCertificate record{};
  fCP->Check(fCP->Api().VCERT_ParseCert()(fCP->Context(), &der, kAllCertInfo, &record),
             QStringLiteral("VCERT_ParseCert"));
  fCertificate = record;
  // From here the record is ours: the destructor would not run on a throw.
  rtl::ScopeGuard giveBack([this] { fCP->Api().VCERT_FreeCert()(fCP->Context(), &fCertificate); });
  ChooseId();
  giveBack.Cancel();
}

// Takes the record over by copying its pointers, so with a provider the caller must not free it
// afterwards, not even when this constructor raises: the guard has then given it back already.
TValidataCertificate::TValidataCertificate(TValidataCryptoProvider* CP, const TCertificate* Cert) : fCP(CP) {
  VYX_ASSERT(Cert, "TValidataCertificate.Create");
  fCertificate = *Cert;
  rtl::ScopeGuard giveBack([this] {
    if (fCP) fCP->Api().VCERT_FreeCert()(fCP->Context(), &fCertificate);
  });
  ChooseId();
  giveBack.Cancel();
}

std::unique_ptr<TValidataCertificate> TValidataCertificate::FreeStanding(const QByteArray& Issuer,
                                                                         const QByteArray& Serial) {
  std::unique_ptr<TValidataCertificate> cert(new TValidataCertificate());
  cert->fCertificate.Issuer = CopyText(Issuer);
  cert->fCertificate.SerialNumber = CopyText(Serial);
  // These two bits make ChooseId settle on issuer and serial number, and tell the destructor which
  // copies to free.
  cert->fCertificate.Fields = ciIssuer | ciSerialNumber;
  cert->ChooseId();
  return cert;
}

// Memory goes back to where it came from: with a provider the whole record is returned to it,
// without one the two texts made by CopyText are freed.
TValidataCertificate::~TValidataCertificate() {
  if (fCP) {
    fCP->Api().VCERT_FreeCert()(fCP->Context(), &fCertificate);
    return;
  }
  if (fCertificate.Fields & ciIssuer) std::free(fCertificate.Issuer);
  if (fCertificate.Fields & ciSerialNumber) std::free(fCertificate.SerialNumber);
}

// Takes the first identification the record offers: hash, then key identifier, then issuer with
// serial number. A record with both a key identifier and an issuer is thus identified by the key.
// The texts in fCertId are the record's own pointers, so they are valid only as long as the
// record.
void TValidataCertificate::ChooseId() {
  fCertId = TCertId{};
  const TCertInfo fields = fCertificate.Fields;
  if (fields & ciCertHash) {
    fCertId.ChoiceType = idCertHash;
    fCertId.CertHash = fCertificate.CertHash;
  } else if (fields & ciKeyId) {
    fCertId.ChoiceType = idKeyId;
    fCertId.KeyId = fCertificate.KeyId;
  } else if ((fields & ciIssuer) && (fields & ciSerialNumber)) {
    fCertId.ChoiceType = idIssuerAndSerial;
    fCertId.IssuerAndSerial.Issuer = fCertificate.Issuer;
    fCertId.IssuerAndSerial.SerialNumber = fCertificate.SerialNumber;
  } else {
    throw EValidataError(QString::fromUtf8(kRsCertWOKeyId), 1, QStringLiteral("TValidataCertificate.Create"));
  }
}

// Guards the operations that need the DER bytes. A free-standing certificate has none and raises
// here, before its null provider could be used.
const TMemBlk& TValidataCertificate::EncodedOrRaise(const char* Source) const {
  if (!(fCertificate.Fields & ciCertEncoded))
    throw EValidataError(QString::fromUtf8(rsCertWOEncoded), 3, QString::fromLatin1(Source));
  return fCertificate.CertEncoded;
}

// Parses the encoding again, so the copy owns a separate record and may outlive this certificate.
std::unique_ptr<TValidataCertificate> TValidataCertificate::Duplicate() const {
  const TMemBlk& der = EncodedOrRaise("TValidataCertificate.Duplicate");
  // Only a provider's certificate holds an encoding.
  return std::make_unique<TValidataCertificate>(fCP, der);
}

bool TValidataCertificate::Show() const {
  TMemBlk der = EncodedOrRaise("TValidataCertificate.Show");
  // Outside local mode the window is not opened; a wrong-mode status takes the same path through
  // Check as a provider error.
  const TVcertStatus status =
      fCP->LocalMode() ? fCP->Api().VCERT_ShowCertificate()(fCP->Context(), &der) : kVcertWrongMode;
  // Closing the window by cancelling is an answer of the user and not an error, so it is sorted
  // out before Check.
  if (status == kVcertDisplayCancelled) return false;
  fCP->Check(status, QStringLiteral("VCERT_ShowCertificate"));
  return true;
}

void TValidataCertificate::SetLegacyExtKeyUsageCutoff(bool On) { gLegacyEkuCutoff = On; }
bool TValidataCertificate::LegacyExtKeyUsageCutoff() { return gLegacyEkuCutoff; }

// With the switch off the usages are checked for every certificate. With it on the local start day
// decides: one valid from 30 June 2020 is checked, one from 1 July 2020 is not.
bool TValidataCertificate::ShouldCheckExtKeyUsage() const {
  if (!gLegacyEkuCutoff) return true;
  return QDateTime::fromSecsSinceEpoch(fCertificate.NotBefore, Qt::LocalTime).date() < kExtKeyUsageCutoff;
}

// Gives an array holding one null pointer in place of a missing one, so the result can be indexed
// without a null test; single entries may still be null.
char* const* TValidataCertificate::ExtKeyUsage() const {
  static char* const kNone[1] = {nullptr};
  return fCertificate.ExtKeyUsage ? fCertificate.ExtKeyUsage : kNone;
}

// Compares the bytes exactly. When the cut-off exempts the certificate the answer is true whatever
// it contains.
bool TValidataCertificate::ConfirmsExtKeyUsage(const QString& AExtKeyUsage) const {
  if (!ShouldCheckExtKeyUsage()) return true;
  const QByteArray oid = rtl::UnicodeToAnsi(AExtKeyUsage);
  char* const* usages = ExtKeyUsage();
  for (int i = 0; i < ExtKeyUsageNum(); ++i)
    if (usages[i] && oid == usages[i]) return true;
  return false;
}

// With ConfirmAll each entry has to be present, otherwise one is enough. For a certificate with
// usage A and the list A, B the first mode fails at B and the second succeeds at A. An empty list
// asks for nothing and is confirmed.
bool TValidataCertificate::ConfirmsExtKeyUsages(const QStringList& List, bool ConfirmAll) const {
  if (!ShouldCheckExtKeyUsage()) return true;
  if (List.isEmpty()) return true;
  for (const QString& oid : List) {
    const bool confirmed = ConfirmsExtKeyUsage(oid);
    if (ConfirmAll && !confirmed) return false;
    if (!ConfirmAll && confirmed) return true;
  }
  // Getting here means that no entry was missing in the first mode, or that none was found in the
  // second.
  return ConfirmAll;
}

// A text made up of separators alone splits into an empty list and is therefore confirmed.
bool TValidataCertificate::ConfirmsExtKeyUsages(const QString& List, bool ConfirmAll) const {
  return ConfirmsExtKeyUsages(SplitKeyUsageList(List), ConfirmAll);
}

// The usages of Other become the demands on this certificate, so swapping the two can change the
// answer. If Other has no usages, nothing is demanded.
bool TValidataCertificate::ConfirmsExtKeyUsages(const TValidataCertificate& Other, bool ConfirmAll) const {
  QStringList list;
  char* const* usages = Other.ExtKeyUsage();
  for (int i = 0; i < Other.ExtKeyUsageNum(); ++i)
    if (usages[i]) list << CertText(usages[i]);
  return ConfirmsExtKeyUsages(list, ConfirmAll);
}

// Zero means that the record gives no separate end for the private key; the end of the certificate
// then applies.
TVcertTime TValidataCertificate::NotAfterPrivateUnix() const {
  return fCertificate.NotAfterPrivate ? fCertificate.NotAfterPrivate : fCertificate.NotAfter;
}

// A certificate that is not valid yet counts as expired too. Both limits belong to the valid
// period: from 100 to 200, the times 100 and 200 pass while 99 and 201 do not. The private key's
// limits take precedence over the certificate's where they are set.
bool TValidataCertificate::IsExpired() const {
  const int64_t now = int64_t(std::time(nullptr));
  const int64_t from = fCertificate.NotBeforePrivate ? fCertificate.NotBeforePrivate : fCertificate.NotBefore;
  return now < from || now > int64_t(NotAfterPrivateUnix());
}

bool TValidataCertificate::IsRevoked() const {
  TMemBlk der = EncodedOrRaise("TValidataCertificate.IsRevoked");
  TVerifyParams params{};
  params.MyCert = fCP->SessionCertId("TValidataCertificate.IsRevoked");
  params.Info = 4;
  TCertificate record{};
  // Each non-zero status gives true, so true can also stand for a verification that failed on
  // other grounds.
  if (fCP->Api().VCERT_VerifyCert()(fCP->Context(), &params, &der, &record) != 0) return true;
  // A successful verification fills a record of its own, which has to go back to the provider.
  fCP->Api().VCERT_FreeCert()(fCP->Context(), &record);
  return false;
}

// Without a provider the names are looked up for PKI type 1. Null entries are skipped, so they
// cause no doubled separators.
QString TValidataCertificate::OIDs(const QString& Separator) const {
  const int pki = fCP ? fCP->PkiType() : 1;
  QStringList names;
  char* const* usages = ExtKeyUsage();
  for (int i = 0; i < ExtKeyUsageNum(); ++i)
    if (usages[i]) names << TValidataSettings::GetExtKeyUsage(pki, CertText(usages[i]), false);
  return names.join(Separator);
}

void TValidataCertificate::Verify(rtl::TDateTime CheckTime, const QString& ExtKeyUsageList,
                                  TValidataCapabilities Capabilities) const {
  TMemBlk der = EncodedOrRaise("TValidataCertificate.Verify");
  TVerifyPolicyParams params{};
  params.size = fCP->CryptoServerMode() && !fCP->Api().Validata6Support() ? 0 : uint32_t(sizeof(TVerifyPolicyParams));
  params.flag = 0;
  params.mycert = fCP->SessionCertId("TValidataCertificate.Verify");
  // Zero is handed on as zero; converted, it would become a day in 1899.
  params.check_time = CheckTime != 0 ? TVcertTime(rtl::ToQDateTime(CheckTime).toSecsSinceEpoch()) : 0;
  params.keyusage = Capabilities.Contains(vcpSigning) ? 1 : 0;
  // The first vector owns the bytes and the second is the pointer array the provider reads. Both
  // stand outside the block below because they have to live until the provider's call has
  // returned.
  std::vector<QByteArray> oids;
  std::vector<char*> oidPointers;
  if (!ExtKeyUsageList.isEmpty() && ShouldCheckExtKeyUsage()) {
    for (const QString& oid : SplitKeyUsageList(ExtKeyUsageList)) {
      if (oids.size() >= 100) break;
      oids.push_back(rtl::UnicodeToAnsi(oid));
    }
    for (QByteArray& oid : oids) oidPointers.push_back(oid.data());
    params.eku_num = int32_t(oidPointers.size());
    params.extkeyusages = oidPointers.empty() ? nullptr : oidPointers.data();
  }
  fCP->Check(fCP->Api().VCERT_VerifyCertificatePolicy()(fCP->Context(), &params, &der),
             QStringLiteral("VCERT_VerifyCertificatePolicy"));
  // The parameters above carry the wish for signing alone, so encryption is tested afterwards
  // against the certificate's own capabilities.
  if (Capabilities.Contains(vcpEncryption) && !this->Capabilities().Intersects(Capabilities))
    fCP->Check(kVcertNoCapability, QStringLiteral("TValidataCertificate.Verify"));
}

// One of the three encryption bits is enough for encryption. In the vafTumar family the signature
// bit rules it out: a certificate with both signature and key agreement bits can sign there, but
// in the other families it can do both.
TValidataCapabilities TValidataCertificate::Capabilities() const {
  TValidataCapabilities result;
  const bool signs = fCertificate.KeyUsage & kKeyUsageDigitalSignature;
  if (signs) result.Include(vcpSigning);
  if (fCertificate.KeyUsage & (kKeyUsageKeyEncipherment | kKeyUsageDataEncipherment | kKeyUsageKeyAgreement))
    if (!(signs && AlgorithmFamily() == vafTumar)) result.Include(vcpEncryption);
  return result;
}

// The algorithm's name matters for PKI type 2 alone, where the prefix "GOST RK" separates the two
// families; without a provider the family is vafValidata.
TValidataAlgorithmFamily TValidataCertificate::AlgorithmFamily() const {
  if (!fCP || fCP->PkiType() != 2) return vafValidata;
  return Algorithm().left(7) == QLatin1String("GOST RK") ? vafTumar : vafRsa;
}

// Names need not be equal: two from the GOST list match each other, and so do two from outside it.
// "GOST R 34.10-2001" matches "GOST R 34.10-2012" but not "RSA".
bool TValidataCertificate::MatchesAlgorithm(const QString& Value) const {
  const QString own = Algorithm();
  if (own == Value) return true;
  return IsGostAlgorithm(own) == IsGostAlgorithm(Value);
}

// The result includes the Id and ends before the next comma: for "O=" in "CN=Desk 1,O=Bank,INN=77"
// it is "O=Bank". The last part runs to the end of the text, and a missing Id gives an empty
// string.
QString TValidataCertificate::NameSubstr(const QString& Value, const QString& Id) {
  const qsizetype start = Value.indexOf(Id);
  if (start < 0) return QString();
  const qsizetype comma = Value.indexOf(u',', start + Id.size());
  return Value.mid(start, comma < 0 ? -1 : comma - start);
}

bool TValidataCertificate::Matches(const QString& Value, const QString& Pattern) const {
  if (!fCP || (fCP->PkiType() != 1 && fCP->PkiType() != 2)) return false;
  // These two have to agree even when one side lacks them: a value with "INN=77" does not match a
  // pattern without INN. Letter case is ignored here.
  for (const char* id : {"INN=", "SNILS="}) {
    const QString key = QLatin1String(id);
    if (NameSubstr(Value, key).compare(NameSubstr(Pattern, key), Qt::CaseInsensitive) != 0) return false;
  }
  // These two count only when the pattern has them, and are compared with letter case.
  for (const char* id : {"CN=", "O="}) {
    const QString part = NameSubstr(Pattern, QLatin1String(id));
    if (!part.isEmpty() && NameSubstr(Value, QLatin1String(id)) != part) return false;
  }
  return true;
}

bool TValidataCertificate::MatchesSubject(const QString& Pattern) const { return Matches(Subject(), Pattern); }

// Puts the known parts into a fixed order and drops the rest: "O=Bank,CN=Desk 1,C=RU" becomes
// "CN=Desk 1,O=Bank". For PKI types other than 1 and 2 the subject is returned unchanged.
QString TValidataCertificate::GetShortSubject(int PkiType, const QString& Subject) {
  if (PkiType != 1 && PkiType != 2) return Subject;
  QStringList parts;
  for (const char* id : {"INN=", "SNILS=", "CN=", "O="}) {
    const QString part = NameSubstr(Subject, QLatin1String(id));
    if (!part.isEmpty()) parts << part;
  }
  QString result = parts.join(u',');
  while (result.endsWith(u',')) result.chop(1);
  return result;
}

QString TValidataCertificate::ShortSubject() const {
  return fCP ? GetShortSubject(fCP->PkiType(), Subject()) : Subject();
}

// Prefers the key identifier and falls back to the serial number; with "=" as separator the result
// looks like key="AB12".
QString TValidataCertificate::CertificateID(const QString& Separator) const {
  const QString keyId = KeyId();
  if (!keyId.isEmpty()) return QStringLiteral("key") + Separator + u'"' + keyId + u'"';
  return QStringLiteral("serial") + Separator + u'"' + SerialNumber() + u'"';
}

bool TValidataCertificate::SameIssuerAndSerial(const TValidataCertificate& Other) const {
  return SameText(fCertificate.SerialNumber, Other.fCertificate.SerialNumber) &&
         SameText(fCertificate.Issuer, Other.fCertificate.Issuer);
}

QString TValidataCertificate::Issuer() const { return CertText(fCertificate.Issuer); }
QString TValidataCertificate::SerialNumber() const { return CertText(fCertificate.SerialNumber); }
QString TValidataCertificate::Subject() const { return CertText(fCertificate.Subject); }
QString TValidataCertificate::Algorithm() const { return CertText(fCertificate.Algorithm); }
QString TValidataCertificate::IssuerUID() const { return CertText(fCertificate.IssuerUID); }
QString TValidataCertificate::SubjectUID() const { return CertText(fCertificate.SubjectUID); }
QString TValidataCertificate::KeyId() const { return CertText(fCertificate.KeyId); }
rtl::TDateTime TValidataCertificate::NotBefore() const { return VcertTimeToDateTime(fCertificate.NotBefore); }
rtl::TDateTime TValidataCertificate::NotAfter() const { return VcertTimeToDateTime(fCertificate.NotAfter); }
// Falls back to the certificate's own start when the private key's start is zero, the same rule
// that IsExpired applies.
rtl::TDateTime TValidataCertificate::NotBeforePrivate() const {
  return VcertTimeToDateTime(fCertificate.NotBeforePrivate ? fCertificate.NotBeforePrivate : fCertificate.NotBefore);
}
rtl::TDateTime TValidataCertificate::NotAfterPrivate() const { return VcertTimeToDateTime(NotAfterPrivateUnix()); }

// ---- TValidataCertificates ----

TValidataCertificates::~TValidataCertificates() { Clear(); }

// Gives up one list's share and deletes the certificate with the last one, so a pointer taken from
// a list must not be used after the last list has dropped it.
void TValidataCertificates::Release(TValidataCertificate* Certificate) {
  if (!Certificate) return;
  if (--Certificate->fListCount < 1) delete Certificate;
}

void TValidataCertificates::Clear() {
  std::vector<TValidataCertificate*> list;
  // The list is emptied before the certificates are released, so it holds no dangling pointers
  // while their destructors run.
  list.swap(fList);
  for (TValidataCertificate* cert : list) Release(cert);
}

// Each entry counts as one share, so a certificate added twice has to be released twice. A null
// pointer is accepted and takes an index. The count goes up after push_back, so a failed insertion
// leaves it unchanged.
int TValidataCertificates::Add(TValidataCertificate* ACertificate) {
  fList.push_back(ACertificate);
  if (ACertificate) ++ACertificate->fListCount;
  return int(fList.size()) - 1;
}

void TValidataCertificates::Add(const TValidataCertificates& ACertificates) {
  // Adding a list to itself would grow the vector during the loop over it and invalidate the
  // loop's iterators.
  if (&ACertificates == this) return;
  for (TValidataCertificate* cert : ACertificates.fList) Add(cert);
}

void TValidataCertificates::Delete(int Index) {
  // at() raises on a bad index before anything has changed. The entry leaves the list before the
  // release, which may delete the certificate.
  TValidataCertificate* cert = fList.at(size_t(Index));
  fList.erase(fList.begin() + Index);
  Release(cert);
}

// Takes out the first entry with this pointer and returns its former index; a further entry for
// the same certificate stays.
int TValidataCertificates::Remove(TValidataCertificate* Certificate) {
  for (size_t i = 0; i < fList.size(); ++i)
    if (fList[i] == Certificate) {
      Delete(int(i));
      return int(i);
    }
  return -1;
}

// Compares by issuer and serial number, not by address, so it also finds a separately parsed copy.
// The returned pointer still belongs to the list.
TValidataCertificate* TValidataCertificates::Find(const TValidataCertificate& Certificate) const {
  for (TValidataCertificate* cert : fList)
    if (cert && cert->SameIssuerAndSerial(Certificate)) return cert;
  return nullptr;
}

// ---- Signatures ----

TValidataSignature::TValidataSignature(TValidataCryptoProvider* CP, const TSignStatus& Status)
    : fCP(CP), fStatus(Status.Status), fTime(VcertTimeToDateTime(Status.Time)) {
  // The new certificate takes over the record in Status; without a record fCertificate stays null.
  if (Status.Cert) fCertificate = std::make_unique<TValidataCertificate>(CP, Status.Cert);
}

TValidataSignature::~TValidataSignature() = default;

QString TValidataSignature::StatusStr() const { return fCP->Api().VCERT_GetErrorText(fStatus); }

// ---- The search ----

void TValidataCryptoProvider::FillFindParams(TFindParams& Params, bool FindRemote, bool UISelect, const char* Source) {
  // Starts from a blank structure, so nothing of an earlier search remains. The flag values add
  // up: a remote search with selection gives 0x204 + 8 = 0x20C.
  Params = TFindParams{};
  Params.Flag = FindRemote ? 0x204 : 0x200;
  if (UISelect) Params.Flag += 8;
  Params.MyCert = SessionCertId(Source);
  Params.Info = kAllCertInfo;
}

// Runs one search and adds the accepted hits to Certs, creating the list if there is none. Returns
// how many were added, not how many the provider found. Params is changed on the way: the
// algorithm may enter the template and flag bits may be set, so a caller that reuses it has to
// restore it.
int TValidataCryptoProvider::FindCertificates(TFindParams& Params, std::unique_ptr<TValidataCertificates>& Certs,
                                              bool RaiseNotFound, TValidataCapabilities WantedCapabilities,
                                              bool CheckAlgorithm,
                                              const std::function<bool(const TValidataCertificate&)>& Filter) {
  // Declared outside the block because the template points to these bytes until the provider has
  // been called.
  QByteArray algorithm;
  if (CheckAlgorithm) {
    if (TValidataCertificate* session = SessionCertificate(); session && session->Certificate().Algorithm) {
      algorithm = session->Certificate().Algorithm;
      Params.CertTemplate.Fields |= ciAlgorithm;
      Params.CertTemplate.Algorithm = algorithm.data();
    }
  }
  const TCertInfo fields = Params.CertTemplate.Fields;
  // A template with a hash, a key identifier or both issuer and serial number names one particular
  // certificate; an issuer alone does not.
  const bool exact = ((fields & ciIssuer) && (fields & ciSerialNumber)) || (fields & ciKeyId) || (fields & ciCertHash);
  if (exact) Params.Flag |= 0x30;

  TFindResult result{};
  const TVcertStatus status = fApi->VCERT_FindCert()(fContext, &Params, &result);
  // The two not-found statuses count as an empty result unless the caller wants an error; other
  // failures always go to Check.
  if (status != 0 && (RaiseNotFound || (status != kVcertNotFound && status != kVcertNothingFound1)))
    Check(status, QStringLiteral("VCERT_FindCert"));

  // Remembered so that a search ending in an error can leave the caller's pointer null again,
  // while a list passed in is kept.
  const bool created = !Certs;
  if (created) Certs = std::make_unique<TValidataCertificates>();
  int added = 0;
  {
    // The records not taken over and then the array go back to the provider,
    // also when a record cannot be made into a certificate.
    int taken = 0;
    rtl::ScopeGuard giveBack([&] {
      for (int i = taken; i < result.Num; ++i) fApi->VCERT_FreeCert()(fContext, &result.Certs[i]);
      if (result.Certs) fApi->VCERT_FreeMem()(fContext, result.Certs);
    });
    for (int i = 0; i < result.Num; ++i) {
      const TCertificate& record = result.Certs[i];
      // Without its encoding a certificate could not be shown, duplicated or verified later, so
      // the record is returned at once.
      if (!(record.Fields & ciCertEncoded)) {
        fApi->VCERT_FreeCert()(fContext, &result.Certs[i]);
        taken = i + 1;
        continue;
      }
      // Counted as taken before the constructor runs, because the constructor frees the record
      // itself when it raises; otherwise the guard would free it a second time.
      taken = i + 1;
      auto cert = std::make_unique<TValidataCertificate>(this, &record);
      // A search for one particular certificate also delivers an expired one; a broader search
      // leaves it out. Rejected certificates are freed here by their unique_ptr.
      if (!exact && cert->IsExpired()) continue;
      if (!WantedCapabilities.IsEmpty() && !cert->Capabilities().Intersects(WantedCapabilities)) continue;
      if (Filter && !Filter(*cert)) continue;
      // Looks through the whole list, including hits of earlier searches, so a certificate
      // matching two subjects is added and counted once.
      if (Certs->Find(*cert)) continue;
      Certs->Add(cert.release());
      ++added;
    }
  }
  if (added == 0 && RaiseNotFound) {
    if (created) Certs.reset();
    Check(kVcertNotFound, QStringLiteral("VCERT_FindCert"));
  }
  return added;
}

// Runs one search per subject and gathers the hits in one list. Each hit also has to share a
// capability with the provider, if that has any, and to confirm the extended key usages. An empty
// subject list starts no search and gives 0.
int TValidataCryptoProvider::FindAllCertificates(std::unique_ptr<TValidataCertificates>& Certificates,
                                                 const QString& SubjectList, bool AllKeyUsages,
                                                 const QString& ExtKeyUsageList, bool FindRemote, bool UISelect,
                                                 bool RaiseNotFoundError, bool CheckAlgorithm) {
  TFindParams params;
  FillFindParams(params, FindRemote, UISelect, "TValidataCryptoProvider.FindAllCertificates");
  const TValidataCapabilities wanted = Capabilities();
  const QStringList usages = SplitKeyUsageList(ExtKeyUsageList);
  const auto filter = [&usages, AllKeyUsages](const TValidataCertificate& Cert) {
    return Cert.ConfirmsExtKeyUsages(usages, AllKeyUsages);
  };
  const bool created = !Certificates;
  int total = 0;
  if (!SubjectList.isEmpty()) {
    QString text = SubjectList;
    // Without this a line end of two characters would leave "\r" at the end of a subject;
    // "A\r\nB;C" gives A, B and C.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    static const QRegularExpression separators(QStringLiteral("[\\n;]"));
    for (const QString& subject : text.split(separators)) {
      const TCertInfo keep = params.Flag;
      const QByteArray bytes = rtl::UnicodeToAnsi(subject);
      // The template is rebuilt and the flag put back for each subject, since FindCertificates may
      // have changed both.
      params.CertTemplate = TCertificate{};
      params.CertTemplate.Fields = ciSubject;
      params.CertTemplate.Subject = const_cast<char*>(bytes.constData());
      // A subject without hits must not stop the rest, so no error is asked for here; the total
      // decides after the loop. Results of 0, 2 and 0 give 2 and no error.
      total += FindCertificates(params, Certificates, false, wanted, CheckAlgorithm, filter);
      params.Flag = keep;
    }
  }
  if (RaiseNotFoundError && total == 0) {
    if (created) Certificates.reset();
    Check(kVcertNotFound, QStringLiteral("TValidataCryptoProvider.FindAllCertificates"));
  }
  return total;
}

// Builds one search from pairs of field id and value, so the hits have to satisfy them together.
int TValidataCryptoProvider::FindAllCertificates(std::unique_ptr<TValidataCertificates>& Certificates,
                                                 const std::vector<uint32_t>& FieldIds, const QStringList& Values,
                                                 bool FindRemote, bool UISelect, bool RaiseNotFoundError,
                                                 bool CheckAlgorithm) {
  TFindParams params;
  FillFindParams(params, FindRemote, UISelect, "TValidataCryptoProvider.FindAllCertificates");
  // Owns the bytes the template points to and therefore has to live until the search has returned.
  std::vector<QByteArray> texts;
  texts.reserve(FieldIds.size());
  QString wantedUsage;
  TCertificate& t = params.CertTemplate;
  // Stops at the shorter of the two lists; surplus ids or values are ignored.
  for (size_t i = 0; i < FieldIds.size() && i < size_t(Values.size()); ++i) {
    const uint32_t id = FieldIds[i];
    // This field does not go into the template; the hits are tested against it afterwards by the
    // filter below.
    if (id == 10) {
      wantedUsage = Values[qsizetype(i)];
      continue;
    }
    char** slot = nullptr;
    switch (id) {
      case 0: slot = &t.SerialNumber; break;
      case 1: slot = &t.Issuer; break;
      case 2: slot = &t.Subject; break;
      case 3: slot = &t.IssuerUID; break;
      case 4: slot = &t.SubjectUID; break;
      case 15: slot = &t.KeyId; break;
      case 18:
        // An empty algorithm places no condition, whereas the other fields enter the template even
        // with an empty value.
        if (!Values[qsizetype(i)].isEmpty()) slot = &t.Algorithm;
        break;
      default: break;
    }
    if (!slot) continue;
    texts.push_back(rtl::UnicodeToAnsi(Values[qsizetype(i)]));
    *slot = texts.back().data();
    // The field id doubles as the bit number in Fields: id 15 sets 1 << 15 = 0x8000. Without the
    // bit the template would not show the field as filled.
    t.Fields |= 1u << id;
  }
  std::function<bool(const TValidataCertificate&)> filter;
  if (!wantedUsage.isEmpty())
    filter = [&wantedUsage](const TValidataCertificate& Cert) { return Cert.ConfirmsExtKeyUsage(wantedUsage); };
  // The empty capability set switches the capability test off, unlike in the search by subjects.
  // The filter refers to the local wantedUsage, which is still alive during this call.
  return FindCertificates(params, Certificates, RaiseNotFoundError, TValidataCapabilities(), CheckAlgorithm, filter);
}

}  // namespace connection
