// Stand-ins for the order-book tests and the quote-lines bench: a main store
// with SECURITIES (one security, lot 10), AUCTSTATS and an order book of
// one security; a facade whose clock the test sets; and the quote lines
// headless over that book, as the window feeds them.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "marketdata/library/facade_calls.h"
#include "rtl/variant.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "windows/auction_price.h"
#include "windows/quote_lines.h"

namespace windows::quote_testing {

// Builds in memory what the quote lines need: TBookStore makes the tables and changes their rows,
// TFacadeDouble supplies the clock, and TQuoteBookDouble runs the real quote-line code over both.
// A test fills the store, calls Start with a mode to build the quotes table, and then
// RebuildQuoteLines to fill it. The double keeps a reference to the store and hands on the
// facade's address, so both have to outlive it.
inline QString Q(const char* Text) { return QString::fromLatin1(Text); }

// A time of day as a fraction of a day.
inline double At(int Hour, int Minute) { return (Hour * 60 + Minute) / 1440.0; }

// Loading only notes the table name and returns 0: no rows arrive and the done event is not
// called, so a test puts the rows in the store itself.
class TFacadeDouble final : public marketdata::IIvraFacade {
public:
  intptr_t LoadTable(const QString& TableName, const table::TVyxParams*, bool, marketdata::TZarelJobDoneEvent,
                     marketdata::TTableLoadType, intptr_t) override {
    Loaded << TableName;
    return 0;
  }
  bool LoadTableFromCache(table::TVyxTable*) override { return false; }
  void ClearTableForParams(table::TVyxTable*, const table::TVyxParams*) override {}
  marketdata::TZarelClientState State() const override { return marketdata::mcsConnected; }
  rtl::TDateTime SystemDateTime() const override { return Now; }
  // The same day as the whole part of Now, which starts at 46000.5; a test that moves Now to
  // another day leaves this date behind.
  rtl::TDateTime TradeSessionDate() const override { return 46000; }
  void ShowBusyCursor(bool) override {}

  // A trading day at noon.
  rtl::TDateTime Now = 46000 + At(12, 0);
  QStringList Loaded;
};

// One source line. SetBook inserts lines in the order given, so a line's index in the vector is
// the number tests expect in the RecNo columns.
struct BookLine {
  char Side;
  double Price;
  int64_t Quantity;
  double Activation = 0;  // time of day; 0 for none
};

// The store of one trading session.
struct TBookStore {
  // The flags leave out optional parts. Without the status or closing-price column the matching
  // setter has nothing to write to, and without AUCTSTATS `auctstats` stays null, so AddAuction
  // must not be called.
  explicit TBookStore(const char* Name, bool WithStatus = true, bool WithAuctStats = true,
                      bool WithClosingPrice = true) {
    store.reset(new table::TVyxStore(Q(Name)));
    securities = store->Tables()->Add(Q("SECURITIES"));
    table::TVyxTableColumnList* s = securities->Columns();
    s->Add(Q("SECBOARD"), table::dtAnsiString)->SetLength(4);
    s->Add(Q("SECCODE"), table::dtAnsiString)->SetLength(12);
    s->Add(Q("LOTSIZE"), table::dtInteger);
    if (WithStatus) s->Add(Q("TRADINGSTATUS"), table::dtAnsiString)->SetLength(1);
    if (WithClosingPrice) s->Add(Q("CLOSING_AUCTION_PRICE"), table::dtDouble);
    securities->SetPrimaryKey(Q("SECBOARD,SECCODE"));
    // Values are matched to columns by position, so the optional ones are appended under the same
    // conditions and in the same order as their columns above.
    table::TVyxRowValues values{Variant("SMST"), Variant("SIMA"), rtl::Variant(10)};
    if (WithStatus) values.push_back(Variant("N"));
    if (WithClosingPrice) values.push_back(rtl::Variant::Null());
    security = securities->Insert(values);
    // A second security, whose changes must not wake a book of the first.
    values[1] = Variant("SIMB");
    other = securities->Insert(values);
    if (WithAuctStats) {
      auctstats = store->Tables()->Add(Q("AUCTSTATS"));
      table::TVyxTableColumnList* a = auctstats->Columns();
      a->Add(Q("SECBOARD"), table::dtAnsiString)->SetLength(4);
      a->Add(Q("SECCODE"), table::dtAnsiString)->SetLength(12);
      a->Add(Q("PERIOD"), table::dtAnsiString)->SetLength(1);
      a->Add(Q("STARTTIME"), table::dtTime);
      a->Add(Q("ENDTIME"), table::dtTime);
      a->Add(Q("AUCTPRICE"), table::dtDouble);
      a->Add(Q("MARKETVOLB"), table::dtFixed)->SetPrecision(2);
      a->Add(Q("MARKETVOLS"), table::dtFixed)->SetPrecision(2);
    }
    // SetBook relies on the order of the first six columns. It gives no values for the last three,
    // PRECISEQTY, CUMULATIVESUM and SUMAMOUNT.
    book = store->Tables()->Add(Q("EXT_ORDERBOOK"));
    table::TVyxTableColumnList* b = book->Columns();
    b->Add(Q("SECBOARD"), table::dtAnsiString)->SetLength(4);
    b->Add(Q("SECCODE"), table::dtAnsiString)->SetLength(12);
    b->Add(Q("BUYSELL"), table::dtAnsiString)->SetLength(1);
    b->Add(Q("PRICE"), table::dtDouble);
    b->Add(Q("QUANTITY"), table::dtInt64);
    b->Add(Q("ACTIVATIONTIME"), table::dtTime);
    b->Add(Q("PRECISEQTY"), table::dtFixed);
    b->Add(Q("CUMULATIVESUM"), table::dtInt64);
    b->Add(Q("SUMAMOUNT"), table::dtFixed);
  }

  static rtl::Variant Variant(const char* Text) { return rtl::Variant(Q(Text)); }
  // Zero becomes null, so midnight cannot be expressed: At(0, 0) is 0 and reads as no time.
  static rtl::Variant Time(double Value) {
    return Value > 0 ? rtl::Variant::FromDate(Value) : rtl::Variant::Null();
  }

  // Replaces the whole book, with the clearing and all inserts inside one FreezeControls and
  // UnlockControls pair. An empty vector leaves an empty book.
  void SetBook(const std::vector<BookLine>& Lines) {
    book->FreezeControls();
    book->Clear();
    for (const BookLine& l : Lines)
      book->Insert({Variant("SMST"), Variant("SIMA"), rtl::Variant(QString(QChar(l.Side))), rtl::Variant(l.Price),
                    rtl::Variant(l.Quantity), Time(l.Activation)});
    book->UnlockControls();
  }
  // Goes through Edit and Post on the existing row, so the record that a book is bound to stays
  // the same object.
  void SetStatus(const char* Status) {
    security->Edit();
    security->SetDataN(Q("TRADINGSTATUS"), Variant(Status));
    security->Post();
  }
  void SetClosingPrice(const rtl::Variant& Price) {
    security->Edit();
    security->SetDataN(Q("CLOSING_AUCTION_PRICE"), Price);
    security->Post();
  }
  // An AUCTSTATS row of the bound security (or another code); null times as 0.
  table::TVyxRecord* AddAuction(const char* Period, double Price, double Start, double End, int64_t VolB = 0,
                                int64_t VolS = 0, const char* Code = "SIMA") {
    // The values follow the column order, in which both times come before the price, although the
    // price is the earlier argument. An End of 0 gives an auction without an end time.
    return auctstats->Insert({Variant("SMST"), Variant(Code), Variant(Period), Time(Start), Time(End),
                              rtl::Variant(Price), rtl::Variant(table::TFixed(VolB)),
                              rtl::Variant(table::TFixed(VolS))});
  }

  // The pointers below refer to tables and rows reached through this store and are not deleted
  // here; use them only while it lives.
  table::VyxPtr<table::TVyxStore> store;
  table::TVyxTable* securities = nullptr;
  table::TVyxTable* auctstats = nullptr;
  table::TVyxTable* book = nullptr;
  table::TVyxRecord* security = nullptr;
  table::TVyxRecord* other = nullptr;
};

// The quote lines over the store's book, bound to its security, as the
// order-book window feeds them.
class TQuoteBookDouble : public TQuoteLines, public IQuoteBrowser {
public:
  TQuoteBookDouble(TBookStore& Store, TFacadeDouble& Facade) : fStore(Store) {
    fView.reset(Store.book->Select(QString(), QString()));
    // The provider is owned here, while the base class gets only a plain pointer to it through
    // fAuctPrcProvider.
    fProvider = std::make_unique<TAuctionPriceProvider>(this, &Facade, Store.store.get());
    fAuctPrcProvider = fProvider.get();
    fSecurity = Store.security;
    // Matches the LOTSIZE of 10 that TBookStore writes; a test that needs another lot size sets
    // fLotSize before it rebuilds.
    fLotSize = table::TFixed(10);
  }
  ~TQuoteBookDouble() override {
    // The base's pointer is cleared before the provider goes, so it never dangles. The quotes
    // table is dropped here because the overrides and fView still exist; once this body ends,
    // virtual calls from the base destructor would no longer reach this class.
    fAuctPrcProvider = nullptr;
    fProvider.reset();
    DropQuotesTable();
  }

  // Builds the table of a mode.
  void Start(int Mode) {
    ModeIndex = Mode;
    BuildQuotesTable();
  }
  // Rebuilds at once within the call, so the rows are current when it returns; Notified lets a
  // test count the calls.
  void QuotesChanged() override {
    ++Notified;
    RebuildQuoteLines();
  }

  table::TVyxParams params;
  int Notified = 0;

protected:
  table::TVyxView* QuoteSourceView() override { return fView.get(); }
  table::TVyxTable* QuoteSourceTable() override { return fStore.book; }
  table::TVyxParams* QuoteParams() override { return &params; }
  table::TVyxTable* QuoteSecurities() override { return fStore.securities; }
  table::TVyxMarketTypes QuoteMarketTypes() override { return {table::mktEquities}; }

private:
  TBookStore& fStore;
  table::VyxPtr<table::TVyxView> fView;
  std::unique_ptr<TAuctionPriceProvider> fProvider;
};

}  // namespace windows::quote_testing
