/*
 * Splits hint texts at their first bar, so "a|b|c" gives "a" and "b|c", and keeps the debug switch
 * after one reading.
 */
#include "foundation/application/base_utils.h"

#include "rtl/command_line.h"

namespace foundation {

QString HintPart(const QString& S, bool Second) {
  const qsizetype bar = S.indexOf(u'|');
  if (bar < 0) return S;
  return Second ? S.mid(bar + 1) : S.left(bar);
}

bool ReadDebugSwitch() { return rtl::FindCmdLineSwitch(QStringLiteral("debug")); }

bool DebugMode() {
  static const bool debug = ReadDebugSwitch();
  return debug;
}

}  // namespace foundation
