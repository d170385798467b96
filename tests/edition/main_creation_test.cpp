// The edition's main window as its creation leaves it, offscreen and without
// a session: the creation's steps in their order around the shell's own
// creation (the window's trace), what each step leaves behind, and the
// junction and storage gone with the window.
#include "edition/main_creation.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>
#include <chrono>
#include <gtest/gtest.h>

#include "controls/actions/context_action.h"
#include "controls/edit/lookup_combo.h"
#include "edition/positions_module.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "marketdata/description/security_math.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "edition/edition_main.h"
#include "edition/edition_settings.h"
#include "edition/edition_texts.h"
#include "edition/kv_storage.h"
#include "edition/setup_kv.h"
#include "edition_test_text.h"
#include "elements/account_frames.h"
#include "elements/member_frames.h"
#include "connection/dialogs/board_groups.h"
#include "main_window_test_kit.h"
#include "marketdata/valuesets/external_value_set.h"
#include "reference_tables.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "windows/base_child.h"
#include "windows/orderbook_window.h"

namespace edition {
namespace {

using test::S;

class CreationWindow : public TfmMain {
public:
  using TfmMain::TfmMain;
  QMenu* Admin() const { return AdminMenu; }
};

class MainCreation : public ::testing::Test {
protected:
  void SetUp() override {
    fPreviousSetup = connection::SetupDialogClass;
    elements::ShowClearingBankAccID = false;
    fKit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<CreationWindow>(std::move(Neighbours));
    };
    fKit.Start();
    Window = static_cast<CreationWindow*>(fKit.Window.get());
  }
  void TearDown() override {
    fKit.Finish();
    connection::SetupDialogClass = fPreviousSetup;
  }

  // The colour item Item of the action Action, none when missing.
  foundation::TZarelCustomColors* ColorItem(const char* Action, const char* Item) {
    auto* styled = qobject_cast<controls::TVyxStyledAction*>(Window->MainAction(S(Action)));
    return styled && styled->Colors() ? styled->Colors()->Find(S(Item)) : nullptr;
  }

  mwtest::MainWindowKit fKit;
  CreationWindow* Window = nullptr;
  connection::TSetupDialogClass fPreviousSetup = nullptr;
};

TEST_F(MainCreation, StepsRunInOrderAroundTheShellsCreation) {
  QStringList edition;
  int shellStep = -1, storage = -1, clearing = -1;
  for (int i = 0; i < fKit.Steps.size(); ++i) {
    const QString& step = fKit.Steps[i];
    if (step.startsWith(QLatin1String("creation: "))) {
      edition << step;
      if (step == CreationTraceText(3)) storage = i;
      if (step == CreationTraceText(5)) clearing = i;
    } else if (step == QLatin1String("action lists") && shellStep < 0) {
      shellStep = i;
    }
  }
  QStringList expected;
  for (int i = 0; i < int(kCreationSteps.size()); ++i) expected << CreationTraceText(i);
  EXPECT_EQ(edition, expected);
  // The shell's creation (its catalogue) runs between the storage and the
  // steps that read the catalogue's actions.
  EXPECT_LT(storage, shellStep);
  EXPECT_LT(shellStep, clearing);
}

TEST_F(MainCreation, EachStepLeavesItsPart) {
  EXPECT_EQ(Window->GUIBehaviour(), EditionBehaviour(marketdata::SupportedMarketTypes));
  EXPECT_NE(TKvStorage::Instance(), nullptr);
  EXPECT_TRUE(Window->PluginManagerClass());
  EXPECT_TRUE(elements::ShowClearingBankAccID);

  foundation::TZarelCustomColors* turbo = ColorItem("Orderbook", "TurboMode");
  ASSERT_NE(turbo, nullptr);
  EXPECT_EQ(turbo->BackColor(), kTurboModeBackColor);
  EXPECT_EQ(turbo->Specified(), foundation::TZarelColorValues{foundation::zcvBackColor});
  struct TIndexColor {
    const char* Item;
    foundation::TAlphaColor Back, Fore;
  };
  for (const TIndexColor& c : {TIndexColor{"Up", 0xFF00FB9E, 0xFF000000}, TIndexColor{"Down", 0xFFFF2B05, 0xFFFFFFFF}}) {
    foundation::TZarelCustomColors* item = ColorItem("Indexes", c.Item);
    ASSERT_NE(item, nullptr) << c.Item;
    EXPECT_EQ(item->BackColor(), c.Back) << c.Item;
    EXPECT_EQ(item->ForeColor(), c.Fore) << c.Item;
    EXPECT_TRUE(item->HasBackColor() && item->Specified().Contains(foundation::zcvForeColor)) << c.Item;
  }

  ASSERT_NE(Window->Admin(), nullptr);
  for (QAction* item : Window->Admin()->actions()) {
    EXPECT_NE(item->objectName(), QLatin1String("SendMsg"));
    EXPECT_NE(item->objectName(), QLatin1String("AdminMsgPacket"));
  }
  // Netting acts on members' positions: never offered offline.
  QAction* netting = Window->MainAction(S("LiqNetting"));
  ASSERT_NE(netting, nullptr);
  ASSERT_NE(Window->OfflineActions(), nullptr);
  EXPECT_FALSE(Window->OfflineActions()->contains(netting));
  if (QAction* confirm = Window->MainAction(S("ConfirmTrades"))) {
    EXPECT_TRUE(confirm->icon().isNull());
  }

  EXPECT_EQ(windows::TfrBaseChild::FindChildClass(S("Quotebook")), windows::ClassOf<windows::TfrBrowseQuotes>());
  ASSERT_NE(connection::SetupDialogClass, nullptr);
  std::unique_ptr<connection::TdlgBaseSetup> setup = connection::SetupDialogClass();
  EXPECT_NE(dynamic_cast<TdlgSetupKV*>(setup.get()), nullptr);
}

TEST_F(MainCreation, DestructionFreesTheJunctionAndTheStorage) {
  ASSERT_NE(TKvStorage::Instance(), nullptr);
  fKit.Finish();
  EXPECT_EQ(TKvStorage::Instance(), nullptr);
  EXPECT_EQ(elements::TUserFirmJunction::Instance(), nullptr);
}

TEST(MainCreationBehaviour, EquitiesOfferMarketsAndBoards) {
  using namespace foundation;
  const TInterfaceBehaviour equities = EditionBehaviour({table::mktEquities, table::mktClearing});
  const TInterfaceBehaviour clearing = EditionBehaviour({table::mktClearing});
  for (TInterfaceBehaviourOption common : {ibControlActionsMenu, ibNoChartsToolbar, ibSecFinderToolbar, ibClearingFirmFilter}) {
    EXPECT_TRUE(equities.Contains(common));
    EXPECT_TRUE(clearing.Contains(common));
  }
  EXPECT_TRUE(equities.Contains(ibAllowLongBCMessages));
  EXPECT_FALSE(equities.Contains(ibNoMarkets) || equities.Contains(ibNoSelectBoards));
  EXPECT_TRUE(clearing.Contains(ibNoMarkets) && clearing.Contains(ibNoSelectBoards));
  EXPECT_FALSE(clearing.Contains(ibCalcProvision) || clearing.Contains(ibAllowLongBCMessages));
}

// ---- Session hooks on a store of the test ----

TEST(MainSessionHooks, CorporateEnumColumnsWiden) {
  struct TCase {
    int Length, Threshold, Fallback, Expected;
  };
  for (const TCase& c : {TCase{4, 10, 12, 12}, TCase{5, 10, 12, 12}, TCase{6, 10, 12, 12}, TCase{8, 10, 12, 16},
                         TCase{15, 30, 32, 32}, TCase{16, 30, 32, 32}, TCase{23, 46, 48, 48}, TCase{24, 46, 48, 48}})
    EXPECT_EQ(WidenedEnumLength(c.Length, c.Threshold, c.Fallback), c.Expected) << c.Length << " over " << c.Threshold;

  mdtest::Store store;
  mdtest::AddTable(store.get(), "ENUM_BUYSELL",
                   {{"ID", table::dtChar, 1}, {"TEXT", table::dtChar, 4}, {"DESCRIPTION", table::dtAnsiString, 20}}, "ID");
  mdtest::AddTable(store.get(), "ENUM_TRADETYPE",
                   {{"ID", table::dtChar, 1}, {"TEXT", table::dtChar, 8}, {"DESCRIPTION", table::dtAnsiString, 16}}, "ID");
  mdtest::AddTable(store.get(), "ENUM_CCPREPOBUYSELL",
                   {{"ID", table::dtChar, 1}, {"TEXT", table::dtChar, 4}, {"DESCRIPTION", table::dtAnsiString, 30}}, "ID");
  WidenCorporateEnums(store.get());
  auto length = [&store](const char* Table, const char* Column) {
    return store->Tables()->FindTable(S(Table))->Columns()->Find(S(Column))->Length();
  };
  EXPECT_EQ(length("ENUM_BUYSELL", "TEXT"), 12);
  EXPECT_EQ(length("ENUM_BUYSELL", "DESCRIPTION"), 40);
  EXPECT_EQ(length("ENUM_TRADETYPE", "TEXT"), 16);
  EXPECT_EQ(length("ENUM_TRADETYPE", "DESCRIPTION"), 32);
  EXPECT_EQ(length("ENUM_CCPREPOBUYSELL", "DESCRIPTION"), 60);
}

TEST(MainSessionHooks, BuySellRowsCarryTheirHints) {
  mdtest::Store store;
  table::TVyxTable* buySell = mdtest::AddTable(
      store.get(), "ENUM_BUYSELL",
      {{"ID", table::dtChar, 1}, {"TEXT", table::dtChar, 4}, {"DESCRIPTION", table::dtAnsiString, 10}}, "ID");
  // The column comes with the store, before the rows.
  ASSERT_TRUE(AddBuySellInformation(store.get()));
  table::TVyxColumn* information = buySell->Columns()->Find(S("INFORMATION"));
  ASSERT_NE(information, nullptr);
  EXPECT_EQ(information->Length(), 44);
  EXPECT_TRUE(information->Attributes().Contains(table::caAutoTrim));
  mdtest::AddRow(buySell, {{"ID", S("B")}, {"TEXT", S("Buy")}, {"DESCRIPTION", S("Purchase")}});
  mdtest::AddRow(buySell, {{"ID", S("S")}, {"TEXT", S("Sell")}, {"DESCRIPTION", S("Sale")}});
  FillBuySellInformation(store.get());
  auto info = [buySell](const char* Id) {
    return table::AsString(buySell->Records()->Find({rtl::Variant(S(Id))}), QStringLiteral("INFORMATION"));
  };
  EXPECT_EQ(info("B"), S("Purchase (") + foundation::ConstText(S("BuySellRepoBHint")) + S(", ") +
                           foundation::ConstText(S("BuySellCredBHint")) + S(")"));
  EXPECT_TRUE(info("S").startsWith(S("Sale (")));
  EXPECT_EQ(buySell->Columns()->Find(S("TEXT"))->Renderer(), nullptr);
  // A store without the table or its description gets nothing.
  mdtest::Store empty;
  EXPECT_FALSE(AddBuySellInformation(empty.get()));
  FillBuySellInformation(empty.get());
}

TEST(MainSessionHooks, TradersGetThreeExternalValueSets) {
  marketdata::TValueSets sets;
  AddTraderValueSets(sets);
  ASSERT_EQ(sets.Count(), 3);
  struct TCase {
    marketdata::TValueSetType Id;
    const char* Table;
    const char* Fields;
    QStringList Related;
  };
  for (const TCase& c : {TCase{marketdata::vstBrokerRefs, "SYS_BROKERREFS", "ACCOUNT,CLIENTCODE,REFERENCE",
                               {S("TRDACC"), S("CLIENTCODES")}},
                         TCase{marketdata::vstMatchRefs, "SYS_MATCHREFS", "MATCHREF", {}},
                         TCase{marketdata::vstCpTrdAccs, "SYS_CPTRDACC", "FIRMID,ACCOUNT", {S("FIRMS")}}}) {
    auto* set = dynamic_cast<marketdata::TExternalValueSet*>(sets.GetSet(c.Id));
    ASSERT_NE(set, nullptr) << c.Table;
    EXPECT_EQ(set->TableName(), S(c.Table));
    EXPECT_EQ(set->IdFields().join(u','), S(c.Fields));
    EXPECT_EQ(set->ChoiceFields().join(u','), S(c.Fields));
    EXPECT_EQ(set->LinkedTables(), c.Related) << c.Table;
  }
}

TEST(MainSessionHooks, BoardGroupsByMarketOnceAndWithinTheLimit) {
  InitEditionTexts();
  connection::TBoardGroupManager groups;
  RegisterEditionBoardGroups(groups);
  const int count = groups.Count();
  EXPECT_EQ(count, 17);
  RegisterEditionBoardGroups(groups);
  EXPECT_EQ(groups.Count(), count);
  EXPECT_EQ(groups.Items(groups.GroupIndexOf(S("FNDT"), S("Some ETF board"))).fCaption,
            foundation::ConstText(S("BoardNameFunds")));
  EXPECT_EQ(groups.Items(groups.GroupIndexOf(S("RPST"), S("CCP EUR"))).fCaption,
            foundation::ConstText(S("BoardNameRpsCcp")) + S(" (EUR)"));
  EXPECT_EQ(groups.Items(groups.GroupIndexOf(S("REPT"), S("CCP CNY"))).fCaption,
            foundation::ConstText(S("BoardNameRepoCcp")) + S(" (CNY)"));
}

}  // namespace
}  // namespace edition

// ---- The running program, logged on to the simulated trading system ----

namespace edition {
namespace {

class MainWindowInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    fPreviousResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    InitEditionTexts();
  }
  void TearDown() override {
    // Puts the settings back as they were before the window.
    Kit.Finish();
    Positions.reset();
    foundation::MainBplInstance = fPreviousResources;
  }

  // The edition's main window with its one market, not logged on yet, on a
  // frozen trade date with the market still.
  void MakeWindow() {
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    Positions = std::make_unique<TmdlPositions>();
    Positions->CompleteCreation();
    Kit.Markets = {table::mktEquities};
    Kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    Kit.AssertionReport = [this](const QString& Text) { Assertions << Text; };
    Kit.Start();
    Kit.Sim().Scenario("clock 2026-03-02T10:00:00 frozen\nactivity stop");
  }

  // The edition's settings over an empty folder, as a user new to the
  // program has them, from now until the window is finished.
  void UseFreshSettings() {
    ASSERT_TRUE(QDir(fFreshFolder.path()).isEmpty());
    fFreshSettings = std::make_unique<TKVSettingsManager>(false);
    fFreshSettings->SetFolder(fFreshFolder.path());
    TKVSettingsManager* settings = fFreshSettings.get();
    foundation::OnGetSettings = [settings] { return static_cast<foundation::TZarelSettingsManager*>(settings); };
  }

  mwtest::MainWindowKit Kit;
  std::unique_ptr<TmdlPositions> Positions;
  QStringList Assertions;
  const foundation::IResourceModule* fPreviousResources = nullptr;
  QTemporaryDir fFreshFolder;
  // Declared after the kit: it outlives the window the kit destroys.
  std::unique_ptr<TKVSettingsManager> fFreshSettings;
};

// One logon serves the session hooks a trader's session shows.
TEST_F(MainWindowInTheProgram, TradersSessionAfterTheCreation) {
  MakeWindow();
  ASSERT_TRUE(Kit.Logon("SIMTRADER01")) << Kit.Reports.join(u'\n').toStdString();
  auto* window = static_cast<TfmMain*>(Kit.Window.get());
  window->resize(1100, 640);
  window->show();

  // A trader's external value sets and the edition's board groups.
  ASSERT_NE(window->ValueSets(), nullptr);
  for (marketdata::TValueSetType id : {marketdata::vstBrokerRefs, marketdata::vstMatchRefs, marketdata::vstCpTrdAccs})
    EXPECT_NE(dynamic_cast<marketdata::TExternalValueSet*>(window->ValueSets()->GetSet(id)), nullptr) << int(id);
  EXPECT_TRUE(connection::BoardGroupManager().MarketHasGroups(S("FNDT")));
  // Not an investor: AllTrades keeps its designed caption.
  QAction* allTrades = window->MainAction(S("AllTrades"));
  QAction* trades = window->MainAction(S("Trades"));
  if (allTrades && trades) {
    EXPECT_NE(allTrades->text(), trades->text());
  }

  // The bank-account filter's tool window over the session's accounts.
  controls::TVyxLookupCombo* lookup = window->BankAccLookup();
  ASSERT_NE(lookup, nullptr);
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    table::TVyxView* list = lookup->ListSource();
    return list && list->Records()->Count() >= 1;
  }));
  EXPECT_GE(lookup->DropDownCount(), 8);
  auto* bar = qobject_cast<QToolBar*>(lookup->parentWidget());
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisibleTo(window));
  windows::TfrBaseBrowse* orders = Kit.OpenTableWindow("Orders");
  ASSERT_NE(orders, nullptr);
  // Wide enough for the orders' numbers in the picture.
  if (QWidget* frame = orders->parentWidget(); frame && frame != window) frame->resize(760, 260);
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
  SaveScreenshot(window, S("main_window.png"));
  EXPECT_TRUE(Kit.Reports.isEmpty()) << Kit.Reports.join(u'\n').toStdString();
}

// The entry Name under the menu bar's shown menus, opened as a user opens
// them; nullptr when it is missing or a menu on its way is hidden.
QAction* ShownMenuEntry(QMenu& Menu, const QString& Name) {
  emit Menu.aboutToShow();
  for (QAction* item : Menu.actions()) {
    if (!item->isVisible()) continue;
    if (item->objectName() == Name && !item->menu()) return item;
    if (QMenu* sub = item->menu())
      if (QAction* found = ShownMenuEntry(*sub, Name)) return found;
  }
  return nullptr;
}

QAction* ShownMenuEntry(QWidget& Window, const char* Name) {
  auto* bar = Window.findChild<QMenuBar*>(S("MainMenu"));
  if (!bar) return nullptr;
  for (QAction* item : bar->actions())
    if (QMenu* menu = item->menu(); menu && item->isVisible())
      if (QAction* found = ShownMenuEntry(*menu, S(Name))) return found;
  return nullptr;
}

// A user new to the program: the edition's settings over an empty folder,
// the logon, the menus, the securities and orders windows opened from their
// menu entries, the logout from the session menu and the window closed,
// without a report or a question on the way.
TEST_F(MainWindowInTheProgram, NewUserOpensTheSecuritiesAndOrdersAndLogsOff) {
  MakeWindow();
  UseFreshSettings();
  ASSERT_TRUE(Kit.Logon("SIMTRADER01")) << Kit.Reports.join(u'\n').toStdString();
  // Any question or message the program puts to the user from here on is kept.
  txtest::ModalScript questions;
  auto* window = static_cast<TfmMain*>(Kit.Window.get());
  window->resize(1100, 640);
  window->show();
  window->UpdateActions();
  QCoreApplication::processEvents();

  // A trader's menu bar: the actions, the tables and the session, not the administrator's.
  auto* bar = window->findChild<QMenuBar*>(S("MainMenu"));
  ASSERT_NE(bar, nullptr);
  QStringList shown;
  for (QAction* item : bar->actions())
    if (item->menu() && item->isVisible()) shown << item->menu()->objectName();
  for (const char* menu : {"SessionMenu", "ActionMenu", "WindowMenu", "HelpMenu"})
    EXPECT_TRUE(shown.contains(S(menu))) << menu << " in " << shown.join(u',').toStdString();
  EXPECT_FALSE(shown.contains(S("AdminMenu"))) << shown.join(u',').toStdString();

  // The securities, then the orders, each from its menu entry.
  const auto open = [&](const char* Name) -> windows::TfrBaseBrowse* {
    QAction* entry = ShownMenuEntry(*window, Name);
    if (!entry) return nullptr;
    const QList<windows::TfrBaseBrowse*> before = window->findChildren<windows::TfrBaseBrowse*>();
    if (!zyntest::WaitUntil([&] {
          window->UpdateActions();
          return entry->isEnabled();
        }))
      return nullptr;
    entry->trigger();
    for (windows::TfrBaseBrowse* made : window->findChildren<windows::TfrBaseBrowse*>())
      if (!before.contains(made)) return made;
    return nullptr;
  };
  windows::TfrBaseBrowse* securities = open("Secs");
  ASSERT_NE(securities, nullptr) << "the securities' menu entry";
  windows::TfrBaseBrowse* orders = open("Orders");
  ASSERT_NE(orders, nullptr) << "the orders' menu entry";
  // The securities come in several packets: the window fills as they arrive.
  EXPECT_TRUE(zyntest::WaitUntil([securities] {
    return securities->GetGridView() && securities->GetGridView()->Records()->Count() > 0;
  }));
  EXPECT_TRUE(zyntest::WaitUntil([orders] { return orders->GetGridView() && orders->GetGridView()->Records()->Count() > 0; }));

  // The logout from the session menu, then the window is closed.
  QAction* logout = ShownMenuEntry(*window, "Disconnect");
  ASSERT_NE(logout, nullptr);
  window->UpdateActions();
  ASSERT_TRUE(logout->isEnabled());
  logout->trigger();
  connection::TIvraManager* facade = window->IvraManagerObject();
  EXPECT_TRUE(zyntest::WaitUntil([facade] { return facade->Principal()->State() == marketdata::mcsDisconnected; }));
  QPointer<QWidget> closed = window;
  Kit.Finish();
  EXPECT_TRUE(closed.isNull());
  EXPECT_TRUE(Kit.Reports.isEmpty()) << Kit.Reports.join(u'\n').toStdString();
  EXPECT_TRUE(Assertions.isEmpty()) << Assertions.join(u'\n').toStdString();
  QStringList asked;
  for (const auto& dialog : questions.Shown) asked << dialog.ClassName + u' ' + dialog.Caption + u' ' + dialog.Text;
  EXPECT_TRUE(questions.Shown.empty()) << asked.join(u'\n').toStdString();
}

}  // namespace
}  // namespace edition
