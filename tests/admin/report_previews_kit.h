// The tables and the dialog stand-in the report previews are tested and
// measured over: unsettled trades carrying their signed quantity and amount
// in QTY and AMT, money positions and holdings keyed as the trading system
// keys them, and a host whose ticks are a tick list on the trades.
#pragma once

#include <QString>
#include <cstring>
#include <memory>

#include "admin/report_previews.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_link.h"

namespace previewtest {

using namespace table;

inline QString S(const char* Text) { return QString::fromLatin1(Text); }

struct ColumnSpec {
  const char* name;
  TVyxDataType type;
};

inline TVyxTable* AddTable(TVyxStore* Store, const char* Name, std::initializer_list<ColumnSpec> Columns,
                           const char* Key) {
  TVyxTable* t = Store->Tables()->Add(S(Name));
  for (const ColumnSpec& c : Columns) {
    TVyxColumn* column = t->Columns()->Add(S(c.name), c.type);
    if (c.type == dtAnsiString) column->SetLength(12);
  }
  t->SetPrimaryKey(S(Key));
  return t;
}

// USTRADES(TRADENO, BUYSELL, SECCODE, CLEARINGTRDACCID, CLEARINGBANKACCID,
// SETTLEBANKID, CURRENCYID, SETTLECODE, QTY, AMT).
inline TVyxTable* AddTrades(TVyxStore* Store) {
  return AddTable(Store, "USTRADES",
                  {{"TRADENO", dtInt64},
                   {"BUYSELL", dtAnsiString},
                   {"SECCODE", dtAnsiString},
                   {"CLEARINGTRDACCID", dtAnsiString},
                   {"CLEARINGBANKACCID", dtAnsiString},
                   {"SETTLEBANKID", dtAnsiString},
                   {"CURRENCYID", dtAnsiString},
                   {"SETTLECODE", dtAnsiString},
                   {"QTY", dtInt64},
                   {"AMT", dtDouble}},
                  "TRADENO,BUYSELL");
}

// POSITIONS(FIRMID, CURRCODE, TAG, BANKACCID, POSNGROUP, PLANNEDPOS, SETTLEBAL, MAXLIMIT).
inline TVyxTable* AddPositions(TVyxStore* Store) {
  return AddTable(Store, "POSITIONS",
                  {{"FIRMID", dtAnsiString},
                   {"CURRCODE", dtAnsiString},
                   {"TAG", dtAnsiString},
                   {"BANKACCID", dtAnsiString},
                   {"POSNGROUP", dtAnsiString},
                   {"PLANNEDPOS", dtDouble},
                   {"SETTLEBAL", dtDouble},
                   {"MAXLIMIT", dtDouble}},
                  "FIRMID,CURRCODE,TAG,BANKACCID");
}

// ACCOUNT_BALANCE(FIRMID, SECCODE, ACCOUNT, BANKACCID, DEPACCID, FIRMUSE,
// PLANNED, PLANBAL, CURRENTPOS, LIMITSELL, ...) with the columns the holdings
// accessor binds.
inline TVyxTable* AddHoldings(TVyxStore* Store) {
  return AddTable(Store, "ACCOUNT_BALANCE",
                  {{"FIRMID", dtAnsiString},
                   {"SECCODE", dtAnsiString},
                   {"ACCOUNT", dtAnsiString},
                   {"BANKACCID", dtAnsiString},
                   {"DEPACCID", dtAnsiString},
                   {"FIRMUSE", dtAnsiString},
                   {"PLANNED", dtInt64},
                   {"PLANBAL", dtInt64},
                   {"CURRENTPOS", dtInt64},
                   {"LIMITSELL", dtInt64},
                   {"LIMIT2", dtInt64},
                   {"LIMIT2SET", dtAnsiString},
                   {"SETTLEBAL", dtInt64},
                   {"MAXLIMIT", dtInt64}},
                  "FIRMID,SECCODE,ACCOUNT");
}

// The dialog as the previews see it, for the firm FIRM1.
class PreviewHost : public admin::IReportPreviewHost {
public:
  PreviewHost(TVyxStore* aStore, connection::TIvraManager* aManager, TVyxTable* aTrades)
      : store(aStore), manager(aManager), trades(aTrades) {
    TVyxTableColumnList* c = trades->Columns();
    columns.SecCode = c->GetName(S("SECCODE"));
    columns.ClearingTrdAcc = c->GetName(S("CLEARINGTRDACCID"));
    columns.ClearingBankAcc = c->GetName(S("CLEARINGBANKACCID"));
    columns.BankID = c->GetName(S("SETTLEBANKID"));
    columns.CurrID = c->GetName(S("CURRENCYID"));
    columns.SettleCode = c->GetName(S("SETTLECODE"));
    cQty = c->GetName(S("QTY"));
    cAmt = c->GetName(S("AMT"));
    link.SetView(trades->DefaultView());
    ticks = std::make_unique<TVyxGridBookmarks>(&link);
  }
  ~PreviewHost() override { ticks.reset(); }

  TVyxStore* Store() override { return store; }
  connection::TIvraManager* Manager() override { return manager; }
  TVyxTable* UsTrades() override { return trades; }
  const admin::TReportTradeColumns& TradeColumns() override { return columns; }
  TVyxGridBookmarks* TickList() override { return ticks.get(); }
  // Read raw, so that the bench times the previews rather than this stand-in;
  // row images are only evenly aligned, hence the copies.
  TFixed SignedQuantity(TVyxRecord* Trade) override {
    int64_t value = 0;
    Raw(Trade, cQty, &value, sizeof value);
    return TFixed(value);
  }
  double SignedAmount(TVyxRecord* Trade) override {
    double value = 0;
    Raw(Trade, cAmt, &value, sizeof value);
    return value;
  }
  bool AcceptUsTrade(TVyxRecord*) override { return true; }
  rtl::Variant FirmID() override { return S("FIRM1"); }
  bool ReportEntered() override { return entered; }
  bool PacketRunning() override { return packet; }
  bool UrgentTicked() override { return urgent; }
  void BeginBusy() override { ++busy; }
  void EndBusy() override { --busy; }
  QString PositionsTableName() override { return S("POSITIONS"); }
  QString HoldingsTableName() override { return S("ACCOUNT_BALANCE"); }

  static void Raw(TVyxRecord* Row, TVyxColumn* Column, void* Value, size_t Size) {
    const void* data;
    int size;
    if (Row->GetDataP(Column, data, size) && size_t(size) == Size) std::memcpy(Value, data, Size);
  }

  TVyxStore* store;
  connection::TIvraManager* manager;
  TVyxTable* trades;
  admin::TReportTradeColumns columns;
  TVyxColumn *cQty, *cAmt;
  TVyxViewHandler link;
  std::unique_ptr<TVyxGridBookmarks> ticks;
  bool entered = false, packet = false, urgent = false;
  int busy = 0;
};

}  // namespace previewtest
