/*
 * Tests how much a firm may still place in CCP deposits: the residual computed from limits, risk
 * rows and positions, the dialog that edits the limits, and the validator that refuses orders
 * above the residual. The first fixture fills a simulated session whose tables the tests then
 * change; the validator fixture adds a security, a trading account and an order limit to it. A
 * residual call leaves the kind and settle code of the deciding limit in static state, so the
 * tests read them straight after the call. Access rights, the amount provider and the known settle
 * dates also outlive a test object, which is why the fixture resets them. The last fixture drives
 * the same dialog from a running main window.
 */
#include "edition/ccp_deposit_limits.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTextEdit>
#include <memory>

#include "controls/edit/number_edit.h"
#include "edition/ccp_repo_params.h"
#include "edition/edition_main.h"
#include "edition/edition_texts.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "foundation/rights/access_manager.h"
#include "marketdata/simulated_store.h"
#include "reference_tables.h"
#include "risk/risk_consts.h"
#include "risk/trading/order_handler.h"
#include "rtl/date_time.h"
#include "rtl/format_settings.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "shell/main_window_test_kit.h"
#include "table/column.h"
#include "table/fixed/fixed_text.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/validation_manager.h"

namespace edition {
namespace {

using rtl::Variant;
using table::TFixed;

QString S(const char* Text) { return QString::fromUtf8(Text); }
// Amounts are written as decimal text, so a boundary such as 1120.50 against 1120.51 does not
// depend on how a double rounds.
TFixed F(const char* Text) { return table::StrToFixed(S(Text)); }

// Risk rows and positions are found by this firm and bank account together. An order names the
// trading account instead, which the validator fixture ties to both through a TRDACC row.
constexpr const char* kFirm = "MC0001000000";
constexpr const char* kBank = "SIMBANK001";
constexpr const char* kAccount = "SIMTA0000001";
// The firm type for which Check expects the limit to be enforced; the same orders sent under type
// 0x1 are expected to pass.
constexpr uint32_t kCorporateFirm = 0x20000;

// The session's trade date and the settle dates of the deposit codes: "Y2"
// falls after a weekend, so the day before it has no risk row of its own.
const rtl::TDateTime kToday = rtl::EncodeDate(2026, 12, 18);
// These come to 18, 19 and 22 December 2026. The two empty days between the last two make a search
// back from "Y2" pass the 21st and the 20th before it reaches the "Y1" row.
const rtl::TDateTime kY0 = kToday, kY1 = kToday + 1, kY2 = kToday + 4;

// A session of the simulated market with the deposit codes, the trader's
// risk rows and positions, and the limits table of the edition's
// configuration; the main window's store is the session's.
class CcpDepositLimitsTest : public ::testing::Test {
protected:
  CcpDepositLimitsTest() {
    EnsureFormsApplication();
    InitEditionTexts();
    Host.fStore = Session.store.get();
    Session.facade.SessionDate = kToday;
    // Drops the settle dates the validator still holds from an earlier test; they are static and
    // would otherwise mix with the codes added below.
    TCcpDepositValidator::SessionOpened();
    Limits = Session.Table(S("SYS_CCP_DEPOSIT_LIMITS"));
    Codes = Session.Table(S("SETTLECODES"));
    Posn = Session.Table(S("RM_POSN"));
    Positions = Session.Table(S("POSITIONS"));
    mdtest::AddRow(Codes, {{"SETTLECODE", S("Y0")}, {"SETTLEDATE", Variant::FromDate(kY0)}});
    mdtest::AddRow(Codes, {{"SETTLECODE", S("Y1")}, {"SETTLEDATE", Variant::FromDate(kY1)}});
    mdtest::AddRow(Codes, {{"SETTLECODE", S("Y2")}, {"SETTLEDATE", Variant::FromDate(kY2)}});
    // Roubles: a row on the order's day and on "Y1", none on "Y2"'s day.
    Risk("SUR", kY0, {{"BALANCE", F("100.50")}, {"VALUEDEBIT", F("20")}, {"PLANNEDCOVEREDSELLLIMIT", F("5000")}});
    // The 7000 also serves "Y2", whose planned amount is searched backwards. The balance of 1 is a
    // trap: the order limit must not search back, or the "Y2" case would give 1001 instead of
    // 1000.
    Risk("SUR", kY1, {{"BALANCE", F("1")}, {"PLANNEDCOVEREDSELLLIMIT", F("7000")}});
    // Euros: only a row of the day before the session, which must not count.
    Risk("EUR", kToday - 1, {{"PLANNEDCOVEREDSELLLIMIT", F("999")}});
    // The tag must fit the currency: UTSD, UTSE and UTSY for dollars, euros and yuan, UTSR for
    // KZT, which has no tag of its own here. The second euro row, tagged UTSR with 1, must be
    // passed over in favour of the 50.
    for (const auto& [curr, tag, planned] : {std::tuple{"USD", "UTSD", "300"}, std::tuple{"EUR", "UTSE", "50"},
                                             std::tuple{"CNY", "UTSY", "70"}, std::tuple{"KZT", "UTSR", "80"},
                                             std::tuple{"EUR", "UTSR", "1"}})
      mdtest::AddRow(Positions, {{"FIRMID", S(kFirm)},
                                 {"CURRCODE", S(curr)},
                                 {"TAG", S(tag)},
                                 {"BANKACCID", S(kBank)},
                                 {"PLANNEDPOS", F(planned)}});
  }
  ~CcpDepositLimitsTest() override {
    // Rights and the amount provider are global, so what one test installs has to be taken out
    // before the next test starts.
    Forget();
    SetAmountAndValueProvider({});
  }

  // A logon keeps its firm type: each check starts from a fresh one.
  static void Forget() {
    rtl::XmlDocument empty;
    // Loading a permissions document without roles, groups or actions is what clears the previous
    // logon.
    empty.LoadFromText(S("<RolePerms><Roles/><Groups/><Actions/></RolePerms>"));
    foundation::AccessManager().LoadFromXML(&empty);
  }
  static void Logon(uint32_t FirmType) {
    Forget();
    foundation::AccessManager().SetupUserRole(1, FirmType, S("Trader"));
  }

  // Adds one risk row for the currency and day. Columns not listed in Values stay unset, which the
  // residual treats as adding nothing: the "Y1" rouble row has no VALUEDEBIT, for instance.
  void Risk(const char* Curr, rtl::TDateTime Date, std::initializer_list<std::pair<const char*, TFixed>> Values) {
    table::TVyxRecord* row = mdtest::AddRow(Posn, {{"FIRMID", S(kFirm)},
                                                   {"BANKACCID", S(kBank)},
                                                   {"ASSET", S(Curr)},
                                                   {"DATE", Variant::FromDate(Date)},
                                                   {"RMPOSTYPE", S("D")}});
    for (const auto& [name, value] : Values) mdtest::SetValue(row, name, Variant(value));
  }

  // Sets the limits of (code, currency); nullptr leaves a limit null.
  void Limit(const char* Code, const char* Curr, const char* Order, const char* Planned) {
    // Looks the pair up first, so a second call for the same code and currency changes the
    // existing row instead of adding a duplicate key.
    table::TVyxRecord* row = Limits->Records()->Find({S(Code), S(Curr)});
    if (!row) row = mdtest::AddRow(Limits, {{"SETTLECODE", S(Code)}, {"CURRCODE", S(Curr)}});
    // Both columns are written on each call. Passing nullptr therefore also wipes a limit set
    // earlier, which the breach text test uses to switch from the order limit to the planned one.
    mdtest::SetValue(row, "ORDERLIMIT", Order ? Variant(F(Order)) : Variant::Null());
    mdtest::SetValue(row, "PLANNEDLIMIT", Planned ? Variant(F(Planned)) : Variant::Null());
  }

  // Besides returning the residual, the call replaces the validator's static breach kind and
  // settle code, so a later call overwrites what BreachKind and BreachSettleCode report.
  TFixed Residual(const char* Code, rtl::TDateTime Settle, rtl::TDateTime Return, const char* Curr = "SUR") {
    return TCcpDepositValidator::GetMaxOrderValue(Variant(S(kFirm)), Variant(S(kBank)), Settle, Return, S(Code),
                                                  S(Curr));
  }

  txtest::TemporarySettings Settings;
  // Declared before Host, because Host keeps a raw pointer to this session's store: members are
  // destroyed in reverse order, so Host goes first.
  mdtest::PrincipalSession Session{{}, &mdtest::LayeredSimulatedMarket()};
  TransactionsHostDouble Host;
  // Borrowed from the session and looked up once in the constructor; they must not be deleted
  // here.
  table::TVyxTable *Limits = nullptr, *Codes = nullptr, *Posn = nullptr, *Positions = nullptr;
};

// ---- The residual ----

TEST_F(CcpDepositLimitsTest, TheLimitsTableIsTheConfigurationsAndStartsEmpty) {
  ASSERT_TRUE(Limits);
  EXPECT_EQ(Limits->Records()->Count(), 0);
  // With no limit row the residual is the kNoLimit figure, not zero, which would refuse every
  // order. The last check fixes that figure because the validator also uses it as the largest
  // order value.
  EXPECT_EQ(Residual("Y0", kY0, kY1), TCcpDepositValidator::kNoLimit);
  EXPECT_EQ(TCcpDepositValidator::BreachKind(), TCcpDepositValidator::bkNone);
  EXPECT_EQ(TCcpDepositValidator::BreachSettleCode(), QString());
  EXPECT_EQ(table::FixedToStr(TCcpDepositValidator::kNoLimit), S("999999999999999.99"));
}

// The planned residual is the covered amount found for a settle day less that code's planned
// limit. Codes settling from the order's settle date up to, but not including, its return date are
// tested, and the lowest result wins, the order limit's included.
TEST_F(CcpDepositLimitsTest, ResidualsOfTheOrderLimitAndThePlannedWalk) {
  struct Case {
    const char* name;
    std::vector<std::array<const char*, 4>> limits;  // code, currency, order limit, planned limit
    const char* code;
    rtl::TDateTime settle, ret;
    const char* curr;
    const char* residual;
    TCcpDepositValidator::TBreachKind kind;
    const char* breachCode;
  };
  using K = TCcpDepositValidator::TBreachKind;
  // Order limit: 1000 + 100.50 + 20 = 1120.50. "Y1 over Y2": 7000 - 6000 = 1000 and 7000 - 6500 =
  // 500, so "Y2" decides. "Y0 up to Y1": 5000 - 4000 = 1000, while the 100 left on "Y1" is not
  // looked at, since the money is back that day. Negative limit: 5000 + 250 = 5250. Order limit
  // lower: 10 + 120.50 = 130.50 against 5000.
  const Case cases[] = {
      // The order limit plus what the day's row has used (a null term adds nothing).
      {"order limit", {{"Y0", "SUR", "1000", nullptr}}, "Y0", kY0, kY1, "SUR", "1120.50", K::bkOrderLimit, "Y0"},
      {"order limit, no row that day", {{"Y2", "SUR", "1000", nullptr}}, "Y2", kY2, kY2 + 7, "SUR", "1000",
       K::bkOrderLimit, "Y2"},
      // "Y1" returning after "Y2": both tested, "Y0" never (its residual of 1 is lower).
      {"Y1 over Y2",
       {{"Y0", "SUR", nullptr, "4999"}, {"Y1", "SUR", nullptr, "6000"}, {"Y2", "SUR", nullptr, "6500"}},
       "Y1", kY1, kY2 + 1, "SUR", "500", K::bkPlannedLimit, "Y2"},
      // "Y0" returning on the "Y1" date: "Y0" only.
      {"Y0 up to Y1",
       {{"Y0", "SUR", nullptr, "4000"}, {"Y1", "SUR", nullptr, "6900"}, {"Y2", "SUR", nullptr, "6999"}},
       "Y0", kY0, kY1, "SUR", "1000", K::bkPlannedLimit, "Y0"},
      // A planned limit above the covered amount refuses every placing order.
      {"negative residual", {{"Y0", "SUR", "1000000", "6000"}}, "Y0", kY0, kY1, "SUR", "-1000", K::bkPlannedLimit,
       "Y0"},
      // A negative planned limit leaves room above the covered amount.
      {"negative limit", {{"Y0", "SUR", nullptr, "-250"}}, "Y0", kY0, kY1, "SUR", "5250", K::bkPlannedLimit, "Y0"},
      // The order limit stands when it is the lower.
      {"order limit lower", {{"Y0", "SUR", "10", "0"}}, "Y0", kY0, kY1, "SUR", "130.50", K::bkOrderLimit, "Y0"},
      // Without a row on "Y2"'s day the walk finds the "Y1" row.
      {"walk back", {{"Y2", "SUR", nullptr, "6000"}}, "Y2", kY2, kY2 + 7, "SUR", "1000", K::bkPlannedLimit, "Y2"},
      // Without any row the currency's deposit position.
      {"USD position", {{"Y0", "USD", nullptr, "100"}}, "Y0", kY0, kY1, "USD", "200", K::bkPlannedLimit, "Y0"},
      {"CNY position", {{"Y0", "CNY", nullptr, "0"}}, "Y0", kY0, kY1, "CNY", "70", K::bkPlannedLimit, "Y0"},
      {"other currency", {{"Y0", "KZT", nullptr, "0"}}, "Y0", kY0, kY1, "KZT", "80", K::bkPlannedLimit, "Y0"},
      // A row before the session date is never used.
      {"before the session", {{"Y0", "EUR", nullptr, "0"}}, "Y0", kY0, kY1, "EUR", "50", K::bkPlannedLimit, "Y0"},
      // Limits of another currency do not apply.
      {"other currency's limits", {{"Y0", "USD", "1", "1"}}, "Y0", kY0, kY1, "SUR", "999999999999999.99",
       K::bkNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one session, so the limits of the previous case are removed before the next
    // are set.
    Limits->Records()->Clear();
    for (const auto& l : c.limits) Limit(l[0], l[1], l[2], l[3]);
    // Both sides are brought to two decimals before they are compared as text, so that "1000" and
    // "1000.00" count as equal.
    EXPECT_EQ(table::FixedToStr(Residual(c.code, c.settle, c.ret, c.curr).Rescale(2, table::rmNone)),
              table::FixedToStr(F(c.residual).Rescale(2, table::rmNone)));
    EXPECT_EQ(TCcpDepositValidator::BreachKind(), c.kind);
    EXPECT_EQ(TCcpDepositValidator::BreachSettleCode(), S(c.breachCode));
  }
}

TEST_F(CcpDepositLimitsTest, SettleDatesOutliveAMissingCodeButNotTheSession) {
  // The settle dates are read from SETTLECODES during a residual calculation, so one has to run
  // before SettleDateOf can answer.
  Residual("Y0", kY0, kY1);
  EXPECT_EQ(TCcpDepositValidator::SettleDateOf(S("Y2")), kY2);
  Codes->Records()->Find({S("Y2")})->Delete();
  // This second calculation rereads the table without "Y2", and the date learnt earlier must
  // survive it.
  Residual("Y0", kY0, kY1);
  EXPECT_EQ(TCcpDepositValidator::SettleDateOf(S("Y2")), kY2);
  TCcpDepositValidator::SessionOpened();
  EXPECT_EQ(TCcpDepositValidator::SettleDateOf(S("Y2")), 0);
  // "Y1" still has its row in the table, yet gives 0: a new session empties everything held, and
  // SettleDateOf does not read the table itself.
  EXPECT_EQ(TCcpDepositValidator::SettleDateOf(S("Y1")), 0);
}

TEST_F(CcpDepositLimitsTest, TheBreachLineNamesTheLimitTheCodeAndTheRoundedResidual) {
  Limit("Y1", "SUR", "1000", nullptr);
  // Run for its side effect: the text takes the limit's kind and code from this call, while the
  // amount is the one passed in. Halves round away from zero, so 1234567.895 becomes 1,234,567.90
  // and -1000.005 becomes -1,000.01.
  Residual("Y1", kY1, kY2);
  EXPECT_EQ(TCcpDepositValidator::LimitBreachText(F("1234567.895"), S("RUB")),
            S("Residual order limit Y1 is 1,234,567.90 RUB"));
  Limit("Y1", "SUR", nullptr, "8000");
  // With the order limit now null, the planned limit decides: 7000 - 8000 = -1000.
  Residual("Y1", kY1, kY2);
  EXPECT_EQ(TCcpDepositValidator::LimitBreachText(F("-1000.005"), S("RUB")),
            S("Residual planned T+ limit Y1 is -1,000.01 RUB"));
}

// ---- The dialog ----

TEST_F(CcpDepositLimitsTest, TheDialogLoadsAndStoresAllTwentyFourEdits) {
  RegisterCcpDepositLimitsDialog();
  Limit("Y1", "USD", "2000", "-300.25");
  // Opens a fresh dialog over the session's store and hands its ownership to the caller.
  auto open = [this] {
    std::unique_ptr<TdlgCcpDepositLimits> dialog(static_cast<TdlgCcpDepositLimits*>(
        transactions::CreateHBDialog(S(TdlgCcpDepositLimits::kClassName), nullptr, nullptr, Session.store.get(),
                                     nullptr, transactions::dmEnter)));
    // The parameter set is empty, so whatever the edits show comes from the limits table.
    table::TVyxParams none;
    dialog->RestoreParams(&none);
    return dialog;
  };
  {
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), S("Deposit in CCP Operation Limits"));
    // Three settle codes times four currencies make 12 rows, each with an order and a planned
    // edit. Rows run through the codes within a currency: 0 to 2 are roubles, 3 to 5 dollars,
    // which puts "Y1, USD" at 4.
    EXPECT_EQ(dialog->findChildren<controls::TZarelNumberEdit*>().size(), 24);
    // Row 4 is "Y1, USD"; the other rows start empty.
    EXPECT_EQ(dialog->OrderLimitEdit(4)->AsFixed(), F("2000"));
    EXPECT_EQ(dialog->PlannedLimitEdit(4)->AsFixed(), F("-300.25"));
    // A missing limit shows as blank, not as 0, because 0 is a real limit.
    EXPECT_TRUE(dialog->neY0RubOrderLimit->text().trimmed().isEmpty());
    EXPECT_FALSE(dialog->Modified());
    // The buttons' state is recomputed here, so each check of Apply needs this call first.
    dialog->UpdateActions();
    EXPECT_FALSE(dialog->Apply->isEnabled());
    // Only the planned column takes a negative value.
    EXPECT_FALSE(dialog->neY0RubOrderLimit->Options().Contains(controls::neoNegativeAllowed));
    EXPECT_TRUE(dialog->neY0RubPlannedLimit->Options().Contains(controls::neoNegativeAllowed));
    // Every edit a value of its own, then Apply.
    for (int r = 0; r < TdlgCcpDepositLimits::kRows; ++r) {
      // TFixed takes the unscaled number and its decimals: row 0 gets 10.01 and -1.00, row 1 gets
      // 20.01 and -2.00. Distinct values reveal two edits wired to the same field, and the odd
      // hundredth reveals lost decimals.
      dialog->OrderLimitEdit(r)->SetAsFixed(TFixed(int64_t(1000 * (r + 1)) + 1, 2));
      dialog->PlannedLimitEdit(r)->SetAsFixed(TFixed(-int64_t(100 * (r + 1)), 2));
    }
    dialog->neY2CnyPlannedLimit->clear();
    // The change handler is called directly, so the test does not rely on setting a value from
    // code to mark the dialog as modified.
    dialog->neY0RubOrderLimitChange();
    dialog->UpdateActions();
    EXPECT_TRUE(dialog->Apply->isEnabled());
    dialog->Apply->click();
    EXPECT_FALSE(dialog->Modified());
    // "Y1, USD" had a row before Apply, so a count of 12 shows that storing did not add a second
    // one for it.
    EXPECT_EQ(Limits->Records()->Count(), 12);
    // "Y2, EUR" is row 8, hence 1000 * 9 + 1 = 9001 hundredths, or 90.01.
    EXPECT_EQ(TFixed(Limits->Records()->Find({S("Y2"), S("EUR")})->GetDataN(S("ORDERLIMIT"))), TFixed(9001, 2));
    EXPECT_TRUE(Limits->Records()->Find({S("Y2"), S("CNY")})->GetDataN(S("PLANNEDLIMIT")).IsNull());
  }
  // A second opening shows what was stored, edit by edit.
  auto dialog = open();
  for (int r = 0; r < TdlgCcpDepositLimits::kRows; ++r) {
    EXPECT_EQ(dialog->OrderLimitEdit(r)->AsFixed(), TFixed(int64_t(1000 * (r + 1)) + 1, 2)) << r;
    // The last row is "Y2, CNY", whose planned edit was cleared above; it is checked for blank
    // after the loop.
    if (r < TdlgCcpDepositLimits::kRows - 1)
      EXPECT_EQ(dialog->PlannedLimitEdit(r)->AsFixed(), TFixed(-int64_t(100 * (r + 1)), 2)) << r;
  }
  EXPECT_TRUE(dialog->neY2CnyPlannedLimit->text().trimmed().isEmpty());
  // Clearing an edit and pressing OK stores null: no limit.
  dialog->neY0RubOrderLimit->clear();
  dialog->Ok()->click();
  EXPECT_TRUE(Limits->Records()->Find({S("Y0"), S("SUR")})->GetDataN(S("ORDERLIMIT")).IsNull());
  EXPECT_EQ(dialog->ModalResult(), forms::mrOk);
}

// ---- The validator ----

class CcpDepositLimitValidatorTest : public CcpDepositLimitsTest {
protected:
  CcpDepositLimitValidatorTest() {
    // A deposit security on "Y0" returning on the "Y1" date.
    mdtest::AddRow(Session.Table(S("SECURITIES")), {{"SECBOARD", S("GDPO")},
                                                    {"SECCODE", S("DEPY0")},
                                                    {"CURRENCYID", S("SUR")},
                                                    {"SETTLECODE", S("Y0")},
                                                    {"SETTLEDATE1", Variant::FromDate(kY0)},
                                                    {"SETTLEDATE2", Variant::FromDate(kY1)},
                                                    {"LOTSIZE", int32_t(1)}});
    // Leads from the order's trading account to the firm and bank account under which the risk
    // rows are kept. The "unknown account" cases name an account without such a row.
    mdtest::AddRow(Session.Table(S("TRDACC")),
                   {{"TRDACCID", S(kAccount)}, {"FIRMID", S(kFirm)}, {"BANKACCID", S(kBank)}});
    Limit("Y0", "SUR", "1000", nullptr);  // residual 1120.50
    // A lot is worth 100 to the what-if engine.
    SetAmountAndValueProvider([](risk::TRMOrder& Order, double& Amount, double& Value1, double& Value2) {
      Amount = Order.Qty;
      Value1 = 100.0 * double(Order.Qty);
      Value2 = Value1;
    });
  }

  // Validates one order as a trader of the given firm type and returns the validator's answer.
  // Values are laid over a complete default order, so a case lists just what differs.
  int Check(const std::vector<std::pair<const char*, Variant>>& Values, uint32_t FirmType = kCorporateFirm) {
    Logon(FirmType);
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S("GDPO"));
    params.Put(S("SECCODE"), S("DEPY0"));
    params.Put(S("ACCOUNT"), S(kAccount));
    params.Put(S("TRDACCFIRMID"), S(kFirm));
    for (const auto& [name, value] : Values) {
      // An empty Variant takes a default parameter out altogether, which is how the FIRMID case
      // drops the trading account's firm.
      if (value.IsEmpty())
        params.Delete(S(name));
      else
        params.Put(S(name), value);
    }
    // Closes any message the validator opens, so the modal call returns. The texts are collected
    // while the dialog is still open; a call that shows none leaves Details as it was.
    txtest::ModalScript script{forms::mrClose};
    script.Inspect = [this](QDialog* Dialog) {
      Details.clear();
      for (QTextEdit* text : Dialog->findChildren<QTextEdit*>()) Details << text->toPlainText();
    };
    TCcpDepositLimitValidator validator;
    transactions::TValidationManager manager(Session.store.get());
    const int answer = validator.Validate(&manager, S("CCP_REPO_ORDER"), &params, transactions::tvmBatch);
    // The script is local to this call, so Shown holds the dialogs of the latest Check and no
    // earlier ones.
    Shown = script.Shown;
    return answer;
  }

  std::vector<txtest::ShownDialog> Shown;
  QStringList Details;
};

// The boundary belongs to the allowed side: 1120.50 equals the residual and passes, 1120.51 is
// refused. For another firm type even an unknown account passes, so the firm type decides before
// any lookup can fail.
TEST_F(CcpDepositLimitValidatorTest, CorporateOrdersAreHeldToTheResidualOtherFirmsNever) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, Variant>> values;
    uint32_t firmType;
    int answer;
    const char* text;
  };
  const char* breach = "The intraday limit on the amount of funds placed was exceeded on the Deposits in CCP market";
  const char* unchecked = "The limit on the amount of funds placed on the Deposits in CCP market cannot be checked";
  const Case cases[] = {
      {"hint within", {{"REPOORDERVALUEHINT", F("1120.50")}}, kCorporateFirm, forms::mrYes, nullptr},
      {"hint above", {{"REPOORDERVALUEHINT", F("1120.51")}}, kCorporateFirm, forms::mrNo, breach},
      {"other firm, hint above", {{"REPOORDERVALUEHINT", F("99999")}}, 0x1, forms::mrYes, nullptr},
      {"other firm, unknown account", {{"REPOORDERVALUEHINT", F("1")}, {"ACCOUNT", S("NOSUCH")}}, 0x1, forms::mrYes,
       nullptr},
      // Without a hint: the order's value, else the value of its lots.
      {"value above", {{"REPOORDERVALUE", F("2000")}}, kCorporateFirm, forms::mrNo, breach},
      {"value within", {{"REPOORDERVALUE", F("20")}}, kCorporateFirm, forms::mrYes, nullptr},
      {"lots within", {{"QUANTITY", int32_t(11)}}, kCorporateFirm, forms::mrYes, nullptr},
      {"lots above", {{"QUANTITY", int32_t(12)}}, kCorporateFirm, forms::mrNo, breach},
      {"nothing placed", {}, kCorporateFirm, forms::mrYes, nullptr},
      // The firm of FIRMID when the trading account's firm is not given.
      {"FIRMID", {{"REPOORDERVALUEHINT", F("2000")}, {"TRDACCFIRMID", Variant()}, {"FIRMID", S(kFirm)}},
       kCorporateFirm, forms::mrNo, breach},
      // What cannot be found is refused, never passed unchecked.
      {"unknown account", {{"REPOORDERVALUEHINT", F("1")}, {"ACCOUNT", S("NOSUCH")}}, kCorporateFirm, forms::mrNo,
       unchecked},
      {"unknown security", {{"REPOORDERVALUEHINT", F("1")}, {"SECCODE", S("NOSUCH")}}, kCorporateFirm, forms::mrNo,
       unchecked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(c.values, c.firmType), c.answer);
    // A refusal must show exactly one message and an accepted order none. The assertion stops the
    // test here because the next line reads Shown[0].
    ASSERT_EQ(Shown.size(), c.text ? 1u : 0u) << Details.join(u'|').toStdString();
    if (c.text) EXPECT_EQ(Shown[0].Text, S(c.text));
  }
}

TEST_F(CcpDepositLimitValidatorTest, TheBreachDetailNamesTheLimitAndTheResidual) {
  // The detail gives the room that was left, 1,120.50, and not the 3,879.50 by which the order of
  // 5000 exceeds it.
  EXPECT_EQ(Check({{"REPOORDERVALUEHINT", F("5000")}}), forms::mrNo);
  EXPECT_TRUE(Details.contains(S("Residual order limit Y0 is 1,120.50 Rouble"))) << Details.join(u'|').toStdString();
}

TEST_F(CcpDepositLimitValidatorTest, AValueAboveTheNoLimitFigureIsRefusedAsTooLarge) {
  Limits->Records()->Clear();
  // Without limits the residual is kNoLimit. 17 nines with two decimals equal it exactly and pass;
  // one hundredth more is refused, with a message of its own instead of the limit breach.
  EXPECT_EQ(Check({{"REPOORDERVALUEHINT", TFixed(99999999999999999, 2)}}), forms::mrYes);
  EXPECT_EQ(Check({{"REPOORDERVALUEHINT", TFixed(100000000000000000, 2)}}), forms::mrNo);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Text, S("The order value is too large"));
  EXPECT_TRUE(Details.contains(S("The value of an order may not exceed 999,999,999,999,999.99 Rouble")))
      << Details.join(u'|').toStdString();
}

TEST_F(CcpDepositLimitValidatorTest, AQuantityWhoseValueCannotBeComputedIsRefused) {
  // Replaces the fixture's provider with one that fails for lack of data. The order below has a
  // quantity but no hint or value, so the validator has to ask it, and must turn the exception
  // into a refusal.
  SetAmountAndValueProvider([](risk::TRMOrder&, double&, double&, double&) {
    throw risk::ELackOfData(QStringLiteral("RM_POSN"));
  });
  EXPECT_EQ(Check({{"QUANTITY", int32_t(1)}}), forms::mrNo);
  EXPECT_TRUE(Details.contains(S("The order value cannot be computed from its quantity")))
      << Details.join(u'|').toStdString();
}


// ---- In the running program ----

// The edition's main window logged on to the simulated market: the Tools
// menu's action opens the dialog over the session's own limits table.
class CcpDepositLimitsLive : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    InitEditionTexts();
    // Has the kit build the edition's own TfmMain, on which the test's cast of the window depends.
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    kit.Start();
    // If the logon fails, the test body is skipped, but TearDown still runs and finishes the kit.
    ASSERT_TRUE(kit.Logon());
    // Brings the actions up to date with the logon, since the test expects the menu action to be
    // enabled.
    kit.Window->UpdateActions();
  }
  void TearDown() override { kit.Finish(); }

  mwtest::MainWindowKit kit;
};

TEST_F(CcpDepositLimitsLive, TheToolsMenusActionOpensTheDialogOverTheSessionsLimits) {
  auto* window = static_cast<TfmMain*>(kit.Window.get());
  QAction* action = shell::FindMainAction(*window->Actions(), S("CcpDepositLimits"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), S("Deposit in CCP Operation Limits..."));
  ASSERT_TRUE(action->isEnabled());
  table::TVyxTable* limits = window->MainStore()->Tables()->FindTable(S("SYS_CCP_DEPOSIT_LIMITS"));
  ASSERT_NE(limits, nullptr);
  mdtest::AddRow(limits, {{"SETTLECODE", S("Y0")},
                          {"CURRCODE", S("SUR")},
                          {"ORDERLIMIT", Variant(F("250000000"))},
                          {"PLANNEDLIMIT", Variant(F("-1500000.50"))}});
  mdtest::AddRow(limits, {{"SETTLECODE", S("Y1")}, {"CURRCODE", S("USD")}, {"ORDERLIMIT", Variant(F("3000000"))}});
  QString shown;
  // Must be registered before the action is triggered: trigger() returns after the dialog has
  // closed, so the edits and the click on OK have to happen from inside this callback.
  WhenModal([&shown](QWidget* Dialog) {
    auto* dialog = qobject_cast<TdlgCcpDepositLimits*>(Dialog);
    ASSERT_NE(dialog, nullptr);
    shown = table::FixedToStr(dialog->neY0RubPlannedLimit->AsFixed());
    dialog->neY2EurOrderLimit->SetAsFixed(F("750000"));
    dialog->neY0RubOrderLimitChange();
    dialog->UpdateActions();
    // Saves a picture when the environment variable is set to something. It comes after the edit
    // and before OK, so the picture shows the loaded limits together with the new euro one.
    if (!qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) {
      const QString pictures = QStringLiteral(VYX_EDITION_TEST_DATA "/../../../docs/screenshots");
      QDir().mkpath(pictures);
      dialog->grab().save(pictures + S("/ccp_deposit_limits.png"));
    }
    dialog->Ok()->click();
  });
  action->trigger();
  EXPECT_EQ(shown, S("-1500000.50"));
  // No "Y2, EUR" row existed before, so finding one proves that OK adds missing rows.
  table::TVyxRecord* stored = limits->Records()->Find({S("Y2"), S("EUR")});
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(TFixed(stored->GetDataN(S("ORDERLIMIT"))), F("750000"));
  // The rouble limit was loaded but not altered, and storing the whole dialog must write it back
  // unchanged.
  EXPECT_EQ(TFixed(limits->Records()->Find({S("Y0"), S("SUR")})->GetDataN(S("ORDERLIMIT"))), F("250000000"));
}

}  // namespace
}  // namespace edition
