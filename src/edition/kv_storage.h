// The edition's typed accessors of the principal session's tables and the
// storage that owns them from the store's creation to its destruction. The
// observing accessors complete each row before its table stores it: security
// attributes in statistics rows, benchmark values and floating-rate flags in
// orders, deals and trades, derived flags and REPO terms in auction rows, and
// the visibility of incoming deals on the guaranteed-orders board.
// User-interface thread only: rows reach the observers inside the refresh
// decoding; a value that cannot be written raises into whoever changed the table.
#pragma once

#include <QHash>
#include <QString>
#include <memory>

#include "connection/session/facade.h"
#include "table/fixed/fixed.h"
#include "table/table.h"
#include "table/table_helpers.h"
#include "windows/feature_modules.h"

namespace table {
class TParamsFilter;
class TVyxParams;
class TVyxView;
}  // namespace table

namespace edition {

class TKvStorage;

class TKvVyxTableHelper : public connection::TIvraTableHelper {
public:
  // Keeps the storage (borrowed) and binds in the store of its facade.
  explicit TKvVyxTableHelper(TKvStorage* aStorage);
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

protected:
  TKvStorage* fStorage;
};

// An accessor that hears its table's changes and adjusts a row before the
// table stores it. It also hears the table's destruction, so that an accessor
// left behind by its store never reaches a freed table.
class TKvObservableTableHelper : public TKvVyxTableHelper, public table::IVyxObserver, public table::IVyxSexton {
public:
  enum TOperation { opInsert, opUpdate };

  using TKvVyxTableHelper::TKvVyxTableHelper;
  ~TKvObservableTableHelper() override;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  // The base binding, then registration as the table's observer.
  void Bind() override;
  virtual void PrepareRow(table::TVyxRecord* Row, TOperation Operation) {}

  void DataChanged(table::TNotification& N) override;
  void SubjectDestroyed(void* Sender) override;
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}
};

// The security attributes SECURITIES and SEC_STATS share.
struct TKvSecurityColumns {
  table::TVyxColumn *cSecBoard = nullptr, *cSecCode = nullptr, *cSecName = nullptr, *cMarketCode = nullptr,
                    *cIsin = nullptr, *cLatName = nullptr, *cRegNumber = nullptr, *cFaceUnit = nullptr,
                    *cCurrencyId = nullptr, *cInstrId = nullptr, *cSecType = nullptr, *cQuoteBasis = nullptr,
                    *cListLevel = nullptr, *cPrevWaPrice = nullptr;
};

class TKvSecStats : public TKvObservableTableHelper, public TKvSecurityColumns {
public:
  using TKvObservableTableHelper::TKvObservableTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void PrepareRow(table::TVyxRecord* Row, TOperation Operation) override;

  table::TVyxColumn *cTradingSession = nullptr, *cLast = nullptr, *cLastToPrevWaPrice = nullptr;
};

class TKvSecurities : public TKvObservableTableHelper, public TKvSecurityColumns {
public:
  using TKvObservableTableHelper::TKvObservableTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void PrepareRow(table::TVyxRecord* Row, TOperation Operation) override;

  table::TVyxRecord* Find(const rtl::Variant& SecBoard, const rtl::Variant& SecCode) const;
  // The security of a row of another table, by that table's two columns.
  table::TVyxRecord* Find(table::TVyxRecord* Row, table::TVyxColumn* SecBoard, table::TVyxColumn* SecCode) const;
  // Trading-state changes of guaranteed-orders securities since the last timer
  // tick: security code to "in trading state T"; the later change wins.
  QHash<QString, bool>& GarantOrders();
  bool HasGarantOrders() const { return fGarantOrders && !fGarantOrders->isEmpty(); }

  table::TVyxColumn *cSettleCode = nullptr, *cSettleDate1 = nullptr, *cSettleDate2 = nullptr,
                    *cTradingStatus = nullptr;

private:
  std::unique_ptr<QHash<QString, bool>> fGarantOrders;
};

// The benchmark columns orders, deals and trades share.
struct TKvBenchmarkColumns {
  table::TVyxColumn *cSecBoard = nullptr, *cSecCode = nullptr, *cSettleDate = nullptr, *cBenchmark = nullptr,
                    *cFloatingRate = nullptr, *cBenchmarkValue = nullptr;
};

class TKvOrders : public TKvObservableTableHelper, public TKvBenchmarkColumns {
public:
  using TKvObservableTableHelper::TKvObservableTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void PrepareRow(table::TVyxRecord* Row, TOperation Operation) override;
};

class TKvNegdeals : public TKvObservableTableHelper, public TKvBenchmarkColumns {
public:
  explicit TKvNegdeals(TKvStorage* aStorage);
  ~TKvNegdeals() override;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void Bind() override;
  void PrepareRow(table::TVyxRecord* Row, TOperation Operation) override;
  // Hides (DoHide) or shows again the incoming deals of one security.
  void UpdateGarantOrders(const QString& SecCode, bool DoHide);

  table::TVyxColumn* cSysVisible = nullptr;

private:
  void SetSysVisible(table::TVyxRecord* Row, bool Hide);

  std::unique_ptr<table::TParamsFilter> fHideFilter, fShowFilter;
};

class TKvTrades : public TKvObservableTableHelper, public TKvBenchmarkColumns {
public:
  using TKvObservableTableHelper::TKvObservableTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void PrepareRow(table::TVyxRecord* Row, TOperation Operation) override;

  table::TVyxColumn* cTradeType = nullptr;
};

class TKvAllTrades : public TKvObservableTableHelper, public TKvBenchmarkColumns {
public:
  using TKvObservableTableHelper::TKvObservableTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void PrepareRow(table::TVyxRecord* Row, TOperation Operation) override;
};

class TKvAuctStats : public TKvObservableTableHelper {
public:
  explicit TKvAuctStats(TKvStorage* aStorage);
  ~TKvAuctStats() override;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void Bind() override;
  void PrepareRow(table::TVyxRecord* Row, TOperation Operation) override;
  // Settlement dates of securities changed: the auction rows are recalculated
  // on the fourth timer tick after the last such change.
  void SettleDatesModified();
  // Every session-timer tick.
  void SyncSettleDates();
  int RecalculateCounter() const { return fRecalculateCounter; }

  table::TVyxColumn *cSecBoard = nullptr, *cSecCode = nullptr, *cPeriod = nullptr, *cStatus = nullptr,
                    *cNumTrades = nullptr, *cHasTrades = nullptr, *cQuoteBasis = nullptr, *cDpBondAuction = nullptr,
                    *cCurrencyId = nullptr, *cSettleDate = nullptr, *cSettleCode = nullptr, *cRepoTerm = nullptr;

private:
  void Calculate(table::TVyxRecord* Row, bool IsUpdate, bool Force);

  table::TVyxView* fMMAuctionsView = nullptr;
  int fRecalculateCounter = 0;
};

class TKvRepoDiscount : public TKvVyxTableHelper {
public:
  using TKvVyxTableHelper::TKvVyxTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  // The row whose term range holds RepoTerm: the last row of the security
  // with MINREPOTERM not above it, else its first row; nullptr without rows.
  table::TVyxRecord* Find(const rtl::Variant& SecBoard, const rtl::Variant& SecCode, int RepoTerm) const;
  // BOARDID and SECCODE for loading one security's rows; the caller owns it.
  std::unique_ptr<table::TVyxParams> RequestParams(const QString& SecBoard, const QString& SecCode) const;

  table::TVyxColumn *cSecBoard = nullptr, *cSecCode = nullptr, *cMinRepoTerm = nullptr, *cMaxRepoTerm = nullptr,
                    *cDiscount = nullptr, *cLowerDiscount = nullptr, *cUpperDiscount = nullptr;
};

class TKvStorage : public windows::TmdlHBBaseActions {
  Q_OBJECT

public:
  explicit TKvStorage(QObject* Owner = nullptr);
  ~TKvStorage() override;

  // The live storage; nullptr before it is made and after it is gone.
  static TKvStorage* Instance();

  void HandleBroadcast(foundation::TBroadcast* Broadcast) override;

  // Makes the eight accessors over the facade's store, in field order; an
  // accessor that cannot bind frees those made before it and passes on.
  void CreateAccessors(connection::TIvraManager* Manager);
  // Frees them, the last one first.
  void FreeAccessors();
  // Hands the recorded trading-state changes to the deals accessor, once per security.
  void ApplyGarantOrders();

  connection::TIvraManager* Manager() const { return fManager; }
  TKvSecStats* SecStats() const { return fSecStats.get(); }
  TKvSecurities* Securities() const { return fSecurities.get(); }
  TKvOrders* Orders() const { return fOrders.get(); }
  TKvNegdeals* Negdeals() const { return fNegdeals.get(); }
  TKvTrades* Trades() const { return fTrades.get(); }
  TKvAllTrades* AllTrades() const { return fAllTrades.get(); }
  TKvAuctStats* AuctStats() const { return fAuctStats.get(); }
  TKvRepoDiscount* RepoDiscount() const { return fRepoDiscount.get(); }

private:
  connection::TIvraManager* fManager = nullptr;
  std::unique_ptr<TKvSecStats> fSecStats;
  std::unique_ptr<TKvSecurities> fSecurities;
  std::unique_ptr<TKvOrders> fOrders;
  std::unique_ptr<TKvNegdeals> fNegdeals;
  std::unique_ptr<TKvTrades> fTrades;
  std::unique_ptr<TKvAllTrades> fAllTrades;
  std::unique_ptr<TKvAuctStats> fAuctStats;
  std::unique_ptr<TKvRepoDiscount> fRepoDiscount;
};

// LASTTOPREVWAPRICE: (Last - Prev) / Prev x 100 to two decimals, halves away
// from zero, in decimal so that a true half rounds up whatever binary
// neighbours the two prices have.
table::TFixed LastToPrevWaPrice(double Last, double Prev);

}  // namespace edition
