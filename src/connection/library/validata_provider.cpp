/*
 * Opens provider contexts, local or through crypto servers, and runs cryptographic operations on
 * them. DoCreate loads the library and picks the version class, then InitLocal or InitRemote opens
 * the context and verifies the session certificate; Duplicate copies an open context instead. The
 * sign, encrypt, decrypt and verify operations fill parameter records with the session
 * certificate's id and leave the library calls to the Do... methods of the version class. Check
 * turns a non-zero status into EValidataError with the library's error stack. Memory from the
 * library goes back through the same context, so certificates must end before it does.
 */
#include "connection/library/validata_provider.h"

#include "connection/library/validata_provider_versions.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cstring>
#include <ctime>
#include <mutex>

#include "foundation/settings/ini_file.h"
#include "rtl/code_page.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"

namespace connection {

namespace {

// Contexts are created and released one at a time in the whole process.
std::mutex gContextLock;

// Guards gLibraryFiles, which all providers of the process share.
std::mutex gLibraryFilesLock;
// Library file chosen for a kind by SetLibraryFile; an empty entry means that the name from the
// settings is used.
std::array<QString, kValidataLibTypeCount> gLibraryFiles;

const char* const kRsDupCtxFailed = "Ошибка создания копии контекста";
const char* const kRsNoRemoteSession = "Не выбрана сессия криптосервера";
const char* const kRsBadRemoteSession = "Указан недопустимый алиас '%s' сессии криптосервера";
const char* const kRsNoReceivers = "Не заданы получатели зашифрованных данных";
const char* const kRsNoReceiver = "Не задан получатель зашифрованных данных";
const char* const kRsMaxCpServerNum = "Число криптосерверов не может превышать %d";
const char* const kRsBadSessCert = "Указан неверный сертификат сессии криптосервера";
const char* const kRsBadOutPtr =
    "Выходной блок памяти должен быть либо равен nil, либо указывать на выделенную программой область памяти "
    "размером больше входного блока";

const char* const kCryptoServerLibrary = "libpki1.dll";
const char* const kTumarModule = "tumldr.dll";

// The module that a national-family provider needs before its local context
// can be made; loaded once and kept for the rest of the process.
std::mutex gTumarLock;
void* gTumarHandle = nullptr;

// For errors found on this side rather than reported by the library: text and code are given here,
// and no library error stack is collected as Check does.
[[noreturn]] void RaiseOwn(const QString& Text, TVcertStatus Code, const QString& Source) {
  throw EValidataError(Text, Code, Source);
}

QString Utf(const char* Text) { return QString::fromUtf8(Text); }

// The flag is asserted and then dropped: the Do... methods get no format choice, so the public
// methods offer PKCS7 alone.
void AssertPkcs7(bool Pkcs7Format) {
  VYX_ASSERT(Pkcs7Format, "Modern software should use PKCS7 format instead of SIMPLE one");
}

// A non-empty output block must be larger than the input (or as large, where
// the output can only shrink); an empty one is filled by the provider.
void CheckOutBlock(const TMemBlk& In, const TMemBlk& Out, bool AsLarge, const char* Source) {
  // With an input of 100 bytes, an output block of 100 passes where AsLarge is set and is refused
  // otherwise, when 101 is the least. A block that counts as not empty but has a null buffer is
  // refused whatever its length.
  if (detail::IsEmptyBlock(Out)) return;
  if (Out.buf && (AsLarge ? Out.len >= In.len : Out.len > In.len)) return;
  RaiseOwn(Utf(kRsBadOutPtr), 7, QString::fromLatin1(Source));
}

}  // namespace

// ---- EValidataError ----

EValidataError::EValidataError(QString Text, TVcertStatus Code, QString Source, QString Stack)
    : rtl::Exception(std::move(Text)), fErrorCode(Code), fSourceName(std::move(Source)), fStack(std::move(Stack)) {}

// GetErrorStack joins its entries with CR LF, so that separator, or an empty one, returns the text
// unchanged. Another separator is put into a copy, since replace works in place.
QString EValidataError::StackTrace(const QString& LineSeparator) const {
  const QString crlf = QStringLiteral("\r\n");
  if (LineSeparator.isEmpty() || LineSeparator == crlf) return fStack;
  QString result = fStack;
  return result.replace(crlf, LineSeparator);
}

// ---- Creation ----

void TValidataCryptoProvider::SetLibraryFile(TValidataLibType Kind, const QString& File) {
  // Takes effect at the next DoCreate, as a provider loads its library while being created. An
  // empty File takes the choice back.
  std::lock_guard<std::mutex> lock(gLibraryFilesLock);
  gLibraryFiles[Kind] = File;
}

QString TValidataCryptoProvider::LibraryFile(TValidataLibType Kind) {
  std::lock_guard<std::mutex> lock(gLibraryFilesLock);
  return gLibraryFiles[Kind].isEmpty() ? TValidataSettings::LibFileName(Kind) : gLibraryFiles[Kind];
}

TValidataCryptoProvider::Ptr TValidataCryptoProvider::DoCreate(TValidataProviderClass Class, int PkiType,
                                                               bool CryptoServer, TValidataCapabilities Capabilities) {
  VYX_ASSERT(PkiType == 1 || PkiType == 2, "Assertion failure");
  QString library;
  TValidataLibType kind = dllZPKI;
  if (CryptoServer) {
    library = QString::fromLatin1(kCryptoServerLibrary);
  } else {
    // The first kind visited is kept as the fallback, so kind and library still name something
    // when no library file is available. A kind whose file is available replaces it, and the
    // callback then returns false.
    bool chosen = false;
    TValidataSettings::IterateLibTypes(PkiType, TValidataSettings::TLibIteration::Reverse, [&](TValidataLibType Kind) {
      if (!chosen) {
        kind = Kind;
        chosen = true;
      }
      if (TVCERTApi::Available(LibraryFile(Kind))) {
        kind = Kind;
        return false;
      }
      return true;
    });
    library = LibraryFile(kind);
  }
  // No library kind has an auxiliary library.
  auto api = std::make_unique<TVCERTApi>(CryptoServer, library, QString());
  // What the library supports comes before Class. One without version 6 support gets the version 5
  // class even when V6 was asked for; one with version 6 alone gets the version 6 class; only
  // where both are supported does Class decide, and then V5 has to be asked for explicitly.
  const bool v5 = !api->Validata6Support() || (api->Validata5Support() && Class == TValidataProviderClass::V5);
  Ptr provider = MakeValidataProviderVersion(!v5);
  // A crypto server library is not found by walking the kinds, so its kind is derived from the
  // version it supports.
  provider->fLibType = CryptoServer ? (api->Validata6Support() ? dllZPKI : dllXPKI) : kind;
  provider->fDllName = library;
  provider->fPkiType = uint8_t(PkiType);
  // Kept for VerifySessionCertificate, which checks the session certificate against it once the
  // context is open.
  provider->fWantedCapabilities = Capabilities;
  if (api->Validata5Support()) provider->fExtensions.Include(vexApiVersion5);
  if (api->Validata6Support()) provider->fExtensions.Include(vexApiVersion6);
  // The secure channel is offered by local providers whose library has no version 6 support.
  if (!CryptoServer && !api->Validata6Support()) provider->fExtensions.Include(vexSecureChannel);
  // The move comes last because the lines above still ask api for its versions, and it is null
  // afterwards.
  provider->fApi = std::move(api);
  return provider;
}

void TValidataCryptoProvider::InitLocal(const QString& PSEFolder, const QString& PSEPath, const QString& LocalPath,
                                        const QString& Ldap, uint32_t InitFlags, const TValidataLogEvent& OnLog) {
  fInitFlags = InitFlags;
  // With the value 4 set in InitFlags the LDAP path passed in is ignored.
  if (!(InitFlags & 4)) fLdapPath = Ldap;
  // A folder or a complete key store path is required. Going through Check with a fixed status
  // gives the error the library's own text for that code. The profile name shown is empty when the
  // caller is CreateLocalEx, which sets none.
  if (PSEFolder.isEmpty() && PSEPath.isEmpty())
    Check(kVcertNoKeyStore, rtl::Format("CryptoProvider.CreateLocal('%s')", fProfileName));
  fPSEPath = !PSEPath.isEmpty() ? PSEPath : QStringLiteral("pse://signed/") + PSEFolder + u'/' + QStringLiteral("local.pse");
  fLocalPath =
      !LocalPath.isEmpty() ? LocalPath : QStringLiteral("file://") + PSEFolder + u'/' + QStringLiteral("local.gdbm");

  // These arrays own the UTF-8 text that params points into, so they must stay alive and unchanged
  // until the last VCERT_InitializeEx call, including the retry.
  const QByteArray pse = fPSEPath.toUtf8(), local = fLocalPath.toUtf8(), ldap = fLdapPath.toUtf8();
  char pin[1] = {0};
  TLocalParam params{};
  params.Size = sizeof(TLocalParam);
  params.Flag = InitFlags;
  params.pse = const_cast<char*>(pse.constData());
  params.LocalStore = const_cast<char*>(local.constData());
  params.Ldap = const_cast<char*>(ldap.constData());
  params.PinCode = pin;
  if (OnLog) {
    OnLog(rtl::Format("\t\tParams.Size=%d", int(params.Size)));
    OnLog(rtl::Format("\t\tParams.Flag=0x%x", params.Flag));
    OnLog(rtl::Format("\t\tParams.pse=%s", fPSEPath));
    OnLog(rtl::Format("\t\tParams.LocalStore=%s", fLocalPath));
    OnLog(rtl::Format("\t\tParams.Ldap=%s", fLdapPath));
    // The PIN itself is never written to the log.
    OnLog(rtl::Format("\t\tParams.PinCode=%s", QStringLiteral("****")));
  }
  TVcertStatus r;
  {
    // Held across the first attempt, the module load and the retry, so no other local context is
    // created, and none released, in between.
    std::lock_guard<std::mutex> lock(gContextLock);
    r = fApi->VCERT_InitializeEx()(kVcertCryptLocal, &params, &fContext);
    // Just PKI type 2 with one of these two codes gets a second attempt; any other result is
    // final.
    if (fPkiType == 2 && (r == kVcertRetryInit1 || r == kVcertRetryInit2)) {
      int code = 0;
      QString reason;
      void* module;
      {
        // Taken while gContextLock is held. Code that needs both locks must keep this order, or
        // two threads can block each other.
        std::lock_guard<std::mutex> tumar(gTumarLock);
        // The handle is stored for later providers. If loading yields none it stays null, and the
        // next provider that gets here tries again.
        if (!gTumarHandle) gTumarHandle = LoadProviderModule(QString::fromLatin1(kTumarModule), &code, &reason);
        module = gTumarHandle;
      }
      // Without the module there is no retry, and r keeps the code of the first attempt, which
      // Check then reports.
      if (module) {
        if (OnLog) {
          OnLog(rtl::Format("\t\tVCERT_InitializeEx(CRYPT_LOCAL, Params, fContext): 0x%x", r));
          OnLog(QStringLiteral("\t\tInitializing TUMAR CSP and retrying..."));
        }
        r = fApi->VCERT_InitializeEx()(kVcertCryptLocal, &params, &fContext);
      } else if (OnLog) {
        OnLog(rtl::Format("Trying to initialize TUMAR CSP (%s): %s", QString::fromLatin1(kTumarModule), reason));
      }
    }
  }
  if (OnLog) OnLog(rtl::Format("\t\tVCERT_InitializeEx(CRYPT_LOCAL, Params, fContext): 0x%x", r));
  // Must come before Check. Check raises, the owner's pointer then destroys the provider, and the
  // destructor would hand whatever the failed call left in fContext to VCERT_Uninitialize.
  if (r != 0) fContext = nullptr;
  Check(r, QStringLiteral("VCERT_InitializeEx"));
  // Set before the session certificate is looked up, because SessionCertificates and
  // SessionCertificate read it: in local mode no alias is searched for and fPkiType stays as
  // given.
  fLocalMode = true;
  VerifySessionCertificate();
}

void TValidataCryptoProvider::InitRemote(const QStringList& Servers, const QString& Alias, uint32_t Timeout,
                                         const TValidataProfileLoadEvent& OnLoad) {
  fRPCTimeout = Timeout;
  fCryptoServers = Servers;
  // Refused before anything is built or sent to the library.
  if (Servers.size() > kMaxCryptoServers)
    RaiseOwn(rtl::Format(Utf(kRsMaxCpServerNum), kMaxCryptoServers), 5,
             QStringLiteral("TValidataCryptoProvider.CreateRemote"));
  // texts owns the bytes and pointers refers to them, so both must live until VCERT_InitializeEx
  // returns. The pointers are collected in a second pass, once texts has stopped growing. A server
  // "srv1" becomes "ncacn_ip_tcp:srv1" in the ANSI code page.
  std::vector<QByteArray> texts;
  std::vector<char*> pointers;
  for (const QString& server : Servers) texts.push_back("ncacn_ip_tcp:" + rtl::UnicodeToAnsi(server));
  for (QByteArray& text : texts) pointers.push_back(text.data());
  TCrSrvParam params{};
  params.Size = sizeof(TCrSrvParam);
  params.Flag = 0;
  params.TimeOut = Timeout;
  params.Num = int32_t(pointers.size());
  // An empty server list is passed as a count of 0 with a null array.
  params.Servers = pointers.empty() ? nullptr : pointers.data();
  if (OnLoad && !Servers.isEmpty()) OnLoad(this, Servers.first());
  const TVcertStatus r = fApi->VCERT_InitializeEx()(kVcertCryptServer, &params, &fContext);
  // As in InitLocal, a failed call must leave no context for the destructor to release.
  if (r != 0) fContext = nullptr;
  Check(r, QStringLiteral("VCERT_InitializeEx"));
  // Needed before the verification below, whose first certificate search selects by this alias.
  fCrSrvAlias = Alias;
  VerifySessionCertificate();
}

// Last step of opening a context. The first call of SessionCertificate fills the certificate cache
// and, for a crypto server, settles fPkiType. Time 0 checks against now, with no extended key
// usages but with the capabilities asked for at creation. If this raises, the Ptr in the calling
// Create method ends the provider, so the caller gets none.
void TValidataCryptoProvider::VerifySessionCertificate() {
  TValidataCertificate* session = SessionCertificate();
  VYX_ASSERT(session, "TValidataCryptoProvider.SessionCertificate");
  session->Verify(0, QString(), fWantedCapabilities);
}

// Turns a profile name into store paths from the profiles file and opens the context with them.
// The prefix of the name gives the library kind, and the kind gives the PKI type; profiles of
// other kinds are left out.
TValidataCryptoProvider::Ptr TValidataCryptoProvider::CreateLocal(const QString& AProfileName, uint32_t AInitFlags,
                                                                  const TValidataProfileLoadEvent& aOnLoad,
                                                                  const TValidataLogEvent& aOnLog,
                                                                  TValidataCapabilities aCapabilities,
                                                                  TValidataInitOptions aOptions,
                                                                  TValidataProviderClass Class) {
  QString bareName;
  const TValidataLibType kind = TValidataSettings::SplitProfileName(AProfileName, &bareName);
  Ptr provider = DoCreate(Class, TValidataSettings::PkiTypeOfLib(kind), false, aCapabilities);
  provider->fProfileName = AProfileName;

  // The profiles of the kind, without their prefix, with their sections.
  QStringList listed;
  QList<int> sections;
  TValidataSettings::GetProfiles(provider->fPkiType, listed, &sections);
  QStringList names;
  QList<int> nameSections;
  // names and nameSections grow together, so one index addresses the same profile in both. A
  // section number missing from the list reads as 0.
  for (qsizetype i = 0; i < listed.size(); ++i) {
    QString name;
    if (TValidataSettings::SplitProfileName(listed[i], &name) != kind) continue;
    names << name;
    nameSections << sections.value(i);
  }
  const QString path = TValidataSettings::ProfilesFileName();
  if (aOnLog) aOnLog(rtl::Format("\t\t%s: %d profiles found", path, int(names.size())));

  QString psePath, localPath, ldap;
  if (!names.isEmpty()) {
    const foundation::IniFile ini(path);
    QString current;
    // The current profile counts when it belongs to the same kind. Otherwise its bare name is
    // cleared, so that an equally named profile of this kind is not taken for it.
    const QString currentPrefixed = TValidataSettings::GetCurrentProfile(provider->fPkiType);
    if (!currentPrefixed.isEmpty() && TValidataSettings::SplitProfileName(currentPrefixed, &current) != kind)
      current.clear();
    // The LDAP path shared by all profiles; a path in the matched profile's own section replaces
    // it below.
    if (!(AInitFlags & 4) && ini.HasSection(QStringLiteral("store_2")))
      ldap = ini.ReadString(QStringLiteral("store_2"), QStringLiteral("name"), QString());
    for (qsizetype i = 0; i < names.size(); ++i) {
      const QString section = QStringLiteral("Profile_") + QString::number(nameSections[i]);
      if (!ini.HasSection(section)) continue;
      if (aOnLog) aOnLog(rtl::Format("\t\t%d. Profile=%s", int(i), names[i]));
      // An empty bare name selects the current profile, but just with vioUseCurrentProfile. If the
      // current one is "Work", then "" matches "work", as case is ignored; without the option ""
      // matches no named profile. The loop does not stop at a match, so of two equal names the
      // later section sets the store paths.
      const bool useCurrent = bareName.isEmpty() && aOptions.Contains(vioUseCurrentProfile) &&
                              names[i].compare(current, Qt::CaseInsensitive) == 0;
      if (!useCurrent && names[i].compare(bareName, Qt::CaseInsensitive) != 0) continue;
      // From here on the provider carries the name as the profiles file spells it, with the prefix
      // of its kind, instead of what the caller typed.
      provider->fProfileName = TValidataSettings::LibPrefix(kind) + names[i];
      psePath = ini.ReadString(section, QStringLiteral("store_0"), QString());
      localPath = ini.ReadString(section, QStringLiteral("store_1"), QString());
      const QString ownLdap = ini.ReadString(section, QStringLiteral("store_2"), QString());
      if (!ownLdap.isEmpty()) ldap = ownLdap;
    }
  }
  // Called even when no profile matched, and before the context exists, so the handler cannot run
  // operations on the provider yet. Without a match psePath is empty and InitLocal raises for the
  // missing key store.
  if (aOnLoad) aOnLoad(provider.get(), provider->fProfileName);
  provider->InitLocal(QString(), psePath, localPath, ldap, AInitFlags, aOnLog);
  return provider;
}

TValidataCryptoProvider::Ptr TValidataCryptoProvider::CreateLocalEx(int PkiType, const QString& PSEFolder,
                                                                    const QString& Ldap, uint32_t InitFlags,
                                                                    const TValidataLogEvent& OnLog,
                                                                    TValidataCapabilities Capabilities,
                                                                    TValidataProviderClass Class) {
  // No profile is read here: both stores come from PSEFolder and the profile name stays empty.
  Ptr provider = DoCreate(Class, PkiType, false, Capabilities);
  provider->InitLocal(PSEFolder, QString(), QString(), Ldap, InitFlags, OnLog);
  return provider;
}

TValidataCryptoProvider::Ptr TValidataCryptoProvider::CreateRemote(int PkiType, const QStringList& Servers,
                                                                   const QString& Alias, uint32_t Timeout,
                                                                   TValidataCapabilities Capabilities,
                                                                   const TValidataProfileLoadEvent& OnLoad,
                                                                   TValidataProviderClass Class) {
  Ptr provider = DoCreate(Class, PkiType, true, Capabilities);
  provider->InitRemote(Servers, Alias, Timeout, OnLoad);
  return provider;
}

TValidataCryptoProvider::Ptr TValidataCryptoProvider::CreateRemote(int PkiType, const QString& ServersText,
                                                                   const QString& Alias, uint32_t Timeout,
                                                                   TValidataCapabilities Capabilities,
                                                                   const TValidataProfileLoadEvent& OnLoad,
                                                                   TValidataProviderClass Class) {
  // One server per line. "a\r\nb\r\n" gives "a" and "b": the line break at the end adds no empty
  // server, and an empty text gives an empty list. Empty lines further up stay in the list as
  // servers.
  QString text = ServersText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList servers = text.split(u'\n');
  if (!servers.isEmpty() && servers.last().isEmpty()) servers.removeLast();
  return CreateRemote(PkiType, servers, Alias, Timeout, Capabilities, OnLoad, Class);
}

TValidataCryptoProvider::Ptr TValidataCryptoProvider::Duplicate() const {
  void* context = fApi->VCERT_DuplicateContext()(fContext);
  if (!context) RaiseOwn(Utf(kRsDupCtxFailed), kVcertDupCtxFailed, QStringLiteral("DuplicateContext"));
  // The copy's context is given back by the copy; until it exists, by us.
  Ptr copy;
  {
    rtl::ScopeGuard release([&] {
      std::lock_guard<std::mutex> lock(gContextLock);
      fApi->VCERT_Uninitialize()(context);
    });
    const bool remote = CryptoServerMode();
    // Capabilities is not const because it may search for the session certificates first. That
    // search can raise, so it runs while the guard still owns the new context.
    const TValidataCapabilities wanted = const_cast<TValidataCryptoProvider*>(this)->Capabilities();
    copy = DoCreate(fV6 ? TValidataProviderClass::V6 : TValidataProviderClass::V5, fPkiType, remote, wanted);
    // From here the copy answers for the context. Nothing may raise between this line and the
    // assignment of copy->fContext, or the context would have no owner.
    release.Cancel();
  }
  // The cached session certificates are left out, because their records belong to this context.
  // The copy searches for its own on first use and begins with the first one found, also when
  // SetSessionCertificate had picked another here.
  copy->fContext = context;
  copy->fPSEPath = fPSEPath;
  copy->fLocalPath = fLocalPath;
  copy->fLdapPath = fLdapPath;
  copy->fLocalMode = fLocalMode;
  copy->fProfileName = fProfileName;
  copy->fInitFlags = fInitFlags;
  copy->fRPCTimeout = fRPCTimeout;
  copy->fCryptoServers = fCryptoServers;
  copy->fCrSrvAlias = fCrSrvAlias;
  return copy;
}

TValidataCryptoProvider::~TValidataCryptoProvider() {
  // Points into the list released next and owns nothing, so it goes before the list does.
  fSessionCertificate = nullptr;
  // Certificates give their records back to the context, so they go first.
  fSessionCertificates.reset();
  if (fContext) {
    TVcertStatus r;
    {
      std::lock_guard<std::mutex> lock(gContextLock);
      r = fApi->VCERT_Uninitialize()(fContext);
    }
    fContext = nullptr;
    // A provider is released through its owner's pointer, whose destructor
    // may not raise: a failed release can only be dropped here.
    static_cast<void>(r);
  }
}

// ---- Results, errors and the session ----

void TValidataCryptoProvider::Check(TVcertStatus Status, const QString& Source) const {
  // Zero is the one status that returns. Callers that hold results from the library must give them
  // back first, since nothing after a failing Check runs.
  if (Status == 0) return;
  const QString stack = GetErrorStack();
  throw EValidataError(fApi->VCERT_GetErrorText(Status), Status, Source, stack);
}

QString TValidataCryptoProvider::GetErrorStack() const {
  QString stack;
  const auto lineEx = fApi->VCERT_GetErrorLineEx();
  if (!lineEx) return stack;
  for (;;) {
    TMemBlk error{}, file{}, data{};
    uint32_t line = 0;
    if (lineEx(fContext, &error, &file, &line, &data) != 0) break;
    if (!stack.isEmpty()) stack += QStringLiteral("\r\n");
    // The line number is unsigned 32-bit; widening it keeps large values from being printed as
    // negative.
    stack += rtl::Format("%s(%d): %s", file.ToString(), int64_t(line), error.ToString());
    const QString dataText = data.ToString();
    if (!dataText.isEmpty()) stack += u' ' + dataText;
    // The three blocks of an entry are given back before the next round declares new ones; their
    // texts have been copied by then.
    FreeMemBlk(error);
    FreeMemBlk(file);
    FreeMemBlk(data);
  }
  return stack;
}

// The memory belongs to fContext, so this must happen before the destructor releases the context.
void TValidataCryptoProvider::FreeMem(void* Ptr) const {
  if (Ptr) fApi->VCERT_FreeMem()(fContext, Ptr);
}

void TValidataCryptoProvider::FreeMemBlk(TMemBlk& Mem) const {
  FreeMem(Mem.buf);
  // Leaves the caller's block without a pointer to freed memory.
  Mem.Clear();
}

// Searched for once and then kept until the provider ends, so the reference stays valid that long.
// A search that raises caches nothing, and the next call searches again.
TValidataCertificates& TValidataCryptoProvider::SessionCertificates() {
  if (fSessionCertificates) return *fSessionCertificates;
  TFindParams params{};
  params.Flag = 1;
  params.Info = kAllCertInfo;
  if (!fLocalMode && !fCrSrvAlias.isEmpty()) {
    // The id points into these bytes, and the search gets a pointer to the id. Both are members,
    // so neither pointer dangles when this function returns.
    fCrSrvAliasBytes = rtl::UnicodeToAnsi(fCrSrvAlias);
    fAliasId = TCertId{};
    fAliasId.ChoiceType = idAlias;
    fAliasId.Alias = fCrSrvAliasBytes.data();
    params.MyCert = &fAliasId;
  }
  std::unique_ptr<TValidataCertificates> found;
  FindCertificates(params, found, true, TValidataCapabilities(), false, nullptr);
  // An alias has to single out one certificate, so two or more are an error. No match passes here,
  // leaves an empty list in the cache and makes SessionCertificate return null.
  if (!fLocalMode && !fCrSrvAlias.isEmpty() && found->Count() > 1)
    RaiseOwn(rtl::Format(Utf(kRsBadRemoteSession), fCrSrvAlias), 2, QStringLiteral("VCERT_FindCert(FLAG_FIND_MY)"));
  fSessionCertificates = std::move(found);
  return *fSessionCertificates;
}

// The default is the first certificate of the list, chosen on first use. Null means that the list
// is empty.
TValidataCertificate* TValidataCryptoProvider::SessionCertificate() {
  if (!fSessionCertificate) {
    TValidataCertificates& list = SessionCertificates();
    if (list.Count() > 0) {
      fSessionCertificate = list.GetCertificate(0);
      // For a crypto server the certificate decides the PKI type and overrides the one given at
      // creation: algorithm "RSA" makes it 2, anything else 1.
      if (!fLocalMode) fPkiType = fSessionCertificate->Algorithm() == QLatin1String("RSA") ? 2 : 1;
    }
  }
  return fSessionCertificate;
}

// Null, or any value in local mode, just drops the choice, so the next SessionCertificate call
// returns to the first certificate. Otherwise Value must be an object of this provider's own list:
// pointers are compared, and an equal certificate from elsewhere is refused.
void TValidataCryptoProvider::SetSessionCertificate(TValidataCertificate* Value) {
  fSessionCertificate = nullptr;
  if (!Value || fLocalMode) return;
  TValidataCertificates& list = SessionCertificates();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetCertificate(i) == Value) {
      fSessionCertificate = Value;
      return;
    }
  RaiseOwn(Utf(kRsBadSessCert), 6, QStringLiteral("TValidataCryptoProvider.SetSessionCertificate"));
}

TValidataCapabilities TValidataCryptoProvider::Capabilities() {
  TValidataCertificate* session = SessionCertificate();
  return session ? session->Capabilities() : TValidataCapabilities();
}

// The library gets a null id in local mode. With a crypto server the id points into the session
// certificate, so it is valid as long as that certificate lives.
TCertId* TValidataCryptoProvider::SessionCertId(const char* Source) {
  if (fLocalMode) return nullptr;
  TValidataCertificate* session = SessionCertificate();
  if (!session) RaiseOwn(Utf(kRsNoRemoteSession), 2, QString::fromLatin1(Source));
  return &session->CertId();
}

// The bytes are returned by value, so a caller passing their pointer to the library must keep them
// in a variable during the call.
QByteArray TValidataCryptoProvider::FileArg(const QString& FileName) const { return QFile::encodeName(FileName); }

// Also called for failed verifications, before the status is checked, so the library's memory goes
// back before an error is raised. Result is zeroed at the end and owns nothing afterwards.
std::unique_ptr<TValidataSignatures> TValidataCryptoProvider::TakeSignatures(TVerifyResult& Result) {
  auto signatures = std::make_unique<TValidataSignatures>();
  // Every record and then the array go back to the provider, whatever happens.
  rtl::ScopeGuard giveBack([&] {
    for (int i = 0; i < Result.SignNum && Result.Signs; ++i) FreeMem(Result.Signs[i].Cert);
    FreeMem(Result.Signs);
    Result = TVerifyResult{};
  });
  // The signature takes over the inner data of the certificate record; the memory of the record
  // itself is freed by the guard afterwards. A null array gives an empty list whatever SignNum
  // says.
  for (int i = 0; i < Result.SignNum && Result.Signs; ++i) {
    TSignStatus& status = Result.Signs[i];
    auto signature = std::make_unique<TValidataSignature>(this, status);
    signatures->Add(std::move(signature));
  }
  return signatures;
}

void TValidataCryptoProvider::TakeSender(TDecryptResult& Result, std::unique_ptr<TValidataCertificate>* SenderCertificate) {
  if (SenderCertificate) SenderCertificate->reset();
  // Fields of 0 means that the library named no sender; the caller's pointer has then been emptied
  // and stays so.
  if (SenderCertificate && Result.Sender.Fields != 0) {
    const TCertificate record = Result.Sender;
    // The certificate owns the record's inner data even when its constructor raises. The result is
    // therefore emptied first and not given to VCERT_FreeDecryptResult, or the data would be freed
    // twice.
    Result = TDecryptResult{};
    *SenderCertificate = std::make_unique<TValidataCertificate>(this, &record);
    return;
  }
  // Nobody took the sender over, so the library frees the whole result.
  fApi->VCERT_FreeDecryptResult()(fContext, &Result);
}

// Adds what the stores hold for one recipient of an encrypted message, so the list can grow by
// more than one certificate. Without a match it adds a certificate that names just the issuer and
// serial number.
void TValidataCryptoProvider::AddRecipient(TValidataCertificates& Receivers, const char* Issuer, const char* Serial,
                                           const QString& KeyId) {
  std::vector<uint32_t> fields;
  QStringList values;
  // fields and values run in parallel, so their order must agree: 1 goes with the issuer and 0
  // with the serial number. A key id, when present, is used alone.
  if (!KeyId.isEmpty()) {
    fields = {15};
    values << KeyId;
  } else {
    fields = {1, 0};
    values << rtl::AnsiToUnicode(QByteArray(Issuer ? Issuer : "")) << rtl::AnsiToUnicode(QByteArray(Serial ? Serial : ""));
  }
  std::unique_ptr<TValidataCertificates> found;
  try {
    FindAllCertificates(found, fields, values, true, false, true, false);
  } catch (const EValidataError&) {
    // Not in any store: the caller still learns who the recipient is.
    found.reset();
  }
  if (found && found->Count() > 0) {
    // The lists share their certificates, so these outlive found.
    Receivers.Add(*found);
    return;
  }
  Receivers.Add(TValidataCertificate::FreeStanding(QByteArray(Issuer ? Issuer : ""), QByteArray(Serial ? Serial : ""))
                    .release());
}

// ---- Operations ----

void TValidataCryptoProvider::SignFile(bool Pkcs7Format, const QString& DataFileName, const QString& SignedFileName,
                                       bool DetachedSign, const QString& AddSignToFile, bool AddSessionCertificate) {
  AssertPkcs7(Pkcs7Format);
  TSignParams params{};
  params.Flag = AddSessionCertificate ? 8 : 0;
  params.MyCert = SessionCertId("TValidataCryptoProvider.SignFile");
  DoSignFile(params, DataFileName, SignedFileName, DetachedSign, AddSignToFile);
}

void TValidataCryptoProvider::SignMem(bool Pkcs7Format, const TMemBlk& InputMem, TMemBlk& SignedMem, bool DetachedSign,
                                      const TMemBlk* AddSignToMem, bool AddSessionCertificate) {
  AssertPkcs7(Pkcs7Format);
  // A detached signature does not contain the data, so its block need not be larger than the
  // input.
  if (!DetachedSign) CheckOutBlock(InputMem, SignedMem, false, "TValidataCryptoProvider.SignMem");
  TSignParams params{};
  params.Flag = AddSessionCertificate ? 8 : 0;
  params.MyCert = SessionCertId("TValidataCryptoProvider.SignMem");
  DoSignMem(params, InputMem, SignedMem, DetachedSign, AddSignToMem);
}

// Collects the receivers' records in one array for the library. Params points into Records, so the
// caller keeps Records alive and unchanged until the Do... method returns. The certificates must
// live as long, since the copied records still refer to their inner data.
void TValidataCryptoProvider::PrepareEncrypt(TEncryptParams& Params, std::vector<TCertificate>& Records,
                                             const TReceivers& Receivers) {
  const QString source = QStringLiteral("TValidataCryptoProvider.PrepareEncrypt");
  if (Receivers.empty()) RaiseOwn(Utf(kRsNoReceivers), 4, source);
  Records.clear();
  for (TValidataCertificate* receiver : Receivers) {
    if (!receiver) RaiseOwn(Utf(kRsNoReceiver), 4, source);
    Records.push_back(receiver->Certificate());
  }
  Params.ReceiverNum = int32_t(Records.size());
  // Taken after the last push_back, because a growing vector moves its elements.
  Params.Receivers = Records.data();
}

namespace {

// The pointers own nothing, so List has to outlive the call they are passed to.
TValidataCryptoProvider::TReceivers ReceiversOf(const TValidataCertificates& List) {
  TValidataCryptoProvider::TReceivers receivers;
  for (int i = 0; i < List.Count(); ++i) receivers.push_back(List.GetCertificate(i));
  return receivers;
}

}  // namespace

void TValidataCryptoProvider::EncryptFile(bool Pkcs7Format, const QString& SourceFileName,
                                          const QString& EncryptedFileName, const TReceivers& Receivers) {
  AssertPkcs7(Pkcs7Format);
  TEncryptParams params{};
  params.MyCert = SessionCertId("TValidataCryptoProvider.EncryptFile");
  std::vector<TCertificate> records;
  PrepareEncrypt(params, records, Receivers);
  DoEncryptFile(params, SourceFileName, EncryptedFileName);
}

void TValidataCryptoProvider::EncryptFile(bool Pkcs7Format, const QString& SourceFileName,
                                          const QString& EncryptedFileName, const TValidataCertificates& Receivers) {
  // The temporary receiver list lives until this whole call has returned.
  EncryptFile(Pkcs7Format, SourceFileName, EncryptedFileName, ReceiversOf(Receivers));
}

void TValidataCryptoProvider::EncryptMem(bool Pkcs7Format, const TMemBlk& SourceMem, TMemBlk& EncryptedMem,
                                         const TReceivers& Receivers) {
  AssertPkcs7(Pkcs7Format);
  CheckOutBlock(SourceMem, EncryptedMem, false, "TValidataCryptoProvider.EncryptMem");
  TEncryptParams params{};
  params.MyCert = SessionCertId("TValidataCryptoProvider.EncryptMem");
  std::vector<TCertificate> records;
  PrepareEncrypt(params, records, Receivers);
  DoEncryptMem(params, SourceMem, EncryptedMem);
}

void TValidataCryptoProvider::EncryptMem(bool Pkcs7Format, const TMemBlk& SourceMem, TMemBlk& EncryptedMem,
                                         const TValidataCertificates& Receivers) {
  EncryptMem(Pkcs7Format, SourceMem, EncryptedMem, ReceiversOf(Receivers));
}

void TValidataCryptoProvider::SignAndEncryptFile(bool Pkcs7Format, const QString& SourceFileName,
                                                 const QString& CodedFileName, const TReceivers& Receivers) {
  AssertPkcs7(Pkcs7Format);
  TSignParams sign{};
  sign.MyCert = SessionCertId("TValidataCryptoProvider.SignAndEncryptFile");
  TEncryptParams encrypt{};
  // The flag depends on the loaded library, not on the version class chosen. SignAndEncryptMem
  // makes the same choice, so the two must be changed together.
  encrypt.Flag = fApi->Validata6Support() ? 0 : 8;
  encrypt.MyCert = sign.MyCert;
  std::vector<TCertificate> records;
  PrepareEncrypt(encrypt, records, Receivers);
  DoSignAndEncryptFile(sign, encrypt, SourceFileName, CodedFileName);
}

void TValidataCryptoProvider::SignAndEncryptFile(bool Pkcs7Format, const QString& SourceFileName,
                                                 const QString& CodedFileName, const TValidataCertificates& Receivers) {
  SignAndEncryptFile(Pkcs7Format, SourceFileName, CodedFileName, ReceiversOf(Receivers));
}

void TValidataCryptoProvider::SignAndEncryptMem(bool Pkcs7Format, const TMemBlk& SourceMem, TMemBlk& CodedMem,
                                                const TReceivers& Receivers) {
  AssertPkcs7(Pkcs7Format);
  CheckOutBlock(SourceMem, CodedMem, false, "TValidataCryptoProvider.SignAndEncryptMem");
  TSignParams sign{};
  sign.MyCert = SessionCertId("TValidataCryptoProvider.SignAndEncryptMem");
  TEncryptParams encrypt{};
  encrypt.Flag = fApi->Validata6Support() ? 0 : 8;
  encrypt.MyCert = sign.MyCert;
  std::vector<TCertificate> records;
  PrepareEncrypt(encrypt, records, Receivers);
  DoSignAndEncryptMem(sign, encrypt, SourceMem, CodedMem);
}

void TValidataCryptoProvider::SignAndEncryptMem(bool Pkcs7Format, const TMemBlk& SourceMem, TMemBlk& CodedMem,
                                                const TValidataCertificates& Receivers) {
  SignAndEncryptMem(Pkcs7Format, SourceMem, CodedMem, ReceiversOf(Receivers));
}

void TValidataCryptoProvider::DecryptFile(const QString& EncryptedFileName, const QString& DecryptedFileName,
                                          std::unique_ptr<TValidataCertificate>* SenderCertificate) {
  TDecryptParams params{};
  params.MyCert = SessionCertId("TValidataCryptoProvider.DecryptFile");
  params.Info = kAllCertInfo;
  TDecryptResult result{};
  const TVcertStatus status = DoDecryptFile(params, EncryptedFileName, DecryptedFileName, result);
  // On failure the result is freed here because Check raises next; on success TakeSender passes it
  // on or frees it.
  if (status != 0) fApi->VCERT_FreeDecryptResult()(fContext, &result);
  // The version decides which entry point name the error carries and has no other effect here.
  Check(status, fV6 ? QStringLiteral("VCERT_CmsBlkDecryptFile") : QStringLiteral("VCERT_DecryptFile"));
  TakeSender(result, SenderCertificate);
}

void TValidataCryptoProvider::DecryptMem(const TMemBlk& EncryptedMem, TMemBlk& DecryptedMem,
                                         std::unique_ptr<TValidataCertificate>* SenderCertificate) {
  CheckOutBlock(EncryptedMem, DecryptedMem, true, "TValidataCryptoProvider.DecryptMem");
  TDecryptParams params{};
  params.MyCert = SessionCertId("TValidataCryptoProvider.DecryptMem");
  params.Info = kAllCertInfo;
  TDecryptResult result{};
  const TVcertStatus status = DoDecryptMem(params, EncryptedMem, DecryptedMem, result);
  if (status != 0) fApi->VCERT_FreeDecryptResult()(fContext, &result);
  Check(status, fV6 ? QStringLiteral("VCERT_CmsBlkDecryptMem") : QStringLiteral("VCERT_DecryptMem"));
  TakeSender(result, SenderCertificate);
}

namespace {

// Common settings of the verifying operations. Removing signatures adds 4 to the flag, making
// 0x80C of 0x808, and sets nSignToDelete to -1; without removal that field stays 0.
TVerifyParams MakeVerifyParams(TCertId* MyCert, bool RemoveSignatures) {
  TVerifyParams params{};
  params.Flag = 0x808 | (RemoveSignatures ? 4u : 0u);
  params.MyCert = MyCert;
  params.KeyUsage = 1;
  if (RemoveSignatures) params.nSignToDelete = -1;
  params.Info = kAllCertInfo;
  return params;
}

}  // namespace

bool TValidataCryptoProvider::VerifyFile(std::unique_ptr<TValidataSignatures>& Signatures,
                                         const QString& SignedFileName, const QString& UnsignedFileName,
                                         bool DeleteSignature) {
  Signatures.reset();
  TVerifyParams params = MakeVerifyParams(SessionCertId("TValidataCryptoProvider.VerifyFile"), DeleteSignature);
  TVerifyResult result{};
  // The second file name has two roles. With DeleteSignature it is the output for the data without
  // signatures; otherwise it is the input holding the data of a detached signature, and empty when
  // the data is inside the signed file.
  const TVcertStatus status =
      DeleteSignature ? DoVerifyFile(params, SignedFileName, QString(), UnsignedFileName, result)
                      : DoVerifyFile(params, SignedFileName, UnsignedFileName, QString(), result);
  // Taken before the status is looked at: the caller gets the signatures also for a bad one, and
  // the memory is back with the library before Check can raise.
  Signatures = TakeSignatures(result);
  // A bad signature is an answer and not an error, so it returns false while other failures raise.
  if (status == kVcertBadSignature) return false;
  Check(status, fV6 ? (UnsignedFileName.isEmpty() || DeleteSignature ? QStringLiteral("VCERT_CmsBlkAttVerifyFile")
                                                                      : QStringLiteral("VCERT_CmsBlkDetVerifyFile"))
                    : QStringLiteral("VCERT_VerifyFile"));
  return true;
}

bool TValidataCryptoProvider::VerifyMem(std::unique_ptr<TValidataSignatures>& Signatures, const TMemBlk& SignedMem,
                                        TMemBlk* UnsignedMem, bool DeleteSignature) {
  // Emptied before anything can raise, so results of an earlier call do not survive a failed one.
  Signatures.reset();
  // The size matters just when UnsignedMem receives data. As input of a detached signature it may
  // have any length.
  if (DeleteSignature && UnsignedMem) CheckOutBlock(SignedMem, *UnsignedMem, true, "TValidataCryptoProvider.VerifyMem");
  TVerifyParams params = MakeVerifyParams(SessionCertId("TValidataCryptoProvider.VerifyMem"), DeleteSignature);
  TVerifyResult result{};
  // A null or empty block means that the data is inside SignedMem. The error source below follows
  // this same choice.
  TMemBlk* detached = !DeleteSignature && UnsignedMem && !detail::IsEmptyBlock(*UnsignedMem) ? UnsignedMem : nullptr;
  const TVcertStatus status = DeleteSignature ? DoVerifyMem(params, SignedMem, nullptr, UnsignedMem, result)
                                              : DoVerifyMem(params, SignedMem, detached, nullptr, result);
  Signatures = TakeSignatures(result);
  if (status == kVcertBadSignature) return false;
  Check(status, fV6 ? (detached ? QStringLiteral("VCERT_CmsBlkDetVerifyMem") : QStringLiteral("VCERT_CmsBlkAttVerifyMem"))
                    : QStringLiteral("VCERT_VerifyMem"));
  return true;
}

bool TValidataCryptoProvider::DecryptAndVerifyFile(const QString& CodedFileName, const QString& PlainFileName,
                                                   std::unique_ptr<TValidataCertificate>* SenderCertificate,
                                                   std::unique_ptr<TValidataSignatures>& Signatures) {
  Signatures.reset();
  TDecryptParams decrypt{};
  decrypt.MyCert = SessionCertId("TValidataCryptoProvider.DecryptAndVerifyFile");
  decrypt.Info = kAllCertInfo;
  // Signatures are removed while verifying, so that the plain output holds the data alone.
  TVerifyParams verify = MakeVerifyParams(decrypt.MyCert, true);
  TDecryptResult decryptResult{};
  TVerifyResult verifyResult{};
  const TVcertStatus status =
      DoDecryptAndVerifyFile(decrypt, verify, CodedFileName, PlainFileName, decryptResult, verifyResult);
  Signatures = TakeSignatures(verifyResult);
  // A bad signature still lets the sender be handed over and the call return false. Any other
  // failure frees the decrypt result first, because Check raises.
  if (status != 0 && status != kVcertBadSignature) {
    fApi->VCERT_FreeDecryptResult()(fContext, &decryptResult);
    Check(status, QStringLiteral("TValidataCryptoProvider.DecryptAndVerifyFile"));
  }
  TakeSender(decryptResult, SenderCertificate);
  return status == 0;
}

bool TValidataCryptoProvider::DecryptAndVerifyMem(const TMemBlk& CodedMem, TMemBlk& PlainMem,
                                                  std::unique_ptr<TValidataCertificate>* SenderCertificate,
                                                  std::unique_ptr<TValidataSignatures>& Signatures) {
  Signatures.reset();
  // The output may be as small as the coded input, because decrypting and removing signatures can
  // just shrink the data.
  CheckOutBlock(CodedMem, PlainMem, true, "TValidataCryptoProvider.DecryptAndVerifyMem");
  TDecryptParams decrypt{};
  decrypt.MyCert = SessionCertId("TValidataCryptoProvider.DecryptAndVerifyMem");
  decrypt.Info = kAllCertInfo;
  TVerifyParams verify = MakeVerifyParams(decrypt.MyCert, true);
  TDecryptResult decryptResult{};
  TVerifyResult verifyResult{};
  const TVcertStatus status = DoDecryptAndVerifyMem(decrypt, verify, CodedMem, PlainMem, decryptResult, verifyResult);
  Signatures = TakeSignatures(verifyResult);
  // Check has to skip a bad signature here, or the caller would lose the sender and get an error
  // instead of false.
  if (status != 0 && status != kVcertBadSignature) {
    fApi->VCERT_FreeDecryptResult()(fContext, &decryptResult);
    Check(status, QStringLiteral("TValidataCryptoProvider.DecryptAndVerifyMem"));
  }
  TakeSender(decryptResult, SenderCertificate);
  return status == 0;
}

void TValidataCryptoProvider::VerifyAndSignFile(std::unique_ptr<TValidataSignatures>& Signatures, bool Pkcs7Format,
                                                const QString& DataFileName, const QString& OutputFileName,
                                                const QString& DetachedSignFileName) {
  AssertPkcs7(Pkcs7Format);
  Signatures.reset();
  TVerifyParams verify = MakeVerifyParams(SessionCertId("TValidataCryptoProvider.VerifyAndSignFile"), false);
  TSignParams sign{};
  sign.MyCert = verify.MyCert;
  TVerifyResult result{};
  // A signature file given separately means that DataFileName holds the bare data. Without one
  // DataFileName is itself the signed file and moves to the signature's place in the call, with no
  // data file.
  const bool detached = !DetachedSignFileName.isEmpty();
  if (detached)
    DoVerifyAndSignFile(verify, sign, DataFileName, DetachedSignFileName, OutputFileName, true, result);
  else
    DoVerifyAndSignFile(verify, sign, QString(), DataFileName, OutputFileName, false, result);
  Signatures = TakeSignatures(result);
}

void TValidataCryptoProvider::VerifyAndSignMem(std::unique_ptr<TValidataSignatures>& Signatures, bool Pkcs7Format,
                                               const TMemBlk& SourceMem, TMemBlk& OutputMem,
                                               const TMemBlk* DetachedSignMem) {
  AssertPkcs7(Pkcs7Format);
  Signatures.reset();
  TVerifyParams verify = MakeVerifyParams(SessionCertId("TValidataCryptoProvider.VerifyAndSignMem"), false);
  TSignParams sign{};
  sign.MyCert = verify.MyCert;
  TVerifyResult result{};
  // A null and an empty block both mean that SourceMem carries its signatures itself.
  const bool detached = DetachedSignMem && !detail::IsEmptyBlock(*DetachedSignMem);
  if (detached)
    DoVerifyAndSignMem(verify, sign, &SourceMem, *DetachedSignMem, OutputMem, true, result);
  else
    DoVerifyAndSignMem(verify, sign, nullptr, SourceMem, OutputMem, false, result);
  Signatures = TakeSignatures(result);
}

bool TValidataCryptoProvider::IsEncryptedFile(const QString& FileName, std::unique_ptr<TValidataCertificate>* Sender,
                                              TValidataCertificates* Receivers) {
  return DoIsEncryptedFile(FileName, Sender, Receivers);
}

bool TValidataCryptoProvider::IsEncryptedMem(const TMemBlk& Data, std::unique_ptr<TValidataCertificate>* Sender,
                                             TValidataCertificates* Receivers) {
  return DoIsEncryptedMem(Data, Sender, Receivers);
}

bool TValidataCryptoProvider::IsSignedFile(const QString& FileName) { return DoIsSignedFile(FileName); }
bool TValidataCryptoProvider::IsSignedMem(const TMemBlk& Data) { return DoIsSignedMem(Data); }

void TValidataCryptoProvider::HashFile(const QString& FileName, TMemBlk& Hash) {
  Hash.Clear();
  DoHashFile(FileName, Hash);
}

void TValidataCryptoProvider::HashMem(const TMemBlk& InData, TMemBlk& Hash) {
  // Hash is output alone: the provider fills it, and a buffer the caller had in it is not used,
  // unlike in SignMem.
  Hash.Clear();
  DoHashMem(InData, Hash);
}

void TValidataCryptoProvider::AddCertificate(const TMemBlk& CertData) { DoAddCertificate(CertData); }

void TValidataCryptoProvider::AddCertificate(const TValidataCertificate& Certificate) {
  // The bit tells whether the record holds the DER encoding. A free-standing certificate names
  // only issuer and serial number and is refused here before the library is called.
  if (!(Certificate.Fields() & ciCertEncoded))
    RaiseOwn(Utf(rsCertWOEncoded), 3, QStringLiteral("TValidataCryptoProvider.AddCertificate"));
  AddCertificate(Certificate.CertEncoded());
}

void TValidataCryptoProvider::GenRandom(uint32_t Length, TMemBlk& RandomValue) {
  Check(fApi->VCERT_GenRandom()(fContext, Length, &RandomValue), QStringLiteral("VCERT_GenRandom"));
}

void TValidataCryptoProvider::UpdateCRLs() {
  // Not available through a crypto server: the library is not called, and the wrong-mode status
  // raises.
  const TVcertStatus status = fLocalMode ? fApi->VCERT_UpdateCRLs()(fContext) : kVcertWrongMode;
  Check(status, QStringLiteral("VCERT_UpdateCRLs"));
}

// Tells whether the key ends within the number of days set in the profiles file. With 200000
// seconds left, days is 2, so a threshold of 2 gives true and 1 gives false. DaysLeft is filled in
// either case.
bool TValidataCryptoProvider::PrivateKeyExpires(uint32_t* DaysLeft) {
  TValidataCertificate* session = SessionCertificate();
  // Both times are widened to signed 64 bits, so a key that has ended gives a negative difference
  // instead of a huge one. No session certificate counts as 0 seconds left.
  const int64_t left = session ? int64_t(session->NotAfterPrivateUnix()) - int64_t(std::time(nullptr)) : 0;
  // A key that has already ended has no days left.
  const int64_t days = left > 0 ? left / 86400 : 0;
  if (DaysLeft) *DaysLeft = uint32_t(days);
  const foundation::IniFile ini(TValidataSettings::ProfilesFileName());
  bool ok = false;
  const int threshold =
      ini.ReadString(QStringLiteral("Expirations"), QStringLiteral("MyExpirationInDays"), QString()).toInt(&ok);
  // A missing or non-numeric setting leaves ok false, so no warning is given. An ended key has 0
  // days and is reported with any threshold from 0 up.
  return ok && threshold >= days;
}

// Some libraries lack an entry point, and the pointer is then null. Position must belong to the
// same entry point, because it picks the name shown in the error.
void TValidataCryptoProvider::RequireEntryPoint(const void* EntryPoint, int Position) const {
  if (EntryPoint) return;
  RaiseOwn(rtl::Format("Entry point \"%s\" is not found in CSP Validata library \"%s\".",
                       QString::fromLatin1(kVcertEntryPointNames[Position]), fDllName),
           kVcertWrongMode, QString::fromLatin1(kVcertEntryPointNames[Position]));
}

void TValidataCryptoProvider::SetAuthData(const QByteArray& Password) {
  // Has to precede the call below, which would otherwise go through a null pointer.
  RequireEntryPoint(reinterpret_cast<const void*>(fApi->VCERT_SetAuthData()), fnSetAuthData);
  TMemBlk block{};
  block.CreateFrom(Password.constData(), uint32_t(Password.size()));
  Check(fApi->VCERT_SetAuthData()(fContext, &block), QStringLiteral("VCERT_SetAuthData"));
}

void TValidataCryptoProvider::Authorize(const QByteArray& Password) {
  RequireEntryPoint(reinterpret_cast<const void*>(fApi->VCERT_Authorize()), fnAuthorize);
  // Null in local mode; with a crypto server it raises when there is no session certificate.
  TCertId* session = SessionCertId("TValidataCryptoProvider.Authorize");
  TMemBlk block{};
  block.CreateFrom(Password.constData(), uint32_t(Password.size()));
  // The library authorizes one function at a time, so the same password is sent once each for
  // signing, encrypting and decrypting. The source text tells which one failed.
  const struct {
    TcrsrvFunction Function;
    const char* Source;
  } calls[] = {{CRSRV_FUNC_SIGN, "VCERT_Authorize(CRSRV_FUNC_SIGN)"},
               {CRSRV_FUNC_ENCRYPT, "VCERT_Authorize(CRSRV_FUNC_ENCRYPT)"},
               {CRSRV_FUNC_DECRYPT, "VCERT_Authorize(CRSRV_FUNC_DECRYPT)"}};
  // The first failure raises and skips the rest; functions authorized before it are not taken
  // back.
  for (const auto& call : calls)
    Check(fApi->VCERT_Authorize()(fContext, session, call.Function, &block), QString::fromLatin1(call.Source));
}

}  // namespace connection
