/*
 * Keeps security attributes in two sorted orders, by board with code and by code alone, each
 * searched by halving over a separate array of key bytes. Add takes the position from the search
 * and inserts key and entry at that same index, so the two vectors of an order must always change
 * together.
 */
#include "marketdata/reference/security_attributes.h"

#include <cstring>

#include "rtl/code_page.h"
#include "table/collation.h"

namespace marketdata {
namespace {

// The leading 4 board and 12 code bytes of TZarelSecurity; the market bytes after them take no
// part in the search.
constexpr int kBoardAndCode = 16;
constexpr int kCodeLength = 12;

// The first Length bytes of two keys in the case-blind byte order.
inline int CompareNoCase(const uint8_t* A, const uint8_t* B, int Length) {
  for (int i = 0; i < Length; ++i) {
    const int a = table::ByteOrderNoCase[A[i]], b = table::ByteOrderNoCase[B[i]];
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

// Halving over the keys by their first Length bytes: the lower bound of Key.
template <size_t N>
bool LowerBound(const std::vector<std::array<uint8_t, N>>& Keys, const uint8_t* Key, int Length, int& Index) {
  // Keys before lo are below Key and keys from hi on are not, so lo ends at the first match or at
  // the insertion point. With a short Length several keys can match, and Index is the first.
  size_t lo = 0, hi = Keys.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (CompareNoCase(Keys[mid].data(), Key, Length) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  Index = static_cast<int>(lo);
  return lo < Keys.size() && CompareNoCase(Keys[lo].data(), Key, Length) == 0;
}

template <size_t N>
std::array<uint8_t, N> KeyBytes(const void* Source) {
  std::array<uint8_t, N> key;
  std::memcpy(key.data(), Source, N);
  return key;
}

void CopyAnsi(char* Target, int Room, const QString& Text) {
  // Limited twice, in characters and then in bytes, so the copy cannot run past the field. A
  // shorter text leaves the blanks already in Target.
  const QByteArray bytes = rtl::UnicodeToAnsi(Text.left(Room));
  std::memcpy(Target, bytes.constData(), static_cast<size_t>(std::min<qsizetype>(bytes.size(), Room)));
}

}  // namespace

void TZarelSecurityProps::SetMinStep(table::TFixed MinStep) {
  int64_t value = MinStep.Value;
  int scale = MinStep.Scale;
  if (value == 0) {
    MinStepDecimals = 0;
    return;
  }
  // 500 at scale 4 (0.0500) becomes 5 at scale 2, giving 2 decimals.
  while (scale > 0 && value % 10 == 0) {
    value /= 10;
    --scale;
  }
  MinStepDecimals = scale > 0 ? scale : 0;
}

TZarelSecurity MakeSecurityKey(const QString& SecBoard, const QString& SecCode) {
  TZarelSecurity key;
  std::memset(&key, ' ', sizeof key);
  CopyAnsi(key.SecBoard, 4, SecBoard);
  CopyAnsi(key.SecCode, 12, SecCode);
  return key;
}

TSecurityAttributeList::~TSecurityAttributeList() { Clear(); }

void TSecurityAttributeList::Clear() {
  fList.clear();
  fKeys.clear();
  fSecUniqList.clear();
  fSecUniqKeys.clear();
}

PSecurityAttributes TSecurityAttributeList::Add(const TZarelSecurity* aSecurity, const TZarelSecurityProps& aProps) {
  int index;
  PSecurityAttributes result;
  if (Find(aSecurity, kBoardAndCode, index)) {
    result = fList[static_cast<size_t>(index)].get();
  } else {
    // Each entry has its own heap block, so a returned pointer stays valid through later inserts,
    // until Clear.
    auto entry = std::make_unique<TSecurityAttributes>(TSecurityAttributes{*aSecurity, aProps});
    fKeys.insert(fKeys.begin() + index, KeyBytes<kBoardAndCode>(aSecurity));
    result = entry.get();
    fList.insert(fList.begin() + index, std::move(entry));
  }
  // The code-only order holds its own copy, with the properties of the first board added for that
  // code. Changes made through the returned pointer do not reach it.
  if (!FindSecUniq(aSecurity, index)) {
    auto entry = std::make_unique<TSecurityAttributes>(TSecurityAttributes{*aSecurity, aProps});
    fSecUniqKeys.insert(fSecUniqKeys.begin() + index, KeyBytes<kCodeLength>(aSecurity->SecCode));
    fSecUniqList.insert(fSecUniqList.begin() + index, std::move(entry));
  }
  return result;
}

bool TSecurityAttributeList::Find(const TZarelSecurity* aSecurity, int Length, int& Index) const {
  // Keeps the comparison inside the 16 stored bytes. At length 0 every key matches, so a non-empty
  // list gives index 0 and true.
  const int length = std::clamp(Length, 0, kBoardAndCode);
  return LowerBound(fKeys, reinterpret_cast<const uint8_t*>(aSecurity), length, Index);
}

bool TSecurityAttributeList::FindSecUniq(const TZarelSecurity* aSecurity, int& Index) const {
  return LowerBound(fSecUniqKeys, reinterpret_cast<const uint8_t*>(aSecurity->SecCode), kCodeLength, Index);
}

}  // namespace marketdata
