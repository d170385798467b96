// ASCII case folding and trimming: the one home of the a..z / A..Z folds that
// names, keys, switches and operators use (every other character keeps its
// case, whatever the locale), and of trimming blanks and control characters.
// Locale-aware comparison of texts is the collation's, not this.
#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>

namespace rtl {

inline constexpr char16_t AsciiUpper(char16_t C) { return C >= u'a' && C <= u'z' ? char16_t(C - 32) : C; }
inline constexpr char16_t AsciiLower(char16_t C) { return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C; }
// The same folds over 8-bit text: the Windows-1251 letters above 127 keep
// their case, as every byte outside a..z / A..Z does.
inline constexpr char AsciiUpper(char C) { return C >= 'a' && C <= 'z' ? char(C - 32) : C; }
inline constexpr char AsciiLower(char C) { return C >= 'A' && C <= 'Z' ? char(C + 32) : C; }

inline QString AsciiUpperCase(QString S) {
  for (QChar& c : S) c = QChar(AsciiUpper(c.unicode()));
  return S;
}
inline QString AsciiLowerCase(QString S) {
  for (QChar& c : S) c = QChar(AsciiLower(c.unicode()));
  return S;
}

// Negative, 0 or positive as A sorts before, with or after B, a..z folded to
// A..Z and everything else by its UTF-16 unit.
inline int CompareAsciiNoCase(QStringView A, QStringView B) {
  const qsizetype n = std::min(A.size(), B.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t x = AsciiUpper(A[i].unicode()), y = AsciiUpper(B[i].unicode());
    if (x != y) return x < y ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}
inline bool SameAsciiText(QStringView A, QStringView B) {
  return A.size() == B.size() && CompareAsciiNoCase(A, B) == 0;
}
// Text begins with Prefix, a..z and A..Z alike.
inline bool StartsWithAsciiNoCase(QStringView Text, QStringView Prefix) {
  return Prefix.size() <= Text.size() && CompareAsciiNoCase(Text.first(Prefix.size()), Prefix) == 0;
}

// Blanks and control characters (up to U+0020) at both ends, and nothing
// else: a non-breaking space in a text is meant.
inline QString TrimControls(const QString& S) {
  qsizetype begin = 0, end = S.size();
  while (begin < end && S[begin].unicode() <= u' ') ++begin;
  while (end > begin && S[end - 1].unicode() <= u' ') --end;
  return begin == 0 && end == S.size() ? S : S.mid(begin, end - begin);
}

}  // namespace rtl
