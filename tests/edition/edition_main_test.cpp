// The edition window over a small market of its own (the boards' order
// methods and the securities of the simulated edition market, in a store the
// test fills): the dialog chosen for a board's order methods (the stand-in
// dialogs record which), the order types a security row offers per window,
// the separated books, the REPO parameter clean-up and the order-packet kinds
// of a trader and an administrator.
#include "edition/edition_main.h"
#include "edition/primary_dist.h"
#include "edition_test_text.h"

#include <QAction>
#include <QObject>
#include <gtest/gtest.h>

#include "browser_double.h"
#include "controls/actions/context_action.h"
#include "edition/primary_dist.h"
#include "edition/recording_dialog.h"
#include "elements/member_frames.h"
#include "main_window_test_kit.h"
#include "positions_double.h"
#include "reference_tables.h"
#include "foundation/rights/access_manager.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/params.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/packet_kinds.h"

namespace edition {
namespace {

using test::S;

// SetUp registers a recording dialog under each of these names and TearDown removes it again. A
// class newly expected by a test has to be added here too, so that opening it is recorded.
const char* const kDialogClasses[] = {
    "TdlgTransOrderA", "TdlgTransCcpRepoOrder", "TdlgTransCcpDepositOrder", "TdlgTransPrimaryDistAgentA",
    "TdlgTransPrimaryDistCompetitiveA", "TdlgTransPrimaryDistNonCompetitiveA", "TdlgTransRpsQuoteA",
    "TdlgTransExtRepoQuoteA", "TdlgTransRpsNegdealA", "TdlgTransCcpRepoNegdeal", "TdlgTransCcpDepositNegdeal",
    "TdlgTransExtRepoNegdealA", "TdlgTransCreditNegdeal", "TdlgTransBktRepoNegdeal", "TdlgTransSwapNegdeal"};

// A window of the edition showing the context of an action.
class ActionWindow : public QObject, public svctest::BrowserDouble {
public:
  // The action code passed on is what EnumOrderTypes goes by when it narrows the list to one
  // window.
  explicit ActionWindow(const char* Action) : BrowserDouble(Action) {}
};

// The edition window over the test's market: boards with their order
// methods, securities with their instrument type and primary distribution,
// and the logged-on user's firm.
class MarketWindow : public TfmMain {
public:
  using TfmMain::TfmMain;

  // A missing parameter set and a board not in Boards both give 0, meaning no order methods, which
  // is how the unknown board XXXX ends up without a dialog.
  uint32_t BoardOrderMethods(table::TVyxParams* Params) override {
    return Params ? Boards.value(rtl::VarToStr(Params->Get(QStringLiteral("SECBOARD")))) : 0;
  }
  uint32_t BoardOrderMethods(table::TVyxRecord* Row) override {
    return Row ? Boards.value(table::AsString(Row, QStringLiteral("SECBOARD"))) : 0;
  }
  // The values go in the order of the table's key, SECBOARD then SECCODE. Params must not be null
  // here, unlike in BoardOrderMethods.
  table::TVyxRecord* TransactionSecurity(table::TVyxParams* Params) override {
    return Securities->Records()->Find(
        {rtl::VarToStr(Params->Get(QStringLiteral("SECBOARD"))), rtl::VarToStr(Params->Get(QStringLiteral("SECCODE")))});
  }
  // A null row, as for a security that is not in the table, counts as not being in primary
  // distribution.
  bool IsPrimarySecurity(table::TVyxRecord* SecRow) override {
    return SecRow && table::AsString(SecRow, QStringLiteral("PRIMARYDIST")) == QLatin1String("Y");
  }
  // An empty type is reported as a question mark, since the code has to be one character. The row
  // must not be null.
  char16_t GetInstrumentType(table::TVyxRecord* Row) override {
    const QString type = table::AsString(Row, QStringLiteral("INSTRTYPE"));
    return type.isEmpty() ? u'?' : type.at(0).unicode();
  }
  // Fixed, so tests can compare with it: the treasury test makes this firm a special one by its
  // code.
  QString UserFirmID() override { return QStringLiteral("MC0001000000"); }

  // Board code to its order methods as a bit mask.
  QHash<QString, uint32_t> Boards;
  // Owned by the window's store, so it is valid as long as that window; Start sets it anew.
  table::TVyxTable* Securities = nullptr;
};

class EditionMain : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : kDialogClasses) RegisterRecordingDialog(S(name));
    ClearRecordedDialogs();
    Start();
  }
  void TearDown() override {
    // The placement agents are held outside the window, so they are dropped explicitly, before
    // Finish takes away the window whose store they were read from. The dialog classes go last,
    // when no window is left to open them.
    TUnderWritersTable::Unload();
    fKit.Finish();
    for (const char* name : kDialogClasses) transactions::UnregisterTransactionDialogClass(S(name));
    ClearRecordedDialogs();
  }
  // A window made afresh, the user a trader or an administrator of a firm of FirmType.
  void Start(const char* Role = "Trader", uint32_t FirmType = 1) {
    // Ends the previous window when a test starts a second one. Window, Securities and any action
    // taken from the old window are invalid from here on.
    fKit.Finish();
    // The factory makes the kit build a MarketWindow, which is what the static_cast below relies
    // on.
    fKit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<MarketWindow>(std::move(Neighbours));
    };
    fKit.Start();
    // Gives the user the role and firm type under test. The defaults make a trader of an ordinary
    // firm.
    foundation::AccessManager().SetupUserRole(1, FirmType, S(Role));
    Window = static_cast<MarketWindow*>(fKit.Window.get());
    // The order methods of the simulated edition market's boards.
    Window->Boards = {{"SMST", 0x10223A3}, {"EDNG", 0x4},     {"EDRP", 0x404},      {"EDQT", 0x10000},
                      {"EDBK", 0x2000000}, {"EDXQ", 0x10000000}, {"GDPO", 0x100001}, {"GDPN", 0x200000},
                      {"EDPD", 0x3},       {"EDTR", 0x8}};
    table::TVyxStore* store = Window->MainStore();
    Window->Securities = mdtest::AddTable(store, "SECURITIES",
                                          {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                                           {"INSTRTYPE", table::dtAnsiString, 1}, {"PRIMARYDIST", table::dtAnsiString, 1}},
                                          "SECBOARD,SECCODE");
    // SIMA is listed on nine of the boards with the same type and no primary distribution, so
    // differences between these boards come from their order methods alone.
    for (const char* board : {"SMST", "EDNG", "EDRP", "EDQT", "EDBK", "EDXQ", "GDPO", "GDPN", "EDPD"})
      mdtest::AddRow(Window->Securities, {{"SECBOARD", S(board)}, {"SECCODE", S("SIMA")}, {"INSTRTYPE", S("E")},
                                          {"PRIMARYDIST", S("N")}});
    // Shares the board EDPD with SIMA but is in primary distribution, which lets a test separate
    // the security's effect from the board's.
    mdtest::AddRow(Window->Securities, {{"SECBOARD", S("EDPD")}, {"SECCODE", S("SIMPD1")}, {"INSTRTYPE", S("B")},
                                        {"PRIMARYDIST", S("Y")}});
    mdtest::AddRow(Window->Securities, {{"SECBOARD", S("EDTR")}, {"SECCODE", S("SUR")}, {"INSTRTYPE", S("C")},
                                        {"PRIMARYDIST", S("N")}});
    // The key includes the firm, so one security can have several agents. The rows have to stand
    // before Load reads them below.
    table::TVyxTable* agents = mdtest::AddTable(store, "UNDERWRITERS",
                                                {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                                                 {"FIRMID", table::dtAnsiString, 12}, {"STATUS", table::dtAnsiString, 1}},
                                                "SECBOARD,SECCODE,FIRMID");
    // The second firm places SIMPD1; the third one's agreement has ended.
    mdtest::AddRow(agents, {{"SECBOARD", S("EDPD")}, {"SECCODE", S("SIMPD1")}, {"FIRMID", S("MC0002000000")},
                            {"STATUS", S("A")}});
    mdtest::AddRow(agents, {{"SECBOARD", S("EDPD")}, {"SECCODE", S("SIMPD1")}, {"FIRMID", S("MC0003000000")},
                            {"STATUS", S("D")}});
    // As a session's opening does, the placement agents are read from the store.
    TUnderWritersTable::Load(store, nullptr);
  }

  // Stores each value as text, whatever the parameter, and overwrites one that is already there.
  static void Put(table::TVyxParams& Params, std::initializer_list<std::pair<const char*, const char*>> Values) {
    for (const auto& [name, value] : Values) Params.Put(S(name), rtl::Variant(S(value)));
  }
  // The class of the dialog opened since the last call; empty for none.
  static QString Opened() {
    // Names the last dialog recorded and then empties the record, so a case in which nothing opens
    // reads as an empty string and not as the class of the case before.
    const QString name = RecordedDialogs().empty() ? QString() : RecordedDialogs().back().ClassName;
    ClearRecordedDialogs();
    return name;
  }
  // Lists what a row offers. A null Board stands for no row and a null Action for no window, two
  // different situations that EnumOrderTypes is expected to handle.
  QStringList OrderTypes(const char* Board, const char* Code, const char* Action = nullptr) {
    table::TVyxRecord* row = Board ? Window->Securities->Records()->Find({S(Board), S(Code)}) : nullptr;
    EXPECT_TRUE(!Board || row) << Board << " " << Code;
    // Built in any case, but passed on only when an action was named.
    ActionWindow display(Action ? Action : "");
    QStringList list;
    Window->EnumOrderTypes(&list, row, Action ? &display : nullptr);
    return list;
  }

  mwtest::MainWindowKit fKit;
  // Decides which trade accounts count as deposit accounts.
  edition_test::PositionsDouble fPositions;
  MarketWindow* Window = nullptr;
};

TEST_F(EditionMain, OrderDialogFollowsTheBoardAndSecurity) {
  // The entry carries a slash before the account, while the orders below give the account without
  // it.
  fPositions.DepositAccounts << S("/SIMTA0003DEP");
  struct Case {
    const char* board;
    const char* code;
    const char* firm;
    // "L" or "M"; for a firm that is not an agent this chooses between the competitive and the
    // non-competitive dialog.
    const char* mktLimit;
    const char* account;
    const char* expected;  // "" when no dialog fits
  };
  // The agent firm MC0002000000 gets the ordinary dialog for SIMA on EDPD, since being an agent
  // matters just for a security in primary distribution. EDNG has bit 2 alone, so neither an order
  // nor a quote dialog fits.
  const Case cases[] = {
      {"SMST", "SIMA", "", "L", "SIMTA0000001", "TdlgTransOrderA"},
      // Orders and CCP REPO orders: the deposit variant for a deposit account.
      {"GDPO", "SIMA", "", "L", "SIMTA0000001", "TdlgTransCcpRepoOrder"},
      {"GDPO", "SIMA", "", "L", "SIMTA0003DEP", "TdlgTransCcpDepositOrder"},
      // Primary distribution: the agent always gets its dialog, others by the order kind;
      // an ended agreement makes no agent.
      {"EDPD", "SIMPD1", "MC0002000000", "M", "SIMTA0000001", "TdlgTransPrimaryDistAgentA"},
      {"EDPD", "SIMPD1", "MC0003000000", "L", "SIMTA0000001", "TdlgTransPrimaryDistCompetitiveA"},
      {"EDPD", "SIMPD1", "MC0001000000", "M", "SIMTA0000001", "TdlgTransPrimaryDistNonCompetitiveA"},
      {"EDPD", "SIMA", "MC0002000000", "M", "SIMTA0000001", "TdlgTransOrderA"},
      // Without order methods 0 and 1 the quote dialogs, if any.
      {"EDQT", "SIMA", "", "L", "SIMTA0000001", "TdlgTransRpsQuoteA"},
      {"EDXQ", "SIMA", "", "L", "SIMTA0000001", "TdlgTransExtRepoQuoteA"},
      {"EDNG", "SIMA", "", "L", "SIMTA0000001", ""},
      {"XXXX", "SIMA", "", "L", "SIMTA0000001", ""},
  };
  for (const Case& c : cases) {
    table::TVyxParams params;
    Put(params, {{"SECBOARD", c.board}, {"SECCODE", c.code}, {"MKTLIMIT", c.mktLimit}, {"ACCOUNT", c.account}});
    // Left out when empty, so those cases test a missing firm and not an empty one.
    if (*c.firm) Put(params, {{"FIRMID", c.firm}});
    // The return value and the recorded class must agree: false goes with no dialog at all.
    EXPECT_EQ(Window->ShowOrderDialog(&params, transactions::dmEnter), *c.expected != 0) << c.board << " " << c.code;
    EXPECT_EQ(Opened(), S(c.expected)) << c.board << " " << c.code << " " << c.firm;
  }
  // The dialog gets the parameters it was asked for.
  ClearRecordedDialogs();
  table::TVyxParams params;
  Put(params, {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "S"}});
  // Edit mode, so that the check below can tell the requested mode from the dmEnter used so far.
  ASSERT_TRUE(Window->ShowOrderDialog(&params, transactions::dmEdit));
  ASSERT_EQ(RecordedDialogs().size(), 1u);
  EXPECT_EQ(RecordedDialogs()[0].Mode, transactions::dmEdit);
  ASSERT_TRUE(RecordedDialogs()[0].Params);
  EXPECT_EQ(rtl::VarToStr(RecordedDialogs()[0].Params->Get(S("BUYSELL"))), S("S"));

  // A corporate firm's CCP REPO order is a deposit order.
  Start("Trader", 0x20000);
  table::TVyxParams corporate;
  Put(corporate, {{"SECBOARD", "GDPO"}, {"SECCODE", "SIMA"}, {"ACCOUNT", "SIMTA0000001"}});
  EXPECT_TRUE(Window->ShowOrderDialog(&corporate, transactions::dmEnter));
  EXPECT_EQ(Opened(), S("TdlgTransCcpDepositOrder"));
}

TEST_F(EditionMain, NegdealDialogTakesTheFirstMatchingMethod) {
  struct Case {
    // Given directly as a character, so the choice can be tested without any row.
    char16_t type;
    uint32_t methods;
    const char* expected;
  };
  // When several bits are set, the order of the tests decides. 0x200004 holds bits 21 and 2 and
  // gives the CCP REPO dialog; 0x2000400 with type Z holds bits 25 and 10 and gives the credit
  // dialog. A question mark matches neither bit 2 nor bit 10.
  const Case cases[] = {
      {u'?', 0x4, ""},
      {u'W', 0x4, "TdlgTransSwapNegdeal"},
      {u'\0', 0x4, "TdlgTransRpsNegdealA"},
      {u'Z', 0x400, "TdlgTransCreditNegdeal"},
      {u'\0', 0x400, "TdlgTransExtRepoNegdealA"},
      {u'\0', 0x200004, "TdlgTransCcpRepoNegdeal"},
      {u'Z', 0x200000, "TdlgTransCcpDepositNegdeal"},
      {u'?', 0x404, ""},
      {u'Z', 0x2000400, "TdlgTransCreditNegdeal"},
      {u'\0', 0x2000000, "TdlgTransBktRepoNegdeal"},
      {u'\0', 0x10000, ""},
      {u'\0', 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Window->GetNegdealDialogClass(c.type, c.methods), S(c.expected)) << std::hex << c.methods;

  fPositions.DepositAccounts << S("/SIMTA0003DEP");
  // The same choice through ShowNegdealDialog, where the methods come from the board and the
  // account may turn CCP REPO into a deposit. EDRP shows that bit 2 is taken before bit 10. SMST
  // has none of bits 2, 10, 21 and 25, so nothing opens.
  const struct {
    const char* board;
    const char* account;
    const char* expected;
  } live[] = {
      {"EDNG", "SIMTA0000001", "TdlgTransRpsNegdealA"},
      {"EDRP", "SIMTA0000001", "TdlgTransRpsNegdealA"},
      {"GDPN", "SIMTA0000001", "TdlgTransCcpRepoNegdeal"},
      {"GDPN", "SIMTA0003DEP", "TdlgTransCcpDepositNegdeal"},
      {"EDBK", "SIMTA0000001", "TdlgTransBktRepoNegdeal"},
      {"SMST", "SIMTA0000001", ""},
  };
  for (const auto& c : live) {
    table::TVyxParams params;
    Put(params, {{"SECBOARD", c.board}, {"SECCODE", "SIMA"}, {"ACCOUNT", c.account}});
    EXPECT_EQ(Window->ShowNegdealDialog(&params, transactions::dmEnter), *c.expected != 0) << c.board;
    EXPECT_EQ(Opened(), S(c.expected)) << c.board << " " << c.account;
  }
}

TEST_F(EditionMain, OrderTypesOfARowPerWindow) {
  struct Case {
    const char* board;
    const char* code;
    const char* window;  // nullptr: no window
    QStringList expected;
  };
  // The expected order counts, as the lists are compared whole. EDTR offers both transfers without
  // a window but just the cash transfer in TransferOrders, so a window narrows what the board
  // allows. The confirmation report needs no row, yet the Orders window leaves it out.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, {"CONFIRM_REPORT"}},
      {nullptr, nullptr, "NonConfirmedTrades", {"CONFIRM_REPORT"}},
      {nullptr, nullptr, "Orders", {}},
      // Without a window the quotes module (made with the window's plug-ins)
      // offers its quote on the auxiliary system first.
      {"SMST", "SIMA", nullptr, {"aux:QUOTE", "ORDER", "CONFIRM_REPORT"}},
      {"SMST", "SIMA", "SecOrders", {"ORDER"}},
      {"EDPD", "SIMPD1", "Orders", {"AUCTION_ORDER"}},
      {"GDPO", "SIMA", "Orders", {"CCP_REPO_ORDER"}},
      // Bit 20 outside the orders windows: the evaluation goes on.
      {"GDPO", "SIMA", "Negdeals", {}},
      {"GDPN", "SIMA", "ReceivedNegdeals", {"CCP_REPO_NEGDEAL"}},
      {"EDQT", "SIMA", "SentQuotes", {"QUOTE"}},
      {"EDNG", "SIMA", "ReceivedQuotes", {"NEGDEAL"}},
      {"EDRP", "SIMA", "SentNegdeals", {"NEGDEAL", "EXT_REPO_NEGDEAL"}},
      {"EDBK", "SIMA", "Negdeals", {"BKT_REPO_NEGDEAL"}},
      {"EDTR", "SUR", nullptr, {"aux:QUOTE", "COMPLEX_TRANSFER", "COMPLEX_CASHTRANSFER", "CONFIRM_REPORT"}},
      {"EDTR", "SUR", "TransferOrders", {"COMPLEX_CASHTRANSFER"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OrderTypes(c.board, c.code, c.window), c.expected)
        << (c.board ? c.board : "-") << " " << (c.window ? c.window : "-");
}

TEST_F(EditionMain, AdministratorOrderTypesArePrefixed) {
  // A fresh window under the administrator's role, since SetUp has started one for a trader.
  Start("TechAdmin");
  ASSERT_TRUE(Window->IsAdministrator());
  // The prefix OPR_ goes on the deal types, while the auxiliary quote and the confirmation report
  // keep their names.
  EXPECT_EQ(OrderTypes("EDRP", "SIMA"),
            QStringList({"aux:QUOTE", "OPR_NEGDEAL", "OPR_EXT_REPO_NEGDEAL", "OPR_CREDIT_NEGDEAL", "CONFIRM_REPORT"}));
  // EDRP has negotiated deals alone, and those are not offered in an orders window, so the list is
  // empty.
  EXPECT_EQ(OrderTypes("EDRP", "SIMA", "Orders"), QStringList());
  EXPECT_EQ(OrderTypes("GDPO", "SIMA", "SecOrders"), QStringList({"OPR_CCP_REPO_ORDER"}));
}

TEST_F(EditionMain, SeparatedBooksSwapTheirActions) {
  // The catalogue's books where it has them, else entries of the test.
  auto books = [this] {
    // Adds an action only where the lookup finds none, so that both the plain and the separated
    // name exist. The new ones belong to the window and go with it.
    for (const char* name : {"Quotes", "SentQuotes", "Negdeals", "SentNegdeals"})
      if (!controls::FindContextActionByCode(Window, S(name)))
        (new controls::TVyxContextAction(Window))->setObjectName(S(name));
  };
  books();
  ASSERT_FALSE(Window->IsAdministrator());
  // Uses the window's own lookup, which may answer with another action than the one asked for. The
  // lambda reads Window at each call, so it still works after Start has replaced the window.
  auto found = [this](const char* Code) {
    controls::TVyxContextAction* action = Window->FindContextAction(Window, S(Code));
    return action ? action->objectName() : QString();
  };
  // A trader works with the separated books.
  EXPECT_EQ(found("Quotes"), S("SentQuotes"));
  // Asking for the separated book by its own name leads to the same action, so the swap goes one
  // way for a trader.
  EXPECT_EQ(found("SentQuotes"), S("SentQuotes"));
  EXPECT_EQ(found("Negdeals"), S("SentNegdeals"));
  EXPECT_EQ(found("Missing"), QString());
  while (auto* sent = controls::FindContextActionByCode(Window, S("SentNegdeals"))) delete sent;
  // Without the separated book the lookup falls back to the plain one instead of finding nothing.
  // The loop above deletes repeatedly because several actions may bear the name.
  EXPECT_EQ(found("Negdeals"), S("Negdeals"));

  Start("TechAdmin");
  books();
  // An administrator gets the swap in the other direction, from the separated book to the common
  // one.
  EXPECT_EQ(found("SentQuotes"), S("Quotes"));
  EXPECT_EQ(found("Quotes"), S("Quotes"));
  EXPECT_EQ(found("SentNegdeals"), S("Negdeals"));
  EXPECT_EQ(found("Negdeals"), S("Negdeals"));
}

TEST_F(EditionMain, WithdrawAllActionsInMenuOrder) {
  // The catalogue holds some of them; the others stand in here. The reports
  // module's ReportWdAll is absent from this program.
  for (const char* name :
       {"AdminWdAllSecTrans", "ExtTradeWdAll", "WdAllQuotes", "WdOrdersAll", "NegdealWdRecv", "NegdealWdSent"})
    if (!Window->FindAction(Window, S(name))) (new QAction(Window))->setObjectName(S(name));
  QList<QAction*> actions;
  Window->EnumWdAllActions(actions);
  QStringList names;
  for (QAction* action : actions) names << action->objectName();
  EXPECT_EQ(names, QStringList({"WdOrdersAll", "NegdealWdSent", "NegdealWdRecv", "WdAllQuotes", "ExtTradeWdAll",
                                "AdminWdAllSecTrans"}));
}

TEST_F(EditionMain, AdministratorSendsForAValidUserOfTheFirm) {
  // The firm F1 with its active user U1 and the blocked U2, in the window's store.
  elements::TUserFirmJunction join;
  auto fillUsers = [this, &join] {
    table::TVyxStore* store = Window->MainStore();
    // Called again after the restart, since the new window comes with a new store.
    table::TVyxTable* users = mdtest::AddTable(
        store, "USERS",
        {{"USERID", table::dtAnsiString, 12}, {"USERNAME", table::dtAnsiString, 20}, {"STATUS", table::dtAnsiString, 1},
         {"USERTYPE", table::dtInteger}, {"FIRMID", table::dtAnsiString, 12}},
        "USERID");
    mdtest::AddTable(store, "FIRMS",
                     {{"FIRMID", table::dtAnsiString, 12}, {"FIRMNAME", table::dtAnsiString, 20},
                      {"EXCHANGE", table::dtAnsiString, 4}},
                     "FIRMID");
    // Yields U1 with status A and U2 with status B, both of firm F1.
    for (const char* status : {"A", "B"})
      mdtest::AddRow(users, {{"USERID", S(*status == 'A' ? "U1" : "U2")}, {"USERNAME", S("user")},
                             {"STATUS", S(status)}, {"USERTYPE", 1}, {"FIRMID", S("F1")}});
    join.SetStore(store);
  };
  struct Case {
    const char* user;      // nullptr: no USERFIRMID
    const char* firm;
    const char* expected;  // "-": none written
  };
  // Runs the adjustment on a fresh parameter set and returns the resulting user, or a dash when
  // the parameter is absent, so "none written" can be told from an empty value.
  auto adjusted = [this](const Case& c) {
    table::TVyxParams params;
    Put(params, {{"FIRMID", c.firm}});
    if (c.user) Put(params, {{"USERFIRMID", c.user}});
    Window->AdjustUserFirmID(&params);
    return params.Find(S("USERFIRMID")) ? rtl::VarToStr(params.Get(S("USERFIRMID"))) : S("-");
  };
  // A trader's parameters are left alone.
  fillUsers();
  // The blocked U2 stays, although an administrator's call would replace it with U1.
  EXPECT_EQ(adjusted({"U2", "F1", ""}), S("U2"));
  EXPECT_EQ(adjusted({nullptr, "F1", ""}), S("-"));
  join.SetStore(nullptr);

  Start("TechAdmin");
  fillUsers();
  // A valid user is kept, while a blocked or a missing one is replaced by the firm's active user.
  // F9 has no user to offer, so nothing is written.
  const Case cases[] = {
      {"U1", "F1", "U1"},
      {"U2", "F1", "U1"},  // a blocked user gives way to the firm's user
      {nullptr, "F1", "U1"},
      {nullptr, "F9", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(adjusted(c), S(c.expected)) << (c.user ? c.user : "-") << " " << c.firm;
  join.SetStore(nullptr);
}

TEST_F(EditionMain, RepoParametersLoseWhatTheEntryKindLeavesOut) {
  struct Case {
    const char* entry;
    QStringList gone;
  };
  // Kinds 1 to 6 each drop one parameter. Kinds 7 and 8 both drop the discount and differ in the
  // second: 7 keeps the order value and 8 keeps the quantity. Kind 9 drops nothing.
  const Case cases[] = {
      {"1", {"PRICE2"}},
      {"2", {"PRICE1"}},
      {"3", {"REPORATE"}},
      {"4", {"STARTDISCOUNT"}},
      {"5", {"QUANTITY"}},
      {"6", {"REPOORDERVALUE"}},
      {"7", {"QUANTITY", "STARTDISCOUNT"}},
      {"8", {"REPOORDERVALUE", "STARTDISCOUNT"}},
      {"9", {}},
  };
  // VALUE is in the list although none of these kinds removes it, so an unwanted removal would be
  // noticed.
  const QStringList all = {"PRICE1", "PRICE2", "REPORATE", "STARTDISCOUNT", "QUANTITY", "REPOORDERVALUE", "VALUE"};
  for (const Case& c : cases) {
    table::TVyxParams params;
    Put(params, {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"REPOENTRY", c.entry}});
    for (const QString& name : all) params.Put(name, rtl::Variant(1));
    // With 0 for the mask no board matches, so the entry kind alone decides here.
    Window->AdjustRepoParams(&params, 0);
    for (const QString& name : all)
      EXPECT_EQ(params.Find(name) == nullptr, c.gone.contains(name)) << c.entry << " " << qPrintable(name);
  }
  // A kept discount becomes null instead.
  table::TVyxParams kept;
  Put(kept, {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"REPOENTRY", "7"}});
  table::TVyxParam* discount = kept.Put(S("STARTDISCOUNT"), rtl::Variant(5));
  // This option makes the removal keep the parameter and clear its value. QUANTITY is put without
  // it and must disappear in the same call.
  discount->SetOptions(table::TVyxParamOptions{table::poStoreNull});
  kept.Put(S("QUANTITY"), rtl::Variant(3));
  Window->AdjustRepoParams(&kept, 0);
  ASSERT_NE(kept.Find(S("STARTDISCOUNT")), nullptr);
  EXPECT_TRUE(kept.Get(S("STARTDISCOUNT")).IsNull());
  EXPECT_EQ(kept.Find(S("QUANTITY")), nullptr);

  // A negotiated-deal board keeps the value or the quantity by the entry type;
  // a board in the mask takes the original quantity and loses both prices.
  for (const char* type : {"V", "Q"}) {
    table::TVyxParams deal;
    Put(deal, {{"SECBOARD", "EDNG"}, {"SECCODE", "SIMA"}, {"ENTRYTYPE", type}, {"ORIGINQUANTITY", "7"}});
    // QUANTITY starts as 1 and ends as 7 for both entry types, which shows that it was taken from
    // ORIGINQUANTITY.
    for (const QString& name : all) deal.Put(name, rtl::Variant(1));
    // No REPOENTRY is given, so the removals come from the board mask and the entry type.
    Window->AdjustRepoParams(&deal, omNegdeals);
    const bool byValue = *type == 'V';
    // VALUE survives with type V and is removed with type Q.
    EXPECT_EQ(deal.Find(S("VALUE")) != nullptr, byValue) << type;
    EXPECT_EQ(rtl::VarToStr(deal.Get(S("QUANTITY"))), S("7")) << type;
    EXPECT_EQ(deal.Find(S("PRICE1")), nullptr);
    EXPECT_EQ(deal.Find(S("PRICE2")), nullptr);
  }
}

TEST_F(EditionMain, OrderPacketKindsOfTraderAndAdministrator) {
  auto kinds = [this] {
    // The catalogue's entries of these names are bound to the securities
    // market and its boards' methods, which this window has no session for.
    for (const char* name : {"OrderFromMenu", "QuoteFromMenu", "ExtTradeEnter", "ConfirmTrades"}) {
      // An action of the name may exist as another class; the cast then gives null and a context
      // action is made in its place.
      auto* action = qobject_cast<controls::TVyxContextAction*>(Window->FindAction(Window, S(name)));
      if (!action) {
        action = new controls::TVyxContextAction(Window);
        action->setObjectName(S(name));
      }
      // Opens the action to any market, without required methods or roles, so that what remains is
      // the choice made by GetOrderPackets.
      action->SetMarket(table::mktAnything);
      action->SetOrderMethods(0);
      action->SetRoles({});
    }
    // Each packet kind needs its table in the store. One column is enough here, since the column
    // lists compared below come from the kinds.
    for (const char* name : {"SYS_PKT_ORDER", "SYS_PKT_OPR_ORDER", "SYS_PKT_QUOTE", "SYS_PKT_OPR_QUOTE",
                             "SYS_PKT_EXT_TRADE", "SYS_PKT_CONFIRM_REPORT"})
      if (!Window->MainStore()->Tables()->Find(S(name)))
        Window->MainStore()->Tables()->Add(S(name))->Columns()->Add(S("SECCODE"), table::dtAnsiString);
    transactions::TOrderPacketManager manager(Window->MainStore());
    Window->GetOrderPackets(&manager);
    QStringList result;
    for (int i = 0; i < manager.Count(); ++i) {
      transactions::TOrderPacket* kind = manager.GetPacket(i);
      // One line per kind: transaction, table, first column, number of columns, and "imports" when
      // the kind has an importer class.
      result << kind->TransName() + u' ' + kind->TableName() + u' ' + kind->Columns().value(0) + u' ' +
                    QString::number(kind->Columns().size()) + (kind->ImporterClass() ? QStringLiteral(" imports") : QString());
    }
    return result;
  };
  EXPECT_EQ(kinds(), QStringList({"ORDER SYS_PKT_ORDER SECCODE 20 imports", "QUOTE SYS_PKT_QUOTE SECCODE 7",
                                  "EXT_TRADE SYS_PKT_EXT_TRADE SECCODE 11 imports"}));
  Start("TechAdmin");
  // The administrator's order has 21 columns against the trader's 20, with USERFIRMID in front.
  // The quote keeps its plain kind, although a table for the OPR_ one is present.
  EXPECT_EQ(kinds(), QStringList({"OPR_ORDER SYS_PKT_OPR_ORDER USERFIRMID 21 imports", "QUOTE SYS_PKT_QUOTE SECCODE 7",
                                  "EXT_TRADE SYS_PKT_EXT_TRADE SECCODE 11 imports"}));
  // Confirmation reports are a central bank's packet.
  Start("Trader", 0x1080);
  // The fourth entry; value gives an empty string when there is none, so a missing kind fails the
  // comparison without reading past the end.
  EXPECT_EQ(kinds().value(3), S("CONFIRM_REPORT SYS_PKT_CONFIRM_REPORT TRADENO 2"));
}

TEST_F(EditionMain, TreasuryRolesAndTheirNames) {
  QStringList names;
  Window->ListRoleNames(names);
  // Guards the mid call below. The treasury names are checked at the end of the list, so roles of
  // the base window may come before them.
  ASSERT_GE(names.size(), 3);
  EXPECT_EQ(names.mid(names.size() - 3), QStringList({"RosKazna", "SpbKazna", "LenRgnKazna"}));
  // The codes are shared by the whole process, so they are saved and put back; otherwise later
  // tests would see this firm as a treasury.
  const TSpecialFirmCodes saved = SpecialFirmCodes();
  // The same code as MarketWindow's UserFirmID, which is what makes the role's name apply to this
  // user.
  SpecialFirmCodes().SpbKazna = S("MC0001000000");
  QString text;
  Window->RoleDisplayName(text);
  EXPECT_EQ(text, S("SpbKazna"));
  SpecialFirmCodes() = saved;
  text.clear();
  // With the saved codes back the firm matches no treasury and the text stays as it was passed in,
  // empty.
  Window->RoleDisplayName(text);
  EXPECT_EQ(text, QString());
  EXPECT_EQ(Window->TrdAccOrderTypes(), S("BSW"));
}

}  // namespace
}  // namespace edition

namespace edition {
namespace {

// The same choices on the simulated trading system's edition boards.
class EditionMainLive : public ::testing::Test {
protected:
  // Like the other fixture's SetUp, but with the real TfmMain, whose boards and securities come
  // from the simulated session instead of tables filled by the test.
  void SetUp() override {
    for (const char* name : kDialogClasses) RegisterRecordingDialog(S(name));
    ClearRecordedDialogs();
    fKit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    fKit.Start();
    Window = static_cast<TfmMain*>(fKit.Window.get());
  }
  void TearDown() override {
    // The window is closed before its dialog classes are unregistered.
    fKit.Finish();
    for (const char* name : kDialogClasses) transactions::UnregisterTransactionDialogClass(S(name));
    ClearRecordedDialogs();
  }

  mwtest::MainWindowKit fKit;
  edition_test::PositionsDouble fPositions;
  TfmMain* Window = nullptr;
};

TEST_F(EditionMainLive, TheSimulatedBoardsChooseTheirDialogs) {
  // Nothing below can work without a session; the kit's reports are printed to explain a failed
  // logon.
  ASSERT_TRUE(fKit.Logon()) << fKit.Reports.join(u'\n').toStdString();
  struct Case {
    const char* board;
    const char* code;
    bool negdeal;
    const char* expected;
  };
  // EDNG appears twice to show that the request matters as much as the board: asked for an order
  // it opens nothing, asked for a negotiated deal it opens a dialog.
  const Case cases[] = {
      {"SMST", "SIMA", false, "TdlgTransOrderA"},
      {"GDPO", "SIMA", false, "TdlgTransCcpRepoOrder"},
      {"EDPD", "SIMPD1", false, "TdlgTransPrimaryDistNonCompetitiveA"},
      {"EDQT", "SIMA", false, "TdlgTransRpsQuoteA"},
      {"EDXQ", "SIMA", false, "TdlgTransExtRepoQuoteA"},
      {"EDNG", "SIMA", false, ""},
      {"EDNG", "SIMA", true, "TdlgTransRpsNegdealA"},
      {"GDPN", "SIMA", true, "TdlgTransCcpRepoNegdeal"},
      {"EDBK", "SIMA", true, "TdlgTransBktRepoNegdeal"},
  };
  // The session opens before every board's row and choice have arrived; the
  // choices are read once the boards these cases choose carry their methods.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    // EDRP is not among the cases, but the list of order types at the end reads it. A board whose
    // row has not come yet answers 0, which keeps the wait going.
    for (const char* board : {"GDPO", "EDPD", "EDQT", "EDXQ", "EDNG", "GDPN", "EDBK", "EDRP"}) {
      table::TVyxParams params;
      params.Put(S("SECBOARD"), rtl::Variant(S(board)));
      if (Window->BoardOrderMethods(&params) == 0) return false;
    }
    // The primary distribution case needs the security's row as well as its board.
    return Window->FindSecurity(S("EDPD"), S("SIMPD1")) != nullptr;
  }));
  for (const Case& c : cases) {
    table::TVyxParams params;
    params.Put(S("SECBOARD"), rtl::Variant(S(c.board)));
    params.Put(S("SECCODE"), rtl::Variant(S(c.code)));
    // "M" makes the primary distribution case choose the non-competitive dialog.
    params.Put(S("MKTLIMIT"), rtl::Variant(S("M")));
    const bool shown = c.negdeal ? Window->ShowNegdealDialog(&params, transactions::dmEnter)
                                 : Window->ShowOrderDialog(&params, transactions::dmEnter);
    EXPECT_EQ(shown, *c.expected != 0) << c.board;
    EXPECT_EQ(RecordedDialogs().empty() ? QString() : RecordedDialogs().back().ClassName, S(c.expected)) << c.board;
    // Emptied after each case, so that one which opens nothing can't read the class left by the
    // one before.
    ClearRecordedDialogs();
  }
  QStringList types;
  // Neither a window nor a role prefix narrows or renames the list here, so it shows all that the
  // board offers a trader, in order.
  Window->EnumOrderTypes(&types, Window->FindSecurity(S("EDRP"), S("SIMA")), nullptr);
  // The quotes module's request for REPO quotes first: the board offers REPO.
  EXPECT_EQ(types, QStringList({"aux:QUOTE_REPO", "NEGDEAL", "EXT_REPO_NEGDEAL", "CREDIT_NEGDEAL", "CONFIRM_REPORT"}));
}

}  // namespace
}  // namespace edition
