// The position and holding previews of the report entry dialog: mirrors of
// the firm's money positions and securities holdings, filtered to those the
// ticked unsettled trades touch, with what each would become once the report
// settles, and the count of those that would lack assets.
// The dialog composes TReportPreviews over its lower panel and answers
// IReportPreviewHost; tests give a host of their own.
// User-interface thread only: the mirrors follow their tables inside the
// tables' notifications.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>

#include "admin/table_mirror.h"
#include "controls/grid/grid_types.h"
#include "rtl/variant.h"
#include "table/fixed/fixed.h"
#include "table/view_filter.h"

class QLabel;
class QWidget;

namespace connection {
class TIvraManager;
}
namespace controls {
class TCustomDrunGrid;
class TDrunCanvas;
class TVyxGrid;
struct TPoint;
struct TRect;
}  // namespace controls
namespace risk {
class THoldingsTable;
}
namespace table {
class TVyxGridBookmarks;
class TVyxStore;
}  // namespace table

namespace admin {

// The USTRADES columns the previews read of a trade: the dialog's column
// references, with their fallbacks already resolved.
struct TReportTradeColumns {
  table::TVyxColumn* SecCode = nullptr;          // SECCODE
  table::TVyxColumn* ClearingTrdAcc = nullptr;   // CLEARINGTRDACCID, else the trading account
  table::TVyxColumn* ClearingBankAcc = nullptr;  // CLEARINGBANKACCID, else BANKACCID
  table::TVyxColumn* BankID = nullptr;           // SETTLEBANKID, else BANKID
  table::TVyxColumn* CurrID = nullptr;           // CURRENCYID
  table::TVyxColumn* SettleCode = nullptr;       // SETTLECODE
};

// What the previews use of the report entry dialog.
class IReportPreviewHost {
public:
  virtual ~IReportPreviewHost() = default;
  // The dialog's store and the facade the preview tables load through (may
  // be nullptr where nothing is to be loaded).
  virtual table::TVyxStore* Store() = 0;
  virtual connection::TIvraManager* Manager() = 0;
  virtual table::TVyxTable* UsTrades() = 0;
  virtual const TReportTradeColumns& TradeColumns() = 0;
  // The tick list of the unsettled-trades grid.
  virtual table::TVyxGridBookmarks* TickList() = 0;
  // The signs of a trade: securities in are positive, money out negative.
  virtual table::TFixed SignedQuantity(table::TVyxRecord* Trade) = 0;
  virtual double SignedAmount(table::TVyxRecord* Trade) = 0;
  // The dialog's row test of the unsettled trades.
  virtual bool AcceptUsTrade(table::TVyxRecord* Trade) = 0;
  virtual rtl::Variant FirmID() = 0;
  virtual bool ReportEntered() = 0;
  virtual bool PacketRunning() = 0;
  // UrgentFlag is visible and ticked.
  virtual bool UrgentTicked() = 0;
  // The dialog's nesting busy cursor.
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
  // The tables named by the reports module's Positions and SecAccountPos actions.
  virtual QString PositionsTableName() = 0;
  virtual QString HoldingsTableName() = 0;
};

class TReportPreviews {
public:
  // The previews and their sums run while fewer trades than this are ticked.
  static constexpr int kMaxPreviewTrades = 100000;
  // The colour of a shortfall: negative values and the breach texts.
  static constexpr uint32_t kShortfallColor = 0xFFD93600;

  // A complex filter that keeps at most fThreshold any-of filters; past that
  // it drops them and accepts the rows whose key is in its key set, after the
  // all-of filters.
  class TUniqueComplexList : public table::TComplexFilter {
  public:
    TUniqueComplexList();
    virtual ~TUniqueComplexList() = default;
    // The key text of a row, in the form the trades' keys are built.
    virtual QString RowKey(table::TVyxRecord* Row) const = 0;
    // Adds Key to the key set; true when it was new.
    bool ShouldAppend(const QString& Key);
    // Whether one more any-of filter may be added; the first refusal clears them.
    bool TryAppendFilter();
    bool Accept(table::TVyxRecord* Row) const;
    bool UseAnyFilters() const { return fUseAnyFilters; }

  protected:
    QHash<QString, bool> fFilterKeys;
    bool fUseAnyFilters = true;
    int fThreshold = 0;
  };

  class TPositionComplexFilter : public TUniqueComplexList {
  public:
    // Raises the table library's name-not-found error for a missing column.
    explicit TPositionComplexFilter(table::TVyxTable* Table);
    QString RowKey(table::TVyxRecord* Row) const override;
    table::TVyxColumn *cBankAccID, *cCurrID, *cPosnGroup;
  };

  class THoldingsComplexFilter : public TUniqueComplexList {
  public:
    explicit THoldingsComplexFilter(table::TVyxTable* Table);
    QString RowKey(table::TVyxRecord* Row) const override;
    table::TVyxColumn *cSecCode, *cAccount = nullptr, *cDepAccID = nullptr, *cFirmUse = nullptr;
  };

  class TPositionsSynchroVyxTable : public TSynchroVyxTable {
  public:
    TPositionsSynchroVyxTable(const QString& aName, table::TVyxView* aView, const QString& ColumnList);
    // Takes the mirror's columns once the calculated columns are added.
    void BindColumns();
    table::TVyxColumn *cFirmID = nullptr, *cBankAcc = nullptr, *cCurrCode = nullptr, *cLimit = nullptr;
    table::TVyxColumn *cNetto = nullptr, *cExpPos = nullptr, *cExpSettle = nullptr;
  };

  class THoldingsSynchroVyxTable : public TSynchroVyxTable {
  public:
    THoldingsSynchroVyxTable(const QString& aName, table::TVyxView* aView, const QString& ColumnList);
    void BindColumns();
    // A row with no source row: the trade's holding the table does not hold yet.
    void AddPlaceholder(table::TVyxRecord* Row);
    table::TVyxColumn *cFirmID = nullptr, *cBankAcc = nullptr, *cAccount = nullptr, *cDepAcc = nullptr,
                      *cFirmUse = nullptr, *cFirmUseRef = nullptr, *cSecCode = nullptr, *cSecCodeRef = nullptr,
                      *cLimit = nullptr;
    table::TVyxColumn *cNetto = nullptr, *cExpPos = nullptr, *cExpBal = nullptr;
  };

  // Creates the panel's widgets inside pnAddons (owned by it).
  TReportPreviews(IReportPreviewHost& Host, QWidget* pnAddons);
  ~TReportPreviews();
  TReportPreviews(const TReportPreviews&) = delete;
  TReportPreviews& operator=(const TReportPreviews&) = delete;

  // The first DisplayParams: mirrors, their views and the sum views.
  void Build();
  // Later DisplayParams calls: the two preview views are refreshed.
  void Refresh();
  bool Built() const { return fPositions != nullptr; }
  // The filters anew from the ticked trades; skipped while a packet runs.
  void UpdatePreviews();
  // The dialog's trades changed: the two sum views follow.
  void RefreshSumViews();
  // The cell colours of both preview grids.
  void gridPositionsFormatCell(controls::TCustomDrunGrid* Sender, controls::TDrunCanvas& Canvas,
                               controls::TRect& Rect, controls::TPoint Cell, controls::TZarelDrawStates States);
  // When the dialog becomes visible.
  void AdjustPanelWidths();

  int PositionsBreachCount() const { return fPositionsBreachCount; }
  int HoldingsBreachCount() const { return fHoldingsBreachCount; }

  QWidget* pnAddons() const { return fAddons; }
  QWidget* pnPositions() const { return fPnPositions; }
  QWidget* pnHoldings() const { return fPnHoldings; }
  QLabel* lbPositions() const { return fLbPositions; }
  QLabel* lbHoldings() const { return fLbHoldings; }
  QLabel* PositionsBreach() const { return fPositionsBreach; }
  QLabel* HoldingsBreach() const { return fHoldingsBreach; }
  controls::TVyxGrid* gridPositions() const { return fGridPositions; }
  controls::TVyxGrid* gridHoldings() const { return fGridHoldings; }
  QLabel* AddonsText() const { return fAddonsText; }

  TPositionsSynchroVyxTable* Positions() const { return fPositions.get(); }
  THoldingsSynchroVyxTable* Holdings() const { return fHoldings.get(); }
  table::TVyxView* PositionsView() const { return fPositionsView; }
  table::TVyxView* HoldingsView() const { return fHoldingsView; }

private:
  void BuildPositions();
  void BuildHoldings();
  void BuildSumViews();
  void CalculatePosition(const table::TVyxRecord* Source, table::TVyxRecord* Target);
  void CalculateHolding(const table::TVyxRecord* Source, table::TVyxRecord* Target);
  void CountPositionsBreach();
  void CountHoldingsBreach();
  void ShowBreach(QLabel* Label, const QString& Text, int Count);
  void BuildPositionsFilter();
  void BuildHoldingsFilter();
  void AddPlaceholderHoldings();
  // A ticked trade is not of clearing type "C".
  bool SettlesOutsideClearing(table::TVyxRecord* Trade) const;
  bool Ticked(table::TVyxRecord* Trade) const;

  IReportPreviewHost& fHost;
  QWidget* fAddons;
  QWidget *fPnPositions, *fPnHoldings;
  QLabel *fLbPositions, *fLbHoldings, *fPositionsBreach, *fHoldingsBreach, *fAddonsText;
  controls::TVyxGrid *fGridPositions, *fGridHoldings;

  std::unique_ptr<TPositionComplexFilter> fPositionsFilter;
  std::unique_ptr<THoldingsComplexFilter> fHoldingsFilter;
  table::TVyxView* fPositionsView = nullptr;  // owned by its table
  table::TVyxView* fHoldingsView = nullptr;
  std::unique_ptr<TPositionsSynchroVyxTable> fPositions;
  std::unique_ptr<THoldingsSynchroVyxTable> fHoldings;
  std::unique_ptr<risk::THoldingsTable> hHoldings;
  QString fStrPositionsBreach, fStrHoldingsBreach;
  table::TVyxView* fUsTradesByBankAcc = nullptr;
  table::TVyxView* fUsTradesByAccount = nullptr;
  // The grids' own views of the mirrors.
  table::TVyxView* fGridPositionsView = nullptr;
  table::TVyxView* fGridHoldingsView = nullptr;
  table::TVyxTable* fSettleCodes = nullptr;
  table::TVyxColumn* cSettleCodeClearingType = nullptr;
  int fPositionsBreachCount = 0;
  int fHoldingsBreachCount = 0;
};

}  // namespace admin
