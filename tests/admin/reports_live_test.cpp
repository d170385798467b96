// The reports module in the running program over the simulated trading
// system, as two users would use it: the broker's firm manager enters a
// cancellation report on a margin call from the margin-calls window; the
// bank's firm manager logs on, sees the report in "Received Reports" with
// its signal, accepts it, and the trade leaves the unsettled trades with the
// next refresh. Nothing that steers the program reaches the trading system.
#include <QAction>
#include <QDialog>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "admin/view_report.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/user_profile.h"
#include "foundation/settings/user_documents.h"
#include "reports_doubles.h"
#include "reports_program_kit.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"
#include "transactions/recording_prompts.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/mass_execution.h"
#include "windows/base_browse.h"
#include "windows/signals.h"

namespace admin {
namespace reportstest {
namespace {

constexpr const char* kRoles =
    R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/><Role Id="FirmManager"/></Roles>
  <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group>
  <Group Id="Traders"><Role Id="Trader"/><Role Id="FirmManager"/></Group></Groups><Actions/></RolePerms>)";

class ReportsInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    fResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    EnsureFormsApplication();
    // Made before the main window, as the program makes it, so that its bus registers the module.
    fModule = std::make_unique<TestReports>();
    fModule->CompleteCreation();
    RegisterReportViewer();
    for (controls::TVyxBrowseAction* window : {fModule->UsTrades(), fModule->MarginCalls()}) window->SetStore(S("HB"));
    fKit.Start();
    zyntest::LoadRoles(kRoles);
  }
  void TearDown() override {
    fKit.Finish();
    fModule.reset();
    ReportViewer() = nullptr;
    foundation::MainBplInstance = fResources;
  }

  bool LogonAs(const char* User) {
    connection::TIvraManager* facade = fKit.Window->IvraManagerObject();
    if (facade->Principal()->Connected()) {
      facade->Disconnect();
      // The sanitizer build takes its time to close a session.
      if (!zyntest::WaitUntil([facade] { return facade->Principal()->State() == marketdata::mcsDisconnected; },
                              std::chrono::seconds(60)))
        return false;
    }
    return fKit.Logon(User);
  }

  // Opens the window of the browse action (as its menu item would) and
  // focuses the row wanted once the table shows it.
  windows::TfrBaseBrowse* OpenOn(controls::TVyxBrowseAction* Action,
                                 const std::function<bool(table::TVyxRecord*)>& Wanted) {
    return reportskit::OpenOn(*fKit.Window, Action, Wanted);
  }

  // Check-marks exactly the rows of the window that Wanted accepts; their count.
  static int MarkRows(windows::TfrBaseBrowse* Window, const std::function<bool(table::TVyxRecord*)>& Wanted) {
    table::TVyxView* view = Window->GetGridView();
    Window->GetSelection()->Clear();
    for (int i = 0; i < view->Records()->Count(); ++i)
      if (Wanted(view->Records()->GetItem(i))) Window->GetSelection()->Append(view->Records()->GetItem(i));
    return Window->GetSelection()->Count();
  }

  // Runs the module's action on the active window, as its menu item would.
  bool RunAction(const char* Name) {
    controls::TVyxContextAction* action = fModule->ContextAction(Name);
    action->SetActionComponent(fKit.Window.get());
    const rtl::ScopeGuard reset([action] { action->SetActionComponent(nullptr); });
    return action->Execute();
  }

  // The trades leave the unsettled trades with the refreshes that follow.
  bool GoneAfterRefresh(std::initializer_list<int64_t> Trades) {
    const std::vector<int64_t> wanted(Trades);
    for (int attempt = 0; attempt < 30; ++attempt) {
      fKit.Window->IvraManagerObject()->LoadTable(S("USTRADES"), nullptr, true, {}, marketdata::tltReload, 0);
      if (zyntest::WaitUntil([&] { return std::none_of(wanted.begin(), wanted.end(), [this](int64_t T) { return TradeShown(T); }); },
                             std::chrono::seconds(2)))
        return true;
    }
    return false;
  }

  bool TradeShown(int64_t TradeNo) {
    table::TVyxTable* trades = fKit.Window->MainStore()->Tables()->FindTable(S("USTRADES"));
    for (int i = 0; trades && i < trades->Records()->Count(); ++i)
      if (table::AsInt64(trades->Records()->GetRecord(i), S("TRADENO")) == TradeNo) return true;
    return false;
  }

  const foundation::IResourceModule* fResources = nullptr;
  std::unique_ptr<TestReports> fModule;
  // The trading system's answers the program shows (a report entered, a
  // report accepted), kept in order: installed before the kit, whose prompts
  // pass them on.
  txtest::RecordingPrompts fAnswers;
  connection::TScopedConnectionPrompts fShowAnswers{&fAnswers};
  mwtest::MainWindowKit fKit;
};

TEST_F(ReportsInTheProgram, AReportOfFirmAIsSignalledToFirmBAcceptedAndTheTradeSettles) {
  constexpr int64_t kMarginCall = 8100008;
  // The simulated library's log of this test alone.
  const qsizetype logStart = fKit.Sim().CallLog().size();
  const auto log = [this, logStart] { return fKit.Sim().CallLog().mid(logStart); };
  ASSERT_TRUE(LogonAs("SIMREPORT01")) << fKit.Reports.join(u'\n').toStdString();
  ASSERT_NE(fModule->Host(), nullptr) << "the module is on the main window's bus";

  // The broker's manager: a cancellation report on the margin call.
  ASSERT_NE(OpenOn(fModule->MarginCalls(),
                   [](table::TVyxRecord* Row) { return table::AsInt64(Row, S("TRADENO")) == kMarginCall; }),
            nullptr);
  {
    txtest::ModalScript confirm{forms::mrYes};
    ASSERT_TRUE(RunAction("CancelMarginCall"));
    EXPECT_EQ(confirm.Unexpected, 0);
    EXPECT_EQ(confirm.Shown.size(), 1u) << "the confirmation only";
  }
  ASSERT_TRUE(zyntest::WaitUntil([&] { return log().contains(S("CANCEL_TRADE")); }));
  // The answer is shown to the broker's manager before the session closes.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !fAnswers.Shown.isEmpty(); }));
  EXPECT_TRUE(fAnswers.Shown.front().startsWith(S("ok: (0) Report entered"))) << fAnswers.Shown.front().toStdString();

  // The bank's manager: the received report, signalled.
  ASSERT_TRUE(LogonAs("SIMREPORT02")) << fKit.Reports.join(u'\n').toStdString();
  auto* received = qobject_cast<controls::TVyxBrowseAction*>(fModule->ContextAction("ReceivedReports"));
  foundation::TSignalItemSettings signal(S("SignalReports"), S("Received reports"), QString());
  signal.Enabled = true;
  fKit.Window->SetupSignal(
      received, &signal, nullptr,
      [this](marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
             marketdata::TUpdateMoment Moment, uint32_t Changed) {
        fModule->OnReportsRowChanged(Sender, Row, Reason, Moment, Changed);
      },
      true, 150, foundation::spNone);
  // The report the broker entered, addressed to the bank.
  windows::TfrBaseBrowse* window = OpenOn(received, [](table::TVyxRecord* Row) {
    return table::AsString(Row, S("REPORTTYPE")) == QLatin1String("C") &&
           table::AsString(Row, S("FIRMID")) == QLatin1String("MC0001000000");
  });
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(table::AsString(window->GetCurrent(), S("CPFIRMID")), S("MC0002000000"));
  windows::TSignalItem* item = fKit.Window->SignalManagerObject()->FindItem(received);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(zyntest::WaitUntil([item] { return item->EverSignalled.Count() > 0; }));
  // The trades come with the window, after its reports under a busy machine.
  ASSERT_TRUE(zyntest::WaitUntil([this] { return TradeShown(kMarginCall); }));

  {
    txtest::ModalScript confirm{forms::mrYes};
    ASSERT_TRUE(RunAction("ReportAccept"));
    EXPECT_EQ(confirm.Unexpected, 0);
  }
  // Settled: the trade is gone from the next block of unsettled trades, as
  // the window's refresh brings it.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return log().count(S("CANCEL_TRADE")) == 2; }));
  EXPECT_TRUE(GoneAfterRefresh({kMarginCall}));

  EXPECT_FALSE(log().contains(S("OPR_CANCEL_TRADE")));
  for (const QString& line : log().split(u'\n')) {
    if (line.contains(S("CANCEL_TRADE"))) EXPECT_FALSE(line.contains(u'$')) << line.toStdString();
  }
  ASSERT_TRUE(zyntest::WaitUntil([&] { return fAnswers.Shown.size() == 2; })) << fAnswers.Shown.join(u'\n').toStdString();
  EXPECT_TRUE(fAnswers.Shown[1].contains(S("trades settled"))) << fAnswers.Shown[1].toStdString();
  EXPECT_TRUE(fKit.Reports.isEmpty()) << fKit.Reports.join(u'\n').toStdString();
}

// The seeded reports the bank sent the broker are of different types: an
// accept packet of them is refused before anything is sent.
TEST_F(ReportsInTheProgram, AMixedAcceptPacketSendsNothingToTheTradingSystem) {
  ASSERT_TRUE(LogonAs("SIMREPORT01")) << fKit.Reports.join(u'\n').toStdString();
  auto* received = qobject_cast<controls::TVyxBrowseAction*>(fModule->ContextAction("ReceivedReports"));
  windows::TfrBaseBrowse* window =
      OpenOn(received, [](table::TVyxRecord* Row) { return table::AsInt64(Row, S("REPORTNO")) == 600001; });
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(MarkRows(window,
                     [](table::TVyxRecord* Row) {
                       const int64_t number = table::AsInt64(Row, S("REPORTNO"));
                       return number == 600001 || number == 600002;
                     }),
            2);
  const int before = int(fKit.Sim().CallLog().count(S("ZynExecTransEx")));
  {
    txtest::ModalScript warning{forms::mrClose};
    ASSERT_TRUE(RunAction("ReportAcceptPkt"));
    ASSERT_EQ(warning.Shown.size(), 1u) << "the warning only";
    EXPECT_EQ(warning.Shown[0].Text, S("Select reports of the same type please"));
  }
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(fKit.Sim().CallLog().count(S("ZynExecTransEx")), before) << "no transaction at all";
}

// The bank reports two trades at once; the broker accepts that report and
// another one in a packet: the two-trade report is answered with lists of
// its trades, the one-trade report with single values, and all three trades settle.
TEST_F(ReportsInTheProgram, AReportOfTwoTradesIsAcceptedInAPacketWithListsAndSettles) {
  const qsizetype logStart = fKit.Sim().CallLog().size();
  const auto log = [this, logStart] { return fKit.Sim().CallLog().mid(logStart); };
  ASSERT_TRUE(LogonAs("SIMREPORT02")) << fKit.Reports.join(u'\n').toStdString();
  table::TVyxParams report;
  report.Put(S("NUMTRADES"), rtl::Variant(int32_t(2)));
  table::TVyxParam* trades = report.Put(S("TRADENO"), rtl::Variant());
  table::TVyxParam* sides = report.Put(S("BUYSELL"), rtl::Variant());
  for (const int64_t trade : {8100001, 8100010}) {
    trades->Items()->Add()->SetValue(rtl::Variant(trade));
    sides->Items()->Add()->SetValue(rtl::Variant(S("S")));
  }
  fKit.Window->ExecuteNoUI(S("REPORT"), &report);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return log().contains(S("\tREPORT")) && log().contains(S("ZynExecTransEx")); }));

  ASSERT_TRUE(LogonAs("SIMREPORT01")) << fKit.Reports.join(u'\n').toStdString();
  auto* received = qobject_cast<controls::TVyxBrowseAction*>(fModule->ContextAction("ReceivedReports"));
  int64_t twoTrades = 0;
  windows::TfrBaseBrowse* window = OpenOn(received, [&twoTrades](table::TVyxRecord* Row) {
    const bool theirs = table::AsString(Row, S("REPORTKIND")) == QLatin1String("N") &&
                        table::AsString(Row, S("FIRMID")) == QLatin1String("MC0002000000");
    if (theirs) twoTrades = table::AsInt64(Row, S("REPORTNO"));
    return theirs;
  });
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(MarkRows(window,
                     [twoTrades](table::TVyxRecord* Row) {
                       const int64_t number = table::AsInt64(Row, S("REPORTNO"));
                       return number == 600001 || number == twoTrades;
                     }),
            2);
  // The received reports' window brings the unsettled trades with it.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return TradeShown(8100001) && TradeShown(8100010); }));
  const int before = int(log().count(S("ZynExecTransEx")));
  {
    txtest::ModalScript script{forms::mrYes, forms::mrClose};  // the confirmation, the result
    script.Ignore = [](QDialog* Dialog) { return qobject_cast<transactions::TdlgMultipleExecute*>(Dialog) != nullptr; };
    ASSERT_TRUE(RunAction("ReportAcceptPkt"));
    ASSERT_GE(script.Shown.size(), 1u);
    EXPECT_TRUE(zyntest::WaitUntil([&] { return int(log().count(S("ZynExecTransEx"))) == before + 2; }));
  }
  QStringList accepts;
  for (const QString& line : log().split(u'\n'))
    if (line.contains(S("ZynExecTransEx")) && line.section(u'\t', 3, 3).startsWith(S("REPORT "))) accepts << line;
  ASSERT_EQ(accepts.size(), 3) << "the bank's report and the broker's two answers";
  const QString lists = accepts[1].contains(S("8100010")) ? accepts[1] : accepts[2];
  EXPECT_TRUE(lists.contains(S("8100001")) && lists.contains(S("8100010"))) << lists.toStdString();
  for (const QString& line : accepts) {
    EXPECT_FALSE(line.contains(u'$')) << line.toStdString();
    EXPECT_EQ(line.section(u'\t', 4, 4), S("0")) << line.toStdString();
  }
  EXPECT_TRUE(GoneAfterRefresh({8100001, 8100010, 8100002}));
}

// 33 active reports of the broker withdrawn in one packet: a member of the
// withdraw-all group is asked and withdraws the 32 lowest numbers, a firm
// user outside it withdraws all 33 without a question.
TEST_F(ReportsInTheProgram, WithdrawingAPacketOf33ReportsByTheWithdrawAllGroupAndByAFirmUser) {
  constexpr const char* kMemberRoles =
      R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/><Role Id="FirmManager"/></Roles>
  <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group><Group Id="WdAllHbOrders"><Role Id="FirmManager"/></Group>
  <Group Id="Traders"><Role Id="Trader"/><Role Id="FirmManager"/></Group></Groups><Actions/></RolePerms>)";
  int64_t earlier = 0;  // the reports of an earlier round are left out
  for (const bool member : {true, false}) {
    SCOPED_TRACE(member ? "member of the withdraw-all group" : "firm user");
    zyntest::LoadRoles(member ? kMemberRoles : kRoles);
    const qsizetype logStart = fKit.Sim().CallLog().size();
    const auto log = [this, logStart] { return fKit.Sim().CallLog().mid(logStart); };
    ASSERT_TRUE(LogonAs("SIMREPORT01")) << fKit.Reports.join(u'\n').toStdString();
    ASSERT_EQ(foundation::AccessManager().HasGroup(S("WdAllHbOrders")), member);
    fKit.Sim().Scenario("ustrades n=33");
    bool loaded = false;
    fKit.Window->IvraManagerObject()->LoadTable(
        S("USTRADES"), nullptr, true, [&loaded](void*, marketdata::TZarelParamedJob*) { loaded = true; },
        marketdata::tltReload, 0);
    ASSERT_TRUE(zyntest::WaitUntil([&loaded] { return loaded; }));
    // One report on each new trade of the broker.
    QList<int64_t> newTrades;
    table::TVyxTable* trades = fKit.Window->MainStore()->Tables()->FindTable(S("USTRADES"));
    for (int i = 0; i < trades->Records()->Count(); ++i) {
      table::TVyxRecord* row = trades->Records()->GetRecord(i);
      if (table::AsString(row, S("STATUS")) == QLatin1String("N") && table::AsString(row, S("BUYSELL")) == QLatin1String("B") &&
          table::AsInt64(row, S("TRADENO")) >= 8200001 && newTrades.size() < 33)
        newTrades << table::AsInt64(row, S("TRADENO"));
    }
    ASSERT_EQ(newTrades.size(), 33);
    {
      transactions::TdlgMultipleExecute enter(fKit.Window.get(), fKit.Window->IvraManagerObject());
      for (const int64_t trade : newTrades) {
        auto report = std::make_unique<table::TVyxParams>();
        report->Put(S("NUMTRADES"), rtl::Variant(int32_t(1)));
        report->Put(S("TRADENO"), rtl::Variant(trade));
        report->Put(S("BUYSELL"), rtl::Variant(S("B")));
        enter.TransList().push_back(std::move(report));
      }
      txtest::ModalScript script{forms::mrClose};
      script.Ignore = [](QDialog* Dialog) { return qobject_cast<transactions::TdlgMultipleExecute*>(Dialog) != nullptr; };
      ASSERT_TRUE(enter.Execute(S("REPORT"), false));
    }
    ASSERT_EQ(log().count(S("ZynExecTransEx")), 33);

    auto* sent = qobject_cast<controls::TVyxBrowseAction*>(fModule->ContextAction("SentReports"));
    QList<int64_t> numbers;
    const auto ours = [&earlier](table::TVyxRecord* Row) {
      return table::AsString(Row, S("STATUS")) == QLatin1String("O") &&
             table::AsString(Row, S("FIRMID")) == QLatin1String("MC0001000000") &&
             table::AsInt64(Row, S("REPORTNO")) > earlier;
    };
    windows::TfrBaseBrowse* window = OpenOn(sent, ours);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([&] { return MarkRows(window, ours) == 33; }));
    for (int i = 0; i < window->GetSelection()->Count(); ++i)
      numbers << table::AsInt64(window->GetSelection()->GetItem(i), S("REPORTNO"));
    std::sort(numbers.begin(), numbers.end());
    const int before = int(log().count(S("ZynExecTransEx")));
    {
      txtest::ModalScript script;
      if (member) script.Add(forms::mrYes);  // withdraw the first 32
      script.Add(forms::mrYes);              // the confirmation
      script.Add(forms::mrClose);            // the result
      script.Ignore = [](QDialog* Dialog) { return qobject_cast<transactions::TdlgMultipleExecute*>(Dialog) != nullptr; };
      ASSERT_TRUE(RunAction("ReportWdPkt"));
      EXPECT_EQ(script.Unexpected, 0);
      if (member) {
        ASSERT_GE(script.Shown.size(), 1u);
        EXPECT_EQ(script.Shown[0].Text, S("Not more than 32 reports can be withdrawn at once"));
      }
    }
    const int expected = member ? 32 : 33;
    EXPECT_TRUE(
        zyntest::WaitUntil([&] { return int(log().count(S("ZynExecTransEx"))) == before + expected; }, std::chrono::seconds(20)));
    QStringList withdrawn;
    for (const QString& line : log().split(u'\n'))
      if (line.contains(S("ZynExecTransEx")) && line.section(u'\t', 3, 3).startsWith(S("WD_REPORT"))) {
        EXPECT_FALSE(line.contains(u'$')) << line.toStdString();
        withdrawn << line;
      }
    ASSERT_EQ(withdrawn.size(), expected);
    // The highest number is the one a member keeps.
    const QString highest = QString::number(numbers.last());
    EXPECT_EQ(std::any_of(withdrawn.begin(), withdrawn.end(), [&](const QString& L) { return L.contains(highest); }),
              !member);
    EXPECT_TRUE(withdrawn.first().contains(QString::number(numbers.first())));
    earlier = numbers.last();
  }
}

}  // namespace
}  // namespace reportstest
}  // namespace admin
