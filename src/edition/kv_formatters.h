// The edition's cell formatters and renderers: the direction of orders, deals
// and trades in the words of the kind of operation (ordinary, REPO, deposit,
// deposit REPO, swap, credit), finished auction periods, the image of an
// external trade's status and the trading account behind an account cell.
// They run for every painted cell, on the user-interface thread; the buy/sell
// pair keeps what it learnt of each board and security until their tables change.
#pragma once

#include <QString>
#include <cstdint>

#include "edition/buy_sell_facts.h"
#include "marketdata/description/cell_renderers.h"
#include "marketdata/render/renderers.h"
#include "table/column.h"
#include "table/record.h"

namespace edition {

enum TBuySellKind : uint8_t { bskNorm, bskRepo, bskDepz, bskDpRp, bskSwap, bskCred };

// "DEPZ" and "GCDP", the deposit markets.
bool IsDepositMarketCode(const QString& Code);
// Of the row's MARKETID text; false without a row.
bool IsDepositMarketRow(table::TVyxRecord* Row);
// Of the row's MARKETCODE text; false without a row.
bool IsDepositMarketCodeRow(table::TVyxRecord* Row);

// Whether a row of a table with these columns is a REPO operation: the fixed
// flag when given, else by its board's order methods and its trade type.
struct TRepoTest {
  TRepoTest(table::TVyxColumn* aBuySell, bool aRepoKnown, bool aIsRepo);
  // The board offers REPO orders or deals; the facade's market answers.
  bool BoardIsRepo(table::TVyxRecord* Row);
  // The trade type decides on a REPO board.
  bool TypeIsRepo(table::TVyxRecord* Row) const;
  bool IsRepo(table::TVyxRecord* Row);

  table::TVyxColumn* cBuySell;
  table::TVyxColumn* cTradeType = nullptr;
  table::TVyxColumn* cUsTradeType = nullptr;
  bool fIsRepo;
  bool fRepoKnown;
  TMarketFacts fFacts;
};

class TBuySellFormatter : public marketdata::TBaseFormatter, public marketdata::IHintProvider {
public:
  explicit TBuySellFormatter(table::TVyxColumn* aBuySell);
  TBuySellFormatter(table::TVyxColumn* aBuySell, bool aIsRepo);

  QString Format(table::TVyxColumn* Column, table::TVyxRecord* Row, const rtl::Variant& Value) override;
  QString GetHint(table::TVyxColumn* Column, table::TVyxRecord* Row) override;
  TBuySellKind Kind(table::TVyxRecord* Row);

private:
  QString Text(table::TVyxRecord* Row, bool Hint);

  TRepoTest fRepo;
  table::TVyxColumn* cInsType = nullptr;
};

class TKVBuySellRenderer : public marketdata::TBuySellRenderer {
public:
  explicit TKVBuySellRenderer(table::TVyxColumn* aBuySell);
  TKVBuySellRenderer(table::TVyxColumn* aBuySell, bool aIsRepo);
  // REPO rows trade the colours of the two sides.
  char16_t GetBuySell(table::TVyxColumn* CodeColumn, table::TVyxRecord* Row) override;

private:
  TRepoTest fRepo;
};

class TAuctStatsStatusFormatter : public marketdata::TBaseFormatter, public marketdata::IHintProvider {
public:
  QString Format(table::TVyxColumn* Column, table::TVyxRecord* Row, const rtl::Variant& Value) override;
  QString GetHint(table::TVyxColumn* Column, table::TVyxRecord* Row) override;

private:
  bool Finished(table::TVyxColumn* Column, table::TVyxRecord* Row);
  table::TVyxColumn* cPeriod = nullptr;
};

class TExtTradeStatusRenderer : public marketdata::TImageRenderer {
public:
  int GetImageIndex(table::TVyxColumn* CodeColumn, table::TVyxRecord* Row) override;
};

class TAccountHinter : public marketdata::TBaseRenderer, public marketdata::IHintProvider {
public:
  TAccountHinter(table::TVyxColumn* aAccount, table::TVyxColumn* aFirmID);
  QString GetHint(table::TVyxColumn* Column, table::TVyxRecord* Row) override;

private:
  table::TVyxColumn* cAccount;
  table::TVyxColumn* cFirmID;
  table::TVyxTable* fAcccounts;
};

// Registers "ExtTradeStatus" and the two buy/sell classes by their qualified
// names ("kvFormat.TBuySellFormatter", "kvVyxFormat.TKVBuySellRenderer");
// the program's start-up calls it once, a second call replaces.
void RegisterEditionRenderers();

}  // namespace edition
