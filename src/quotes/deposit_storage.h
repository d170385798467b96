// The typed helpers of the auxiliary store "AUX" (deposits, quotes, requests
// for quotes) and the storage that holds them while that store exists. The
// observing helpers complete each row before its table stores it: board
// names and order methods copied from the principal boards, withdrawal terms
// read from board names, floating-rate flags and benchmark values of quotes,
// the firm's deny list, principal securities for quote securities the
// principal store lacks, links from principal deals and trades to the quotes
// they came from, and the best received offer of each security.
// User-interface thread only: rows reach the helpers inside the tables'
// notifications; a helper changes only the row being stored, or tables whose
// notifications it holds back itself. Callers reach the storage through
// Instance(), which is null while no auxiliary store exists.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "rtl/variant.h"
#include "table/fixed/fixed.h"
#include "table/table.h"
#include "table/table_helpers.h"
#include "table/view.h"

namespace connection {
class TIvraManager;
}  // namespace connection

namespace table {
class TParamsFilter;
class TVyxViewHandler;
}  // namespace table

namespace quotes {

class TDepositStorage;

// A value that is neither empty, null nor an empty text.
bool HasValue(const rtl::Variant& V);

// A helper of a table of the auxiliary store. Every table of that store is
// optional: a helper whose table is missing exists unbound.
class TDepositTableHelper : public table::TNamedTableHelper {
public:
  explicit TDepositTableHelper(TDepositStorage* aStorage);
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

protected:
  TDepositStorage* fStorage;
};

// A helper that hears its table's row changes: BeforeRowStore before a new or
// changed row is stored (it may set columns of the row), AfterRowStore once
// the table has stored it. It also hears its tables' destruction, so that a
// helper left behind never reaches a freed table. Further tables (of either
// store) may be observed the same way through Observe.
class TObservableTableHelper : public TDepositTableHelper, public table::IVyxObserver, public table::IVyxSexton {
public:
  enum TRowAction { rowInsert, rowUpdate };

  using TDepositTableHelper::TDepositTableHelper;
  ~TObservableTableHelper() override;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  void Bind() override;
  virtual void BeforeRowStore(table::TVyxRecord* Row, TRowAction Action) {}
  virtual void AfterRowStore(table::TVyxRecord* Row, TRowAction Action) {}

  void DataChanged(table::TNotification& N) override;
  void SubjectDestroyed(void* Sender) override;
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

protected:
  // Observes Table besides the helper's own; nothing for nullptr.
  void Observe(table::TVyxTable* Table);
  // Called when an observed table other than the helper's own goes.
  virtual void ObservedTableDestroyed(table::TVyxTable* Table) {}

private:
  bool Observes(const table::TVyxTable* Table) const;
  std::vector<table::TVyxTable*> fObserved;
};

class TBoardsTable : public TObservableTableHelper {
public:
  using TObservableTableHelper::TObservableTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void Bind() override;
  void BeforeRowStore(table::TVyxRecord* Row, TRowAction Action) override;
  void ObservedTableDestroyed(table::TVyxTable* Table) override;

  table::TVyxColumn *cBoardID = nullptr, *cBoardName = nullptr, *cOrderMethods = nullptr;
  table::TVyxTable* fHbBoards = nullptr;
  table::TVyxColumn *cHbBoardName = nullptr, *cHbOrderMethods = nullptr;
};

class TDepositSecsTable : public TObservableTableHelper {
public:
  using TObservableTableHelper::TObservableTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void Bind() override;
  void BeforeRowStore(table::TVyxRecord* Row, TRowAction Action) override;
  // The DEPOSIT_SEC row of the board and code, or nullptr.
  table::TVyxRecord* Find(const QString& Board, const QString& Sec) const;

  table::TVyxColumn *cSecBoard = nullptr, *cSecCode = nullptr, *cCurrencyID = nullptr, *cRepoTerm = nullptr,
                    *cRepoTermName = nullptr, *cSettleDate2 = nullptr;

private:
  // SETTLEDATE2 of the row's principal security, computed on every read.
  void GetSettleDate2(table::TVyxColumn* Column, table::TVyxRecord* Row, rtl::Variant& Value);
};

class TDepositsTable : public TDepositTableHelper {
public:
  using TDepositTableHelper::TDepositTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  table::TVyxRecord* FindDeposit(int64_t DepositNo) const;
  // The deposit exists and its DEPOSITRATETYPE is 'L'.
  bool FloatingRateDeposit(int64_t DepositNo) const;

  table::TVyxColumn *cDepositNo = nullptr, *cSecCode = nullptr, *cCurrencyID = nullptr, *cFirmID = nullptr,
                    *cBankAccID = nullptr, *cStartDate = nullptr, *cEndDate = nullptr, *cInitialValue = nullptr,
                    *cInitialPrice = nullptr, *cCurrentValue = nullptr, *cCurrentPrice = nullptr,
                    *cReturnValue = nullptr, *cDepositRateType = nullptr;
};

class TCpListTable : public TObservableTableHelper {
public:
  using TObservableTableHelper::TObservableTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void BeforeRowStore(table::TVyxRecord* Row, TRowAction Action) override;
  table::TVyxRecord* Find(int64_t CpListID) const;
  // Marks New as the firm's deny list and clears the mark of Prev; a value
  // that is null or empty names no list, a list not found is skipped.
  void SetDenyCpList(const rtl::Variant& PrevCpListID, const rtl::Variant& NewCpListID);

  table::TVyxColumn *cCpListID = nullptr, *cName = nullptr, *cType = nullptr, *cStatus = nullptr,
                    *cFirmDenyCpList = nullptr;
};

class TCpListFirmTable : public TDepositTableHelper {
public:
  using TDepositTableHelper::TDepositTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  table::TVyxColumn* cCpListID = nullptr;
};

class TQuoteFirmsTable : public TObservableTableHelper {
public:
  using TObservableTableHelper::TObservableTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void BeforeRowStore(table::TVyxRecord* Row, TRowAction Action) override;
  // CPLISTID of the firm's row, 0 when none.
  int64_t FindCpListID(const QString& FirmID) const;

  table::TVyxColumn *cFirmID = nullptr, *cCpListID = nullptr;
};

// The columns QUOTE and QUOTEBOOK share, with the floating-rate completion.
class TQuoteRowsTable : public TObservableTableHelper {
public:
  using TObservableTableHelper::TObservableTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void Bind() override;
  void BeforeRowStore(table::TVyxRecord* Row, TRowAction Action) override;
  table::TVyxRecord* Find(int64_t QuoteNo) const;

  table::TVyxColumn *cSecCode = nullptr, *cQuoteNo = nullptr, *cPrice = nullptr, *cBuySell = nullptr,
                    *cStatus = nullptr, *cFirmID = nullptr, *cQuoteType = nullptr, *cIsOpenRepo = nullptr,
                    *cOpenRepoEvergreenTerm = nullptr, *cBenchmarkID = nullptr, *cFloatingRate = nullptr,
                    *cBenchmarkValue = nullptr;
};

class TQuotesTable : public TQuoteRowsTable {
public:
  using TQuoteRowsTable::TQuoteRowsTable;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  table::TVyxColumn *cSecBoard = nullptr, *cUserID = nullptr, *cTrdAccID = nullptr, *cClientCode = nullptr,
                    *cBrokerRef = nullptr, *cExtRef = nullptr;
};

class TQuoteBookTable : public TQuoteRowsTable {
public:
  using TQuoteRowsTable::TQuoteRowsTable;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
};

class TQuoteSecsTable : public TObservableTableHelper {
public:
  using TObservableTableHelper::TObservableTableHelper;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void BeforeRowStore(table::TVyxRecord* Row, TRowAction Action) override;
  // QUOTE_SEC holds the board and code that Row has in those columns.
  bool ContainsSecurity(table::TVyxRecord* Row, table::TVyxColumn* SecBoard, table::TVyxColumn* SecCode) const;
  // QUOTE_SEC holds a row of the board that Row has in that column.
  bool ContainsBoard(table::TVyxRecord* Row, table::TVyxColumn* Board) const;
  // A basket (SECTYPE 'O', or a code "RFQBasket..." without SECTYPE) that the
  // principal SECURITIES lacks is added there and announced as a new security;
  // a security already there is never overwritten.
  void CreateMissingSecurity(table::TVyxRecord* Row);

  table::TVyxColumn *cSecBoard = nullptr, *cSecCode = nullptr, *cSecName = nullptr, *cShortName = nullptr,
                    *cFaceValue = nullptr, *cFaceUnit = nullptr, *cCurrencyID = nullptr, *cDecimals = nullptr,
                    *cLotSize = nullptr, *cMinStep = nullptr, *cSecType = nullptr;
};

class TNegdealQuoteLinkTable : public TObservableTableHelper {
public:
  struct TReferenceColumns {
    table::TVyxColumn *cRepoRate = nullptr, *cQuoteNo = nullptr, *cBasicQuote = nullptr, *cRepoQuote = nullptr;
  };

  explicit TNegdealQuoteLinkTable(TDepositStorage* aStorage);
  ~TNegdealQuoteLinkTable() override;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void Bind() override;
  void BeforeRowStore(table::TVyxRecord* Row, TRowAction Action) override;
  void ObservedTableDestroyed(table::TVyxTable* Table) override;
  table::TVyxRecord* FindOrderLink(const rtl::Variant& OrderNo) const;
  // Applies the links still pending (every session-timer tick).
  void ApplyPendingLinks();

  // Sets RFQQUOTENO (and BASICQUOTE, REPOQUOTE when the row has REPORATE) of
  // a row whose RFQQUOTENO is null; a stored row is edited and posted, the
  // table's notifications held back first when asked. True when changed.
  static bool SetLink(table::TVyxRecord* Row, const TReferenceColumns& Columns, int64_t QuoteNo,
                      bool HoldNotifications);

  const std::map<int64_t, int64_t>& NegdealLinks() const { return fNegdealLinks; }
  const std::map<int64_t, int64_t>& TradeLinks() const { return fTradeLinks; }

  table::TVyxColumn *cQuoteNo = nullptr, *cOrderNo = nullptr;

private:
  void FreeTradeViews();

  std::map<int64_t, int64_t> fNegdealLinks;
  std::map<int64_t, int64_t> fTradeLinks;
  table::TVyxTable* fNegdeals = nullptr;
  TReferenceColumns fNegdealColumns;
  table::TVyxColumn* cNegdealOrderNo = nullptr;
  table::TVyxTable* fTrades = nullptr;
  TReferenceColumns fTradeColumns;
  table::TVyxColumn *cTradeMakerTaker = nullptr, *cTradeOrderNo = nullptr, *cTradeCpOrderNo = nullptr;
  table::TVyxView *vTradeOrderNo = nullptr, *vTradeCporderNo = nullptr;
};

class TReceivedOffersTable : public TDepositTableHelper {
public:
  explicit TReceivedOffersTable(TDepositStorage* aStorage);
  ~TReceivedOffersTable() override;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }
  void Bind() override;
  // Rebuilds the offer of the quote's security from the two offer views.
  void UpdateOffer(table::TVyxRecord* QuoteRow);

  table::TVyxColumn *cSecCode = nullptr, *cQuoteNoBuy = nullptr, *cQuoteNoSell = nullptr, *cPriceBuy = nullptr,
                    *cPriceSell = nullptr;
  table::TVyxView* ViewBuy() const { return fViewBuy; }
  table::TVyxView* ViewSell() const { return fViewSell; }

private:
  void ViewChanged(table::TVyxView* Sender, table::PVyxEvent Event);
  // The best open quote of QuoteRow's security in the view, or nullptr.
  table::TVyxRecord* BestOf(table::TVyxView* View, table::TVyxRecord* QuoteRow, bool Descending);

  table::TVyxView *fViewBuy = nullptr, *fViewSell = nullptr;
  std::unique_ptr<table::TVyxViewHandler> fViewBuyLink, fViewSellLink;
  // QUOTEBOOK's columns the offers read.
  table::TVyxColumn *cBookSecCode = nullptr, *cBookBuySell = nullptr, *cBookPrice = nullptr, *cBookQuoteNo = nullptr;
};

class TDepositStorage {
public:
  // Creates the eleven helpers, each bound at once, and becomes the single
  // instance. The facade (which reaches the principal store) may be null in
  // tests; PrincipalStore then names the principal store itself.
  TDepositStorage(table::TVyxStore* aStore, connection::TIvraManager* aManager, bool aIsAdmin,
                  table::TVyxStore* PrincipalStore = nullptr);
  ~TDepositStorage();
  TDepositStorage(const TDepositStorage&) = delete;
  TDepositStorage& operator=(const TDepositStorage&) = delete;

  static TDepositStorage* Instance();
  // Applies the pending quote links.
  void ZarelSessionTimer();
  // VALUE of the principal BENCHMARKS row of the benchmark, else zero; the
  // table is looked for once.
  table::TFixed BenchmarkValue(const QString& BenchmarkID);
  // The DEPOSIT_SEC rows of the security and currency with a term whose board
  // takes orders and CCP REPO orders (its order methods asked with the row)
  // and has no floating rate, by term; a new view the caller frees, with its
  // filter in Filter (replaced). Without the facade's market no row suits.
  table::TVyxView* SuitableBoards(const rtl::Variant& SecCode, const rtl::Variant& CurrencyID,
                                  std::unique_ptr<table::TParamsFilter>& Filter);
  // A table of the principal store, nullptr when absent.
  table::TVyxTable* PrincipalTable(const QString& Name) const;

  table::TVyxStore* Store() const { return fStore; }
  connection::TIvraManager* Manager() const { return fManager; }
  bool IsAdmin() const { return fIsAdmin; }
  // Told when a counterparty list is renamed; the quotes module updates the
  // windows of the lists' members.
  std::function<void()> OnCpListRenamed;

  TBoardsTable* Boards() const { return fBoards.get(); }
  TDepositSecsTable* DepositSecs() const { return fDepositSecs.get(); }
  TDepositsTable* Deposits() const { return fDeposits.get(); }
  TCpListTable* CpLists() const { return fCpLists.get(); }
  TCpListFirmTable* CpListFirms() const { return fCpListFirms.get(); }
  TQuoteFirmsTable* QuoteFirms() const { return fQuoteFirms.get(); }
  TQuotesTable* Quotes() const { return fQuotes.get(); }
  TQuoteBookTable* QuoteBook() const { return fQuoteBook.get(); }
  TQuoteSecsTable* QuoteSecs() const { return fQuoteSecs.get(); }
  TNegdealQuoteLinkTable* NegdealQuoteLink() const { return fNegdealQuoteLink.get(); }
  TReceivedOffersTable* ReceivedOffers() const { return fReceivedOffers.get(); }

private:
  void FreeHelpers();

  table::TVyxStore* fStore;
  connection::TIvraManager* fManager;
  bool fIsAdmin;
  table::TVyxStore* fPrincipalStore;
  std::unique_ptr<TBoardsTable> fBoards;
  std::unique_ptr<TDepositSecsTable> fDepositSecs;
  std::unique_ptr<TDepositsTable> fDeposits;
  std::unique_ptr<TCpListTable> fCpLists;
  std::unique_ptr<TCpListFirmTable> fCpListFirms;
  std::unique_ptr<TQuoteFirmsTable> fQuoteFirms;
  std::unique_ptr<TQuotesTable> fQuotes;
  std::unique_ptr<TQuoteBookTable> fQuoteBook;
  std::unique_ptr<TQuoteSecsTable> fQuoteSecs;
  std::unique_ptr<TNegdealQuoteLinkTable> fNegdealQuoteLink;
  std::unique_ptr<TReceivedOffersTable> fReceivedOffers;
  bool fBenchmarksInited = false;
  table::TVyxTable* fBenchmarks = nullptr;
  table::TVyxColumn* cBenchmarkValue = nullptr;
};

}  // namespace quotes
