// Per-security attributes that the row decoding collects from the security
// tables (decimals of prices, lot divider, decimals of the minimum step), kept
// by board and code and, separately, by code alone. Two sorted arrays of fixed
// 32-byte entries searched by halving: the decoding consults them for every
// row of a security table. Keys compare through the case-insensitive byte order.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "table/fixed/fixed.h"

namespace marketdata {

// Board (4), code (12) and market (4) as blank-padded 8-bit characters.
struct TZarelSecurity {
  char SecBoard[4];
  char SecCode[12];
  char MarketId[4];
};
static_assert(sizeof(TZarelSecurity) == 20);
using PZarelSecurity = TZarelSecurity*;

struct TZarelSecurityProps {
  int32_t Decimals;
  int32_t LotDivider;
  int32_t MinStepDecimals;

  void Initialize() {
    Decimals = 0;
    LotDivider = 1;
    MinStepDecimals = 0;
  }
  // The decimals of the minimum step once trailing zero digits are dropped.
  void SetMinStep(table::TFixed MinStep);
};

struct TSecurityAttributes {
  TZarelSecurity Security;
  TZarelSecurityProps Props;
};
static_assert(sizeof(TSecurityAttributes) == 32);
using PSecurityAttributes = TSecurityAttributes*;

// 20 blanks with the first 4 characters of the board and the first 12 of the
// code copied in as 8-bit characters.
TZarelSecurity MakeSecurityKey(const QString& SecBoard, const QString& SecCode);

class TSecurityAttributeList {
public:
  TSecurityAttributeList() = default;
  ~TSecurityAttributeList();
  TSecurityAttributeList(const TSecurityAttributeList&) = delete;
  TSecurityAttributeList& operator=(const TSecurityAttributeList&) = delete;

  void Clear();
  // The board-and-code entry of the security: an existing entry is kept as it
  // is; a new one is inserted in both orders (code-only when the code is new).
  PSecurityAttributes Add(const TZarelSecurity* aSecurity, const TZarelSecurityProps& aProps);
  // Lower bound of the first Length bytes (at most 16: board and code) in
  // the board-and-code order; true when the entry there equals the key.
  bool Find(const TZarelSecurity* aSecurity, int Length, int& Index) const;
  // The same over the 12 code bytes in the code-only order.
  bool FindSecUniq(const TZarelSecurity* aSecurity, int& Index) const;

  int Count() const { return static_cast<int>(fList.size()); }
  PSecurityAttributes Get(int Index) const { return fList[static_cast<size_t>(Index)].get(); }
  int SecUniqCount() const { return static_cast<int>(fSecUniqList.size()); }
  PSecurityAttributes GetSecUniq(int Index) const { return fSecUniqList[static_cast<size_t>(Index)].get(); }

private:
  // The entries, and beside them, in the same order, copies of their key
  // bytes: the search reads one contiguous array instead of following a
  // pointer per step (the decoding searches for every row of a security table).
  std::vector<std::unique_ptr<TSecurityAttributes>> fList;
  std::vector<std::array<uint8_t, 16>> fKeys;
  std::vector<std::unique_ptr<TSecurityAttributes>> fSecUniqList;
  std::vector<std::array<uint8_t, 12>> fSecUniqKeys;
};

}  // namespace marketdata
