// The edition's table windows in the running program, for a trader and for an
// administrator logged on to the simulated trading system: every table window
// the window offers opens on its table with its columns, those that filter by
// the user's firm show no other firm's rows, and the context menus of the
// securities, the orders and the unsettled trades open over their windows
// (pictures under docs/screenshots when VYX_SCREENSHOTS is set).
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <gtest/gtest.h>

#include "edition_window_kit.h"
#include "controls/actions/display_actions.h"
#include "controls/tablegrid/table_grid.h"
#include "table_actions/action_group.h"
#include "edition/edition_actions.h"
#include "edition/edition_main.h"
#include "edition/window_prepare.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "edition_test_text.h"
#include "forms/application.h"
#include "forms/forms_test_helpers.h"
#include "rtl/exceptions.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "windows/base_browse.h"

namespace edition {
namespace edition_tables_live_test {

using test::S;

struct LiveCase {
  const char* User;
  const char* Firm;
  const char* Suffix;
};

// The table windows of the edition's document: its own and the one it changes.
QList<QJsonObject> TableWindows() {
  QList<QJsonObject> windows;
  const QJsonObject doc = QJsonDocument::fromJson(EditionTableCatalogue()).object();
  for (const char* part : {"actions", "changes"})
    for (const QJsonValue& entry : doc[QLatin1String(part)].toArray())
      if (entry[QLatin1String("kind")].toString() == QLatin1String("browse")) windows << entry.toObject();
  return windows;
}

windows::TfrBaseBrowse* OpenWindow(const QString& Code) {
  std::vector<windows::TfrBaseDisplay*> open;
  windows::TfrBaseDisplay::EnumerateFrames(Code, open);
  return open.empty() ? nullptr : dynamic_cast<windows::TfrBaseBrowse*>(open.back());
}

void CloseWindow(windows::TfrBaseBrowse* Window) {
  QWidget* frame = Window->Frame() ? static_cast<QWidget*>(Window->Frame()) : Window;
  delete frame;
  QApplication::processEvents();
}

// The main window with the window's context menu open over it, as one picture.
void SaveMenuPicture(QWidget* Main, windows::TfrBaseBrowse* Window, const QString& FileName) {
  controls::TVyxGrid* grid = Window->Grid();
  const QPoint at(40, 30);
  QContextMenuEvent key(QContextMenuEvent::Keyboard, at, grid->viewport()->mapToGlobal(at));
  QApplication::sendEvent(grid, &key);
  QApplication::processEvents();
  QMenu* menu = Window->ContentMenu();
  ASSERT_TRUE(menu->isVisible()) << FileName.toStdString();
  QPixmap picture = Main->grab();
  const QPoint place = Main->mapFromGlobal(menu->pos());
  const QPixmap items = menu->grab();
  const QSize size(std::max(picture.width(), place.x() + items.width()), std::max(picture.height(), place.y() + items.height()));
  QPixmap whole(size);
  whole.fill(Qt::white);
  {
    QPainter painter(&whole);
    painter.drawPixmap(0, 0, picture);
    painter.drawPixmap(place, items);
  }
  menu->hide();
  QLabel shown;
  shown.setPixmap(whole);
  shown.resize(whole.size());
  SaveScreenshot(&shown, FileName);
}

class EditionTablesLive : public ::testing::TestWithParam<LiveCase> {
protected:
  void SetUp() override {
    fPreviousResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    StartEditionWindow(fKit, 1100, 560);
  }
  void TearDown() override {
    fKit.Finish();
    foundation::MainBplInstance = fPreviousResources;
  }

  // Runs Name as its menu item would, once the window enables it; false when
  // it stays disabled or hidden.
  bool Run(const QString& Name) {
    QAction* action = fKit.Window->MainAction(Name);
    if (!action) return false;
    fKit.Window->UpdateActions();
    if (!action->isVisible() || !action->isEnabled()) return false;
    action->trigger();
    QApplication::processEvents();
    return true;
  }

  mwtest::MainWindowKit fKit;
  const foundation::IResourceModule* fPreviousResources = nullptr;
};

TEST_P(EditionTablesLive, EveryOfferedTableWindowOpensOnItsTableWithItsColumnsAndTheFirmsRows) {
  const LiveCase& c = GetParam();
  ASSERT_TRUE(fKit.Logon(c.User)) << fKit.Reports.join(u'\n').toStdString();
  ASSERT_TRUE(ChooseEveryBoard(fKit.Window.get()));
  shell::TfmBaseMain* w = fKit.Window.get();
  QStringList opened, offeredNotOpened, notOffered;
  for (const QJsonObject& entry : TableWindows()) {
    const QString name = entry[QLatin1String("name")].toString();
    // A window served by a handler of its own opens only once that handler is written.
    if (entry[QLatin1String("handlers")].toObject().contains(QLatin1String("execute"))) continue;
    if (!Run(name)) {
      notOffered << name;
      continue;
    }
    windows::TfrBaseBrowse* window = OpenWindow(name);
    if (!window) {
      offeredNotOpened << name;
      // The session decides which windows exist only once its tables are
      // known; until then a window over a table the market lacks is offered
      // and opens nothing.
      EXPECT_EQ(w->MainStore()->Tables()->FindTable(entry[QLatin1String("table")].toString()), nullptr)
          << name.toStdString();
      continue;
    }
    opened << name;
    table::TVyxTable* table = window->Context()->GetTable();
    ASSERT_NE(table, nullptr) << name.toStdString();
    // The account windows show the clearing system's risk table only where
    // the session has it, else the ordinary one.
    QString shown = entry[QLatin1String("table")].toString();
    if (shown.startsWith(QLatin1String("RISK_")) && !w->MainStore()->Tables()->FindTable(shown)) shown = shown.mid(5);
    EXPECT_EQ(table->Name(), shown) << name.toStdString();
    // The window shows the listed columns the table has, and only those.
    QStringList listed;
    for (const QJsonValue& field : entry[QLatin1String("fields")].toArray()) listed << field.toString();
    // The holdings windows of a table with trading accounts drop the depository account.
    QString order;
    const QString prepare = entry[QLatin1String("handlers")].toObject()[QLatin1String("prepare")].toString();
    if (prepare == QLatin1String("HoldingsPrepare") && table->Columns()->Find(QStringLiteral("ACCOUNT")))
      RearrangeHoldingsColumns(listed, order);
    QStringList expected;
    for (const QString& field : listed)
      if (table->Columns()->Find(field)) expected << field;
    if (!expected.isEmpty()) {
      int visible = 0;
      for (int i = 0; i < window->Grid()->Columns()->Count(); ++i) visible += window->Grid()->Columns()->Items(i)->Visible();
      EXPECT_EQ(visible, expected.size()) << name.toStdString();
    }
    // A window that filters by the user's firm shows the firm's rows only;
    // an administrator's deal and quote lists drop that filter and show every firm.
    const bool everyFirm = QLatin1String(c.Suffix) == QLatin1String("admin") &&
                           (name == QLatin1String("SentNegdeals") || name == QLatin1String("ReceivedNegdeals") ||
                            name == QLatin1String("SentQuotes") || name == QLatin1String("ReceivedQuotes") ||
                            name == QLatin1String("Quotes"));
    for (const QJsonValue& value : everyFirm ? QJsonArray() : entry[QLatin1String("params")].toArray()) {
      const QJsonObject param = value.toObject();
      if (param[QLatin1String("value")].toString() != QLatin1String("%%FIRMID") ||
          param[QLatin1String("relation")].toString() == QLatin1String("prNE"))
        continue;
      const QStringList columns = param[QLatin1String("name")].toString().split(u';');
      if (table::TVyxView* view = window->GetGridView())
        for (int i = 0; i < view->Records()->Count(); ++i) {
          bool own = false;
          for (const QString& column : columns)
            if (table->Columns()->Find(column))
              own = own || table::AsString(view->Records()->GetItem(i), column).trimmed() == S(c.Firm);
          EXPECT_TRUE(own) << name.toStdString() << " row " << i;
        }
    }
    CloseWindow(window);
  }
  EXPECT_FALSE(opened.isEmpty());
  // What the market offers the user, kept in the test's report.
  RecordProperty("opened", opened.join(u',').toStdString());
  RecordProperty("offeredOverAMissingTable", offeredNotOpened.join(u',').toStdString());
  RecordProperty("notOffered", notOffered.join(u',').toStdString());
  EXPECT_TRUE(fKit.Reports.isEmpty()) << fKit.Reports.join(u'\n').toStdString();
}

TEST_P(EditionTablesLive, TheSecuritiesOrdersAndUnsettledTradesMenusOpenOverTheirWindows) {
  const LiveCase& c = GetParam();
  ASSERT_TRUE(fKit.Logon(c.User)) << fKit.Reports.join(u'\n').toStdString();
  ASSERT_TRUE(ChooseEveryBoard(fKit.Window.get()));
  shell::TfmBaseMain* w = fKit.Window.get();
  // The simulated market describes no unsettled trades, so their window cannot
  // open there: a copy of their entry over the trades shows their menu.
  auto* unsettled = qobject_cast<controls::TVyxBrowseAction*>(w->MainAction(S("USTrades")));
  ASSERT_NE(unsettled, nullptr);
  controls::TVyxBrowseAction overTrades(w);
  unsettled->AssignTo(&overTrades);
  overTrades.setObjectName(S("USTradesOverTrades"));
  overTrades.SetTable(S("TRADES"));
  table::TVyxParams none;
  overTrades.SetParams(&none);
  overTrades.OnPrepare = nullptr;
  const struct {
    const char* window;
    const char* menu;
    const char* picture;
  } cases[] = {{"Secs", "ctxSecs", "edition_ctx_secs_"},
               {"Orders", "ctxOrders", "edition_ctx_orders_"},
               {"USTradesOverTrades", "ctxUsTrades", "edition_ctx_ustrades_"}};
  for (const auto& m : cases) {
    auto* action = m.window == std::string("USTradesOverTrades")
                       ? &overTrades
                       : qobject_cast<controls::TVyxContextAction*>(w->MainAction(S(m.window)));
    ASSERT_NE(action, nullptr) << m.window;
    // Opened as its menu item opens it, whatever the market offers the user.
    QString failure;
    forms::OnException = [&failure](const std::exception& E) {
      const auto* own = dynamic_cast<const rtl::Exception*>(&E);
      failure = own ? own->Message() : QString::fromLocal8Bit(E.what());
    };
    w->ExecuteContext(action->Prepare());
    forms::OnException = nullptr;
    EXPECT_TRUE(failure.isEmpty()) << m.window << ": " << failure.toStdString();
    QApplication::processEvents();
    windows::TfrBaseBrowse* window = OpenWindow(S(m.window));
    ASSERT_NE(window, nullptr) << m.window << fKit.Reports.join(u'\n').toStdString();
    auto* browse = qobject_cast<controls::TVyxBrowseAction*>(action);
    ASSERT_TRUE(browse && browse->Actions()) << m.window;
    EXPECT_EQ(browse->Actions()->objectName(), S(m.menu));
    if (window->Frame()) window->Frame()->resize(700, 300);
    zyntest::WaitUntil([window] { return window->Grid()->RowCount() > 0; });
    w->UpdateActions();
    SaveMenuPicture(w, window, S(m.picture) + S(c.Suffix) + S(".png"));
    CloseWindow(window);
  }
}

INSTANTIATE_TEST_SUITE_P(Users, EditionTablesLive,
                         ::testing::Values(LiveCase{"SIMTRADER01", "MC0001000000", "trader"},
                                           LiveCase{"SIMADMIN01", "SIMX00000000", "admin"}),
                         [](const ::testing::TestParamInfo<LiveCase>& Info) { return std::string(Info.param.Suffix); });

}  // namespace edition_tables_live_test
}  // namespace edition
