// Mass execution on the simulated market: withdrawing a selection of resting
// orders, a run stopped while the market holds its calls, the failure report
// and its cap, the single set's own reply, the queue of a large batch, and
// the limit question of the withdraw-all group.
#include "transactions/mass_execution.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <memory>

#include "connection/library/jobs.h"
#include "connection/session/job_queue.h"
#include "connection/session/simulated_session.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace mass_execution_test {

using namespace transactions;
using zyntest::WaitUntil;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Text must not be longer than Size: the subtraction is unsigned and would wrap round to a huge
// length.
std::string Pad(const std::string& Text, size_t Size) { return Text + std::string(Size - Text.size(), ' '); }
// Fills on the left, so 8000 in 9 places becomes 000008000. Digits must not be longer than Size,
// as in Pad.
std::string Zeros(const std::string& Digits, size_t Size) { return std::string(Size - Digits.size(), '0') + Digits; }

// A resting limit buy of SIMTRADER01 on SMST SIMA, below every offer of the book.
std::string RestingBuy(int PriceCents) {
  // The fields have fixed widths and no separators, so one left empty still takes its width in
  // spaces. Together they make 129 characters: 49 up to the account, 12 for the account and 68
  // blank ones behind it.
  return "SMST" + Pad("SIMA", 12) + "B" + "L" + " " + " " + Zeros(std::to_string(PriceCents), 9) + Zeros("1", 10) +
         std::string(10, ' ') + Pad("SIMTA0000001", 12) + std::string(12 + 20 + 1 + 1 + 6 + 12 + 16, ' ');
}

// The progress window is up during each run. The script has to pass over it, or it would use up an
// answer meant for a question or a result.
bool IsProgressWindow(QDialog* Dialog) { return qobject_cast<TdlgMultipleExecute*>(Dialog) != nullptr; }

// QString::count also counts overlapping matches, so a row of four dots would count as two of
// three.
int Lines(const QString& Text, const QString& Line) { return int(Text.count(Line)); }

// Withdrawals of order numbers nobody has: every one fails with the market's reply.
std::unique_ptr<TdlgMultipleExecute> Withdrawals(connection::TIvraManager* Manager, int Count, bool Named) {
  // The numbers start at 900001. With Named each set carries a name that opens its line in the
  // failure report, as in "Order 900001: "; without it the report numbers the lines itself.
  auto dialog = std::make_unique<TdlgMultipleExecute>(nullptr, Manager);
  for (int i = 1; i <= Count; ++i) {
    auto set = std::make_unique<table::TVyxParams>();
    set->Put(S("ORDERNO"), rtl::Variant(int64_t(900000 + i)));
    if (Named) set->Put(TdlgMultipleExecute::kTransIdParam, rtl::Variant(QStringLiteral("Order %1").arg(900000 + i)));
    dialog->TransList().push_back(std::move(set));
  }
  return dialog;
}

// A local table of order numbers 1 to Count, for the questions asked before anything is sent.
struct NumberRows {
  // Made counts up with each instance, so two stores of one process never share a name.
  explicit NumberRows(int Count) : Store(new table::TVyxStore(QStringLiteral("MassExecutionRows%1").arg(++Made))) {
    Table = Store->Tables()->Add(S("ROWS"));
    Table->Columns()->Add(S("ORDERNO"), table::dtInteger);
    for (int i = 1; i <= Count; ++i) Table->Insert({rtl::Variant(i)});
  }
  // The view belongs to Views, so the pointer returned is good for as long as this object lives.
  // Rows come in the order of ORDERNO.
  table::TVyxView* View(const QString& Filter = QString()) {
    Views.emplace_back(Table->Select(S("ORDERNO"), Filter));
    return Views.back().get();
  }
  static inline int Made = 0;
  table::VyxPtr<table::TVyxStore> Store;
  table::TVyxTable* Table = nullptr;
  // Declared after Store, so the views are released before the store they look into.
  std::vector<table::VyxPtr<table::TVyxView>> Views;
};

// Each test has its own simulated market, logged on with three boards chosen. Script answers the
// modal windows in the order the answers were added and records each in Shown, which is how the
// tests see what the user was asked and told.
class MassExecution : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    for (const char* name : {"MARKETS", "BOARDS"}) ASSERT_TRUE(Load(name)) << name;
    fManager->SelectBoards({S("SMST"), S("SMBD"), S("SMNG")});
    connection::TZynClient* hb = fManager->Principal();
    // The choice of boards does not take effect within the call, so the test waits until the
    // client reports all three.
    ASSERT_TRUE(WaitUntil([&] { return hb->SelectedBoards() == S("SMST,SMBD,SMNG"); }));
    Script.Ignore = IsProgressWindow;
  }
  void TearDown() override {
    // Several tests set a fault with times=every, which goes on applying until it is lifted here.
    fSim->ClearFaults();
    Stop();
  }

  // The script's timer needs the application, which the first test makes.
  struct Application {
    // Members are constructed in the order of their declaration, so fApplication has to stay above
    // Script.
    Application() { EnsureFormsApplication(); }
  } fApplication;
  TransactionsHostDouble Host;
  txtest::ModalScript Script;
};

TEST_F(MassExecution, WithdrawsEveryRestingOrderSelectedInAnOrdersView) {
  std::string reply;
  // Prices from 8000 to 8019 give twenty separate orders.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(fSim->ExecAs("SIMTRADER01", "ORDER", RestingBuy(8000 + i), &reply), 0) << reply;
  ASSERT_TRUE(Load("ORDERS"));
  table::TVyxTable* orders = fManager->FindVyxTable(S("ORDERS"));
  // The market's standing own orders (numbers from 9000001) are no resting ones.
  table::VyxPtr<table::TVyxView> view(orders->Select(S("ORDERNO"), S("ORDERNO < 9000000")));
  ASSERT_EQ(view->Records()->Count(), 20);
  controls::TVyxGrid grid;
  controls::TDrunGridOptions options = grid.Options();
  // Without multiple selection SelectAll could not mark all twenty rows.
  options.Include(controls::dgoMultiSelect);
  grid.SetOptions(options);
  grid.SetView(view.get());
  grid.SelectAll();
  ASSERT_EQ(grid.Selection()->Count(), 20);
  // Kept apart from the view, as the numbers are needed after the run: each order is withdrawn
  // once more at the end, and a result other than 0 shows that it was no longer there to withdraw.
  QStringList numbers;
  for (int i = 0; i < view->Records()->Count(); ++i)
    numbers << view->Records()->GetItem(i)->GetDataN(S("ORDERNO")).ToString();

  table::TVyxParams action;
  // The percent sign refers to a column of the row, so one action yields a set of its own for each
  // selected order.
  action.Put(S("ORDERNO"), rtl::Variant(S("%ORDERNO")));
  Script.Add(forms::mrYes);    // the confirmation
  Script.Add(forms::mrClose);  // the result
  TdlgMultipleExecute::MassExecute(
      nullptr, S("WD_ORDER_BY_NUMBER"), &action, S("withdraw %d %[order;orders]"), TConfirmFlags{cfAlways},
      view.get(), grid.Selection(), {}, nullptr,
      [](table::TVyxParams* P) { return QStringLiteral("Order %1").arg(P->Get(S("ORDERNO")).ToString()); });
  grid.SetView(nullptr);

  ASSERT_EQ(Script.Shown.size(), 2u);
  EXPECT_EQ(Script.Unexpected, 0);
  EXPECT_EQ(Script.Shown[1].Text, S("\"Withdraw order\": Succeded"));
  EXPECT_EQ(Script.Shown[1].Kind, int(forms::mtInformation));
  // The market has none of them active any more.
  for (const QString& number : numbers)
    EXPECT_NE(fSim->ExecAs("SIMTRADER01", "WD_ORDER_BY_NUMBER", Zeros(number.toStdString(), 12) + std::string(16, ' ')),
              0)
        << number.toStdString();
}

TEST_F(MassExecution, StopWhileTheMarketHoldsItsCallsInterruptsTheRun) {
  // Each withdrawal stays with the market until the pump below releases it, so the run is sure to
  // be under way when it is stopped.
  fSim->Scenario("fault entry=* trans=WD_ORDER_BY_NUMBER times=every hold");
  std::unique_ptr<TdlgMultipleExecute> dialog = Withdrawals(fManager.get(), 20, true);
  TdlgMultipleExecute* run = dialog.get();
  std::optional<Qt::CursorShape> cursorMidRun;
  bool stopped = false;
  QTimer pump;
  // Execute returns only when the run is over, so the pump acts from inside it: it releases the
  // held calls one tick after another and presses Stop after at least three completions.
  QObject::connect(&pump, &QTimer::timeout, [&] {
    if (!stopped && run->ExecCount() >= 3) {
      stopped = true;
      // The cursor has to be read here, during the run, as it is restored before Execute returns.
      if (const QCursor* c = QGuiApplication::overrideCursor()) cursorMidRun = c->shape();
      run->ProgressTimerTimer();  // the labels a completion within 200 ms left for the timer
      run->adjustSize();
      SaveScreenshot(run, S("mass_execution_progress.png"));
      run->StopClick();
    }
    // This goes on after the stop too: the call still out has to come back before the window can
    // close.
    if (fSim->HeldCalls() > 0) fSim->Release("*");
  });
  pump.start(5);
  Script.Add(forms::mrClose);
  // The pointer itself is compared later, so a cursor left on the stack would be noticed even if
  // its shape were the same.
  const QCursor* before = QGuiApplication::overrideCursor();
  EXPECT_FALSE(run->Execute(S("WD_ORDER_BY_NUMBER"), false));
  pump.stop();

  EXPECT_TRUE(stopped);
  // A range and not a fixed number, since more calls may complete between two ticks of the pump.
  EXPECT_GE(run->ExecCount(), 3);
  EXPECT_LT(run->ExecCount(), 20);
  ASSERT_EQ(Script.Shown.size(), 1u);
  EXPECT_EQ(Script.Shown[0].Text, S("\"Withdraw order\": Interrupted"));
  EXPECT_EQ(Script.Shown[0].Kind, int(forms::mtError));
  // The busy cursor during the run, the one before it afterwards.
  EXPECT_EQ(cursorMidRun, std::optional<Qt::CursorShape>(Qt::BusyCursor));
  EXPECT_EQ(QGuiApplication::overrideCursor(), before);
  // Every failure is named by its set.
  EXPECT_EQ(Lines(run->Details(), S("Order 900001: ")), 1) << run->Details().toStdString();
}

TEST_F(MassExecution, StopBeforeTheFirstStepClosesTheWindowAtOnce) {
  std::unique_ptr<TdlgMultipleExecute> dialog = Withdrawals(fManager.get(), 5, false);
  TdlgMultipleExecute* run = dialog.get();
  // Queued before the window's first step: nothing is out, so no completion would close it.
  QMetaObject::invokeMethod(run, [run] { run->StopClick(); }, Qt::QueuedConnection);
  Script.Add(forms::mrClose);
  // The queued click is delivered once Execute runs its event loop. Nothing was sent, so the run
  // ends by the click itself and reports an interruption with no set executed.
  EXPECT_FALSE(run->Execute(S("WD_ORDER_BY_NUMBER"), false));
  EXPECT_EQ(run->ExecCount(), 0);
  ASSERT_EQ(Script.Shown.size(), 1u);
  EXPECT_EQ(Script.Shown[0].Text, S("\"Withdraw order\": Interrupted"));
}

TEST_F(MassExecution, CompletionsAfterTheWindowIsGoneAreDropped) {
  // A batch stopped at its first held call: jobs still in flight come back
  // after the window is freed.
  fSim->Scenario("fault entry=* trans=WD_ORDER_BY_NUMBER times=every hold");
  // A large number of sets puts the dialog into batch mode, where several jobs are under way at
  // once. That leaves jobs behind when the first completion after the stop closes the window.
  std::unique_ptr<TdlgMultipleExecute> dialog = Withdrawals(fManager.get(), 10001, false);
  TdlgMultipleExecute* run = dialog.get();
  bool releaseAll = false, stopped = false;
  QTimer pump;
  QObject::connect(&pump, &QTimer::timeout, [&] {
    // Works in two phases. The first held call triggers the stop and is released, which lets the
    // window close. Calls held after that stay held until releaseAll is set, so they are certain
    // to complete after the window is gone.
    if (fSim->HeldCalls() == 0) return;
    if (!stopped) {
      stopped = true;
      run->StopClick();
      fSim->Release("*");
    } else if (releaseAll) {
      fSim->Release("*");
    }
  });
  pump.start(5);
  Script.Add(forms::mrClose);
  EXPECT_FALSE(run->Execute(S("WD_ORDER_BY_NUMBER"), false));
  // Just the call released together with the stop.
  EXPECT_EQ(run->ExecCount(), 1);
  // The window has to be freed before the remaining calls are let go; this order is the point of
  // the test.
  dialog.reset();
  releaseAll = true;
  EXPECT_TRUE(WaitUntil([&] { return fSim->HeldCalls() == 0 && fManager->PendingJobCount() == 0; }));
  // The condition is never met on purpose: the wait keeps events running for 100 ms, so that a
  // late completion would still be delivered and noticed. Its result is of no interest.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(Script.Shown.size(), 1u);
  EXPECT_EQ(Script.Unexpected, 0);
}

TEST_F(MassExecution, TheReportListsAThousandFailuresThenOneEllipsis) {
  fSim->Scenario("fault entry=* trans=WD_ORDER_BY_NUMBER times=every result=-8 text=\"(110) Refused by the test\"");
  // One set more than the report lists, so the cap is passed by the smallest step.
  std::unique_ptr<TdlgMultipleExecute> dialog =
      Withdrawals(fManager.get(), TdlgMultipleExecute::kMaxReportedFailures + 1, false);
  Script.Add(forms::mrClose);
  EXPECT_FALSE(dialog->Execute(S("WD_ORDER_BY_NUMBER"), false));

  // The count goes on beyond the cap; the limit applies to the text alone.
  EXPECT_EQ(dialog->BadCount(), 1001);
  const QString details = dialog->Details();
  EXPECT_EQ(Lines(details, S(": (110) Refused by the test\r\n")), 1000);
  // Sets without a name are numbered by the completions so far.
  EXPECT_TRUE(details.startsWith(S("#1: (110) Refused by the test\r\n"))) << details.left(80).toStdString();
  EXPECT_TRUE(details.contains(S("\r\n#1000: (110)")));
  EXPECT_FALSE(details.contains(S("#1001")));
  EXPECT_TRUE(details.endsWith(S("\r\n..."))) << details.right(80).toStdString();
  // The dots are added once, at the first failure beyond the cap, and end the report.
  EXPECT_EQ(Lines(details, S("...")), 1);
  ASSERT_EQ(Script.Shown.size(), 1u);
  EXPECT_EQ(Script.Shown[0].Text, S("\"Withdraw order\": Failed"));
}

TEST_F(MassExecution, ASingleSetShowsItsOwnReply) {
  struct Case {
    const char* Name;
    bool Existing;
    bool ShowSuccess;
    bool Shown;
    // Kind is compared only where a window is expected, so 0 is a mere filler.
    int Kind;
  };
  const Case cases[] = {
      {"a failure shows the market's reply", false, false, true, forms::mtError},
      {"a success is silent unless asked", true, false, false, 0},
      {"a success shows its reply when asked", true, true, true, forms::mtInformation},
  };
  // Two resting orders, one for each success.
  std::string reply;
  // Two different prices, so that the orders can be told apart in the book.
  for (const int price : {7000, 7001})
    ASSERT_EQ(fSim->ExecAs("SIMTRADER01", "ORDER", RestingBuy(price), &reply), 0) << reply;
  ASSERT_TRUE(Load("ORDERS"));
  table::TVyxTable* orders = fManager->FindVyxTable(S("ORDERS"));
  QStringList resting;
  // The market's standing own orders (numbers from 9000001) are no resting ones.
  for (int i = 0; i < orders->Records()->Count(); ++i)
    if (orders->Records()->GetRecord(i)->GetDataN(S("ORDERNO")).ToInt64() < 9000000)
      resting << orders->Records()->GetRecord(i)->GetDataN(S("ORDERNO")).ToString();
  ASSERT_EQ(resting.size(), 2);
  for (const Case& c : cases) {
    // Each success uses up one resting order, as an order can be withdrawn once. 999999 belongs to
    // no order.
    const QString number = c.Existing ? resting.takeFirst() : S("999999");
    // Script is shared by all cases, so its record is emptied to let each case count its own
    // windows.
    Script.Shown.clear();
    if (c.Shown) Script.Add(forms::mrClose);
    TdlgMultipleExecute dialog(nullptr, fManager.get());
    auto set = std::make_unique<table::TVyxParams>();
    set->Put(S("ORDERNO"), rtl::Variant(number));
    dialog.TransList().push_back(std::move(set));
    // Execute returns whether the withdrawal succeeded, which here is the same as whether the
    // order existed.
    EXPECT_EQ(dialog.Execute(S("WD_ORDER_BY_NUMBER"), c.ShowSuccess), c.Existing)
        << c.Name << " " << number.toStdString() << " " << dialog.LastReply().toStdString();
    ASSERT_EQ(Script.Shown.size(), c.Shown ? 1u : 0u) << c.Name;
    if (!c.Shown) continue;
    // The reply as the market gave it, not the summary.
    EXPECT_EQ(Script.Shown[0].Text, dialog.LastReply()) << c.Name;
    EXPECT_FALSE(dialog.LastReply().isEmpty()) << c.Name;
    EXPECT_EQ(Script.Shown[0].Kind, c.Kind) << c.Name;
  }
}

TEST_F(MassExecution, ABatchNeverHasMoreThanThreeJobsWaiting) {
  // Twice the threshold and one more: large enough for batch mode, and long enough for the queue
  // to be refilled many times.
  const int count = TdlgMultipleExecute::kBatchModeThreshold * 2 + 1;
  std::unique_ptr<TdlgMultipleExecute> dialog = Withdrawals(fManager.get(), count, false);
  int highest = 0, samples = 0;
  // Called at each completion, the moment at which the dialog sends more.
  dialog->OnCompletion = [&] {
    ++samples;
    // The jobs waiting for the worker, those of its own queue included.
    auto& queue = dynamic_cast<connection::TZynJobQueue&>(fManager->Principal()->JobQueue());
    // Jobs may wait with the manager or in the client's own queue, so the larger of the two is
    // kept.
    highest = std::max({highest, fManager->PendingJobCount(), queue.PendingCount()});
  };
  Script.Add(forms::mrClose);
  // The result is ignored, as none of the orders exists and each withdrawal fails.
  dialog->Execute(S("WD_ORDER_BY_NUMBER"), false);
  EXPECT_TRUE(dialog->BatchMode());
  EXPECT_EQ(dialog->ExecCount(), count);
  // One sample for each set: the limit below was watched through the whole run.
  EXPECT_EQ(samples, count);
  EXPECT_LE(highest, TdlgMultipleExecute::kBatchPendingJobs);
}

TEST_F(MassExecution, OnlyAMemberOfTheWithdrawAllGroupIsAskedAboveAThousandSets) {
  NumberRows rows(1001);
  table::TVyxView* all = rows.View();
  // Exactly at the limit, next to a view with one row more, so the cases show that the question
  // starts at 1001.
  table::TVyxView* thousand = rows.View(S("ORDERNO <= 1000"));
  ASSERT_EQ(thousand->Records()->Count(), 1000);
  table::TVyxParams action;
  action.Put(S("ORDERNO"), rtl::Variant(S("%ORDERNO")));

  struct Case {
    const char* Name;
    bool Member;
    table::TVyxView* View;
    bool Question;  // the limit question comes first, else the confirmation
  };
  const Case cases[] = {
      {"a member, 1001 sets", true, all, true},
      {"a member, exactly 1000", true, thousand, false},
      {"anybody else, 1001 sets", false, all, false},
  };
  for (const Case& c : cases) {
    // For a member the group has to exist and to contain the role. In the other case there is no
    // group at all.
    zyntest::LoadRoles(c.Member ? R"(<RolePerms><Roles><Role Id="Trader"/></Roles>
        <Groups><Group Id="WdAllHbOrders"><Role Id="Trader"/></Group></Groups><Actions/></RolePerms>)"
                                : R"(<RolePerms><Roles><Role Id="Trader"/></Roles><Groups/><Actions/></RolePerms>)");
    foundation::AccessManager().SetupUserRole(1, 1, S("Trader"));
    // Confirms that the roles just loaded have taken effect; otherwise a case could pass for the
    // wrong reason.
    ASSERT_EQ(foundation::AccessManager().HasGroup(S("WdAllHbOrders")) &&
                  foundation::AccessManager().MemberOf(S("WdAllHbOrders")),
              c.Member)
        << c.Name;
    // No: nothing is sent, whichever question comes first.
    Script.Shown.clear();
    Script.Add(forms::mrNo);
    // No selection is passed, so the whole view is taken.
    TdlgMultipleExecute::MassExecute(nullptr, S("WD_ORDER_BY_NUMBER"), &action, S("withdraw %d %[order;orders]"),
                                     TConfirmFlags{cfAlways}, c.View, nullptr, {}, nullptr, {});
    ASSERT_EQ(Script.Shown.size(), 1u) << c.Name;
    if (c.Question) {
      EXPECT_EQ(Script.Shown[0].Kind, int(forms::mtWarning)) << c.Name;
      EXPECT_EQ(Script.Shown[0].Text, S("Not more than 1000 records can be processed at once")) << c.Name;
      EXPECT_EQ(Script.Shown[0].Buttons, (QList<int>{forms::mrYes, forms::mrNo})) << c.Name;
    } else {
      // The ordinary confirmation is a dialog class of its own, so it is recognised by the class
      // name and not by its text.
      EXPECT_TRUE(Script.Shown[0].ClassName.contains(S("Confirmation"))) << c.Name << " "
                                                                          << Script.Shown[0].ClassName.toStdString();
    }
  }
}

TEST_F(MassExecution, AMemberWhoAgreesRunsTheFirstThousand) {
  zyntest::LoadRoles(R"(<RolePerms><Roles><Role Id="Trader"/></Roles>
      <Groups><Group Id="WdAllHbOrders"><Role Id="Trader"/></Group></Groups><Actions/></RolePerms>)");
  foundation::AccessManager().SetupUserRole(1, 1, S("Trader"));
  NumberRows rows(1001);
  table::TVyxParams action;
  action.Put(S("ORDERNO"), rtl::Variant(S("%ORDERNO")));
  Script.Shown.clear();
    // Yes to the limit question, Yes to the confirmation, then Close for the result.
    Script.Add(forms::mrYes); Script.Add(forms::mrYes); Script.Add(forms::mrClose);
  TdlgMultipleExecute::MassExecute(nullptr, S("WD_ORDER_BY_NUMBER"), &action, S("withdraw %d %[order;orders]"),
                                   TConfirmFlags{cfAlways}, rows.View(), nullptr, {}, nullptr, {});
  // Three windows show that agreeing to the limit does not replace the confirmation.
  ASSERT_EQ(Script.Shown.size(), 3u);
  // None of the numbers exists: the summary counts the first thousand only.
  EXPECT_EQ(Script.Shown[2].Text, S("\"Withdraw order\": Failed"));
  EXPECT_EQ(Script.Unexpected, 0);
}

TEST_F(MassExecution, EmptyQueueIsReportedAndNothingSent) {
  NumberRows rows(3);
  Script.Shown.clear();
    Script.Add(forms::mrClose);
  // The filter rejects each of the three rows, so the queue stays empty. The one window expected
  // is the notice; no confirmation comes before it, although cfAlways is set.
  TdlgMultipleExecute::MassExecute(nullptr, S("WD_ORDER_BY_NUMBER"), nullptr, S("withdraw"), TConfirmFlags{cfAlways},
                                   rows.View(), nullptr, [](table::TVyxRecord*) { return false; }, nullptr, {});
  ASSERT_EQ(Script.Shown.size(), 1u);
  EXPECT_EQ(Script.Shown[0].Text, S("No records found to process"));
  EXPECT_EQ(Script.Shown[0].Kind, int(forms::mtInformation));
}

}  // namespace

}  // namespace mass_execution_test
