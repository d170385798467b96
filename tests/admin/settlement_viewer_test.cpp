// The report viewer on the simulated market: the trades of each kind of
// report by its own or counterparty number, the buttons by the report and
// the module's actions, the signs of balances and amounts, the columns of
// the bank-account and older layouts, the height fitted to the grid, and a
// store without unsettled trades.
#include "admin/view_report.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>

#include "admin/settlement_kit.h"
#include "connection/session/facade.h"
#include "connection/session/simulated_session.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/control_helpers.h"
#include "forms/forms_test_helpers.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transactions_test_host.h"

namespace settlement_viewer_test {

using namespace admin;

namespace {

// Literals go through Latin-1, so a test string here must keep to that character set.
QString S(const char* Text) { return QString::fromLatin1(Text); }

// The base session supplies fSim, fManager, fStore and fReports. A test first calls LogonTo, which
// returns once trades are in the store, then may enter reports, and then builds a viewer with
// View. Listed and ColumnShown read whatever viewer View made last, so they need that call before
// them.
class ReportViewer : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  // The store is handed to Host after Start, because it comes from the session. The three actions
  // are children of Module, which owns them; the viewer looks for them to decide which buttons it
  // can offer.
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    Host.fStore = fStore.get();
    for (const char* name : {"ReportEdit", "ReportWd", "ReportAccept"}) (new QAction(&Module))->setObjectName(S(name));
  }
  // The viewer was given plain pointers to the store and the manager, so it is destroyed before
  // the session stops.
  void TearDown() override {
    Viewer.reset();
    Stop();
  }

  // The broker's report manager on the interface given, with the trades kept refreshed.
  void LogonTo(const char* Interface) {
    // The logon parameters are "Name=Value" strings. The loop replaces the value of the Interface
    // entry and leaves the others as the simulator gave them.
    QStringList params = fSim->ConnectParams("SIMREPORT01");
    for (QString& param : params)
      if (param.startsWith(S("Interface="))) param = S("Interface=") + S(Interface);
    connection::TZynClient* hb = fManager->Principal();
    fManager->Connect(foundation::dllLocal, S("Sim"), params, fStore.get(), false);
    // Connecting goes on after Connect returns, so both flags are awaited. The ASSERT macros
    // return from the function they stand in, which is why this helper is void.
    ASSERT_TRUE(zyntest::WaitUntil([&] { return hb->Connected() && hb->ConnectEstablished(); }))
        << Interface << fReports.join(u'\n').toStdString();
    // The tests look trades up by number straight after the logon, so the helper waits until the
    // table has rows.
    fManager->LoadTableAndRefresh(S("USTRADES"), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([this] { return Rows("USTRADES") > 0; })) << Interface;
  }
  // A report the broker enters now; its number.
  QString Enter(const char* Trans, const char* TradeNo, const char* Side) {
    // One trade goes as plain values with NUMTRADES "1". The screenshot test shows the form for
    // several, where the values are item lists.
    table::TVyxParams p;
    p.Put(S("NUMTRADES"), S("1"));
    p.Put(S("TRADENO"), S(TradeNo));
    p.Put(S("BUYSELL"), S(Side));
    bool failed = true;
    const QString reply = settlementtest::Execute(fManager.get(), S(Trans), &p, &failed);
    if (failed) return QString();
    // The report number is the run of digits that ends the reply: "accepted 1234" would give
    // "1234". An empty result stands for a refusal, no answer, or a reply without a number at its
    // end, so callers test isEmpty before using it.
    const QRegularExpressionMatch number = QRegularExpression(S("(\\d+)$")).match(reply.trimmed());
    return number.hasMatch() ? number.captured(1) : QString();
  }
  // Each call replaces the viewer of the call before, so a pointer returned earlier is invalid
  // afterwards. FromSent picks the key the number goes under: the own report number or the
  // counterparty's.
  TdlgViewReport* View(bool FromSent, bool Active, char Type, const QString& Number) {
    table::TVyxParams params;
    params.Put(S(FromSent ? "REPORTNO" : "CPREPORTNO"), Number);
    params.Put(S("TRDACCID"), S("SIMTA0000001"));
    params.Put(S("CPTRDACCID"), S("SIMTA0000002"));
    Viewer = std::make_unique<TdlgViewReport>(&Module, FromSent, Active, QChar(Type), fStore.get(), fManager.get(),
                                              &params);
    // The copy is taken after the constructor has run, so that a test can see which parameters the
    // viewer removed.
    LastParams.Assign(&params);
    return Viewer.get();
  }
  // The trades the viewer lists, "TRADENO/BUYSELL" in its order.
  QStringList Listed() {
    QStringList rows;
    // This is the dialog's own View, the rows behind its grid, not the fixture helper of the same
    // name.
    table::TVyxView* view = Viewer->View();
    for (int i = 0; i < view->Records()->Count(); ++i) {
      table::TVyxRecord* row = view->Records()->GetItem(i);
      rows << rtl::VarToStr(row->GetDataN(S("TRADENO"))) + u'/' + rtl::VarToStr(row->GetDataN(S("BUYSELL")));
    }
    return rows;
  }
  // False means either that the grid has no such column or that it has one which is hidden; the
  // layout tests accept both.
  bool ColumnShown(const char* Mapping) {
    controls::TVyxGridColumn* column = Viewer->gridTrades->Columns()->Find(S(Mapping));
    return column && column->Visible();
  }

  TransactionsHostDouble Host;
  QObject Module;
  table::TVyxParams LastParams;
  // Declared last, so it is destroyed before Module, whose address it was given.
  std::unique_ptr<TdlgViewReport> Viewer;
};

TEST_F(ReportViewer, ListsTheTradesOfEachKindOfReportByItsNumber) {
  LogonTo("IFC_Trade56");
  const QString openRepo = Enter("OPENREPO_SETTLE", "8100006", "B");
  const QString ordinary = Enter("REPORT", "8100001", "B");
  ASSERT_FALSE(openRepo.isEmpty());
  ASSERT_FALSE(ordinary.isEmpty());
  // The answer to the transaction and the update of the trade's row are separate events. The
  // viewer lists from the store, so the row must carry the new number before a viewer is built.
  // The key for Find is the trade number as a 64-bit integer and the side.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    table::TVyxRecord* row = fStore->Tables()->GetTable(S("USTRADES"))->Records()->Find({int64_t(8100001), S("B")});
    return row && rtl::VarToStr(row->GetDataN(S("REPORTNO"))) == ordinary;
  }));
  struct Case {
    bool fromSent;
    char type;
    QString number;
    const char* trades;
  };
  const Case cases[] = {
      {false, 'S', S("600001"), "8100002/S"},  // received: by CPREPORTNO
      {false, 'E', S("600003"), "8100005/B"},  // received early settlement: EARLYSETTLECPREPORTNO
      {true, 'O', openRepo, "8100006/B"},      // own open REPO: OPENREPOREPORTNO
      {true, 'S', ordinary, "8100001/B"},      // own: REPORTNO
      {true, 'E', ordinary, ""},               // the number is no early-settlement report's
  };
  for (const Case& c : cases) {
    TdlgViewReport* viewer = View(c.fromSent, true, c.type, c.number);
    // A viewer without trades gives an empty list, which joins to "", so the last case needs no
    // branch of its own.
    EXPECT_EQ(Listed().join(u','), S(c.trades)) << c.type << " " << c.number.toStdString();
    EXPECT_EQ(viewer->windowTitle(), S("Trades of report #") + c.number);
    // The view tells the refresh that the trades are in use.
    EXPECT_NE(viewer->View()->Info(), 0);
  }
}

TEST_F(ReportViewer, OffersEditWithdrawAndAcceptByTheReportAndTheModulesActions) {
  LogonTo("IFC_Trade56");
  struct Case {
    bool fromSent, active;
    char type;
    bool edit, withdraw, accept;
  };
  // Edit and Withdraw belong to an active report that was sent, except that type C can be
  // withdrawn but not edited. Accept belongs to an active one that was received. An inactive
  // report leaves Close alone.
  const Case cases[] = {
      {true, true, 'S', true, true, false},    {true, true, 'C', false, true, false},
      {true, false, 'S', false, false, false}, {false, true, 'S', false, false, true},
      {false, false, 'S', false, false, false},
  };
  for (const Case& c : cases) {
    TdlgViewReport* viewer = View(c.fromSent, c.active, c.type, S("600001"));
    // The label names the failing case: the first one reads "11S".
    const std::string what = std::to_string(c.fromSent) + std::to_string(c.active) + c.type;
    EXPECT_EQ(viewer->Edit->isEnabled(), c.edit) << what;
    EXPECT_EQ(viewer->Withdraw->isEnabled(), c.withdraw) << what;
    EXPECT_EQ(viewer->Accept->isEnabled(), c.accept) << what;
    EXPECT_TRUE(viewer->Close->isEnabled()) << what;
  }
  // A pointer to member lets one loop check four buttons, with a new viewer built for each. The
  // results tell the caller of the dialog which button closed it.
  struct Result {
    QPushButton* TdlgViewReport::*button;
    int result;
  };
  for (const Result& r : {Result{&TdlgViewReport::Edit, forms::mrRetry}, Result{&TdlgViewReport::Withdraw, forms::mrNo},
                          Result{&TdlgViewReport::Accept, forms::mrYes}, Result{&TdlgViewReport::Close, forms::mrCancel}})
    EXPECT_EQ(forms::TfmBase::ModalResultOf(View(true, true, 'S', S("1"))->*r.button), r.result);
  // A module without the actions offers none of them.
  qDeleteAll(Module.findChildren<QAction*>());
  // The viewer is built after the actions are deleted. The report itself is active and sent, which
  // enabled both buttons above, so the missing actions are what disables them.
  TdlgViewReport* bare = View(true, true, 'S', S("600001"));
  EXPECT_FALSE(bare->Edit->isEnabled());
  EXPECT_FALSE(bare->Withdraw->isEnabled());
}

TEST_F(ReportViewer, BalancesAndAmountsTakeTheSignOfTheirSide) {
  LogonTo("IFC_Trade56");
  TdlgViewReport* viewer = View(false, true, 'S', S("600001"));
  table::TVyxTable* trades = fStore->Tables()->GetTable(S("USTRADES"));
  table::TVyxRecord* buy = trades->Records()->Find({int64_t(8100001), S("B")});
  table::TVyxRecord* sell = trades->Records()->Find({int64_t(8100002), S("S")});
  ASSERT_TRUE(buy && sell);
  struct Case {
    table::TVyxRecord* row;
    const char* instrument;
    const char* column;
    const char* text;
    const char* shown;
  };
  // A purchase with a blank instrument type adds to the balance and costs money: 50 stays 50 and
  // 5000.00 becomes -5000.00. A sale turns both signs, and so does type C, so a sale of type C is
  // back at a negative amount. Zero and empty texts get no minus, and other columns pass
  // unchanged.
  const Case cases[] = {
      {buy, "C", "PRECISEBALANCE", "50", "-50"}, {buy, "C", "AMOUNT", "5000.00", "5000.00"},
      {buy, " ", "PRECISEBALANCE", "50", "50"},  {buy, " ", "AMOUNT", "5000.00", "-5000.00"},
      {sell, " ", "PRECISEBALANCE", "30", "-30"}, {sell, " ", "AMOUNT", "3000.00", "3000.00"},
      {sell, "C", "AMOUNT", "3000.00", "-3000.00"}, {buy, " ", "AMOUNT", "0.00", "0.00"},
      {buy, " ", "AMOUNT", "", ""},               {buy, " ", "TRADENO", "8100001", "8100001"},
  };
  for (const Case& c : cases) {
    // The handler is given the row, so the instrument type is posted to it first. Each case sets
    // its own type and does not depend on the one before.
    c.row->Edit();
    c.row->SetDataN(S("INSTRTYPE"), S(c.instrument));
    c.row->Post();
    QString text = S(c.text);
    // The handler changes the text in place through the reference, so the same variable is input
    // and result.
    viewer->gridTradesGetText(viewer->gridTrades, viewer->gridTrades->Columns()->Find(S(c.column)), c.row, text);
    EXPECT_EQ(text, S(c.shown)) << c.column << " '" << c.instrument << "' " << c.text;
  }
}

TEST_F(ReportViewer, BankAccountLayoutHidesTradingAccountsAndOlderLayoutsTheirMissingColumns) {
  struct Case {
    const char* iface;
    bool bankAccount, preciseBalance;
  };
  const Case cases[] = {{"IFC_Trade56", true, true}, {"IFC_Trade56NB", false, true}, {"IFC_Trade56NP", true, false}};
  for (const Case& c : cases) {
    // The first pass finds no connection and skips this. Later ones drop the viewer first, then
    // wait for the disconnected state before logging on with the next interface.
    if (fManager->Principal()->Connected()) {
      Viewer.reset();
      fManager->Disconnect();
      ASSERT_TRUE(zyntest::WaitUntil(
          [this] { return fManager->Principal()->State() == marketdata::mcsDisconnected; }));
    }
    LogonTo(c.iface);
    TdlgViewReport* viewer = View(false, true, 'S', S("600001"));
    EXPECT_EQ(viewer->EnhancedMode(), c.bankAccount) << c.iface;
    EXPECT_EQ(ColumnShown("BANKACCID"), c.bankAccount) << c.iface;
    // In the bank-account layout the viewer takes both trading accounts out of the parameters,
    // although View always puts them in.
    EXPECT_EQ(LastParams.Find(S("TRDACCID")) == nullptr, c.bankAccount) << c.iface;
    EXPECT_EQ(LastParams.Find(S("CPTRDACCID")) == nullptr, c.bankAccount) << c.iface;
    // The two balance columns exclude each other: an interface shows either the precise one or the
    // older one.
    EXPECT_EQ(ColumnShown("PRECISEBALANCE"), c.preciseBalance) << c.iface;
    EXPECT_EQ(ColumnShown("BALANCE"), !c.preciseBalance) << c.iface;
    EXPECT_EQ(Listed().join(u','), S("8100002/S")) << c.iface;
  }
}

TEST_F(ReportViewer, ShowingFitsTheHeightToTheGrid) {
  LogonTo("IFC_Trade56");
  TdlgViewReport* viewer = View(false, true, 'S', S("600001"));
  // The starting height of 80 is deliberately too small, so passing requires that showing the
  // viewer makes it grow.
  viewer->resize(634, 80);
  viewer->show();
  const int rows = viewer->View()->Records()->Count();
  EXPECT_GT(viewer->height(), 80);
  EXPECT_GE(forms::ClientHeight(viewer->gridTrades), viewer->gridTrades->GetDesiredHeight(rows));
  viewer->hide();
}

TEST_F(ReportViewer, AStoreWithoutUnsettledTradesCannotShowAReport) {
  // Nothing is loaded into this store, so it has no USTRADES table for the viewer to build its
  // view on, and the constructor has to throw.
  table::VyxPtr<table::TVyxStore> empty(new table::TVyxStore(S("NOTRADES")));
  table::TVyxParams params;
  EXPECT_ANY_THROW(TdlgViewReport(&Module, true, true, QChar(u'S'), empty.get(), nullptr, &params));
}

TEST_F(ReportViewer, Screenshot) {
  if (!std::getenv("VYX_SCREENSHOTS")) GTEST_SKIP() << "VYX_SCREENSHOTS is not set";
  LogonTo("IFC_Trade56");
  // A report on two trades of the bank, as its sender sees it.
  table::TVyxParams p;
  p.Put(S("NUMTRADES"), S("2"));
  // The parameter holds the first trade as its own value and both trades as items. NUMTRADES and
  // the sides have to match that list in length and order.
  table::TVyxParam* trades = p.Put(S("TRADENO"), S("8100001"));
  trades->Items()->Add()->SetValue(S("8100001"));
  trades->Items()->Add()->SetValue(S("8100010"));
  table::TVyxParam* sides = p.Put(S("BUYSELL"), S("B"));
  sides->Items()->Add()->SetValue(S("B"));
  sides->Items()->Add()->SetValue(S("B"));
  bool failed = true;
  const QString reply = settlementtest::Execute(fManager.get(), S("REPORT"), &p, &failed);
  ASSERT_FALSE(failed) << reply.toStdString();
  const QString number = QRegularExpression(S("(\\d+)$")).match(reply.trimmed()).captured(1);
  TdlgViewReport* viewer = View(true, true, 'S', number);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return viewer->View()->Records()->Count() == 2; })) << Listed().join(u',').toStdString();
  viewer->show();
  // Pending layout and paint events are handled before the picture is grabbed.
  QApplication::processEvents();
  // The picture of the viewer is taken from the program's window (the
  // edition's reports program test); this one shows a two-trade report.
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  // Saving a picture does not create folders, so the path is made first.
  QDir().mkpath(folder);
  EXPECT_TRUE(viewer->grab().save(folder + S("/report_viewer_two_trades.png")));
  viewer->hide();
}

}  // namespace

}  // namespace settlement_viewer_test
