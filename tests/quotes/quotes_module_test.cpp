// The quotes module without a session: the RFQ dialog and accept choices per
// order methods, firm kind and instrument type, the corporate rules, the order
// types, the catalogue and its menus, and the mass withdrawals' confirmations
// with names from the trading system.
#include "quotes/quotes_module.h"
#include "quotes_test_context.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>
#include <QTextEdit>

#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "connection/logon_test_setup.h"
#include "quotes/quotes_rules.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/engine_dialog.h"
#include "transactions/mass_execution.h"
#include "transactions/transactions_test_kit.h"

namespace quotes {
namespace {

QString QS(const char* Text) { return QString::fromUtf8(Text); }

// A set of order methods that is not zero and has neither REPO method. It differs from 0 in the
// rules below: accepting an RFQ raises for it, while 0 is reported as an unknown board.
constexpr uint32_t kOrders = 0x1;

TEST(QuotesRules, RfqEntryDialogFollowsTheBoardTheFirmAndTheInstrument) {
  struct Case {
    uint32_t methods;
    bool corporate;
    char16_t type;
    const char* buySell;
    const char* dialog;
    bool depositNo;
  };
  // The methods are looked at first, CCP REPO before REPO, and anything else gives the plain
  // request. Under CCP REPO a corporate firm or type 'Z' leads to the deposit dialogs, where 'S'
  // gives the deposit and 'B' or an empty side the withdrawal with a deposit number. Under REPO
  // only the type counts: 'Z' gives credit, while a corporate firm with 'B' still gets the REPO
  // dialog.
  const Case cases[] = {
      {kOmCcpRepo, false, u'B', "B", "TdlgTransRfqCcpRepo", false},
      {kOmCcpRepo | kOmRepo, false, u'B', "S", "TdlgTransRfqCcpRepo", false},  // CCP REPO wins over REPO
      {kOmCcpRepo, false, u'Z', "S", "TdlgTransRfqCcpDeposit", false},
      {kOmCcpRepo, true, u'B', "S", "TdlgTransRfqCcpDeposit", false},
      {kOmCcpRepo, true, u'B', "B", "TdlgTransRfqCcpDepositWd", true},
      {kOmCcpRepo, false, u'Z', "", "TdlgTransRfqCcpDepositWd", true},
      {kOmRepo, false, u'Z', "B", "TdlgTransRfqCredit", false},
      {kOmRepo, true, u'B', "B", "TdlgTransRfqExtRepo", false},
      {kOrders, false, u'Z', "B", "TdlgTransRfqRequest", false},
      {0, true, u'Z', "S", "TdlgTransRfqRequest", false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so the function has to write the flag in each
    // case; one that left it untouched for false would fail.
    bool depositNo = !c.depositNo;
    EXPECT_EQ(RfqEntryDialogClass(c.methods, c.corporate, c.type, QS(c.buySell), &depositNo), QS(c.dialog))
        << c.methods << ' ' << c.corporate << ' ' << char(c.type) << ' ' << c.buySell;
    EXPECT_EQ(depositNo, c.depositNo) << c.dialog;
  }
}

TEST(QuotesRules, RfqAcceptChoiceNamesDialogAndTransactionRefusesOtherBoardsAndFlagsUnknownOnes) {
  struct Case {
    uint32_t methods;
    bool corporate;
    char16_t type;
    const char* dialog;
    const char* transaction;
  };
  // Accepting chooses differently from entering. Under CCP REPO the corporate flag alone picks the
  // deposit dialog, and type 'Z' does not: the third row stays with the CCP REPO dialog. The
  // transaction is the same for both. Under REPO it is the type that decides, for the dialog and
  // the transaction alike, whatever the firm.
  const Case cases[] = {
      {kOmCcpRepo, false, u'B', "TdlgTransRfqAcceptCcpRepo", "aux:QUOTE_REPO_CCP_NEGDEAL"},
      {kOmCcpRepo, true, u'B', "TdlgTransRfqAcceptCcpDeposit", "aux:QUOTE_REPO_CCP_NEGDEAL"},
      {kOmCcpRepo | kOmRepo, false, u'Z', "TdlgTransRfqAcceptCcpRepo", "aux:QUOTE_REPO_CCP_NEGDEAL"},
      {kOmRepo, true, u'Z', "TdlgTransRfqAcceptCredit", "aux:QUOTE_CREDIT_NEGDEAL"},
      {kOmRepo, false, u'B', "TdlgTransRfqAcceptExtRepo", "aux:QUOTE_REPO_NEGDEAL"},
  };
  for (const Case& c : cases) {
    const TRfqAcceptChoice choice = RfqAcceptChoice(c.methods, c.corporate, c.type);
    EXPECT_FALSE(choice.Unknown) << c.dialog;
    EXPECT_EQ(choice.DialogClass, QS(c.dialog));
    EXPECT_EQ(choice.Transaction, QS(c.transaction)) << c.dialog;
  }
  // No order methods at all is reported through the flag, so the caller can tell the user. Methods
  // that are present but include no REPO are an error, and the exception names them in
  // hexadecimal.
  EXPECT_TRUE(RfqAcceptChoice(0, false, u'B').Unknown);
  try {
    RfqAcceptChoice(0x10005, false, u'B');
    ADD_FAILURE() << "a board without REPO order methods was accepted";
  } catch (const table::EVyxError& Error) {
    EXPECT_EQ(Error.Message(), QS("Unsupported ordermethods in accept (0x10005)"));
  }
}

TEST(QuotesRules, CorporateFirmsAcceptOnlyBuyCcpRepoThatIsNotOpenOrCreditRepo) {
  struct Case {
    bool corporate;
    uint32_t methods;
    const char* buySell;
    const char* openRepo;
    char16_t type;
    bool allowed;
  };
  // For a corporate firm under CCP REPO both conditions must hold: the side is 'B' and the RFQ is
  // not open, where an empty value counts as not open. Under REPO only type 'Z' matters; the row
  // that passes is a sell and open. The last row shows that type 'Z' does not help without REPO
  // methods.
  const Case cases[] = {
      {false, kOrders, "S", "Y", u'B', true},  // any RFQ for a firm that is not corporate
      {true, kOmCcpRepo, "B", "N", u'B', true},
      {true, kOmCcpRepo, "B", "", u'B', true},
      {true, kOmCcpRepo, "B", "Y", u'B', false},
      {true, kOmCcpRepo, "S", "N", u'B', false},
      {true, kOmRepo, "S", "Y", u'Z', true},
      {true, kOmRepo, "B", "N", u'B', false},
      {true, 0, "B", "N", u'Z', false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RfqAcceptAllowed(c.corporate, c.methods, QS(c.buySell), QS(c.openRepo), c.type), c.allowed)
        << c.corporate << ' ' << c.methods << ' ' << c.buySell << ' ' << c.openRepo << ' ' << char(c.type);
}

TEST(QuotesRules, OnlyTheCorporateQuotesRoleKeepsQuotesInACorporateFirm) {
  EXPECT_TRUE(QuotesAllowed(foundation::fkMember, QS("Trader")));
  EXPECT_TRUE(QuotesAllowed(foundation::fkCorporate, QS("CorporateFK")));
  EXPECT_FALSE(QuotesAllowed(foundation::fkCorporate, QS("Trader")));
  // The role is compared with its letter case: a name that differs only in case gives no quotes to
  // a corporate firm.
  EXPECT_FALSE(QuotesAllowed(foundation::fkCorporate, QS("corporatefk")));
  EXPECT_FALSE(QuotesAllowed(foundation::fkCorporate, QString()));
}

TEST(QuotesRules, WithoutQuotesTheQuoteCategoriesAndTheRepoRfqsAreRefused) {
  struct Case {
    const char* category;
    const char* action;
    bool allowed;
    bool refused;
  };
  // The third column says whether the user may have quotes; when it is true, nothing in the table
  // is refused. Refused being false is no permission by itself, it only means that this rule has
  // no objection.
  const Case cases[] = {
      {"Tables.Quote", "QuoteQuotes", false, true},
      {"Actions.Quote", "QuoteQuoteEnter", false, true},
      {"Actions.RFQ", "RfqExtRepo", false, true},
      {"Actions.RFQ", "RfqCcpRepo", false, true},
      {"Actions.RFQ", "RfqCcpDeposit", false, false},  // left to the deposit module
      {"Tables.RFQ", "RfqReceivedRequests", false, false},
      {"Actions.CpList", "QuoteCpListCreate", false, false},
      {"Tables.Quote", "QuoteQuotes", true, false},
      {"Actions.RFQ", "RfqExtRepo", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuotesRoleRefuses(QS(c.category), QS(c.action), c.allowed), c.refused) << c.action << ' ' << c.allowed;
}

TEST(QuotesRules, OrderTypesOfARowDependOnItsBoardAndWindow) {
  struct Case {
    uint32_t methods;
    const char* window;
    const char* expect;
  };
  // Three kinds of board: 0 gives the quote type, either REPO method gives the REPO quote type,
  // and other methods give none. A window of the other family removes the type, so a sent-requests
  // window yields nothing for 0, and a sent-quotes window nothing for CCP REPO. An empty window
  // name filters nothing.
  const Case cases[] = {
      {0, "", "aux:QUOTE"},
      {0, "QuoteSentQuotes", "aux:QUOTE"},
      {0, "QuoteSentQuotesByInstrument", "aux:QUOTE"},
      {0, "RfqSentRequests", ""},
      {kOmRepo, "", "aux:QUOTE_REPO"},
      {kOmCcpRepo, "RfqSentRequests", "aux:QUOTE_REPO"},
      {kOmCcpRepo, "QuoteSentQuotes", ""},
      {kOrders, "", ""},
  };
  for (const Case& c : cases) {
    QStringList list;
    AddQuoteOrderTypes(list, c.methods, QS(c.window));
    EXPECT_EQ(list.join(u','), QS(c.expect)) << c.methods << ' ' << c.window;
  }
}

TEST(QuotesRules, ConfirmationInsertsOutsideNamesLiterallyAndTheCountByPlaceholder) {
  struct Case {
    const char* pattern;
    QStringList names;
    int count;
    const char* expect;
  };
  // Names that come from outside may look like placeholders, and they must come through unchanged:
  // SU%d%s keeps its own %d, and only the pattern's %%d becomes 3. Patterns with names write the
  // count as %%d, those without as %d. The bracketed pair follows the count, 1 giving quote and 5
  // quotes, but the same notation inside a name is left as it is.
  const Case cases[] = {
      {"withdraw all quotes by '%s' security (%%d)", {QS("SU%d%s")}, 3, "withdraw all quotes by 'SU%d%s' security (3)"},
      {"withdraw all RFQs by '%s' security on '%s' board (%%d)", {QS("A%%d"), QS("%[x;y]")}, 2,
       "withdraw all RFQs by 'A%%d' security on '%[x;y]' board (2)"},
      {"withdraw %d %[quote;quotes]", {}, 1, "withdraw 1 quote"},
      {"withdraw %d %[quote;quotes]", {}, 5, "withdraw 5 quotes"},
      {"WITHDRAW ALL QUOTES ON THE MARKET (%d)", {}, 7, "WITHDRAW ALL QUOTES ON THE MARKET (7)"},
      {"100%% of '%s'", {QS("x")}, 1, "100% of 'x'"},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeConfirmation(QS(c.pattern), c.names, c.count), QS(c.expect)) << c.pattern;
}

TEST(QuotesRules, BookBuildingTimeTurnsTheExtendedModeOn) {
  table::TVyxParams params;
  SetExtendedModeFromBookBuilding(&params);
  // Neither a missing nor a null time may add the parameter, not even with a negative value. Only
  // a real time such as 00:15:00 puts in the Y.
  EXPECT_EQ(params.Find(QS("ENABLEEXTCAPABILITIES")), nullptr);
  params.Put(QS("BOOKBUILDINGTIME"), rtl::Variant::Null());
  SetExtendedModeFromBookBuilding(&params);
  EXPECT_EQ(params.Find(QS("ENABLEEXTCAPABILITIES")), nullptr);
  params.Put(QS("BOOKBUILDINGTIME"), rtl::Variant(QS("00:15:00")));
  SetExtendedModeFromBookBuilding(&params);
  EXPECT_EQ(params.Get(QS("ENABLEEXTCAPABILITIES")).ToString(), QS("Y"));
}

// ---- The module ----

// The session's facts a test sets.
class TFakeMarket : public IQuotesMarket {
public:
  // The answers ignore the arguments: a test sets these fields and gets the same for whatever
  // board, security or account the module asks about. The defaults are a member firm, type 'B' and
  // a board without order methods.
  uint32_t Methods = 0;
  char16_t Type = u'B';
  bool DepositAccount = false;
  foundation::TFirmKind Kind = foundation::fkMember;
  uint32_t BoardOrderMethods(const QString&, const QString&) override { return Methods; }
  char16_t InstrumentType(table::TVyxParams*) override { return Type; }
  bool IsDepositAccount(const rtl::Variant&) override { return DepositAccount; }
  foundation::TFirmKind FirmKind() override { return Kind; }
};

// One call of the module's dialog opening, with what it asked for. The parameter set is not kept,
// so tests of parameter values look at their own set after the call.
struct TShown {
  QString DialogClass;
  transactions::TDialogMode Mode;
  QString Confirmation;
  QString Transaction;
  int HelpContext;
};

// A trading-engine dialog that is never shown.
class TdlgHBProbe : public transactions::TdlgBaseHB {
public:
  using TdlgBaseHB::TdlgBaseHB;
};
// A dialog class of the plain framework, not of the trading engine.
class TdlgPlainProbe : public transactions::TdlgBaseTransaction {
public:
  using TdlgBaseTransaction::TdlgBaseTransaction;
};

class QuotesModule : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    // The quotes module comes with the deposit module and is reached through it, so fQuotes is not
    // owned here and is valid only while fDeposit lives.
    fDeposit = std::make_unique<TmdlDeposit>();
    fQuotes = fDeposit->Quotes();
    ASSERT_NE(fQuotes, nullptr);
    auto market = std::make_unique<TFakeMarket>();
    // The raw pointer is taken before the move, because the module becomes the owner. A test can
    // then change the market's answers at any time through fMarket.
    fMarket = market.get();
    fQuotes->SetMarket(std::move(market));
    // Stands in place of showing a dialog: the request is recorded and answered as cancelled, so
    // that no modal window stops the test.
    fQuotes->SetShowDialog([this](QObject*, const QString& Class, table::TVyxParams*, transactions::TDialogMode Mode,
                                  const QString& Confirmation, const QString& Transaction, int Help) {
      fShown.push_back({Class, Mode, Confirmation, Transaction, Help});
      return forms::mrCancel;
    });
  }
  // These are the accept dialog names that tests register. The registry outlives the fixture, and
  // tests that expect an exception for an unregistered class would fail if a name stayed behind
  // from an earlier one.
  void TearDown() override {
    for (const char* name : {"TdlgTransRfqAcceptCcpRepo", "TdlgTransRfqAcceptExtRepo", "TdlgTransQuoteAccept"})
      transactions::UnregisterTransactionDialogClass(QS(name));
  }

  std::unique_ptr<TmdlDeposit> fDeposit;
  TmdlQuotes* fQuotes = nullptr;
  TFakeMarket* fMarket = nullptr;
  std::vector<TShown> fShown;
};

TEST_F(QuotesModule, CatalogueHoldsTheThreeSubmenusInOrderAndTheAuxiliaryWindows) {
  ASSERT_NE(fQuotes->MainMenu(), nullptr);
  QStringList submenus;
  // The order of the object names is the order in the menu, so moving a submenu breaks this test
  // as well as removing one.
  for (QAction* item : fQuotes->MainMenu()->actions()) submenus << item->objectName();
  EXPECT_EQ(submenus.join(u','), QS("miQuoteCpListMenu,miQuote2Menu,miRfqMenu"));
  auto* quotes2 = fQuotes->MainMenu()->findChild<QMenu*>(QS("miQuote2Menu"));
  ASSERT_NE(quotes2, nullptr);
  EXPECT_EQ(quotes2->title(), QS("Quotes 2.0"));
  for (const char* name : {"QuoteQuotes", "QuoteReceivedQuotes", "RfqReceivedRequests", "QuoteCpListFirms"}) {
    auto* browse = qobject_cast<controls::TVyxBrowseAction*>(fQuotes->Action(QS(name)));
    ASSERT_NE(browse, nullptr) << name;
    EXPECT_EQ(browse->Store(), QS("AUX")) << name;
  }
  // The action's name and the table differ here: the received offers are shown from QUOTEBOOK.
  auto* offers = qobject_cast<controls::TVyxBrowseAction*>(fQuotes->Action(QS("QuoteReceivedOffers")));
  ASSERT_NE(offers, nullptr);
  EXPECT_EQ(offers->TableToLoad(), QS("QUOTEBOOK"));
}

TEST_F(QuotesModule, QuoteBoardsAreTheFourteenInTheirOrder) {
  table::TVyxParams params;
  table::TVyxParam* boards = TmdlQuotes::FilterOutQuoteBoards(&params, QS("SECBOARD"), table::prEQ);
  // The filter holds one item per board, in the order of the board list, so the first and the last
  // item pin both ends of it.
  ASSERT_EQ(boards->Items()->Count(), 14);
  EXPECT_EQ(boards->Items()->GetItem(0)->Value().ToString(), QS("PSEO"));
  EXPECT_EQ(boards->Items()->GetItem(13)->Value().ToString(), QS("OCAU"));
  EXPECT_TRUE(TmdlQuotes::IsQuoteBoard(QS("OCBR")));
  EXPECT_FALSE(TmdlQuotes::IsQuoteBoard(QS("SMST")));
  EXPECT_FALSE(TmdlQuotes::IsQuoteBoard(QString()));
}

TEST_F(QuotesModule, RfqDialogClassReadsADepositAccountAsCreditAndTakesTheDepositNumberFromExtRef) {
  fMarket->Methods = kOmCcpRepo;
  fMarket->Type = u'B';
  // The type stays 'B', so the deposit account alone must make the RFQ count as credit. With CCP
  // REPO and a buy this leads to the deposit withdrawal dialog.
  fMarket->DepositAccount = true;
  table::TVyxParams params;
  params.Put(QS("BUYSELL"), rtl::Variant(QS("B")));
  params.Put(QS("TRDACCID"), rtl::Variant(QS("DEP01")));
  params.Put(QS("EXTREF"), rtl::Variant(QS("12345")));
  EXPECT_EQ(fQuotes->RfqDialogClass(&params), QS("TdlgTransRfqCcpDepositWd"));
  // The call also writes into the set it is given: the text 12345 in EXTREF becomes the number
  // DEPOSITNO.
  EXPECT_EQ(params.Get(QS("DEPOSITNO")).ToInt64(), 12345);

  table::TVyxParams text;
  text.Put(QS("BUYSELL"), rtl::Variant(QS("B")));
  text.Put(QS("EXTREF"), rtl::Variant(QS("ref-7")));
  EXPECT_EQ(fQuotes->RfqDialogClass(&text), QS("TdlgTransRfqCcpDepositWd"));
  EXPECT_EQ(text.Find(QS("DEPOSITNO")), nullptr);  // a text reference names no deposit

  // The same parameters with an ordinary account give the CCP REPO dialog, which shows that the
  // account and not the reference made the difference.
  fMarket->DepositAccount = false;
  EXPECT_EQ(fQuotes->RfqDialogClass(&text), QS("TdlgTransRfqCcpRepo"));
}

TEST_F(QuotesModule, AcceptRfqRaisesForUnregisteredOrNonEngineClassesAndOpensTheRegisteredOne) {
  fMarket->Methods = kOmCcpRepo;
  table::TVyxParams params;
  params.Put(QS("RFQQUOTENO"), rtl::Variant(int64_t(42)));
  // Not registered: the registry's error, nothing shown.
  EXPECT_THROW(fQuotes->AcceptRfq(&params, transactions::dmEnter), rtl::Exception);
  // A class of the plain framework is no accept dialog.
  transactions::RegisterTransactionDialog<TdlgPlainProbe>(QS("TdlgTransRfqAcceptCcpRepo"));
  try {
    fQuotes->AcceptRfq(&params, transactions::dmEnter);
    ADD_FAILURE() << "a plain dialog class was shown";
  } catch (const rtl::Exception& Error) {
    EXPECT_EQ(Error.Message(), QS("Transaction dialog class is not supported (TdlgTransRfqAcceptCcpRepo)"));
  }
  EXPECT_TRUE(fShown.empty());
  // Registering the name again replaces the plain class, and the same call that raised before now
  // opens the dialog.
  transactions::RegisterHBDialog<TdlgHBProbe>(QS("TdlgTransRfqAcceptCcpRepo"));
  // Edit mode is passed here and enter mode before, so a mode fixed in the module would be
  // noticed.
  fQuotes->AcceptRfq(&params, transactions::dmEdit);
  ASSERT_EQ(fShown.size(), 1u);
  EXPECT_EQ(fShown[0].DialogClass, QS("TdlgTransRfqAcceptCcpRepo"));
  EXPECT_EQ(fShown[0].Mode, transactions::dmEdit);
  EXPECT_EQ(fShown[0].Confirmation, QS("accept RFQ"));
  EXPECT_TRUE(fShown[0].Transaction.isEmpty());  // the accept host sets it
  EXPECT_EQ(fShown[0].HelpContext, 21330);

  // An unsupported board raises before any class is looked up.
  fMarket->Methods = kOrders;
  EXPECT_THROW(fQuotes->AcceptRfq(&params, transactions::dmEnter), table::EVyxError);
  EXPECT_EQ(fShown.size(), 1u);
}

TEST_F(QuotesModule, AcceptRfqOnABoardUnknownToTheSessionWarnsAndOpensNothing) {
  fMarket->Methods = 0;
  // The message is modal and appears inside AcceptRfq, so the answer must be prepared before the
  // call. With 0 methods the choice comes back as unknown, which ends in this message and not in
  // an exception.
  txtest::ModalScript script({forms::mrClose});
  table::TVyxParams params;
  fQuotes->AcceptRfq(&params, transactions::dmEnter);
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, QS("Security is not found in the Trading System"));
  EXPECT_TRUE(fShown.empty());
}

TEST_F(QuotesModule, AcceptQuoteOpensTheQuoteAcceptClassWithItsTransaction) {
  table::TVyxParams params;
  // The market is left at its defaults with no order methods, and an empty parameter set is
  // enough: unlike an RFQ, a quote's accept dialog does not depend on the board. What raises here
  // is the unregistered class.
  EXPECT_THROW(fQuotes->AcceptQuote(&params, transactions::dmEnter), rtl::Exception);
  transactions::RegisterHBDialog<TdlgHBProbe>(QS("TdlgTransQuoteAccept"));
  fQuotes->AcceptQuote(&params, transactions::dmEnter);
  ASSERT_EQ(fShown.size(), 1u);
  EXPECT_EQ(fShown[0].DialogClass, QS("TdlgTransQuoteAccept"));
  // The transaction is given by the module, while for an RFQ it is left empty for the accept host
  // to fill.
  EXPECT_EQ(fShown[0].Transaction, QS("aux:QUOTE_NEGDEAL"));
  EXPECT_EQ(fShown[0].Confirmation, QS("accept quote"));
}

TEST_F(QuotesModule, EditOpensTheDialogOfTheWithdrawnQuoteInEditMode) {
  // Matters only for the RFQ: REPO with the default type 'B' gives the external REPO dialog. The
  // quote's dialog is the same for any board.
  fMarket->Methods = kOmRepo;
  table::TVyxParams quote;
  quote.Put(QS("QUOTETYPE"), rtl::Variant(QS("B")));
  fQuotes->EditWithdrawn(&quote);
  table::TVyxParams rfq;
  rfq.Put(QS("QUOTETYPE"), rtl::Variant(QS("R")));
  fQuotes->EditWithdrawn(&rfq);
  table::TVyxParams other;
  other.Put(QS("QUOTETYPE"), rtl::Variant(QS("X")));
  fQuotes->EditWithdrawn(&other);
  // Three calls but two dialogs: type 'X' is neither a quote nor an RFQ and is passed over without
  // an error.
  ASSERT_EQ(fShown.size(), 2u);
  EXPECT_EQ(fShown[0].DialogClass, QS("TdlgTransQuoteQuote"));
  EXPECT_EQ(fShown[0].Mode, transactions::dmEdit);
  EXPECT_EQ(fShown[0].Confirmation, QS("edit quote"));
  EXPECT_EQ(fShown[1].DialogClass, QS("TdlgTransRfqExtRepo"));
  EXPECT_EQ(fShown[1].Mode, transactions::dmEdit);
}

TEST_F(QuotesModule, CorporateUserWithoutTheQuotesRoleLosesQuoteActionsAndRepoRfqs) {
  fMarket->Kind = foundation::fkCorporate;
  // Whatever the deposit module decides, the quote category and the two REPO
  // RFQs are refused to the role; other RFQ actions are left to it.
  for (const char* name : {"QuoteQuoteEnter", "QuoteQuotes", "RfqExtRepo", "RfqCcpRepo"})
    EXPECT_FALSE(fQuotes->ActionAllowed(fQuotes->Action(QS(name)), QS("Trader"))) << name;
}

TEST_F(QuotesModule, TheSessionTickHidesQuotesFromACorporateUserWithoutTheCorporateRole) {
  auto* quotes2 = fQuotes->MainMenu()->findChild<QMenu*>(QS("miQuote2Menu"));
  ASSERT_NE(quotes2, nullptr);
  // Loading roles forgets the user's role, so that another may be set.
  const rtl::ScopeGuard roles([] { zyntest::LoadRoles(); });
  // Both roles must be defined here, because the cases below assign them to the user by name.
  const char* kRoles = R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="CorporateFK"/></Roles><Groups/><Actions/></RolePerms>)";
  struct Case {
    foundation::TFirmKind kind;
    const char* role;
    bool online;
    bool visible;
  };
  // The menu disappears only when three things meet: a corporate firm, a role other than the
  // corporate one, and a session that is online. The first three cases each lack one of them.
  const Case cases[] = {
      {foundation::fkCorporate, "CorporateFK", true, true},
      {foundation::fkMember, "Trader", true, true},
      {foundation::fkCorporate, "Trader", false, true},  // nothing while offline
      {foundation::fkCorporate, "Trader", true, false},
  };
  for (const Case& c : cases) {
    // Shown again before each case, since the tick may have hidden it and a hidden menu would
    // carry over into the next one.
    quotes2->menuAction()->setVisible(true);
    fMarket->Kind = c.kind;
    zyntest::LoadRoles(kRoles);
    foundation::AccessManager().SetupUserRole(1, 1, QS(c.role));
    connection::TZarelSessionTimerBroadcast tick(c.online);
    // The tick is handed straight to the module, so neither a timer nor a session is needed.
    fQuotes->HandleBroadcast(&tick);
    EXPECT_EQ(quotes2->menuAction()->isVisible(), c.visible) << c.role << ' ' << c.online;
  }
}

using test::TParamsContext;

TEST_F(QuotesModule, ListFirmsOpenedWithoutACurrentListShowNoFirms) {
  struct Case {
    rtl::Variant value;
    const char* expect;
  };
  // Without a current row the macro stays as text, and the module puts -1 in its place, so that
  // the window shows no firms. A real list number such as 17 passes through unchanged.
  const Case cases[] = {
      {rtl::Variant(QS("%CPLISTID")), "-1"},  // the macro no row resolved
      {rtl::Variant(int64_t(17)), "17"},
  };
  for (const Case& c : cases) {
    TParamsContext context;
    context.Params.Put(QS("CPLISTID"), c.value);
    fQuotes->QuoteCpListFirmsPrepare(nullptr, rtl::Ref<table::IVyxContext>(&context));
    EXPECT_EQ(context.Params.Get(QS("CPLISTID")).ToString(), QS(c.expect));
  }
}

// Rows of the module's windows as far as the enabling rules read them.
struct TWindowRows {
  // The columns of quotes, RFQs, offers and counterparty lists are put together in one table, so
  // that one row can serve as the current row of any window in the tests.
  TWindowRows() : Store(new table::TVyxStore(QS("QuotesEnabling"))) {
    Table = Store->Tables()->Add(QS("ROWS"));
    Table->Columns()->Add(QS("NO"), table::dtInteger);
    for (const char* name : {"STATUS", "TYPE", "BUYSELL", "ISOPENREPO", "SECBOARD", "SECCODE"})
      Table->Columns()->Add(QS(name), table::dtAnsiString);
    Table->Columns()->Add(QS("FIRMDENYCPLIST"), table::dtBoolean);
    Table->Columns()->Add(QS("QUOTENOBUY"), table::dtInt64);
    Table->Columns()->Add(QS("QUOTENOSELL"), table::dtInt64);
  }
  // The values follow the order in which the constructor adds the columns, so a new column needs
  // its value at the same place here. The running count gives NO a distinct value. Side, open
  // flag, board and security are the same for all rows.
  table::TVyxRecord* Add(const char* Status, const char* Type, bool Deny, bool Buy, bool Sell) {
    // A missing number is null and not zero; the offer rules look at whether there is a buy or a
    // sell quote at all.
    const auto no = [](bool Has, int64_t Value) { return Has ? rtl::Variant(Value) : rtl::Variant::Null(); };
    return Table->Insert({rtl::Variant(Table->Records()->Count() + 1), rtl::Variant(QS(Status)), rtl::Variant(QS(Type)),
                          rtl::Variant(QS("B")), rtl::Variant(QS("N")), rtl::Variant(QS("PTOB")), rtl::Variant(QS("SIMQB1")),
                          rtl::Variant(Deny), no(Buy, 11), no(Sell, 12)});
  }
  // Owns the table and its rows. The record pointers that tests take from Add are valid only while
  // this struct lives.
  table::VyxPtr<table::TVyxStore> Store;
  table::TVyxTable* Table = nullptr;
};

TEST_F(QuotesModule, EnablingRulesFollowTheWindowTheSelectionAndTheRow) {
  TWindowRows rows;
  // The rows are named after what they show in the cases: open has status 'O' and a buy number 11,
  // inactive has status 'I' and a sell number 12, and deny is already the firm's deny list.
  // Statuses and types are read differently by window, so one row can allow an action in one
  // window and not in another.
  table::TVyxRecord* open = rows.Add("O", "A", false, true, false);
  table::TVyxRecord* inactive = rows.Add("I", "D", false, false, true);
  table::TVyxRecord* deny = rows.Add("A", "D", true, false, false);
  enum TSel { kNone, kSingle, kMulti };
  struct Case {
    const char* action;
    const char* window;
    TSel selection;
    table::TVyxRecord* row;
    bool enabled;
  };
  // The offer rows trace as follows: accepting the buy side needs a sell quote, so open with only
  // 11 is refused and inactive with 12 is let through, while the sell side takes open. For the
  // lists, setting needs type 'D' with the deny flag off, and resetting needs the flag on, so the
  // same row never allows both.
  const Case cases[] = {
      {"QuoteQuoteWd", "QuoteSentQuotes", kSingle, open, true},
      {"QuoteQuoteWd", "QuoteSentQuotes", kMulti, open, false},  // two rows: the packet withdrawal instead
      {"QuoteQuoteWdPkt", "QuoteSentQuotes", kMulti, open, true},
      {"QuoteQuoteWdPkt", "QuoteSentQuotes", kSingle, open, false},
      {"QuoteQuoteWd", "QuoteQuotes", kSingle, inactive, false},  // a quote in 'I' cannot be withdrawn
      {"QuoteQuoteWd", "RfqSentRequests", kSingle, open, false},
      {"RfqWd", "RfqSentRequests", kSingle, inactive, true},  // an RFQ in 'I' can
      {"RfqWd", "RfqRequests", kSingle, deny, false},
      {"RfqWdPkt", "RfqRequests", kMulti, inactive, true},
      {"QuoteQuoteEdit", "QuoteSentQuotesByInstrument", kSingle, open, true},
      {"QuoteQuoteEdit", "RfqSentRequests", kSingle, inactive, false},
      {"QuoteQuoteCopy", "RfqSentRequests", kSingle, inactive, true},
      {"QuoteQuoteCopy", "QuoteQuotes", kSingle, open, false},
      {"QuoteQuoteAccept", "QuoteReceivedQuotesByInstrument", kSingle, open, true},
      {"QuoteOfferBuyAccept", "QuoteReceivedOffers", kSingle, open, false},  // no sell quote to buy from
      {"QuoteOfferSellAccept", "QuoteReceivedOffers", kSingle, open, true},
      {"QuoteOfferBuyAccept", "QuoteReceivedOffers", kSingle, inactive, true},
      {"QuoteSetDenyCpList", "QuoteCpLists", kSingle, inactive, true},  // a deny-type list not yet the deny list
      {"QuoteSetDenyCpList", "QuoteCpLists", kSingle, deny, false},
      {"QuoteResetDenyCpList", "QuoteCpLists", kSingle, deny, true},
      {"QuoteResetDenyCpList", "QuoteCpLists", kSingle, inactive, false},
      {"QuoteCpListFirms", "QuoteCpLists", kSingle, deny, true},
      {"QuoteCpListFirms", "QuoteCpLists", kNone, nullptr, false},
      {"QuoteQuotesByInstrument", "Secs", kSingle, open, true},
      {"QuoteSentQuotesByInstrument", "QuoteReceivedOffers", kSingle, open, true},
      {"QuoteQuoteWdSec", "QuoteQuotesByInstrument", kSingle, inactive, true},
      {"RfqWdFirm", "QuoteQuotes", kSingle, open, false},
      {"RfqAccept", "RfqReceivedRequests", kSingle, open, true},
      {"QuoteQuoteWd", "", kSingle, open, false},  // no window
  };
  for (const Case& c : cases) {
    // The selection becomes two separate flags, one row and several rows; kNone leaves both false,
    // and then no row is passed either.
    TmdlQuotes::TActiveWindow window{QS(c.window), c.row, c.selection == kSingle, c.selection == kMulti};
    EXPECT_EQ(fQuotes->ActionEnabledFor(QS(c.action), window), c.enabled) << c.action << " in " << c.window;
  }
}

TEST_F(QuotesModule, CorporateFirmsAcceptOnlyTheRfqsTheRuleLets) {
  TWindowRows rows;
  // Add fixes the side to 'B' and the open flag to 'N', so the row always meets the CCP REPO
  // condition and only the market's answers change below.
  table::TVyxRecord* buy = rows.Add("O", "R", false, false, false);
  TmdlQuotes::TActiveWindow window{QS("RfqReceivedRequests"), buy, true, false};
  fMarket->Kind = foundation::fkCorporate;
  fMarket->Methods = kOmCcpRepo;
  EXPECT_TRUE(fQuotes->ActionEnabledFor(QS("RfqAccept"), window));  // a buy CCP REPO RFQ, not open
  fMarket->Methods = kOmRepo;
  fMarket->Type = u'B';
  EXPECT_FALSE(fQuotes->ActionEnabledFor(QS("RfqAccept"), window));
  fMarket->Type = u'Z';
  EXPECT_TRUE(fQuotes->ActionEnabledFor(QS("RfqAccept"), window));  // a REPO RFQ of a credit security
}

// The QUOTE table of the auxiliary store, as far as the withdrawals read it.
struct TQuoteRows {
  // QUOTENO is the number the withdrawals are sent with; the remaining columns are those by which
  // they choose rows and name them in the confirmation.
  TQuoteRows() : Store(new table::TVyxStore(QS("QuotesWithdrawals"))) {
    Table = Store->Tables()->Add(QS("QUOTE"));
    Table->Columns()->Add(QS("QUOTENO"), table::dtInteger);
    for (const char* name : {"QUOTETYPE", "STATUS", "SECBOARD", "SECCODE", "FIRMID", "USERID"})
      Table->Columns()->Add(QS(name), table::dtAnsiString);
  }
  // Firm and user are the same in all rows, so choosing by firm leaves out nothing here; type,
  // status, board and security make the difference.
  void Add(int No, const char* Type, const char* Status, const char* Board, const QString& Sec) {
    Table->Insert({rtl::Variant(No), rtl::Variant(QS(Type)), rtl::Variant(QS(Status)), rtl::Variant(QS(Board)),
                   rtl::Variant(Sec), rtl::Variant(QS("FIRM1")), rtl::Variant(QS("USER1"))});
  }
  table::VyxPtr<table::TVyxStore> Store;
  table::TVyxTable* Table = nullptr;
};

TEST_F(QuotesModule, WithdrawBySecurityWithPercentSignsInItsNameCountsTheRightQuotes) {
  const QString security = QS("SU%d%s");
  TQuoteRows rows;
  // The numbers are inserted out of order, 30 before 10, so that the ascending order at the end
  // can come only from the sorting.
  rows.Add(30, "B", "O", "OCBR", security);
  rows.Add(10, "B", "O", "PSEO", security);  // same security, another board: withdrawn too
  rows.Add(20, "B", "O", "OCBR", QS("OTHER"));
  rows.Add(40, "B", "I", "OCBR", security);  // a quote in 'I' is not active
  rows.Add(50, "R", "O", "OCBR", security);  // an RFQ
  table::TVyxParams context;
  context.Put(QS("SECCODE"), rtl::Variant(security));
  // The withdrawal describes itself in four parts: which rows it takes, the names and the pattern
  // for the question, and the flags of the confirmation. MassExecute below gets them separately.
  TmdlQuotes::TWithdrawal w = fQuotes->WithdrawalOf(QS("QuoteQuoteWdSec"), &context, rows.Table);
  ASSERT_TRUE(w.Condition);
  EXPECT_EQ(w.Names, QStringList{security});

  table::TVyxParams action;
  // The percent name is a macro that is resolved for each chosen row, which gives the sets with
  // the numbers 10 and 30.
  action.Put(QS("QUOTENO"), rtl::Variant(QS("%QUOTENO")));
  // The question is answered with No, so nothing is executed. The callback that fills queued runs
  // nevertheless, which lets the test read the chosen quotes without a session.
  txtest::ModalScript script({forms::mrNo});
  QStringList shownTexts;
  script.Inspect = [&shownTexts](QDialog* Dialog) {
    if (auto* confirmation = dynamic_cast<transactions::TdlgTransConfirmation*>(Dialog))
      shownTexts << confirmation->reSubject()->toPlainText();
  };
  table::VyxPtr<table::TVyxView> view(rows.Table->Select(QString(), QString()));
  std::vector<int64_t> queued;
  transactions::TdlgMultipleExecute::MassExecute(
      nullptr, QS("aux:QUOTE_WD"), &action,
      [&w](int Count) { return ComposeConfirmation(w.Pattern, w.Names, Count); }, w.Flags, view.get(), nullptr,
      [&w](table::TVyxRecord* Row) { return w.Condition(Row); },
      [](const table::TVyxParams* L, const table::TVyxParams* R) {
        return int(L->Get(QS("QUOTENO")).ToInt64() - R->Get(QS("QUOTENO")).ToInt64());
      },
      [&queued](table::TVyxParams* Set) {
        queued.push_back(Set->Get(QS("QUOTENO")).ToInt64());
        return QS("#") + Set->Get(QS("QUOTENO")).ToString();
      });
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_TRUE(shownTexts.join(u'\n').contains(QS("withdraw all quotes by 'SU%d%s' security (2)")))
      << shownTexts.join(u'\n').toStdString();
  // Left out are 20 for its security, 40 for its status and 50 for its type; the two that remain
  // match the count in the question.
  EXPECT_EQ(queued, (std::vector<int64_t>{10, 30}));  // ascending quote numbers
}

TEST_F(QuotesModule, WithdrawalRulesPerActionFamily) {
  TQuoteRows rows;
  // One row for each reason to be taken or left out: a quote is active in 'O' but not in 'I', an
  // RFQ in both but not in 'C', and row 4 is on another board.
  rows.Add(1, "B", "O", "OCBR", QS("SEC1"));
  rows.Add(2, "B", "I", "OCBR", QS("SEC1"));
  rows.Add(3, "R", "I", "OCBR", QS("SEC1"));
  rows.Add(4, "R", "O", "PSEO", QS("SEC1"));
  rows.Add(5, "R", "C", "OCBR", QS("SEC1"));
  table::TVyxParams context;
  context.Put(QS("SECCODE"), rtl::Variant(QS("SEC1")));
  context.Put(QS("SECBOARD"), rtl::Variant(QS("OCBR")));
  context.Put(QS("FIRMID"), rtl::Variant(QS("FIRM1")));
  struct Case {
    const char* action;
    const char* rows;
    const char* confirmation;
  };
  // The packet actions look at the status and not at the type: the quote one takes the 'O' rows 1
  // and 4, the RFQ one takes 'O' and 'I', thus 1 to 4. The RFQ withdrawal by security also needs
  // the board, so row 4 on PSEO drops out and 3 remains, whereas quotes are withdrawn by security
  // on any board.
  const Case cases[] = {
      {"QuoteQuoteWdPkt", "1,4", "withdraw 2 quotes"},  // the selection decides the kind
      {"QuoteQuoteWdFirm", "1", "withdraw all quotes of the 'FIRM1' firm (1)"},
      {"QuoteQuoteWdAll", "1", "WITHDRAW QUOTES OF ALL USERS OF THE FIRM (1)"},
      {"RfqWdPkt", "1,2,3,4", "withdraw 4 RFQs"},
      {"RfqWdSec", "3", "withdraw all RFQs by 'SEC1' security on 'OCBR' board (1)"},
      {"RfqWdFirm", "3,4", "withdraw all RFQs of the 'FIRM1' firm (2)"},
      {"RfqWdAll", "3,4", "WITHDRAW RFQs OF ALL USERS OF THE FIRM (2)"},
  };
  for (const Case& c : cases) {
    TmdlQuotes::TWithdrawal w = fQuotes->WithdrawalOf(QS(c.action), &context, rows.Table);
    ASSERT_TRUE(w.Condition) << c.action;
    QStringList passed;
    for (int i = 0; i < rows.Table->Records()->Count(); ++i) {
      table::TVyxRecord* row = rows.Table->Records()->GetRecord(i);
      if (w.Condition(row)) passed << row->GetDataN(QS("QUOTENO")).ToString();
    }
    EXPECT_EQ(passed.join(u','), QS(c.rows)) << c.action;
    // The count comes from the rows that passed, so a wrong condition also shows in the text,
    // where one quote and two quotes differ in the noun as well.
    EXPECT_EQ(ComposeConfirmation(w.Pattern, w.Names, int(passed.size())), QS(c.confirmation)) << c.action;
  }
  // A firm manager's withdraw-all is always asked.
  TmdlQuotes::TWithdrawal all = fQuotes->WithdrawalOf(QS("QuoteQuoteWdAll"), &context, rows.Table);
  EXPECT_EQ(all.Flags, transactions::TConfirmFlags{transactions::cfAlways});

  // A technical administrator, a member of the withdraw-all group: the whole
  // market's text, forced and with the double check.
  // Loading roles forgets the user's role, so that another may be set.
  const rtl::ScopeGuard roles([] { zyntest::LoadRoles(); });
  // The group is what makes the difference: TechAdmin is listed in WdAllHbOrders and FirmManager
  // is not. The roles must be loaded before the user gets one of them.
  zyntest::LoadRoles(R"(<RolePerms><Roles><Role Id="FirmManager"/><Role Id="TechAdmin"/></Roles>
      <Groups><Group Id="WdAllHbOrders"><Role Id="TechAdmin"/></Group></Groups><Actions/></RolePerms>)");
  foundation::AccessManager().SetupUserRole(1, 1, QS("TechAdmin"));
  struct Admin {
    const char* action;
    const char* confirmation;
  };
  for (const Admin& c : {Admin{"QuoteQuoteWdAll", "WITHDRAW ALL QUOTES ON THE MARKET (1)"},
                         Admin{"RfqWdAll", "WITHDRAW ALL RFQs ON THE MARKET (1)"}}) {
    TmdlQuotes::TWithdrawal admin = fQuotes->WithdrawalOf(QS(c.action), &context, rows.Table);
    EXPECT_EQ(admin.Flags, (transactions::TConfirmFlags{transactions::cfForce, transactions::cfConfirm})) << c.action;
    // The count is given as 1 here, since this part checks the wording and not the choice of rows.
    EXPECT_EQ(ComposeConfirmation(admin.Pattern, admin.Names, 1), QS(c.confirmation));
  }
}

}  // namespace
}  // namespace quotes
