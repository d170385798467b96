// The rules the account, client and reference frames share: adopting a
// passed value that the user's value set leaves out, choosing a default, the
// size of a drop-down, the level and linking decisions, and the wire form of
// BROKERREF, the field that carries the client code and the broker's
// reference together when the transaction has no field of its own for the
// client. Plain functions over values, so they are tested without a dialog.
// User-interface thread only.
#pragma once

#include <QString>
#include <functional>

#include "marketdata/valuesets/value_sets.h"
#include "rtl/variant.h"

namespace elements {

// A drop-down shows every listed row, and never fewer than 8 lines.
constexpr int kMinDropDownCount = 8;
int DropDownCount(int ListedRows);

// Adopts Value into the value set's list for Board when the dialog has a
// current board, value sets are in use, there is a value set and its storage
// may be written, the list leaves Value out and TableHolds(Value) says the
// trading-system table has it: Value is included and the change of the
// value sets announced. True when the value may now be chosen (it was
// adopted); false leaves the choice as it is.
bool AdoptValue(marketdata::TValueSets* Sets, marketdata::TValueSet* Set, const QString& Board, bool SetsUsed,
                const QString& Value, const std::function<bool(const QString&)>& TableHolds);

// The default a lookup takes. Candidate is the value set's default for the
// board (or what a hook supplied); IsListed tells whether the lookup lists a
// value; ListedCount is the number of rows it lists and OnlyRow the one row
// when that number is 1.
struct TDefaultChoice {
  enum TKind { dcKeep, dcChoose, dcClear };
  TKind Kind = dcKeep;
  rtl::Variant Value;
};
TDefaultChoice ChooseDefault(const rtl::Variant& Candidate, const std::function<bool(const rtl::Variant&)>& IsListed,
                             int ListedCount, const rtl::Variant& OnlyRow, bool ClearWhenNone);

// Which levels of trading accounts a frame lists.
enum TTrdAccLevel { taclAll, taclFirst, taclSecondAndThird };
// An account's FIRSTLEVEL ("Y" first level, "N" lower level) against the
// wanted level; a null FIRSTLEVEL passes every level.
bool PassesTrdAccLevel(TTrdAccLevel Level, const rtl::Variant& FirstLevel);

// Where the client list and the references come from.
enum TTrdAccLinkingMode { lmFile, lmHB, lmGKO, lmNone };
TTrdAccLinkingMode GetLinkingMode(bool BrokerRefsHaveRows, bool ValueSetsUsed, bool AccountLinksHaveRows,
                                  bool GkoMarket);

// The longest reference the frame accepts. With the client code in a field
// of its own and no slash in BROKERREF it is the whole field; otherwise the
// client's text and a slash share the field's 20 characters, and when the
// client travels inside BROKERREF the reference keeps at most 14.
constexpr int kBrokerRefLength = 20;
constexpr int kClientCodeLength = 12;
int BrokerRefMaxLength(bool DedicatedClientCode, bool SlashInBrokerRef, int ClientTextLength);

// The BROKERREF of a client code and a reference when the client has no field
// of its own: the client's first 12 characters, "/", the reference cut to
// min(14, 19 - client length). Without a client, a reference holding a "/"
// gets one more "/" in front so that the field starts with "//" and reads back
// as a reference; a lone "/" is sent as empty.
QString PackBrokerRef(const QString& ClientCode, const QString& Reference);

struct TBrokerRefParts {
  QString ClientCode;
  QString Reference;
};
// The client code and reference a BROKERREF carries, the reverse of
// PackBrokerRef.
TBrokerRefParts UnpackBrokerRef(const QString& BrokerRef);

// In the GKO market a client account's TRDACCID ends in the client's five
// character code (characters 8 to 12).
constexpr int kGkoClientCodeLength = 5;
QString GkoClientCodeOfAccount(const QString& TrdAccId);
bool AccountMatchesGkoClient(const QString& TrdAccId, const QString& GkoClientCode);

// Whether an account counts as a client's: for TRDACCTYPE "C", "M" and "R"
// when the profile's ClientAccounts list names it, for any other type when it
// does not. The caller answers false for a table without TRDACCTYPE.
bool IsClientAccount(const QString& TrdAccType, bool NamedInClientAccounts);

}  // namespace elements
