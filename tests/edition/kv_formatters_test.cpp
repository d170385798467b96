/*
 * Tests the formatters, renderers and hints that turn coded cells into words, images and sides,
 * mainly the buy/sell pair. For that pair the KvFormatters fixture fills a simulated market with
 * boards and securities, and each trade row is resolved through its board, trade type and security
 * into a kind. The formatter turns kind and side into text, while the renderer uses the same facts
 * to decide whether the side is swapped. Both keep looked-up answers, so several tests change the
 * underlying rows between two questions. The remaining renderers are tested on small tables of
 * their own, and the last test attaches the buy/sell pair to a column shown in a real grid.
 */
#include "edition/kv_formatters.h"
#include "edition_test_text.h"

#include <gtest/gtest.h>

#include "edition/edition_texts.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/render/renderers.h"
#include "marketdata/simulated_store.h"
#include "reference_tables.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "foundation/text/translator.h"
#include "table/view_storage.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/description/message.h"
#include "table/record_helpers.h"
#include "table/view.h"

namespace edition {
namespace {

using test::S;

// The values are set before the row joins the table, so it arrives there complete. The plain
// pointer is taken before the move, because the smart pointer no longer holds the row afterwards.
// The result can be used only while the row stays in the table.
table::TVyxRecord* AddStoreRow(table::TVyxTable* Table,
                               std::initializer_list<std::pair<const char*, rtl::Variant>> Values) {
  table::VyxPtr<table::TVyxRecord> row(Table->NewRow(true));
  for (const auto& [name, value] : Values) row->SetDataN(QString::fromLatin1(name), value);
  table::TVyxRecord* stored = row.get();
  Table->Records()->Add(std::move(row));
  return stored;
}

// The simulated market's store with its ordinary stock board, its CCP REPO
// board and the securities the kinds depend on.
class KvFormatters : public ::testing::Test {
protected:
  // The session member is already built when this body runs, so its tables can be filled here.
  // Both boards are marked as chosen by the user through SYS_USERSTATUS. Without that mark a board
  // does not count as a REPO board, whatever its order methods say.
  KvFormatters() {
    InitEditionTexts();
    for (auto [board, methods] : {std::pair{"SMST", 16917411}, std::pair{"RPEQ", 3145731}})
      AddStoreRow(Session.Table(S("BOARDS")), {{"BOARDID", S(board)},
                                               {"ORDERMETHODS", int64_t(methods)},
                                               {"ORDERMETHODS2", int64_t(0)},
                                               {"SYS_USERSTATUS", true}});
    // A trade's security code is a key of the unique securities.
    for (const char* code : {"SIMA", "CRED", "SWAP", "SIMGC", "DEPZ"})
      AddStoreRow(Session.Table(S("SECUNIQ")), {{"SECCODE", S(code)}});
    struct Sec {
      const char *board, *code, *market, *instr;
    };
    // The rows are picked to separate the rules. SIMA is on both boards, so only the board
    // differs. SIMGC is on RPEQ alone, so asking for it on SMST finds no security. DEPZ has both a
    // deposit market code and instrument type Z, which shows which of the two wins.
    for (const Sec& s : {Sec{"SMST", "SIMA", "FNDT", " "}, Sec{"SMST", "CRED", "FNDT", "Z"},
                         Sec{"SMST", "SWAP", "FNDT", "W"}, Sec{"RPEQ", "SIMA", "FNDT", " "},
                         Sec{"RPEQ", "SIMGC", "GCDP", " "}, Sec{"RPEQ", "DEPZ", "DEPZ", "Z"}})
      AddStoreRow(Session.Table(S("SECURITIES")), {{"SECBOARD", S(s.board)},
                                                   {"SECCODE", S(s.code)},
                                                   {"MARKETCODE", S(s.market)},
                                                   {"INSTRTYPE", S(s.instr)}});
    Trades = Session.Table(S("TRADES"));
    BuySell = Trades->Columns()->Find(S("BUYSELL"));
  }
  // Each call adds a new row with the next trade number, so trades never share a key within a test
  // and none replaces an earlier one.
  table::TVyxRecord* Trade(const char* Board, const char* Code, const char* Type, const char* Side) {
    return AddStoreRow(Trades, {{"TRADENO", int64_t(++fNo)}, {"BUYSELL", S(Side)}, {"SECBOARD", S(Board)},
                                {"SECCODE", S(Code)}, {"TRADETYPE", S(Type)}});
  }

  // Declared ahead of the two pointers below because they point into its tables: it has to exist
  // before they are looked up.
  mdtest::PrincipalSession Session{{}, &mdtest::LayeredSimulatedMarket()};
  table::TVyxTable* Trades = nullptr;
  table::TVyxColumn* BuySell = nullptr;
  int fNo = 0;
};

TEST_F(KvFormatters, KindFollowsBoardTradeTypeDepositMarketAndInstrument) {
  struct Case {
    const char *board, *code, *type;
    TBuySellKind expect;
  };
  // On a REPO board the trade type and the market decide together. For "G", SIMA gives bskRepo and
  // SIMGC, on market GCDP, gives bskDpRp. For "T" the same two give bskNorm and bskDepz. DEPZ with
  // "T" stays bskDepz although its type Z would mean bskCred on an ordinary board.
  const Case cases[] = {
      {"SMST", "CRED", "T", bskCred},  // no REPO methods: the instrument type decides
      {"SMST", "SWAP", "T", bskSwap},  {"SMST", "SIMA", "T", bskNorm},
      {"RPEQ", "SIMA", "G", bskRepo},  {"RPEQ", "SIMA", "I", bskRepo},
      {"RPEQ", "SIMA", "T", bskNorm},  // a REPO board, not a REPO trade
      {"RPEQ", "SIMGC", "G", bskDpRp}, {"RPEQ", "SIMGC", "T", bskDepz},
      {"RPEQ", "DEPZ", "T", bskDepz},  // on a REPO board the instrument type is not asked
  };
  TBuySellFormatter formatter(BuySell);
  for (const Case& c : cases)
    EXPECT_EQ(formatter.Kind(Trade(c.board, c.code, c.type, "B")), c.expect) << c.board << " " << c.code << " " << c.type;
}

TEST_F(KvFormatters, FixedRepoFlagNeverAsksTheBoardButStillShowsSwapsAndCredits) {
  // With the flag fixed to false, the REPO board and the type "G" are ignored. DEPZ then falls
  // through to its instrument type Z and gives bskCred, not a deposit kind.
  TBuySellFormatter notRepo(BuySell, false);
  EXPECT_EQ(notRepo.Kind(Trade("RPEQ", "SIMA", "G", "B")), bskNorm);
  EXPECT_EQ(notRepo.Kind(Trade("RPEQ", "DEPZ", "G", "B")), bskCred);
  // With the flag fixed to true, each row is a REPO and only the security can refine it. On SMST
  // the code SIMGC finds no security, so the plain bskRepo remains. On RPEQ its market GCDP makes
  // it bskDpRp, even for trade type "T".
  TBuySellFormatter repo(BuySell, true);
  EXPECT_EQ(repo.Kind(Trade("SMST", "SIMA", "T", "B")), bskRepo);
  EXPECT_EQ(repo.Kind(Trade("SMST", "SIMGC", "T", "B")), bskRepo) << "no such security on SMST";
  EXPECT_EQ(repo.Kind(Trade("RPEQ", "SIMGC", "T", "B")), bskDpRp);
}

TEST_F(KvFormatters, TextAndHintAreTheCatalogueTextsOfKindAndSide) {
  TBuySellFormatter formatter(BuySell);
  struct Case {
    const char *code, *side, *text, *hint;
  };
  // The catalogue names are put together from kind, side and use: Cred, B and Text make
  // BuySellCredBText.
  const Case cases[] = {{"CRED", "B", "BuySellCredBText", "BuySellCredBHint"},
                        {"CRED", "S", "BuySellCredSText", "BuySellCredSHint"},
                        {"SIMA", "S", "BuySellNormSText", "BuySellNormSHint"}};
  for (const Case& c : cases) {
    table::TVyxRecord* row = Trade("SMST", c.code, "T", c.side);
    EXPECT_EQ(formatter.Format(BuySell, row, {}), foundation::ConstText(S(c.text))) << c.text;
    EXPECT_EQ(formatter.GetHint(BuySell, row), foundation::ConstText(S(c.hint))) << c.hint;
  }
  // The loop compares two catalogue reads, which would agree even if both gave the same wrong
  // text. These two checks pin actual words.
  EXPECT_EQ(formatter.Format(BuySell, Trade("SMST", "CRED", "T", "B"), {}), S("Loan"));
  EXPECT_EQ(formatter.GetHint(BuySell, Trade("SMST", "CRED", "T", "S")), S("Borrow money"));
}

TEST_F(KvFormatters, TheSecurityIsCachedPerRow) {
  TBuySellFormatter formatter(BuySell);
  table::TVyxRecord* row = Trade("SMST", "CRED", "T", "B");
  EXPECT_EQ(formatter.Kind(row), bskCred);
  // The same row with another security is a new row identifier only when it is another row.
  table::TVyxRecord* other = Trade("SMST", "SWAP", "T", "B");
  // Asking for the other row in between makes a cache that holds a single row drop the first one.
  // The last question must therefore find CRED again and not answer with the swap.
  EXPECT_EQ(formatter.Kind(other), bskSwap);
  EXPECT_EQ(formatter.Kind(row), bskCred);
}

// The buy/sell pair keeps what it learnt of boards and securities: each change
// of a board, a security or the row itself must reach the next cell painted.
TEST_F(KvFormatters, KeptAnswersFollowChangesOfBoardsSecuritiesAndTheRow) {
  // A change counts as stored only after Post, so the helper runs the full Edit, set, Post
  // sequence for one field at a time.
  auto edit = [](table::TVyxRecord* Row, const char* Name, const rtl::Variant& Value) {
    Row->Edit();
    Row->SetDataN(S(Name), Value);
    Row->Post();
  };
  // The key values must come in the order of the table's primary key, and the row must exist,
  // since the position found is used without a check.
  auto stored = [this](const char* Table, const table::TVyxRowValues& Key) {
    table::TVyxView* primary = Session.Table(S(Table))->PrimaryView();
    return primary->Records()->GetItem(primary->Find(Key));
  };
  TBuySellFormatter formatter(BuySell);
  TKVBuySellRenderer renderer(BuySell);
  table::TVyxRecord* trade = Trade("RPEQ", "SIMGC", "G", "B");
  // The trade variable is captured by reference, so giving it a new row later makes the same
  // helper check that row. The renderer is asked between two formatter calls, which shows that
  // neither disturbs what the other has kept.
  auto expect = [&](TBuySellKind Kind, char16_t Side, const char* Step) {
    // Asked twice in turn, as a grid paints the cell's colours and its text.
    EXPECT_EQ(formatter.Kind(trade), Kind) << Step;
    EXPECT_EQ(renderer.GetBuySell(BuySell, trade), Side) << Step;
    EXPECT_EQ(formatter.Kind(trade), Kind) << Step;
  };
  expect(bskDpRp, u'S', "deposit REPO");
  // Only the security changes here, not the trade. The trade is still "G" on a REPO board, so it
  // drops from bskDpRp to bskRepo and its side stays swapped.
  edit(stored("SECURITIES", {S("RPEQ"), S("SIMGC")}), "MARKETCODE", S("FNDT"));
  expect(bskRepo, u'S', "the security left the deposit market");
  table::TVyxRecord* board = stored("BOARDS", {S("RPEQ")});
  // The value goes from 3145731 to 3, which takes away the part that made this a REPO board. The
  // kind becomes normal and the side B is no longer shown as S.
  edit(board, "ORDERMETHODS", int64_t(3));
  expect(bskNorm, u'B', "the board lost its REPO methods");
  edit(board, "ORDERMETHODS", int64_t(3145731));
  edit(board, "SYS_USERSTATUS", false);
  expect(bskNorm, u'B', "the user no longer chose the board");
  edit(board, "SYS_USERSTATUS", true);
  expect(bskRepo, u'S', "chosen again");
  // These are two separate posts. Between them the row names SIMGC on SMST, which is no known
  // security, so the kind is asked only after both.
  edit(trade, "SECBOARD", S("SMST"));
  edit(trade, "SECCODE", S("CRED"));
  expect(bskCred, u'B', "the row names another board and security");
  // The code stays CRED, which RPEQ does not have. With trade type "T" as well, neither REPO nor
  // an instrument type applies, and bskNorm is left.
  edit(trade, "SECBOARD", S("RPEQ"));
  edit(trade, "TRADETYPE", S("T"));
  expect(bskNorm, u'B', "a REPO board, no longer a REPO trade");
  // A row being edited shows its values before they are posted, and again after a cancel.
  trade->Edit();
  // There is deliberately no Post: a cell painted during an edit has to show the pending values.
  // The cancel must then bring back RPEQ, CRED and "T", and with them bskNorm.
  trade->SetDataN(S("SECBOARD"), S("SMST"));
  trade->SetDataN(S("SECCODE"), S("SWAP"));
  expect(bskSwap, u'B', "edited, not yet posted");
  trade->Cancel();
  expect(bskNorm, u'B', "the edit cancelled");

  // A security that leaves the table is not read any more.
  trade = Trade("RPEQ", "DEPZ", "G", "B");
  expect(bskDpRp, u'S', "deposit REPO on a deposit-market security");
  // The board and the trade type still say REPO after the deletion. Only the deposit market is
  // lost with the security, so the kind falls to bskRepo and not to bskNorm.
  EXPECT_TRUE(Session.Table(S("SECURITIES"))->Delete({S("RPEQ"), S("DEPZ")}));
  expect(bskRepo, u'S', "the security deleted");

  // A cleared table numbers its rows from the start again.
  Trades->Clear();
  trade = Trade("SMST", "SWAP", "T", "S");
  expect(bskSwap, u'S', "a new row under an old row identifier");
}

TEST_F(KvFormatters, RendererSwapsTheSidesOfRepoRowsOnly) {
  TKVBuySellRenderer renderer(BuySell);
  struct Case {
    const char *board, *type, *side;
    char16_t expect;
  };
  // A swap needs both the REPO board and a REPO trade type. "G" on SMST and "T" on RPEQ each meet
  // one condition and keep their side.
  const Case cases[] = {{"RPEQ", "G", "B", u'S'}, {"RPEQ", "G", "S", u'B'}, {"RPEQ", "T", "B", u'B'},
                        {"SMST", "G", "B", u'B'}, {"SMST", "T", "S", u'S'}};
  for (const Case& c : cases)
    EXPECT_EQ(renderer.GetBuySell(BuySell, Trade(c.board, "SIMA", c.type, c.side)), c.expect)
        << c.board << " " << c.type << " " << c.side;
  // The fixed flag replaces both conditions, so even a "T" trade on the ordinary board is swapped.
  TKVBuySellRenderer fixedRepo(BuySell, true);
  EXPECT_EQ(fixedRepo.GetBuySell(BuySell, Trade("SMST", "SIMA", "T", "B")), u'S');
}

TEST_F(KvFormatters, BothBuySellClassesAreMadeByQualifiedName) {
  // The names can be resolved only after this registration. The part before the dot belongs to the
  // name, and it differs between the formatter and the renderer.
  RegisterEditionRenderers();
  rtl::Ref<rtl::IInterface> formatter = marketdata::CreateColumnObject(S("kvFormat.TBuySellFormatter"), BuySell);
  ASSERT_TRUE(formatter);
  EXPECT_NE(dynamic_cast<TBuySellFormatter*>(formatter.get()), nullptr);
  rtl::Ref<rtl::IInterface> renderer = marketdata::CreateColumnObject(S("kvVyxFormat.TKVBuySellRenderer"), BuySell);
  EXPECT_NE(dynamic_cast<TKVBuySellRenderer*>(renderer.get()), nullptr);
  // An unknown class name gives an empty reference instead of an exception, so a caller has to
  // test the result.
  EXPECT_FALSE(marketdata::CreateColumnObject(S("kvFormat.TNoSuchFormatter"), BuySell));
  EXPECT_NE(dynamic_cast<TExtTradeStatusRenderer*>(marketdata::FindRenderer(S("ExtTradeStatus")).get()), nullptr);
}

TEST(KvRenderers, ExtTradeStatusImagesAndAuctionStatus) {
  InitEditionTexts();
  mdtest::Store store;
  table::TVyxTable* t = mdtest::AddTable(store.get(), "T",
                                         {{"STATUS", table::dtChar, 1}, {"PERIOD", table::dtChar, 1}});
  table::TVyxColumn* status = t->Columns()->Find(S("STATUS"));
  TExtTradeStatusRenderer images;
  struct ImageCase {
    const char* status;
    int expect;
  };
  // The letters A, M and D map to images 2, 3 and 4. A status without an image, such as X, gives
  // -1.
  for (const ImageCase& c : {ImageCase{"A", 2}, ImageCase{"M", 3}, ImageCase{"D", 4}, ImageCase{"X", -1}})
    EXPECT_EQ(images.GetImageIndex(status, mdtest::AddRow(t, {{"STATUS", S(c.status)}})), c.expect) << c.status;

  TAuctStatsStatusFormatter auction;
  struct AuctCase {
    const char *period, *status;
    bool finished;
  };
  // "Finished" needs period K and status H together. If either differs, the text passed in comes
  // back unchanged and the hint is empty.
  for (const AuctCase& c : {AuctCase{"K", "H", true}, AuctCase{"D", "H", false}, AuctCase{"K", "A", false}}) {
    table::TVyxRecord* row = mdtest::AddRow(t, {{"PERIOD", S(c.period)}, {"STATUS", S(c.status)}});
    EXPECT_EQ(auction.Format(status, row, S(c.status)), c.finished ? S("Finished") : S(c.status)) << c.period << c.status;
    EXPECT_EQ(auction.GetHint(status, row), c.finished ? S("Finished") : QString()) << c.period << c.status;
  }
  // Without a PERIOD column the status cannot be judged, and the formatter throws instead of
  // showing the plain letter. A second formatter is used so that nothing kept from the first table
  // can hide this.
  table::TVyxTable* noPeriod = mdtest::AddTable(store.get(), "U", {{"STATUS", table::dtChar, 1}});
  TAuctStatsStatusFormatter unbound;
  table::TVyxColumn* lone = noPeriod->Columns()->Find(S("STATUS"));
  EXPECT_THROW(unbound.Format(lone, mdtest::AddRow(noPeriod, {{"STATUS", S("H")}}), S("H")), rtl::Exception);
}

TEST(KvRenderers, AccountHintNamesTheTradingAccountOnTheBankAccountCell) {
  InitEditionTexts();
  mdtest::Store store;
  table::TVyxTable* accounts =
      mdtest::AddTable(store.get(), "TRDACC",
                       {{"TRDACCID", table::dtAnsiString, 12}, {"FIRMID", table::dtAnsiString, 12},
                        {"DESCRIPTION", table::dtAnsiString, 30}},
                       "TRDACCID,FIRMID");
  mdtest::AddRow(accounts, {{"TRDACCID", S("ACC1")}, {"FIRMID", S("F1")}, {"DESCRIPTION", S("Own account")}});
  table::TVyxTable* orders = mdtest::AddTable(store.get(), "ORDERS",
                                              {{"FIRMID", table::dtAnsiString, 12}, {"BANKACCID", table::dtAnsiString, 12}});
  // ACCOUNT is not a plain data column: it is added as a reference to TRDACCID in TRDACC. The
  // accounts table is keyed by account and firm, which is why the hinter is also given the FIRMID
  // column.
  table::TVyxColumn* account = orders->Columns()->Add(S("ACCOUNT"), S("TRDACC"), S("TRDACCID"));
  table::TVyxRecord* row = mdtest::AddRow(orders, {{"FIRMID", S("F1")}, {"ACCOUNT", S("ACC1")}, {"BANKACCID", S("B1")}});
  // The account code exists, but only under firm F1. With F2 the pair is not found, so the hint
  // below is empty instead of describing another firm's account.
  table::TVyxRecord* unknown = mdtest::AddRow(orders, {{"FIRMID", S("F2")}, {"ACCOUNT", S("ACC1")}});
  TAccountHinter hinter(account, orders->Columns()->Find(S("FIRMID")));
  EXPECT_EQ(hinter.GetHint(account, row), S("Own account"));
  // The bank account cell shows a different account, so its hint names the trading account first
  // and then adds the description. On the account cell itself the description is enough.
  EXPECT_EQ(hinter.GetHint(orders->Columns()->Find(S("BANKACCID")), row), S("Trading account: ACC1\nOwn account"));
  EXPECT_EQ(hinter.GetHint(account, unknown), QString());
}

TEST(KvRenderers, DepositMarketCodes) {
  for (const char* code : {"DEPZ", "GCDP"}) EXPECT_TRUE(IsDepositMarketCode(S(code))) << code;
  // Codes are compared with their letter case, so "depz" is no deposit market, and neither is an
  // empty code.
  for (const char* code : {"FNDT", "depz", ""}) EXPECT_FALSE(IsDepositMarketCode(S(code))) << code;
  EXPECT_FALSE(IsDepositMarketRow(nullptr));
}

}  // namespace
}  // namespace edition

#include <QApplication>

#include "../forms/forms_test_helpers.h"
#include "controls/tablegrid/table_grid.h"
#include "table/view.h"

namespace edition {
namespace {

// Orders on the ordinary and the CCP REPO board in a bound grid, the direction
// column formatted and coloured as the edition attaches them.
TEST_F(KvFormatters, OrdersGridShowsRepoDirectionsInWords) {
  // A widget needs a running application object, so this comes before the grid is made.
  EnsureFormsApplication();
  // The language is set explicitly so that the words in the picture do not depend on what was
  // active before.
  foundation::Translator().SetLanguage(QStringLiteral("English"));
  table::TVyxTable* orders = Session.Table(S("ORDERS"));
  struct Order {
    int no;
    const char *board, *code, *side;
  };
  for (const Order& o : {Order{1, "SMST", "SIMA", "B"}, Order{2, "SMST", "SIMA", "S"}, Order{3, "RPEQ", "SIMA", "B"},
                         Order{4, "RPEQ", "SIMA", "S"}, Order{5, "RPEQ", "SIMGC", "B"}})
    AddStoreRow(orders, {{"ORDERNO", int64_t(o.no)}, {"SECBOARD", S(o.board)}, {"SECCODE", S(o.code)},
                         {"BUYSELL", S(o.side)}, {"QUANTITY", int64_t(10)}, {"PRICE", 100.0}});
  table::TVyxColumn* side = orders->Columns()->Find(S("BUYSELL"));
  table::TVyxColumn* text = orders->Columns()->Find(S("BUYSELL.TEXT"));
  ASSERT_NE(text, nullptr);
  // Both objects read the side from BUYSELL but are attached to BUYSELL.TEXT, the column the grid
  // shows. The coded column keeps its plain value. The references take over the new objects, so
  // nothing here deletes them.
  text->SetFormatter(rtl::Ref<table::IVyxFormat>(new TBuySellFormatter(side)));
  text->SetRenderer(rtl::Ref<rtl::IInterface>(new TKVBuySellRenderer(side)));

  controls::TVyxGrid grid;
  // The grid's columns name their fields as text and are added before the view is set.
  for (const char* field : {"ORDERNO", "SECBOARD", "SECCODE", "BUYSELL.TEXT", "QUANTITY", "PRICE"})
    grid.Columns()->Add()->SetMapping(S(field));
  grid.SetView(orders->DefaultView());
  grid.resize(560, 170);
  grid.show();
  // Pending events are handled here so that the grid is laid out and painted before its picture is
  // taken.
  QApplication::processEvents();
  TBuySellFormatter formatter(side);
  table::TVyxView* view = orders->DefaultView();
  QStringList shown;
  // Formatting goes through the record and the column, so this tests the attached formatter in the
  // way a grid would use it.
  for (int i = 0; i < view->Records()->Count(); ++i) shown << view->Records()->GetItem(i)->Format(text);
  EXPECT_EQ(shown.size(), 5);
  // Positions 0 and 2 are orders 1 and 3, both buys of SIMA, so the board is the only relevant
  // difference between them.
  EXPECT_NE(shown[0], shown[2]) << "an ordinary buy and a REPO buy read differently";
  SaveScreenshot(&grid, S("edition_orders_repo.png"));
}

}  // namespace
}  // namespace edition
