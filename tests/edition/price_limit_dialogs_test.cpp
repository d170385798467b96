// The limit look-ups over the edition's main window logged on to the
// simulated market: what the price-limit dialog shows for a board and a
// security, when it asks the trading system (counted in the library's call
// log), a dialog closed with its question in flight, the external firm limit
// by securities as the trading system receives it, and the two information
// windows.
#include "edition/price_limit_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/edition_main.h"
#include "edition/edition_texts.h"
#include "edition/positions_module.h"
#include "edition_test_text.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "browser_double.h"
#include "main_window_test_kit.h"
#include "marketdata/description/security_math.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transactions_test_kit.h"

namespace edition {
namespace price_limit_dialogs_test {

using test::S;

// Each test calls Start itself instead of relying on SetUp, because the user differs between
// tests. The dialog under test is held by the fixture, so a test can destroy it at a chosen moment
// while calls are still held in the simulated library, and TearDown still clears up after a failed
// assertion.
class LimitLookups : public ::testing::Test {
protected:
  // The assertions in here end only this function, not the test, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE. On return the session is open and the rows the look-ups read have
  // arrived.
  void Start(const char* User = "SIMTRADER01") {
    EnsureFormsApplication();
    InitEditionTexts();
    marketdata::ApplyEditionStoreSettings();
    // The module has to exist before the window starts and logs on, since it builds its tables and
    // helpers from the session's broadcasts.
    module = std::make_unique<TmdlPositions>();
    module->CompleteCreation();
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    kit.Start();
    ASSERT_TRUE(kit.Logon(User)) << kit.Reports.join(u'\n').toStdString();
    // These two are not among the tables the positions module loads at session opening. The dialog
    // needs them for the asset's discount and the board's indicator.
    for (const char* name : {"ASSETS", "BENCHMARKS"}) {
      bool loaded = false;
      Facade()->LoadTable(S(name), nullptr, true, [&](void*, marketdata::TZarelParamedJob*) { loaded = true; },
                          marketdata::tltLoad, 0);
      ASSERT_TRUE(zyntest::WaitUntil([&] { return loaded; })) << name;
    }
    // The securities come from the module's own load, which is still running when the logon
    // returns. Table may give null, so it is tested before its records are searched.
    ASSERT_TRUE(zyntest::WaitUntil([this] {
      return Table("SECURITIES") && Table("SECURITIES")->Records()->Find({S("RPEQ"), S("SIMRP")}) &&
             Table("ASSETS")->Records()->Find({S("SIMCR")});
    }));
  }
  // The reverse of the order of creation: the dialog works on the window's facade and store, so it
  // goes before the window, and the module goes last.
  void TearDown() override {
    dialog.reset();
    kit.Finish();
    module.reset();
  }

  connection::TIvraManager* Facade() { return kit.Window->IvraManagerObject(); }
  table::TVyxStore* Store() { return kit.Window->MainStore(); }
  table::TVyxTable* Table(const char* Name) { return Facade()->FindVyxTable(S(Name)); }
  QString Log() { return kit.Sim().CallLog(); }
  // Counts the word in the whole log, which keeps growing through a test. Tests therefore take the
  // count beforehand and compare the difference.
  int LimitQueries() { return int(Log().count(S("PRICEMOVELIMIT"))); }
  // The parameter strings of the library's calls that name the word, in order.
  QStringList CallsNaming(const QString& Word) {
    QStringList calls;
    // The parameter string is the fourth tab-separated field of a log line, index 3 for section.
    for (const QString& line : Log().split(u'\n'))
      if (line.contains(Word)) calls << line.section(u'\t', 3, 3);
    return calls;
  }

  table::TVyxRecord* AddRow(const char* Into, std::initializer_list<std::pair<const char*, rtl::Variant>> Values) {
    table::TVyxTable* table = Table(Into);
    table::TVyxRecord* row = table->NewRow(true);
    for (const auto& [name, value] : Values) row->SetDataN(S(name), value);
    table->Records()->Add(row);
    return row;
  }

  // A dialog filled as Display fills it, shown without a modal loop.
  TdlgPriceLimit* Open(const char* Board, const char* Code, const char* SettleCode) {
    // The fixture keeps ownership. The returned pointer is good until dialog.reset() or the next
    // Open, which replaces the dialog.
    dialog = forms::CreateForm<TdlgPriceLimit>(Facade(), Store());
    dialog->Fill(S(Board), S(Code), S(SettleCode));
    dialog->show();
    return dialog.get();
  }
  // A filled upper limit is the sign of an answer. This works for the first answer of a dialog
  // only: the text stays filled afterwards, so a later answer has to be recognised by a changed
  // text.
  bool Answered() {
    return zyntest::WaitUntil([this] { return !dialog->edLimitHi->text().isEmpty(); });
  }
  // The condition is never true, so the wait runs its full time. It gives an unwanted question the
  // chance to reach the log before a test states that there was none.
  static void Settle(int Ms) { zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(Ms)); }

  std::unique_ptr<TmdlPositions> module;
  mwtest::MainWindowKit kit;
  std::unique_ptr<TdlgPriceLimit> dialog;
};

// ---- The price-limit dialog ----

TEST_F(LimitLookups, WhatThePriceLimitDialogShowsFollowsTheBoardAndTheSecurity) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // One dialog per case: the codes it is filled with, then the texts, enabled states and number of
  // indicator rows expected from them.
  struct Case {
    const char *board, *code, *boardText, *secText;
    bool repo, indicatorEnabled;
    const char *indicator, *discount;
    int indicators;
  };
  // The second case uses a board and a security without descriptions, so the edits show the bare
  // codes ZZZZ and SIMQ.
  const Case cases[] = {
      // An asset without a REPO discount leaves the edit empty.
      {"SMST", "SIMA", "Stocks: main board (SMST)", "Alpha ord", false, false, "", "", 0},
      {"ZZZZ", "SIMQ", "ZZZZ", "SIMQ", false, false, "", "", 0},
      // A floating-rate REPO board: its own indicator only, chosen and fixed;
      // the discount is that of the security's asset (SIMCR), not of its code.
      {"RPEQ", "SIMRP", "CCP REPO: shares (RPEQ)", "Repo ord", true, false, "SIMR", "12.50", 1},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.board) + "/" + c.code);
    TdlgPriceLimit* d = Open(c.board, c.code, "T0");
    EXPECT_EQ(d->edSecBoard->text(), S(c.boardText));
    EXPECT_EQ(d->edSecCode->text(), S(c.secText));
    EXPECT_EQ(d->OpenDateRepo->isEnabled(), c.repo);
    // A REPO board adds the term and the second settlement date to the columns of the code list.
    EXPECT_EQ(d->lcSettleCode->ListFields(),
              c.repo ? S("SettleCode;SettleDate;RepoTerm;SettleDate2") : S("SettleCode;SettleDate"));
    EXPECT_EQ(d->lcBenchmark->isEnabled(), c.indicatorEnabled);
    // With no indicator chosen the key converts to an empty string, which is what the first two
    // cases expect.
    EXPECT_EQ(rtl::VarToStr(d->lcBenchmark->KeyValue()), S(c.indicator));
    ASSERT_NE(d->lcBenchmark->ListSource(), nullptr);
    EXPECT_EQ(d->lcBenchmark->ListSource()->Records()->Count(), c.indicators);
    EXPECT_EQ(d->edDiscount->text().trimmed(), S(c.discount));
    EXPECT_TRUE(d->edDiscount->isEnabled()) << "the trading system takes a discount";
    dialog.reset();
  }
}

TEST_F(LimitLookups, TheFirstQueryWaitsForTheSettleCodesAndKeepsTheStartingCode) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The hold keeps the settlement codes from arriving until Release, which makes the order of
  // codes and question testable.
  kit.Sim().Scenario("fault entry=* table=SEC_SETTLECODE hold");
  const int before = LimitQueries();
  TdlgPriceLimit* d = Open("RPEQ", "SIMRP", "Y7");
  // Without this wait the check below could pass merely because the dialog had not yet asked for
  // anything.
  ASSERT_TRUE(zyntest::WaitUntil([this] { return kit.Sim().HeldCalls() > 0; }));
  Settle(700);
  EXPECT_EQ(LimitQueries(), before) << "no question before the settlement codes";
  kit.Sim().Release("*");
  ASSERT_TRUE(Answered());
  ASSERT_NE(d->lcSettleCode->ListSource(), nullptr);
  EXPECT_EQ(d->lcSettleCode->ListSource()->Records()->Count(), 2) << "the fixed-term codes";
  // The list was filled after the dialog got its starting code, and filling it must not replace Y7
  // by another row.
  EXPECT_EQ(rtl::VarToStr(d->lcSettleCode->KeyValue()), S("Y7"));
  // Upward known, downward not: the answer's row leaves the lower limit null.
  EXPECT_EQ(d->edLimitLo->text(), S("not defined"));
  EXPECT_EQ(d->edLimitHi->text(), S("15.00"));
  // A second question could still follow the answer, for instance from the list being filled, so
  // the count is taken only after a pause.
  Settle(700);
  ASSERT_EQ(LimitQueries() - before, 1) << Log().toStdString();
  // Board, security, code, the asset's discount, the code's REPO term, a blank
  // open-date flag and the board's indicator.
  const QStringList asked = CallsNaming(S("PRICEMOVELIMIT"));
  ASSERT_FALSE(asked.isEmpty());
  // Security and settlement code are padded to 12 characters each. The discount 12.50 and the term
  // of 7 days run together as 0000125000007, and the single blank before SIMR is the open-date
  // flag.
  EXPECT_TRUE(asked.last().contains(S("'RPEQSIMRP       Y7          0000125000007 SIMR'")))
      << asked.last().toStdString();

  // Ticked, the list holds the open-date code only.
  d->OpenDateRepo->click();
  EXPECT_EQ(d->lcSettleCode->ListSource()->Records()->Count(), 1);
}

TEST_F(LimitLookups, QuickTypingInTheDiscountAsksOnceAndTheAnswerFollowsIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  TdlgPriceLimit* d = Open("SMST", "SIMA", "T0");
  ASSERT_TRUE(Answered());
  // The upper limit without a discount. Answered() would be true at once from here on, so the new
  // answer is recognised by a text that differs from this one.
  const QString plain = d->edLimitHi->text();
  Settle(1100);  // past the repeat window of the first question
  const int before = LimitQueries();
  d->edDiscount->setFocus();
  // Two key strokes, so a dialog that asked at each of them would add two questions instead of
  // one.
  QTest::keyClicks(d->edDiscount, S("10"));
  // Shorter than the dialog's typing delay, so the question must not have gone out yet.
  Settle(300);
  EXPECT_EQ(LimitQueries(), before) << "still typing";
  ASSERT_TRUE(zyntest::WaitUntil([&] { return d->edLimitHi->text() != plain; }));
  // Leaves time for a surplus question after the answer, which the exact count below would then
  // show.
  Settle(700);
  EXPECT_EQ(LimitQueries() - before, 1) << Log().toStdString();
  // The band around LAST less 10 %.
  EXPECT_NE(d->edLimitLo->text(), S("not defined"));
}

TEST_F(LimitLookups, ADialogClosedWithItsQuestionInFlightIsNotCalledByTheAnswer) {
  ASSERT_NO_FATAL_FAILURE(Start());
  kit.Sim().Scenario("fault entry=* table=PRICEMOVELIMIT hold");
  const int before = LimitQueries();
  Open("SMST", "SIMA", "T0");
  ASSERT_TRUE(zyntest::WaitUntil([this] { return kit.Sim().HeldCalls() > 0; }));
  // Destroys the dialog while the library still holds its question. The answer released next finds
  // no dialog, and the test passes if that does no harm and the count stays at the one question
  // sent.
  dialog.reset();
  kit.Sim().Release("*");
  Settle(500);
  EXPECT_EQ(LimitQueries() - before, 1);
  // Closed while its settlement codes are on the way: the codes' arrival
  // tells the dialog nothing, and asks nothing for it.
  kit.Sim().ClearFaults();
  kit.Sim().Scenario("fault entry=* table=SEC_SETTLECODE hold");
  // Counted before the dialog opens. It is destroyed before its codes arrive, so the number must
  // still be the same at the end.
  const int asked = LimitQueries();
  Open("RPEQ", "SIMRP", "Y1");
  ASSERT_TRUE(zyntest::WaitUntil([this] { return kit.Sim().HeldCalls() > 0; }));
  dialog.reset();
  kit.Sim().Release("*");
  Settle(500);
  EXPECT_EQ(LimitQueries(), asked);
  // The session goes on: a new dialog asks and is answered.
  kit.Sim().ClearFaults();
  // The hold on the settlement codes had to be cleared first, or this dialog would wait for them
  // as the last one did.
  Open("SMST", "SIMB", "T0");
  EXPECT_TRUE(Answered());
}

// ---- From the main window ----

TEST_F(LimitLookups, TheMainWindowsHandlersOpenThePriceLimitsAndTheIssuerLimitOfTheRow) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto* window = static_cast<TfmMain*>(kit.Window.get());
  rtl::Ref<svctest::CodeContext> context(new svctest::CodeContext(S("PriceLimits")));
  context->GetParams()->Put(S("SECBOARD"), S("RPEQ"));
  context->GetParams()->Put(S("SECCODE"), S("SIMRP"));
  context->GetParams()->Put(S("SETTLECODE"), S("Y7"));
  QString upper, lower;
  // Installed before the handler is called, because PriceLimitsExecute does not return until the
  // dialog closes. The callback waits for the answer inside the modal loop, copies the texts while
  // the dialog still exists and then closes it.
  WhenModal([&](QWidget* Shown) {
    auto* d = qobject_cast<TdlgPriceLimit*>(Shown);
    ASSERT_NE(d, nullptr);
    zyntest::WaitUntil([d] { return !d->edLimitHi->text().isEmpty(); });
    lower = d->edLimitLo->text();
    upper = d->edLimitHi->text();
    // Pictures are written only when the environment variable is set, so an ordinary run leaves
    // the documentation folder alone.
    if (!qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) {
      const QString pictures = QStringLiteral(VYX_EDITION_TEST_DATA "/../../../docs/screenshots");
      QDir().mkpath(pictures);
      d->grab().save(pictures + S("/price_limit.png"));
    }
    d->Close->click();
  });
  window->PriceLimitsExecute(nullptr, context);
  EXPECT_EQ(lower, S("not defined"));
  EXPECT_EQ(upper, S("15.00"));

  rtl::Ref<svctest::CodeContext> bankAcc(new svctest::CodeContext(S("IssuerConcLimits")));
  bankAcc->GetParams()->Put(S("BANKACCID"), S("SIMBANK101"));
  QString freeLimit;
  bool shown = false;
  // Closes whatever window appears. If that is a warning instead of the limits, freeLimit stays
  // empty and the comparison below fails, rather than the test hanging in a modal loop.
  WhenModal([&](QWidget* Shown) {
    shown = true;
    if (auto* d = qobject_cast<TdlgIssuerConsLimits*>(Shown)) freeLimit = d->lbFreelimitVal->text();
    Shown->close();
  });
  window->IssuerConcLimitsExecute(nullptr, bankAcc);
  // The handler first has the limits loaded, so the window may come up only after it has returned.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return shown; }));
  EXPECT_EQ(freeLimit, S("1,250,000.50"));
}

// ---- The external firm limit by securities ----

TEST_F(LimitLookups, TheFirmLimitBySecuritiesSendsTheSellLimitOnlyWhenValidAndStaysOpen) {
  ASSERT_NO_FATAL_FAILURE(Start("SIMADMIN01"));
  // CreateHBDialog finds the dialog by its class name, so the registration has to come before the
  // loop.
  RegisterPriceLimitDialogs();
  foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  // Without this a confirmation could stand between OkClick and the sending. The asynchronous mode
  // set next is why the loop waits for Executing() to end.
  profile->ConfirmTransactions = false;
  profile->AsyncTransactions = true;
  struct Case {
    const char* limit;
    bool breach;
    const char* sent;
  };
  // The sell limit takes 16 characters: -250 becomes a minus sign and 15 digits, and an empty
  // limit becomes 16 blanks, so the breach flag after it keeps its place. The first three fields
  // are padded to 12 characters each.
  const Case cases[] = {
      {"-250", true, "SIMDEP01    SIMA        MC0001000000N-000000000000250Y"},
      {"", false, "SIMDEP01    SIMA        MC0001000000N                N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    table::TVyxParams start;
    start.Put(S("SECCODE"), S("SIMA"));
    start.Put(S("FIRMID"), S("MC0001000000"));
    start.Put(S("FIRMUSE"), S("N"));
    start.Put(S("QTYLIMSELL"), int64_t(0));
    // The guarded pointer turns null if the dialog deletes itself, which lets the check after
    // sending tell an open dialog from a destroyed one.
    QPointer<transactions::TdlgBaseHB> shown(transactions::CreateHBDialog(
        S(TdlgTransSetFirmLimitExternalSec::kClassName), nullptr, Facade(), Store(), nullptr, transactions::dmEnter));
    ASSERT_TRUE(shown);
    auto* d = static_cast<TdlgTransSetFirmLimitExternalSec*>(shown.data());
    d->RestoreParams(&start);
    EXPECT_EQ(d->neSellLimit->text(), S("0")) << "a zero limit reads 0";
    EXPECT_TRUE(d->edSec->font().bold());
    EXPECT_EQ(d->edFirmUse->text(), S("N"));
    // The depository account is not among the starting parameters, so it is typed in like a user's
    // entry.
    d->edDepAccID->setText(S("SIMDEP01"));
    d->neSellLimit->setText(S(c.limit));
    d->AllowBreach->setChecked(c.breach);
    ASSERT_TRUE(d->InputAccepted());
    d->OkClick();
    ASSERT_TRUE(zyntest::WaitUntil([&] { return !d->Executing(); }));
    // The log also holds the calls of earlier cases, so the last one belongs to this case.
    const QStringList sent = CallsNaming(S("OPR_HOLD_HLIMITS"));
    ASSERT_FALSE(sent.isEmpty()) << Log().toStdString();
    EXPECT_EQ(sent.last().toStdString(), (S("OPR_HOLD_HLIMITS ") + S(c.sent)).toStdString());
    EXPECT_FALSE(shown.isNull()) << "the dialog stays open";
    EXPECT_FALSE(d->SaveLastUsedParams());
    // The dialog was created without an owner and stays open after sending, so the test has to
    // delete it.
    delete shown.data();
  }
}

// ---- The information windows ----

TEST_F(LimitLookups, TheInformationWindowsShowBoldValuesOrTheCataloguesWarning) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QStringList shown, bold;
  // Each window shown answers by closing; its value texts and warning kept.
  auto watch = [&] {
    // Set up anew through watch() before each window, since the Show functions are modal and would
    // otherwise wait for a user.
    WhenModal([&](QWidget* Window) {
      // Value labels are told from captions by the prefix lb of their object names. Each is noted
      // as name=text, for example lbBankAccVal=SIMBANK101.
      for (QLabel* label : Window->findChildren<QLabel*>())
        if (label->objectName().startsWith(S("lb"))) {
          shown << label->objectName() + S("=") + label->text();
          if (label->font().bold()) bold << label->objectName();
        }
      if (auto* task = qobject_cast<forms::TTaskDialog*>(Window)) shown << task->MainInstruction()->toPlainText();
      Window->close();
    });
  };
  // The issuer concentration limit, asked as the main window asks it.
  bool loaded = false;
  table::TVyxParams bankAcc;
  bankAcc.Put(S("BANKACCID"), S("SIMBANK101"));
  // The window reads its row from the store, so the request for this bank account must be complete
  // before it is shown.
  Facade()->LoadTable(S("ISSUERCONCLIMITS"), &bankAcc, false,
                      [&](void*, marketdata::TZarelParamedJob*) { loaded = true; }, marketdata::tltInfoRequest, 0);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return loaded; }));
  watch();
  ShowIssuerConcLimits(kit.Window.get(), Store(), &bankAcc);
  EXPECT_EQ(shown, (QStringList{S("lbBankAccVal=SIMBANK101"), S("lbFreelimitVal=1,250,000.50")}));
  EXPECT_EQ(bold.size(), 2);

  shown.clear();
  table::TVyxParams other;
  // No limits were requested for this account, so the warning has to appear in place of the
  // window.
  other.Put(S("BANKACCID"), S("SIMBANK999"));
  watch();
  ShowIssuerConcLimits(kit.Window.get(), Store(), &other);
  ASSERT_EQ(shown.size(), 1);
  // Only the fixed beginning is compared, as the rest of the text depends on the account.
  EXPECT_TRUE(shown[0].startsWith(S("Issuer Concentration Risks Limits for "))) << shown[0].toStdString();

  shown.clear();
  table::TVyxParams none;
  none.Put(S("FIRMID"), S("MC0001000000"));
  none.Put(S("SECCODE"), S("SIMZ"));
  none.Put(S("ACCOUNT"), S("SIMTA0001001"));
  watch();
  ShowTrdAccInfo(kit.Window.get(), Store(), &none);
  EXPECT_EQ(shown, QStringList{S("Account information is not available")});
}

}  // namespace price_limit_dialogs_test
}  // namespace edition
