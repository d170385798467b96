// What the edition's main window does before and around its table windows:
// the rules of the holdings windows' columns, the security description, the
// interest periods and the filter's caption as tables of cases; then, logged
// on once to the simulated trading system, own orders coloured in the Orders
// window (a picture under docs/screenshots when VYX_SCREENSHOTS is set), the
// bank-account filter taken from the current row, the book links, the
// security description opened on the security in view and the window
// preparation of the unsettled trades and the auctions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/grid/grid_canvas.h"
#include "controls/tablegrid/grid_styles.h"
#include "edition/cell_formats.h"
#include "edition/window_prepare.h"
#include "edition_window_kit.h"
#include "forms/forms_test_helpers.h"
#include "foundation/style/color_schemes.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "admin/reports_module.h"
#include "controls/actions/display_actions.h"
#include "rtl/ref.h"
#include "table_actions/context.h"
#include "windows/global_filter.h"

namespace edition {
namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

rtl::Variant Text(const char* Value) { return *Value ? rtl::Variant(S(Value)) : rtl::Variant::Null(); }

TEST(WindowPrepare, HoldingsWindowsMoveTheFirmUseFlagBeforeThePool) {
  struct Case {
    const char *fields, *order, *fieldsAfter, *orderAfter;
  };
  const Case cases[] = {
      {"FirmId,DepAccId,FirmUseFlag,SecCode,UnifiedPool,Qty", "FirmId,DepAccId,FirmUseFlag,SecCode",
       "FirmId,SecCode,FirmUseFlag,UnifiedPool,Qty", "FirmId,SecCode"},
      // Any case; only the first of each.
      {"FirmId,DEPACCID,firmuseflag,UnifiedPool,UNIFIEDPOOL", "SecCode", "FirmId,FirmUseFlag,UnifiedPool,UNIFIEDPOOL",
       "SecCode"},
      // Nothing to move.
      {"FirmId,SecCode", "", "FirmId,SecCode", ""},
      // The pair must follow another column: at the front it stays.
      {"DepAccId,FirmUseFlag,SecCode", "DepAccId,FirmUseFlag", "DepAccId,FirmUseFlag,SecCode", "DepAccId,FirmUseFlag"},
  };
  for (const Case& c : cases) {
    QStringList fields = S(c.fields).split(u',');
    QString order = S(c.order);
    RearrangeHoldingsColumns(fields, order);
    EXPECT_EQ(fields.join(u','), S(c.fieldsAfter)) << c.fields;
    EXPECT_EQ(order, S(c.orderAfter)) << c.order;
  }
}

TEST(WindowPrepare, RowRulesOfTheSecurityAndInterestEntries) {
  std::unique_ptr<table::TVyxStore> store(new table::TVyxStore(S("HB")));
  table::TVyxTable* secs = store->Tables()->Add(S("SECUNIQ"));
  for (const char* name : {"QUOTEBASIS", "SECTYPE"}) secs->Columns()->Add(S(name), table::dtAnsiString)->SetLength(1);
  struct SecCase {
    const char *basis, *type;
    bool shown;
  };
  for (const SecCase& c : {SecCase{"F", "3", true}, SecCase{"F", "G", false}, SecCase{"F", "O", false},
                           SecCase{"P", "3", false}, SecCase{"", "3", false}})
    EXPECT_EQ(AccruedInterestShown(secs->Insert({Text(c.basis), Text(c.type)})), c.shown) << c.basis << c.type;
  EXPECT_FALSE(AccruedInterestShown(nullptr));

  table::TVyxTable* trades = store->Tables()->Add(S("USTRADES"));
  trades->Columns()->Add(S("TYPE"), table::dtAnsiString)->SetLength(1);
  trades->Columns()->Add(S("PERCENTPERIOD"), table::dtInteger);
  struct TradeCase {
    const char* type;
    rtl::Variant periods;
    bool has;
  };
  for (const TradeCase& c : {TradeCase{"j", 2, true}, TradeCase{"j", 0, false},
                             TradeCase{"j", rtl::Variant::Null(), false}, TradeCase{"J", 2, false},
                             TradeCase{"T", 2, false}})
    EXPECT_EQ(HasPercentPeriods(trades->Insert({Text(c.type), c.periods})), c.has) << c.type;
  table::TVyxTable* plain = store->Tables()->Add(S("MARGINCALLS"));
  plain->Columns()->Add(S("TYPE"), table::dtAnsiString)->SetLength(1);
  EXPECT_FALSE(HasPercentPeriods(plain->Insert({Text("j")})));
}

TEST(WindowPrepare, FilterCaptionNamesTheAccountWhileOn) {
  EXPECT_EQ(BankAccFilterCaption(S("Apply &BankAcc Filter"), true, S("SIMBANK101")),
            S("Apply &BankAcc Filter SIMBANK101"));
  EXPECT_EQ(BankAccFilterCaption(S("Apply &BankAcc Filter"), false, S("SIMBANK101")), S("Apply &BankAcc Filter"));
}

// ---- In the running program ----

class WindowPrepareProgram : public EditionWindowTest {
protected:
  TfmMain* Main() { return static_cast<TfmMain*>(fKit.Window.get()); }

  // The row of the grid that shows the order, or -1.
  static int GridRowOf(controls::TVyxGrid* Grid, int64_t Number) {
    for (int i = 0; i < Grid->RowCount(); ++i)
      if (table::TVyxRecord* row = Grid->RecordAt(i); row && row->GetDataN(S("ORDERNO")).ToInt64() == Number)
        return i;
    return -1;
  }

  // The fill colour the Orders window's format handler gives the cell.
  static controls::TAlphaColor FillOf(TfmMain* Main, windows::TfrBaseBrowse* Orders, int Row) {
    auto* styler = dynamic_cast<controls::TZarelGridStyler*>(Orders->Context()->GetStyler());
    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    controls::TDrunCanvas canvas(painter);
    canvas.FillColor = 0xFFFFFFFF;
    controls::TRect rect{0, 0, 4, 4};
    Main->OrdersFormat(Orders->Grid(), styler ? styler->Styles() : nullptr, canvas, rect, controls::TPoint{1, Row}, {});
    return canvas.FillColor;
  }
};

TEST_F(WindowPrepareProgram, TraderWorksFromTheOrdersWindow) {
  TfmMain* main = Main();
  for (const char* order : {"order ORDERNO=9121001 USERID=SIMTRADER01 BANKACCID=SIMBANK101",
                            "order ORDERNO=9121002 USERID=SIMTRADER03 BANKACCID=SIMBANK102"})
    fKit.Sim().Scenario((std::string(order) +
                         " FIRMID=MC0001000000 ACCOUNT=SIMTA0001001 SECBOARD=SMST SECCODE=SIMA BUYSELL=B MKTLIMIT=L"
                         " PRICE=99.00 QUANTITY=2 BALANCE=2")
                            .c_str());
  windows::TfrBaseBrowse* orders = fKit.OpenTableWindow("Orders");
  ASSERT_NE(orders, nullptr);
  controls::TVyxGrid* grid = orders->Grid();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return GridRowOf(grid, 9121001) >= 0 && GridRowOf(grid, 9121002) >= 0; }));

  // The logged-on user's order in the window's own-order colour, the colleague's as it was.
  const TCellFormatCache& cache = main->CellFormats();
  ASSERT_GE(cache.Colours.OrdersOwn, 0);
  ASSERT_NE(cache.Orders.UserID, nullptr);
  EXPECT_EQ(FillOf(main, orders, GridRowOf(grid, 9121001)), 0xFFFFFF99u);
  EXPECT_EQ(FillOf(main, orders, GridRowOf(grid, 9121002)), 0xFFFFFFFFu);
  // The picture: the window wide enough for its columns, the cursor on an own order.
  if (QWidget* frame = orders->Frame()) frame->resize(960, 260);
  grid->OptimizeColumns();
  grid->MoveFocusTo(controls::TPoint{1, GridRowOf(grid, 9121001)}, true, controls::TSelectionModes{});
  if (grid->Selection()) grid->Selection()->Clear();
  grid->update();
  QApplication::processEvents();
  SaveScreenshot(main, S("main_window_formats.png"));
  grid->MoveFocusTo(controls::TPoint{1, GridRowOf(grid, 9121002)}, true, controls::TSelectionModes{});

  // The filter by the current row's bank account, and off again by the same row.
  windows::TBankAccGlobalFilter* filter = main->BankAccFilter();
  ASSERT_NE(filter, nullptr);
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    table::TVyxView* list = main->BankAccLookup()->ListSource();
    return list && list->Records()->Count() >= 2;
  }));
  QAction* action = main->MainAction(S("FilterByBankAcc"));
  ASSERT_NE(action, nullptr);
  const QString designed = action->text();
  main->FilterByBankAccUpdate(action);
  EXPECT_TRUE(action->isEnabled());
  EXPECT_EQ(action->text(), designed);
  main->FilterByBankAccExecute(action, nullptr);
  ASSERT_TRUE(filter->Filter()->Enabled());
  EXPECT_EQ(rtl::VarToStr(filter->Filter()->Value()), S("SIMBANK102"));
  main->FilterByBankAccUpdate(action);
  EXPECT_TRUE(action->isChecked());
  EXPECT_TRUE(action->text().startsWith(designed + u' ')) << action->text().toStdString();
  EXPECT_TRUE(action->text().contains(S("SIMBANK102"))) << action->text().toStdString();
  // Pressing the pool button releases the lower-level one.
  auto* link = main->findChild<QToolButton*>(S("BankAccLink"));
  auto* lower = main->findChild<QToolButton*>(S("BankAccLowerLevel"));
  ASSERT_TRUE(link && lower);
  lower->click();
  EXPECT_TRUE(lower->isChecked());
  link->click();
  EXPECT_TRUE(link->isChecked());
  EXPECT_FALSE(lower->isChecked());
  link->click();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return GridRowOf(orders->Grid(), 9121002) >= 0; }));
  grid = orders->Grid();
  grid->MoveFocusTo(controls::TPoint{1, GridRowOf(grid, 9121002)}, true, controls::TSelectionModes{});
  main->FilterByBankAccExecute(action, nullptr);
  EXPECT_FALSE(filter->Filter()->Enabled());
  main->FilterByBankAccUpdate(action);
  EXPECT_EQ(action->text(), designed);

  // The unsettled trades' window loads the settlement reports with it.
  if (admin::TmdlReports* reports = admin::TmdlReports::Instance()) {
    auto* reportsAction = qobject_cast<controls::TVyxBrowseAction*>(reports->ContextAction("Reports"));
    if (reportsAction && main->MainStore()->Tables()->FindTable(reportsAction->Table())) {
      main->USTradesPrepare(nullptr, nullptr);
      EXPECT_TRUE(main->PendingTables()->contains(reportsAction->Table(), Qt::CaseInsensitive));
    }
  }

  // The tool bars' menu offers the tables' bars as it offers the sheets' bar,
  // and the administrator's only when that bar is enabled.
  auto* toolbars = main->findChild<QMenu*>(S("ToolbarsMenu"));
  ASSERT_NE(toolbars, nullptr);
  auto item = [toolbars](const char* Name) {
    for (QAction* action : toolbars->actions())
      if (action->objectName() == S(Name)) return action;
    return static_cast<QAction*>(nullptr);
  };
  QAction* sheets = item("ViewSheetsToolbar");
  QAction* firmTables = item("ViewFirmTablesToolbar");
  QAction* admin = item("ViewAdminToolbar");
  auto* adminBar = main->findChild<QToolBar*>(S("AdminToolbar"));
  ASSERT_TRUE(sheets && firmTables && admin && adminBar);
  for (bool shown : {false, true}) {
    sheets->setVisible(shown);
    adminBar->setEnabled(false);
    emit toolbars->aboutToShow();
    EXPECT_EQ(firmTables->isVisible(), shown);
    EXPECT_FALSE(admin->isVisible());
    adminBar->setEnabled(true);
    emit toolbars->aboutToShow();
    EXPECT_EQ(admin->isVisible(), shown);
  }

  // A trader's auctions window keeps its status filter.
  auto* auctions = qobject_cast<controls::TVyxBrowseAction*>(main->MainAction(S("AuctStats")));
  ASSERT_NE(auctions, nullptr);
  table::TVyxParams params;
  params.Add(S("STATUS"), Text("T"));
  struct Context : rtl::RefCounted, table::IVyxContext {
    table::TVyxParams* Params;
    QString GetCaption() override { return {}; }
    table::TVyxMarketType GetMarket() override { return table::mktNone; }
    table::TVyxParams* GetParams() override { return Params; }
    QString GetCode() override { return S("AuctStats"); }
    int32_t GetHelpContext() override { return 0; }
  };
  auto* context = new Context;
  context->Params = &params;
  rtl::Ref<table::IVyxContext> held(context);
  main->AuctStatsPrepare(nullptr, held);
  EXPECT_NE(params.Find(S("STATUS")), nullptr);

  // The link opens the REPO negotiated-deal book of the security in view.
  QAction* secsAction = main->MainAction(S("Secs"));
  ASSERT_NE(secsAction, nullptr);
  secsAction->trigger();
  QApplication::processEvents();
  auto* secs = OpenWindowOf<windows::TfrBaseBrowse>(S("Secs"));
  ASSERT_NE(secs, nullptr);
  ASSERT_TRUE(FocusSecurity(*secs, S("RNGD"), S("SIMA")));
  main->RepoNegdealbookLinkExecute(nullptr, nullptr);
  QApplication::processEvents();
  auto* book = OpenWindowOf<windows::TfrBaseBrowse>(S("RepoNegdealbook"));
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(rtl::VarToStr(book->Context()->GetParams()->Get(S("SECBOARD"))), S("RNGD"));

  // The security description opens on the security of the window in view;
  // from its own window it is only brought forward.
  ASSERT_TRUE(FocusSecurity(*secs, S("SMST"), S("SIMB")));
  auto* description = qobject_cast<controls::TVyxContextAction*>(main->MainAction(S("SecUniq")));
  ASSERT_NE(description, nullptr);
  ASSERT_TRUE(description->Execute());
  QApplication::processEvents();
  auto* uniq = OpenWindowOf<windows::TfrBaseBrowse>(S("SecUniq"));
  ASSERT_NE(uniq, nullptr);
  auto currentCode = [uniq] {
    table::TVyxRecord* row = uniq->GetCurrent();
    return row ? rtl::VarToStr(row->GetDataN(S("SECCODE"))) : QString();
  };
  ASSERT_TRUE(zyntest::WaitUntil([&] { return currentCode() == S("SIMB"); })) << currentCode().toStdString();
  uniq->Grid()->MoveFocusTo(controls::TPoint{0, 0}, true, controls::TSelectionModes{});
  const QString first = currentCode();
  ASSERT_TRUE(description->Execute());
  QApplication::processEvents();
  EXPECT_EQ(currentCode(), first);
  EXPECT_TRUE(fKit.Reports.isEmpty()) << fKit.Reports.join(u'\n').toStdString();
}

}  // namespace
}  // namespace edition
