// The settlement-report dialogs on the simulated market, logged on as the
// broker's report manager: the transaction each sends by role, the trade
// shown with its signs, the compensation modes and the form that shrinks
// with the panel, the mirrored side of an accepted rejection, the dates of
// the early-settlement and open-REPO dialogs, and a trade that a refresh
// replaces or removes under an open dialog or a remembered parameter set.
#include "admin/settlement_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTextEdit>

#include "admin/reports_module.h"
#include "admin/settlement_kit.h"
#include "connection/session/facade.h"
#include "connection/session/simulated_session.h"
#include "controls/edit/number_edit.h"
#include "forms/forms_test_helpers.h"
#include "rtl/date_time.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace settlement_dialogs_test {

using namespace admin;

namespace {

// Latin-1 is enough because the names, keys and expected texts passed here are plain ASCII.
QString S(const char* Text) { return QString::fromLatin1(Text); }

// The reports module as the dialogs see it: the role, and the firm an
// administrator's parameters were gathered for.
class ReportsDouble : public ISettlementReports {
public:
  // Registers itself for the dialogs to find, and the destructor withdraws the pointer again, so
  // it never outlives the object.
  ReportsDouble() { SetSettlementReports(this); }
  ~ReportsDouble() override { SetSettlementReports(nullptr); }
  bool IsAdministrator() override { return Administrator; }
  // Notes each firm asked for, so that a test can check both the firm and the number of calls,
  // then passes it on as FIRMID.
  void GatherAdminParams(table::TVyxParams* Params, const rtl::Variant& FirmID) override {
    GatheredFor << rtl::VarToStr(FirmID);
    Params->Put(S("FIRMID"), FirmID);
  }
  bool Administrator = false;
  QStringList GatheredFor;
};

// Googletest builds a fresh fixture for each test, so a role, an instrument type or a gathered
// firm set in one test does not carry over to the next. Each test also gets its own simulated
// session, which is why tests may cancel or report trades freely.
class SettlementDialogs : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  // The application has to exist before any widget is made, and the host double gets the store
  // once the logon has succeeded. A failed ASSERT here ends SetUp, and googletest then skips the
  // test body but still runs TearDown.
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon("SIMREPORT01")) << fReports.join(u'\n').toStdString();
    Host.fStore = fStore.get();
    // Kept refreshed, as the trades window keeps it, and often.
    fManager->SetRefreshInterval(0.2);
    // The load is asynchronous, so the wait below holds the test until a known trade has arrived.
    // The refresh goes on afterwards, and later tests rely on it to see rows change or leave.
    fManager->LoadTableAndRefresh(S("USTRADES"), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([this] { return Trade("8100001", "B") != nullptr; }));
    RegisterSettlementDialogs();
    // The confirmations' texts are the reports module's.
    RegisterReportsTexts();
  }
  // The dialog was created with plain pointers to the manager and the store, so it goes before the
  // session is stopped.
  void TearDown() override {
    Dialog.reset();
    Stop();
  }

  // Builds the identity text the lookup expects, for example "8100004/S". The row is looked up
  // afresh on each call, and callers should not keep the pointer across a refresh, which may
  // replace the rows.
  table::TVyxRecord* Trade(const char* TradeNo, const char* Side) {
    return FindUsTrade(fStore.get(), S(TradeNo) + u'/' + S(Side));
  }
  // Opens T on the given trade and hands back a pointer that the fixture owns. The next Open
  // destroys the former dialog, so pointers from earlier calls are dead by then. The cast is
  // unchecked: T must be the class registered under T::kClassName.
  template <class T>
  T* Open(const char* TradeNo, const char* Side, transactions::TDialogMode Mode = transactions::dmEnter,
          table::TVyxParams* Extra = nullptr) {
    Dialog.reset(transactions::CreateHBDialog(S(T::kClassName), nullptr, fManager.get(), fStore.get(), nullptr, Mode));
    table::TVyxParams params;
    if (Extra) params.Assign(Extra);
    // Put after Extra is copied, so the trade named in the call wins over a row Extra may carry.
    params.Put(S(kRowPtrParam), UsTradeIdentity(Trade(TradeNo, Side)));
    Dialog->RestoreParams(&params);
    return static_cast<T*>(Dialog.get());
  }
  static QString Gathered(transactions::TdlgBaseTransaction* D, const char* Name) {
    table::TVyxParams p;
    D->GatherParams(&p);
    const table::TVyxParam* param = p.Find(S(Name));
    return !param ? S("<none>") : param->Value().IsNull() ? S("<null>") : rtl::VarToStr(param->Value());
  }

  TransactionsHostDouble Host;
  // Declared before Dialog, so it is destroyed after it, as members go in reverse order.
  ReportsDouble Reports;
  std::unique_ptr<transactions::TdlgBaseHB> Dialog;
};

// No trade is restored here, so the role alone decides the name.
TEST_F(SettlementDialogs, EachSendsItsTransactionByRole) {
  struct Case {
    const char* className;
    bool administrator;
    const char* transaction;
  };
  const Case cases[] = {
      {TdlgTransCancelUsTrade::kClassName, false, "CANCEL_TRADE"},
      {TdlgTransCancelUsTrade::kClassName, true, "OPR_CANCEL_USTRADE"},
      {TdlgTransEarlySettleUsTrade::kClassName, false, "EARLY_SETTLE"},
      {TdlgTransEarlySettleUsTrade::kClassName, true, "OPR_EARLY_SETTLE"},
      {TdlgTransOpenRepoSettleUsTrade::kClassName, false, "OPENREPO_SETTLE"},
      {TdlgTransOpenRepoSettleUsTrade::kClassName, true, "OPR_OPENREPO_SETTLE"},
      {TdlgTransTransferSettleUsTrade::kClassName, false, "COMPLEX_REPORT"},
      {TdlgTransTransferSettleUsTrade::kClassName, true, "OPR_COMPLEX_REPORT"},
  };
  for (const Case& c : cases) {
    // The role is held in two doubles, which have to agree, and both are set before the dialog is
    // created.
    Reports.Administrator = c.administrator;
    Host.fAdministrator = c.administrator;
    Dialog.reset(transactions::CreateHBDialog(S(c.className), nullptr, fManager.get(), fStore.get(), nullptr,
                                              transactions::dmEnter));
    ASSERT_NE(Dialog, nullptr) << c.className;
    // A dialog that has not chosen a transaction yet returns an empty name, and its default name
    // is compared instead.
    const QString name = Dialog->TransactionName().isEmpty() ? Dialog->DefaultTransName() : Dialog->TransactionName();
    EXPECT_EQ(name, S(c.transaction)) << c.className << " " << c.administrator;
  }
}

// The seller of 8100007 gives securities and gets money: balance negative, amount positive. For
// the buyer of 8100003 the signs are the other way round.
TEST_F(SettlementDialogs, ShowsTheTradeWithTheSignsOfItsSide) {
  auto* selling = Open<TdlgTransTransferSettleUsTrade>("8100007", "S");
  EXPECT_EQ(selling->lbTradeNo->text(), Trade("8100007", "S")->Format(S("TRADENO")));
  EXPECT_NE(selling->lbCpFirm->text(), S("-"));
  EXPECT_TRUE(selling->lbBalance->text().startsWith(u'-')) << selling->lbBalance->text().toStdString();
  EXPECT_FALSE(selling->lbAmount->text().startsWith(u'-')) << selling->lbAmount->text().toStdString();
  EXPECT_TRUE(selling->lbAmount->text().endsWith(S(" SUR"))) << selling->lbAmount->text().toStdString();
  // This is the caption beside the number, not the number itself, which lbTradeNo shows.
  EXPECT_TRUE(selling->TradeNo->text().endsWith(u':'));
  // The counterparty's report goes out with the trade's key.
  EXPECT_EQ(Gathered(selling, "TRADENO"), S("8100007"));
  EXPECT_EQ(Gathered(selling, "BUYSELL"), S("S"));
  EXPECT_EQ(Gathered(selling, "NUMTRADES"), S("1"));

  // From here on the selling dialog no longer exists.
  auto* buying = Open<TdlgTransTransferSettleUsTrade>("8100003", "B");
  EXPECT_FALSE(buying->lbBalance->text().startsWith(u'-')) << buying->lbBalance->text().toStdString();
  EXPECT_TRUE(buying->lbAmount->text().startsWith(u'-')) << buying->lbAmount->text().toStdString();
}

// With instrument type '?' the trade decides: 8100004 allows compensation, 8100003 hides the
// panel. With 'Z' both end up disabled, so the instrument is looked at first.
TEST_F(SettlementDialogs, CompensationModeFollowsInstrumentAndTradeType) {
  struct Case {
    const char* tradeNo;
    const char* side;
    char16_t instrument;
    TdlgTransCancelUsTrade::TCompensationMode mode;
  };
  const Case cases[] = {
      {"8100004", "S", u'?', TdlgTransCancelUsTrade::cmAllowed},
      {"8100004", "S", u'Z', TdlgTransCancelUsTrade::cmDisabled},
      {"8100003", "B", u'?', TdlgTransCancelUsTrade::cmHidden},
      // A security of type 'Z' wins over the trade's type.
      {"8100003", "B", u'Z', TdlgTransCancelUsTrade::cmDisabled},
  };
  for (const Case& c : cases) {
    // Set before Open, so that the type is already in place when the trade is restored.
    Host.InstrumentType = c.instrument;
    auto* d = Open<TdlgTransCancelUsTrade>(c.tradeNo, c.side);
    const std::string what = std::string(c.tradeNo) + " " + char(c.instrument);
    EXPECT_EQ(d->CompensationMode(), c.mode) << what;
    EXPECT_EQ(d->pnCompensation->isHidden(), c.mode == TdlgTransCancelUsTrade::cmHidden) << what;
    // A hidden panel takes its own height off the form; a disabled one stays visible and leaves
    // the form at full height.
    EXPECT_EQ(d->height(), c.mode == TdlgTransCancelUsTrade::cmHidden
                               ? d->OriginalHeight() - d->pnCompensation->height()
                               : d->OriginalHeight())
        << what;
    EXPECT_EQ(d->neComp->isEnabled(), c.mode == TdlgTransCancelUsTrade::cmAllowed) << what;
    // In the allowed mode a value is required and sent, so the checks below would not fit it.
    if (c.mode == TdlgTransCancelUsTrade::cmAllowed) continue;
    // Without compensation nothing of it is sent, and nothing of it is asked.
    EXPECT_TRUE(d->InputAccepted()) << what;
    EXPECT_EQ(Gathered(d, "COMPBS"), S("<none>")) << what;
    EXPECT_EQ(Gathered(d, "COMPVAL"), S("<none>")) << what;
  }
}

TEST_F(SettlementDialogs, AllowedCompensationNeedsAValidValue) {
  auto* d = Open<TdlgTransCancelUsTrade>("8100004", "S");
  ASSERT_EQ(d->CompensationMode(), TdlgTransCancelUsTrade::cmAllowed);
  EXPECT_EQ(d->neComp->Format(), controls::nefFixed);
  EXPECT_EQ(d->neComp->Precision(), 2);
  EXPECT_EQ(d->neComp->MaxLength(), 16);
  // An empty value blocks the dialog although a side is already chosen.
  d->neComp->setText(QString());
  EXPECT_FALSE(d->InputAccepted());
  d->neComp->setText(S("125.5"));
  EXPECT_TRUE(d->InputAccepted());
  // Paying is the side selected at first and goes out as "B"; choosing rbGet turns it to "S".
  EXPECT_EQ(Gathered(d, "COMPBS"), S("B"));
  d->rbGet->setChecked(true);
  EXPECT_EQ(Gathered(d, "COMPBS"), S("S"));
  table::TVyxParams p;
  d->GatherParams(&p);
  EXPECT_DOUBLE_EQ(p.Get(S("COMPVAL")).ToDouble(), 125.5);
}

// The report carries the counterparty's own side. Its "B", they pay, becomes "S", we get, when the
// report is accepted.
TEST_F(SettlementDialogs, AcceptingARejectionMirrorsTheCounterpartysSide) {
  table::TVyxParams report;
  report.Put(S("COMPBS"), S("B"));
  // Currency counts in ten-thousandths, so 1500000 is 150.0, the value checked below.
  report.Put(S("COMPVAL"), rtl::Variant(rtl::Currency{1500000}));
  auto* d = Open<TdlgTransCancelUsTrade>("8100004", "S", transactions::dmAccept, &report);
  EXPECT_TRUE(d->rbGet->isChecked());
  // The terms being accepted are the counterparty's, so neither side nor value can be edited.
  EXPECT_FALSE(d->rgCompBS->isEnabled());
  EXPECT_FALSE(d->neComp->isEnabled());
  EXPECT_EQ(Gathered(d, "COMPBS"), S("S"));
  table::TVyxParams p;
  d->GatherParams(&p);
  EXPECT_DOUBLE_EQ(p.Get(S("COMPVAL")).ToDouble(), 150.0);
  // Entering shows the same letter unmirrored.
  auto* entered = Open<TdlgTransCancelUsTrade>("8100004", "S", transactions::dmEnter, &report);
  // In the entering mode "B" is taken as the user's own side, so the pay button is checked and the
  // value stays editable.
  EXPECT_TRUE(entered->rbPay->isChecked());
  EXPECT_TRUE(entered->neComp->isEnabled());
}

TEST_F(SettlementDialogs, AcceptedRejectionIsConfirmedSentAndSettlesTheTrade) {
  table::TVyxParams report;
  // The parameters are put together by hand instead of through Open, because the fixture's Dialog
  // would delete a second time a dialog that frees itself.
  report.Put(S(kRowPtrParam), UsTradeIdentity(Trade("8100004", "S")));
  report.Put(S("COMPBS"), S("B"));
  report.Put(S("COMPVAL"), rtl::Variant(rtl::Currency{1500000}));
  // The dialog frees itself once its transaction succeeds.
  QPointer<transactions::TdlgBaseHB> d = transactions::CreateHBDialog(
      S(TdlgTransCancelUsTrade::kClassName), nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmAccept);
  d->RestoreParams(&report);
  d->show();
  // The trading system's answer is kept, not shown.
  elementstest::AnswerPrompts answers;
  connection::TScopedConnectionPrompts answersShown(&answers);
  // Answers the one modal confirmation with Yes; without it OkClick would wait for a user.
  txtest::ModalScript script({forms::mrYes});
  QStringList asked;
  // Gathers the text of labels and text edits alike, so the check does not depend on which of them
  // holds the question. The parameter hides the fixture's member of the same name.
  script.Inspect = [&](QDialog* Dialog) {
    for (const QLabel* label : Dialog->findChildren<QLabel*>()) asked << label->text();
    for (const QTextEdit* edit : Dialog->findChildren<QTextEdit*>()) asked << edit->toPlainText();
  };
  d->OkClick();
  // The sign of success is the trade leaving the refreshed table, which comes some time after the
  // click.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Trade("8100004", "S") == nullptr; })) << answers.Shown.join(u'|').toStdString();
  EXPECT_EQ(answers.Shown.size(), 1) << answers.Shown.join(u'|').toStdString();
  EXPECT_TRUE(answers.Shown.value(0).startsWith(S("ok: "))) << answers.Shown.join(u'|').toStdString();
  // The QPointer is null if the dialog has already freed itself, and deleting null does nothing;
  // otherwise this removes it.
  delete d.data();
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_TRUE(asked.join(u' ').contains(S("report for trade rejection"))) << asked.join(u'|').toStdString();
  const QString log = fSim->CallLog();
  EXPECT_TRUE(log.contains(S("CANCEL_TRADE"))) << log.toStdString();
  EXPECT_FALSE(log.contains(u'$')) << log.toStdString();
}

TEST_F(SettlementDialogs, AnAdministratorActsForTheTradesFirm) {
  Reports.Administrator = true;
  Host.fAdministrator = true;
  auto* d = Open<TdlgTransEarlySettleUsTrade>("8100005", "B");
  // One entry proves that opening the dialog gathered the parameters once, and for the firm of the
  // trade.
  EXPECT_EQ(Reports.GatheredFor, QStringList{S("MC0001000000")});
  EXPECT_EQ(d->DefaultTransName(), S("OPR_EARLY_SETTLE"));
}

TEST_F(SettlementDialogs, DatesOfEarlySettlementAndOpenRepoFinalisation) {
  auto* early = Open<TdlgTransEarlySettleUsTrade>("8100005", "B");
  EXPECT_EQ(early->lbDueDate->text(), rtl::DateToStr(rtl::EncodeDate(2099, 12, 30)));
  EXPECT_EQ(early->lbEarlyDate->text(), rtl::DateToStr(fManager->TradeSessionDate()));
  auto* repo = Open<TdlgTransOpenRepoSettleUsTrade>("8100006", "B");
  table::TVyxRecord* row = Trade("8100006", "B");
  ASSERT_NE(row, nullptr);
  // The cast drops the time of day, leaving the whole days that DateToStr is given.
  EXPECT_EQ(repo->lbDueDate->text(), rtl::DateToStr(int(row->GetDataN(S("SETTLEDATE")).ToDateTime())));
  EXPECT_EQ(repo->lbOpenRepo2Value->text(), row->Format(S("OPENREPO2VALUE")));
  // Makes sure a real value was compared above, not a placeholder on both sides.
  EXPECT_NE(repo->lbOpenRepo2Value->text(), S("-"));
}

TEST_F(SettlementDialogs, ATradeReplacedOrRemovedByARefreshIsLookedUpAgain) {
  auto* d = Open<TdlgTransCancelUsTrade>("8100004", "S");
  // A valid value, so that later answers of InputAccepted turn on whether the trade is still
  // found.
  d->neComp->setText(S("150"));
  table::TVyxParams remembered;
  // The set keeps the identity text, not a row pointer, so it can outlive the row.
  remembered.Put(S(kRowPtrParam), UsTradeIdentity(Trade("8100004", "S")));

  // Another trade's report: the table comes whole again, every row anew.
  const auto execute = [this](const char* Trans, std::initializer_list<std::pair<const char*, const char*>> Values) {
    table::TVyxParams p;
    for (const auto& [name, value] : Values) p.Put(S(name), S(value));
    // Starts as failed, so an execution that never reports its outcome counts as a failure.
    bool failed = true;
    settlementtest::Execute(fManager.get(), S(Trans), &p, &failed);
    return !failed;
  };
  ASSERT_TRUE(execute("REPORT", {{"NUMTRADES", "1"}, {"TRADENO", "8100001"}, {"BUYSELL", "B"}}));
  // Status "P" on the reported trade shows that the refresh has arrived. Without this wait the
  // checks below could run against the old rows and prove nothing.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    table::TVyxRecord* row = Trade("8100001", "B");
    return row && row->GetDataN(S("STATUS")).ToString() == S("P");
  }));
  EXPECT_EQ(Gathered(d, "TRADENO"), S("8100004"));
  EXPECT_EQ(Gathered(d, "BUYSELL"), S("S"));
  EXPECT_TRUE(d->InputAccepted());

  // The counterparty's rejection accepted: the trade leaves the table.
  ASSERT_TRUE(execute("CANCEL_TRADE", {{"NUMTRADES", "1"}, {"TRADENO", "8100004"}, {"BUYSELL", "S"},
                                       {"COMPBS", "S"}, {"COMPVAL", "150"}}));
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Trade("8100004", "S") == nullptr; }));
  // The open dialog looks its trade up again by identity, finds none, refuses input and gathers a
  // null key.
  EXPECT_EQ(d->UsTradesRow(), nullptr);
  EXPECT_FALSE(d->InputAccepted());
  EXPECT_EQ(Gathered(d, "TRADENO"), S("<null>"));

  // The remembered set shown again finds no row and shows the placeholders.
  Dialog.reset(transactions::CreateHBDialog(S(TdlgTransCancelUsTrade::kClassName), nullptr, fManager.get(),
                                            fStore.get(), nullptr, transactions::dmEnter));
  auto* again = static_cast<TdlgTransCancelUsTrade*>(Dialog.get());
  // Restoring must cope with an identity that matches no row: it shows "-" and accepts no input.
  again->RestoreParams(&remembered);
  EXPECT_EQ(again->lbTradeNo->text(), S("-"));
  EXPECT_FALSE(again->InputAccepted());
}

TEST_F(SettlementDialogs, TextThatIsNoIdentityFindsNoRow) {
  // Proves the table is loaded, so that the nulls below come from the texts and not from missing
  // rows.
  ASSERT_NE(Trade("8100001", "B"), nullptr);
  // Covers a missing number, a missing or unknown side, a number that is not numeric, a surplus
  // separator and a wrong one. Most are close to "8100001/B", which does exist, so a lenient
  // parser would find a row and fail here.
  for (const char* text : {"", "/", "8100001", "8100001/", "abc/B", "/B", "8100001/X", "8100001/B/", "8100001;B"})
    EXPECT_EQ(FindUsTrade(fStore.get(), S(text)), nullptr) << text;
  // A null store is accepted and gives no row, even for a well-formed identity.
  EXPECT_EQ(FindUsTrade(nullptr, S("8100001/B")), nullptr);
}

TEST_F(SettlementDialogs, Screenshots) {
  // Writes into the documentation folder, so it runs on request alone, when the variable is set.
  if (!std::getenv("VYX_SCREENSHOTS")) GTEST_SKIP() << "VYX_SCREENSHOTS is not set";
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  // Creates missing parent folders too; saving an image would fail without the folder.
  QDir().mkpath(folder);
  struct Shot {
    const char* tradeNo;
    const char* side;
    char16_t instrument;
    const char* file;
  };
  // The allowed and hidden panels are taken from the program's window (the
  // edition's reports program test); the simulated market has no security
  // of instrument type Z, so the disabled panel is taken here.
  for (const Shot& shot : {Shot{"8100004", "S", u'Z', "settlement_reject_disabled.png"}}) {
    Host.InstrumentType = shot.instrument;
    auto* d = Open<TdlgTransCancelUsTrade>(shot.tradeNo, shot.side);
    if (shot.instrument != u'Z' && d->CompensationMode() == TdlgTransCancelUsTrade::cmAllowed)
      d->neComp->setText(S("150.00"));
    d->show();
    // Brings enabled states up to date and lets pending layout and paint events run before the
    // picture is taken.
    d->UpdateActions();
    QApplication::processEvents();
    EXPECT_TRUE(d->grab().save(folder + u'/' + S(shot.file))) << shot.file;
    d->hide();
  }
}

}  // namespace

}  // namespace settlement_dialogs_test
