// The quote lines of an order book, headless: the rows of the three display
// modes for the book's edge cases (one table), the running sums, auction
// volumes and best prices, the columns each mode builds, and a property test
// over random books.
#include "windows/quote_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "quote_book_doubles.h"
#include "table/error.h"
#include "table/record_helpers.h"
#include "table/view_link.h"
#include "vyx_test.h"

namespace windows::quote_testing {
namespace {

// Compares the rows made from small books with short text, and those from random books with a
// plain recalculation. QuotesWorld holds the store, the facade and the book, the book last because
// its constructor takes the other two. Arrange fills the source tables, Start builds the quotes
// table of a mode, RebuildQuoteLines fills it, and RowsOf and RunningSums turn it into values to
// compare. Numbers such as b1 or s3 are positions in the BookLine vector, counted from 0 over both
// sides together.
struct QuotesWorld {
  QuotesWorld() : store("QuotesTest"), book(store, facade) {}
  TBookStore store;
  TFacadeDouble facade;
  TQuoteBookDouble book;
};

// A missing column and a null cell both give ".", without the prefix. Ten significant digits keep
// 100.5 as it is and print 100 without decimals.
QString CellText(table::TVyxRecord* Row, table::TVyxColumn* Column, const char* Prefix = "") {
  if (!Column || Row->GetIsNullC(Column)) return Q(".");
  return Q(Prefix) + QString::number(Row->GetDataC(Column).ToDouble(), 'g', 10);
}

// One line per row: Classic "b<line> <price> s<line>", Alternative
// "b<line> <buy price> | <sell price> s<line>", Simple "<side> <price> <line>";
// "!" marks a highlighted row.
QStringList RowsOf(TQuoteLines& Book) {
  QStringList result;
  table::TVyxTable* quotes = Book.Quotes();
  // Null in Alternative mode, whose price is split into a buy and a sell column; that branch looks
  // those two up itself.
  table::TVyxColumn* price = quotes->Columns()->Find(Book.PriceName);
  for (int i = 0; i < quotes->Records()->Count(); ++i) {
    table::TVyxRecord* row = quotes->Records()->GetRecord(i);
    QString text;
    if (Book.ModeIndex == kModeClassic)
      text = CellText(row, Book.RecNoB, "b") + u' ' + CellText(row, price) + u' ' + CellText(row, Book.RecNoS, "s");
    else if (Book.ModeIndex == kModeAlternative)
      text = CellText(row, Book.RecNoB, "b") + u' ' + CellText(row, quotes->Columns()->Find(Book.PriceName + u'B')) +
             QStringLiteral(" | ") + CellText(row, quotes->Columns()->Find(Book.PriceName + u'S')) + u' ' +
             CellText(row, Book.RecNoS, "s");
    else
      text = (row->GetIsNullN(Book.BuySellName) ? Q(".") : table::AsString(row, Book.BuySellName)) + u' ' +
             CellText(row, price) + u' ' + CellText(row, Book.RecNoC);
    if (row->RowFlags().Contains(table::rfHighlight)) text += u'!';
    result << text;
  }
  return result;
}

// BestIndex and Separator are row indexes. In Classic, buys in rows 0 to 2 and a sell in row 3
// give a best index of 2 and a separator of 3, the first row of the other side. The Alternative
// cases expect 0 for both.
struct ModeExpect {
  QStringList Rows;
  int BestIndex;
  int Separator;
};

// The volumes are in securities, not lots: 30 at a lot of 10 is 3 lots.
struct Auction {
  double Price = 0;  // 0: none
  int64_t VolB = 0, VolS = 0;
};

void Arrange(QuotesWorld& W, const std::vector<BookLine>& Lines, const Auction& A) {
  W.store.SetBook(Lines);
  // Without a price the status stays N and no auction row is added. With one, the auction began at
  // 11:00 and has no end, so it is running at the facade's noon.
  if (A.Price > 0) {
    W.store.SetStatus("U");
    W.store.AddAuction("U", A.Price, At(11, 0), 0, A.VolB, A.VolS);
  }
}

// The running quantity of each source line, from the column made from CUMULATIVESUM.
std::map<int, int64_t> RunningSums(TQuoteLines& Book) {
  std::map<int, int64_t> result;
  table::TVyxTable* quotes = Book.Quotes();
  for (int i = 0; i < quotes->Records()->Count(); ++i) {
    table::TVyxRecord* row = quotes->Records()->GetRecord(i);
    // C stands for Simple mode, whose columns carry no side suffix. Sides without columns in the
    // current mode are skipped, so one loop serves all three modes.
    for (char side : {'B', 'S', 'C'}) {
      table::TVyxColumn* recNo = side == 'B' ? Book.RecNoB : side == 'S' ? Book.RecNoS : Book.RecNoC;
      table::TVyxColumn* sum = quotes->Columns()->Find(side == 'C' ? Q("CUMULATIVESUM")
                                                                   : Q("CUMULATIVESUM") + QChar(side));
      // The key is the source line, which makes the sums of different modes comparable. Rows
      // without a line number, such as a separate auction row, are left out. If a line were shown
      // twice, only its last sum would remain.
      if (recNo && sum && !row->GetIsNullC(recNo)) result[table::AsInteger(row, recNo)] = table::AsInt64(row, sum);
    }
  }
  return result;
}

TEST(QuoteLines, RowsOfEachModeForTheBookEdgeCases) {
  struct Case {
    const char* Name;
    std::vector<BookLine> Lines;
    Auction Auct;
    bool KeepDepth;
    bool BestSmallestAndLargest;
    ModeExpect Classic, Alternative, Simple;
    // The running quantity of each line and the buy auction total, in every mode; none to check when empty.
    std::map<int, int64_t> Sums = {};
    int64_t AuctBuy = 0;
  };
  // Stable depth expects ten rows on each side: seven blanks and three buys, then one sell and
  // nine blanks. That puts the best buy at row 9 and the separator at 10. Alternative mode gets no
  // blank rows.
  const QStringList blankClassic(7, Q(". . ."));
  // The same text as in Classic but made of other cells: side, price and line number instead of
  // buy line, price and sell line.
  const QStringList blankSimple(7, Q(". . ."));
  // At one price the earlier line is nearer the best: of the two buys at 100, b0 is at row 2 and
  // b1 at row 1, where it shares its Classic row with the sell s2. Simple gives each line a row of
  // its own, and Alternative pairs the nth best buy with the nth best sell. An auction price that
  // no line has gets a highlighted row of its own; one that matches a buy line highlights that
  // line in Classic.
  const Case cases[] = {
      {"empty book", {}, {}, false, false, {{}, 0, 0}, {{}, 0, 0}, {{}, 0, 0}},
      {"two buys and a sell at one price",
       {{'B', 100, 5}, {'B', 100, 2}, {'S', 100, 1}, {'S', 101, 3}, {'B', 99, 4}},
       {},
       false,
       false,
       {{"b4 99 .", "b1 100 s2", "b0 100 .", ". 101 s3"}, 2, 3},
       {{"b0 100 | 100 s2", "b1 100 | 101 s3", "b4 99 | . ."}, 0, 0},
       {{"B 99 4", "B 100 1", "B 100 0", "S 100 2", "S 101 3"}, 2, 3}},
      {"three buys and one sell",
       {{'B', 98, 1}, {'B', 99, 1}, {'B', 100, 1}, {'S', 101, 1}},
       {},
       false,
       false,
       {{"b0 98 .", "b1 99 .", "b2 100 .", ". 101 s3"}, 2, 3},
       {{"b2 100 | 101 s3", "b1 99 | . .", "b0 98 | . ."}, 0, 0},
       {{"B 98 0", "B 99 1", "B 100 2", "S 101 3"}, 2, 3}},
      {"auction price between the sides",
       {{'B', 99, 1}, {'B', 100, 1}, {'S', 102, 1}},
       {100.5},
       false,
       false,
       {{"b0 99 .", "b1 100 .", ". 100.5 .!", ". 102 s2"}, 1, 3},
       {{". 100.5 | 100.5 .!", "b1 100 | 102 s2", "b0 99 | . ."}, 0, 0},
       {{"B 99 0", "B 100 1", "B 100.5 .!", "S 100.5 .!", "S 102 2"}, 2, 3}},
      {"auction price at the best buy",
       {{'B', 99, 1}, {'B', 100, 1}, {'S', 102, 1}},
       {100},
       false,
       false,
       {{"b0 99 .", "b1 100 .!", ". 102 s2"}, 1, 2},
       {{"b1 100 | 100 .!", "b0 99 | 102 s2"}, 0, 0},
       {{"B 99 0", "B 100 1!", "S 100 .!", "S 102 2"}, 2, 2}},
      {"stable depth",
       {{'B', 98, 1}, {'B', 99, 1}, {'B', 100, 1}, {'S', 101, 1}},
       {},
       true,
       false,
       {blankClassic + QStringList{"b0 98 .", "b1 99 .", "b2 100 .", ". 101 s3"} + QStringList(9, Q(". . .")), 9,
        10},
       {{"b2 100 | 101 s3", "b1 99 | . .", "b0 98 | . ."}, 0, 0},
       {blankSimple + QStringList{"B 98 0", "B 99 1", "B 100 2", "S 101 3"} + QStringList(9, Q(". . .")), 9, 10}},
      {"best buy smallest, best sell largest",
       {{'B', 99, 1}, {'B', 100, 1}, {'S', 101, 1}, {'S', 102, 1}},
       {},
       false,
       true,
       {{". 102 s3", ". 101 s2", "b1 100 .", "b0 99 ."}, 3, 2},
       {{"b0 99 | 102 s3", "b1 100 | 101 s2"}, 0, 0},
       {{"S 102 3", "S 101 2", "B 100 1", "B 99 0"}, 1, 2}},
      // 3 lots of market buy orders at a lot of 10: they count in the line at 99.
      {"auction volumes",
       {{'B', 101, 5}, {'B', 100, 2}, {'B', 99, 4}, {'S', 103, 1}},
       {100, 30, 0},
       false,
       false,
       {{"b2 99 .", "b1 100 .!", "b0 101 .", ". 103 s3"}, 2, 3},
       {{"b0 101 | 100 .!", "b1 100 | 103 s3!", "b2 99 | . ."}, 0, 0},
       {{"B 99 2", "B 100 1!", "S 100 .!", "B 101 0", "S 103 3"}, 3, 4},
       {{0, 5}, {1, 10}, {2, 14}, {3, 1}},
       10},
  };
  for (const Case& c : cases) {
    for (const auto& [mode, expect] : {std::pair{kModeClassic, &c.Classic}, std::pair{kModeAlternative, &c.Alternative},
                                       std::pair{kModeSimple, &c.Simple}}) {
      // A fresh world for each mode, so that no previous best price, parameter or auction row
      // carries over.
      QuotesWorld w;
      Arrange(w, c.Lines, c.Auct);
      w.book.KeepDepth = c.KeepDepth;
      if (c.BestSmallestAndLargest) {
        // One parameter is a number and the other a string, and both forms have to work. They make
        // the lowest buy, 99, and the highest sell, 102, the best, so Classic runs downwards with
        // sells on top: the best buy at row 3, the separator at 2.
        w.book.params.Add(Q("$BestB"), rtl::Variant(1));
        w.book.params.Add(Q("$BestS"), rtl::Variant(Q("1")));
      }
      w.book.Start(mode);
      w.book.RebuildQuoteLines();
      const std::string label = std::string(c.Name) + " in mode " + std::to_string(mode);
      EXPECT_TRUE(w.book.QuotesReady) << label;
      EXPECT_EQ(RowsOf(w.book), expect->Rows) << label;
      EXPECT_EQ(w.book.BestIndex, expect->BestIndex) << label;
      EXPECT_EQ(w.book.BuySellSeparator, expect->Separator) << label;
      if (!c.Sums.empty()) {
        // In the auction case the sums from the best buy are 5 at 101, then 5 + 2 + 3 market lots
        // = 10 at 100, then 10 + 4 = 14 at 99. The layout differs by mode, the sums do not.
        EXPECT_EQ(RunningSums(w.book), c.Sums) << label;
        EXPECT_EQ(w.book.AuctMktRunningQtyBuy, c.AuctBuy) << label;
        // No market sell volume is given, and the sell at 103 lies above the auction price of 100,
        // so nothing counts on this side.
        EXPECT_EQ(w.book.AuctMktRunningQtySell, 0) << label;
      }
    }
  }
}

TEST(QuoteLines, RunningSumsSkipLinesWithAnActivationTime) {
  for (int mode : {kModeClassic, kModeAlternative, kModeSimple}) {
    QuotesWorld w;
    w.store.SetBook({{'S', 101, 3}, {'S', 102, 2, At(14, 0)}, {'S', 103, 4}, {'B', 100, 5}, {'B', 99, 1, At(15, 0)},
                     {'B', 98, 2}});
    w.book.Start(mode);
    w.book.RebuildQuoteLines();
    // A timed line shows the sum reached before it and adds nothing. The sells give 3, 3 and 3 + 4
    // = 7, the buys 5, 5 and 5 + 2 = 7.
    const std::map<int, int64_t> expect{{0, 3}, {1, 3}, {2, 7}, {3, 5}, {4, 5}, {5, 7}};
    EXPECT_EQ(RunningSums(w.book), expect) << mode;
    // The line counts, unlike the sums, include the timed lines.
    EXPECT_EQ(w.book.TotalCountS, 3);
    EXPECT_EQ(w.book.TotalCountB, 3);
  }
}

TEST(QuoteLines, MarketOrdersCountInTheFirstLineBeyondTheAuctionPrice) {
  QuotesWorld w;
  // 3 lots of market buy orders (30 securities at a lot of 10).
  Arrange(w, {{'B', 101, 5}, {'B', 100, 2}, {'B', 99, 4}, {'S', 103, 1}}, {100, 30, 0});
  w.book.Start(kModeClassic);
  w.book.RebuildQuoteLines();
  EXPECT_EQ(w.book.AuctCount, 1);
  // The buys at 101 and 100 reach the auction price with 5 + 2 lots, and the market orders add 30
  // / 10 = 3. The buy at 99 is below the price and stays out.
  EXPECT_EQ(w.book.AuctMktRunningQtyBuy, 10);
  EXPECT_EQ(w.book.AuctMktRunningQtySell, 0);
  // The line at 99 carries its own 4 lots and the 3 of the market orders.
  EXPECT_EQ(RunningSums(w.book)[2], 5 + 2 + 7);
  table::TVyxTable* quotes = w.book.Quotes();
  table::TVyxRecord* auctionRow = quotes->Records()->GetRecord(1);
  // Confirms that row 1 is the auction row before its cells are checked; with another row order
  // the checks below would read the wrong line.
  ASSERT_EQ(RowsOf(w.book).at(1), Q("b1 100 .!"));
  EXPECT_EQ(table::AsInt64(auctionRow, Q("QUANTITYB")), 2 + 3);
  EXPECT_EQ(table::AsInt64(auctionRow, Q("CUMULATIVESUMB")), 10);
  // Ten lots accumulated at a lot of 10 make 100 securities; no price enters into it.
  EXPECT_EQ(table::AsFixed(auctionRow, Q("SUMAMOUNTB")), table::TFixed(100));
  // The line's own 2 lots are 20 securities, and the 30 of the market orders come on top.
  EXPECT_EQ(table::AsFixed(auctionRow, Q("PRECISEQTYB")), table::TFixed(20 + 30));
  // Securities from lots: the line at 101 holds 5 lots of 10.
  EXPECT_EQ(table::AsFixed(quotes->Records()->GetRecord(2), Q("PRECISEQTYB")), table::TFixed(50));
}

TEST(QuoteLines, WithoutALotSizeLotConversionsStayEmpty) {
  // Zero and a negative size both have to be treated as no lot size.
  for (const table::TFixed lot : {table::TFixed::Zero(), table::TFixed(-1)}) {
    QuotesWorld w;
    Arrange(w, {{'B', 101, 5}, {'B', 100, 2}, {'B', 99, 4}}, {100, 30, 30});
    // Replaces the 10 set by the double's constructor, before the table is built and filled.
    w.book.fLotSize = lot;
    w.book.Start(kModeClassic);
    w.book.RebuildQuoteLines();
    // The 30 securities cannot be turned into lots, so only 5 + 2 remain.
    EXPECT_EQ(w.book.AuctMktRunningQtyBuy, 7) << "the lines' own lots only";
    table::TVyxTable* quotes = w.book.Quotes();
    for (int i = 0; i < quotes->Records()->Count(); ++i) {
      table::TVyxRecord* row = quotes->Records()->GetRecord(i);
      // Cells that need the lot size must be null, not 0, which would read as a real amount.
      EXPECT_TRUE(row->GetIsNullN(Q("SUMAMOUNTB"))) << i;
      EXPECT_TRUE(row->GetIsNullN(Q("PRECISEQTYB"))) << i;
    }
    // The auction row keeps its own 2 lots; with a lot of 10 the same book shows 5 here.
    EXPECT_EQ(table::AsInt64(quotes->Records()->GetRecord(1), Q("QUANTITYB")), 2);
  }
}

TEST(QuoteLines, BestPricesAndTheirMoves) {
  QuotesWorld w;
  w.store.SetBook({{'B', 99, 1}, {'S', 101, 1}});
  w.book.Start(kModeClassic);
  w.book.RebuildQuoteLines();
  EXPECT_EQ(w.book.BestChangeB, 0) << "no previous book";
  EXPECT_DOUBLE_EQ(w.book.BestPriceB, 99);
  EXPECT_DOUBLE_EQ(w.book.BestPriceS, 101);
  EXPECT_FALSE(w.book.RangesCrossed);

  w.store.SetBook({{'B', 99, 1}, {'S', 101, 1}, {'B', 100, 1}});
  w.book.RebuildQuoteLines();
  // The best buy rose from 99 to 100. The sell side did not move and reports 0 independently.
  EXPECT_EQ(w.book.BestChangeB, 1);
  EXPECT_EQ(w.book.BestChangeS, 0);
  // The new best buy was added last, so its number is 2 although it leads its side.
  EXPECT_EQ(w.book.BestRecNoB, 2);
  EXPECT_EQ(w.book.BestRecNoS, 1);
  // The same book again: moves are measured against the previous rebuild, so a rebuild without a
  // change clears them.
  w.book.RebuildQuoteLines();
  EXPECT_EQ(w.book.BestChangeB, 0) << "the next rebuild that does not move it";

  w.store.SetBook({{'B', 99, 1}, {'S', 99, 1}});
  w.book.RebuildQuoteLines();
  EXPECT_EQ(w.book.BestChangeB, -1);
  // The best sell fell from 101 to 99 and gives -1, not -2: the value is a direction, not a
  // distance.
  EXPECT_EQ(w.book.BestChangeS, -1);
  // Equal best prices, 99 on both sides, already count as crossed.
  EXPECT_TRUE(w.book.RangesCrossed);
}

TEST(QuoteLines, ColumnsOfEachMode) {
  struct Case {
    int Mode;
    table::TVyxMarketTypes Markets;
    QStringList Names;
  };
  // The order is part of the expectation. The split modes list the buy copies in source order and
  // the sell copies mirrored, then the line numbers, and drop BUYSELL because the suffix tells the
  // side. Classic shares one PRICE, placed first, while Alternative has one for each side. The
  // mktFO case also ends with a SECCODE without a suffix.
  const Case cases[] = {
      {kModeClassic,
       {table::mktEquities},
       {"PRICE", "SECBOARDB", "SECCODEB", "QUANTITYB", "ACTIVATIONTIMEB", "PRECISEQTYB", "CUMULATIVESUMB",
        "SUMAMOUNTB", "SUMAMOUNTS", "CUMULATIVESUMS", "PRECISEQTYS", "ACTIVATIONTIMES", "QUANTITYS", "SECCODES",
        "SECBOARDS", "RecNoB", "RecNoS"}},
      {kModeAlternative,
       {table::mktFO},
       {"SECBOARDB", "SECCODEB", "PRICEB", "QUANTITYB", "ACTIVATIONTIMEB", "PRECISEQTYB", "CUMULATIVESUMB",
        "SUMAMOUNTB", "SUMAMOUNTS", "CUMULATIVESUMS", "PRECISEQTYS", "ACTIVATIONTIMES", "QUANTITYS", "PRICES",
        "SECCODES", "SECBOARDS", "RecNoB", "RecNoS", "SECCODE"}},
      {kModeSimple,
       {table::mktCommodity},
       {"BUYSELL", "SECBOARD", "SECCODE", "PRICE", "QUANTITY", "ACTIVATIONTIME", "PRECISEQTY", "CUMULATIVESUM",
        "SUMAMOUNT", "RecNo"}},
  };
  struct MarketBook : TQuoteBookDouble {
    using TQuoteBookDouble::TQuoteBookDouble;
    table::TVyxMarketTypes QuoteMarketTypes() override { return Markets; }
    table::TVyxMarketTypes Markets;
  };
  for (const Case& c : cases) {
    TBookStore store("QuotesColumns");
    TFacadeDouble facade;
    MarketBook book(store, facade);
    // Set before Start, since QuoteMarketTypes returns whatever Markets holds when it is called.
    book.Markets = c.Markets;
    // The store's book has no rows here: the columns come from its structure alone, without a
    // rebuild.
    book.Start(c.Mode);
    QStringList names;
    for (int i = 0; i < book.Quotes()->Columns()->Count(); ++i) names << book.Quotes()->Columns()->GetItem(i)->Name();
    EXPECT_EQ(names, c.Names) << c.Mode;
  }
}

TEST(QuoteLines, SideCopiesAreLabelledAndHiddenFieldsLeftOut) {
  QuotesWorld w;
  // Changed before Start, so that the side copies are made from the new label.
  w.store.book->Columns()->Find(Q("QUANTITY"))->SetDisplayLabel(Q("Lots"));
  // The lower-case name has to match SECBOARD, and one source name hides both the B and the S
  // copy.
  QStringList hidden{Q("secboard"), Q("SUMAMOUNT")};
  struct HiddenBook : TQuoteBookDouble {
    using TQuoteBookDouble::TQuoteBookDouble;
    const QStringList* QuoteHiddenFields() override { return Hidden; }
    const QStringList* Hidden = nullptr;
  };
  HiddenBook book(w.store, w.facade);
  // Only a pointer is passed; the list is declared before the book and so outlives it.
  book.Hidden = &hidden;
  book.SellShortFormat = Q("%s (sell)");
  book.Start(kModeClassic);
  table::TVyxTableColumnList* columns = book.Quotes()->Columns();
  // No buy format is set, so this is the default label, while the sell label puts "Lots" in place
  // of %s.
  EXPECT_EQ(columns->GetName(Q("QUANTITYB"))->DisplayLabel(), Q("(B) Lots"));
  EXPECT_EQ(columns->GetName(Q("QUANTITYS"))->DisplayLabel(), Q("Lots (sell)"));
  EXPECT_EQ(columns->Find(Q("SECBOARDB")), nullptr);
  EXPECT_EQ(columns->Find(Q("SUMAMOUNTS")), nullptr);
  // The line number column must exist, because rows are traced back through it, but it is not
  // shown.
  EXPECT_EQ(columns->GetName(Q("RecNoB"))->Visibility(), table::viNothing);
  EXPECT_EQ(book.QuotesPrice, columns->GetName(Q("PRICE")));
  EXPECT_EQ(book.ColumnSide(columns->GetName(Q("QUANTITYS"))), u'S');
  // A side copy leads back to the column of the source table it was made from.
  EXPECT_EQ(book.SourceColumnOf(columns->GetName(Q("QUANTITYS"))), w.store.book->Columns()->GetName(Q("QUANTITY")));
}

TEST(QuoteLines, ABookWithoutPriceOrSideColumnIsRefused) {
  for (const char* param : {"$PRICE", "$BUYSELL"}) {
    QuotesWorld w;
    // The parameter points the price or side role at a column the book does not have.
    w.book.params.Add(Q(param), rtl::Variant(Q("NOSUCH")));
    EXPECT_THROW(w.book.Start(kModeClassic), table::EVyxError) << param;
    // The failed build must leave no half-made table behind; the rebuild below then has to return
    // without throwing.
    EXPECT_EQ(w.book.Quotes(), nullptr);
    w.book.RebuildQuoteLines();  // nothing to rebuild
  }
}

TEST(QuoteLines, ARebuildIsOneBracketWithoutRowEvents) {
  QuotesWorld w;
  w.store.SetBook({{'B', 99, 1}, {'B', 100, 2}, {'S', 101, 1}, {'S', 101, 4}});
  w.book.Start(kModeClassic);
  table::VyxPtr<table::TVyxView> shown(w.book.Quotes()->Select(QString(), QString()));
  std::vector<int> reasons;
  table::TVyxViewHandler link;
  struct Recorder {
    std::vector<int>* Reasons;
    // Keeps only the reason number, so nothing of the event is used after the call.
    void Handle(table::TVyxView*, table::PVyxEvent Event) { Reasons->push_back(Event->Reason); }
  } recorder{&reasons};
  // The handler is set before the view is attached, so that no event in between is missed.
  link.SetOnHandle(table::TVyxViewEvent(&recorder, &Recorder::Handle));
  link.SetView(shown.get());
  w.book.RebuildQuoteLines();
  w.book.RebuildQuoteLines();
  // The bracket tells the view of its status, never of a row at a time.
  ASSERT_FALSE(reasons.empty());
  // Two rebuilds may cause four events at most, two each, though each one fills four rows;
  // reporting rows singly would exceed this.
  EXPECT_LE(reasons.size(), 4u);
  for (int reason : reasons) EXPECT_LE(reason, int(table::evStatusChange));
  EXPECT_EQ(shown->Records()->Count(), 4);
  // Detached by hand because `recorder` is declared after `link` and destroyed before it; an event
  // in between would reach a dead object.
  link.SetView(nullptr);
}

// Random books: every line once on its side, prices in order, running sums
// the prefix sums from the best price, best prices the extremes.
TEST(QuoteLines, RandomBooksKeepTheirInvariants) {
  // The seed is fixed, so a failing round comes back when the same build runs again.
  std::mt19937 random(20261219);
  for (int round = 0; round < 60; ++round) {
    // From 0 to 200 lines, so empty books and books with only one side can occur too.
    const int count = int(random() % 201);
    std::vector<BookLine> lines;
    for (int i = 0; i < count; ++i) {
      // Buys fall between 97.25 and 100.5 and sells between 100 and 103.25, so the sides can meet
      // or cross.
      const bool buy = random() % 2;
      // Prices on a coarse grid, so that lines meet at one price.
      const double price = 100 + (buy ? -1 : 1) * double(random() % 12) * 0.25 + (random() % 4 == 0 ? 0.5 : 0);
      // About one line in five gets a time, from 9:00 to 16:59.
      const double activation = random() % 5 == 0 ? At(9 + int(random() % 8), int(random() % 60)) : 0;
      lines.push_back({buy ? 'B' : 'S', price, int64_t(1 + random() % 50), activation});
    }
    // A third of the rounds have an auction at 99.75, 100 or 100.25. It has no market volumes, so
    // the sums below need no allowance for them.
    const Auction auction{random() % 3 == 0 ? 99.75 + 0.25 * double(random() % 3) : 0};
    for (int mode : {kModeClassic, kModeAlternative, kModeSimple}) {
      QuotesWorld w;
      Arrange(w, lines, auction);
      // Drawn anew for each mode from the same generator; adding or removing a draw anywhere
      // changes all later books.
      w.book.Reverse = random() % 2;
      w.book.Start(mode);
      w.book.RebuildQuoteLines();
      const std::string label = "round " + std::to_string(round) + " mode " + std::to_string(mode);

      // Each line once, on its side.
      std::map<int, int> seen;
      table::TVyxTable* quotes = w.book.Quotes();
      for (int i = 0; i < quotes->Records()->Count(); ++i) {
        table::TVyxRecord* row = quotes->Records()->GetRecord(i);
        // Simple has a single line number column, so here only the number of appearances is
        // counted.
        if (mode == kModeSimple) {
          if (!row->GetIsNullC(w.book.RecNoC)) ++seen[table::AsInteger(row, w.book.RecNoC)];
          continue;
        }
        if (!row->GetIsNullC(w.book.RecNoB)) {
          const int n = table::AsInteger(row, w.book.RecNoB);
          ++seen[n];
          EXPECT_EQ(lines[size_t(n)].Side, 'B') << label;
        }
        if (!row->GetIsNullC(w.book.RecNoS)) {
          const int n = table::AsInteger(row, w.book.RecNoS);
          ++seen[n];
          EXPECT_EQ(lines[size_t(n)].Side, 'S') << label;
        }
      }
      // Stops the test if a line is missing, since sums.at(n) further down would throw for it.
      // Auction rows without a line number do not count.
      ASSERT_EQ(int(seen.size()), count) << label;
      for (const auto& [n, times] : seen) EXPECT_EQ(times, 1) << label << " line " << n;

      // Prices in order down the rows.
      const auto ordered = [&](const QString& Column, int Sign) {
        table::TVyxColumn* column = quotes->Columns()->Find(Column);
        // Starts beyond any price on the side that lets the first one pass: -1e300 for rising
        // prices, 1e300 for falling ones.
        double last = -Sign * 1e300;
        for (int i = 0; i < quotes->Records()->Count(); ++i) {
          table::TVyxRecord* row = quotes->Records()->GetRecord(i);
          // A blank cell, as on the shorter side in Alternative, does not interrupt the order; the
          // next price is compared with the last one present.
          if (row->GetIsNullC(column)) continue;
          const double price = row->GetDataC(column).ToDouble();
          // Equal neighbours are allowed, and the small tolerance absorbs rounding in the stored
          // prices.
          EXPECT_GE(Sign * (price - last), -1e-9) << label << " " << Column.toStdString() << " row " << i;
          last = price;
        }
      };
      // Reverse turns the rows of Classic and Simple only. Alternative starts with the best of
      // both sides either way, buys falling and sells rising.
      const int sign = w.book.Reverse && mode != kModeAlternative ? -1 : 1;
      if (mode == kModeAlternative) {
        ordered(Q("PRICEB"), -1);
        ordered(Q("PRICES"), 1);
      } else {
        ordered(Q("PRICE"), sign);
      }

      // Running sums from the best price: at one price, lines without a time
      // first, then by time, then by position; a timed line adds nothing.
      for (char side : {'B', 'S'}) {
        // The expected order is worked out from the input lines alone, so it does not repeat a
        // mistake of the quote lines.
        std::vector<int> order;
        for (int i = 0; i < count; ++i)
          if (lines[size_t(i)].Side == side) order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
          const BookLine &x = lines[size_t(a)], &y = lines[size_t(b)];
          if (ComparePrices(x.Price, y.Price) != 0) return side == 'B' ? x.Price > y.Price : x.Price < y.Price;
          // Exactly one of the two has a time here, and x goes first when that one is y.
          if ((x.Activation > 0) != (y.Activation > 0)) return y.Activation > 0;
          if (x.Activation != y.Activation) return x.Activation < y.Activation;
          return a < b;
        });
        const std::map<int, int64_t> sums = RunningSums(w.book);
        int64_t running = 0;
        double best = 0;
        for (int n : order) {
          // Added before the check, so an untimed line includes its own quantity, while a timed
          // one repeats the sum before it.
          if (lines[size_t(n)].Activation == 0) running += lines[size_t(n)].Quantity;
          EXPECT_EQ(sums.at(n), running) << label << " line " << n;
          // The first line in order sets the best price, even if it has a time. A side without
          // lines keeps 0, which is then what BestPriceB or BestPriceS must hold.
          if (best == 0) best = lines[size_t(n)].Price;
        }
        EXPECT_DOUBLE_EQ(side == 'B' ? w.book.BestPriceB : w.book.BestPriceS, best) << label << " side " << side;
      }
    }
  }
}

}  // namespace
}  // namespace windows::quote_testing
