/*
 * Checks the running of an order packet at three levels: which refusal codes end a run, how often
 * progress may be redrawn, and whole runs of the execution dialog against the simulated market.
 * The live tests go through the same chain: Fill puts rows into the session's packet table and
 * builds a page over it, Dialog builds the execution dialog over that page, and StartStopClick
 * starts the run. Fill therefore has to come before Dialog. Orders are answered asynchronously, so
 * a test waits for the run to finish or settle before it reads the counters, the button text and
 * the rows' SYS_ENTRYSTATUS.
 */
#include "transactions/packet_execution.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QCheckBox>

#include "connection/session/simulated_session.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/packet_page.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace {

using table::TVyxMarketTypes;

// A market set that includes derivatives or commodity goes by the first list, even when equities
// are in it too. Code 403 thus ends a run on the mixed set but not on equities alone, and 455 does
// the reverse.
TEST(PacketExecutionFatalCodes, EachMarketHasItsOwnListOfRefusalsThatStopARun) {
  const TVyxMarketTypes derivatives{table::mktFO};
  const TVyxMarketTypes commodity{table::mktCommodity};
  const TVyxMarketTypes equities{table::mktEquities};
  const TVyxMarketTypes mixed{table::mktEquities, table::mktFO};
  struct Case {
    int32_t Code;
    bool Derivatives;
    bool Others;
  };
  // The last four codes are in neither list. 127 and 658 lie right beside listed codes, so a check
  // by range instead of by exact code would fail here.
  const Case cases[] = {{128, true, true},  {148, true, true},   {186, true, true},   {280, true, true},
                        {316, true, true},  {317, true, true},   {403, true, false},  {453, true, false},
                        {454, true, false}, {474, true, false},  {455, false, true},  {479, false, true},
                        {526, false, true}, {527, false, true},  {657, false, true},  {659, false, true},
                        {0, false, false},  {127, false, false}, {658, false, false}, {999, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(transactions::IsFatalErrorCode(c.Code, derivatives), c.Derivatives) << c.Code;
    EXPECT_EQ(transactions::IsFatalErrorCode(c.Code, commodity), c.Derivatives) << c.Code;
    EXPECT_EQ(transactions::IsFatalErrorCode(c.Code, mixed), c.Derivatives) << c.Code;
    EXPECT_EQ(transactions::IsFatalErrorCode(c.Code, equities), c.Others) << c.Code;
  }
  // A missing result counts as not fatal.
  EXPECT_FALSE(transactions::IsFatalResult(nullptr, equities));
}

TEST(PacketExecutionProgress, RefreshesAtMostEveryTwoHundredMillisecondsAndKeepsTheSkippedOnePending) {
  using namespace std::chrono_literals;
  transactions::TProgressThrottle throttle;
  // Times are handed in, so the test does not sleep. The offset keeps the first time well away
  // from the clock's zero point.
  const auto start = transactions::TProgressThrottle::TClock::time_point{} + 1000h;
  EXPECT_TRUE(throttle.Pass(start));
  EXPECT_FALSE(throttle.Pending());
  // The refused call at 199 ms must not restart the interval, or the one at 200 ms would be
  // refused as well. The limit itself passes, and passing clears the pending mark.
  EXPECT_FALSE(throttle.Pass(start + 199ms));
  EXPECT_TRUE(throttle.Pending());
  EXPECT_TRUE(throttle.Pass(start + 200ms));
  EXPECT_FALSE(throttle.Pending());
  // The interval counts from the last refresh let through: 201 ms is just 1 ms after the one at
  // 200 ms.
  EXPECT_FALSE(throttle.Pass(start + 201ms));
  // Sixty days are 5,184,000,000 ms, more than 32 bits hold, so a narrowed difference could go
  // wrong here.
  EXPECT_TRUE(throttle.Pass(start + 24h * 60));
}

}  // namespace

namespace packet_execution_live {

using transactions::TdlgExecutePacket;
using zyntest::WaitUntil;

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Does nothing unless VYX_SCREENSHOTS is set, so an ordinary run writes no pictures. When it is
// set, a picture that cannot be saved fails the test.
void Screenshot(QWidget& Window, const char* Name) {
  if (!std::getenv("VYX_SCREENSHOTS")) return;
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(Window.grab().save(folder + u'/' + QLatin1String(Name)));
}

class PacketOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  // The order matters: the reference tables are loaded after logon, and the board is selected
  // after them. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    for (const char* name : {"MARKETS", "BOARDS", "SECURITIES"}) ASSERT_TRUE(Load(name)) << name;
    fManager->SelectBoards({S("SMST")});
    connection::TZynClient* hb = fManager->Principal();
    // The selection is not in force at once; without this wait a test could send orders before
    // SMST is selected.
    ASSERT_TRUE(WaitUntil([&] { return hb->SelectedBoards() == S("SMST"); }));
    Packet = fManager->FindVyxTable(S("SYS_PKT_ORDER"));
    ASSERT_NE(Packet, nullptr);
    Packet->Records()->Clear();
  }
  // The page goes while the table it shows still exists. The faults are cleared before Stop, so
  // that a held or refused call set up by a test does not hinder the session's end.
  void TearDown() override {
    Page.reset();
    fSim->ClearFaults();
    Stop();
  }

  // Count resting buys of SIMA below every offer; Statuses gives the first rows' entry status.
  void Fill(int Count, std::initializer_list<const char*> Statuses = {}) {
    std::vector<const char*> statuses(Statuses);
    // Prices rise by 0.01 from 80.00, which tells the rows apart.
    for (int i = 0; i < Count; ++i) {
      table::VyxPtr<table::TVyxRecord> row(Packet->NewRow(true));
      row->SetDataN(S("SECBOARD"), S("SMST"));
      row->SetDataN(S("SECCODE"), S("SIMA"));
      row->SetDataN(S("BUYSELL"), S("B"));
      row->SetDataN(S("MKTLIMIT"), S("L"));
      row->SetDataN(S("PRICE"), 80.0 + i * 0.01);
      row->SetDataN(S("QUANTITY"), 1);
      row->SetDataN(S("ACCOUNT"), S("SIMTA0000001"));
      // A row beyond the list, or with an empty text in it, is given no status: twenty rows with
      // six statuses leave fourteen unmarked.
      if (size_t(i) < statuses.size() && *statuses[size_t(i)])
        row->SetDataN(S("SYS_ENTRYSTATUS"), S(statuses[size_t(i)]));
      Packet->Records()->Add(std::move(row));
    }
    // Each Fill replaces the page. The dialog gets it as a plain pointer, so a dialog over the
    // former page must be gone before Fill is called again.
    Page = std::make_unique<transactions::TfrmBaseOrderPacket>(nullptr, nullptr, S("ORDER"),
                                                               transactions::TIvraImporterClass());
    Page->SetupGrid(Packet);
    Page->SetupColumns({});
  }

  // The tests fill this by position, so reordering the fields would silently change what they run.
  struct Options {
    bool ExecuteAgain, DeleteExecuted, AskConfirmation, ShowSuccess, BatchMode;
  };
  // Sets each of these boxes explicitly, so that no run depends on remembered settings. Page must
  // already exist.
  std::unique_ptr<TdlgExecutePacket> Dialog(const Options& O) {
    auto dialog = std::make_unique<TdlgExecutePacket>(nullptr, fManager.get(), Page.get(), true);
    dialog->ExecuteAgain->setChecked(O.ExecuteAgain);
    dialog->DeleteExecuted->setChecked(O.DeleteExecuted);
    dialog->AskConfirmation->setChecked(O.AskConfirmation);
    dialog->ShowSuccess->setChecked(O.ShowSuccess);
    dialog->ValidateParams->setChecked(false);
    dialog->BatchMode->setChecked(O.BatchMode);
    return dialog;
  }
  // True when the run has stopped and no call is outstanding. A run stopped halfway is settled but
  // not finished, which is why the stopping tests wait for this and not for IsFinished.
  static bool Settled(TdlgExecutePacket& Dialog) { return !Dialog.Running() && Dialog.Executing() == 0; }
  // Counts the rows with the given entry status; null is tested first, so an unmarked row matches
  // nothing.
  int Status(const char* Value) const {
    int n = 0;
    for (int i = 0; i < Packet->Records()->Count(); ++i)
      n += !Packet->Records()->GetRecord(i)->GetIsNullN(S("SYS_ENTRYSTATUS")) &&
           Packet->Records()->GetRecord(i)->GetDataN(S("SYS_ENTRYSTATUS")).ToString() == S(Value);
    return n;
  }
  // The market's standing own orders (numbers from 9000001) do not count.
  int Resting() {
    // ORDERS is loaded anew, so the count comes from the market and not from the dialog's own
    // counters.
    EXPECT_TRUE(Load("ORDERS"));
    table::TVyxTable* orders = fManager->FindVyxTable(S("ORDERS"));
    int count = 0;
    for (int i = 0; i < orders->Records()->Count(); ++i)
      count += orders->Records()->GetRecord(i)->GetDataN(S("ORDERNO")).ToInt64() < 9000000;
    return count;
  }

  // Members are built in the order they are declared, so the application exists before Host and
  // Script. SetUp would be too late for that.
  struct App {
    App() { EnsureFormsApplication(); }
  } fApplication;
  TransactionsHostDouble Host;
  txtest::ModalScript Script;
  table::TVyxTable* Packet = nullptr;
  std::unique_ptr<transactions::TfrmBaseOrderPacket> Page;
};

// Of twenty rows five are marked Y, one C and fourteen not at all. Skipping entered rows sends 14
// and deletes them, leaving 5 + 1 = 6; entering again sends 5 + 14 = 19 and keeps all 20. The C
// row is not sent in either case.
TEST_F(PacketOnSimulator, TwentyRowsEnterSilentlyAndTheOptionsDecideWhatIsSkippedAndWhatLeaves) {
  struct Case {
    const char* Name;
    Options O;
    int Entered;
    int RowsLeft;
  };
  // Five rows entered before, one kept for a provision calculation.
  const Case cases[] = {
      {"skip entered, delete", {false, true, false, false, false}, 14, 6},
      {"enter again, keep", {true, false, false, false, false}, 19, 20},
  };
  for (const Case& c : cases) {
    Packet->Records()->Clear();
    Fill(20, {"Y", "Y", "Y", "Y", "Y", "C"});
    auto dialog = Dialog(c.O);
    EXPECT_EQ(dialog->TotalCount(), 20);
    dialog->StartStopClick();
    ASSERT_TRUE(WaitUntil([&] { return dialog->IsFinished(); })) << c.Name;
    EXPECT_EQ(dialog->SuccessCount(), c.Entered) << c.Name;
    EXPECT_EQ(dialog->ErrorCount(), 0) << c.Name;
    EXPECT_EQ(dialog->Status->text(), S("Packet entered.")) << c.Name;
    EXPECT_EQ(Packet->Records()->Count(), c.RowsLeft) << c.Name;
    EXPECT_EQ(Status("C"), 1) << c.Name;
    // Rows entered before count as done: the totals reach the end.
    EXPECT_EQ(dialog->TotalsNum->text(), S("19 of 20")) << c.Name;
    if (c.O.DeleteExecuted) Screenshot(*dialog, "packet_execution_finished.png");
  }
  EXPECT_EQ(Script.Shown.size(), 0u);
  // Both cases run in one session, so their orders add up on the market to 33.
  EXPECT_EQ(Resting(), 14 + 19);
}

TEST_F(PacketOnSimulator, NoSkipsARowStopStopsAndContinueStartsWithTheStoppedRow) {
  Fill(3);
  auto dialog = Dialog({true, false, true, false, false});
  Script.Add(forms::mrCancel);  // the confirmation's Cancel is its No
  Script.Add(forms::mrAbort);   // its Stop
  dialog->StartStopClick();
  ASSERT_TRUE(WaitUntil([&] { return Settled(*dialog) && Script.Shown.size() == 2; }))
      << Script.Shown.size() << " " << dialog->Executing() << " " << dialog->ExecutedCount() << " " << dialog->SuccessCount();
  EXPECT_EQ(dialog->StartStop->text(), S("Continue"));
  // The row answered No counts as executed, the row answered Stop does not, so Continue begins at
  // the second row.
  EXPECT_EQ(dialog->ExecutedCount(), 1);
  EXPECT_EQ(dialog->SuccessCount(), 0);
  // Two answers for the second and third rows. Had the stopped row been passed over, only one
  // order would have been entered.
  Script.Add(forms::mrYes);
  Script.Add(forms::mrYes);
  dialog->StartStopClick();
  ASSERT_TRUE(WaitUntil([&] { return dialog->IsFinished(); }));
  EXPECT_EQ(dialog->SuccessCount(), 2);
  EXPECT_EQ(Status("Y"), 2);
  EXPECT_EQ(Script.Unexpected, 0);
}

TEST_F(PacketOnSimulator, AFatalRefusalStopsAHighSpeedRunAndIsShown) {
  Fill(20);
  // Code 128 is fatal on each market, and the fault refuses each order, so the first answer has to
  // stop the run.
  fSim->Scenario("fault entry=* trans=ORDER times=every result=-8 text=\"(128) Refused by the test\"");
  auto dialog = Dialog({true, true, false, false, true});
  Script.Add(forms::mrOk);
  dialog->StartStopClick();
  ASSERT_TRUE(WaitUntil([&] { return Settled(*dialog) && !Script.Shown.empty(); }));
  // At most three waited in the queue when the first refusal stopped the run.
  EXPECT_LE(dialog->ErrorCount(), 4);
  // How many calls are already queued at the first refusal depends on timing, hence a range: one
  // refused plus up to three waiting.
  EXPECT_GE(dialog->ErrorCount(), 1);
  EXPECT_EQ(dialog->SuccessCount(), 0);
  EXPECT_FALSE(dialog->IsFinished());
  EXPECT_EQ(dialog->StartStop->text(), S("Continue"));
  // Refused rows are marked N and stay in the packet although deletion of executed rows is on.
  EXPECT_EQ(Status("N"), dialog->ErrorCount());
  EXPECT_EQ(Packet->Records()->Count(), 20);
}

TEST_F(PacketOnSimulator, ClosingIsRefusedWhileACallIsHeld) {
  Fill(2);
  // A held call gets no answer, so Executing stays at 1 and the checks below do not race with a
  // reply.
  fSim->Scenario("fault entry=* trans=ORDER times=every hold");
  auto dialog = Dialog({true, true, false, false, false});
  dialog->StartStopClick();
  ASSERT_TRUE(WaitUntil([&] { return dialog->Executing() == 1; }));
  EXPECT_FALSE(dialog->FormCloseQuery());
  EXPECT_FALSE(dialog->Close->isEnabled());
  Screenshot(*dialog, "packet_execution_running.png");
}

TEST_F(PacketOnSimulator, DontShowExecutionResultsSilencesTheRestOfTheRun) {
  Fill(4);
  auto dialog = Dialog({true, false, false, true, false});
  // Ticks the box in the first result shown, before the scripted OK closes it. Only one answer is
  // scripted, so a second result would count as unexpected.
  Script.Inspect = [](QDialog* Shown) {
    if (auto* box = Shown->findChild<QCheckBox*>(S("NoAsk"))) box->setChecked(true);
  };
  Script.Add(forms::mrOk);
  dialog->StartStopClick();
  ASSERT_TRUE(WaitUntil([&] { return dialog->IsFinished(); }));
  EXPECT_EQ(dialog->SuccessCount(), 4);
  ASSERT_EQ(Script.Shown.size(), 1u);
  EXPECT_EQ(Script.Unexpected, 0);
}

TEST_F(PacketOnSimulator, ALostConnectionStopsTheRun) {
  Fill(3);
  // The first order's call loses the connection.
  fSim->Scenario("fault entry=* trans=ORDER times=1 lost");
  auto dialog = Dialog({true, false, false, false, false});
  // The call's failure may still come while the session winds down.
  Script.Add(forms::mrOk);
  dialog->StartStopClick();
  ASSERT_TRUE(WaitUntil([&] { return Settled(*dialog); }));
  EXPECT_FALSE(dialog->IsFinished());
  // The failed call counts as executed; the two rows after it were not sent.
  EXPECT_EQ(dialog->ExecutedCount(), 1);
  EXPECT_EQ(dialog->SuccessCount(), 0);
  EXPECT_EQ(dialog->StartStop->text(), S("Continue"));
  EXPECT_NE(fManager->State(), marketdata::mcsConnected);
  EXPECT_LE(Script.Shown.size(), 1u);
  // With no call outstanding the dialog may close, even though the run is unfinished.
  EXPECT_TRUE(dialog->FormCloseQuery());
}

}  // namespace packet_execution_live
