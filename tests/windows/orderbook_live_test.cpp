// The order-book window against the simulated market, as a new user meets
// it: the book of a seeded security opens in Classic mode with its levels,
// an order inside the spread raises the best bid and its arrow, a crossing
// order takes it away again, Alternative and Simple lay the same lines out,
// and an auction that the security's status and AUCTSTATS announce adds its
// highlighted line. Screenshots of the three modes are taken on request.
#include "windows/orderbook_window.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "browse_test_world.h"
#include "live_window_session.h"
#include "connection/session/simulated_session.h"
#include "forms/forms_test_helpers.h"
#include "foundation/style/color_schemes.h"
#include "foundation/settings/user_documents.h"
#include "marketdata/decoding/opened_tables.h"
#include "table/params.h"
#include "table/record_helpers.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace windows::browse_testing {
namespace {

using zyntest::WaitUntil;

std::string BookPad(const std::string& Text, size_t Size) { return Text + std::string(Size - Text.size(), ' '); }
std::string BookZeros(const std::string& Digits, size_t Size) {
  return std::string(Size - Digits.size(), '0') + Digits;
}

// ORDER's parameter string as another terminal sends it: a limit order on
// SMST, the price in the security's implied decimals.
std::string BookOrder(char Side, const char* PriceDigits, int Lots, const char* Account) {
  return "SMST" + BookPad("SIMA", 12) + Side + "L" + " " + " " + BookZeros(PriceDigits, 9) +
         BookZeros(std::to_string(Lots), 10) + std::string(10, ' ') + BookPad(Account, 12) +
         std::string(12 + 20 + 1 + 1 + 6 + 12 + 16, ' ');
}

class LiveOrderBook : public LiveWindowSession {
protected:
  // The book of SMST SIMA, as the Order Book action opens it.
  TfrBrowseQuotes* OpenBook() {
    controls::TVyxBrowseAction* action = fWorld->Browse("Orderbook", "EXT_ORDERBOOK", "Order Book");
    action->SetStore(S("HB"));
    action->SetHiddenFields({S("SECBOARD"), S("SECCODE")});
    // The columns the program's Order Book action shows, by the Quotes names of each mode.
    action->SetFields({S("MYORDERSB"), S("QUANTITYB"), S("PRICEB"), S("BUYSELL"), S("PRICE"), S("PRICES"),
                       S("QUANTITYS"), S("MYORDERSS"), S("QUANTITY"), S("MYORDERS")});
    table::TVyxParams params;
    params.Add(S("SECBOARD"), S("SMST"));
    params.Add(S("SECCODE"), S("SIMA"));
    action->SetParams(&params);
    // The colours the program's Order Book action carries.
    const struct {
      const char* Name;
      foundation::TZarelColorValue Value;
      foundation::TAlphaColor Color;
    } colours[] = {{"BuyOrders", foundation::zcvBackColor, 0xFFD6E8FF},
                   {"SellOrders", foundation::zcvBackColor, 0xFFFFDEDE},
                   {"FixingPrice", foundation::zcvBackColor, 0xFFFFD27F}};
    for (const auto& c : colours) {
      foundation::TZarelColors* item = action->Colors()->Add();
      item->SetName(S(c.Name));
      item->SetAvailable({foundation::zcvBackColor, foundation::zcvForeColor});
      item->SetValue(c.Value, c.Color);
    }
    return fWorld->Open<TfrBrowseQuotes>(action);
  }

  // Every source line shown, with how often, and the prices down the rows.
  static std::map<int, int> LinesShown(TfrBrowseQuotes* Book) {
    std::map<int, int> seen;
    table::TVyxTable* quotes = Book->Quotes();
    for (int i = 0; i < quotes->Records()->Count(); ++i) {
      table::TVyxRecord* row = quotes->Records()->GetRecord(i);
      for (table::TVyxColumn* column : {Book->RecNoB, Book->RecNoS, Book->RecNoC})
        if (column && !row->GetIsNullC(column)) ++seen[table::AsInteger(row, column)];
    }
    return seen;
  }
  static std::string DumpBook(TfrBrowseQuotes* Book) {
    std::string out;
    table::TVyxTable* t = Book->Context()->GetTable();
    for (int i = 0; i < t->Records()->Count(); ++i) {
      table::TVyxRecord* r = t->Records()->GetRecord(i);
      out += "\n";
      for (int c = 0; c < t->Columns()->Count(); ++c)
        out += t->Columns()->GetItem(c)->Name().toStdString() + "=" + (r->GetIsNullC(t->Columns()->GetItem(c)) ? std::string("null") : r->Format(t->Columns()->GetItem(c)).toStdString()) + " ";
    }
    return out;
  }
  static int SourceLines(TfrBrowseQuotes* Book) { return Book->SourceView()->Records()->Count(); }

};

TEST_F(LiveOrderBook, SeededBookFollowsOrdersModesAndAnAuction) {
  // The user watches the securities beside the book.
  controls::TVyxBrowseAction* secs = fWorld->Browse("Securities", "SECURITIES", "Securities");
  secs->SetStore(S("HB"));
  TfrBaseBrowse* securities = fWorld->Open(secs);
  ASSERT_TRUE(WaitUntil([&] { return securities->Grid()->RowCount() > 0; }));
  TfrBrowseQuotes* book = OpenBook();
  ASSERT_NE(book->ViewID(), 0);
  EXPECT_EQ(book->ModeIndex, kModeClassic);
  ASSERT_NE(book->fSecurity, nullptr) << "the book found its security";
  EXPECT_EQ(book->fLotSize, table::TFixed(10));
  // The seeded firm rests five bids and five offers around the last price of 100.
  ASSERT_TRUE(WaitUntil([&] { return book->TotalCountB == 5 && book->TotalCountS == 5; }))
      << book->TotalCountB << " " << book->TotalCountS;
  EXPECT_EQ(book->Grid()->RowCount(), 10);
  EXPECT_LT(book->BestPriceB, 100.0);
  EXPECT_GT(book->BestPriceS, 100.0);
  const double seededBid = book->BestPriceB;
  EXPECT_EQ(book->BestIndex, 4) << "the best bid is the last buy row";
  EXPECT_EQ(book->BuySellSeparator, 5);
  book->Frame()->resize(460, 300);

  // A bid inside the spread: the best bid rises, and its arrow shows.
  std::string reply;
  ASSERT_EQ(fSim->ExecAs("SIMTRADER02", "ORDER", BookOrder('B', "10000", 2, "SIMTA0000002"), &reply), 0) << reply;
  ASSERT_TRUE(WaitUntil([&] { return book->TotalCountB == 6; })) << book->TotalCountB << DumpBook(book);
  EXPECT_DOUBLE_EQ(book->BestPriceB, 100.0);
  EXPECT_EQ(book->BestChangeB, 1);
  EXPECT_EQ(book->BestIndex, 5);

  // Another firm sells into it: the bid is gone and the best bid falls back.
  ASSERT_EQ(fSim->ExecAs("SIMTRADER03", "ORDER", BookOrder('S', "10000", 2, "SIMTA0000003"), &reply), 0) << reply;
  ASSERT_TRUE(WaitUntil([&] { return book->TotalCountB == 5; })) << book->TotalCountB;
  EXPECT_DOUBLE_EQ(book->BestPriceB, seededBid);
  EXPECT_EQ(book->BestChangeB, -1);

  // The other modes lay out the same lines, each once.
  for (int mode : {kModeAlternative, kModeSimple, kModeClassic}) {
    book->SetBrowseMode(mode == kModeAlternative ? S("H-Mode") : mode == kModeSimple ? QString() : S("Z-Mode"));
    ASSERT_EQ(book->ModeIndex, mode);
    const std::map<int, int> seen = LinesShown(book);
    EXPECT_EQ(int(seen.size()), SourceLines(book)) << mode;
    for (const auto& [line, times] : seen) EXPECT_EQ(times, 1) << mode << " line " << line;
    EXPECT_EQ(book->Grid()->RowCount(), mode == kModeAlternative ? 5 : 10) << mode;
  }

  // An auction: the security's status and its AUCTSTATS row announce it.
  fSim->Scenario("auction SMST SIMA status=U period=U price=100.00 start=000000 end=none volb=20 vols=0");
  ASSERT_TRUE(WaitUntil([&] { return book->AuctCount == 1; })) << book->AuctCount << " options "
      << int(book->fAuctPrcProvider->Options().Bits()) << " status "
      << table::AsString(book->fSecurity, S("TRADINGSTATUS")).toStdString() << " rows "
      << (book->fAuctPrcProvider->AuctView() ? book->fAuctPrcProvider->AuctView()->Records()->Count() : -1)
      << " now " << fManager->SystemDateTime() << " auct " << Rows("AUCTSTATS");
  EXPECT_DOUBLE_EQ(book->AuctPrice, 100.0);
  EXPECT_EQ(book->AuctMktRunningQtyBuy, 2) << "20 securities of market buy orders are 2 lots";
  int highlighted = 0;
  for (int i = 0; i < book->Quotes()->Records()->Count(); ++i)
    if (book->Quotes()->Records()->GetRecord(i)->RowFlags().Contains(table::rfHighlight)) ++highlighted;
  EXPECT_EQ(highlighted, 1);
  EXPECT_EQ(book->Grid()->RowCount(), 11);

  // Sell side on top, each mode with its auction line.
  book->Reverse = true;
  book->RebuildQuoteLines();
  EXPECT_EQ(book->BestIndex, 4) << "the best offer, above the auction row";
  SaveScreenshot(book->Frame(), S("orderbook_classic.png"));
  book->SetBrowseMode(S("H-Mode"));
  SaveScreenshot(book->Frame(), S("orderbook_alternative.png"));
  book->Reverse = true;
  book->SetBrowseMode(QString());
  ASSERT_EQ(book->AuctCount, 2);
  EXPECT_EQ(book->Grid()->RowCount(), 12);
  SaveScreenshot(book->Frame(), S("orderbook_simple.png"));

  // The auction ends: its line goes.
  fSim->Scenario("auction SMST SIMA status=N");
  ASSERT_TRUE(WaitUntil([&] { return book->AuctCount == 0; })) << book->AuctCount;
  EXPECT_EQ(book->Grid()->RowCount(), 10);
  EXPECT_TRUE(fReports.isEmpty()) << fReports.join(u'\n').toStdString();
}

}  // namespace
}  // namespace windows::browse_testing
