/*
 * Loads the provider library from an allowed folder, resolves the listed entry points into typed
 * function pointers and reports failures as readable texts. The constructor runs Bind, which loads
 * through LoadTrusted, works out which interfaces the library offers and from that which missing
 * names it can accept; an auxiliary library can fill one group that the provider lacks. Both
 * folder settings are shared by the whole process behind one mutex, which is not recursive, so
 * their getters must not be called while holding it.
 */
#include "connection/library/crypto_api.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "connection/library/own_symbol.h"
#include "rtl/code_page.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"

namespace connection {

#define VCERT_NAME(Index, Name, Result, Params) "VCERT_" #Name,
// Filled in row order, while the fn positions come from the number written in each row, so rows
// must stay sorted by position without gaps.
const char* const kVcertEntryPointNames[kVcertEntryPointCount] = {VCERT_ENTRY_POINTS(VCERT_NAME)};
#undef VCERT_NAME

namespace {

#define VCERT_COUNT(Index, Name, Result, Params) +1
// Expands to 0 +1 +1 and so on, one per row, giving a count that does not depend on
// kVcertEntryPointCount.
constexpr int kEntryPointFields = 0 VCERT_ENTRY_POINTS(VCERT_COUNT);
#undef VCERT_COUNT

std::mutex gSettingsLock;
QString gProviderRoot = QStringLiteral("/opt/Validata/VDCSP");
QString gProgramFolder;

// Optional in crypto-server mode besides the auxiliary group.
bool IsCryptoServerOptional(int Position) {
  switch (Position) {
    case fnShowCertificate: case fnUpdateCRLs: case fnEncodeMem: case fnDecodeMem: case fnShowCrl:
    case fnGetErrorLineEx: case fnGetErrorLine: case fnCheckExpiringCertKey: case fnGetPkcs7InfoMem:
    case fnGetPkcs7InfoFile: case fnFreePkcs7Info:
      return true;
    default:
      return false;
  }
}

bool IsAuxiliary(int Position) { return Position >= kVcertAuxFirst && Position <= kVcertAuxLast; }

// Decides whether a missing name is tolerated. The auxiliary positions 126 to 142 lie inside the
// simple range 92 to 142, so a library without the simple interface may lack them too, and no
// auxiliary library is then tried.
bool IsOptional(int Position, bool Simple, bool Cms, bool CryptoServer) {
  if (Position == fnSetAuthData || Position == fnAuthorize) return true;
  if (!Simple && Position >= kVcertSimpleFirst && Position <= kVcertSimpleLast) return true;
  if (!Cms && Position >= kVcertCmsFirst && Position <= kVcertCmsLast) return true;
  return CryptoServer && (IsCryptoServerOptional(Position) || IsAuxiliary(Position));
}

// Path must already be cleaned, since this is a plain prefix test. The added slash keeps
// /opt/ab/x.so from counting as being under /opt/a.
bool IsUnder(const QString& Path, const QString& Folder) {
  if (Folder.isEmpty()) return false;
  const QString folder = QDir::cleanPath(Folder);
  return Path.startsWith(folder == u'/' ? folder : folder + u'/');
}

// Why the file or folder may not be trusted: someone besides its owner's
// group of this process may write it.
QString WritableByOthers(const QString& Path, const char* What) {
  struct stat st{};
  if (::stat(QFile::encodeName(Path).constData(), &st) != 0) return QString();
  const bool world = st.st_mode & S_IWOTH;
  // With mode 0775 the answer depends on the group: accepted if it is the process's effective
  // group, refused otherwise. Mode 0777 is refused either way.
  const bool foreignGroup = (st.st_mode & S_IWGRP) && st.st_gid != ::getegid();
  if (!world && !foreignGroup) return QString();
  return rtl::Format(QString::fromUtf8("The %s \"%s\" can be written by other users; the library is not loaded"),
                     QString::fromLatin1(What), Path);
}

struct TLoadOutcome {
  void* Handle = nullptr;
  int Code = 0;
  QString Reason;
};

// Loads an absolute path that lies under the provider root or the program's
// folder and that no other user can replace; the loader's search path never
// decides which code runs.
TLoadOutcome LoadTrusted(const QString& Path) {
  TLoadOutcome outcome;
  if (!QDir::isAbsolutePath(Path)) {
    outcome.Code = EINVAL;
    outcome.Reason = rtl::Format(QString::fromUtf8("The library \"%s\" is not named by an absolute path; it is not loaded"), Path);
    return outcome;
  }
  const QString path = QDir::cleanPath(Path);
  if (!IsUnder(path, TVCERTApi::ProviderRoot()) && !IsUnder(path, TVCERTApi::ProgramFolder())) {
    outcome.Code = EACCES;
    outcome.Reason = rtl::Format(
        QString::fromUtf8("The library \"%s\" lies outside the provider folder and the program's folder; it is not loaded"),
        path);
    return outcome;
  }
  const QFileInfo info(path);
  if (!info.exists()) {
    outcome.Code = ENOENT;
    outcome.Reason = QString::fromLocal8Bit(std::strerror(ENOENT));
    return outcome;
  }
  // Both where the name points and where the file really lives.
  const QString real = info.canonicalFilePath();
  // Each of the two names is checked twice, its folder first, because write access to a folder is
  // enough to swap the file in it.
  for (const QString& file : {path, real}) {
    QString refusal = WritableByOthers(QFileInfo(file).path(), "folder");
    if (refusal.isEmpty()) refusal = WritableByOthers(file, "library");
    if (!refusal.isEmpty()) {
      outcome.Code = EACCES;
      outcome.Reason = refusal;
      return outcome;
    }
  }
  // dlopen need not set errno, so it is cleared first and a zero afterwards is reported as
  // ELIBBAD.
  errno = 0;
  // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
  // library's names out of the lookup of libraries loaded afterwards.
  outcome.Handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!outcome.Handle) {
    outcome.Code = errno ? errno : ELIBBAD;
    const char* error = dlerror();
    outcome.Reason = error ? QString::fromLocal8Bit(error) : QString::fromLocal8Bit(std::strerror(outcome.Code));
  }
  return outcome;
}

QString FileNameOf(const QString& Name) { return QFileInfo(Name).fileName(); }

QString MissingEntryText(int Position, const QString& Library) {
  return rtl::Format("Entry point \"%s\" is not found in CSP Validata library \"%s\".",
                     QString::fromLatin1(kVcertEntryPointNames[Position]), Library);
}

bool IsBlankOrControl(QChar C) { return C.unicode() <= 0x20 || C.unicode() == 0x7F; }

}  // namespace

QString VcertLoadErrorText(const QString& DllName, int Code, const QString& Reason) {
  // The first letter of "СSP" is the Cyrillic Es, as the provider's users know the text.
  return rtl::Format(
      QString::fromUtf8("Failed to load \u0421SP Validata library \"%s\" (%s) or one of its components. Error %d: %s"),
      FileNameOf(DllName), QStringLiteral("x64"), Code, Reason);
}

// The output arguments are written on failure only, and an attempt in the program's folder
// overwrites the outcome from the provider root.
void* LoadProviderModule(const QString& FileName, int* Code, QString* Reason) {
  TLoadOutcome outcome;
  for (const QString& folder : {TVCERTApi::ProviderRoot(), TVCERTApi::ProgramFolder()}) {
    if (folder.isEmpty()) continue;
    outcome = LoadTrusted(QDir::cleanPath(folder) + u'/' + FileName);
    if (outcome.Handle) return outcome.Handle;
  }
  if (Code) *Code = outcome.Code;
  if (Reason) *Reason = outcome.Reason;
  return nullptr;
}

QString TVCERTApi::ProviderRoot() {
  std::lock_guard<std::mutex> lock(gSettingsLock);
  return gProviderRoot;
}

void TVCERTApi::SetProviderRoot(const QString& Folder) {
  std::lock_guard<std::mutex> lock(gSettingsLock);
  gProviderRoot = Folder;
}

QString TVCERTApi::ProgramFolder() {
  std::lock_guard<std::mutex> lock(gSettingsLock);
  // Resolved on first use and then kept; setting an empty folder makes the next call resolve it
  // again.
  if (gProgramFolder.isEmpty()) gProgramFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  return gProgramFolder;
}

void TVCERTApi::SetProgramFolder(const QString& Folder) {
  std::lock_guard<std::mutex> lock(gSettingsLock);
  gProgramFolder = Folder;
}

// Tests existence only, so true does not promise that LoadTrusted will accept the file.
bool TVCERTApi::Available(const QString& aDllName) {
  if (aDllName.isEmpty()) return false;
  QString root = ProviderRoot();
  if (!root.endsWith(u'/')) root += u'/';
  return QFileInfo(root + aDllName).exists();
}

// A constructor that throws skips the destructor, hence the guard around Bind.
TVCERTApi::TVCERTApi(bool aCryptoServer, const QString& aDllName, const QString& aAuxilaryDll) {
  // A failure releases what was loaded so far.
  rtl::ScopeGuard release([this] { Unload(); });
  Bind(aCryptoServer, aDllName, aAuxilaryDll);
  release.Cancel();
}

TVCERTApi::~TVCERTApi() { Unload(); }

void TVCERTApi::Unload() {
  if (fAuxHandle) dlclose(fAuxHandle);
  fAuxHandle = nullptr;
  if (fDllHandle) dlclose(fDllHandle);
  fDllHandle = nullptr;
}

void TVCERTApi::Bind(bool aCryptoServer, const QString& aDllName, const QString& aAuxilaryDll) {
  QString root = ProviderRoot();
  if (!root.endsWith(u'/')) root += u'/';
  const TLoadOutcome provider = LoadTrusted(root + aDllName);
  if (!provider.Handle) throw EVcertLoadError(VcertLoadErrorText(aDllName, provider.Code, provider.Reason), provider.Code);
  fDllHandle = provider.Handle;
  const char* providerName = LoadedObjectName(fDllHandle);
  const char* auxName = nullptr;

  fValidata5Support = OwnSymbol(fDllHandle, "VCERT_EncryptMem", providerName) != nullptr;
  // A library without the simple interface is taken to be a CMS one, so its CMS names become
  // required and at least one of the two flags is always true.
  fValidata6Support = !fValidata5Support || OwnSymbol(fDllHandle, "VCERT_CmsBlkEncryptMem", providerName) != nullptr;

  void* entries[kVcertEntryPointCount] = {};
  // Set once an auxiliary position has been settled by the provider, whether found or allowed to
  // be missing. From then on a missing required one raises an error and is not sought in the
  // auxiliary library.
  bool auxSettled = false;
  bool auxTried = false;
  int filled = 0;
  for (int i = 0; i < kVcertEntryPointCount; ++i, ++filled) {
    entries[i] = OwnSymbol(fDllHandle, kVcertEntryPointNames[i], providerName);
    if (entries[i] || IsOptional(i, fValidata5Support, fValidata6Support, aCryptoServer)) {
      if (IsAuxiliary(i)) auxSettled = true;
      continue;
    }
    if (auxSettled || !IsAuxiliary(i) || aAuxilaryDll.isEmpty()) throw rtl::Exception(MissingEntryText(i, aDllName));
    if (!auxTried) {
      auxTried = true;
      fAuxDllName = aAuxilaryDll;
      // A bare name lives in the program's folder; anything else must be absolute.
      const QString path = aAuxilaryDll.contains(u'/') ? aAuxilaryDll : ProgramFolder() + u'/' + aAuxilaryDll;
      const TLoadOutcome aux = LoadTrusted(path);
      fAuxHandle = aux.Handle;
      if (fAuxHandle) auxName = LoadedObjectName(fAuxHandle);
      fAuxError = aux.Code;
      fAuxErrorText = aux.Reason;
    }
    // Without a handle the entry stays null and binding goes on; the stored error is raised later
    // by VCERT_CreateConnection.
    if (fAuxHandle) {
      entries[i] = OwnSymbol(fAuxHandle, kVcertEntryPointNames[i], auxName);
      if (!entries[i]) throw rtl::Exception(MissingEntryText(i, aAuxilaryDll));
    }
  }
  // filled ends at kVcertEntryPointCount, so this compares that constant with the number of rows.
  VYX_ASSERT(filled == kEntryPointFields, "TVCERTApi class layout doesn't match function list.");
#define VCERT_BIND(Index, Name, Result, Params) f##Name = reinterpret_cast<TVCERT_##Name##Fn>(entries[Index]);
  VCERT_ENTRY_POINTS(VCERT_BIND)
#undef VCERT_BIND
}

QString TVCERTApi::VCERT_GetErrorText(TVcertStatus Error) const {
  char buffer[1024] = {};
  fGetErrorText(Error, buffer, sizeof(buffer));
  // The bound covers a provider that fills all 1024 bytes without a terminating zero.
  const qsizetype length = qsizetype(strnlen(buffer, sizeof(buffer)));
  QString text = rtl::AnsiToUnicode(buffer, length);
  qsizetype first = 0, last = text.size();
  while (first < last && IsBlankOrControl(text[first])) ++first;
  while (last > first && IsBlankOrControl(text[last - 1])) --last;
  return text.mid(first, last - first);
}

TVcertStatus TVCERTApi::VCERT_CreateConnection(void* hCtx, int32_t server, void** hConn) const {
  if (!fCreateConnection)
    throw EVcertLoadError(VcertLoadErrorText(fAuxDllName, fAuxError, fAuxErrorText), fAuxError);
  return fCreateConnection(hCtx, server, hConn);
}

}  // namespace connection
