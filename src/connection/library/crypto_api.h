// The crypto provider's library bound into the process: TVCERTApi loads the
// provider library under the provider root (and, for the session-key and
// secure-connection group, an auxiliary library when the provider lacks it),
// binds the 143 entry points in their fixed order and offers the provider's
// error texts. Records and entry-point signatures live in crypto_records.h.
// A TVCERTApi is immutable once built and may be read from any thread; the
// provider root and program folder settings are meant to be set at start-up.
#pragma once

#include <QString>

#include "connection/library/crypto_records.h"
#include "rtl/exceptions.h"

namespace connection {

// A provider library (or the auxiliary one) that could not be loaded or was
// refused; carries the system error code.
class EVcertLoadError : public rtl::Exception {
public:
  EVcertLoadError(QString Text, int Code) : rtl::Exception(std::move(Text)), fErrorCode(Code) {}
  int ErrorCode() const { return fErrorCode; }

private:
  int fErrorCode;
};

// The exported names in binding order ("VCERT_" + name).
extern const char* const kVcertEntryPointNames[kVcertEntryPointCount];

class TVCERTApi {
public:
  // Loads aDllName (relative to the provider root) and binds it. Required
  // entry points of the session-key and connection group that the provider
  // lacks are taken from aAuxilaryDll: a bare name in the program's folder, or
  // an absolute path under the provider root or the program's folder. Raises
  // EVcertLoadError when the provider library cannot be loaded and
  // rtl::Exception naming the entry point when a required one is missing; an
  // auxiliary library that cannot be loaded is reported by VCERT_CreateConnection.
  TVCERTApi(bool aCryptoServer, const QString& aDllName, const QString& aAuxilaryDll);
  ~TVCERTApi();
  TVCERTApi(const TVCERTApi&) = delete;
  TVCERTApi& operator=(const TVCERTApi&) = delete;

  // True when aDllName is not empty and names an existing file (links
  // followed) under the provider root.
  static bool Available(const QString& aDllName);

  // Where provider libraries are looked for; "/opt/Validata/VDCSP" unless set.
  static QString ProviderRoot();
  static void SetProviderRoot(const QString& Folder);
  // The folder of the program's executable unless set.
  static QString ProgramFolder();
  static void SetProgramFolder(const QString& Folder);

  // The provider's text for a status, without leading and trailing blanks
  // and control characters.
  QString VCERT_GetErrorText(TVcertStatus Error) const;
  // Calls the entry point; when the auxiliary library that should have
  // offered it failed to load, raises that library's load error.
  TVcertStatus VCERT_CreateConnection(void* hCtx, int32_t server, void** hConn) const;

  // One read-only property per entry point; empty when it is missing and
  // allowed to be.
#define VCERT_API_PROPERTY(Index, Name, Result, Params) \
  TVCERT_##Name##Fn VCERT_##Name() const { return f##Name; }
  VCERT_ENTRY_POINTS(VCERT_API_PROPERTY)
#undef VCERT_API_PROPERTY

  // The library offers the simple-format and PKCS #7 interface.
  bool Validata5Support() const { return fValidata5Support; }
  // The library offers the CMS block interface.
  bool Validata6Support() const { return fValidata6Support; }
  void* DllHandle() const { return fDllHandle; }
  void* AuxHandle() const { return fAuxHandle; }
  int AuxError() const { return fAuxError; }
  const QString& AuxDllName() const { return fAuxDllName; }

private:
  void Bind(bool aCryptoServer, const QString& aDllName, const QString& aAuxilaryDll);
  void Unload();

#define VCERT_API_FIELD(Index, Name, Result, Params) TVCERT_##Name##Fn f##Name = nullptr;
  VCERT_ENTRY_POINTS(VCERT_API_FIELD)
#undef VCERT_API_FIELD
  void* fDllHandle = nullptr;
  void* fAuxHandle = nullptr;
  int fAuxError = 0;
  QString fAuxErrorText;
  QString fAuxDllName;
  bool fValidata5Support = false;
  bool fValidata6Support = false;
};

// Loads a module the provider needs beside its library, by file name: from
// the provider root, else from the program's folder, with the same checks as
// the libraries (absolute path, no folder or file others can write). Null on
// failure, with the system code and reason of the last attempt.
void* LoadProviderModule(const QString& FileName, int* Code, QString* Reason);

// The load error's text: the library's file name, "x64", the code and its message.
QString VcertLoadErrorText(const QString& DllName, int Code, const QString& Reason);

}  // namespace connection
