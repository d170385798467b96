// The report entry dialog in the running program over the simulated trading
// system, as a new user would use it: the broker's report manager opens the
// unsettled trades, runs Report on a trade of the bank, shows all
// counterparties, ticks trades of the bank and of the dealer and sends; the
// multi-counterparty question answered yes, one report per counterparty
// reaches the trading system and both show in the sent reports.
#include <dlfcn.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLayout>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "admin/report_entry.h"
#include "admin/report_entry_previews.h"
#include "controls/tablegrid/table_grid.h"
#include "foundation/settings/user_documents.h"
#include "reports_doubles.h"
#include "reports_program_kit.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"
#include "table/grid_bookmarks.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"
#include "transactions/mass_execution.h"
#include "windows/base_browse.h"

namespace admin {
namespace reportstest {
namespace {

constexpr const char* kEntryRoles =
    R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/><Role Id="FirmManager"/></Roles>
  <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group>
  <Group Id="Traders"><Role Id="Trader"/><Role Id="FirmManager"/></Group></Groups><Actions/></RolePerms>)";

class ReportEntryInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    fResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    EnsureFormsApplication();
    // Made before the main window, as the program makes it, so that its bus registers the module.
    fModule = std::make_unique<TestReports>();
    fModule->CompleteCreation();
    for (controls::TVyxBrowseAction* window : {fModule->UsTrades(), fModule->MarginCalls()}) window->SetStore(S("HB"));
    // The edition's catalogue names the trades window.
    fModule->UsTrades()->setText(S("Unsettled Trades"));
    fModule->Positions()->setText(S("Positions by Money"));
    fModule->SecAccountPos()->setText(S("Positions by Security"));
    if (auto* sent = qobject_cast<controls::TVyxBrowseAction*>(fModule->ContextAction("SentReports")))
      sent->SetStore(S("HB"));
    fKit.Start();
    zyntest::LoadRoles(kEntryRoles);
  }
  void TearDown() override {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<TdlgTransReport*>(widget)) delete dialog;
    fKit.Finish();
    fModule.reset();
    foundation::MainBplInstance = fResources;
    // The next tests meet the market as it was loaded, without this test's reports.
    void* library = dlopen((zyntest::TestFolder() + "libzynsrl.so").toStdString().c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return;
    if (auto load = reinterpret_cast<int32_t (*)(const char*)>(dlsym(library, "SimControlLoadMarket")))
      load(ZYNSRL_MARKET_FILE);
    dlclose(library);
  }

  // Runs the module's action on the active window, as its menu item would.
  bool RunAction(const char* Name) {
    controls::TVyxContextAction* action = fModule->ContextAction(Name);
    action->SetActionComponent(fKit.Window.get());
    const rtl::ScopeGuard reset([action] { action->SetActionComponent(nullptr); });
    return action->Execute();
  }

  static TdlgTransReport* OpenDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<TdlgTransReport*>(widget); dialog && dialog->isVisible()) return dialog;
    return nullptr;
  }

  // The trade's row of the dialog's view; nullptr when it is not offered.
  static table::TVyxRecord* Offered(TdlgTransReport* Dialog, int64_t TradeNo, const char* Side) {
    table::TVyxViewRecords* records = Dialog->TradesView()->Records();
    for (int i = 0; i < records->Count(); ++i) {
      table::TVyxRecord* row = records->GetItem(i);
      if (table::AsInt64(row, S("TRADENO")) == TradeNo && table::AsString(row, S("BUYSELL")) == QLatin1String(Side))
        return row;
    }
    return nullptr;
  }

  // The first row of the table whose columns hold the texts; nullptr without one.
  static table::TVyxRecord* RowOf(table::TVyxTable* Table,
                                  std::initializer_list<std::pair<const char*, const char*>> Values) {
    table::TVyxTableRecordList* rows = Table->Records();
    for (int i = 0; i < rows->Count(); ++i)
      if (std::all_of(Values.begin(), Values.end(), [row = rows->GetRecord(i)](const auto& Value) {
            return table::AsString(row, S(Value.first)).trimmed() == QLatin1String(Value.second);
          }))
        return rows->GetRecord(i);
    return nullptr;
  }
  // The previews' rows of the broker's SUR position at SIMBANK001 and of its
  // holding of the security on SIMTA0000001.
  static table::TVyxRecord* MoneyPosition(TReportPreviews& Previews) {
    return RowOf(Previews.Positions()->Table(), {{"BANKACCID", "SIMBANK001"}, {"CURRCODE", "SUR"}});
  }
  static table::TVyxRecord* Holding(TReportPreviews& Previews, const char* SecCode) {
    return RowOf(Previews.Holdings()->Table(), {{"SECCODE", SecCode}, {"ACCOUNT", "SIMTA0000001"}});
  }

  // The argument texts of the transactions the trading system was sent.
  static QStringList Sent(const QString& Log) {
    QStringList sent;
    for (const QString& line : Log.split(u'\n')) {
      const QStringList fields = line.split(u'\t');
      if (fields.size() > 3 && fields[1] == QLatin1String("ZynExecTransEx")) sent << fields[3];
    }
    return sent;
  }

  const foundation::IResourceModule* fResources = nullptr;
  std::unique_ptr<TestReports> fModule;
  mwtest::MainWindowKit fKit;
};

TEST_F(ReportEntryInTheProgram, TradesOfTwoCounterpartiesTickedAndSentMakeOneReportEach) {
  ASSERT_TRUE(fKit.Logon("SIMREPORT01")) << fKit.Reports.join(u'\n').toStdString();
  ASSERT_NE(reportskit::OpenOn(*fKit.Window, fModule->UsTrades(),
                               [](table::TVyxRecord* Row) { return table::AsInt64(Row, S("TRADENO")) == 8130001; }),
            nullptr);
  ASSERT_TRUE(RunAction("Report"));
  TdlgTransReport* dialog = nullptr;
  ASSERT_TRUE(zyntest::WaitUntil([&] { return (dialog = OpenDialog()) != nullptr; }));
  // Opened on the bank's trade: the bank's trades, that one focused.
  EXPECT_TRUE(Offered(dialog, 8130001, "B"));
  EXPECT_FALSE(Offered(dialog, 8130003, "B"));
  EXPECT_EQ(dialog->gridUsTrades->FocusedRow(), Offered(dialog, 8130001, "B"));
  dialog->AllCpFirms->click();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Offered(dialog, 8130003, "B") != nullptr; }));
  // The previews follow every tick: the broker's money position at
  // SIMBANK001 (group "T", 900 planned) and its holdings on SIMTA0000001.
  auto* panel = dynamic_cast<TReportPreviewPanel*>(dialog->Previews());
  ASSERT_NE(panel, nullptr) << "the trades name their settlement bank and code";
  TReportPreviews& previews = panel->Previews();
  // Shown, the form splits its lower panel between the two previews by its own width.
  ASSERT_GT(previews.pnAddons()->width(), 400);
  EXPECT_EQ(previews.pnPositions()->width(), 5 * previews.pnAddons()->width() / 11);
  // The previews load both tables when the dialog opens; the user ticks once they show.
  table::TVyxTableList* tables = dialog->Store()->Tables();
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    return RowOf(tables->GetTable(S("POSITIONS")), {{"BANKACCID", "SIMBANK001"}}) &&
           RowOf(tables->GetTable(S("ACCOUNT_BALANCE")), {{"ACCOUNT", "SIMTA0000001"}});
  }));
  struct Step {
    int64_t trade;
    const char* side;
    double netto, expected;  // BANKACCNETTO and EXPECTEDPOS of the money position
    bool positionBreach, holdingBreach;
  };
  const Step steps[] = {{8130001, "B", -4000, -3100, true, false},
                        {8130002, "S", 3000, 900, false, false},
                        {8130003, "B", -3000, -2100, true, false},
                        {8130006, "S", -1500, -600, true, true}};
  int ticked = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.trade);
    dialog->gridUsTrades->CheckList()->Append(Offered(dialog, step.trade, step.side));
    dialog->gridUsTradesChecksChanged();
    EXPECT_EQ(dialog->lblSelectedValue->text(), QString::number(++ticked));
    table::TVyxRecord* position = MoneyPosition(previews);
    ASSERT_NE(position, nullptr);
    EXPECT_DOUBLE_EQ(position->GetDataN(S("BANKACCNETTO")).ToDouble(), step.netto);
    EXPECT_DOUBLE_EQ(position->GetDataN(S("EXPECTEDPOS")).ToDouble(), step.expected);
    EXPECT_TRUE(position->GetIsNullN(S("EXPECTEDSETTLE"))) << "only group Y has a settled position";
    EXPECT_EQ(previews.PositionsBreach()->isVisibleTo(dialog), step.positionBreach);
    EXPECT_EQ(previews.HoldingsBreach()->isVisibleTo(dialog), step.holdingBreach);
  }
  EXPECT_EQ(previews.PositionsBreach()->text(), S("(not enough assets for 1 position)"));
  // The sale of SIMB, of which the account holds nothing, shows the holding
  // the report would open, 30 short.
  table::TVyxRecord* opened = Holding(previews, "SIMB");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetDataN(S("EXPECTEDPOS")).ToInt64(), -30);
  // 40 + 60 bought, 70 sold, of 50 planned.
  ASSERT_NE(Holding(previews, "SIMA"), nullptr);
  EXPECT_EQ(Holding(previews, "SIMA")->GetDataN(S("BANKACCNETTO")).ToInt64(), 30);
  EXPECT_EQ(Holding(previews, "SIMA")->GetDataN(S("EXPECTEDPOS")).ToInt64(), 50);
  EXPECT_EQ(dialog->Ok()->text(), S("Enter Special Report"));
  // The idle step that enables OK; the test's waits do not reach it.
  dialog->UpdateActions();
  ASSERT_TRUE(dialog->Ok()->isEnabled());
  if (std::getenv("VYX_SCREENSHOTS")) {
    // As wide as the form would open on a desktop screen; the offscreen one is narrow.
    dialog->setFixedWidth(1180);
    dialog->layout()->activate();
    panel->AdjustPanelWidths();
    QApplication::processEvents();
    const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog->grab().save(folder + S("/report_entry_extended.png")));
  }

  const qsizetype logStart = fKit.Sim().CallLog().size();
  const auto log = [this, logStart] { return fKit.Sim().CallLog().mid(logStart); };
  {
    txtest::ModalScript script{forms::mrYes, forms::mrClose};
    script.Ignore = [](QDialog* Dialog) { return qobject_cast<transactions::TdlgMultipleExecute*>(Dialog) != nullptr; };
    dialog->Ok()->click();
    ASSERT_TRUE(zyntest::WaitUntil([&] { return Sent(log()).size() >= 2; }));
    EXPECT_EQ(script.Unexpected, 0);
    ASSERT_GE(script.Shown.size(), 1u);
    EXPECT_TRUE(script.Shown[0].Text.startsWith(S("Trades with 2 counterparties")))
        << script.Shown[0].Text.toStdString();
  }
  const QStringList sent = Sent(log());
  ASSERT_EQ(sent.size(), 2) << sent.join(u'\n').toStdString();
  // The report's parameter string: NUMTRADES (5, null in this layout), the
  // clearing type, the 94 places of the fields a report of ticked trades
  // leaves empty (urgency flag to risk-check flags), then the trades.
  const QString head = S("REPORT ") + QString(5, u' ') + u'M' + QString(94, u' ');
  EXPECT_EQ(sent[0], head + S("000008130001B000008130002S"));
  EXPECT_EQ(sent[1], head + S("000008130003B000008130006S"));
  for (const QString& line : sent) EXPECT_FALSE(line.contains(u'$')) << line.toStdString();

  // The module's sent reports show both, one for each counterparty.
  auto* sentReports = qobject_cast<controls::TVyxBrowseAction*>(fModule->ContextAction("SentReports"));
  ASSERT_NE(sentReports, nullptr);
  QStringList counterparties;
  windows::TfrBaseBrowse* window = reportskit::OpenOn(*fKit.Window, sentReports, [](table::TVyxRecord* Row) {
    return table::AsString(Row, S("USERID")) == QLatin1String("SIMREPORT01");
  });
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    counterparties.clear();
    table::TVyxView* view = window->GetGridView();
    for (int i = 0; i < view->Records()->Count(); ++i)
      if (table::AsString(view->Records()->GetItem(i), S("USERID")) == QLatin1String("SIMREPORT01"))
        counterparties << table::AsString(view->Records()->GetItem(i), S("CPFIRMID"));
    return counterparties.size() == 2;
  }));
  counterparties.sort();
  EXPECT_EQ(counterparties, (QStringList{S("MC0002000000"), S("MC0003000000")}));
}

}  // namespace
}  // namespace reportstest
}  // namespace admin
