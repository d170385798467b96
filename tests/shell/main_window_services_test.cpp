// The main window's services that need no window, on a small store of their
// own: the security search in every option combination, instrument types,
// what a window offers as securities, the "%" and "%%" defaults of
// parameters, the confirmation text, broker references split and joined,
// the withdraw parameter of traders and the messages handler's decision.
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "rtl/ref.h"
#include "shell/main_window.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table_actions/context.h"
#include "browser_double.h"

namespace shell {
namespace services_test {

// Each test here hands a free function of the shell its tables, parameters or strings directly,
// then checks the result or what is left in the parameters. The search tests build a fresh
// SecurityStore and compare record pointers, so an answer must be the very row the store inserted
// and not one with equal values. Many tests walk a local array of cases and stream the inputs into
// the failure message, so a failing case can be told from its neighbours. S and V turn UTF-8
// literals into the strings and variants that the calls take.
QString S(const char* Text) { return QString::fromUtf8(Text); }
rtl::Variant V(const char* Text) { return rtl::Variant(S(Text)); }

// Securities, indices, instruments and search results: one security in the
// store, one index, and search results found in the store ("1") and outside
// it ("2", "3").
struct SecurityStore {
  // Insert takes its values in column order: {"TQBR", "SBER", "EQS"} fills SECBOARD, SECCODE and
  // INSTRID. A new column therefore belongs after the others, or the value lists below must change
  // with it.
  SecurityStore() {
    secs = store->Tables()->Add(S("SECURITIES"));
    secs->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
    secs->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    secs->Columns()->Add(S("INSTRID"), table::dtAnsiString)->SetLength(4);
    secs->SetPrimaryKey(S("SECBOARD,SECCODE"));
    sber = secs->Insert({V("TQBR"), V("SBER"), V("EQS")});
    // INSTRS holds only "EQS", so the instrument "NONE" leads nowhere and this row has no type to
    // be found.
    odd = secs->Insert({V("TQBR"), V("ODD"), V("NONE")});

    indexes = store->Tables()->Add(S("INDEXES"));
    indexes->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
    indexes->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    indexes->Columns()->Add(S("INSTRTYPE"), table::dtAnsiString)->SetLength(1);
    indexes->SetPrimaryKey(S("SECBOARD,SECCODE"));
    // An index carries its INSTRTYPE itself and has no INSTRID, the reverse of a securities row.
    index = indexes->Insert({V("SNDX"), V("IMOEX"), V("I")});

    instruments = store->Tables()->Add(S("INSTRS"));
    instruments->Columns()->Add(S("INSTRID"), table::dtAnsiString)->SetLength(4);
    instruments->Columns()->Add(S("INSTRTYPE"), table::dtAnsiString)->SetLength(1);
    instruments->SetPrimaryKey(S("INSTRID"));
    instruments->Insert({V("EQS"), V("E")});

    results = store->Tables()->Add(S("SYS_SEARCHRESULTS"));
    results->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
    results->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    results->Columns()->Add(S("LOCATION"), table::dtAnsiString)->SetLength(1);
    results->SetPrimaryKey(S("SECBOARD,SECCODE"));
    // This row has the same key as sber. A search that answers sber and not inStore has thus
    // looked at the securities before the results.
    inStore = results->Insert({V("TQBR"), V("SBER"), V("1")});
    web = results->Insert({V("EXT"), V("AAPL"), V("2")});
    outside = results->Insert({V("EXT"), V("TSLA"), V("3")});
    // The location says "1", yet no securities row has this key. The row is found among the
    // results when they are searched, but refused when fsoButVYX asks for results from outside.
    local = results->Insert({V("EXT"), V("OLD"), V("1")});

    // An order is no security, but it carries both key columns, so a search can get from it to
    // sber.
    orders = store->Tables()->Add(S("ORDERS"));
    orders->Columns()->Add(S("ORDERNO"), table::dtInteger);
    orders->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
    orders->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    orders->SetPrimaryKey(S("ORDERNO"));
    order = orders->Insert({rtl::Variant(1), V("TQBR"), V("SBER")});

    // This comes last because it copies pointers set above, and the LOCATION column can be looked
    // up only once it has been added.
    tables = {secs, indexes, instruments, results, results->Columns()->Find(S("LOCATION"))};
  }

  // The initialiser runs before the constructor body, which needs the store at once. The plain
  // pointers below own nothing and are used only while the fixture lives.
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(S("ServicesTest"))};
  table::TVyxTable *secs, *indexes, *instruments, *results, *orders;
  table::TVyxRecord *sber, *odd, *index, *inStore, *web, *outside, *local, *order;
  TSecuritySearchTables tables;
};

// TQBR/SBER is in both the securities and the results, and with every table allowed the securities
// row must win. EXT/AAPL is in the results alone, so it needs fsoOZT.
TEST(FindSecurity, EachOptionCombinationLooksWhereItShould) {
  SecurityStore s;
  // The set butIdx shows that fsoButVYX outweighs fsoIndexes: SNDX/IMOEX is found with fsoIndexes
  // alone and not found with both.
  const TFindSecurityOptions none, idx{fsoIndexes}, ozt{fsoOZT}, outsideOnly{fsoButVYX, fsoOZT},
      all{fsoIndexes, fsoOZT}, butIdx{fsoButVYX, fsoIndexes};
  struct Case {
    const char* board;
    const char* code;
    TFindSecurityOptions options;
    table::TVyxRecord* expect;
  } cases[] = {
      {"TQBR", "SBER", none, s.sber},         {"TQBR", "SBER", all, s.sber},
      {"SNDX", "IMOEX", none, nullptr},       {"SNDX", "IMOEX", idx, s.index},
      {"SNDX", "IMOEX", butIdx, nullptr},     {"EXT", "AAPL", none, nullptr},
      {"EXT", "AAPL", ozt, s.web},            {"EXT", "OLD", ozt, s.local},
      // Outside the store only: never a securities row, only results found outside.
      {"TQBR", "SBER", outsideOnly, nullptr}, {"EXT", "AAPL", outsideOnly, s.web},
      {"EXT", "TSLA", outsideOnly, s.outside}, {"EXT", "OLD", outsideOnly, nullptr},
      {"TQBR", "NONE", all, nullptr},
  };
  // The options are printed as bits because several cases share a board and code and differ only
  // in them.
  for (const Case& c : cases)
    EXPECT_EQ(FindSecurityIn(s.tables, S(c.board), S(c.code), c.options), c.expect)
        << c.board << "/" << c.code << " options " << int(c.options.ToBits());
}

// A record passed in is returned itself if its table is one the options allow. Otherwise its
// SECBOARD and SECCODE are read and searched for like typed values.
TEST(FindSecurity, ARowOfTheSecurityTablesIsItsOwnAnswerAndOtherRowsAreSearched) {
  SecurityStore s;
  EXPECT_EQ(FindSecurityIn(s.tables, s.sber, {}), s.sber);
  EXPECT_EQ(FindSecurityIn(s.tables, s.index, {fsoIndexes}), s.index);
  // Without fsoIndexes an index row is searched by its key, and not found.
  EXPECT_EQ(FindSecurityIn(s.tables, s.index, {}), nullptr);
  // Outside the store only: the securities row is searched among the results.
  EXPECT_EQ(FindSecurityIn(s.tables, s.sber, {fsoButVYX, fsoOZT}), nullptr);
  // The order's TQBR and SBER lead to the securities row, so the answer is sber and not the order
  // passed in.
  EXPECT_EQ(FindSecurityIn(s.tables, s.order, {}), s.sber);
  // A row of INSTRS has neither SECBOARD nor SECCODE, so there is no key to search by.
  EXPECT_EQ(FindSecurityIn(s.tables, s.instruments->Records()->Find({V("EQS")}), {}), nullptr);
}

// The same parameter list is filled step by step, and only the last step makes a complete key.
TEST(FindSecurity, ParametersNeedBothBoardAndCode) {
  SecurityStore s;
  table::TVyxParams params;
  params.Put(S("SECBOARD"), V("TQBR"));
  EXPECT_EQ(FindSecurityIn(s.tables, &params, {}), nullptr);
  // A code that is present but empty counts as missing, so the search gives null here as it did
  // without the parameter.
  params.Put(S("SECCODE"), V(""));
  EXPECT_EQ(FindSecurityIn(s.tables, &params, {}), nullptr);
  params.Put(S("SECCODE"), V("SBER"));
  EXPECT_EQ(FindSecurityIn(s.tables, &params, {}), s.sber);
}

// The index answers 'I' from its own INSTRTYPE. The share has only INSTRID "EQS", which leads to
// the INSTRS row with 'E'.
TEST(InstrumentType, OwnColumnThenTheInstrumentElseAQuestionMark) {
  SecurityStore s;
  EXPECT_EQ(InstrumentTypeOf(s.tables, s.index), u'I');
  EXPECT_EQ(InstrumentTypeOf(s.tables, s.sber), u'E');
  // Neither an INSTRTYPE column nor a known instrument.
  EXPECT_EQ(InstrumentTypeOf(s.tables, s.odd), u'?');
  // An order has neither INSTRTYPE nor INSTRID. A null record gives the same question mark, so a
  // caller need not test for null first.
  EXPECT_EQ(InstrumentTypeOf(s.tables, s.order), u'?');
  EXPECT_EQ(InstrumentTypeOf(s.tables, nullptr), u'?');
}

// The second argument is the code of the window that shows search results. LOCATION is consulted
// for a browser with that code: "2" gives ssFoundInWeb, while "1" and "3" both give ssFoundInVYX.
TEST(SecuritiesSource, CurrentRowSelectionAndWhereTheRowWasFound) {
  SecurityStore s;
  {
    // With no current row and no selection there is nothing to offer, not even a place where it
    // was found.
    svctest::BrowserDouble empty("FoundSecurities");
    EXPECT_TRUE(SecuritiesSourceOf(&empty, S("FoundSecurities")).IsEmpty());
  }
  // An empty selection leaves the current row to count as the single one. With a selection, the
  // number of rows decides, provided the current row is among them.
  struct Case {
    const char* code;
    table::TVyxRecord* current;
    std::vector<table::TVyxRecord*> selected;
    TSecuritiesSources expect;
  } cases[] = {
      {"Secs", s.sber, {}, {ssSingleRec, ssFoundInVYX}},
      {"Secs", s.sber, {s.sber}, {ssSingleRec, ssFoundInVYX}},
      {"Secs", s.sber, {s.sber, s.odd}, {ssMultipleRec, ssFoundInVYX}},
      // A selection without the current row offers neither.
      {"Secs", s.sber, {s.odd}, {ssFoundInVYX}},
      {"FoundSecurities", s.web, {}, {ssSingleRec, ssFoundInWeb}},
      {"FoundSecurities", s.outside, {}, {ssSingleRec, ssFoundInVYX}},
      {"FoundSecurities", s.inStore, {}, {ssSingleRec, ssFoundInVYX}},
  };
  for (const Case& c : cases) {
    svctest::BrowserDouble browser(c.code);
    browser.Current = c.current;
    for (table::TVyxRecord* row : c.selected) browser.Selection.Append(row);
    // Comparing the bits demands the exact set, so a flag too many fails as well as one missing.
    EXPECT_EQ(SecuritiesSourceOf(&browser, S("FoundSecurities")).ToBits(), c.expect.ToBits())
        << c.code << " with " << c.selected.size() << " selected";
  }
}

// The current row comes first, and the parameters of the browser's context serve only when there
// is no such row.
TEST(FindSecurity, ABrowserIsSearchedByItsRowThenByItsParameters) {
  SecurityStore s;
  svctest::BrowserDouble browser("Orders");
  browser.Current = s.order;
  // The casts here and below choose the overload, since the double can be passed both as a browser
  // and as a display. The order row then leads to sber.
  EXPECT_EQ(FindSecurityIn(s.tables, static_cast<table::IVyxBrowser*>(&browser), {}), s.sber);
  browser.Current = nullptr;
  browser.fContext->GetParams()->Put(S("SECBOARD"), V("SNDX"));
  browser.fContext->GetParams()->Put(S("SECCODE"), V("IMOEX"));
  // The context now names SNDX/IMOEX, which is an index, so the search needs fsoIndexes to find
  // it.
  EXPECT_EQ(FindSecurityIn(s.tables, static_cast<table::IVyxDisplay*>(&browser), {fsoIndexes}), s.index);
}

// ---- Parameter defaults ----

struct DefaultCase {
  const char* name;
  // The first entry becomes the parameter's own value. When there are more, all of them, the first
  // included, also become its items.
  std::vector<const char*> values;
  bool firmFilterOn;
  bool loading;
  bool hookResolves;
  const char* expect;  // nullptr: the parameter is deleted
};

// A value "%%NAME" is looked up among the globals, "%FIRMID" takes the firm parameter while that
// is enabled, and other text stands for itself. For USER, "%%NOSUCH" is not a global and the firm
// filter is off, so the third value, "SIMTRADER01", is taken. While loading, an unresolved
// "%FIRMID" keeps its text and is not deleted.
TEST(ParamDefaults, EachValueInOrderUntilOneResolvesElseTheHookElseDeleted) {
  const DefaultCase cases[] = {
      {"MARKET", {"%%MARKETID"}, false, false, false, "GKO"},
      {"FIRM", {"%FIRMID"}, true, false, false, "MC0001000000"},
      {"FIRM", {"%firmid"}, true, false, false, "MC0001000000"},
      {"FIRM", {"%FIRMID"}, false, false, false, nullptr},
      {"FIRM", {"%FIRMID"}, false, true, false, "%FIRMID"},
      {"FIRM", {"%FIRMID"}, false, false, true, "by hook"},
      {"USER", {"%%NOSUCH", "%FIRMID", "SIMTRADER01"}, false, false, false, "SIMTRADER01"},
      {"SECBOARD", {"%SECBOARD", "%%MARKETID"}, true, false, false, "GKO"},
      {"GLOBAL", {"%%NOSUCH"}, false, false, false, nullptr},
  };
  table::TVyxParams globals;
  globals.Put(S("MARKETID"), V("GKO"));
  table::TVyxParams firmOwner;
  table::TVyxParam* firm = firmOwner.Put(S("FIRMID"), V("MC0001000000"));
  for (const DefaultCase& c : cases) {
    // One firm parameter serves every case, so its state must be set anew each time or the case
    // before would leak into this one.
    firm->SetEnabled(c.firmFilterOn);
    table::TVyxParams params;
    table::TVyxParam* param = params.Add(S(c.name), V(c.values.front()));
    // A parameter with one value gets no items, which makes the resolver work from the value
    // itself.
    if (c.values.size() > 1)
      for (const char* value : c.values) param->Items()->Add()->SetValue(V(value));
    // The hook writes the value itself and returns whether it did. Capturing the case by reference
    // is fine because the hook is called within the same turn of the loop.
    TParamDefaultSources sources{&globals, firm, c.loading, [&c](table::TVyxParam* P) {
                                   if (c.hookResolves) P->SetValue(V("by hook"));
                                   return c.hookResolves;
                                 }};
    ResolveParamDefaultsFrom(&params, sources);
    table::TVyxParam* left = params.Find(S(c.name));
    // A deleted parameter leaves nothing to read, so the case ends here, before the value is
    // checked below.
    if (!c.expect) {
      EXPECT_EQ(left, nullptr) << c.name << " " << c.values.front();
      continue;
    }
    ASSERT_NE(left, nullptr) << c.name << " " << c.values.front();
    EXPECT_EQ(left->Value().ToString(), S(c.expect)) << c.name << " " << c.values.front();
  }
}

// The sources are empty, so nothing could resolve "%FIRMID". In the cases above an enabled one was
// deleted when the filter was off and no hook helped; the disabled one must survive.
TEST(ParamDefaults, APlainFirstValueStaysAndDisabledParametersAreLeftAlone) {
  table::TVyxParams params;
  table::TVyxParam* literal = params.Add(S("BUYSELL"), V("S"));
  // The first item differs from the parameter's own "S" on purpose: if the resolver wrote the item
  // it settled on, the value would turn into "B".
  literal->Items()->Add()->SetValue(V("B"));
  literal->Items()->Add()->SetValue(V("S"));
  table::TVyxParam* off = params.Add(S("FIRMID"), V("%FIRMID"));
  off->SetEnabled(false);
  ResolveParamDefaultsFrom(&params, {});
  ASSERT_EQ(params.Count(), 2);
  // The first value resolves without being written: the parameter keeps its own.
  EXPECT_EQ(params.Find(S("BUYSELL"))->Value().ToString(), S("S"));
  EXPECT_EQ(params.Find(S("FIRMID"))->Value().ToString(), S("%FIRMID"));
}

TEST(MarketId, GovernmentBondsAndDepositsHaveIdsOtherTradingMarketsAQuestion) {
  const std::pair<table::TVyxMarketType, const char*> cases[] = {
      {table::mktGko, "GKO"}, {table::mktDeposits, "DEPZ"}, {table::mktEquities, "???"},
      {table::mktAnything, ""}, {table::mktNone, ""}};
  for (const auto& [market, id] : cases) EXPECT_EQ(MarketIdOf(market), S(id)) << int(market);
}

// A name counts only in angle brackets, and the brackets go with it. A name without a parameter,
// here PRICE, stays as written, brackets included.
TEST(ConfirmationText, EveryMentionOfAParameterInAnyCaseTakesItsValue) {
  table::TVyxParams params;
  params.Put(S("SECCODE"), V("SBER"));
  params.Put(S("QUANTITY"), rtl::Variant(10));
  EXPECT_EQ(SubstituteParamsInText(S("Buy <QUANTITY> <seccode>? <SecCode> at market; <PRICE> stays"), &params),
            S("Buy 10 SBER? SBER at market; <PRICE> stays"));
}

// ---- Broker references ----

TEST(BrokerRef, SplitAtTheFirstSlashIntoClientCodeAndReference) {
  // The client code is cut to 12 characters and the reference to 20: "ABCDEFGHIJKLMNOP" becomes
  // "ABCDEFGHIJKL". Without a slash the whole text is the reference. A CLIENTCODE already given
  // wins over the typed one, which is still taken off: "TYPED/REF/MORE" leaves "REF/MORE".
  struct Case {
    const char* ref;
    const char* code;  // nullptr: no CLIENTCODE given
    const char* expectRef;
    const char* expectCode;
  } cases[] = {
      {"CLIENT01/REF-7", nullptr, "REF-7", "CLIENT01"},
      {"ABCDEFGHIJKLMNOP/ref", nullptr, "ref", "ABCDEFGHIJKL"},
      {"C/123456789012345678901234", nullptr, "12345678901234567890", "C"},
      {"//ONLYREF", nullptr, "ONLYREF", ""},
      {"NOSLASH-123456789012345678", nullptr, "NOSLASH-123456789012", ""},
      {"NOSLASH", "GIVEN", "NOSLASH", "GIVEN"},
      {"TYPED/REF/MORE", "GIVEN", "REF/MORE", "GIVEN"},
  };
  for (const Case& c : cases) {
    table::TVyxParams params;
    params.Put(S("BROKERREF"), V(c.ref));
    if (c.code) params.Put(S("CLIENTCODE"), V(c.code));
    SplitBrokerRef(&params, S("BROKERREF"), S("CLIENTCODE"));
    EXPECT_EQ(params.Get(S("BROKERREF")).ToString(), S(c.expectRef)) << c.ref;
    // The parameter must exist even where the expected code is empty, and reading its text alone
    // would not show the difference.
    ASSERT_NE(params.Find(S("CLIENTCODE")), nullptr) << c.ref;
    EXPECT_EQ(params.Get(S("CLIENTCODE")).ToString(), S(c.expectCode)) << c.ref;
  }
  // Without a reference there is nothing to split, and no empty parameters may be added.
  table::TVyxParams without;
  SplitBrokerRef(&without, S("CPBROKERREF"), S("CPCLIENTCODE"));
  EXPECT_EQ(without.Count(), 0);
}

// "CLIENT01/REF-7" has 14 characters, so a field of 20 adds six spaces, while a field of 12 cuts
// "CLIENT01/ABCDEFGHIJ" to "CLIENT01/ABC". The slash is left out only when both parts are empty,
// and size -1 neither pads nor cuts.
TEST(BrokerRef, JoinedForDisplayPaddedOrCutToTheFieldSize) {
  struct Case {
    const char* code;
    const char* ref;
    int size;
    const char* expect;
  } cases[] = {
      {"CLIENT01", "REF-7", 20, "CLIENT01/REF-7      "},
      {"", "", 8, "        "},
      {"", "REF", 6, "/REF  "},
      {"CLIENT01", "ABCDEFGHIJ", 12, "CLIENT01/ABC"},
      {"C", "R", -1, "C/R"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinBrokerRef(S(c.code), S(c.ref), c.size), S(c.expect)) << c.code << "/" << c.ref;
}

// The user type is a set of bits. 0x02, 0x00080000 and 0x08000000 each keep the parameter on their
// own and 0x01 does not; an administrator keeps it with no bit set.
TEST(WithdrawParams, OnlyAdministratorsAndTheTradingUserTypesKeepTheParameter) {
  const struct {
    bool administrator;
    uint32_t userType;
    bool kept;
  } cases[] = {{false, 0, false}, {false, 0x01, false}, {false, 0x02, true}, {false, 0x00080000, true},
               {false, 0x08000000, true}, {true, 0, true}};
  for (const auto& c : cases) {
    table::TVyxParams params;
    params.Put(S("USERID"), V("SIMTRADER02"));
    PrepareWithdrawParams(&params, S("USERID"), c.administrator, c.userType);
    EXPECT_EQ(params.Find(S("USERID")) != nullptr, c.kept) << std::hex << c.userType << " " << c.administrator;
  }
}

// ---- Firm lists ----

TEST(FirmList, AnItemCountsOnlyWholeBetweenSemicolonsInUpperCase) {
  // The result is the position of the item's first character counted from 1, and 0 means not
  // found. In "MC011;MC01" the match at 1 runs on into another "1" and is passed over, so the
  // answer is 7. Lower-case text still matches the upper-case item.
  const struct {
    const char* item;
    const char* text;
    int expect;
  } cases[] = {
      {"MC01", "MC01", 1},           {"MC01", "mc02;mc01", 6},   {"MC01", "MC011;MC01", 7},
      {"MC01", "XMC01;MC011", 0},    {"MC01", "", 0},            {"", "MC01", 0},
      {"MC01", "MC02;MC01;MC03", 6},
  };
  for (const auto& c : cases) EXPECT_EQ(FindListItem(S(c.item), S(c.text)), c.expect) << c.item << " in " << c.text;
}

// Only a whole item is replaced, so "MC011" is left alone when "MC01" is sought. If the old item
// is missing, the text comes back unchanged. In "MC01;MC09" the new item is already there and is
// no shorter than the old one, so nothing changes.
TEST(FirmList, TheFirstWholeItemIsReplacedUnlessTheLongerNewOneIsThere) {
  const struct {
    const char* text;
    const char* oldItem;
    const char* newItem;
    const char* expect;
  } cases[] = {
      {"MC01;MC02", "MC01", "MC09", "MC09;MC02"},
      {"MC011;MC01", "MC01", "MC09", "MC011;MC09"},
      {"MC01;MC09", "MC01", "MC09", "MC01;MC09"},
      // A shorter new item replaces even when it is there already.
      {"MC0100;MC01", "MC0100", "MC01", "MC01;MC01"},
      {"MC02;MC03", "MC01", "MC09", "MC02;MC03"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReplaceListItem(S(c.text), S(c.oldItem), S(c.newItem)), S(c.expect)) << c.text;
}

// Only the ending /' is changed, and only with at least one character before it: "a/'" becomes
// "a.'", but "/'" alone stays.
TEST(FirmList, ATrailingSlashBeforeTheApostropheBecomesAFullStop) {
  const std::pair<const char*, const char*> cases[] = {
      {"abc/'", "abc.'"}, {"a/'", "a.'"}, {"/'", "/'"}, {"abc'", "abc'"}, {"abc/", "abc/"}};
  for (const auto& [text, expect] : cases) EXPECT_EQ(FixTrailingSlashQuote(S(text)), S(expect)) << text;
}

}  // namespace services_test
}  // namespace shell
