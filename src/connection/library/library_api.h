// The trading system's client library as loaded into the process: the shared
// object, its 30 entry points looked up by name in a fixed order (the first 12
// required, the others optional capabilities) and the capability set.
// One TZynApi per loaded library; the connection's bridge owns it.
#pragma once

#include <QString>
#include <cstdint>

#include "rtl/enum_set.h"
#include "zynsrl/zynsrl_api.h"

namespace connection {

// Capability bits: bit k is set when optional entry point 12 + k was found.
enum TZynSrlAddOn : uint8_t {
  msaExecTransIP,
  msaGetExtData,
  msaConnStats,
  msaConnStatus,
  msaGetVersion,
  msaConnCerts,
  msaGetServInfo,
  msaSoftConnect,
  msaLogon,
  msaSelectBoards,
  msaGetExtDataRange,
  msaErrorMsgEx,
  msaStructure2,
  msaExecTransEx,
  msaGetTablesFromSnapshot,
  msaOpenTableAtSnapshot,
  msaStructureEx,
  msaConnectEx,
};
using TZynSrlAddOns = rtl::EnumSet<TZynSrlAddOn, uint32_t>;

// The exported names in lookup order.
extern const char* const kZynEntryPointNames[kZynEntryPointCount];

class TZynApi {
public:
  // Loads the library (the program's "libzynsrl.so" when FileName names no
  // file) and binds its entry points. Raises rtl::Exception with the loader's
  // text when the file cannot be loaded, and "%s function is not supported by
  // ZYNSRL.DLL library" when a required entry point is missing.
  explicit TZynApi(const QString& FileName, const QString& ProgramFolder);
  ~TZynApi();
  TZynApi(const TZynApi&) = delete;
  TZynApi& operator=(const TZynApi&) = delete;

  TZynSrlAddOns GetZynSrlAddons() const { return fZynSrlAddons; }
  const QString& FileName() const { return fFileName; }

  // The entry points; an optional one is null when the library lacks it.
#define ZYN_API_PROPERTY(Index, Name, Result, Params) \
  T##Name##Fn Name() const { return f##Name; }
  ZYN_ENTRY_POINTS(ZYN_API_PROPERTY)
#undef ZYN_API_PROPERTY

  // "ZynErrorMsgEx" when offered, else "ZynErrorMsg" with the code alone.
  const char* ZynErrorMsgEx(TZynResult ErrCode, const char* Language) const;

private:
  void* fDllHandle = nullptr;
  TZynSrlAddOns fZynSrlAddons;
  QString fFileName;
#define ZYN_API_FIELD(Index, Name, Result, Params) T##Name##Fn f##Name = nullptr;
  ZYN_ENTRY_POINTS(ZYN_API_FIELD)
#undef ZYN_API_FIELD
};

}  // namespace connection
