/*
 * Keeps security attributes in two sorted lists, one ordered by board and code, the other by code
 * alone with one entry per code. Add fills both, and both finds share LowerBound, whose index on a
 * miss is the place to insert. Keys are fixed-width and compared without regard to case;
 * MakeSecurityKey pads them with blanks. Each list owns its own allocations, which Clear deletes.
 */
#include "marketdata/security_attributes.h"

#include <cstring>

#include "rtl/code_page.h"
#include "table/collation.h"

namespace marketdata {
namespace {

constexpr int kBoardAndCode = 16;
constexpr int kCodeLength = 12;

// Halving over entries by Length bytes from Offset: the lower bound of the key.
bool LowerBound(const std::vector<PSecurityAttributes>& List, const char* Key, int Offset, int Length, int& Index) {
  size_t lo = 0, hi = List.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const char* entry = reinterpret_cast<const char*>(&List[mid]->Security) + Offset;
    if (table::CompareAnsiOrderNoCase(entry, Key, Length, Length) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  Index = static_cast<int>(lo);
  if (lo == List.size()) return false;
  const char* entry = reinterpret_cast<const char*>(&List[lo]->Security) + Offset;
  return table::CompareAnsiOrderNoCase(entry, Key, Length, Length) == 0;
}

void CopyAnsi(char* Target, int Room, const QString& Text) {
  // Cut by characters here and by bytes below, because a multi-byte code page can make more bytes
  // than characters. A shorter text leaves the rest of Target as it was.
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
  // Trailing zeros do not count: 2500 at scale 5 is 0.025, becomes 25 at scale 3 and gives 3
  // decimals.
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
  for (PSecurityAttributes p : fList) delete p;
  for (PSecurityAttributes p : fSecUniqList) delete p;
  fList.clear();
  fSecUniqList.clear();
}

PSecurityAttributes TSecurityAttributeList::Add(const TZarelSecurity* aSecurity, const TZarelSecurityProps& aProps) {
  int index;
  PSecurityAttributes result;
  // A security already listed keeps its old properties; aProps is then not used.
  if (Find(aSecurity, kBoardAndCode, index)) {
    result = fList[static_cast<size_t>(index)];
  } else {
    auto entry = std::make_unique<TSecurityAttributes>(TSecurityAttributes{*aSecurity, aProps});
    // The unique_ptr keeps ownership until the insert has succeeded, so a throwing insert does not
    // leak the entry.
    fList.insert(fList.begin() + index, entry.get());
    result = entry.release();
  }
  // Only the first security added with a given code enters this list, so the entry keeps that
  // one's board and properties.
  if (!FindSecUniq(aSecurity, index)) {
    auto entry = std::make_unique<TSecurityAttributes>(TSecurityAttributes{*aSecurity, aProps});
    fSecUniqList.insert(fSecUniqList.begin() + index, entry.get());
    entry.release();
  }
  return result;
}

bool TSecurityAttributeList::Find(const TZarelSecurity* aSecurity, int Length, int& Index) const {
  const int length = std::clamp(Length, 0, int(sizeof(TZarelSecurity)));
  return LowerBound(fList, reinterpret_cast<const char*>(aSecurity), 0, length, Index);
}

bool TSecurityAttributeList::FindSecUniq(const TZarelSecurity* aSecurity, int& Index) const {
  return LowerBound(fSecUniqList, aSecurity->SecCode, offsetof(TZarelSecurity, SecCode), kCodeLength, Index);
}

}  // namespace marketdata
