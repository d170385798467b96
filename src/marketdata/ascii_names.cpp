/*
 * Folds names one UTF-16 unit at a time and without a locale, so both functions keep the length
 * and leave units outside a to z as they are.
 */
#include "marketdata/ascii_names.h"

namespace marketdata {
namespace {

inline char16_t FoldAscii(char16_t C) { return (C >= u'a' && C <= u'z') ? char16_t(C - 32) : C; }

}  // namespace

bool SameNameAscii(const QString& A, const QString& B) {
  const qsizetype n = A.size();
  // Folding never changes a length, so names of different sizes cannot match.
  if (n != B.size()) return false;
  const char16_t* a = reinterpret_cast<const char16_t*>(A.constData());
  const char16_t* b = reinterpret_cast<const char16_t*>(B.constData());
  for (qsizetype i = 0; i < n; ++i)
    if (a[i] != b[i] && FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

QString UpperAscii(const QString& Text) {
  QString result = Text;
  for (QChar& c : result) c = QChar(FoldAscii(c.unicode()));
  return result;
}

}  // namespace marketdata
