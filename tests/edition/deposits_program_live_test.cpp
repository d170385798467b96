// The deposits in the running program over the simulated trading system: the
// trader opens the deposits window from the Table menu once the auxiliary
// session is up, and from its row the withdrawal order and negotiated-deal
// dialogs, the deposit's action history and trades and the withdrawal order
// book of a term (pictures of both dialogs under docs/screenshots when
// VYX_SCREENSHOTS is set).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <gtest/gtest.h>

#include "controls/actions/display_actions.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "edition/edition_main.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/connection_profiles.h"
#include "foundation/settings/user_documents.h"
#include "main_window_test_kit.h"
#include "quotes/deposit_dialogs.h"
#include "quotes/deposit_frames.h"
#include "quotes/deposit_module.h"
#include "quotes/deposit_views.h"
#include "rtl/scope_guard.h"
#include "shell/connect_params.h"
#include "shell/plugin_manager.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "transactions/quantity_frames.h"
#include "windows/base_browse.h"
#include "edition_test_text.h"

namespace edition {
namespace deposits_program_live_test {

using ::edition::test::S;

class DepositsInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    fResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    EnsureFormsApplication();
    // As the program's start-up registers them, before the main window.
    quotes::TmdlDeposit::RegisterStartup();
    quotes::RegisterDepositDialogs();
    // The trading engine's default broadcast list, which the auxiliary engine's defaults copy.
    foundation::QuvoBroadcastManager().SetDefaultBroadcastProd(S("HB"), S("10.61.0.255"));
    foundation::QuvoBroadcastManager().SetDefaultBroadcastTest(S("HB"), S("10.61.0.255"));
    // The module is the main window's, made by the plug-in manager's hook
    // as the window is made, as the program makes it.
    shell::TfmBaseMain::SetPluginManagerClassBeforeCreation([this](QObject* Owner) {
      std::unique_ptr<QObject> manager = shell::CreatePluginManager<>(Owner);
      fModule = new quotes::TmdlDeposit(Owner);  // owned by Owner, the main window
      fModule->CompleteCreation();
      return manager;
    });
    fKit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    fKit.Start();
    shell::TfmBaseMain::SetPluginManagerClassBeforeCreation({});
  }
  void TearDown() override {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<transactions::TdlgBaseHB*>(top)) delete top;
    fKit.Finish();
    foundation::QuvoBroadcastManager().SetDefaultBroadcastProd(S("HB"), QString());
    foundation::QuvoBroadcastManager().SetDefaultBroadcastTest(S("HB"), QString());
    foundation::MainBplInstance = fResources;
  }

  // The servers of the profile's auxiliary session, as the logon registers
  // those of a fresh installation, then the logon; true once the auxiliary
  // session is up on the main window's session timer.
  bool LogonWithTheAuxiliarySession() {
    foundation::THBConnection profile;
    for (const shell::TClientOverrides& client : shell::BuildClientOverrides(profile, false, QString(), {"AUX"}))
      for (const shell::TConnectParamOverride& p : client.Params)
        fModule->Client()->RegisterConnectParam(p.Name, p.Value, false);
    if (!fKit.Logon()) return false;
    int ticks = 0;
    return zyntest::WaitUntil([&] {
      if (fModule->Connected()) return true;
      fKit.Window->SessionTimer(++ticks);
      QApplication::processEvents();
      return fModule->Connected();
    });
  }

  // The entry of the main window's Table menu (or of one of its submenus)
  // that runs the module's action of that name.
  QAction* TableMenuEntry(const char* Name) {
    QAction* action = fModule->Action(S(Name));
    QMenu* tables = fKit.Window->findChild<QMenu*>(S("TableMenu"));
    if (!action || !tables) return nullptr;
    QList<QMenu*> menus{tables};
    menus += tables->findChildren<QMenu*>();
    for (QMenu* menu : menus)
      if (menu->actions().contains(action)) return action;
    return nullptr;
  }

  // The one open window of class T once it shows rows; nullptr otherwise.
  template <class T>
  T* OpenWindow() {
    const QList<T*> open = fKit.Window->findChildren<T*>();
    if (open.size() != 1) return nullptr;
    T* window = open.first();
    return zyntest::WaitUntil([window] { return window->Grid()->RowCount() > 0; }) ? window : nullptr;
  }

  // Runs the module's action on the active window, as its context-menu item would.
  bool RunAction(const char* Name) {
    controls::TVyxContextAction* action = fModule->Action(S(Name));
    if (!action) return false;
    // Its state follows the active window, as the program's idle update leaves it.
    fKit.Window->UpdateActions();
    action->Update();
    if (!action->isEnabled()) return false;
    action->SetActionComponent(fKit.Window.get());
    const rtl::ScopeGuard reset([action] { action->SetActionComponent(nullptr); });
    return action->Execute();
  }

  // The open dialog of class T.
  template <class T>
  static T* OpenDialog() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<T*>(top); dialog && dialog->isVisible()) return dialog;
    return nullptr;
  }

  static void SavePicture(QWidget* Widget, const char* FileName) {
    if (qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) return;
    const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(Widget->grab().save(folder + u'/' + QString::fromLatin1(FileName)));
  }

  const foundation::IResourceModule* fResources = nullptr;
  QPointer<quotes::TmdlDeposit> fModule;
  mwtest::MainWindowKit fKit;
};

TEST_F(DepositsInTheProgram, TheDepositsWindowOpensTheWithdrawalDialogsAndTheDepositsOtherWindows) {
  ASSERT_TRUE(LogonWithTheAuxiliarySession()) << fKit.Reports.join(u'\n').toStdString();
  fKit.Window->resize(1100, 700);
  fKit.Window->show();
  QApplication::processEvents();

  // The Table menu's item opens the deposits window over the auxiliary store.
  QAction* deposits = TableMenuEntry("DepDeposits");
  ASSERT_NE(deposits, nullptr);
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    fKit.Window->UpdateActions();
    return deposits->isEnabled() && deposits->isVisible();
  }));
  deposits->trigger();
  QApplication::processEvents();
  quotes::TfrDepositsBrowse* window = OpenWindow<quotes::TfrDepositsBrowse>();
  ASSERT_NE(window, nullptr) << fKit.Reports.join(u'\n').toStdString();
  window->Grid()->MoveFocusTo({0, 0}, true, {});
  window->setFocus();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return fKit.Window->ActiveBrowser() == window; }));
  ASSERT_EQ(window->GetCurrent()->GetDataN(S("DEPOSITNO")).ToInt64(), 5001);

  // The withdrawal order of the deposit: its number, a term and the
  // security of that term's board are chosen; 250 lots are 250,000.
  ASSERT_TRUE(RunAction("DepOrderEnterCtx"));
  auto* order = OpenDialog<quotes::TdlgTransDepositOrder>();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->frmDepositNo->lcDepositNo->KeyValue().ToString(), S("5001"));
  EXPECT_FALSE(order->lcTerm->KeyValue().ToString().isEmpty());
  EXPECT_NE(order->CurrentSecRow(), nullptr) << "the term's board gives the dialog its security";
  order->frmQty->edQty->SetAsInteger(250);
  order->frmValue->ConvertValue(false);
  EXPECT_EQ(order->frmValue->edValue->AsFixed(), table::TFixed(250000));
  order->UpdateActions();
  QApplication::processEvents();
  SavePicture(order, "deposit_order.png");
  order->close();
  QApplication::processEvents();

  // The negotiated deal of the deposit.
  window->setFocus();
  ASSERT_TRUE(RunAction("DepNegdealEnterCtx"));
  auto* negdeal = OpenDialog<quotes::TdlgTransDepositNegdeal>();
  ASSERT_NE(negdeal, nullptr);
  EXPECT_EQ(negdeal->frmDepositNo->lcDepositNo->KeyValue().ToString(), S("5001"));
  negdeal->frmQty->edQty->SetAsInteger(100);
  negdeal->frmValue->ConvertValue(false);
  negdeal->UpdateActions();
  QApplication::processEvents();
  SavePicture(negdeal, "deposit_negdeal.png");
  negdeal->close();
  QApplication::processEvents();

  // The deposit's action history and trades, from the deposits window's row;
  // each is closed again, so that the deposits window is the active one.
  for (const char* name : {"DepDepositDetl", "DepDepositTrades"}) {
    SCOPED_TRACE(name);
    window->setFocus();
    ASSERT_TRUE(zyntest::WaitUntil([&] { return fKit.Window->ActiveBrowser() == window; }));
    ASSERT_TRUE(RunAction(name));
    QApplication::processEvents();
    auto* history = OpenWindow<quotes::TfrDepositDetlBrowse>();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->Context()->GetTable()->Store(), fModule->Store());
    // The deposit's number, then its security, dates, value and rate, each set apart.
    const QString caption = history->BuildCaption(true);
    EXPECT_TRUE(caption.contains(S("#5,001 - GC deposit - "))) << caption.toStdString();
    EXPECT_TRUE(caption.endsWith(S(" Russian rouble - 7.5%"))) << caption.toStdString();
    delete history->parentWidget();
    QApplication::processEvents();
  }

  // The withdrawal order book of a term, from the deposits window's submenu.
  window->setFocus();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return fKit.Window->ActiveBrowser() == window; }));
  emit window->miDepOrderbookMenu->aboutToShow();
  QList<QAction*> terms;
  for (QAction* term : window->miDepOrderbookMenu->actions())
    if (!term->isSeparator()) terms << term;
  ASSERT_FALSE(terms.isEmpty());
  terms.first()->trigger();
  QApplication::processEvents();
  quotes::TfrDepositQuotesBrowse* book = OpenWindow<quotes::TfrDepositQuotesBrowse>();
  ASSERT_NE(book, nullptr) << "the order book of the term, with its offers";
  EXPECT_EQ(book->Context()->GetTable()->Store(), fModule->Store());
  EXPECT_TRUE(fKit.Reports.isEmpty()) << fKit.Reports.join(u'\n').toStdString();
}

}  // namespace deposits_program_live_test
}  // namespace edition
