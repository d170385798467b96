/*
 * Loads the trading system's client shared object and turns its exported functions into typed
 * pointers. The constructor settles the path, opens the object, looks the names up in table order,
 * records the optional ones it finds as capability bits, and only then binds the pointers. A
 * failed load or a missing required function throws, so a constructed object holds an open library
 * until its destructor closes it.
 */
#include "connection/library/library_api.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

#include "connection/library/own_symbol.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace connection {

#define ZYN_NAME(Index, Name, Result, Params) #Name,
const char* const kZynEntryPointNames[kZynEntryPointCount] = {ZYN_ENTRY_POINTS(ZYN_NAME)};
#undef ZYN_NAME

TZynApi::TZynApi(const QString& FileName, const QString& ProgramFolder) {
  // "libs/x.so" is taken as given, "x.so" is looked for in ProgramFolder, and "libs/" gives
  // "libs/libzynsrl.so".
  const QFileInfo given(FileName);
  QString folder = given.path();
  if (FileName.isEmpty() || !FileName.contains(u'/')) folder = ProgramFolder;
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  const QString name = FileName.isEmpty() || FileName.endsWith(u'/') ? QString() : given.fileName();
  fFileName = folder + (name.isEmpty() ? QStringLiteral("libzynsrl.so") : name);

  const QByteArray path = QFile::encodeName(fFileName);
  fDllHandle = dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
  if (!fDllHandle) {
    const char* error = dlerror();
    throw rtl::Exception(error ? QString::fromLocal8Bit(error) : rtl::Format("Cannot load %s", fFileName));
  }
  // The loader's own name of the object, as dladdr reports it for its symbols.
  const char* objectName = LoadedObjectName(fDllHandle);
  if (!objectName) {
    dlclose(fDllHandle);
    throw rtl::Exception(rtl::Format("Cannot load %s", fFileName));
  }
  void* entries[kZynEntryPointCount] = {};
  for (int i = 0; i < kZynEntryPointCount; ++i) {
    entries[i] = OwnSymbol(fDllHandle, kZynEntryPointNames[i], objectName);
    if (!entries[i] && i < kZynRequiredEntryPoints) {
      // A destructor does not run for an object whose constructor throws, so the handle is closed
      // by hand before each throw.
      dlclose(fDllHandle);
      throw rtl::Exception(rtl::Format("%s function is not supported by ZYNSRL.DLL library", kZynEntryPointNames[i]));
    }
    // With 12 required entries, entry 23 sets bit 11, which is msaErrorMsgEx; the enum order must
    // therefore follow the table order.
    if (entries[i] && i >= kZynRequiredEntryPoints) fZynSrlAddons.Include(TZynSrlAddOn(i - kZynRequiredEntryPoints));
  }
#define ZYN_BIND(Index, Name, Result, Params) f##Name = reinterpret_cast<T##Name##Fn>(entries[Index]);
  ZYN_ENTRY_POINTS(ZYN_BIND)
#undef ZYN_BIND
}

TZynApi::~TZynApi() {
  if (fDllHandle) dlclose(fDllHandle);
}

const char* TZynApi::ZynErrorMsgEx(TZynResult ErrCode, const char* Language) const {
  if (fZynErrorMsgEx) return fZynErrorMsgEx(ErrCode, Language);
  return fZynErrorMsg(ErrCode);
}

}  // namespace connection
