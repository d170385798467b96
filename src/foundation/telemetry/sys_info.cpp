/*
 * Holds one process-wide callback in a function-local static, built on first use, and routes
 * requests for figures through it.
 */
#include "foundation/telemetry/sys_info.h"

#include <utility>

namespace foundation {
namespace {

TSysInfoSource& Source() {
  static TSysInfoSource source;
  return source;
}

}  // namespace

int64_t GetSysInfo(int Kind) {
  const TSysInfoSource& source = Source();
  return source ? source(Kind) : 0;
}

void SetSysInfoSource(TSysInfoSource Value) { Source() = std::move(Value); }

}  // namespace foundation
