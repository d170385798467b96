// The parts of the SMA limits editor and the parameter sets that write them
// back: the element table (each part's trading-system table, transaction and
// captions), the owner the sets carry, and the sets of one apply: the
// general parameters, an access list as one set of value lists, and the
// limit rows the user added, changed or deleted in the local copy. Every set
// of a copied row carries "$ROWPTR$", the copy row it came from, so that a
// refused set can name its row. Pure functions over tables and parameter
// sets; user-interface thread only, as the tables are.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/enum_set.h"
#include "table/params.h"
#include "table/table_fwd.h"

namespace admin {

class TSynchroVyxTable;

enum TLimitElem : uint8_t {
  smaGeneral,
  smaOrders,
  smaHoldings,
  smaPositions,
  smaClients,
  smaBoards,
  smaSecs,
  smaSecBoards,
  smaTrdaccBoard,
};
inline constexpr int kLimitElemCount = 9;
using TLimitElems = rtl::EnumSet<TLimitElem, uint16_t>;

struct TLimitElemInfo {
  const char* Table;
  const char* Transaction;
  const char* PageCaption;   // none for smaGeneral
  const char* OnOffCaption;
  const char* TypeField;     // the owner record's list type; none but for the access lists
};
const TLimitElemInfo& LimitElemInfo(TLimitElem Elem);
inline bool IsAccessList(TLimitElem Elem) { return LimitElemInfo(Elem).TypeField != nullptr; }

// The limit rows' statuses, the owner kinds and the list modes as sent.
inline constexpr char16_t kStatusActive = u'A', kStatusOff = u'S', kStatusDeleted = u'D';

// Whose limits: the firm, "U" or "G", and the user or group id.
struct TLimitOwnerKey {
  QString FirmID;
  QString OwnerType;
  QString OwnerID;
};

// The copy row's identity in the "$ROWPTR$" of its set, and back; no row for
// a set without one or a row the copy no longer has.
QString CopyRowIdentity(table::TVyxRecord* Row);
table::TVyxRecord* CopyRowOfParams(table::TVyxTable* Copy, const table::TVyxParams* Params);

// SET_U_LIMIT_PARAMS. A cleared or zero rate is sent as 0, which clears the
// limit the trading system holds: left out, the old limit would stay.
std::unique_ptr<table::TVyxParams> GeneralLimitParams(const TLimitOwnerKey& Owner, bool RestrictionOn,
                                                      const QString& RateText);
// An access list: SETMODE, and unless it is "D" every column of the copy but
// the owner's as a list of the values of all rows.
std::unique_ptr<table::TVyxParams> AccessListParams(const TLimitOwnerKey& Owner, QChar SetMode,
                                                    table::TVyxTable* Copy);
// The limit rows: one set with USERLIMITSTATUS "D" for every row of the
// source view the copy no longer has, and one for every copy row that is new
// or differs from its source row in a column not in ReadOnlyCols (copy
// columns); each with every column of its row.
std::vector<std::unique_ptr<table::TVyxParams>> LimitRowParams(TSynchroVyxTable* Copy,
                                                               const std::vector<table::TVyxColumn*>& ReadOnlyCols);

}  // namespace admin
