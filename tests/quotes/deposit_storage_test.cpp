/*
 * Checks the deposit term and refusal texts as plain functions, then the storage that fills in and
 * links rows across two stores. A storage test adds rows or changes fields in tables built by the
 * fixture, and the storage reacts by completing the same row or by writing to another table. The
 * test then reads the outcome back from the rows. Links between quotes, deals and trades may also
 * wait in queues until the session timer is run, so those tests call it by hand. The storage
 * starts only when a test asks for it, because what exists before that moment is part of what is
 * tested.
 */
#include "quotes/deposit_storage.h"

#include <gtest/gtest.h>

#include "marketdata/reference_tables.h"
#include "quotes/deposit_terms.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"

namespace quotes {
namespace {

using mdtest::AddRow;
using mdtest::AddTable;
using mdtest::SetValue;
using table::dtAnsiString;
using table::dtBoolean;
using table::dtChar;
using table::dtDate;
using table::dtDouble;
using table::dtFixed;
using table::dtInteger;
using table::dtInt64;
using table::TVyxRecord;
using table::TVyxTable;

// The days are the number times the length of its unit: 2 weeks give 14, 3 months give 90 (30
// each) and 1 year gives 365. The name is rebuilt as number, one space and unit, which is why
// "12d" becomes "12 d" and a bare 30 becomes "30 " with a trailing space. A zero or overflowing
// term counts as not found.
TEST(DepositTerms, ATermIsTheFirstNumberAndTheWordAfterIt) {
  struct Case {
    const char* board;
    bool found;
    int days;
    const char* name;
  };
  const Case cases[] = {
      {"Депозит 1 нед.", true, 7, "1 нед."},  // the dot is kept in the name, dropped for the lookup
      {"GC deposit 2 weeks", true, 14, "2 weeks"},
      {"3 Months", true, 90, "3 Months"},     // case is ignored
      {"1 год", true, 365, "1 год"},
      {"CCP 12d", true, 12, "12 d"},
      {"5 lots", true, 5, "5 lots"},          // a unit outside the words counts days
      {"Deposit 30", true, 30, "30 "},
      {"GC deposit", false, 0, ""},
      {"0 days", false, 0, ""},
      {"9999999 years", false, 0, ""},       // more days than an int holds
      {"99999999999 days", false, 0, ""},    // not a number
  };
  for (const Case& c : cases) {
    // Both outputs start afresh in each pass, so a term found for one board cannot satisfy the
    // check of the next one.
    int days = 0;
    QString name;
    EXPECT_EQ(ParseTerm(QString::fromUtf8(c.board), days, name), c.found) << c.board;
    EXPECT_EQ(days, c.days) << c.board;
    EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.board;
  }
}

// A number in the reply's own field wins over the text. If that field is empty or not numeric, the
// last run of digits in the text is used: with "n/a" the text "(10051) deal 42 is active" gives
// 42, not 10051. A last run too long for 64 bits gives 0 and does not fall back to an earlier
// number.
TEST(DepositTerms, TheBlockingDealIsTheReplysOrTheLastDigitsOfTheText) {
  struct Case {
    const char* on;
    const char* text;
    int64_t deal;
  };
  const Case cases[] = {
      {"700051", "(10051) Deposit 5001 has an active negotiated deal, deal 123.", 700051},
      {"", "(10051) Deposit 5001 has an active negotiated deal, deal 123456.", 123456},
      {"n/a", "(10051) deal 42 is active", 42},
      {"", "(10051) a deal is active", 10051},  // the caller takes the code itself for no number
      {"", "no digits at all", 0},
      {"", "deal 99999999999999999999", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RefusalDealNumber(QString::fromUtf8(c.on), QString::fromUtf8(c.text)), c.deal) << c.text;
}

// The auxiliary store and the principal one, with hand-made tables holding
// the columns the helpers bind; rows reach the helpers through the tables'
// own notifications, as the refresh decoding stores them.
class DepositStorage : public ::testing::Test {
protected:
  // Builds the tables but not the storage, so that a test can still add QUOTE_SEC or seed rows
  // before calling Start.
  void SetUp() override {
    table::TVyxStore* hb = fHb.get();
    fHbBoards = AddTable(hb, "BOARDS",
                         {{"BOARDID", dtAnsiString, 4}, {"BOARDNAME", dtAnsiString, 60}, {"ORDERMETHODS", dtInteger},
                          {"CURRCODE", dtAnsiString, 4}},
                         "BOARDID");
    AddRow(fHbBoards, {{"BOARDID", "GCW1"}, {"BOARDNAME", "GC deposit 1 week"}, {"ORDERMETHODS", 3145731},
                       {"CURRCODE", "SUR"}});
    fHbSecs = AddTable(hb, "SECURITIES",
                       {{"SECBOARD", dtAnsiString, 4}, {"SECCODE", dtAnsiString, 12}, {"SECNAME", dtAnsiString, 60},
                        {"SHORTNAME", dtAnsiString, 10}, {"ASSET", dtAnsiString, 12}, {"FACEUNIT", dtAnsiString, 4},
                        {"CURRENCYID", dtAnsiString, 4}, {"SYS_EXTERNALSECURITY", dtAnsiString, 4},
                        {"SYS_INVALUESET", dtBoolean}, {"SECTYPE", dtChar, 1}, {"QUOTEBASIS", dtChar, 1},
                        {"FACEVALUE", dtDouble}, {"DECIMALS", dtInteger}, {"MINSTEP", dtDouble},
                        {"PRICEMINSTEP", dtDouble}, {"LOTSIZE", dtInteger}, {"SETTLEDATE2", dtDate}},
                       "SECBOARD,SECCODE");
    // The only principal security at the outset. Its date, 46007, is what a deposit security with
    // the same board and code must receive, and its name must survive the attempt to create it
    // again.
    AddRow(fHbSecs, {{"SECBOARD", "GCW1"}, {"SECCODE", "SIMGC"}, {"SECNAME", "GC deposit"},
                     {"SETTLEDATE2", rtl::Variant::FromDate(46007)}});
    fNegdeals = AddTable(hb, "NEGDEALS",
                         {{"DEALNO", dtInt64}, {"REPORATE", dtDouble}, {"RFQQUOTENO", dtInt64},
                          {"BASICQUOTE", dtBoolean}, {"REPOQUOTE", dtBoolean}},
                         "DEALNO");
    fTrades = AddTable(hb, "TRADES",
                       {{"TRADENO", dtInt64}, {"ORDERNO", dtInt64}, {"CPORDERNO", dtInt64},
                        {"MAKERFLAG", dtChar, 1}, {"RFQQUOTENO", dtInt64}},
                       "TRADENO");
    fBenchmarks = AddTable(hb, "BENCHMARKS", {{"BENCHMARK", dtAnsiString, 4}, {"VALUE", dtFixed}}, "BENCHMARK");
    AddRow(fBenchmarks, {{"BENCHMARK", "RUSF"}, {"VALUE", table::TFixed(1525, 2)}});

    table::TVyxStore* aux = fAux.get();
    fBoards = AddTable(aux, "DEPOSIT_BOARD",
                       {{"BOARDID", dtAnsiString, 4}, {"BOARDNAME", dtAnsiString, 60}, {"ORDERMETHODS", dtInteger}},
                       "BOARDID");
    fSecs = AddTable(aux, "DEPOSIT_SEC",
                     {{"SECBOARD", dtAnsiString, 4}, {"SECBOARD.TEXT", dtAnsiString, 60}, {"SECCODE", dtAnsiString, 12},
                      {"CURRENCYID", dtAnsiString, 4}, {"REPOTERM", dtInteger}, {"REPOTERMNAME", dtAnsiString, 12},
                      {"SETTLEDATE2", dtDate}},
                     "SECBOARD,SECCODE");
    fDeposits = AddTable(aux, "DEPOSIT",
                         {{"DEPOSITNO", dtInt64}, {"SECCODE", dtAnsiString, 12}, {"CURRENCYID", dtAnsiString, 4},
                          {"FIRMID", dtAnsiString, 12}, {"BANKACCID", dtAnsiString, 12}, {"STARTDATE", dtDate},
                          {"ENDDATE", dtDate}, {"INITIALVALUE", dtFixed}, {"INITIALPRICE", dtDouble},
                          {"CURRENTVALUE", dtFixed}, {"CURRENTPRICE", dtDouble}, {"RETURNVALUE", dtFixed},
                          {"DEPOSITRATETYPE", dtChar, 1}},
                         "DEPOSITNO");
    fCpLists = AddTable(aux, "CPLIST",
                        {{"CPLISTID", dtInt64}, {"NAME", dtAnsiString, 30}, {"TYPE", dtChar, 1},
                         {"STATUS", dtChar, 1}, {"FIRMDENYCPLIST", dtBoolean}},
                        "CPLISTID");
    // Two lists are needed to see the deny mark move from one to the other. Number 99 is
    // deliberately absent, for the case of a firm naming an unknown list.
    for (int id : {5, 7}) AddRow(fCpLists, {{"CPLISTID", id}, {"NAME", "list"}});
    fQuoteFirms = AddTable(aux, "QUOTE_FIRM", {{"FIRMID", dtAnsiString, 12}, {"CPLISTID", dtInt64}}, "FIRMID");
    fQuotes = AddTable(aux, "QUOTE", QuoteColumns(true), "QUOTENO");
    fBook = AddTable(aux, "QUOTEBOOK", QuoteColumns(false), "QUOTENO");
    fLinks = AddTable(aux, "NEGDEALQUOTELINK", {{"ORDERNO", dtInt64}, {"QUOTENO", dtInt64}}, "ORDERNO");
    fOffers = AddTable(aux, "RECEIVED_OFFER",
                       {{"SECCODE", dtAnsiString, 12}, {"QUOTENOBUY", dtInt64}, {"QUOTENOSELL", dtInt64},
                        {"PRICEBUY", dtDouble}, {"PRICESELL", dtDouble}},
                       "SECCODE");
  }
  // The storage is given raw pointers to both stores, so it goes while they still stand. Resetting
  // is harmless if the test has already done it.
  void TearDown() override { fStorage.reset(); }

  // The lists are static because an initializer_list only refers to its array: returning one built
  // from a local array would leave the caller with a dangling reference. Own quotes carry the
  // benchmark and account columns, which the book lacks.
  static std::initializer_list<mdtest::Col> QuoteColumns(bool Own) {
    static const std::initializer_list<mdtest::Col> own = {
        {"QUOTENO", dtInt64},      {"SECBOARD", dtAnsiString, 4}, {"SECCODE", dtAnsiString, 12},
        {"PRICE", dtDouble},          {"BUYSELL", dtChar, 1},        {"STATUS", dtChar, 1},
        {"FIRMID", dtAnsiString, 12}, {"USERID", dtAnsiString, 12},  {"QUOTETYPE", dtChar, 1},
        {"ISOPENREPO", dtChar, 1},    {"BENCHMARKID", dtAnsiString, 4}, {"FLOATINGRATE", dtChar, 1},
        {"BENCHMARKVALUE", dtFixed},  {"TRDACCID", dtAnsiString, 12}, {"CLIENTCODE", dtAnsiString, 12},
        {"BROKERREF", dtAnsiString, 20}, {"EXTREF", dtAnsiString, 12}};
    static const std::initializer_list<mdtest::Col> book = {
        {"QUOTENO", dtInt64},  {"SECCODE", dtAnsiString, 12}, {"PRICE", dtDouble},
        {"BUYSELL", dtChar, 1},   {"STATUS", dtChar, 1},         {"FIRMID", dtAnsiString, 12},
        {"QUOTETYPE", dtChar, 1}, {"ISOPENREPO", dtChar, 1}};
    return Own ? own : book;
  }

  // Must be called before a test expects any reaction to its rows. Rows added earlier are seen
  // only as existing content, which one of the offer tests relies on.
  void Start() { fStorage = std::make_unique<TDepositStorage>(fAux.get(), nullptr, false, fHb.get()); }

  // Adds an open quote to the book. All quotes share one security, so they compete for the same
  // offer row. The default type counts as an offer, while "R" does not; tests take a quote out of
  // the running by setting its status to "W".
  TVyxRecord* Quote(int64_t No, const char* Side, double Price, const char* Type = "B") {
    return AddRow(fBook, {{"QUOTENO", No}, {"SECCODE", "SIMGC"}, {"PRICE", Price}, {"BUYSELL", Side},
                          {"STATUS", "O"}, {"QUOTETYPE", Type}});
  }
  // Looks the row up on every call instead of keeping a pointer, since the storage creates and
  // removes it as quotes change. Null means that neither side has an offer.
  TVyxRecord* Offer() { return fOffers->Records()->Find({rtl::Variant(QStringLiteral("SIMGC"))}); }

  // Declared ahead of fStorage: members are destroyed in reverse order, so the stores outlive the
  // storage that points to them.
  mdtest::Store fHb, fAux;
  TVyxTable *fHbBoards = nullptr, *fHbSecs = nullptr, *fNegdeals = nullptr, *fTrades = nullptr, *fBenchmarks = nullptr;
  TVyxTable *fBoards = nullptr, *fSecs = nullptr, *fDeposits = nullptr, *fCpLists = nullptr, *fQuoteFirms = nullptr,
            *fQuotes = nullptr, *fBook = nullptr, *fLinks = nullptr, *fOffers = nullptr, *fQuoteSecs = nullptr;
  std::unique_ptr<TDepositStorage> fStorage;
};

// The instance pointer follows the object's lifetime: null before Start, set while the storage
// lives and null again after the reset. The fixture depends on this, as each test builds a storage
// of its own.
TEST_F(DepositStorage, IsTheSingleInstanceWhileItLives) {
  EXPECT_EQ(TDepositStorage::Instance(), nullptr);
  Start();
  EXPECT_EQ(TDepositStorage::Instance(), fStorage.get());
  EXPECT_TRUE(fStorage->Boards()->Exists());
  // QUOTE_SEC is missing here: its helper exists unbound.
  EXPECT_FALSE(fStorage->QuoteSecs()->Exists());
  fStorage.reset();
  EXPECT_EQ(TDepositStorage::Instance(), nullptr);
}

TEST_F(DepositStorage, BoardsTakeTheirNameAndOrderMethodsFromThePrincipalBoards) {
  Start();
  // The values given here are meant to lose. BOARDS has GCW1, so "?" and 3 are replaced while the
  // row is being added; NONE has no match there and keeps its 3.
  TVyxRecord* known = AddRow(fBoards, {{"BOARDID", "GCW1"}, {"BOARDNAME", "?"}, {"ORDERMETHODS", 3}});
  TVyxRecord* missing = AddRow(fBoards, {{"BOARDID", "NONE"}, {"BOARDNAME", "?"}, {"ORDERMETHODS", 3}});
  EXPECT_EQ(table::AsString(known, "BOARDNAME"), "GC deposit 1 week");
  EXPECT_EQ(table::AsInteger(known, "ORDERMETHODS"), 3145731);
  EXPECT_EQ(table::AsInteger(missing, "ORDERMETHODS"), 3);
}

TEST_F(DepositStorage, DepositSecuritiesReadTheTermFromTheBoardNameAndTheReturnDateFromTheSecurity) {
  Start();
  TVyxRecord* week = AddRow(fSecs, {{"SECBOARD", "GCW1"}, {"SECBOARD.TEXT", "GC deposit 1 week"}, {"SECCODE", "SIMGC"}});
  // The board name alone would give 14 days, so the 3 read back below proves that the given term
  // was not overwritten.
  TVyxRecord* given = AddRow(fSecs, {{"SECBOARD", "GCW2"}, {"SECBOARD.TEXT", "GC deposit 2 weeks"},
                                     {"SECCODE", "SIMGC"}, {"REPOTERM", 3}, {"REPOTERMNAME", "3 days"}});
  // Without a number in the board name the term stays null, so it cannot be mistaken for a term of
  // zero days.
  TVyxRecord* none = AddRow(fSecs, {{"SECBOARD", "GCXX"}, {"SECBOARD.TEXT", "GC deposit"}, {"SECCODE", "SIMGC"}});
  EXPECT_EQ(table::AsInteger(week, "REPOTERM"), 7);
  EXPECT_EQ(table::AsString(week, "REPOTERMNAME"), "1 week");
  EXPECT_EQ(table::AsInteger(given, "REPOTERM"), 3);  // a term the service gives stays
  EXPECT_TRUE(none->GetIsNullN(QStringLiteral("REPOTERM")));
  EXPECT_EQ(table::AsDate(week, "SETTLEDATE2"), 46007);
  EXPECT_TRUE(given->GetIsNullN(QStringLiteral("SETTLEDATE2")));  // no such principal security
  EXPECT_EQ(fStorage->DepositSecs()->Find(QStringLiteral("GCW1"), QStringLiteral("SIMGC")), week);
}

TEST_F(DepositStorage, OnlyADepositOfLRateTypeIsFloating) {
  Start();
  AddRow(fDeposits, {{"DEPOSITNO", 5001}, {"DEPOSITRATETYPE", "F"}});
  AddRow(fDeposits, {{"DEPOSITNO", 5002}, {"DEPOSITRATETYPE", "L"}});
  TDepositsTable* deposits = fStorage->Deposits();
  EXPECT_FALSE(deposits->FloatingRateDeposit(5001));
  EXPECT_TRUE(deposits->FloatingRateDeposit(5002));
  // A deposit that is not in the table is reported as not floating, so callers need no lookup of
  // their own before asking.
  EXPECT_FALSE(deposits->FloatingRateDeposit(5003));
  EXPECT_EQ(deposits->FindDeposit(5003), nullptr);
}

// At most one of the two lists carries the mark at a time. It is set when the firm's row arrives
// and moves as CPLISTID changes from 5 to 7 and then to 99.
TEST_F(DepositStorage, TheFirmsDenyListIsTheOneItsQuoteFirmRowNames) {
  Start();
  const auto marked = [this](int Id) {
    return table::AsBoolean(fCpLists->Records()->Find({rtl::Variant(Id)}), "FIRMDENYCPLIST");
  };
  TVyxRecord* firm = AddRow(fQuoteFirms, {{"FIRMID", "MC0001000000"}, {"CPLISTID", 5}});
  EXPECT_TRUE(marked(5));
  EXPECT_FALSE(marked(7));
  // The change has to do two things: clear list 5 and mark list 7. Doing only the second would
  // leave both marked.
  SetValue(firm, "CPLISTID", 7);
  EXPECT_FALSE(marked(5));
  EXPECT_TRUE(marked(7));
  // A list the service does not know is skipped; the old one is still cleared.
  SetValue(firm, "CPLISTID", 99);
  EXPECT_FALSE(marked(7));
  // The lookup returns the number stored in the firm's row even though no list 99 exists. A firm
  // without a row gives 0.
  EXPECT_EQ(fStorage->QuoteFirms()->FindCpListID(QStringLiteral("MC0001000000")), 99);
  EXPECT_EQ(fStorage->QuoteFirms()->FindCpListID(QStringLiteral("NOBODY")), 0);
}

TEST_F(DepositStorage, ARenamedListIsAnnounced) {
  Start();
  int told = 0;
  // The callback captures a local counter by reference, which holds because nothing changes the
  // lists after the test's last line.
  fStorage->OnCpListRenamed = [&told] { ++told; };
  TVyxRecord* list = fCpLists->Records()->Find({rtl::Variant(5)});
  // A change to another field of the list must stay silent; only the new name below raises the
  // count to 1.
  SetValue(list, "STATUS", "A");
  EXPECT_EQ(told, 0);
  SetValue(list, "NAME", "renamed");
  EXPECT_EQ(told, 1);
}

// The flag depends only on whether BENCHMARKID is filled, so quote 3 is built with a name that
// BENCHMARKS does not hold. Its value reads as zero, while a quote with no benchmark keeps a null
// value.
TEST_F(DepositStorage, AQuoteWithABenchmarkIsFloatingAndTakesItsValue) {
  Start();
  TVyxRecord* floating = AddRow(fQuotes, {{"QUOTENO", 1}, {"BENCHMARKID", "RUSF"}});
  TVyxRecord* fixed = AddRow(fQuotes, {{"QUOTENO", 2}});
  TVyxRecord* unknown = AddRow(fQuotes, {{"QUOTENO", 3}, {"BENCHMARKID", "NONE"}});
  EXPECT_EQ(table::AsString(floating, "FLOATINGRATE"), "Y");
  EXPECT_EQ(table::AsFixed(floating, "BENCHMARKVALUE"), table::TFixed(1525, 2));
  EXPECT_EQ(table::AsString(fixed, "FLOATINGRATE"), "N");
  EXPECT_TRUE(fixed->GetIsNullN(QStringLiteral("BENCHMARKVALUE")));
  EXPECT_EQ(table::AsFixed(unknown, "BENCHMARKVALUE"), table::TFixed::Zero());
}

TEST_F(DepositStorage, ABasketMissingFromTheSecuritiesIsCreatedThere) {
  // Added before Start so that the helper for this table is bound; without the table it exists but
  // is unbound. Having only the two key columns forces the other values of the new security to
  // come from defaults or from the board.
  fQuoteSecs = AddTable(fAux.get(), "QUOTE_SEC", {{"SECBOARD", dtAnsiString, 4}, {"SECCODE", dtAnsiString, 12}},
                        "SECBOARD,SECCODE");
  Start();
  AddRow(fQuoteSecs, {{"SECBOARD", "GCW1"}, {"SECCODE", "RFQBasketGCC"}});
  AddRow(fQuoteSecs, {{"SECBOARD", "GCW1"}, {"SECCODE", "SIMB"}});  // no basket: nothing
  TVyxRecord* sec = fHbSecs->Records()->Find({rtl::Variant(QStringLiteral("GCW1")), rtl::Variant(QStringLiteral("RFQBasketGCC"))});
  ASSERT_NE(sec, nullptr);
  // The count is the security from the fixture plus the one basket. A third row would mean that
  // SIMB had been taken for a basket too.
  EXPECT_EQ(fHbSecs->Records()->Count(), 2);
  EXPECT_EQ(table::AsString(sec, "ASSET"), "RU000A0JW4Z1");
  EXPECT_EQ(table::AsInteger(sec, "LOTSIZE"), 1000);
  EXPECT_EQ(table::AsInteger(sec, "DECIMALS"), 4);
  // One unit of the fourth decimal, not a quarter.
  EXPECT_DOUBLE_EQ(table::AsDouble(sec, "MINSTEP"), 0.0001);
  EXPECT_DOUBLE_EQ(table::AsDouble(sec, "PRICEMINSTEP"), 0.0001);
  EXPECT_EQ(table::AsString(sec, "CURRENCYID"), "SUR");  // the board's currency
  EXPECT_EQ(table::AsString(sec, "FACEUNIT"), "RUB");
  EXPECT_EQ(table::AsString(sec, "SECTYPE"), "O");
  EXPECT_EQ(table::AsString(sec, "QUOTEBASIS"), "R");
  EXPECT_EQ(table::AsString(sec, "SYS_EXTERNALSECURITY"), "RFQ");
  EXPECT_TRUE(table::AsBoolean(sec, "SYS_INVALUESET"));
}

// With the optional columns present, given values win over defaults. A missing step is derived
// from the decimals as a power of ten: 2 decimals give 0.01 and 0 decimals give 1, while a given
// 0.05 is kept although the decimals would yield 0.01. A null lot becomes 1 here.
TEST_F(DepositStorage, ACreatedSecurityTakesWhatTheQuoteSecurityGives) {
  fQuoteSecs = AddTable(fAux.get(), "QUOTE_SEC",
                        {{"SECBOARD", dtAnsiString, 4}, {"SECCODE", dtAnsiString, 12}, {"SECTYPE", dtChar, 1},
                         {"DECIMALS", dtInteger}, {"MINSTEP", dtDouble}, {"LOTSIZE", dtInteger},
                         {"SECNAME", dtAnsiString, 60}, {"CURRENCYID", dtAnsiString, 4}},
                        "SECBOARD,SECCODE");
  Start();
  struct Case {
    const char* code;
    const char* type;
    rtl::Variant decimals, minStep, lotSize;
    bool created;
    double expectStep;
    int expectLot;
  };
  // Null means the quote security leaves the value out, which is not the same as zero: DECIMALS of
  // 0 is a real value and leads to a step of 1.
  const rtl::Variant null = rtl::Variant::Null();
  const Case cases[] = {
      {"RFQBasketGCC", "O", 2, null, 10, true, 0.01, 10},       // its lot, its decimals
      {"BASKET1", "O", 0, null, null, true, 1, 1},              // no decimals: a step of 1
      {"BASKET2", "O", 2, 0.05, null, true, 0.05, 1},
      {"RFQBasketAll", "E", 2, null, null, false, 0, 0},        // its type says it is no basket
      {"SIMGC", "O", 2, null, null, false, 0, 0},               // already there: never overwritten
  };
  for (const Case& c : cases) {
    AddRow(fQuoteSecs, {{"SECBOARD", "GCW1"}, {"SECCODE", c.code}, {"SECTYPE", c.type}, {"DECIMALS", c.decimals},
                        {"MINSTEP", c.minStep}, {"LOTSIZE", c.lotSize}, {"SECNAME", "From quotes"}});
    TVyxRecord* sec = fHbSecs->Records()->Find({rtl::Variant(QStringLiteral("GCW1")), rtl::Variant(QString::fromLatin1(c.code))});
    // The row's presence is not enough, because SIMGC is there from the fixture. Only a security
    // made from a quote security carries the "RFQ" mark.
    const bool created = sec && table::AsString(sec, "SYS_EXTERNALSECURITY") == "RFQ";
    EXPECT_EQ(created, c.created) << c.code;
    // The row may be null here, as for RFQBasketAll, so the field checks must not run.
    if (!created) continue;
    EXPECT_DOUBLE_EQ(table::AsDouble(sec, "MINSTEP"), c.expectStep) << c.code;
    EXPECT_EQ(table::AsInteger(sec, "LOTSIZE"), c.expectLot) << c.code;
    EXPECT_EQ(table::AsString(sec, "SECNAME"), "From quotes") << c.code;
  }
  // SIMGC kept its own name.
  EXPECT_EQ(table::AsString(fHbSecs->Records()->Find({rtl::Variant(QStringLiteral("GCW1")),
                                                      rtl::Variant(QStringLiteral("SIMGC"))}),
                            "SECNAME"),
            "GC deposit");
}

// A link row joins an order number to a quote number. The order number is matched with a deal's
// DEALNO, and the quote number is copied to RFQQUOTENO: deal 100 gets 9 and deal 200 gets 8.
TEST_F(DepositStorage, ALinkReachesADealWhenItArrivesAndATradeByItsMakerOrTakerOrder) {
  Start();
  AddRow(fLinks, {{"ORDERNO", 100}, {"QUOTENO", 9}});
  AddRow(fLinks, {{"ORDERNO", 200}, {"QUOTENO", 8}});
  TVyxRecord* deal = AddRow(fNegdeals, {{"DEALNO", 100}});
  EXPECT_EQ(table::AsInt64(deal, "RFQQUOTENO"), 9);
  EXPECT_TRUE(table::AsBoolean(deal, "BASICQUOTE"));  // no REPO rate: a basic quote
  EXPECT_FALSE(table::AsBoolean(deal, "REPOQUOTE"));
  TVyxRecord* repo = AddRow(fNegdeals, {{"DEALNO", 200}, {"REPORATE", 7.5}});
  EXPECT_TRUE(table::AsBoolean(repo, "REPOQUOTE"));

  // The taker's trade is linked by the counterparty's order and its own order
  // waits for its negotiated deal.
  TVyxRecord* taker = AddRow(fTrades, {{"TRADENO", 1}, {"ORDERNO", 300}, {"CPORDERNO", 100}, {"MAKERFLAG", "T"}});
  // A maker's trade uses its own order, 200, and so gets quote 8. The counterparty order 555 has
  // no link and plays no part.
  TVyxRecord* maker = AddRow(fTrades, {{"TRADENO", 2}, {"ORDERNO", 200}, {"CPORDERNO", 555}, {"MAKERFLAG", "M"}});
  // Order 100 does have a link, so the null expected below comes from the maker flag alone:
  // neither "M" nor "T" selects an order to look up.
  TVyxRecord* other = AddRow(fTrades, {{"TRADENO", 3}, {"ORDERNO", 100}, {"MAKERFLAG", "X"}});
  EXPECT_EQ(table::AsInt64(taker, "RFQQUOTENO"), 9);
  EXPECT_EQ(table::AsInt64(maker, "RFQQUOTENO"), 8);
  EXPECT_TRUE(other->GetIsNullN(QStringLiteral("RFQQUOTENO")));
  EXPECT_EQ(fStorage->NegdealQuoteLink()->NegdealLinks().count(300), 1u);
  TVyxRecord* later = AddRow(fNegdeals, {{"DEALNO", 300}});
  EXPECT_TRUE(later->GetIsNullN(QStringLiteral("RFQQUOTENO")));  // no link row of its own
  // Runs the pending links. Order 300 was queued with quote 9 by trade 1, and deal 300 now exists
  // to receive it.
  fStorage->ZarelSessionTimer();
  EXPECT_EQ(table::AsInt64(later, "RFQQUOTENO"), 9);
  // Every pending link was taken; the taker trade found again by its
  // counterparty's order queues its own order once more.
  EXPECT_TRUE(fStorage->NegdealQuoteLink()->TradeLinks().empty());
  EXPECT_EQ(fStorage->NegdealQuoteLink()->NegdealLinks().size(), 1u);
}

// The reverse order of arrival: deals and trade first, links second. A new link is only queued, so
// the deal stays null until the timer runs and both the deal and the trade take quote 7.
TEST_F(DepositStorage, ALinkThatArrivesAfterItsRowsIsAppliedAtTheNextTick) {
  Start();
  TVyxRecord* deal = AddRow(fNegdeals, {{"DEALNO", 400}});
  TVyxRecord* trade = AddRow(fTrades, {{"TRADENO", 4}, {"ORDERNO", 401}, {"CPORDERNO", 400}, {"MAKERFLAG", "T"}});
  // Arrives with a quote number already set, so the link to quote 6 added below must leave its 1
  // alone.
  TVyxRecord* linked = AddRow(fNegdeals, {{"DEALNO", 402}, {"RFQQUOTENO", 1}});
  AddRow(fLinks, {{"ORDERNO", 400}, {"QUOTENO", 7}});
  AddRow(fLinks, {{"ORDERNO", 402}, {"QUOTENO", 6}});
  EXPECT_TRUE(deal->GetIsNullN(QStringLiteral("RFQQUOTENO")));
  fStorage->ZarelSessionTimer();
  EXPECT_EQ(table::AsInt64(deal, "RFQQUOTENO"), 7);
  EXPECT_EQ(table::AsInt64(trade, "RFQQUOTENO"), 7);
  EXPECT_EQ(table::AsInt64(linked, "RFQQUOTENO"), 1);  // a set link is never replaced
  // The taker trade found by its counterparty's order queues its own order.
  EXPECT_EQ(fStorage->NegdealQuoteLink()->NegdealLinks().count(401), 1u);
}

// For buys the highest price wins and for sells the lowest, and equal prices go to the lower quote
// number. Buys at 7.20, 7.30 and 7.30 therefore give quote 2, and sells at 7.50 and 7.40 give
// quote 5. The request at 7.00 would win the sell side if its type were ignored.
TEST_F(DepositStorage, TheBestOfferIsTheBestPriceThenTheEarliestQuote) {
  Start();
  TVyxRecord* b1 = Quote(1, "B", 7.20);
  TVyxRecord* b2 = Quote(2, "B", 7.30);
  Quote(3, "B", 7.30);
  Quote(4, "S", 7.50);
  TVyxRecord* s5 = Quote(5, "S", 7.40);
  Quote(6, "S", 7.00, "R");  // a request is no offer
  ASSERT_NE(Offer(), nullptr);
  EXPECT_EQ(table::AsInt64(Offer(), "QUOTENOBUY"), 2);
  EXPECT_DOUBLE_EQ(table::AsDouble(Offer(), "PRICEBUY"), 7.30);
  EXPECT_EQ(table::AsInt64(Offer(), "QUOTENOSELL"), 5);
  EXPECT_DOUBLE_EQ(table::AsDouble(Offer(), "PRICESELL"), 7.40);
  // Losing the best quote forces a new choice among the rest: 7.20 and 7.30 remain, so quote 3
  // takes over.
  SetValue(b2, "STATUS", "W");
  EXPECT_EQ(table::AsInt64(Offer(), "QUOTENOBUY"), 3);
  // A price change alone must also reorder the side: 7.35 now beats the 7.30 of quote 3.
  SetValue(b1, "PRICE", 7.35);
  EXPECT_EQ(table::AsInt64(Offer(), "QUOTENOBUY"), 1);
  // Quote 4 at 7.50 follows, although the request at 7.00 is still in the book.
  SetValue(s5, "STATUS", "W");
  EXPECT_EQ(table::AsInt64(Offer(), "QUOTENOSELL"), 4);
}

TEST_F(DepositStorage, AnOfferStaysWhileEitherSideHasAQuote) {
  Start();
  TVyxRecord* buy = Quote(1, "B", 7.20);
  TVyxRecord* sell = Quote(2, "S", 7.50);
  // Empties only the buy side. Its price and quote number must become null, or the row would go on
  // showing a quote that no longer stands.
  SetValue(buy, "STATUS", "W");
  ASSERT_NE(Offer(), nullptr);
  EXPECT_TRUE(Offer()->GetIsNullN(QStringLiteral("PRICEBUY")));
  EXPECT_TRUE(Offer()->GetIsNullN(QStringLiteral("QUOTENOBUY")));
  EXPECT_EQ(table::AsInt64(Offer(), "QUOTENOSELL"), 2);
  SetValue(sell, "STATUS", "W");
  // With both sides empty the row itself is removed, not just blanked.
  EXPECT_EQ(Offer(), nullptr);
}

TEST_F(DepositStorage, OffersAreBuiltFromTheQuotesAlreadyThere) {
  // These rows go in before the storage exists, so no notification can reach it. The offer appears
  // only if starting the storage also reads the quotes already in the book.
  Quote(1, "B", 7.20);
  Quote(2, "S", 7.50);
  Start();
  ASSERT_NE(Offer(), nullptr);
  EXPECT_EQ(table::AsInt64(Offer(), "QUOTENOBUY"), 1);
  EXPECT_EQ(table::AsInt64(Offer(), "QUOTENOSELL"), 2);
}

}  // namespace
}  // namespace quotes
