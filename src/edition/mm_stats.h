// The market-maker statistics module: the table windows on MM_STATS and
// EXT_MMSTATS (the classic statistics and the extended ones of the market-maker
// schemes), the colouring of the cells that show a breach, whether a row is
// breaching right now, the running total breach time and the main window's
// signals of market-maker obligation breaches.
// User-interface thread only: row changes arrive inside the refresh decoding,
// the breach time on the session timer; an accessor lives from the store's
// creation to the session's end.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "connection/session/facade.h"
#include "marketdata/description/message.h"
#include "rtl/date_time.h"
#include "table_actions/market_type.h"
#include "windows/feature_modules.h"

namespace controls {
class TCustomDrunGrid;
class TDrunCanvas;
class TVyxBrowseAction;
class TZarelGridStyles;
struct TPoint;
struct TRect;
}  // namespace controls
namespace foundation {
class TSignalItemSettings;
class TZarelCustomColors;
class TZarelCustomStyles;
}  // namespace foundation
namespace table {
class TVyxActionGroup;
}  // namespace table

namespace edition {

// What the module asks of its host (the edition's main window).
class IMarketMakerSettings {
public:
  virtual ~IMarketMakerSettings() = default;
  // The profile's signal items of the classic and of the extended statistics.
  virtual foundation::TSignalItemSettings* SignalMMStats() = 0;
  virtual foundation::TSignalItemSettings* SignalMMStatsExt() = 0;
  // The profile option that keeps the statistics loaded without a signal.
  virtual bool MarketMakerFlag() = 0;
};

class TmdlMMStats;

// The columns both statistics tables may carry for the breach test.
struct TMMStatsBreachColumns {
  table::TVyxColumn *cSecBreached = nullptr, *cProcessed = nullptr, *cUpdateTime = nullptr,
                    *cLeftKeepTime = nullptr, *cKeepPercent = nullptr;
};

// MM_STATS. Every column is optional; a missing one switches off its rules.
class TMMStatsTable : public connection::TIvraTableHelper, public TMMStatsBreachColumns {
public:
  TMMStatsTable(TmdlMMStats* aModule, connection::TIvraManager* aManager, table::TVyxTable* aTable);
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  // The base binding; with the newer columns the older breach flag is ignored.
  void Bind() override;

  // The "Breaches" colour item of Styles for the cell, nullptr when the cell
  // shows no breach.
  foundation::TZarelCustomColors* Format(table::TVyxRecord* R, table::TVyxColumn* C,
                                         const foundation::TZarelCustomStyles* Styles) const;
  void RowChanged(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
                  marketdata::TUpdateMoment Moment, uint32_t ChangedFields);
  // The breach time of every breaching row up to now, in one freeze of the
  // table's notifications.
  void UpdateBreachTime();

  table::TVyxColumn *cBreach = nullptr, *cBreachTime = nullptr, *cBreachTime0 = nullptr,
                    *cSpreadColumn = nullptr, *cMaxSpreadColumn = nullptr, *cTimeColumn = nullptr,
                    *cMaxTimeColumn = nullptr, *cMinBuy = nullptr, *cMaxSell = nullptr, *cAllowedBuy = nullptr,
                    *cAllowedSell = nullptr, *cQuoteType = nullptr;

private:
  bool Breaching(table::TVyxRecord* Row) const;
  void SetBreachTime(table::TVyxRecord* Row, rtl::TDateTime Now) const;

  TmdlMMStats* fModule;
};

// EXT_MMSTATS, with the limits of every scheme.
class TMMStatsExtTable : public connection::TIvraTableHelper, public TMMStatsBreachColumns {
public:
  TMMStatsExtTable(TmdlMMStats* aModule, connection::TIvraManager* aManager, table::TVyxTable* aTable);
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  // Every test may set the result; the last one that matches wins.
  foundation::TZarelCustomColors* Format(table::TVyxRecord* R, table::TVyxColumn* C,
                                         const foundation::TZarelCustomStyles* Styles) const;
  void RowChanged(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
                  marketdata::TUpdateMoment Moment, uint32_t ChangedFields);

  table::TVyxColumn *cKeepPercent1 = nullptr, *cKeepPercent2 = nullptr, *cSpreadColumn = nullptr,
                    *cMaxSpreadColumn = nullptr, *cSpread1Column = nullptr, *cMaxSpread1Column = nullptr,
                    *cSpread2Column = nullptr, *cMaxSpread2Column = nullptr, *cSpreadRubColumn = nullptr,
                    *cMaxSpreadRubColumn = nullptr, *cBuyColumn = nullptr, *cMinBuyColumn = nullptr,
                    *cBuyRubColumn = nullptr, *cMinBuyRubColumn = nullptr, *cSellColumn = nullptr,
                    *cMinSellColumn = nullptr, *cSellRubColumn = nullptr, *cMinSellRubColumn = nullptr,
                    *cSchemaName = nullptr, *cIndicator1 = nullptr, *cIndicator2 = nullptr, *cIndicator3 = nullptr,
                    *cCurrentMinBuyPrice = nullptr;

private:
  TmdlMMStats* fModule;
};

// The index of "Breaches" among the colour items of MMStats and of
// MMStatsExt, refreshed on every drawing preparation; -1 while unknown.
struct TBreachColorIndex {
  int MMStats = -1;
  int MMStatsExt = -1;
};
extern TBreachColorIndex BreachColorIndex;

// A breach that began at Start (a time of day, or a date and time) and lasts
// until Now, across midnight too: a start without a date lies on Now's day,
// or on the day before when that time of day is still to come.
rtl::TDateTime BreachDuration(rtl::TDateTime Now, rtl::TDateTime Start);

class TmdlMMStats : public windows::TmdlHBBaseActions {
  Q_OBJECT

public:
  using TClock = std::function<rtl::TDateTime()>;

  explicit TmdlMMStats(QObject* Owner = nullptr);
  ~TmdlMMStats() override;

  // Settings (borrowed; nullptr: no signals) and the menu position of the first signal.
  void Configure(IMarketMakerSettings* aSettings, int aPosition);
  IMarketMakerSettings* Settings() const { return fSettings; }
  int Position() const { return fPosition; }
  // The statistics windows the host recognises as the module's.
  void SetBrowsers(const QList<controls::TVyxContextAction*>& Value) { fBrowsers = Value; }
  const QList<controls::TVyxContextAction*>& Browsers() const { return fBrowsers; }
  // The context-menu group of every browse action among the stored windows.
  void SetContextActions(table::TVyxActionGroup* Group);
  bool MMStatsExtAvailable() const;

  // The six windows, in catalogue order.
  QList<controls::TVyxContextAction*> StatisticsWindows() const;
  controls::TVyxBrowseAction* MMStats() const { return fMMStats; }
  controls::TVyxBrowseAction* MMStatsExt() const { return fMMStatsExt; }
  controls::TVyxBrowseAction* MMStatsChamp() const { return fMMStatsChamp; }
  controls::TVyxBrowseAction* MMStatsClassic() const { return fMMStatsClassic; }
  controls::TVyxBrowseAction* MMStatsETF() const { return fMMStatsETF; }
  controls::TVyxBrowseAction* MMStatsCCP() const { return fMMStatsCCP; }

  TMMStatsTable* MMStatsTable() const { return fMMStatsTable.get(); }
  TMMStatsExtTable* MMStatsExtTable() const { return fMMStatsExtTable.get(); }
  // Both accessors again over the tables the two windows name in Manager's store.
  void CreateAccessors(connection::TIvraManager* Manager);
  void FreeAccessors();

  // The grid format events of the windows.
  void MMStatsFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                     controls::TDrunCanvas& Canvas, controls::TRect& Rect, controls::TPoint Cell);
  void MMStatsExtFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                        controls::TDrunCanvas& Canvas, controls::TRect& Rect, controls::TPoint Cell);

  void HandleBroadcast(foundation::TBroadcast* Broadcast) override;

  // The trading system's date and time; the facade's by default.
  void SetClock(TClock Clock) { fClock = std::move(Clock); }
  rtl::TDateTime SystemDateTime() const;
  // The session's market types; those of the facade's market by default.
  using TMarkets = std::function<table::TVyxMarketTypes()>;
  void SetSessionMarkets(TMarkets Markets) { fMarkets = std::move(Markets); }
  table::TVyxMarketTypes SessionMarkets() const;
  connection::TIvraManager* Manager() const { return fManager; }

  // What the accessors' row changes do with the signals.
  bool SignalEnabled(bool Extended) const;
  void SignalRow(bool Extended, table::TVyxRecord* Row, marketdata::TUpdateMoment Moment);
  void RemoveSignal(bool Extended, table::TVyxRecord* Row);

private:
  void CreateActions();
  bool LoadWanted(bool Extended) const;
  void SetupSignals(bool AllowResignal);
  void LoadSignalTables();
  void SwitchOffInaccessibleSignals();
  void InitializeDataHandlers(foundation::TBroadcast* Broadcast);
  void RegisterRelations(foundation::TBroadcast* Broadcast);
  void SetBreachColours();

  controls::TVyxBrowseAction* fMMStats = nullptr;
  controls::TVyxBrowseAction* fMMStatsExt = nullptr;
  controls::TVyxBrowseAction* fMMStatsChamp = nullptr;
  controls::TVyxBrowseAction* fMMStatsClassic = nullptr;
  controls::TVyxBrowseAction* fMMStatsETF = nullptr;
  controls::TVyxBrowseAction* fMMStatsCCP = nullptr;

  std::unique_ptr<TMMStatsTable> fMMStatsTable;
  std::unique_ptr<TMMStatsExtTable> fMMStatsExtTable;
  QList<controls::TVyxContextAction*> fBrowsers;
  IMarketMakerSettings* fSettings = nullptr;
  int fPosition = 0;
  connection::TIvraManager* fManager = nullptr;
  TClock fClock;
  TMarkets fMarkets;
};

}  // namespace edition
