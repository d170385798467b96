// The live market: one table of rows per table of the interface description, a
// journal of every insert and change (connections deliver what they have not
// seen yet), the users and the security attributes prices are scaled by.
// Not thread-safe by itself: whoever reads or changes it holds Mutex().
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "market/clock.h"
#include "market/market_file.h"
#include "wire/interface_model.h"
#include "wire/value_text.h"

namespace sim {

using Row = std::vector<Cell>;
using FieldMask = std::bitset<256>;

struct Change {
  int64_t Seq = 0;
  size_t RowIndex = 0;
  bool Insert = false;
  FieldMask Fields;
};

struct LiveTable;

// Told before the market changes a row of a table it watches, while the row
// still holds its old values; called under the market's lock.
class RowKeeper {
public:
  virtual void BeforeChange(const LiveTable& Table, size_t RowIndex) = 0;

protected:
  ~RowKeeper() = default;
};

struct LiveTable {
  const MessageDef* Def = nullptr;
  size_t Interface = 0;  // 0: the principal interface
  bool FirmScoped = false;
  int FirmField = -1;
  int BoardField = -1;  // SECBOARD right before the security-code field
  int CodeField = -1;
  int DecimalsField = -1;
  std::vector<int> KeyFields;
  std::vector<int> DefaultFields;  // output fields with a default, which a row that gives none takes
  std::vector<Row> Rows;
  std::unordered_map<std::string, size_t> ByKey;
  std::vector<Change> Journal;  // ascending Seq
  std::vector<RowKeeper*> Keepers;  // registered and removed under the market's lock
};

struct SecurityInfo {
  size_t RowIndex = 0;
  int Decimals = 0;
  Decimal MinStep{1, 0};
  int64_t LotSize = 1;
  // Money per price unit and lot: lot size, or face value / 100 for bonds quoted in percent.
  Decimal Multiplier{1, 0};
};

class Market {
public:
  Market(MarketFile File, const MarketClock& Clock);

  std::mutex& Mutex() { return fMutex; }
  const MarketClock& Clock() const { return fClock; }

  // The principal interface, and every interface by number (0: the principal one).
  const InterfaceDef& Iface() const { return fFile.Iface; }
  const InterfaceDef& Iface(size_t Interface) const;
  size_t InterfaceCount() const { return 1 + fFile.Extra.size(); }
  // The interface a session asks for with its Interface parameter (a comma
  // list): the first further interface whose id it lists, else the principal one.
  size_t ChooseInterface(const std::string& Requested) const;
  // The id of an interface as the market file gives it; may be empty.
  const std::string& InterfaceId(size_t Interface) const;
  // The description buffer's payload for structure version 1 or 3, encoded once.
  const std::string& Description(int Version) { return Description(0, Version); }
  const std::string& Description(size_t Interface, int Version);
  const ServerDef& Server() const { return fFile.Server; }
  ServerDef& MutableServer() { return fFile.Server; }
  const MarketFile& File() const { return fFile; }

  // A table of the principal interface, or of the one given.
  LiveTable* FindTable(const std::string& Name) { return FindTable(0, Name); }
  LiveTable* FindTable(size_t Interface, const std::string& Name);
  // Appends a row (its key must be new) and returns its index. Fields it leaves
  // empty take their defaults.
  size_t Insert(LiveTable& Table, Row Values);
  // Sets one value and records the change when it differs.
  void Set(LiveTable& Table, size_t RowIndex, int Field, Cell Value);
  void Set(LiveTable& Table, size_t RowIndex, const std::string& Field, Cell Value);
  std::optional<size_t> Find(const LiveTable& Table, const Row& KeyValues) const;
  std::string KeyOf(const LiveTable& Table, const Row& Values) const;
  int64_t LastSeq() const { return fSeq; }
  // Marks everything so far as seen by someone: later changes get journal entries of their own.
  void Seal() { fSealed = fSeq; }

  // Decimals of prices in a row: the row's own DECIMALS, else its security's; 0 when unknown.
  int RowDecimals(const LiveTable& Table, const Row& Values) const;
  const SecurityInfo* Security(const std::string& Board, const std::string& Code) const;

  UserDef* FindUser(const std::string& Id);
  // A new salt and verifier for the user's password.
  void SetPassword(UserDef& User, const std::string& Password);

  // Next number of an order or trade.
  int64_t NextOrderNo() { return ++fLastOrderNo; }
  int64_t NextTradeNo() { return ++fLastTradeNo; }

  static std::string Pad(const std::string& Text, size_t Size);  // blank-padded key part

private:
  void IndexSecurity(size_t RowIndex);
  Cell Expand(const std::string& Value) const;

  std::mutex fMutex;
  const MarketClock& fClock;
  MarketFile fFile;
  std::vector<std::unique_ptr<LiveTable>> fTables;
  std::map<std::string, SecurityInfo> fSecurities;  // board (4) + code (12)
  std::map<std::pair<size_t, int>, std::string> fDescriptions;  // (interface, version)
  int64_t fSeq = 0;
  int64_t fSealed = 0;
  int64_t fLastOrderNo = 0;
  int64_t fLastTradeNo = 0;
  uint64_t fSaltCounter = 0;
};

}  // namespace sim
