// The main window's session set-up over small stores, actions and menus of
// the test's own: the short firm codes, the client-code links, the risk
// tables of the account windows, the one-market list, the relations of the
// edition's windows (keys, kinds, options), the withdraw-all and received-deal
// options, and the menus per access group.
#include "edition/session_setup.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

#include "controls/actions/display_actions.h"
#include "support/description_builder.h"
#include "edition/edition_settings.h"
#include "edition_test_text.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "reference_tables.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows/relations.h"

namespace edition {
namespace {

using test::S;

// Browse actions by name, made on first use, as the main window finds its own.
class ActionSet {
public:
  // Prepares the forms application up front, because the actions themselves are only created
  // later, on the first lookup of each name.
  ActionSet() { EnsureFormsApplication(); }
  // Creates the action on the first request and returns the same pointer on later ones, so a test
  // can set up an action by name and the code under test meets that very object. A lookup cannot
  // fail here: an unknown name simply gets a new action. Tests of absent windows therefore need a
  // finder of their own that returns null.
  QAction* operator()(const QString& Name) {
    auto& action = fActions[Name];
    if (!action) {
      action = std::make_unique<controls::TVyxBrowseAction>();
      action->setObjectName(Name);
    }
    return action.get();
  }
  // The cast holds because the map stores nothing but browse actions; operator() returns the base
  // type only to fit the finder's signature.
  controls::TVyxBrowseAction* Browse(const char* Name) {
    return static_cast<controls::TVyxBrowseAction*>((*this)(S(Name)));
  }
  // The returned function keeps a pointer to this set and adds to it when called, so the set must
  // outlive every use of the finder.
  TActionFinder Finder() {
    return [this](const QString& Name) { return (*this)(Name); };
  }

private:
  // Owns the actions; the raw pointers handed out stay valid until the set is destroyed, whatever
  // names are added later.
  std::map<QString, std::unique_ptr<controls::TVyxBrowseAction>> fActions;
};

// FIRMID is the key, which is what lets the test fetch a row by the firm's id alone. FIRMCODE is
// left unset when rows are added, since FillFirmCodes has to supply it.
table::TVyxTable* AddFirms(table::TVyxStore* Store) {
  return mdtest::AddTable(Store, "FIRMS",
                          {{"FIRMID", table::dtAnsiString, 12},
                           {"FIRMCODE", table::dtAnsiString, 12},
                           {"TYPE", table::dtInteger},
                           {"EXCHANGE", table::dtAnsiString, 4}},
                          "FIRMID");
}

// A short code needs both a TYPE with 0x2000 or 0x4000 in it and the same EXCHANGE as the one
// passed in. It is then up to five characters from the third on: AB12345678XX gives 12345, and
// IJ123, which ends early, gives 123. With type 0x0001, with exchange ZRLX or with neither value
// set, the whole id is the code.
TEST(SessionSetup, FirmCodesAreShortOnlyForExchangeMembersOnTheJunctionsExchange) {
  struct Case {
    const char* FirmId;
    int Type;
    const char* Exchange;
    const char* Code;
  };
  const Case cases[] = {
      {"AB12345678XX", 0x2000, "SIMX", "12345"}, {"CD12345678XX", 0x0001, "SIMX", "CD12345678XX"},
      {"EF67890123XX", 0x4001, "SIMX", "67890"}, {"GH12345678XX", 0x2000, "ZRLX", "GH12345678XX"},
      {"IJ123", 0x6000, "SIMX", "123"},          {"KL12345678XX", 0, nullptr, "KL12345678XX"},
  };
  mdtest::Store store;
  table::TVyxTable* firms = AddFirms(store.get());
  // A type of 0 and a null exchange in a case stand for unset values in the row, so the last firm
  // checks that nulls lead to the whole id.
  for (const Case& c : cases)
    mdtest::AddRow(firms, {{"FIRMID", S(c.FirmId)},
                           {"TYPE", c.Type ? rtl::Variant(int32_t(c.Type)) : rtl::Variant()},
                           {"EXCHANGE", c.Exchange ? rtl::Variant(S(c.Exchange)) : rtl::Variant()}});
  FillFirmCodes(store.get(), S("SIMX"));
  for (const Case& c : cases)
    EXPECT_EQ(firms->Records()->Find({S(c.FirmId)})->GetDataN(S("FIRMCODE")).ToString(), S(c.Code)) << c.FirmId;

  // Without an exchange of the junction every firm keeps its whole id.
  FillFirmCodes(store.get(), QString());
  // This is the same store after a second fill: the 12345 written by the first call has to be
  // replaced, not kept because the column already holds a value.
  EXPECT_EQ(firms->Records()->Find({S("AB12345678XX")})->GetDataN(S("FIRMCODE")).ToString(), S("AB12345678XX"));
}

// A table is linked when it has a CLIENTCODE column, with two exceptions: CLIENTCODES, which would
// otherwise refer to itself, and names that start with SYS_PKT_. The lower-case sys_pkt_negdeal
// shows that the prefix is compared without regard to case.
TEST(SessionSetup, ClientCodesLinkEveryTableButTheLocalPackets) {
  mdtest::Store store;
  mdtest::AddTable(store.get(), "CLIENTCODES", {{"CLIENTCODE", table::dtAnsiString, 12}}, "CLIENTCODE");
  for (const char* name : {"ORDERS", "TRADES", "SYS_PKT_ORDER", "sys_pkt_negdeal"})
    mdtest::AddTable(store.get(), name, {{"NO", table::dtInteger}, {"CLIENTCODE", table::dtAnsiString, 12}}, "NO");
  // SECURITIES has no CLIENTCODE column and is not among the expectations; it is here so that the
  // linking has to pass over such a table.
  mdtest::AddTable(store.get(), "SECURITIES", {{"SECCODE", table::dtAnsiString, 12}}, "SECCODE");
  LinkClientCodes(store.get());
  const std::pair<const char*, bool> expected[] = {
      {"ORDERS", true}, {"TRADES", true}, {"SYS_PKT_ORDER", false}, {"sys_pkt_negdeal", false}, {"CLIENTCODES", false}};
  for (const auto& [name, linked] : expected)
    EXPECT_EQ(store->Tables()->FindTable(S(name))->Columns()->Find(S("CLIENTCODE"))->IsForeignKey(), linked) << name;
}

// The choice is made per table, not once for the store: in the second case only RISK_TRDACC
// exists, so the trading-account windows switch to it while the bank-account and asset windows
// keep the plain tables. The risk table wins when both are there.
TEST(SessionSetup, AccountWindowsShowTheRiskTablesTheStoreHolds) {
  struct Case {
    std::vector<const char*> Tables;
    const char* TrdAcc;
    const char* BankAcc;
    const char* Assets;
  };
  const Case cases[] = {
      {{"TRDACC", "BANKACC", "ASSETS"}, "TRDACC", "BANKACC", "ASSETS"},
      {{"RISK_TRDACC", "TRDACC", "BANKACC", "ASSETS"}, "RISK_TRDACC", "BANKACC", "ASSETS"},
      {{"RISK_TRDACC", "RISK_BANKACC", "RISK_ASSETS"}, "RISK_TRDACC", "RISK_BANKACC", "RISK_ASSETS"},
  };
  for (const Case& c : cases) {
    // Store and actions are new for each case, so a table name set by the previous case cannot
    // satisfy this one.
    mdtest::Store store;
    for (const char* name : c.Tables) mdtest::AddTable(store.get(), name, {{"ID", table::dtInteger}}, "ID");
    ActionSet actions;
    SelectRiskTables(store.get(), actions.Finder());
    // Three choices serve seven windows: each account table feeds its own window and the firm's,
    // and the assets table also feeds both product-spread windows.
    const std::pair<const char*, const char*> shown[] = {
        {"TrdAcc", c.TrdAcc},   {"FirmTrdAcc", c.TrdAcc},    {"BankAcc", c.BankAcc},
        {"FirmBankAcc", c.BankAcc}, {"Assets", c.Assets}, {"ProductSpreads", c.Assets}, {"ProductSpreadAssets", c.Assets}};
    for (const auto& [window, table] : shown) EXPECT_EQ(actions.Browse(window)->Table(), S(table)) << window;
  }
}

TEST(SessionSetup, OneMarketReplacesTheMarketList) {
  mdtest::Store store;
  table::TVyxTable* markets = mdtest::AddTable(store.get(), "MARKETS",
                                               {{"MARKETID", table::dtAnsiString, 4},
                                                {"MARKETNAME", table::dtWideString, 30},
                                                {"STATUS", table::dtAnsiString, 1},
                                                {"LATNAME", table::dtAnsiString, 30}},
                                               "MARKETID");
  // A row that is already there must go: the count of 1 afterwards, with FOND in it, shows that
  // the list is replaced and not added to.
  mdtest::AddRow(markets, {{"MARKETID", S("NONE")}});
  ASSERT_TRUE(AddOneMarket(store.get()));
  ASSERT_EQ(markets->Records()->Count(), 1);
  table::TVyxRecord* row = markets->Records()->GetRecord(0);
  EXPECT_EQ(row->GetDataN(S("MARKETID")).ToString(), S("FOND"));
  EXPECT_EQ(row->GetDataN(S("MARKETNAME")).ToString(), QStringLiteral("Фондовый рынок"));
  EXPECT_EQ(row->GetDataN(S("STATUS")).ToString(), S("A"));
  EXPECT_EQ(row->GetDataN(S("LATNAME")).ToString(), S("Stocks and bonds market"));
}

TEST(SessionSetup, BoardsValueColumnIsHiddenWhereItExists) {
  mdtest::Store store;
  table::TVyxTable* boards =
      mdtest::AddTable(store.get(), "BOARDS", {{"BOARDID", table::dtAnsiString, 4}, {"VALTODAY", table::dtDouble}});
  HideColumn(store.get(), S("BOARDS"), S("VALTODAY"));
  EXPECT_EQ(boards->Columns()->Find(S("VALTODAY"))->Visibility(), table::viNothing);
  EXPECT_NE(boards->Columns()->Find(S("BOARDID"))->Visibility(), table::viNothing);
  // A column or a table that the store does not hold must be passed over quietly. There is nothing
  // to compare afterwards; the two calls only have to return.
  HideColumn(store.get(), S("BOARDS"), S("MISSING"));
  HideColumn(store.get(), S("MISSING"), S("VALTODAY"));
}

// Covers an action without a Negative item and one that has it with a back colour. Both must end
// with a fore colour of 0xFFFF2B05 and no back colour, so for the second one the value 0xFF00FF00
// has to stop counting as specified.
TEST(SessionSetup, NegativeFiguresTakeTheForeColourAlone) {
  EnsureFormsApplication();
  controls::TVyxBrowseAction fresh, styled;
  // A designed item with both colours keeps its back colour unspecified after.
  foundation::TZarelCustomColors* designed = styled.Colors()->Add();
  designed->SetName(S("Negative"));
  designed->SetAvailable({foundation::zcvBackColor});
  designed->SetValue(foundation::zcvBackColor, 0xFF00FF00);
  for (controls::TVyxBrowseAction* action : {&fresh, &styled}) {
    SetNegativeColor(action);
    foundation::TZarelCustomColors* item = action->Colors()->Find(S("Negative"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->HasBackColor());
    ASSERT_TRUE(item->HasForeColor());
    EXPECT_EQ(item->ForeColor(), 0xFFFF2B05u);
  }
  // Pins the length of the list, so adding or dropping an action there means changing this number
  // as well.
  EXPECT_EQ(NegativeColorActions().size(), 13);
}

TEST(SessionSetup, OneMarketThatCannotBeStoredIsReportedNotRaised) {
  // A market list without the Latin name: the row cannot be filled.
  mdtest::Store store;
  table::TVyxTable* markets = mdtest::AddTable(
      store.get(), "MARKETS", {{"MARKETID", table::dtAnsiString, 4}, {"MARKETNAME", table::dtWideString, 30},
                               {"STATUS", table::dtAnsiString, 1}}, "MARKETID");
  EXPECT_FALSE(AddOneMarket(store.get()));
  // The failed attempt must not leave a partly filled row behind, since MARKETID, MARKETNAME and
  // STATUS could have been stored before LATNAME was missed.
  EXPECT_EQ(markets->Records()->Count(), 0);
  mdtest::Store empty;
  // A store with no MARKETS table at all gives the same false result instead of an exception.
  EXPECT_FALSE(AddOneMarket(empty.get()));
}

TEST(SessionSetup, FieldsAreDisabledInTheTableEachWindowLoads) {
  // POSITIONS loads by a firm, ACCOUNT_BALANCE by a security and a firm;
  // QUOTES takes no input.
  sim::InterfaceDef def;
  // The last list given to mdtest::Table holds the input fields, apart from the table's own
  // columns. FIRMID is a column in all three tables but an input in only two, and the disabled
  // flag is read from the input.
  def.Name = "TEST";
  const auto text = [](const char* Name) { return mdtest::Field(Name, sim::FieldType::Char, 12); };
  def.Tables.push_back(mdtest::Table("POSITIONS", {text("FIRMID")}, 1, {text("FIRMID")}));
  def.Tables.push_back(mdtest::Table("ACCOUNT_BALANCE", {text("FIRMID")}, 1, {text("SECCODE"), text("FIRMID")}));
  def.Tables.push_back(mdtest::Table("QUOTES", {text("FIRMID")}, 1));
  std::unique_ptr<marketdata::TZarelIface> iface = mdtest::Load(def, 3);
  // Reads the flag from the interface anew on each call. The message and the field are
  // dereferenced unchecked, so it may only be asked about inputs that exist, which is why QUOTES
  // is not queried.
  auto disabled = [&iface](const char* Table, const char* Field) {
    return iface->Tables()->FindMessage(S(Table))->Input()->FindField(S(Field))->Flags().Contains(
        marketdata::mffDisabled);
  };
  ActionSet actions;
  actions.Browse("Positions")->SetTable(S("POSITIONS"));
  // A window whose rows come from another table than the one it shows.
  actions.Browse("SecAccountPos")->SetTable(S("SYS_ACCOUNT_BALANCE"));
  // The table to load takes precedence over the table shown. SYS_ACCOUNT_BALANCE is not in the
  // interface, so going by the shown table would leave the FIRMID of ACCOUNT_BALANCE enabled.
  actions.Browse("SecAccountPos")->SetTableToLoad(S("ACCOUNT_BALANCE"));
  actions.Browse("Quotes")->SetTable(S("QUOTES"));
  // The list mixes in the entries to be skipped: Quotes has no such input, Unknown was given no
  // table, and the last one is null. They must not keep the first two from being handled.
  const QList<controls::TVyxBrowseAction*> windows{actions.Browse("Positions"), actions.Browse("SecAccountPos"),
                                                   actions.Browse("Quotes"), actions.Browse("Unknown"), nullptr};
  SetFieldDisabled(iface.get(), windows, S("FIRMID"), true);
  EXPECT_TRUE(disabled("POSITIONS", "FIRMID"));
  EXPECT_TRUE(disabled("ACCOUNT_BALANCE", "FIRMID"));
  // ACCOUNT_BALANCE takes two inputs, and only the named one may change.
  EXPECT_FALSE(disabled("ACCOUNT_BALANCE", "SECCODE"));
  SetFieldDisabled(iface.get(), windows, S("FIRMID"), false);
  EXPECT_FALSE(disabled("POSITIONS", "FIRMID"));
  EXPECT_FALSE(disabled("ACCOUNT_BALANCE", "FIRMID"));
  // Without an interface the call has nothing to do and must simply return.
  SetFieldDisabled(nullptr, windows, S("FIRMID"), true);
}

// ---- Relations ----

struct DetailCase {
  const char* Window;
  // Goes through ParseFieldList before the comparison, so a case may separate the names with
  // semicolons or with commas; their order counts.
  const char* Fields;
  windows::TRelationKind Kind;
  // Tells whether poFirmId is expected in addition to poStorable, which every case expects.
  bool FirmId;
  table::TVyxRelation Relation;
};

// Options are compared as a whole set, so an extra option fails just as a lacking one does. A
// window that is not found ends this helper but not the test that called it: the remaining cases
// go unchecked while the caller carries on.
void ExpectDetails(windows::TMasterPeer* Master, std::initializer_list<DetailCase> Cases) {
  for (const DetailCase& c : Cases) {
    windows::TDetailPeer* detail = Master->Find(S(c.Window));
    ASSERT_NE(detail, nullptr) << c.Window;
    EXPECT_EQ(detail->Fields(), windows::ParseFieldList(S(c.Fields))) << c.Window;
    EXPECT_EQ(detail->Method(), c.Kind) << c.Window;
    table::TVyxParamOptions options{table::poStorable};
    if (c.FirmId) options.Include(table::poFirmId);
    EXPECT_EQ(detail->Options(), options) << c.Window;
    EXPECT_EQ(detail->Relation(), c.Relation) << c.Window;
  }
}

TEST(SessionSetup, FirmWindowsFollowTheFirmFilter) {
  ActionSet actions;
  windows::TRelationsManager relations;
  windows::TMasterPeer* firms = relations.RegisterMaster(actions.Browse("Firms"), S("FIRMID"));
  AddFirmRelations(firms, false, actions.Finder());
  // The sum is 49 windows, and the cases below look closely at ten of them. It is only reached
  // because the finder supplies an action for every name; a window without one would lower the
  // count.
  EXPECT_EQ(firms->Count(), 16 + 4 + 3 + 2 + 1 + 23);
  using windows::rkExplicit;
  using windows::rkImplicit;
  ExpectDetails(firms, {
                           {"FirmUsers", "FIRMID", rkExplicit, false, table::prEQ},
                           {"RiskFirmUsers", "FIRMID", rkExplicit, false, table::prEQ},
                           {"Orders", "FIRMID", rkImplicit, true, table::prEQ},
                           {"SecTrades", "FIRMID", rkImplicit, true, table::prEQ},
                           {"Negdeals", "FROMFIRMID;FIRMID;CPFIRMID", rkImplicit, true, table::prEQ},
                           {"SentNegdeals", "FROMFIRMID;FIRMID", rkImplicit, true, table::prEQ},
                           {"ReceivedNegdeals", "CPFIRMID", rkImplicit, true, table::prEQ},
                           {"SentQuotes", "FIRMID", rkImplicit, true, table::prEQ},
                           {"ReceivedQuotes", "FIRMID", rkImplicit, true, table::prNE},
                           {"RiskUsers", "FIRMID", rkImplicit, true, table::prEQ},
                       });
  // A trader's received deals need no stand-in.
  EXPECT_EQ(firms->Find(S("ReceivedNegdeals"))->Fakers()->Count(), 0);
}

TEST(SessionSetup, AdministratorsReceivedDealsAndQuotesShowNothingUntilAFirmIsChosen) {
  ActionSet actions;
  windows::TRelationsManager relations;
  windows::TMasterPeer* firms = relations.RegisterMaster(actions.Browse("Firms"), S("FIRMID"));
  AddFirmRelations(firms, true, actions.Finder());
  const std::pair<const char*, const char*> received[] = {{"ReceivedNegdeals", "DEALNO"}, {"ReceivedQuotes", "QUOTENO"}};
  for (const auto& [window, number] : received) {
    table::TVyxParams* fakers = firms->Find(S(window))->Fakers();
    ASSERT_EQ(fakers->Count(), 1) << window;
    table::TVyxParam* param = fakers->GetItem(0);
    EXPECT_EQ(param->Name(), S(number));
    EXPECT_EQ(param->Value().ToInt64(), -1);
    EXPECT_FALSE(param->Visible()) << window;
    EXPECT_FALSE(param->Options().Contains(table::poStorable)) << window;
    EXPECT_TRUE(fakers->Enabled()) << window;
  }
  EXPECT_EQ(firms->Find(S("SentNegdeals"))->Fakers()->Count(), 0);
}

TEST(SessionSetup, SecurityWindowsFollowTheSecuritiesAndFoundSecurities) {
  ActionSet actions;
  windows::TRelationsManager relations;
  // Both masters are registered in the same manager, by AddSecurityRelations itself; the firm
  // relations, by contrast, are added to a master the caller registered. The count of 10 for each
  // shows that the second set is not added to the first.
  for (const char* master : {"Secs", "FoundSecurities"}) {
    AddSecurityRelations(relations, actions.Browse(master), actions.Finder());
    windows::TMasterPeer* peer = relations.FindMaster(S(master));
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->Fields(), QStringList({S("SECBOARD"), S("SECCODE")}));
    EXPECT_EQ(peer->Count(), 10) << master;
    ExpectDetails(peer, {{"Orderbook", "SECBOARD,SECCODE", windows::rkExplicit, false, table::prEQ},
                         {"OrderbookEQ", "SECBOARD,SECCODE", windows::rkExplicit, false, table::prEQ},
                         {"RepoNegdealbook", "SECBOARD,SECCODE", windows::rkExplicit, false, table::prEQ}});
  }
}

TEST(SessionSetup, BankAccountFilterNarrowsItsWindowsByTheAccount) {
  ActionSet actions;
  windows::TRelationsManager relations;
  windows::TMasterPeer* master = AddBankAccRelations(relations, actions.Browse("BankAcc"), actions.Finder());
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->Fields(), QStringList({S("BANKACCID")}));
  // As many details as there are names in BankAccDetailActions, so with a finder that knows every
  // name none is dropped or registered twice. The BankAcc window is both the master and one of its
  // own details.
  EXPECT_EQ(master->Count(), 35);
  EXPECT_EQ(BankAccDetailActions().size(), 35);
  ExpectDetails(master, {{"Orders", "BANKACCID", windows::rkImplicit, false, table::prEQ},
                         {"BankAcc", "BANKACCID", windows::rkImplicit, false, table::prEQ},
                         {"RiskTrades", "BANKACCID", windows::rkImplicit, false, table::prEQ}});
  // A window the program does not have is left out.
  windows::TRelationsManager fewer;
  ActionSet some;
  // This finder returns null for everything but Orders, so 34 of the 35 names have no action and
  // must be left out without ending the walk over the list.
  windows::TMasterPeer* narrow = AddBankAccRelations(
      fewer, some.Browse("BankAcc"),
      [&some](const QString& Name) { return Name == QLatin1String("Orders") ? some(Name) : nullptr; });
  EXPECT_EQ(narrow->Count(), 1);
}

// FIRMID.TEXT is listed in all the cases, while the account type and the pool depend on their
// columns, with the type before the pool. The result has its own mixed-case spelling although the
// columns are upper-case, so it is not just a copy of the column names.
TEST(SessionSetup, BankAccountLookupListsTheColumnsTheTableHas) {
  struct Case {
    std::vector<const char*> Extra;
    const char* Fields;
  };
  const Case cases[] = {
      {{"FIRMID", "FIRMID.TEXT"}, "BankAccID;FirmID.Text"},
      {{"FIRMID", "FIRMID.TEXT", "BANKACCTYPE", "BANKACCTYPE.TEXT"}, "BankAccID;FirmID.Text;BankAccType.Text"},
      {{"FIRMID", "FIRMID.TEXT", "GCPOOLID", "GCPOOLID.TEXT"}, "BankAccID;FirmID.Text;GCPoolID.Text"},
      {{"FIRMID", "FIRMID.TEXT", "BANKACCTYPE", "BANKACCTYPE.TEXT", "GCPOOLID", "GCPOOLID.TEXT"},
       "BankAccID;FirmID.Text;BankAccType.Text;GCPoolID.Text"},
      // A pool the trading system describes without its texts: the code itself.
      {{"FIRMID", "FIRMID.TEXT", "GCPOOLID"}, "BankAccID;FirmID.Text;GCPoolID"},
  };
  for (const Case& c : cases) {
    mdtest::Store store;
    table::TVyxTable* accounts = mdtest::AddTable(store.get(), "BANKACC", {{"BANKACCID", table::dtAnsiString, 12}});
    for (const char* name : c.Extra) accounts->Columns()->Add(S(name), table::dtAnsiString)->SetLength(12);
    EXPECT_EQ(BankAccLookupFields(accounts), S(c.Fields));
  }
}

// Link and lower level can be used only when the apply button is both enabled and pressed. A
// button that is pressed but disabled, the third case, does not count as an applied filter.
TEST(SessionSetup, LinkAndLowerLevelButtonsServeOnlyAnAppliedFilter) {
  EnsureFormsApplication();
  struct Case {
    bool Enabled, Pressed, Usable;
  };
  for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    QToolButton apply, link, lower;
    apply.setCheckable(true);
    link.setCheckable(true);
    lower.setCheckable(true);
    apply.setEnabled(c.Enabled);
    apply.setChecked(c.Pressed);
    // Both buttons start out pressed so that the release can be seen. They are released in every
    // case, even when the filter is applied and they stay usable.
    link.setChecked(true);
    lower.setChecked(true);
    BankAccFilterChanged(&apply, &link, &lower);
    for (QToolButton* button : {&link, &lower}) {
      EXPECT_FALSE(button->isChecked());
      EXPECT_EQ(button->isEnabled(), c.Usable) << c.Enabled << c.Pressed;
    }
  }
}

// ---- Profile options ----

TEST(SessionSetup, WithdrawAllActionsFollowTheOptionAndReapplyPermissionsOncePerSwitch) {
  EnsureFormsApplication();
  controls::TVyxContextAction orders, quotes, hidden;
  orders.SetMarket(table::mktEquities);
  quotes.SetMarket(table::mktEquities);
  // An action whose market is mktNone is not shown in the first place; switching the option on
  // must not give it a market, so it has to come through all the steps unchanged.
  hidden.SetMarket(table::mktNone);
  const QList<QAction*> actions{&orders, &quotes, &hidden};
  // Holds the state last applied; each call compares the option with it and then updates it.
  // Starting with true makes the first step a repeat, which must not ask for the permissions
  // again.
  bool applied = true;
  struct Step {
    bool Show;
    bool Reapply;
    table::TVyxMarketType Market;
  };
  // Switching off moves the actions to mktAuction, and switching on brings them back to
  // mktEquities. The result is true only in the second and fourth steps, where the option differs
  // from the state before.
  const Step steps[] = {{true, false, table::mktEquities},
                        {false, true, table::mktAuction},
                        {false, false, table::mktAuction},
                        {true, true, table::mktEquities}};
  for (const Step& s : steps) {
    EXPECT_EQ(ApplyShowWdAll(actions, s.Show, applied), s.Reapply) << s.Show;
    EXPECT_EQ(applied, s.Show);
    EXPECT_EQ(orders.Market(), s.Market);
    EXPECT_EQ(quotes.Market(), s.Market);
    EXPECT_EQ(hidden.Market(), table::mktNone);
  }
}

TEST(SessionSetup, ReceivedDealsStatusIsTheUsersOnlyWhileAnsweredDealsAreHidden) {
  table::TVyxParams action, window;
  for (table::TVyxParams* params : {&action, &window}) params->Add(S("STATUS"), rtl::Variant(S("O")));
  bool applied = false;
  // The mode is new, so the STATUS condition is switched off in both sets of parameters. The null
  // entry stands for a window that is not open and must be skipped.
  EXPECT_TRUE(ApplyReceivedNegdealsMode(true, applied, {&action, &window, nullptr}));
  EXPECT_TRUE(applied);
  EXPECT_FALSE(action.Find(S("STATUS"))->Enabled());
  EXPECT_FALSE(window.Find(S("STATUS"))->Enabled());
  // Unchanged: nothing is touched, a window's own choice stays.
  window.Find(S("STATUS"))->SetEnabled(true);
  EXPECT_FALSE(ApplyReceivedNegdealsMode(true, applied, {&action, &window}));
  EXPECT_TRUE(window.Find(S("STATUS"))->Enabled());
  // Leaving the mode is a change again, so STATUS is enabled once more in the parameters passed
  // in.
  EXPECT_TRUE(ApplyReceivedNegdealsMode(false, applied, {&action}));
  EXPECT_TRUE(action.Find(S("STATUS"))->Enabled());
}

// A signal that is off gets its fired flag set, as if its message had already been shown; one that
// is on keeps the flag clear so that it can still fire.
TEST(SessionSetup, AuctionSignalSwitchedOffMarksItsStartMessageShown) {
  TKVProfile profile;
  TKVSignalSettings& items = profile.SignalSettings();
  items.SignalDPAucts->Enabled = false;
  items.SignalMMAucts->Enabled = true;
  MarkDisabledAuctionSignals(profile);
  EXPECT_TRUE(profile.DPAuctsSignalFired);
  EXPECT_FALSE(profile.MMAuctsSignalFired);
}

// ---- Menus ----

// The arranged menus with their items as the catalogue builds them.
class Menus : public ::testing::Test {
protected:
  // Can be called again within a test to get an unarranged set: m is cleared and refilled with new
  // menus and items. The earlier ones stay alive in fMenus and fOwner until the fixture is
  // destroyed.
  void SetUp() override {
    EnsureFormsApplication();
    m = TUserMenus{};
    auto item = [this](const char* Name) {
      auto* action = new QAction(S(Name), &fOwner);
      action->setObjectName(S(Name));
      return action;
    };
    m.ActionMenu = menu("ActionMenu");
    m.AdminMenu = menu("AdminMenu");
    m.QueryMenu = menu("QueryMenu");
    m.ToolsMenu = menu("ToolsMenu");
    m.ClassicTableMenu = menu("ClassicTableMenu");
    m.ReportsMenu = menu("ReportsMenu");
    m.RecvReportsMenu = menu("RecvReportsMenu");
    m.miSendMsg = item("SendMsg");
    // Several of these items are made but put into no menu below, among them both report views and
    // two of the withdrawal groups. If a test finds them in a menu, ArrangeMenusForUser has put
    // them there.
    m.miReportViewRecv = item("ReportViewRecv");
    m.miReportViewSent = item("ReportViewSent");
    m.miReportViewGroup = item("ReportViewGroup");
    m.miClassicReportViewGroup = item("ClassicReportViewGroup");
    m.miAdminWd = item("AdminWd");
    m.miAdminWdFirm = item("AdminWdFirm");
    m.miAdminWdAll = item("AdminWdAll");
    m.miTrdAccInfo = item("TrdAccInfo");
    m.miOrderPacket = item("OrderPacket");
    for (const char* name : {"MMStats", "MMStatsExt", "MMStatsSep", "MMStatsChamp", "MMStatsClassic", "MMStatsETF",
                             "MMStatsCCP"})
      m.ClassicMMStats << item(name);
    m.ActionMenu->addAction(m.miSendMsg);
    m.ActionMenu->addAction(item("OrderMenu"));
    m.ActionMenu->addAction(m.miOrderPacket);
    // The same action stands in two menus at once, which Qt allows. Taking it out of one leaves
    // the other as it is, so each menu has to be checked separately.
    m.AdminMenu->addAction(m.miSendMsg);
    m.AdminMenu->addAction(item("LiqNetting"));
    m.AdminMenu->addAction(m.miAdminWd);
    m.QueryMenu->addAction(item("PriceLimits"));
    m.QueryMenu->addAction(m.miTrdAccInfo);
    m.QueryMenu->addAction(item("DisplayUTL"));
    m.QueryMenu->addAction(m.miClassicReportViewGroup);
    m.ToolsMenu->addAction(item("Options"));
    m.miToolsSepar1 = m.ToolsMenu->addSeparator();
    m.ToolsMenu->addAction(item("Plugins"));
    m.ReportsMenu->addAction(item("Report"));
    m.ReportsMenu->addAction(m.miReportViewGroup);
    m.ClassicTableMenu->addAction(item("Secs"));
    m.ClassicMMStatsMenu = m.ClassicTableMenu->addMenu(S("Market-makers"));
    m.ClassicMMStatsMenu->addAction(item("MMStatsOld"));
    m.ClassicTableMenu->addAction(item("Orders"));
    // One statistics item starts out in the table menu, after Orders. Both arrangements must move
    // it from there, so an item left behind would show up as an extra last name.
    m.ClassicTableMenu->addAction(m.ClassicMMStats[0]);
  }

  QMenu* menu(const char* Name) {
    fMenus.push_back(std::make_unique<QMenu>());
    fMenus.back()->setObjectName(S(Name));
    return fMenus.back().get();
  }

  // Writes a sub-menu as its title in brackets and a separator as a dash. Hidden items are listed
  // too, so visibility needs a check of its own.
  static QStringList Names(QMenu* Menu) {
    QStringList names;
    for (QAction* item : Menu->actions())
      names << (item->menu() ? S("[") + item->menu()->title() + S("]") : item->isSeparator() ? S("-") : item->objectName());
    return names;
  }

  // Parent of the items made in SetUp. Members are destroyed in reverse order, so the menus go
  // before the actions they show.
  QObject fOwner;
  std::vector<std::unique_ptr<QMenu>> fMenus;
  TUserMenus m;
};

// The group view leaves the reports menu and the sent view takes its place, the received view gets
// a menu to itself, and the classic group view leaves the query menu. The message moves from the
// front of the action menu to just before the order packet.
TEST_F(Menus, TransactionsAllowedGetTheReportViewsAndSendMessageInTheActionMenu) {
  ArrangeMenusForUser(m, {.TransactionsAllowed = true});
  EXPECT_EQ(Names(m.ReportsMenu), QStringList({"Report", "ReportViewSent"}));
  EXPECT_EQ(Names(m.RecvReportsMenu), QStringList({"ReportViewRecv"}));
  EXPECT_EQ(Names(m.QueryMenu), QStringList({"PriceLimits", "TrdAccInfo", "DisplayUTL"}));
  EXPECT_EQ(Names(m.ActionMenu), QStringList({"OrderMenu", "SendMsg", "OrderPacket"}));
  EXPECT_EQ(Names(m.ToolsMenu), QStringList({"Options", "-", "Plugins"}));
  // Not an administrator: the administrator's menu keeps none of the moved items.
  EXPECT_EQ(Names(m.AdminMenu), QStringList({"LiqNetting"}));
}

TEST_F(Menus, OutsidersFindTheClassicReportGroupAfterTheTradingAccountInformation) {
  struct Case {
    bool OrderPacket;
    QStringList Action;
    QStringList Tools;
  };
  const Case cases[] = {
      {true, {"OrderMenu", "SendMsg", "OrderPacket"}, {"Options", "-", "Plugins"}},
      // Neither transactions nor packets: the message is sent from the tools menu only.
      {false, {"OrderMenu", "OrderPacket"}, {"Options", "SendMsg", "-", "Plugins"}},
  };
  for (const Case& c : cases) {
    // Arranging changes the menus in place, so the second case needs new ones; otherwise it would
    // start from the result of the first.
    SetUp();
    ArrangeMenusForUser(m, {.OrderPacket = c.OrderPacket});
    EXPECT_EQ(Names(m.QueryMenu), QStringList({"PriceLimits", "TrdAccInfo", "ClassicReportViewGroup", "DisplayUTL"}));
    EXPECT_EQ(Names(m.ReportsMenu), QStringList({"Report"}));
    EXPECT_TRUE(m.RecvReportsMenu->actions().isEmpty());
    EXPECT_EQ(Names(m.ActionMenu), c.Action) << c.OrderPacket;
    EXPECT_EQ(Names(m.ToolsMenu), c.Tools) << c.OrderPacket;
  }
}

TEST_F(Menus, AdministratorsGetTheWithdrawalGroupsFirst) {
  // Two of the groups are in no menu yet, while AdminWd stands behind LiqNetting and has to move
  // to the front. The message leaves this menu for an administrator too.
  ArrangeMenusForUser(m, {.Admin = true});
  EXPECT_EQ(Names(m.AdminMenu), QStringList({"AdminWd", "AdminWdFirm", "AdminWdAll", "LiqNetting"}));
}

TEST_F(Menus, ClassicMarketMakerStatisticsGoIntoTheirSubMenuOnlyWithTheExtendedOnes) {
  ArrangeMenusForUser(m, {.MMStatsExt = true});
  // The seven items keep the order of ClassicMMStats and go in front of what the sub-menu already
  // held.
  EXPECT_EQ(Names(m.ClassicMMStatsMenu), QStringList({"MMStats", "MMStatsExt", "MMStatsSep", "MMStatsChamp",
                                                      "MMStatsClassic", "MMStatsETF", "MMStatsCCP", "MMStatsOld"}));
  EXPECT_EQ(Names(m.ClassicTableMenu), QStringList({"Secs", "[Market-makers]", "Orders"}));

  SetUp();
  ArrangeMenusForUser(m, {.MMStatsExt = false});
  EXPECT_EQ(Names(m.ClassicTableMenu),
            QStringList({"Secs", "MMStats", "MMStatsExt", "MMStatsSep", "MMStatsChamp", "MMStatsClassic", "MMStatsETF",
                         "MMStatsCCP", "[Market-makers]", "Orders"}));
  // The sub-menu is hidden, not removed: its title is still in the list above, and only its menu
  // action tells that the user does not see it.
  EXPECT_FALSE(m.ClassicMMStatsMenu->menuAction()->isVisible());
}

TEST_F(Menus, ItemsTheProgramLacksAreSkipped) {
  TUserMenus few;
  // Only two menus and one item are filled in and the rest stay null, although the access flags
  // ask for work on the others. The packet action is still in the action menu, but placement goes
  // by miOrderPacket, which is null here, and not by the action's name.
  few.ActionMenu = m.ActionMenu;
  few.ToolsMenu = m.ToolsMenu;
  few.miSendMsg = m.miSendMsg;
  ArrangeMenusForUser(few, {.TransactionsAllowed = true, .Admin = true, .MMStatsExt = true});
  // No packet item to stand before: the message goes last.
  EXPECT_EQ(Names(m.ActionMenu), QStringList({"OrderMenu", "OrderPacket", "SendMsg"}));
}

}  // namespace
}  // namespace edition
