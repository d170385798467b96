// The administration modules: which actions exist for which user-type bits,
// the catalogues the start-up makes the modules from, the mass executions
// over the selected rows (with the current row added where the window leaves
// it out), the confirmation of the users' trading suspension with its
// withdraw box, the bank accounts' calculated limits, and, on the simulated
// market, a password the firm administrator sets that reaches the trading
// system but neither the confirmation, the transaction log nor the stored
// settings.
#include "edition/admin_modules.h"
#include "transactions/transaction_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTextEdit>
#include <QPointer>

#include "browser_double.h"
#include "connection/dialogs/password_edit.h"
#include "connection/session/session_prompts.h"
#include "connection/session/simulated_session.h"
#include "controls/actions/display_actions.h"
#include "controls/actions/multi_action.h"
#include "controls/edit/lookup_combo.h"
#include "edition/edition_startup.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/stored_params.h"
#include "module_host_double.h"
#include "shell/main_actions.h"
#include "table/grid_bookmarks.h"
#include "table_actions/action_group.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_storage.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/mass_execution.h"
#include "transactions/transactions_test_kit.h"
#include "edition_test_text.h"

namespace admin_modules_test {

using namespace edition;

namespace {

using ::edition::test::S;

// The expected value is an optional, so a case tells three answers apart: shown, hidden, and
// empty, where the function has no say about the action, as with "Users".
TEST(AdminPresence, UserTypeBitsDecideTheBankAccountModesAndTheFourHiddenActions) {
  struct Case {
    const char* action;
    uint32_t userType;
    bool currency, clearAdmin;
    std::optional<bool> available;
  };
  // The cases come in contrasting sets. 0x100 shows SetBankAccRmCheck, while 0x0FF, with the eight
  // bits below it set, still hides ResetBankAccRmCheck. For AdminFirmLimitExt without the currency
  // market, 0x0 shows and 0x10000000 hides; on the currency market with 0x1 the ClearAdmin flag
  // decides, true hiding it. AdminSetEarlySettle and AdminResetTradingClose stay hidden even with
  // all 32 bits set.
  const Case cases[] = {
      {"SetBankAccRmCheck", 0x100, false, false, true},
      {"ResetBankAccRmCheck", 0x0FF, false, false, false},
      {"SetTrdAccCheckHoldings", 0x8, false, false, true},
      {"SetTrdAccCheckHoldings", 0x800000, false, false, true},
      {"SetTrdAccCheckHoldings", 0x100, false, false, false},
      {"AdminSetDefaulter", 0x100, false, false, true},
      {"AdminDisableDefaultProc", 0x800000, false, false, true},
      {"AdminResetDefaulter", 0x8, false, false, false},
      {"AdminSetEarlySettle", 0xFFFFFFFF, true, true, false},
      {"AdminResetTradingClose", 0xFFFFFFFF, false, false, false},
      {"AdminFirmLimitExt", 0x0, false, false, true},
      {"AdminFirmLimitExt", 0x10000000, false, false, false},
      {"AdminOprLoadPosn", 0x100, false, false, false},
      {"AdminFirmLimitExt", 0x1, true, true, false},
      {"AdminFirmLimitExt", 0x1, true, false, true},
      {"AdminOprLoadPosn", 0x10000000, true, false, true},
      {"AdminSecBlock", 0, false, false, true},
      {"Users", 0, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.userType));
    // Fresh facts for every case keep one row's flags from leaking into the next; the fields not
    // set here keep their defaults.
    TAdminPresenceFacts facts;
    facts.UserType = c.userType;
    facts.CurrencyMarket = c.currency;
    facts.ClearAdmin = c.clearAdmin;
    EXPECT_EQ(AdministrationPresence(S(c.action), facts), c.available);
  }
  // The two names differ only in their ending: with the market at mktNone, UserTradeSusp goes and
  // UserTradeSuspend stays. An empty optional is not equal to false, so an answer of "no say"
  // would fail the first check as well.
  TAdminPresenceFacts none;
  none.UserTradeSuspendMarket = table::mktNone;
  EXPECT_EQ(FirmAdminPresence(S("UserTradeSusp"), none), false);
  EXPECT_EQ(FirmAdminPresence(S("UserTradeSuspend"), none), true);
  EXPECT_EQ(RiskParamsPresence(S("SetRmCollateral")), true);
}

TEST(AdminCatalogues, TheStartUpMakesTheModulesWithTheirActions) {
  EnsureFormsApplication();
  // Registration has to come before FindFormClass below, which looks the modules up by class name.
  RegisterAdminModules();
  struct Case {
    const char* module;
    int actions;
  };
  // The counts are exact totals of each module's action list, so adding or removing an action
  // means changing the number here.
  for (const Case& c : {Case{"TmdlAdministration", 66}, Case{"TmdlFirmAdmin", 12}, Case{"TmdlRiskParams", 20}}) {
    SCOPED_TRACE(c.module);
    TFormFactory make = FindFormClass(S(c.module));
    ASSERT_TRUE(make);
    QObject owner;
    // The factory is called through the general form type; the cast gives null if the name was
    // registered for a class that is not an administration module.
    auto* module = qobject_cast<TmdlAdminBase*>(make(&owner));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ActionList()->Count(), c.actions);
  }
}

// The windows an entry is offered in, a star for those that need a current
// record, and the multi actions showing their first item's image.
TEST(AdminCatalogues, WindowListsAndBorrowedImagesAreTheFormatsOwn) {
  EnsureFormsApplication();
  TmdlAdministration administration;
  TmdlFirmAdmin firmAdmin;
  TmdlRiskParams riskParams;
  // Builds one comparable string from an action's window list, in list order: a name, then a star
  // if aoRequireRecord is set, with spaces between. An item that has no action shows up as "?", so
  // a window name that was not resolved fails the comparison instead of vanishing.
  const auto windows = [](TmdlAdminBase& Module, const char* Name) {
    auto* action = qobject_cast<controls::TVyxExecuteAction*>(Module.Action(S(Name)));
    QStringList names;
    table::TVyxActionItems* items = action ? action->Browsers() : nullptr;
    for (int i = 0; items && i < items->Count(); ++i) {
      const table::TVyxActionItem* item = items->GetItem(i);
      names << (item->Action() ? item->Action()->objectName() : S("?")) +
                   (item->Options().Contains(table::aoRequireRecord) ? S("*") : QString());
    }
    return names.join(u' ');
  };
  // The whole string is compared, so the order of the windows counts as well as the stars.
  // AdminFirmPerms has none, since it can be used in a window without a current record;
  // AdminSecSusp expects an empty list.
  const struct {
    TmdlAdminBase* module;
    const char* action;
    const char* windows;
  } cases[] = {
      {&administration, "AdminFirmSusp", "Firms* RiskFirms* FirmPerms* Permissions*"},
      {&administration, "AdminFirmPerms", "FirmPerms Permissions"},
      {&administration, "AdminCancelTrade", "Trades* SecTrades* RiskTrades*"},
      {&administration, "AdminSecSusp", ""},
      {&firmAdmin, "SetUserPassword", "Users* FirmUsers* RiskUsers* RiskFirmUsers*"},
      {&riskParams, "SetRmPriceRange", "RmPriceRangeFirm FirmRmPriceRangeFirm"},
      {&riskParams, "TrdAccFullCovered", "TrdAcc* FirmTrdAcc*"},
  };
  for (const auto& c : cases) EXPECT_EQ(windows(*c.module, c.action), S(c.windows)) << c.action;
  // The first pair spells out its type so that the bare braces after it can be read as the same
  // pair.
  for (auto [module, name] : {std::pair<TmdlAdminBase*, const char*>{&administration, "AdminUserLogoffGroup"},
                              {&administration, "AdminFirmLimitGroup"},
                              {&firmAdmin, "UserLogoffGroup"}}) {
    auto* multi = qobject_cast<controls::TVyxMultiAction*>(shell::FindMainAction(*module->ActionList(), S(name)));
    ASSERT_NE(multi, nullptr) << name;
    EXPECT_TRUE(multi->Options().Contains(controls::maBorrowImage)) << name;
  }
  // The counterexample: this group must not borrow an image, so setting the option on every multi
  // action would fail here.
  auto* suspensions =
      qobject_cast<controls::TVyxMultiAction*>(shell::FindMainAction(*administration.ActionList(), S("AdminSuspGroup")));
  ASSERT_NE(suspensions, nullptr);
  EXPECT_FALSE(suspensions->Options().Contains(controls::maBorrowImage));
}

// A main window whose active table window the test sets.
class BrowsingHost : public ModuleHostDouble {
public:
  // Null, the initial value, stands for no active table window. The pointer is not owned; the
  // tests point it at doubles on their own stack.
  table::IVyxBrowser* ActiveBrowser() override { return Browser; }
  table::IVyxBrowser* Browser = nullptr;
};

// Shared ground for the tests on the simulated market. Modules made through Module() have their
// mass run and their question replaced by recorders, so a test runs an action and then reads what
// would have been asked and sent.
class AdminModulesOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  // The order matters: the application exists before the session starts, and tables can be loaded
  // only after the logon. A failed ASSERT here makes the test framework skip the test body, but
  // TearDown still stops the session.
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(LogonToLayeredMarket(User())) << fReports.join(u'\n').toStdString();
    for (const char* table : {"USERS", "BANKACC"}) ASSERT_TRUE(Load(table)) << table;
  }
  void TearDown() override { Stop(); }
  // Derived fixtures log on as somebody else by overriding this. It works because SetUp makes the
  // call, when the object is fully built; a call from the base constructor would not reach the
  // override.
  virtual const char* User() const { return "SIMADMIN01"; }

  template <class M>
  std::unique_ptr<M> Module() {
    auto module = std::make_unique<M>();
    // Creation is completed first, then the broadcast hands the module its host, through which the
    // test's active window is found. Both recorders are in place before the caller gets the
    // module.
    module->CompleteCreation();
    foundation::TFormCreateBroadcast created(&Host);
    module->HandleBroadcast(&created);
    // Takes the place of running the dialog: the transaction name is noted once per run and every
    // parameter set becomes one string in Sets. Three rows in one run therefore give one entry in
    // Ran and three in Sets.
    module->SetMassRun([this](transactions::TdlgMultipleExecute& Dialog, const QString& TransName) {
      Ran.push_back(TransName);
      for (const auto& set : Dialog.TransList()) Sets.push_back(Listed(*set));
    });
    // Answers yes to every question and ticks the box when the caller passes one. The check text
    // is stored even when empty, which keeps Prompts and CheckTexts in step by index.
    module->SetAsk([this](const QString& Prompt, const QString&, const table::TVyxParams*,
                          transactions::TConfirmFlags, const QString& CheckText, bool* Checked) {
      Prompts << Prompt;
      CheckTexts << CheckText;
      if (Checked) *Checked = true;
      return forms::mrYes;
    });
    return module;
  }
  // Writes a set as NAME=value pairs joined by commas, in the set's own order. Names starting with
  // $ are left out and values are trimmed, so the expected strings need neither internal
  // parameters nor padding.
  static QString Listed(const table::TVyxParams& Params) {
    QStringList out;
    for (int i = 0; i < Params.Count(); ++i)
      if (!Params.GetItem(i)->Name().startsWith(u'$'))
        out << Params.GetItem(i)->Name() + u'=' + Params.GetItem(i)->Value().ToString().trimmed();
    return out.join(u',');
  }
  // There is no check for null: the table must have been loaded and the index must lie within its
  // records.
  table::TVyxRecord* Row(const char* Table, int Index) {
    return fStore->Tables()->FindTable(S(Table))->Records()->GetRecord(Index);
  }
  // Calls the handler directly with what Prepare returns; tests of the enabled state call the
  // Update handlers themselves. The ASSERT leaves only this function, so the calling test goes on
  // after a wrong action name.
  void Run(TmdlAdminBase* Module, const char* Action) {
    auto* action = Module->Action(S(Action));
    ASSERT_NE(action, nullptr) << Action;
    action->OnExecute(action, action->Prepare());
  }

  // A member of the fixture, so it outlives the modules that the test bodies hold.
  BrowsingHost Host;
  // Ran and Sets grow with every run; a test that runs a second action clears them first.
  std::vector<QString> Ran;
  std::vector<QString> Sets;
  // These are not cleared between runs, so the second run's question is at index 1.
  QStringList Prompts, CheckTexts;
};

TEST_F(AdminModulesOnSimulator, EveryDialogTheModulesNameIsRegisteredOnceTheyAreCreated) {
  auto administration = Module<TmdlAdministration>();
  auto firmAdmin = Module<TmdlFirmAdmin>();
  auto riskParams = Module<TmdlRiskParams>();
  EXPECT_EQ(TmdlAdministration::MissingDialogClasses(), QStringList());
  // The addresses of the returned lists are kept for the loop, so DialogClasses has to return a
  // reference to a lasting list and not a temporary.
  for (const QStringList* names : {&TmdlFirmAdmin::DialogClasses(), &TmdlRiskParams::DialogClasses()})
    for (const QString& name : *names)
      EXPECT_TRUE(transactions::FindTransactionDialogClass(name)) << name.toStdString();
}

// Two selected rows and a different current one make three users, which must show both in the
// number in the prompt and in the sets sent.
TEST_F(AdminModulesOnSimulator, SuspendingAddsTheCurrentRowOutsideTheSelectionAndAsksToWithdraw) {
  auto module = Module<TmdlFirmAdmin>();
  svctest::BrowserDouble users("Users");
  Host.Browser = &users;
  users.Selection.Append(Row("USERS", 0));
  users.Selection.Append(Row("USERS", 1));
  users.Current = Row("USERS", 2);
  Run(module.get(), "UserTradeSuspend");
  // A fatal check, because the lines below index into the list.
  ASSERT_EQ(Prompts.size(), 1);
  EXPECT_EQ(Prompts[0], S("suspend 3 users trading"));
  EXPECT_EQ(CheckTexts[0], S("Withdraw orders"));
  ASSERT_EQ(Ran, std::vector<QString>{S("USER_TRADE_SUSP")});
  // WITHDRAW=Y comes from the box that the recorder ticked, and it has to be in all three sets.
  std::vector<QString> expected;
  for (int i = 0; i < 3; ++i)
    expected.push_back(S("USERID=") + Row("USERS", i)->GetDataN(S("USERID")).ToString().trimmed() + S(",WITHDRAW=Y"));
  // Both sides are sorted, so the test does not depend on the order in which selected and current
  // rows are collected.
  std::sort(expected.begin(), expected.end());
  std::sort(Sets.begin(), Sets.end());
  EXPECT_EQ(Sets, expected);

  // Unsuspending one user: no box, no WITHDRAW, the singular prompt.
  Ran.clear();
  Sets.clear();
  // With nothing selected, the current row alone makes up the list.
  users.Selection.Clear();
  users.Current = Row("USERS", 0);
  Run(module.get(), "UserTradeUnsuspend");
  EXPECT_EQ(Prompts[1], S("unsuspend 1 user trading"));
  EXPECT_TRUE(CheckTexts[1].isEmpty());
  ASSERT_EQ(Sets.size(), 1u);
  EXPECT_FALSE(Sets[0].contains(S("WITHDRAW"))) << Sets[0].toStdString();
}

// A firm's own session lists its bank accounts.
class DefaulterOnSimulator : public AdminModulesOnSimulator {
protected:
  const char* User() const override { return "SIMTRADER01"; }
};

TEST_F(DefaulterOnSimulator, TheDefaulterActionsSendOneTransactionPerSelectedAccount) {
  auto module = Module<TmdlAdministration>();
  svctest::BrowserDouble accounts("BankAcc");
  Host.Browser = &accounts;
  table::TVyxTable* bankAcc = fStore->Tables()->FindTable(S("BANKACC"));
  // The simulator has to supply three accounts; fewer would make the row lookups below
  // meaningless.
  ASSERT_GE(bankAcc->Records()->Count(), 3);
  for (int i = 0; i < 3; ++i) accounts.Selection.Append(Row("BANKACC", i));
  // The current row is already in the selection here and must not be added again: three sets are
  // expected, not four.
  accounts.Current = Row("BANKACC", 0);
  Run(module.get(), "AdminSetDefaulter");
  ASSERT_EQ(Ran, std::vector<QString>{S("OPR_SET_BANKACCMODE")});
  std::vector<QString> expected;
  for (int i = 0; i < 3; ++i)
    expected.push_back(S("BANKACCID=") + Row("BANKACC", i)->GetDataN(S("BANKACCID")).ToString().trimmed() +
                       S(",MODE=1,BANKACCFLAG=S"));
  std::sort(expected.begin(), expected.end());
  std::sort(Sets.begin(), Sets.end());
  EXPECT_EQ(Sets, expected);
  // Only the start of the prompt with its count is fixed; the wording after the number is left
  // open.
  EXPECT_TRUE(Prompts[0].startsWith(S("begin additional session for 3 "))) << Prompts[0].toStdString();

  // Enabled on the current row alone: that row is sent.
  Ran.clear();
  Sets.clear();
  accounts.Selection.Clear();
  accounts.Current = Row("BANKACC", 1);
  auto* check = module->Action(S("SetBankAccRmCheck"));
  // Nothing refreshes actions by itself in this test, so the handler is called by hand before the
  // state is read.
  module->SetBankAccRmCheckUpdate(check);
  EXPECT_TRUE(check->isEnabled());
  Run(module.get(), "SetBankAccRmCheck");
  ASSERT_EQ(Sets.size(), 1u);
  EXPECT_EQ(Sets[0], S("BANKACCID=") + Row("BANKACC", 1)->GetDataN(S("BANKACCID")).ToString().trimmed() +
                         S(",ALLOWUTSLBREACH=Y"));
  // The direction is easy to misread: ALLOWUTSLBREACH=Y goes with turning the check OFF.
  EXPECT_TRUE(Prompts[1].startsWith(S("turn OFF single limit check for 1 "))) << Prompts[1].toStdString();
}

TEST_F(DefaulterOnSimulator, AnAccountIsFoundForTheBankAccountOnlyWhenNoneIsGiven) {
  // The fixture loads only USERS and BANKACC; the search for an account needs this table too.
  ASSERT_TRUE(Load("TRDACC"));
  auto module = Module<TmdlRiskParams>();
  module->SetTrdAccTable(fStore->Tables()->FindTable(S("TRDACC")));
  struct Case {
    const char* given;
    const char* found;
  };
  // The first case leaves the account empty and expects one to be found for SIMBANK001; the second
  // gives an account, which must come back unchanged.
  for (const Case& c : {Case{"", "SIMTA0000001"}, Case{"SIMTA0001NBA", "SIMTA0001NBA"}}) {
    SCOPED_TRACE(c.given);
    rtl::Ref<svctest::CodeContext> context(new svctest::CodeContext(S("RmTrdAcc")));
    context->GetParams()->Put(S("BANKACCID"), S("SIMBANK001"));
    context->GetParams()->Put(S("TRDACCID"), S(c.given));
    // The result is written back into the context's own TRDACCID parameter, the same one that
    // carried the input.
    module->FindAccountForBankAcc(nullptr, context);
    EXPECT_EQ(context->GetParams()->Get(S("TRDACCID")).ToString().trimmed(), S(c.found));
  }
}

TEST_F(DefaulterOnSimulator, FirmLimitsAreOfferedOnPositionsOnlyAndTheLoadOfPositionsNever) {
  ASSERT_TRUE(Load("POSITIONS"));
  auto module = Module<TmdlAdministration>();
  auto* limitExt = module->Action(S("AdminFirmLimitExt"));
  auto* loadPosn = module->Action(S("AdminOprLoadPosn"));
  struct Case {
    const char* code;
    const char* table;
    bool enabled;
  };
  // The two windows differ in code and table, and each gets a current row, so a missing record
  // cannot be the reason for the disabled state.
  for (const Case& c : {Case{"Positions", "POSITIONS", true}, Case{"BankAcc", "BANKACC", false}}) {
    SCOPED_TRACE(c.code);
    svctest::BrowserDouble window(c.code);
    window.Current = Row(c.table, 0);
    Host.Browser = &window;
    module->AdminFirmLimitExtUpdate(limitExt);
    module->AdminOprLoadPosnUpdate(loadPosn);
    EXPECT_EQ(limitExt->isEnabled(), c.enabled);
    EXPECT_FALSE(loadPosn->isEnabled());
  }
  // The doubles lived for one pass of the loop each, so the pointer is cleared once the last one
  // is gone.
  Host.Browser = nullptr;
}

TEST_F(AdminModulesOnSimulator, TheLimitTableSuppliesItsCalculatedColumnsWithoutWritingTheRow) {
  // As on the store's creation: the suppliers go in while the table is empty.
  fStore->Tables()->FindTable(S("BANKACC_FULLCOVERED_LIMITS"))->Records()->Clear();
  // The helper attaches its calculated columns to the table; the load that follows then fills a
  // table that already has them.
  auto limits = table::CreateHelper<TBankaccFCLimitsTable>(fStore.get());
  ASSERT_TRUE(limits->Exists());
  ASSERT_NE(limits->cMaxLimit, nullptr);
  ASSERT_TRUE(Load("BANKACC_FULLCOVERED_LIMITS"));
  table::TVyxRecord* row = limits->Table()->Records()->GetRecord(0);
  ASSERT_NE(row, nullptr);
  struct Case {
    const char *set1, *set2;
    double max;  // 0: null
  };
  // LIMIT1 is 500 and LIMIT2 is 300 in all four cases and only the flags change. Y and Y give 500,
  // not the sum of 800; N and Y give 300 although LIMIT1 still holds 500; N and N give null.
  for (const Case& c : {Case{"Y", "Y", 500}, Case{"Y", "N", 500}, Case{"N", "Y", 300}, Case{"N", "N", 0}}) {
    SCOPED_TRACE(std::string(c.set1) + c.set2);
    // The flags and limits are written between Edit and Post, and the calculated columns are read
    // after the Post, so they must follow the new values without a reload.
    row->Edit();
    row->SetDataN(S("LIMIT1SET"), S(c.set1));
    row->SetDataN(S("LIMIT1"), 500);
    row->SetDataN(S("LIMIT2SET"), S(c.set2));
    row->SetDataN(S("LIMIT2"), 300);
    row->Post();
    const rtl::Variant max = row->GetDataC(limits->cMaxLimit);
    // Null and zero are different results, so the case without a limit is tested for null and not
    // compared with 0.
    if (c.max == 0)
      EXPECT_TRUE(max.IsNull());
    else
      EXPECT_DOUBLE_EQ(max.ToDouble(), c.max);
    // An effective limit is null exactly when its own flag is not Y, whatever the other flag says.
    EXPECT_EQ(row->GetDataC(limits->cEffLimit1).IsNull(), *c.set1 != 'Y');
    EXPECT_EQ(row->GetDataC(limits->cEffLimit2).IsNull(), *c.set2 != 'Y');
  }
}

// A firm's own administrator sets the passwords of the firm's users.
class FirmAdminOnSimulator : public AdminModulesOnSimulator {
protected:
  const char* User() const override { return "SIMMAKER01"; }
};

TEST_F(FirmAdminOnSimulator, APasswordSetByTheFirmAdministratorReachesOnlyTheTransaction) {
  // CreateHBDialog finds the class by this name, and the cast below relies on the name standing
  // for this type.
  transactions::RegisterHBDialog<TdlgSetUserPassword>(S(TdlgSetUserPassword::kClassName));
  // The dialog closes on success and may be deleted on its own; the QPointer then turns null,
  // which the wait and the final delete both allow for.
  QPointer<TdlgSetUserPassword> d = static_cast<TdlgSetUserPassword*>(transactions::CreateHBDialog(
      S(TdlgSetUserPassword::kClassName), nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter));
  // Saving the last used parameters is switched on deliberately: without it, the search through
  // the settings files at the end would prove little.
  d->SetSaveLastUsedParams(true);
  // Forces the confirmation to appear, so that there is a text to search for the password.
  d->SetConfirmFlags({transactions::cfForce});
  table::TVyxParams shown;
  shown.Put(S("FIRMID"), S("MC0001000000"));
  shown.Put(S("USERID"), S("SIMTRADER01"));
  d->RestoreParams(&shown);
  d->show();
  EXPECT_EQ(d->TransactionName(), S("SET_USER_PASSWORD"));
  EXPECT_TRUE(d->CloseOnSuccess());
  const QString secret = S("Adm1n-Set");
  // The edit gets a buffer of its own. A plain copy would share the string's data with secret, and
  // an edit that wipes its text in place could then change the value the later checks search for.
  d->edPwd->setText(QString(secret.constData(), secret.size()));
  QStringList confirmed;
  {
    // Answers the modal dialogs in order, yes to the first and close to the second. The enclosing
    // block ends the script before the results are examined.
    txtest::ModalScript script({forms::mrYes, forms::mrClose});
    script.Inspect = [&](QDialog* Shown) {
      if (auto* c = qobject_cast<transactions::TdlgTransConfirmation*>(Shown)) {
        confirmed << c->reSubject()->toPlainText();
        // A parameter's visible text and its detail data are both collected, since the password
        // could turn up in either.
        for (int i = 0; i < c->ParamList()->count(); ++i)
          confirmed << c->ParamList()->item(i)->text() + u'=' +
                           c->ParamList()->item(i)->data(transactions::TdlgTransConfirmation::kDetailRole).toString();
      }
    };
    d->PasswordOkClick();
    // Either outcome ends the wait: the dialog is gone, or it still exists and has a result.
    ASSERT_TRUE(zyntest::WaitUntil([&] { return !d || d->ModalResult() != 0; }));
  }
  // Without this check, the search below would also succeed if no confirmation had been seen at
  // all.
  EXPECT_FALSE(confirmed.isEmpty());
  EXPECT_FALSE(confirmed.join(u'\n').contains(secret)) << confirmed.join(u'\n').toStdString();
  // The trading system took it: the log holds a successful SET_USER_PASSWORD.
  table::TVyxTable* log = fStore->Tables()->FindTable(S("SYS_TRANSLOG"));
  ASSERT_NE(log, nullptr);
  // All log cells are put together as formatted text, so the password would be found in any
  // column, not just in the parameters.
  QString text;
  for (int i = 0; i < log->Records()->Count(); ++i)
    for (int c = 0; c < log->Columns()->Count(); ++c) text += log->Records()->GetRecord(i)->Format(c) + u'|';
  EXPECT_TRUE(text.contains(S("SET_USER_PASSWORD"))) << text.toStdString();
  EXPECT_FALSE(text.contains(secret)) << text.toStdString();
  // Writes the settings out now; the files read below would otherwise not have to hold what this
  // dialog stored.
  foundation::SettingsManager()->Storage()->Save();
  // Every file in the folder is searched as raw bytes for the UTF-8 form of the password, so no
  // particular key or file name is assumed.
  for (const QString& name : QDir(fSettingsFolder.path()).entryList(QDir::Files)) {
    QFile file(fSettingsFolder.path() + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << name.toStdString();
  }
  // Deleting a null pointer does nothing, so this is right whether or not the dialog has already
  // gone.
  delete d.data();
}

// The exchange administrator's dialog stays open: after a success the new
// password leaves its edit, so it is neither shown nor sent again.
// The trading system's answers, kept instead of shown.
class KeptAnswers : public connection::IConnectionPrompts {
public:
  // Answers a fatal report at once with the close result, so no window waits for a user during the
  // test.
  int FatalReport(const connection::TZynClient&, const connection::TFatalReport&) override {
    return connection::kFatalCloseResult;
  }
  bool TimeSyncFailed(const QString&) override { return false; }
  // Both job callbacks end up in one list: an answer adds its success flag and a failed job adds
  // false.
  void JobAnswered(QWidget*, const QString&, bool Success, const QString&) override { Answers << Success; }
  void JobFailed(QWidget*, const QString&, const QString&, const QString&) override { Answers << false; }
  void LoggingFolder(QWidget*, const QString&) override {}
  QList<bool> Answers;
};

TEST_F(AdminModulesOnSimulator, TheKeptOpenDialogForgetsThePasswordAfterASuccess) {
  KeptAnswers answers;
  // Installed for this scope. It is declared after the answers object and so is destroyed before
  // it.
  connection::TScopedConnectionPrompts kept(&answers);
  elements::RegisterPasswordDialogs();
  // The test owns this dialog outright, which suits one that does not close on success.
  std::unique_ptr<elements::TdlgUserPwd> d(static_cast<elements::TdlgUserPwd*>(transactions::CreateHBDialog(
      S(elements::TdlgUserPwd::kClassName), nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter)));
  table::TVyxParams shown;
  shown.Put(S("USERID"), S("SIMTRADER02"));
  d->RestoreParams(&shown);
  d->show();
  EXPECT_FALSE(d->CloseOnSuccess());
  d->edPwd->setText(S("Other-pw1"));
  table::TVyxTable* log = fStore->Tables()->FindTable(S("SYS_TRANSLOG"));
  ASSERT_NE(log, nullptr);
  // Earlier steps may have logged entries already, so the wait below looks for growth and not for
  // a fixed count.
  const int before = log->Records()->Count();
  txtest::ModalScript script({forms::mrYes, forms::mrClose, forms::mrClose});
  d->PasswordOkClick();
  // Both conditions are needed: the log entry can arrive while the dialog is still executing, and
  // the edit is examined only after that has ended.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return log->Records()->Count() > before && !d->Executing(); }));
  QString last;
  // The newest log row as text, used as the failure message to show how the transaction ended.
  for (int c = 0; c < log->Columns()->Count(); ++c) last += log->Records()->GetRecord(log->Records()->Count() - 1)->Format(c) + u'|';
  // Clearing the edit may come a little after the end of execution, so it is polled for up to two
  // seconds instead of being checked once.
  EXPECT_TRUE(zyntest::WaitUntil([&] { return d->edPwd->text().isEmpty(); }, std::chrono::seconds(2)))
      << last.toStdString();

}

}  // namespace
}  // namespace admin_modules_test
