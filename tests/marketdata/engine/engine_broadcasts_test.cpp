/*
 * Checks the broadcasts the engine sends to other parts of the program, above all the one that
 * lets a browse action follow a table. AddTableHandler gets an action, checks the user's right to
 * it, finds the session by store name and the table by its name, and then attaches the two
 * handlers to the message as an observer. The rights come from a process-wide services object that
 * the test replaces. The last test checks that reasons and arguments arrive unchanged.
 */
#include "marketdata/engine/engine_broadcasts.h"

#include <QAction>
#include <gtest/gtest.h>
#include <set>

#include "foundation/application/main_window_services.h"
#include "marketdata/cell_test_support.h"
#include "marketdata/description/iface.h"
#include "marketdata/fake_facade.h"
#include "marketdata/reference_tables.h"
#include "support/description_builder.h"

namespace marketdata {

namespace {

// Only the rights matter here: the set of actions the user may use.
class RightsOnly : public foundation::IMainWindowServices {
public:
  // Registers itself as the services of the whole process, so just one should live at a time; the
  // destructor takes the pointer back before it dangles.
  RightsOnly() { foundation::SetMainWindowServices(this); }
  ~RightsOnly() override { foundation::SetMainWindowServices(nullptr); }
  // An action that was not inserted counts as forbidden, so each case must grant its right
  // explicitly.
  bool ActionAccessible(QAction* Action) override { return accessible.count(Action) != 0; }
  foundation::TZarelColors* GetEntryColors(char16_t) override { return nullptr; }
  foundation::TInterfaceBehaviour GUIBehaviour() const override { return {}; }
  const foundation::TRenderImageList* RenderImages() const override { return nullptr; }
  std::set<QAction*> accessible;
};

// The browse action's two properties the broadcast reads.
class ShowTable : public QAction {
public:
  ShowTable(QString aStore, QString aTable) : fStore(std::move(aStore)), fTable(std::move(aTable)) {}
  const QString& Store() const { return fStore; }
  const QString& Table() const { return fTable; }

private:
  QString fStore, fTable;
};

sim::InterfaceDef TwoTables() {
  sim::InterfaceDef d;
  d.Name = "MKT";
  d.Tables.push_back(mdtest::Table("SECURITIES", {mdtest::Field("SECCODE", sim::FieldType::Char, 12, 1)}));
  d.Tables.push_back(mdtest::Table("TRADES", {mdtest::Field("TRADENO", sim::FieldType::Char, 12, 1)}));
  return d;
}

TEST(EngineBroadcasts, AddTableHandlerFollowsOnlyAccessibleActionsOfExistingTables) {
  EnsureGuiApplication();
  mdtest::Store s;
  mdtest::FakeFacade facade;
  std::unique_ptr<TZarelIface> market = mdtest::Load(TwoTables(), 3);
  market->SetStores(s.get(), s.get());
  facade.Iface = market.get();
  RightsOnly rights;

  struct Case {
    const char* name;
    bool accessible;
    QString store;
    const char* table;
    bool follows;
  };
  // An empty store name means the principal session. Store and table names match without regard to
  // case, as the lower-case forms show. Each refused case fails for one reason alone.
  const Case cases[] = {
      {"accessible, principal session", true, QString(), "trades", true},
      {"accessible, the principal store by name", true, s->Name().toLower(), "TRADES", true},
      {"not accessible", false, QString(), "TRADES", false},
      {"no such table", true, QString(), "ORDERS", false},
      {"no such session", true, QStringLiteral("OTHER"), "TRADES", false},
  };
  TZarelMessage* trades = market->Tables()->FindMessage(QStringLiteral("TRADES"));
  for (const Case& c : cases) {
    ShowTable action(c.store, QString::fromLatin1(c.table));
    if (c.accessible) rights.accessible.insert(&action);
    TInitializeDataHandlersBroadcast broadcast(&facade, s.get());
    int updates = 0;
    broadcast.AddTableHandler(
        &action, [&](TZarelMessage*, table::TVyxRecord*, TUpdateReason, TUpdateMoment, uint32_t) { ++updates; },
        [](TZarelMessage*, intptr_t, bool& Required) { Required = true; });
    // Sends one change through the message; the counter shows whether the handler was attached.
    trades->NotifyObservers(nullptr, urInsert, umAfter, 0);
    EXPECT_EQ(updates, c.follows ? 1 : 0) << c.name;
    // The second handler sets Required, so the answer is true exactly when an observer exists.
    EXPECT_EQ(trades->ObserversRequireRefresh(1), c.follows) << c.name;
    // Walks a copy, because RemoveObserver changes the list. An observer left behind would hold a
    // reference to this round's updates after it is gone.
    for (const auto& observer : std::vector(trades->Observers())) trades->RemoveObserver(observer);
    // The action dies with this round, and the next one may get the same address and would inherit
    // its right.
    rights.accessible.clear();
  }
}

TEST(EngineBroadcasts, EachCarriesItsReasonAndArguments) {
  mdtest::FakeFacade facade;
  mdtest::Store s;
  const TInitializeDataHandlersBroadcast handlers(&facade, s.get());
  EXPECT_EQ(handlers.Reason(), foundation::irInitializeDataHandlers);
  EXPECT_EQ(handlers.Manager(), &facade);
  EXPECT_EQ(handlers.Store(), s.get());
  const TGetOrderPacketsBroadcast packets(nullptr);
  EXPECT_EQ(packets.Reason(), foundation::irGetOrderPackets);
  const TPreferencesExecuteBroadcast preferences(nullptr);
  EXPECT_EQ(preferences.Reason(), foundation::irSettingsExecute);
  // The two flags differ in both pairs, so swapped arguments would be noticed.
  for (const auto& [online, failed] : {std::pair{true, false}, std::pair{false, true}}) {
    const TZarelSessionOnlineBroadcast session(online, failed);
    EXPECT_EQ(session.Reason(), foundation::irZarelSessionOnline);
    EXPECT_EQ(session.Online(), online);
    EXPECT_EQ(session.Failed(), failed);
  }
}

}  // namespace

}  // namespace marketdata
