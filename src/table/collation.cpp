#include "table/collation.h"

#include "rtl/ascii.h"
#include "rtl/code_page.h"
#include "table/ansi_string_list.h"

#include <cstring>

namespace table {

namespace {

constexpr std::array<uint8_t, 256> IdentityTable() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[size_t(b)] = uint8_t(b);
  return t;
}

constexpr std::array<uint8_t, 256> AsciiUpperTable() {
  std::array<uint8_t, 256> t = IdentityTable();
  for (int b = 'a'; b <= 'z'; ++b) t[size_t(b)] = uint8_t(rtl::AsciiUpper(char(b)));
  return t;
}

// One byte at a time, and a table lookup only where the bytes differ: the
// texts of rows are short, and on them this beats wider tricks (measured in
// the byte text benchmark). Different bytes can share a rank only in the
// no-case table, so that one goes on after a tie.
template <bool kMayTie>
inline int CompareThrough(const std::array<uint8_t, 256>& Table, const uint8_t* A, const uint8_t* B, int N) {
  for (int i = 0; i < N; ++i) {
    if (A[i] == B[i]) continue;
    const int x = Table[A[i]], y = Table[B[i]];
    if (kMayTie && x == y) continue;
    return x > y ? 1 : -1;
  }
  return 0;
}

// Ties of the locale (characters its collation ignores, such as most control
// characters) are broken by the byte, so the order is the same on every run.
int CompareByteStrings(TAnsiStringList* list, int Index1, int Index2) {
  const QByteArray& a = list->List()[Index1].FAnsiString;
  const QByteArray& b = list->List()[Index2].FAnsiString;
  const int c = list->CompareStrings(a, b);
  if (c != 0) return c;
  return int(uint8_t(a[0])) - int(uint8_t(b[0]));
}

}  // namespace

std::array<QString, 256> ByteText;
constinit std::array<uint8_t, 256> ByteUpper = table::AsciiUpperTable();
constinit std::array<uint8_t, 256> ByteOrder = table::IdentityTable();
constinit std::array<uint8_t, 256> ByteOrderNoCase = table::AsciiUpperTable();

void InitByteOrderTables() {
  TAnsiStringList list;
  list.SetCaseSensitive(true);
  list.SetCapacity(256);
  for (int b = 1; b < 256; ++b) {
    const QByteArray s(1, char(b));
    list.Add(s);
    ByteText[size_t(b)] = rtl::AnsiToUnicode(s);
    // The code page's own case pairs: a character whose upper case has no
    // byte here (µ, for one) stays as it is instead of becoming '?'.
    ByteUpper[size_t(b)] = rtl::AnsiUpper(uint8_t(b));
  }
  ByteText[0] = QString();
  ByteUpper[0] = 0;
  list.CustomSort(table::CompareByteStrings);
  list.Insert(0, QByteArray(1, '\0'));
  for (int i = 0; i < list.Count(); ++i) ByteOrder[uint8_t(list.List()[i].FAnsiString[0])] = uint8_t(i);
  for (int b = 0; b < 256; ++b) ByteOrderNoCase[size_t(b)] = ByteOrder[ByteUpper[size_t(b)]];
}

namespace {
// The tables are ready before main; the application rebuilds them after it
// has settled the locale.
[[maybe_unused]] const bool kTablesBuilt = (InitByteOrderTables(), true);
}  // namespace

int CompareBytes(const void* P1, const void* P2, int Len1, int Len2) {
  if (P1 == P2) return 0;
  const int n = Len1 < Len2 ? Len1 : Len2;
  if (n > 0) {
    const int c = std::memcmp(P1, P2, size_t(n));
    if (c != 0) return c > 0 ? 1 : -1;
  }
  return Len1 - Len2;
}

int CompareAnsiOrder(const void* P1, const void* P2, int Len1, int Len2) {
  if (P1 == P2) return 0;
  const int c = table::CompareThrough<false>(ByteOrder, static_cast<const uint8_t*>(P1),
                                             static_cast<const uint8_t*>(P2), Len1 < Len2 ? Len1 : Len2);
  return c != 0 ? c : Len1 - Len2;
}

int CompareAnsiOrderNoCase(const void* P1, const void* P2, int Len1, int Len2) {
  if (P1 == P2) return 0;
  const int c = table::CompareThrough<true>(ByteOrderNoCase, static_cast<const uint8_t*>(P1),
                                            static_cast<const uint8_t*>(P2), Len1 < Len2 ? Len1 : Len2);
  return c != 0 ? c : Len1 - Len2;
}

int CompareAnsiOrderSameLength(const void* P1, const void* P2, int Len) {
  if (P1 == P2) return 0;
  return table::CompareThrough<false>(ByteOrder, static_cast<const uint8_t*>(P1), static_cast<const uint8_t*>(P2), Len);
}

const char* SearchBytes(const void* Pattern, const void* Text, int PatternLen, int TextLen, const uint8_t* Table) {
  if (PatternLen <= 0 || !Pattern || !Text || !Table || TextLen < PatternLen) return nullptr;
  const auto* p = static_cast<const uint8_t*>(Pattern);
  const auto* t = static_cast<const uint8_t*>(Text);
  const uint8_t first = Table[p[0]];
  const int last = TextLen - PatternLen;
  for (int i = 0; i <= last; ++i) {
    if (Table[t[i]] != first) continue;
    int j = 1;
    while (j < PatternLen && Table[t[i + j]] == Table[p[j]]) ++j;
    if (j == PatternLen) return reinterpret_cast<const char*>(t + i);
  }
  return nullptr;
}

const char* SearchBytesNoCase(const void* Pattern, const void* Text, int PatternLen, int TextLen) {
  return SearchBytes(Pattern, Text, PatternLen, TextLen, ByteUpper.data());
}

const char* ScanByte(uint8_t B, const void* Text, int Len) {
  if (!Text || Len <= 0) return nullptr;
  return static_cast<const char*>(std::memchr(Text, B, size_t(Len)));
}

int FindSortedBytes(const TAnsiStringList& List, const void* Key, int KeyLen) {
  const TAnsiStringItem* items = List.List();
  int l = 0;
  int h = List.Count() - 1;
  while (l <= h) {
    const int i = int((unsigned(l) + unsigned(h)) >> 1);
    const QByteArray& s = items[i].FAnsiString;
    const int c = CompareBytes(s.constData(), Key, int(s.size()), KeyLen);
    if (c == 0) return i;
    if (c < 0) l = i + 1;
    else h = i - 1;
  }
  return -1;
}

// ---------------------------------------------------------------- UTF-16

namespace {
inline int FoldAscii(char16_t C) { return rtl::AsciiUpper(C); }
}  // namespace

int WideStrLen(const char16_t* P) {
  const char16_t* e = P;
  while (*e) ++e;
  return int(e - P);
}

int WideStrComp(const char16_t* P1, const char16_t* P2) {
  while (*P1 && *P1 == *P2) ++P1, ++P2;
  return int(*P1) - int(*P2);
}

int WideStrLComp(const char16_t* P1, const char16_t* P2, int Count) {
  for (int i = 0; i < Count; ++i) {
    if (P1[i] != P2[i] || !P1[i]) return int(P1[i]) - int(P2[i]);
  }
  return 0;
}

int WideStrIComp(const char16_t* P1, const char16_t* P2) {
  for (;; ++P1, ++P2) {
    const int a = table::FoldAscii(*P1), b = table::FoldAscii(*P2);
    if (a != b || !a) return a - b;
  }
}

int WideStrLIComp(const char16_t* P1, const char16_t* P2, int Count) {
  for (int i = 0; i < Count; ++i) {
    const int a = table::FoldAscii(P1[i]), b = table::FoldAscii(P2[i]);
    if (a != b || !a) return a - b;
  }
  return 0;
}

}  // namespace table
