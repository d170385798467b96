/*
 * Turns the rows of an order book's source view into the display table Quotes and maps its cells
 * back to those rows. BuildQuotesTable comes first: it creates the columns and records which
 * source column feeds which target; without it a rebuild does nothing. RebuildQuoteLines then
 * collects the lines, sorts them, adds the auction volumes, turns quantities into running sums and
 * lets the layout of the current mode fill the rows, each step relying on the one before. Hidden
 * columns keep the source positions that LineOfCell reads back.
 */
#include "windows/quote_lines.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "connection/library/library_consts.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "windows/auction_price.h"

namespace windows {

namespace {

// An absolute tolerance, not one relative to the size of the prices.
constexpr double kQuotePriceTolerance = 1e-12;
// Prices of the blank filler lines. The highest one is also the layouts' starting "last price",
// which is why they test r < 0 as well.
constexpr double kQuoteLowest = -DBL_MAX;
constexpr double kQuoteHighest = DBL_MAX;

QString QuoteLatin(const char* Text) { return QString::fromLatin1(Text); }

// Position of a line's kind in "B*S": buy before auction before sell.
int QuoteKindRank(char16_t Kind) {
  switch (Kind) {
  case u'B': return 0;
  case u'*': return 1;
  case u'S': return 2;
  default: return -1;
  }
}

int CompareQuoteKinds(const TQuoteIndex& A, const TQuoteIndex& B) {
  const int a = QuoteKindRank(A.Direction), b = QuoteKindRank(B.Direction);
  return (a > b) - (a < b);
}

template <class T>
int QuoteCmp(T A, T B) {
  return (A > B) - (A < B);
}

bool IsAuctionLine(const TQuoteIndex& L) { return L.Direction == u'*'; }
bool HasSourceRow(const TQuoteIndex& L) { return L.RecNo >= 0; }

// A context parameter's value as a number other than zero.
bool QuoteParamNonZero(const rtl::Variant& Value) {
  // Text is trimmed and parsed: " 1 " counts as set, while "0", an empty text or "abc" does not.
  if (Value.IsNull() || Value.IsEmpty()) return false;
  if (Value.IsStr()) {
    bool ok = false;
    const double number = Value.ToString().trimmed().toDouble(&ok);
    return ok && number != 0;
  }
  return Value.ToDouble() != 0;
}

bool IsQuoteTextType(table::TVyxDataType Type) {
  return Type == table::dtChar || Type == table::dtAnsiString || Type == table::dtWideString ||
         Type == table::dtMemoString;
}

int QuoteColumnIndex(const std::vector<table::TVyxColumn*>& List, table::TVyxColumn* Column) {
  for (size_t i = 0; i < List.size(); ++i)
    if (List[i] == Column) return int(i);
  return -1;
}

// The Quotes column made from Source in a pair, or nullptr.
table::TVyxColumn* QuoteTargetOf(const std::vector<table::TVyxColumn*>& Sources,
                            const std::vector<table::TVyxColumn*>& Targets, table::TVyxColumn* Source) {
  if (!Source) return nullptr;
  const int i = QuoteColumnIndex(Sources, Source);
  return i < 0 ? nullptr : Targets[size_t(i)];
}

// Adds Value to a fixed-point cell; a null cell counts as zero at Value's scale.
void AddFixedToCell(table::TVyxRecord* Row, table::TVyxColumn* Column, const table::TFixed& Value) {
  const table::TFixed current =
      Row->GetIsNullC(Column) ? table::TFixed(0, Value.Scale) : table::AsFixed(Row, Column);
  Row->SetDataC(Column, rtl::Variant(current + Value));
}

void HighlightQuoteRow(table::TVyxRecord* Row) {
  table::TVyxRecordFlags flags = Row->RowFlags();
  flags.Include(table::rfHighlight);
  Row->SetRowFlags(flags);
}

// A row of Quotes being filled: row Index when the table has it, put into
// editing, else a new row from Make. A new row goes into the table, an edited
// one is posted, when the line is done.
class TRowFill {
public:
  template <class Make>
  TRowFill(table::TVyxTable* Quotes, int Index, Make MakeRow) : fQuotes(Quotes) {
    // An index equal to the row count means "append", so a layout can pass the next row number
    // without checking whether that row exists yet.
    if (Index >= 0 && Index < Quotes->Records()->Count()) {
      fRow = Quotes->Records()->GetRecord(Index);
      fRow->Edit();
    } else {
      fNew.reset(MakeRow());
      fRow = fNew.get();
    }
  }
  bool IsNew() const { return fNew != nullptr; }
  table::TVyxRecord* Row() const { return fRow; }
  // Has to be called once for each fill: until then a new row belongs to this object and would be
  // destroyed with it, and an edited row stays in editing.
  void Finish() {
    if (fNew)
      fQuotes->Records()->Add(std::move(fNew));
    else
      fRow->Post();
  }

private:
  table::TVyxTable* fQuotes;
  table::TVyxRecord* fRow = nullptr;
  table::VyxPtr<table::TVyxRecord> fNew;
};

}  // namespace

int ComparePrices(double A, double B) {
  if (std::fabs(A - B) <= kQuotePriceTolerance) return 0;
  return A < B ? -1 : 1;
}

// Sorts so that buy lines run from worst to best and sell lines from best to worst, for example
// buys 98, 99, then sells 101, 102. When the best buy is the smallest price and the best sell the
// largest, source lines run by falling price instead. A result below zero puts A first.
int TQuoteLineOrder::Compare(const TQuoteIndex& A, const TQuoteIndex& B) const {
  // Price and kind.
  int result = 0;
  if (IsAuctionLine(A) || IsAuctionLine(B)) {
    // Against a blank line the price is ignored and the kind decides, so an auction line lands
    // after blank buys and before blank sells.
    const TQuoteIndex& other = IsAuctionLine(A) ? B : A;
    if (HasSourceRow(other)) result = ComparePrices(A.Price, B.Price);
    if (result == 0) result = CompareQuoteKinds(A, B);
  } else if (HasSourceRow(A) && HasSourceRow(B)) {
    result = ComparePrices(A.Price, B.Price);
    if (BestBuySmallest && BestSellLargest) result = -result;
    if (result == 0) result = CompareQuoteKinds(A, B);
  } else if (HasSourceRow(A) != HasSourceRow(B)) {
    result = CompareQuoteKinds(A, B);
    // Of one kind, the blank buy lines stand before the buy lines, the blank
    // sell lines after the sell lines.
    if (result == 0) result = (A.Direction == u'B') == HasSourceRow(A) ? 1 : -1;
  } else {
    result = CompareQuoteKinds(A, B);
  }
  if (result != 0) return result;
  // Buy lines are read from the end of the list, so their tie-breakers are turned round. Of two
  // buys at 100 with source positions 3 and 5, position 5 is stored first, and the backward walk
  // meets 3 before 5.
  const int sign = A.Direction == u'B' ? -1 : 1;
  // Activation: lines without a time first, then by time.
  const bool aTimed = A.Activation > 0, bTimed = B.Activation > 0;
  if (aTimed != bTimed)
    result = aTimed ? 1 : -1;
  else if (aTimed)
    result = QuoteCmp(A.Activation, B.Activation);
  if (result != 0) return sign * result;
  for (int k = 0; k < EncoderCount; ++k)
    if ((result = QuoteCmp(A.Reserved[k], B.Reserved[k])) != 0) return sign * result;
  // Source position: lines with a source row first, by their index.
  if (HasSourceRow(A) && HasSourceRow(B))
    result = QuoteCmp(A.RecNo, B.RecNo);
  else if (HasSourceRow(A) != HasSourceRow(B))
    result = HasSourceRow(A) ? -1 : 1;
  return sign * result;
}

void SortQuoteLines(TQuoteIndexArray& Lines, const TQuoteLineOrder& Order) {
  if (Lines.size() < 2) return;
  // The pivot's index is followed through the exchanges, and every scan is
  // bounded, so a comparison that is not a strict order (an auction line
  // against lines ordered by falling price) never leaves the range.
  struct Sorter {
    TQuoteIndexArray& A;
    const TQuoteLineOrder& O;
    // Recurses into the left part and loops on the right one. The exchanges do not keep equal
    // lines in their original order, so the order within a price rests wholly on the tie-breakers
    // of Compare.
    void Run(int L, int R) {
      int i = L;
      do {
        i = L;
        int j = R, p = L + (R - L) / 2;
        do {
          while (i < R && O.Compare(A[size_t(i)], A[size_t(p)]) < 0) ++i;
          while (j > L && O.Compare(A[size_t(j)], A[size_t(p)]) > 0) --j;
          if (i <= j) {
            if (i != j) std::swap(A[size_t(i)], A[size_t(j)]);
            if (p == i)
              p = j;
            else if (p == j)
              p = i;
            ++i;
            --j;
          }
        } while (i <= j);
        if (L < j) Run(L, j);
        L = i;
      } while (i < R);
    }
  };
  Sorter{Lines, Order}.Run(0, int(Lines.size()) - 1);
}

// ---- TQuoteLines ------------------------------------------------------------------------

TQuoteLines::TQuoteLines() = default;

TQuoteLines::~TQuoteLines() = default;

table::TVyxMarketTypes TQuoteLines::QuoteMarketTypes() { return connection::GetSupportedMarketTypes(); }

// The column lists and pointers refer into the table, so they go together with it. Clearing
// QuotesReady makes the next EnsureQuoteLines rebuild.
void TQuoteLines::DropQuotesTable() {
  fQuotes.reset();
  for (auto* list : {&SourceC, &QuotesC, &SourceB, &QuotesB, &SourceS, &QuotesS}) list->clear();
  RecNoC = RecNoB = RecNoS = QuotesPrice = QuotesPrice2 = SwapYield = SwapYield2 = nullptr;
  fSourceRows.clear();
  QuotesReady = false;
}

// Needs fQuotes to exist, since a column whose name is already there is skipped. That is how a
// column added ahead of the loops, such as the Classic price, is kept from being added a second
// time.
bool TQuoteLines::SkipSourceColumn(table::TVyxColumn* Column) const {
  if (!Column->Visible() || fQuotes->Columns()->Find(Column->Name())) return true;
  if (const QStringList* hidden = const_cast<TQuoteLines*>(this)->QuoteHiddenFields())
    if (hidden->contains(Column->Name(), Qt::CaseInsensitive)) return true;
  // In the two-sided modes the column's side already tells buy from sell, so the side column and
  // its reference text are left out.
  if (ModeIndex != kModeSimple &&
      (Column == SourceBuySell || (Column->IsReference() && Column->SourceField() == SourceBuySell)))
    return true;
  return false;
}

// Creates a Quotes column that looks like Source and appends both to the given pair. The two lists
// must stay parallel: position k of one belongs to position k of the other in CopyLineCells and
// QuoteTargetOf.
void TQuoteLines::AddQuotesColumn(table::TVyxColumn* Source, const QString& Name, const QString& Caption,
                                  TPair Pair) {
  table::TVyxColumn* column = fQuotes->Columns()->Add(Name, Source->DataType());
  column->SetLength(Source->Length());
  if (!IsQuoteTextType(Source->DataType())) column->SetPrecision(Source->Precision());
  column->SetDisplayLabel(Caption);
  // Quotes stores values that the rebuild writes into it, so the flags for automatic, calculated
  // or unstored cells must not be carried over.
  table::TVyxAttributes attributes = Source->Attributes();
  for (auto a : {table::caAutoInc, table::caCalculated, table::caDelayedCalc, table::caDontStore})
    attributes.Exclude(a);
  column->SetAttributes(attributes);
  column->SetDescription(Source->Description());
  column->SetFormatter(Source->Formatter());
  column->SetRenderer(Source->Renderer());
  column->SetVisibility(Source->Visibility());
  column->SetDecimals(Source->Decimals());
  Pair.Targets->push_back(column);
  Pair.Sources->push_back(Source);
  // Order of creation decides the meaning: Classic makes one shared price column, so QuotesPrice2
  // stays null; Alternative makes the buy price first and the sell price second.
  if (Source == SourcePrice) {
    if (!QuotesPrice)
      QuotesPrice = column;
    else if (!QuotesPrice2)
      QuotesPrice2 = column;
  }
  if (SourceSwapYield && Source == SourceSwapYield) {
    if (!SwapYield)
      SwapYield = column;
    else if (!SwapYield2)
      SwapYield2 = column;
  }
}

table::TVyxColumn* TQuoteLines::AddHiddenInteger(const QString& Name) {
  table::TVyxColumn* column = fQuotes->Columns()->Add(Name, table::dtInteger);
  column->SetVisibility(table::viNothing);
  return column;
}

// Reads the column names and best-price directions from the parameters, looks up the source
// columns and creates the Quotes columns for the current mode. It leaves the table without rows;
// RebuildQuoteLines fills it.
void TQuoteLines::BuildQuotesTable() {
  DropQuotesTable();
  table::VyxPtr<table::TVyxTable> quotes(new table::TVyxTable(QuoteLatin("Quotes")));
  table::TVyxParams* params = QuoteParams();
  // A missing parameter and an empty one both give the default.
  const auto paramText = [params](const char* Name, const char* Default) {
    table::TVyxParam* p = params ? params->Find(QuoteLatin(Name)) : nullptr;
    const QString text = p ? p->Value().ToString() : QString();
    return text.isEmpty() ? QuoteLatin(Default) : text;
  };
  const auto paramFlag = [params](const char* Name) {
    table::TVyxParam* p = params ? params->Find(QuoteLatin(Name)) : nullptr;
    return p && QuoteParamNonZero(p->Value());
  };
  PriceName = paramText("$PRICE", "PRICE");
  BuySellName = paramText("$BUYSELL", "BUYSELL");
  BestBuySmallest = paramFlag("$BestB");
  BestSellLargest = paramFlag("$BestS");

  table::TVyxTable* source = QuoteSourceTable();
  VYX_ASSERT(source != nullptr, "The order book has no source table");
  table::TVyxTableColumnList* cols = source->Columns();
  // Price and side are fetched with GetName because the book cannot work without them. The columns
  // below use Find and may be null, so code that reads them has to check.
  SourcePrice = cols->GetName(PriceName);
  SourceBuySell = cols->GetName(BuySellName);
  SourceActivate = cols->Find(QuoteLatin("ActivationTime"));
  SourceMyOrders = cols->Find(QuoteLatin("MyOrders"));
  SourceSecCode = cols->Find(QuoteLatin("SECCODE"));
  SourceSecBoard = cols->Find(QuoteLatin("SECBOARD"));
  SourceQuantity = cols->Find(QuoteLatin("QUANTITY"));
  SourceValue = cols->Find(QuoteLatin("REPOVALUE"));
  SourcePreciseQty = cols->Find(QuoteLatin("PRECISEQTY"));
  SourceRunningSum = cols->Find(QuoteLatin("CUMULATIVESUM"));
  SourceRunningVol = cols->Find(QuoteLatin("SUMAMOUNT"));
  SourceRunningVal = cols->Find(QuoteLatin("CUMULATIVEVAL"));
  SourceSwapYield = cols->Find(QuoteLatin("SWAPYIELD"));
  table::TVyxTable* secs = QuoteSecurities();
  SecsSecBoard = secs ? secs->Columns()->Find(QuoteLatin("SECBOARD")) : nullptr;
  SecsSecCode = secs ? secs->Columns()->Find(QuoteLatin("SECCODE")) : nullptr;
  fSecsLotSize = secs ? secs->Columns()->Find(QuoteLatin("LOTSIZE")) : nullptr;
  if (fAuctPrcProvider) fAuctPrcProvider->SetSecRow(fSecurity, false);
  // The quantity in securities is calculated as lots times lot size only when these five columns
  // exist; otherwise the source's own value is copied.
  CalculatePreciseQty = SourceSecBoard && SourceSecCode && SourceQuantity && SourcePreciseQty && fSecsLotSize;

  // Assigned before the columns are added because SkipSourceColumn and AddQuotesColumn work on
  // fQuotes. From here the guard removes a half-built table if adding a column raises.
  fQuotes = std::move(quotes);
  rtl::ScopeGuard dropOnError([this] { DropQuotesTable(); });
  const TPair shared{&SourceC, &QuotesC}, buys{&SourceB, &QuotesB}, sells{&SourceS, &QuotesS};
  // QUANTITY becomes "QUANTITYB" or "QUANTITYS"; a reference column over SECCODE becomes
  // "SECCODEB.TEXT". LayoutAlternative builds the name of its auction price cell by the same rule,
  // price name plus side letter, so the two must change together.
  const auto sideName = [](table::TVyxColumn* Column, const char* Letter) {
    if (Column->IsReference() && Column->SourceField())
      return Column->SourceField()->Name() + QuoteLatin(Letter) + QuoteLatin(".TEXT");
    return Column->Name() + QuoteLatin(Letter);
  };
  if (ModeIndex == kModeSimple) {
    AddQuotesColumn(SourceBuySell, SourceBuySell->Name(), SourceBuySell->DisplayLabel(), shared);
    for (int i = 0; i < cols->Count(); ++i) {
      table::TVyxColumn* column = cols->GetItem(i);
      if (!SkipSourceColumn(column)) AddQuotesColumn(column, column->Name(), column->DisplayLabel(), shared);
    }
    RecNoC = AddHiddenInteger(QuoteLatin("RecNo"));
  } else {
    if (ModeIndex == kModeClassic)
      AddQuotesColumn(SourcePrice, SourcePrice->Name(), SourcePrice->DisplayLabel(), shared);
    for (int i = 0; i < cols->Count(); ++i) {
      table::TVyxColumn* column = cols->GetItem(i);
      if (!SkipSourceColumn(column))
        AddQuotesColumn(column, sideName(column, "B"), rtl::Format(BuyShortFormat, column->DisplayLabel()), buys);
    }
    // Walks backwards so that the sell columns mirror the buy columns: PRICE, QUANTITY gives
    // PRICEB, QUANTITYB, QUANTITYS, PRICES in Alternative mode.
    for (int i = cols->Count() - 1; i >= 0; --i) {
      table::TVyxColumn* column = cols->GetItem(i);
      if (!SkipSourceColumn(column))
        AddQuotesColumn(column, sideName(column, "S"), rtl::Format(SellShortFormat, column->DisplayLabel()), sells);
    }
    RecNoB = AddHiddenInteger(QuoteLatin("RecNoB"));
    RecNoS = AddHiddenInteger(QuoteLatin("RecNoS"));
  }
  // A Simple book has copied SECCODE already; a second column of the name
  // would be refused.
  const table::TVyxMarketTypes markets = QuoteMarketTypes();
  if ((markets.Contains(table::mktFO) || markets.Contains(table::mktCommodity)) && SourceSecCode &&
      !fQuotes->Columns()->Find(SourceSecCode->Name()))
    AddQuotesColumn(SourceSecCode, SourceSecCode->Name(), SourceSecCode->DisplayLabel(), shared);
  dropOnError.Cancel();
}

void TQuoteLines::EnsureQuoteLines(bool Force) {
  if (Force || !QuotesReady) RebuildQuoteLines();
}

bool TQuoteLines::HasLotSize() const { return fSecurity && fLotSize.Value > 0; }

// With a lot size of 10, 250 securities give 25 lots. Without a usable lot size it returns false
// and sets Lots to 0, which ApplyAuctionVolumes relies on when it starts its totals.
bool TQuoteLines::InLots(const table::TFixed& Value, int64_t& Lots) const {
  Lots = 0;
  if (!HasLotSize()) return false;
  Lots = table::FixedDivideToInteger(Value, fLotSize);
  return true;
}

// Reads the row list saved by the last CollectLines, not the live view. Auction and blank lines
// have a negative RecNo and give nullptr.
table::TVyxRecord* TQuoteLines::SourceRow(const TQuoteIndex& Line) {
  return Line.RecNo >= 0 && size_t(Line.RecNo) < fSourceRows.size() ? fSourceRows[size_t(Line.RecNo)] : nullptr;
}

void TQuoteLines::CollectLines() {
  fLines.clear();
  fSourceRows.clear();
  table::TVyxView* view = QuoteSourceView();
  // A view that is not up to date is treated as empty, so the book shows no source lines instead
  // of stale ones.
  const int rowCount = view && view->Actual() ? view->Records()->Count() : 0;
  // Room for the source rows and the auction lines; the blank lines of a
  // stable depth enlarge it once more.
  fLines.reserve(size_t(rowCount + AuctCount));
  fSourceRows.reserve(size_t(rowCount));
  int countB = 0, countS = 0;
  table::TVyxViewRecords* records = rowCount ? view->Records() : nullptr;
  for (int i = 0; i < rowCount; ++i) {
    table::TVyxRecord* row = records->GetItem(i);
    // Saved before the price check, so that rows without a price take a place too and RecNo stays
    // equal to both the view position and the index in fSourceRows.
    fSourceRows.push_back(row);
    if (row->GetIsNullC(SourcePrice)) continue;
    TQuoteIndex line;
    line.RecNo = i;
    line.Direction = table::AsChar(row, SourceBuySell);
    line.Price = table::AsDouble(row, SourcePrice);
    if (line.Direction == u'B')
      ++countB;
    else if (line.Direction == u'S')
      ++countS;
    // Only lines without an activation time bring in their quantity and value. A line with a time
    // is still shown and counted, but its own quantity is not added to the running sums.
    if (!SourceActivate || row->GetIsNullC(SourceActivate)) {
      if (line.Direction == u'B' || line.Direction == u'S') {
        if (SourceQuantity && !row->GetIsNullC(SourceQuantity)) line.RunningSum = table::AsInt64(row, SourceQuantity);
        if (SourceValue && !row->GetIsNullC(SourceValue)) {
          line.RunningVal = table::AsDouble(row, SourceValue);
          line.HasValue = true;
        }
      }
    } else {
      line.Activation = row->GetDataC(SourceActivate).ToDouble();
    }
    // Extra sort keys, compared by TQuoteLineOrder after price, kind and activation time.
    for (int k = 0; k < EncoderCount; ++k)
      if (SortEncoders[k]) line.Reserved[k] = SortEncoders[k](row);
    fLines.push_back(line);
  }
  for (int i = 0; i < AuctCount; ++i) {
    TQuoteIndex line;
    line.Direction = u'*';
    line.Price = AuctPrice;
    fLines.push_back(line);
  }
  PadToDepth(countB, countS);
}

// Fills each side up to the depth with blank lines so that the book keeps its height. With depth
// 10, 7 buys and 12 sells, it adds 3 blank buys and no sells; a longer side is not cut. A negative
// depth counts as 10.
void TQuoteLines::PadToDepth(int CountB, int CountS) {
  if (ModeIndex == kModeAlternative || !KeepDepth || !ShowsQuotes()) return;
  int depth = Depth();
  if (depth < 0) depth = 10;
  const int more = std::max(0, depth - CountB) + std::max(0, depth - CountS);
  if (more == 0) return;
  fLines.reserve(fLines.size() + size_t(more));
  // The extreme prices lie beyond any auction price, so the walks of ApplyAuctionVolumes stop at a
  // blank line at the latest.
  TQuoteIndex blank;
  blank.Direction = u'B';
  blank.Price = kQuoteLowest;
  for (int i = CountB; i < depth; ++i) fLines.push_back(blank);
  blank.Direction = u'S';
  blank.Price = kQuoteHighest;
  for (int i = CountS; i < depth; ++i) fLines.push_back(blank);
}

// Runs after sorting, because it walks from the best price outward, and before
// AccumulateRunningSums, while RunningSum still holds each line's own quantity. With auction price
// 100, 50 market lots to buy and buys of 10 at 101, 20 at 100 and 5 at 99, the auction total is 50
// + 10 + 20 = 80, and the line at 99 goes from 5 to 55.
void TQuoteLines::ApplyAuctionVolumes() {
  if (AuctCount <= 0) return;
  // The market orders count in the first line beyond the auction price; the
  // totals are what trades at or better than it. Without a lot size the
  // market volumes cannot be told in lots and are left out.
  int64_t volume = 0;
  const bool knownB = InLots(AuctMktVolBuy, volume);
  AuctMktRunningQtyBuy = volume;
  for (size_t i = fLines.size(); i-- > 0;) {
    TQuoteIndex& line = fLines[i];
    if (line.Direction != u'B') continue;
    if (ComparePrices(line.Price, AuctPrice) < 0) {
      if (knownB) line.RunningSum += volume;
      break;
    }
    AuctMktRunningQtyBuy += line.RunningSum;
  }
  const bool knownS = InLots(AuctMktVolSell, volume);
  AuctMktRunningQtySell = volume;
  for (TQuoteIndex& line : fLines) {
    if (line.Direction != u'S') continue;
    if (ComparePrices(line.Price, AuctPrice) > 0) {
      if (knownS) line.RunningSum += volume;
      break;
    }
    AuctMktRunningQtySell += line.RunningSum;
  }
}

// Replaces each line's own quantity and value with the total from the best price out to that line:
// sells of 5, 3 and 4 become 5, 8 and 12. Running it twice over the same lines would add the sums
// up again.
void TQuoteLines::AccumulateRunningSums() {
  TotalCountB = TotalCountS = 0;
  BestRecNoB = BestRecNoS = -1;
  struct Side {
    bool Seen = false;
    double Low = 0, High = 0;
    int64_t Quantity = 0;
    double Value = 0;
  };
  // A new best line: the lowest price when the side's best is its smallest, else the highest.
  const auto follow = [](Side& S, TQuoteIndex& Line, bool BestIsLargest, int& BestRecNo, int& Count) {
    // Blank lines skip the price tracking but are counted below, so the total counts include them.
    if (HasSourceRow(Line)) {
      if (!S.Seen) {
        S.Seen = true;
        S.Low = S.High = Line.Price;
        BestRecNo = Line.RecNo;
      } else {
        // Strict comparisons keep the first line met at the best price, which the sort made the
        // first in its queue. Both ends of the range are tracked, since RangesCrossed needs them
        // whichever end is best.
        if (ComparePrices(Line.Price, S.Low) < 0) {
          S.Low = Line.Price;
          if (!BestIsLargest) BestRecNo = Line.RecNo;
        }
        if (ComparePrices(Line.Price, S.High) > 0) {
          S.High = Line.Price;
          if (BestIsLargest) BestRecNo = Line.RecNo;
        }
      }
    }
    ++Count;
    S.Quantity += Line.RunningSum;
    S.Value += Line.RunningVal;
    Line.RunningSum = S.Quantity;
    Line.RunningVal = S.Value;
  };
  Side sell, buy;
  for (TQuoteIndex& line : fLines)
    if (line.Direction == u'S') follow(sell, line, BestSellLargest, BestRecNoS, TotalCountS);
  // Backward, because the best buy stands last among the buy lines.
  for (size_t i = fLines.size(); i-- > 0;)
    if (fLines[i].Direction == u'B') follow(buy, fLines[i], !BestBuySmallest, BestRecNoB, TotalCountB);

  // The previous best prices have to be saved before they are overwritten, for the change signs
  // below.
  const bool hadB = HasPriceB, hadS = HasPriceS;
  const double previousB = BestPriceB, previousS = BestPriceS;
  HasPriceB = TotalCountB > 0;
  HasPriceS = TotalCountS > 0;
  BestPriceB = buy.Seen ? (BestBuySmallest ? buy.Low : buy.High) : 0;
  BestPriceS = sell.Seen ? (BestSellLargest ? sell.High : sell.Low) : 0;
  // Touching ranges count as crossed: buys 98 to 100 with sells 100 to 103 do, with sells 101 to
  // 103 they do not.
  RangesCrossed = buy.Seen && sell.Seen && buy.Low <= sell.High && sell.Low <= buy.High;
  // 1 for a higher best price than at the last rebuild, -1 for a lower one, 0 for no change or
  // when the side had no lines before or has none now.
  BestChangeB = hadB && HasPriceB ? ComparePrices(BestPriceB, previousB) : 0;
  BestChangeS = hadS && HasPriceS ? ComparePrices(BestPriceS, previousS) : 0;
}

// The row's decimals come from the source row, or from the security for auction and blank lines;
// PutAuctionPrice reads them to scale the price.
table::TVyxRecord* TQuoteLines::NewQuoteRow(table::TVyxRecord* Source) {
  table::TVyxRecord* row = fQuotes->NewRow(true);
  if (Source)
    row->SetDecimals(Source->Decimals());
  else if (fSecurity)
    row->SetDecimals(fSecurity->Decimals());
  return row;
}

// Writes one line's cells into Row. Running columns take the totals computed for the line, not the
// source cell; other columns are copied as they are. Auction and blank lines have no source row
// and write nothing.
void TQuoteLines::CopyLineCells(const std::vector<table::TVyxColumn*>& Sources,
                                const std::vector<table::TVyxColumn*>& Targets, const TQuoteIndex& Line,
                                table::TVyxRecord* Row) {
  table::TVyxRecord* source = SourceRow(Line);
  if (!source) return;
  for (size_t k = 0; k < Sources.size(); ++k) {
    table::TVyxColumn* s = Sources[k];
    table::TVyxColumn* t = Targets[k];
    if (s == SourcePreciseQty && CalculatePreciseQty && !source->GetIsNullC(SourceQuantity)) {
      // Without a lot size the cell is left unset, as for the running volume below. With a lot
      // size of 10, 12 lots give 120.
      if (HasLotSize())
        Row->SetDataC(t, rtl::Variant(table::AsFixed(source, SourceQuantity) * fLotSize));
    } else if (s == SourceRunningSum) {
      Row->SetDataC(t, rtl::Variant(Line.RunningSum));
    } else if (s == SourceRunningVol) {
      if (HasLotSize()) Row->SetDataC(t, rtl::Variant(table::TFixed(Line.RunningSum) * fLotSize));
    } else if (s == SourceRunningVal) {
      // Set only when the line had a value of its own, even if the total so far is not zero.
      if (Line.HasValue) Row->SetDataC(t, rtl::Variant(Line.RunningVal));
    } else {
      Row->CopyValueC(t, source, s);
    }
  }
}

void TQuoteLines::PutAuctionPrice(double Price, table::TVyxRecord* Row, const QString& ColumnName) {
  table::TVyxColumn* column = fQuotes->Columns()->Find(ColumnName);
  if (!column) return;
  // A row without decimals (no security bound) keeps the price as it came.
  if (SourcePrice->Attributes().Contains(table::caRowDecimals) || Row->Decimals() < 0)
    Row->SetDataC(column, rtl::Variant(Price));
  else
    Row->SetDataC(column, rtl::Variant(table::DoubleToFixedScale(int16_t(Row->Decimals()), Price)));
}

// Gives each price level shared rows, with buys on one side and sells on the other. r is the row
// of the latest line, g the next row of the level that the opposite side may fill. Two buys and
// two sells at 100 take rows 0 and 1: the first sell goes back to row g = 0 and moves g to 1, the
// second then steps to row 1.
void TQuoteLines::LayoutClassic(int& AuctionRowB, int& AuctionRowS) {
  BestIndex = -1;
  table::TVyxTableRecordList* rows = fQuotes->Records();
  int r = -1, g = 0;
  double lastPrice = kQuoteHighest;
  char16_t groupKind = 0;
  char16_t sideMark = Reverse ? u'S' : u'B';
  const int n = int(fLines.size());
  for (int step = 0; step < n; ++step) {
    // Reversing only the reading order puts the sells on top; the sorted list itself stays as it
    // is for the other steps.
    const TQuoteIndex& line = fLines[size_t(Reverse ? n - 1 - step : step)];
    if (IsAuctionLine(line)) {
      int index;
      if (r < 0 || ComparePrices(line.Price, lastPrice) != 0) {
        r = g = rows->Count();
        lastPrice = line.Price;
        groupKind = u'*';
        index = -1;
      } else {
        // An order already opened a row at the auction price, so the auction line marks that row
        // instead of adding another.
        r = g;
        index = g;
      }
      TRowFill fill(fQuotes.get(), index, [this] { return NewQuoteRow(nullptr); });
      if (fill.IsNew()) PutAuctionPrice(line.Price, fill.Row(), PriceName);
      HighlightQuoteRow(fill.Row());
      if (AuctCount > 0) AuctionRowB = AuctionRowS = r;
      fill.Finish();
      continue;
    }
    const int rowsBefore = rows->Count();
    // Blank lines sort to the outer ends of the book, so a row of their own cannot split a price
    // level, and r, g and lastPrice stay untouched.
    if (!HasSourceRow(line)) {
      TRowFill fill(fQuotes.get(), -1, [this] { return NewQuoteRow(nullptr); });
      fill.Finish();
    } else {
      if (r < 0 || ComparePrices(line.Price, lastPrice) != 0) {
        r = g = rows->Count();
        lastPrice = line.Price;
        groupKind = line.Direction;
      } else if (line.Direction == groupKind) {
        r = r + 1;
      } else {
        r = g;
        g = g + 1;
      }
      table::TVyxRecord* source = SourceRow(line);
      TRowFill fill(fQuotes.get(), r, [&] { return NewQuoteRow(source); });
      if (fill.IsNew() && AuctCount > 0 && ComparePrices(line.Price, AuctPrice) == 0) HighlightQuoteRow(fill.Row());
      CopyLineCells(SourceC, QuotesC, line, fill.Row());
      if (line.Direction == u'B') {
        CopyLineCells(SourceB, QuotesB, line, fill.Row());
        fill.Row()->SetDataC(RecNoB, rtl::Variant(line.RecNo));
        // Overwritten by each line of the top side, so it ends at the row of the last one laid
        // out, next to the other side.
        if (!Reverse) BestIndex = r;
      } else {
        CopyLineCells(SourceS, QuotesS, line, fill.Row());
        fill.Row()->SetDataC(RecNoS, rtl::Variant(line.RecNo));
        if (Reverse) BestIndex = r;
      }
      fill.Finish();
    }
    // Holds the row count from before the line that changed the side: after 3 buy rows the first
    // sell sets it to 3. In a crossed book the last change wins.
    if (line.Direction != sideMark) {
      sideMark = line.Direction;
      BuySellSeparator = rowsBefore;
    }
  }
}

void TQuoteLines::LayoutAlternative(int& AuctionRowB, int& AuctionRowS) {
  // Sell orders on top do not apply to side-by-side books.
  Reverse = false;
  // Both sides start with their best price in the top row.
  BestIndex = 0;
  table::TVyxTableRecordList* rows = fQuotes->Records();
  // One side's line into row Index (a new row past the table's end); a new
  // row is taken at a kind's change or a price's, else the line shares the
  // row of the side's line before it.
  const auto fillSide = [&](const TQuoteIndex& Line, int Index, char16_t Side, int Row) {
    const bool buy = Side == u'B';
    TRowFill fill(fQuotes.get(), Index, [&] { return NewQuoteRow(SourceRow(Line)); });
    if (IsAuctionLine(Line)) {
      PutAuctionPrice(Line.Price, fill.Row(), PriceName + QChar(Side));
      HighlightQuoteRow(fill.Row());
      if (AuctCount > 0) (buy ? AuctionRowB : AuctionRowS) = Row;
    } else if (HasSourceRow(Line)) {
      CopyLineCells(SourceC, QuotesC, Line, fill.Row());
      CopyLineCells(buy ? SourceB : SourceS, buy ? QuotesB : QuotesS, Line, fill.Row());
      fill.Row()->SetDataC(buy ? RecNoB : RecNoS, rtl::Variant(Line.RecNo));
    }
    fill.Finish();
  };
  // Buy side: from the best (highest) price down, each in a row of its own.
  int r = -1;
  double lastPrice = kQuoteHighest;
  char16_t previousKind = u'B';
  for (size_t i = fLines.size(); i-- > 0;) {
    const TQuoteIndex& line = fLines[i];
    if (line.Direction == u'S') continue;
    int index = r;
    // The row is shared only when an auction line and an order at the same price follow each
    // other; two orders at one price get two rows.
    if (r < 0 || line.Direction == previousKind || ComparePrices(line.Price, lastPrice) != 0) {
      lastPrice = line.Price;
      r = rows->Count();
      index = -1;
    }
    previousKind = line.Direction;
    fillSide(line, index, u'B', r);
  }
  // Sell side: from the best (lowest) price up, beside the buy rows.
  r = -1;
  lastPrice = kQuoteHighest;
  previousKind = u'S';
  // Counts the sell side's own rows from 0. While a buy row with that number exists it is edited,
  // and beyond the last buy row new ones are appended.
  int c = 0;
  for (const TQuoteIndex& line : fLines) {
    if (line.Direction == u'B') continue;
    if (r < 0 || line.Direction == previousKind || ComparePrices(line.Price, lastPrice) != 0) {
      lastPrice = line.Price;
      r = c++;
    }
    previousKind = line.Direction;
    fillSide(line, r, u'S', r);
  }
}

// Puts the lines one below another. The auction price comes in two lines here, one for each side:
// the first takes the side on top, the second the other. An auction line shares a row with an
// order of its side at the same price that stands next to it.
void TQuoteLines::LayoutSimple(int& AuctionRowB, int& AuctionRowS) {
  table::TVyxTableRecordList* rows = fQuotes->Records();
  table::TVyxColumn* sideColumn = QuoteTargetOf(SourceC, QuotesC, SourceBuySell);
  table::TVyxColumn* sideText = fQuotes->Columns()->Find(BuySellName + QuoteLatin(".TEXT"));
  double lastPrice = kQuoteHighest;
  int r = -1;
  char16_t pendingSide = Reverse ? u'S' : u'B';
  char16_t sideMark = pendingSide, previousKind = pendingSide;
  const int n = int(fLines.size());
  for (int step = 0; step < n; ++step) {
    const TQuoteIndex& line = fLines[size_t(Reverse ? n - 1 - step : step)];
    const int rowsBefore = rows->Count();
    char16_t side = line.Direction;
    if (HasSourceRow(line) || IsAuctionLine(line)) {
      if (IsAuctionLine(line)) side = pendingSide;
      int index = r;
      if (r < 0 || previousKind == line.Direction || sideMark != side || ComparePrices(line.Price, lastPrice) != 0) {
        lastPrice = line.Price;
        r = rows->Count();
        index = -1;
      }
      TRowFill fill(fQuotes.get(), index, [&] { return NewQuoteRow(SourceRow(line)); });
      if (IsAuctionLine(line)) {
        PutAuctionPrice(line.Price, fill.Row(), PriceName);
        const QString letter = QString(QChar(pendingSide));
        if (sideColumn) fill.Row()->SetDataC(sideColumn, rtl::Variant(letter));
        // An auction line has no source row to copy the side's text from, so it is looked up from
        // the letter.
        if (sideText) fill.Row()->SetDataC(sideText, SourceBuySell->LookupValue(rtl::Variant(letter)));
        HighlightQuoteRow(fill.Row());
        if (pendingSide == u'B') {
          if (AuctCount > 0) AuctionRowB = r;
          pendingSide = u'S';
          // The first auction line closes its side, so the next line opens a new row.
          if (!Reverse) r = -1;
        } else {
          if (AuctCount > 0) AuctionRowS = r;
          pendingSide = u'B';
          if (Reverse) r = -1;
        }
      } else {
        CopyLineCells(SourceC, QuotesC, line, fill.Row());
        fill.Row()->SetDataC(RecNoC, rtl::Variant(line.RecNo));
      }
      fill.Finish();
    } else {
      TRowFill fill(fQuotes.get(), -1, [this] { return NewQuoteRow(nullptr); });
      fill.Finish();
    }
    if (sideMark != side) {
      sideMark = side;
      // An auction line may set the separator only while it is still 0; a change of side at an
      // order line moves it.
      if (!(BuySellSeparator != 0 && IsAuctionLine(line))) BuySellSeparator = rowsBefore;
    }
    previousKind = line.Direction;
  }
  // Counts one row per line of the top side, plus its auction row: 4 buys without an auction price
  // give 3, with one they give 4. An empty side gives -1, which RebuildQuoteLines raises to 0.
  BestIndex = (Reverse ? TotalCountS : TotalCountB) - 1 + (AuctCount > 0 ? 1 : 0);
}

// Adds the market orders of one side to its auction row, which must already be in the table.
// Without market volume the cells stay as laid out.
void TQuoteLines::FillAuctionRow(int Row, char16_t Side) {
  table::TVyxRecord* row = fQuotes->Records()->GetRecord(Row);
  const bool buy = Side == u'B';
  const table::TFixed& volume = buy ? AuctMktVolBuy : AuctMktVolSell;
  const int64_t running = buy ? AuctMktRunningQtyBuy : AuctMktRunningQtySell;
  row->Edit();
  if (volume > table::TFixed::Zero()) {
    const bool simple = ModeIndex == kModeSimple;
    const std::vector<table::TVyxColumn*>& sources = simple ? SourceC : buy ? SourceB : SourceS;
    const std::vector<table::TVyxColumn*>& targets = simple ? QuotesC : buy ? QuotesB : QuotesS;
    int64_t lots = 0;
    // Added, not set, because an order may share the row: 20 lots there and 50 market lots show
    // 70. The running sum below is replaced instead, since that total already includes both.
    if (table::TVyxColumn* t = QuoteTargetOf(sources, targets, SourceQuantity); t && InLots(volume, lots))
      AddFixedToCell(row, t, table::TFixed(lots));
    if (table::TVyxColumn* t = QuoteTargetOf(sources, targets, SourceRunningSum))
      row->SetDataC(t, rtl::Variant(running));
    if (table::TVyxColumn* t = QuoteTargetOf(sources, targets, SourceRunningVol); t && HasLotSize())
      row->SetDataC(t, rtl::Variant(table::TFixed(running) * fLotSize));
    // The line's own quantity in securities is unknown without a lot size.
    if (table::TVyxColumn* t = QuoteTargetOf(sources, targets, SourcePreciseQty);
        t && CalculatePreciseQty && HasLotSize())
      AddFixedToCell(row, t, volume);
  }
  row->Post();
}

// Rebuilds the rows from the current source view; does nothing before BuildQuotesTable has made
// the table. The security is bound first because the lot size and decimals are used throughout.
void TQuoteLines::RebuildQuoteLines() {
  if (!fQuotes) return;
  BindSecurity(false);
  // Controls stay frozen while the table is cleared and refilled; the guard unlocks them if a step
  // raises.
  fQuotes->FreezeControls();
  rtl::ScopeGuard unlock([this] { fQuotes->UnlockControls(); });
  fQuotes->Clear();

  AuctCount = 0;
  AuctPrice = 0;
  AuctMktVolBuy = AuctMktVolSell = table::TFixed::Zero();
  if (fAuctPrcProvider && fAuctPrcProvider->GetAuctionPrice(AuctPrice, AuctMktVolBuy, AuctMktVolSell))
    AuctCount = ModeIndex == kModeSimple ? 2 : 1;
  AuctMktRunningQtyBuy = AuctMktRunningQtySell = 0;
  CollectLines();
  // The order is fixed: the volumes and sums below walk from the best price, and the layouts
  // expect both the sorted lines and the finished sums.
  SortQuoteLines(fLines, TQuoteLineOrder{BestBuySmallest, BestSellLargest, EncoderCount});
  ApplyAuctionVolumes();
  AccumulateRunningSums();

  BuySellSeparator = 0;
  // -1 means that the layout placed no auction row for that side.
  int auctionRowB = -1, auctionRowS = -1;
  if (ModeIndex == kModeClassic)
    LayoutClassic(auctionRowB, auctionRowS);
  else if (ModeIndex == kModeAlternative)
    LayoutAlternative(auctionRowB, auctionRowS);
  else
    LayoutSimple(auctionRowB, auctionRowS);
  if (ModeIndex != kModeAlternative && BestIndex < 0) BestIndex = 0;
  if (auctionRowB >= 0) FillAuctionRow(auctionRowB, u'B');
  if (auctionRowS >= 0) FillAuctionRow(auctionRowS, u'S');

  // Unlocked by hand here, so that KeepBestInView and QuotesRebuilt run with the controls live
  // again. QuotesReady is set before them, so a call of EnsureQuoteLines(false) from there does
  // not start another rebuild.
  unlock.Cancel();
  fQuotes->UnlockControls();
  QuotesReady = true;
  if (BestInView) KeepBestInView();
  QuotesRebuilt(fLines);
}

// ---- Cells --------------------------------------------------------------------------------

char16_t TQuoteLines::ColumnSide(table::TVyxColumn* QuotesColumn) const {
  if (QuoteColumnIndex(QuotesB, QuotesColumn) >= 0) return u'B';
  if (QuoteColumnIndex(QuotesS, QuotesColumn) >= 0) return u'S';
  return 0;
}

// The pair is passed the other way round, so the lookup goes from Quotes column to source column.
// Hidden position columns are in no pair and give nullptr.
table::TVyxColumn* TQuoteLines::SourceColumnOf(table::TVyxColumn* QuotesColumn) const {
  if (!QuotesColumn) return nullptr;
  if (table::TVyxColumn* s = QuoteTargetOf(QuotesC, SourceC, QuotesColumn)) return s;
  if (table::TVyxColumn* s = QuoteTargetOf(QuotesB, SourceB, QuotesColumn)) return s;
  return QuoteTargetOf(QuotesS, SourceS, QuotesColumn);
}

// Reads the source position stored in the row. In Simple mode the column does not matter, in the
// other modes it selects the side. A row holding only one side gives that side's line for the
// shared Classic price.
int TQuoteLines::LineOfCell(table::TVyxRecord* QuotesRow, table::TVyxColumn* QuotesColumn) const {
  if (!QuotesRow || !fQuotes) return -1;
  const auto read = [QuotesRow](table::TVyxColumn* Column) {
    return !Column || QuotesRow->GetIsNullC(Column) ? -1 : table::AsInteger(QuotesRow, Column, -1);
  };
  if (ModeIndex == kModeSimple) return read(RecNoC);
  if (QuoteColumnIndex(QuotesB, QuotesColumn) >= 0) return read(RecNoB);
  if (QuoteColumnIndex(QuotesS, QuotesColumn) >= 0) return read(RecNoS);
  if (ModeIndex == kModeClassic && QuotesColumn && QuotesColumn == QuotesPrice) {
    const int b = read(RecNoB), s = read(RecNoS);
    if (b >= 0 && s >= 0) return -2;
    return b >= 0 ? b : s;
  }
  return -1;
}

// Gives 0 for -1 and for the ambiguous -2, since SourceLineRecord refuses negative positions.
char16_t TQuoteLines::SideOfLine(int RecNo) {
  table::TVyxRecord* row = SourceLineRecord(RecNo);
  return row && SourceBuySell ? table::AsChar(row, SourceBuySell) : char16_t(0);
}

// Looks in the live view, unlike SourceRow, so the position is checked against the current count:
// the view may have shrunk since the rebuild.
table::TVyxRecord* TQuoteLines::SourceLineRecord(int RecNo) {
  table::TVyxView* view = QuoteSourceView();
  if (!view || RecNo < 0 || RecNo >= view->Records()->Count()) return nullptr;
  return view->Records()->GetItem(RecNo);
}

}  // namespace windows
