// What the buy/sell formatter and renderer need of the principal market for
// the board and security a row names, kept between painted cells. Used by
// kv_formatters only; user-interface thread, as the cells it serves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "table/data_types.h"
#include "table/record.h"

namespace marketdata {
class TZarelIface;
}  // namespace marketdata

namespace table {
class TVyxColumn;
class TVyxTable;
}  // namespace table

namespace edition {

// Order-method bits of the CCP REPO orders and negotiated deals.
inline constexpr uint32_t kRepoOrderMethods = 0x300000;

// The text kinds whose bytes a row holds in place, one or two to a character:
// what the cells read without making a string.
inline bool InPlaceText(table::TVyxDataType Kind) {
  return Kind == table::dtChar || Kind == table::dtAnsiString || Kind == table::dtWideString;
}

// What a direction cell needs of the principal market for the board and
// security a row names: the board's order methods, whether the security is on
// a deposit market and what its instrument type makes of a non-REPO row.
// Grids ask for every painted cell, and each answer costs key searches in the
// boards and securities tables, so the answers are kept per board and
// security code until either table changes or the market is another one.
class TMarketFacts {
public:
  struct TFacts {
    // The board's order methods hold a CCP REPO bit (kRepoOrderMethods).
    bool RepoBoard = false;
    bool DepositMarket = false;
    // The security's INSTRTYPE when it is "W" (swap) or "Z" (credit), else 0
    // (also without a security).
    char16_t InstrumentType = 0;
  };

  // SecBoard and SecCode: the served table's columns, each nullptr when absent.
  // AskBoard false: the REPO flag was given, and the board is never asked.
  TMarketFacts(table::TVyxColumn* aSecBoard, table::TVyxColumn* aSecCode, bool aAskBoard);
  // The facts for Row's SECBOARD and SECCODE.
  TFacts Of(table::TVyxRecord* Row);

private:
  // FNV-1a: the keys are a few bytes, and a cell cannot wait for a strong hash.
  struct TKeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view Key) const noexcept {
      uint64_t h = 14695981039346656037ull;
      for (const char c : Key) h = (h ^ uint8_t(c)) * 1099511628211ull;
      return size_t(h);
    }
  };
  // Drops what the market's tables no longer back; false without a market.
  bool Check(marketdata::TZarelIface* Market);
  // Asks the market: the board's methods (unless the REPO flag was given) and the security.
  TFacts Gathered(table::TVyxRecord* Row) const;
  // One half of a cache key: the row's SECBOARD or SECCODE as the row holds
  // it, tagged none (no such column), null, or text with its bytes.
  struct TKeyPart {
    uint8_t Tag = 0;
    uint8_t Length = 0;
    const char* Data = nullptr;
  };
  // False for a value no key holds (not text kept in place, or too long): the
  // caller then asks without the cache.
  static bool ReadKeyPart(table::TVyxRecord* Row, table::TVyxColumn* Column, TKeyPart& Part);
  struct TSlot;
  struct TSlotKey;
  // After a change of the row's table: the slot still holds when the row names
  // the same board and security, else the map answers and the slot is filled.
  TFacts Answer(table::TVyxRecord* Row, TSlot& Slot, TSlotKey& Key, uint64_t Stamp, bool Mine);
  // From the map, gathered into it on first sight.
  TFacts Known(const TKeyPart& Board, const TKeyPart& Code, table::TVyxRecord* Row);

  // The served table's SECBOARD and SECCODE, each none when absent.
  table::TVyxColumn* cSecBoard;
  table::TVyxColumn* cSecCode;
  // The securities' INSTRTYPE and MARKETCODE, bound with the securities table.
  table::TVyxColumn* cSecInsType = nullptr;
  table::TVyxColumn* cSecMarket = nullptr;
  bool fAskBoard;
  marketdata::TZarelIface* fMarket = nullptr;
  table::TVyxTable* fBoards = nullptr;
  table::TVyxTable* fSecurities = nullptr;
  uint64_t fBoardsStamp = 0;
  uint64_t fSecuritiesStamp = 0;
  // By the bytes of the row's SECBOARD and SECCODE values.
  std::unordered_map<std::string, TFacts, TKeyHash, std::equal_to<>> fKnown;
  // In front of the map, a slot per row identifier (modulo their count): a
  // grid paints the same rows again and again. A slot holds while the row's
  // table keeps the stamp it was filled at, and after a change of that table
  // while the row still names the same board and security.
  static constexpr int kSlots = 1024;
  static constexpr int kSlotKey = 28;
  // What a repaint reads, kept small so that the slots stay in the cache; the
  // row pointer identifies the row while its table's stamp holds.
  struct TSlot {
    table::TVyxRecord* Row = nullptr;
    uint64_t TableStamp = 0;
    uint32_t Generation = 0;
    TFacts Facts;
  };
  // What the first paint after a change of the row's table compares: the board's
  // value, then the code's, as tag and length of each, then their bytes.
  struct TSlotKey {
    uint8_t Tags[2] = {};
    uint8_t Lengths[2] = {};
    char Bytes[kSlotKey];
  };
  std::unique_ptr<TSlot[]> fSlots;
  std::unique_ptr<TSlotKey[]> fSlotKeys;
  // Slots of an older generation are empty; a drop of the map moves it on.
  uint32_t fGeneration = 1;
};

}  // namespace edition
