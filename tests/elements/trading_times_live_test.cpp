// The new time event and board totals dialogs on the simulated trading
// system: an event entered for one board by the administrator appears in the
// schedule, and the board totals follow the value a crossing order trades.
#include "elements/time_event_dialogs.h"
#include "elements/totals_dialogs.h"
#include "elements/live_order_kit.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <memory>

#include "connection/session/session_prompts.h"
#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "elements/frame_helpers.h"
#include "elements/instrument_frames.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "rtl/date_time.h"
#include "rtl/delegate.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/transactions_test_host.h"

namespace trading_times_live_test {

using zyntest::WaitUntil;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

}  // namespace

// Each test logs on through Prepare(), builds one dialog into Dialog with the session's manager
// and table store, and then drives the widgets directly. Results come back asynchronously, so the
// tests poll with WaitUntil() instead of checking straight after an action.
class TradingTimesOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    elements::RegisterTimeSetDialog();
    elements::RegisterTotalsDialogs();
    Start();
  }
  // The ASSERT macros return only from this function, so a caller has to wrap the call in
  // ASSERT_NO_FATAL_FAILURE. Otherwise the test would run on after a failed logon or with empty
  // tables.
  void Prepare(const char* User, std::initializer_list<const char*> Tables) {
    ASSERT_TRUE(Logon(User)) << fReports.join(u'\n').toStdString();
    // All loads are requested before the first wait, so the tables can fill in any order. A table
    // counts as ready once it has at least one row.
    for (const char* table : Tables) fManager->LoadTableAndRefresh(S(table), nullptr, true, nullptr);
    for (const char* table : Tables) ASSERT_TRUE(WaitUntil([&] { return Rows(table) > 0; })) << table;
    foundation::THBProfile* profile = foundation::HBSettings()->Profile();
    // With confirmation left on, an extra question could come before the transaction's answer, and
    // the event test reads the first prompt as that answer.
    profile->ConfirmTransactions = false;
    profile->AsyncTransactions = false;
    // From here until the reset in TearDown(), connection prompts go to the Prompts object, where
    // a test can read their texts.
    fShownPrompts = std::make_unique<connection::TScopedConnectionPrompts>(&Prompts);
  }
  void TearDown() override {
    // The dialog was given raw pointers to the manager and the store, so it goes first. The prompt
    // scope ends next, while Prompts is still alive, and only then is the session stopped.
    Dialog.reset();
    fShownPrompts.reset();
    Stop();
  }

  TransactionsHostDouble Host;
  elementstest::AnswerPrompts Prompts;
  std::unique_ptr<connection::TScopedConnectionPrompts> fShownPrompts;
  std::unique_ptr<transactions::TdlgBaseHB> Dialog;
};

TEST_F(TradingTimesOnSimulator, AnEventEnteredForABoardAppearsInTheSchedule) {
  ASSERT_NO_FATAL_FAILURE(
      Prepare("SIMADMIN01", {"TRDTIMETYPES", "TRDTIMEGROUPS", "MARKETS", "BOARDS", "SECUNIQ", "TRADETIME"}));
  Dialog.reset(transactions::CreateHBDialog(QLatin1String(elements::TdlgTimeSet::kClassName), nullptr, fManager.get(),
                                            fStore.get(), nullptr, transactions::dmEnter));
  auto* timeSet = static_cast<elements::TdlgTimeSet*>(Dialog.get());
  // Restored parameters stand in for the user's choice of event type and board. The time is set
  // afterwards through the editor itself, so restoring cannot overwrite it.
  table::TVyxParams shown;
  shown.Put(S("TYPE"), rtl::Variant(S("5")));
  shown.Put(S("BOARDID"), rtl::Variant(S("SMST")));
  timeSet->RestoreParams(&shown);
  timeSet->dtTime->setTime(QTime(12, 30, 0));
  // The action state is updated by hand because the test does not wait for an idle pass. The OK
  // button is checked before the click, so a rejected input shows up here and not as a timeout
  // later.
  timeSet->UpdateActions();
  ASSERT_TRUE(timeSet->Ok()->isEnabled());
  timeSet->OkClick();
  ASSERT_TRUE(WaitUntil([&] { return !Prompts.Shown.isEmpty(); })) << fReports.join(u'\n').toStdString();
  EXPECT_TRUE(Prompts.Shown[0].startsWith(S("ok: "))) << Prompts.Shown[0].toStdString();
  // The answer to the transaction and the new schedule row arrive separately, so the row gets its
  // own wait. Board, type, time and status must all match in the same record, which keeps rows of
  // other boards or times from satisfying the test.
  ASSERT_TRUE(WaitUntil([&] {
    table::TVyxTable* schedule = fStore->Tables()->FindTable(S("TRADETIME"));
    for (int i = 0; i < schedule->Records()->Count(); ++i) {
      table::TVyxRecord* row = schedule->Records()->GetRecord(i);
      if (elements::RowText(row, S("BOARDID")) == S("SMST") && elements::RowText(row, S("TYPE")) == S("5") &&
          row->Format(S("TIME")) == S("12:30:00") && elements::RowText(row, S("STATUS")) == S("N"))
        return true;
    }
    return false;
  }));
}

TEST_F(TradingTimesOnSimulator, BoardTotalsMoveAfterACrossingOrder) {
  ASSERT_NO_FATAL_FAILURE(Prepare("SIMTRADER01", {"BOARDS", "SECURITIES"}));
  Dialog.reset(transactions::CreateHBDialog(QLatin1String(elements::TdlgBoardTotals::kClassName), nullptr,
                                            fManager.get(), fStore.get(), nullptr, transactions::dmEnter));
  auto* totals = static_cast<elements::TdlgBoardTotals*>(Dialog.get());
  table::TVyxParams none;
  totals->RestoreParams(&none);
  // The text is taken before the order is sent. Taken later, it could already include the trade,
  // and the wait for a change would never end in success.
  const QString before = totals->lbTotalSum->text();

  // A buy above the seeded offers trades at once.
  table::TVyxParams order;
  order.Add(S("SECBOARD"), S("SMST"));
  order.Add(S("SECCODE"), S("SIMA"));
  order.Add(S("BUYSELL"), S("B"));
  order.Add(S("MKTLIMIT"), S("L"));
  order.Add(S("PRICE"), 130.0);
  order.Add(S("QUANTITY"), 5);
  order.Add(S("ACCOUNT"), S("SIMTA0000001"));
  elementstest::Completion completion;
  fManager->Execute(S("ORDER"), &order, rtl::MakeDelegate(&completion, &elementstest::Completion::Done), 0,
                    connection::TZarelJobFlags{}, nullptr);
  // The wait covers only the arrival of an answer. Whether the order was accepted is a separate
  // check, so a refusal reports its text instead of a timeout.
  ASSERT_TRUE(WaitUntil([&] { return completion.Calls > 0; }));
  ASSERT_TRUE(completion.Success) << completion.Text.toStdString();
  ASSERT_TRUE(WaitUntil([&] { return totals->lbTotalSum->text() != before; })) << before.toStdString();
  // The expected total is added up again from the board rows, passing over boards with no value,
  // and formatted with the same TotalText() as the expectation. The check that it is above zero
  // keeps two matching zero totals from passing.
  double sum = 0;
  table::TVyxTable* boards = fStore->Tables()->FindTable(S("BOARDS"));
  for (int i = 0; i < boards->Records()->Count(); ++i) {
    const rtl::Variant value = boards->Records()->GetRecord(i)->GetDataN(S("VALTODAY"));
    if (!value.IsNull()) sum += value.ToDouble();
  }
  EXPECT_GT(sum, 0);
  EXPECT_EQ(totals->lbTotalSum->text(), elements::TotalText(sum));
}

}  // namespace trading_times_live_test
