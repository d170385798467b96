// The quote lines of an order-book style window, without widgets: the private
// table "Quotes" (in no store) whose rows are the lines the grid shows, its
// columns for the display mode (Classic: one shared price column with buy and
// sell copies of the others; Alternative: the two sides side by side; Simple:
// the source's columns with the side), and the complete rebuild of its rows
// from the source view: lines collected and sorted, padded to a stable depth,
// auction volumes, running sums, best prices, and the row layout of the mode.
// TfrBrowseQuotes (orderbook_window.h) derives from it and supplies the
// source; the tests and the bench use it headless through the same hooks.
// User-interface thread only. A rebuild runs inside one FreezeControls bracket
// of Quotes: the views and the grid are told once, also when it raises.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/date_time.h"
#include "rtl/delegate.h"
#include "table/fixed/fixed.h"
#include "table/item.h"
#include "table/table_fwd.h"
#include "table_actions/market_type.h"

namespace windows {

class TAuctionPriceProvider;

// One line of the book: a source row, an auction line or a blank line.
struct TQuoteIndex {
  char16_t Direction = 0;  // 'B', 'S', or '*' for an auction line
  double Price = 0;
  rtl::TDateTime Activation = 0;  // 0 when none
  int32_t RecNo = -1;  // index in the source view's records; -1 without a source row
  int64_t RunningSum = 0;  // lots; after accumulation the running total from the best price
  double RunningVal = 0;
  bool HasValue = false;
  int64_t Reserved[4] = {0, 0, 0, 0};  // the sort encoders' keys
};
using TQuoteIndexArray = std::vector<TQuoteIndex>;

// An additional sort key of a source row, for books that order equal prices
// by more than time and position.
using TQuoteSortEncoder = rtl::Delegate<int64_t(table::TVyxRecord*)>;

inline constexpr int kMaxSortEncoders = 4;

// Display modes by ModeIndex.
inline constexpr int kModeClassic = 0;
inline constexpr int kModeAlternative = 1;
inline constexpr int kModeSimple = -1;

// -1, 0 or 1; equal within 1e-12.
int ComparePrices(double A, double B);

// The order of two lines as the book lays them out.
struct TQuoteLineOrder {
  bool BestBuySmallest = false;
  bool BestSellLargest = false;
  int EncoderCount = 0;
  int Compare(const TQuoteIndex& A, const TQuoteIndex& B) const;
};

// The quicksort of the book (middle element as pivot, its index followed
// through the exchanges), which stays inside the array whatever the order.
void SortQuoteLines(TQuoteIndexArray& Lines, const TQuoteLineOrder& Order);

class TQuoteLines {
public:
  TQuoteLines();
  virtual ~TQuoteLines();
  TQuoteLines(const TQuoteLines&) = delete;
  TQuoteLines& operator=(const TQuoteLines&) = delete;

  // ---- Operations of the order-book windows, in their order ----
  // Builds Quotes and its columns for ModeIndex; raises "NameNotFound" when
  // the source has no price or side column, and Quotes is then left out.
  virtual void BuildQuotesTable();
  virtual bool ShowsQuotes() { return true; }
  // -1: unlimited.
  virtual int Depth() { return -1; }
  virtual void BindSecurity(bool Force) {}
  // At the end of every rebuild, with the sorted lines.
  virtual void QuotesRebuilt(const TQuoteIndexArray& Items) {}
  // The encoder of key Index; an empty one here.
  virtual void GetSortEncoder(int Index, TQuoteSortEncoder& Encoder) { Encoder = TQuoteSortEncoder(); }

  // Refills the rows of Quotes; nothing without Quotes.
  void RebuildQuoteLines();
  void EnsureQuoteLines(bool Force);
  // Frees Quotes and forgets its columns.
  void DropQuotesTable();

  // ---- Cells ----
  // The side a Quotes column belongs to: 'B', 'S', or 0 for a shared column.
  char16_t ColumnSide(table::TVyxColumn* QuotesColumn) const;
  // The source column a Quotes column was made from; nullptr for the hidden ones.
  table::TVyxColumn* SourceColumnOf(table::TVyxColumn* QuotesColumn) const;
  // The source line of a cell: RecNoB of a buy-side column, RecNoS of a
  // sell-side one, in Classic mode for the shared price column RecNoB or
  // RecNoS when only that is set and -2 when both are, -1 for the other
  // columns; in Simple mode RecNo. -1 for null.
  int LineOfCell(table::TVyxRecord* QuotesRow, table::TVyxColumn* QuotesColumn) const;
  // The side of a source line; 0 outside the source view's records.
  char16_t SideOfLine(int RecNo);
  table::TVyxRecord* SourceLineRecord(int RecNo);

  table::TVyxTable* Quotes() const { return fQuotes.get(); }

  // ---- State set by the window ----
  int ModeIndex = kModeSimple;
  bool Reverse = false;
  bool KeepDepth = false;
  bool BestInView = true;
  table::TVyxRecord* fSecurity = nullptr;
  table::TFixed fLotSize = table::TFixed::Zero();
  int EncoderCount = 0;
  TQuoteSortEncoder SortEncoders[kMaxSortEncoders];
  QString BuyShortFormat = QStringLiteral("(B) %s");
  QString SellShortFormat = QStringLiteral("(S) %s");

  // ---- Read from the context when the table is built ----
  QString PriceName;
  QString BuySellName;
  bool BestBuySmallest = false;
  bool BestSellLargest = false;
  bool CalculatePreciseQty = false;

  // ---- Results of the last rebuild ----
  bool QuotesReady = false;
  int AuctCount = 0;
  double AuctPrice = 0;
  table::TFixed AuctMktVolBuy = table::TFixed::Zero();
  table::TFixed AuctMktVolSell = table::TFixed::Zero();
  int64_t AuctMktRunningQtyBuy = 0;
  int64_t AuctMktRunningQtySell = 0;
  int TotalCountB = 0;
  int TotalCountS = 0;
  int BuySellSeparator = 0;
  int BestIndex = 0;
  bool HasPriceB = false;
  bool HasPriceS = false;
  double BestPriceB = 0;
  double BestPriceS = 0;
  int BestChangeB = 0;
  int BestChangeS = 0;
  int BestRecNoB = -1;
  int BestRecNoS = -1;
  bool RangesCrossed = false;

  // ---- Columns ----
  table::TVyxColumn* SourcePrice = nullptr;
  table::TVyxColumn* SourceBuySell = nullptr;
  table::TVyxColumn* SourceActivate = nullptr;
  table::TVyxColumn* SourceMyOrders = nullptr;
  table::TVyxColumn* SourceSecCode = nullptr;
  table::TVyxColumn* SourceSecBoard = nullptr;
  table::TVyxColumn* SourceQuantity = nullptr;
  table::TVyxColumn* SourceValue = nullptr;
  table::TVyxColumn* SourcePreciseQty = nullptr;
  table::TVyxColumn* SourceRunningSum = nullptr;
  table::TVyxColumn* SourceRunningVol = nullptr;
  table::TVyxColumn* SourceRunningVal = nullptr;
  table::TVyxColumn* SourceSwapYield = nullptr;
  table::TVyxColumn* SecsSecBoard = nullptr;
  table::TVyxColumn* SecsSecCode = nullptr;
  std::vector<table::TVyxColumn*> SourceC, QuotesC, SourceB, QuotesB, SourceS, QuotesS;
  table::TVyxColumn* RecNoC = nullptr;
  table::TVyxColumn* RecNoB = nullptr;
  table::TVyxColumn* RecNoS = nullptr;
  table::TVyxColumn* QuotesPrice = nullptr;
  table::TVyxColumn* QuotesPrice2 = nullptr;
  table::TVyxColumn* SwapYield = nullptr;
  table::TVyxColumn* SwapYield2 = nullptr;

  // The owner's provider, or none (no auction line then).
  TAuctionPriceProvider* fAuctPrcProvider = nullptr;

protected:
  // ---- What the owner supplies ----
  // The view whose rows are the quotes; nullptr while there is none.
  virtual table::TVyxView* QuoteSourceView() = 0;
  // The table of the context, whose columns are the source columns.
  virtual table::TVyxTable* QuoteSourceTable() = 0;
  // The context's parameters ("$PRICE", "$BUYSELL", "$BestB", "$BestS"); may be nullptr.
  virtual table::TVyxParams* QuoteParams() = 0;
  // The context's hidden fields; may be nullptr.
  virtual const QStringList* QuoteHiddenFields() { return nullptr; }
  // SECURITIES of the main store; may be nullptr.
  virtual table::TVyxTable* QuoteSecurities() = 0;
  // The market types of the build; a shared SECCODE is added for futures
  // and commodity builds.
  virtual table::TVyxMarketTypes QuoteMarketTypes();
  // After a rebuild when BestInView is set: keep row BestIndex in view.
  virtual void KeepBestInView() {}

private:
  struct TPair {
    std::vector<table::TVyxColumn*>* Sources;
    std::vector<table::TVyxColumn*>* Targets;
  };
  bool SkipSourceColumn(table::TVyxColumn* Column) const;
  void AddQuotesColumn(table::TVyxColumn* Source, const QString& Name, const QString& Caption, TPair Pair);
  table::TVyxColumn* AddHiddenInteger(const QString& Name);
  // Lot size known and positive: the lot conversions apply.
  bool HasLotSize() const;
  // The quotient in lots; false when the lot size is not known.
  bool InLots(const table::TFixed& Value, int64_t& Lots) const;
  void CollectLines();
  void PadToDepth(int CountB, int CountS);
  void ApplyAuctionVolumes();
  void AccumulateRunningSums();
  void LayoutClassic(int& AuctionRowB, int& AuctionRowS);
  void LayoutAlternative(int& AuctionRowB, int& AuctionRowS);
  void LayoutSimple(int& AuctionRowB, int& AuctionRowS);
  void FillAuctionRow(int Row, char16_t Side);

  // Row making: a new row from a source row, or an existing row put into editing.
  table::TVyxRecord* NewQuoteRow(table::TVyxRecord* Source);
  void CopyLineCells(const std::vector<table::TVyxColumn*>& Sources, const std::vector<table::TVyxColumn*>& Targets,
                     const TQuoteIndex& Line, table::TVyxRecord* Row);
  void PutAuctionPrice(double Price, table::TVyxRecord* Row, const QString& ColumnName);
  table::TVyxRecord* SourceRow(const TQuoteIndex& Line);

  table::VyxPtr<table::TVyxTable> fQuotes;
  table::TVyxColumn* fSecsLotSize = nullptr;
  TQuoteIndexArray fLines;
  // The source view's records as the rebuild found them, indexed by RecNo.
  std::vector<table::TVyxRecord*> fSourceRows;
};

}  // namespace windows
