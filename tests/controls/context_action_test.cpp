/*
 * Checks how an action becomes a context and how that context is run. An action holds store, table
 * and parameter settings by name; CreateContext resolves them, preparation replaces parameter
 * references with values from the active window, and Execute hands the result to the action's own
 * handler or to the host. The browse and execute tests look at the built context directly, while
 * the host tests drive the path through Execute or Prepare. Tests that name a store need a live
 * TradingStore, because the name is looked up when the context is built.
 */
#include "controls/actions/context_action.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <memory>

#include "actions_test_helpers.h"
#include "controls/actions/action_enabler.h"
#include "controls/actions/contexts.h"
#include "controls/actions/display_actions.h"
#include "foundation/style/color_schemes.h"
#include "grid_test_helpers.h"
#include "table/error.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table_actions/action_group.h"
#include "vyx_test.h"

using namespace controls;
using controls::test_support::EnsureGridApplication;
using controls::test_support::TTestHost;
using controls::test_support::TTestTableWindow;

namespace {

// A store with a keyed ORDERS table and an unkeyed LOG table.
struct TradingStore {
  // Tests that begin with a TradingStore rely on this call and do not repeat it; the hosts and
  // windows they create later are widgets, which need an application object first.
  TradingStore() {
    EnsureGridApplication();
    // Actions reach the store through this name: SetStore("ActionsTest") yields this very object
    // when a context is built.
    store.reset(new table::TVyxStore(QStringLiteral("ActionsTest")));
    orders = store->Tables()->Add(QStringLiteral("ORDERS"));
    orders->Columns()->Add(QStringLiteral("ORDERNO"), table::dtInteger);
    orders->Columns()->Add(QStringLiteral("SECCODE"), table::dtAnsiString)->SetLength(12);
    orders->Columns()->Add(QStringLiteral("PRICE"), table::dtDouble);
    // This key is what a browse context falls back to when its order is empty; LOG gets none, to
    // cover the opposite case.
    orders->SetPrimaryKey(QStringLiteral("ORDERNO"));
    log = store->Tables()->Add(QStringLiteral("LOG"));
    log->Columns()->Add(QStringLiteral("TEXT"), table::dtAnsiString)->SetLength(20);
  }
  table::VyxPtr<table::TVyxStore> store;
  // Plain pointers to tables created by the store. A test may free a table itself, and must not
  // use the pointer afterwards.
  table::TVyxTable* orders;
  table::TVyxTable* log;
};

// Counts the contexts it builds.
class CountingAction : public TVyxSimpleAction {
public:
  using TVyxSimpleAction::TVyxSimpleAction;
  rtl::Ref<table::IVyxContext> CreateContext() override {
    // Counted before delegating, so a call that raises would be counted too.
    ++created;
    return TVyxSimpleAction::CreateContext();
  }
  int created = 0;
};

}  // namespace

// Only a full group of three closing dots is removed, so "Go.." keeps both of its dots. One
// ampersand goes, the first: "A&b&c..." loses its dots and becomes "Ab&c", and "Buy && Sell" keeps
// the second of its pair. The dots need not leave any text, as "..." gives an empty caption.
TEST(ContextAction, DisplayCaptionDropsTrailingDotsAndFirstAmpersand) {
  EnsureGridApplication();
  struct Case {
    const char* caption;
    const char* expect;
  };
  const Case cases[] = {
      {"&Withdraw...", "Withdraw"}, {"Buy && Sell", "Buy & Sell"}, {"A&b&c...", "Ab&c"}, {"...", ""},
      {"a&", "a"},                  {"..", ".."},                  {"Go..", "Go.."},     {"Save&...", "Save"},
  };
  for (const Case& c : cases) {
    TVyxSimpleAction action;
    action.setText(QString::fromUtf8(c.caption));
    EXPECT_EQ(action.DisplayCaption(), QString::fromUtf8(c.expect)) << c.caption;
  }
}

TEST(ContextAction, RejectedByActivatorIsDisabledAndBuildsNoContext) {
  EnsureGridApplication();
  TTestHost host;
  TVyxActionEnabler enabler(&host);  // no items: nothing accepts
  auto* action = new CountingAction(&host);
  action->SetActivator(&enabler);
  bool prepared = false;
  action->OnPrepare = [&](QObject*, const rtl::Ref<table::IVyxContext>&) { prepared = true; };

  // The refusal has to come before any work: Execute returns false, disables the action and leaves
  // the enabler index at -1, and the zero counters below show that neither the context nor either
  // prepare step was reached.
  EXPECT_FALSE(action->Execute());
  EXPECT_FALSE(action->isEnabled());
  EXPECT_EQ(action->Enabler(), -1);
  EXPECT_EQ(action->created, 0);
  EXPECT_EQ(host.fPrepared, 0);
  EXPECT_FALSE(prepared);
  EXPECT_TRUE(host.fExecuted.empty());
}

TEST(ContextAction, OwnHandlerReplacesHostExecuteButNotItsPrepare) {
  TradingStore data;
  data.orders->Insert({rtl::Variant(7), rtl::Variant(QStringLiteral("SBER")), rtl::Variant(101.5)});
  TTestHost host;
  TTestTableWindow window(data.orders->DefaultView(), &host);
  // The chosen row supplies the values for parameter references; here it is the SBER order.
  window.Choose(0);
  host.fActive = &window;
  auto* action = new TVyxSimpleAction(&host);
  action->setObjectName(QStringLiteral("actNote"));
  // A leading percent sign makes the value a reference to a column of the chosen row, so
  // "%SECCODE" becomes "SBER" in the prepared context.
  action->Params()->Put(QStringLiteral("SECCODE"), rtl::Variant(QStringLiteral("%SECCODE")));
  std::vector<QString> order;
  // Holds a reference to the context so that it can still be examined after Execute has returned.
  rtl::Ref<table::IVyxContext> handled;
  action->OnPrepare = [&](QObject*, const rtl::Ref<table::IVyxContext>&) { order.push_back("prepare"); };
  action->OnExecute = [&](QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
    EXPECT_EQ(Sender, action);
    order.push_back("execute");
    handled = Context;
  };

  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(host.fPrepared, 1);
  // With OnExecute assigned the host does not get the context to execute, although its prepare
  // step has run once.
  EXPECT_TRUE(host.fExecuted.empty());
  EXPECT_EQ(order, (std::vector<QString>{"prepare", "execute"}));
  ASSERT_TRUE(handled);
  // The context's code is taken from the action's object name.
  EXPECT_EQ(handled->GetCode(), QStringLiteral("actNote"));
  EXPECT_EQ(handled->GetParams()->Get(QStringLiteral("SECCODE")).ToString(), QStringLiteral("SBER"));
  // The action never sets MARKETID; it is there only because the context went through preparation.
  EXPECT_EQ(handled->GetParams()->Get(QStringLiteral("MARKETID")).ToString(), QStringLiteral("EQ"));
  // The action's own template is untouched.
  EXPECT_EQ(action->Params()->Get(QStringLiteral("SECCODE")).ToString(), QStringLiteral("%SECCODE"));
}

TEST(ContextAction, WithoutHostOrHandlerExecutesNothing) {
  EnsureGridApplication();
  TVyxSimpleAction action;
  // With no parent to search and no handler to call, Execute reports false instead of raising.
  EXPECT_FALSE(action.Execute());
}

TEST(ContextAction, HostIsFoundFromTheButtonThatFiredTheAction) {
  EnsureGridApplication();
  TTestHost host;
  host.resize(200, 100);
  auto* button = new QToolButton(&host);
  // The action lies outside the host: only the button's owner chain reaches it.
  TVyxSimpleAction action;
  action.setObjectName(QStringLiteral("actFree"));
  // Clicking the button now triggers the action, and the search for a host climbs from the button
  // to its parent.
  button->setDefaultAction(&action);
  host.show();
  QTest::mouseClick(button, Qt::LeftButton);
  // Asserted rather than expected, because the next line indexes the first element.
  ASSERT_EQ(host.fExecuted.size(), 1u);
  EXPECT_EQ(host.fExecuted[0]->GetCode(), QStringLiteral("actFree"));
  // The component that fired the action is forgotten once the click is handled; otherwise the
  // direct call below could still reach the host through the button.
  EXPECT_EQ(action.ActionComponent(), nullptr);

  // Called directly the action starts from itself, and finds no host.
  EXPECT_FALSE(action.Execute());
  EXPECT_EQ(host.fExecuted.size(), 1u);
}

// A stored set with exactly one member converts to that member; an empty set or one with several
// becomes mktAnything. "[mktNone]" is a set of one, so it gives mktNone and is not treated as
// empty.
TEST(ContextAction, StoredMarketsConvertToOneMarket) {
  EnsureGridApplication();
  struct Case {
    const char* text;
    table::TVyxMarketType expect;
  };
  const Case cases[] = {
      {"[mktEquities]", table::mktEquities},
      {"[mktEquities, mktCurrency]", table::mktAnything},
      {"[]", table::mktAnything},
      {"[mktNone]", table::mktNone},
  };
  for (const Case& c : cases) {
    TVyxSimpleAction action;
    // Starts from a market that no case expects, so a read that changed nothing would fail.
    action.SetMarket(table::mktGko);
    EXPECT_TRUE(action.ReadStoredProperty(QStringLiteral("Markets"), QString::fromLatin1(c.text))) << c.text;
    EXPECT_EQ(action.Market(), c.expect) << c.text;
  }
  TVyxSimpleAction action;
  action.SetMarket(table::mktGko);
  // The return value tells whether the name was recognised: ActionID is accepted without touching
  // the market, while Caption is left to the caller with false.
  EXPECT_TRUE(action.ReadStoredProperty(QStringLiteral("ActionID"), QStringLiteral("{1234}")));
  EXPECT_FALSE(action.ReadStoredProperty(QStringLiteral("Caption"), QStringLiteral("x")));
  EXPECT_EQ(action.Market(), table::mktGko);
  // An unknown market name raises, and the earlier market survives the failed conversion.
  EXPECT_THROW(action.ReadStoredProperty(QStringLiteral("Markets"), QStringLiteral("[mktMoon]")), rtl::EConvertError);
  EXPECT_EQ(action.Market(), table::mktGko);
}

TEST(BrowseContext, EmptyOrderTakesThePrimaryKeyOfAKeyedTable) {
  TradingStore data;
  struct Case {
    const char* table;
    const char* order;
    const char* expect;
  };
  // An explicit order is kept as written, "PRICE desc" included; only an empty one is replaced,
  // and LOG has no key to replace it with.
  const Case cases[] = {
      {"ORDERS", "", "ORDERNO"}, {"ORDERS", "PRICE desc", "PRICE desc"}, {"LOG", "", ""}};
  for (const Case& c : cases) {
    TVyxBrowseAction action;
    action.SetStore(QStringLiteral("ActionsTest"));
    action.SetTable(QString::fromLatin1(c.table));
    action.SetOrder(QString::fromLatin1(c.order));
    auto context = action.CreateContext().As<table::IVyxBrowseContext>();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->GetOrder(), QString::fromLatin1(c.expect)) << c.table << " " << c.order;
    // No table to load was named, so it defaults to the browsed table.
    EXPECT_EQ(context->GetTableToLoad(), context->GetTable());
  }
}

TEST(BrowseContext, LateBindingToleratesAMissingStoreOtherwiseNameNotFound) {
  TradingStore data;
  TVyxBrowseAction action;
  action.SetStore(QStringLiteral("NoSuchStore"));
  action.SetTable(QStringLiteral("ORDERS"));
  // Without late binding an unknown store raises while the context is being built; with the option
  // set below, the same action yields a context whose store and tables are null.
  EXPECT_THROW(action.CreateContext(), table::EVyxError);
  action.SetOptions({table::boLateBinding});
  auto context = action.CreateContext().As<table::IVyxBrowseContext>();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->GetStore(), nullptr);
  EXPECT_EQ(context->GetTable(), nullptr);
  EXPECT_EQ(context->GetTableToLoad(), nullptr);

  // A missing table to load raises too, and leaves nothing registered behind.
  TVyxBrowseAction missing;
  missing.SetStore(QStringLiteral("ActionsTest"));
  missing.SetTable(QStringLiteral("ORDERS"));
  // The store and ORDERS both exist, so only this name can cause the failure.
  missing.SetTableToLoad(QStringLiteral("NOSUCH"));
  EXPECT_THROW(missing.CreateContext(), table::EVyxError);
}

TEST(BrowseContext, OneRegistrationPerTableFollowsBothFields) {
  TradingStore data;
  TVyxBrowseAction action;
  action.SetStore(QStringLiteral("ActionsTest"));
  action.SetTable(QStringLiteral("ORDERS"));
  auto context = action.CreateContext().As<table::IVyxBrowseContext>();
  // Both fields start out on ORDERS, which is the case where a single registration has to serve
  // two fields.
  ASSERT_EQ(context->GetTableToLoad(), data.orders);
  // Dropping one field keeps the table registered for the other.
  context->SetTable(data.log);
  EXPECT_EQ(context->GetTable(), data.log);
  // Freeing the table must clear the field that still points to it, while the field moved to LOG
  // stays as it is.
  table::TVyxItem::Free(data.orders);
  EXPECT_EQ(context->GetTableToLoad(), nullptr);
  EXPECT_EQ(context->GetTable(), data.log);
  // Released while LOG still lives: LOG must not keep a listener of a freed context.
  context.reset();
  table::TVyxItem::Free(data.log);
}

TEST(BrowseContext, CopiesTheActionsGroupFieldsAndColours) {
  TradingStore data;
  table::TVyxActionGroup group;
  TVyxSimpleAction member;
  group.Items()->Add()->SetAction(&member);
  TVyxBrowseAction action;
  action.SetStore(QStringLiteral("ActionsTest"));
  action.SetTable(QStringLiteral("ORDERS"));
  action.SetActions(&group);
  action.SetFields({QStringLiteral("ORDERNO"), QStringLiteral("PRICE")});
  action.SetHiddenFields({QStringLiteral("SECCODE")});
  action.setText(QStringLiteral("&Orders..."));
  action.SetImageIndex(12);
  // Colours travel by way of the styler: each named entry should turn up among the styles of the
  // context's TVyxBrowseStyler, which is looked up below.
  action.Colors()->Add()->SetName(QStringLiteral("Buy"));
  auto context = action.CreateContext().As<table::IVyxBrowseContext>();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->GetItems()->Count(), 1);
  EXPECT_EQ(context->GetItems()->GetItem(0)->Action(), &member);
  EXPECT_EQ(*context->GetFields(), action.Fields());
  EXPECT_EQ(*context->GetHiddenFields(), action.HiddenFields());
  // The caption is the cleaned display form, without the ampersand and the three dots, not the raw
  // action text.
  EXPECT_EQ(context->GetCaption(), QStringLiteral("Orders"));
  EXPECT_EQ(context->GetImageIndex(), 12);
  auto* styler = dynamic_cast<TVyxBrowseStyler*>(context->GetStyler());
  ASSERT_NE(styler, nullptr);
  EXPECT_NE(styler->Styles()->Items()->Find(QStringLiteral("Buy")), nullptr);
  // The group is not owned: its destruction only clears the link.
  TVyxBrowseAction* other = &action;
  { table::TVyxActionGroup gone; other->SetActions(&gone); }
  EXPECT_EQ(action.Actions(), nullptr);
}

TEST(ExecuteContext, CarriesTheTransactionAndFindsItsStore) {
  TradingStore data;
  TVyxExecuteAction action;
  action.SetTransaction(QStringLiteral("OPR_SET_BANKACCMODE"));
  action.SetConfirmation(QStringLiteral("logoff user"));
  action.SetOptions({table::eoDialog});
  auto context = action.CreateContext().As<table::IVyxExecuteContext>();
  ASSERT_TRUE(context);
  // An empty store name is allowed and gives a null store; a name that is set but unknown, as at
  // the end of this test, raises.
  EXPECT_EQ(context->GetStore(), nullptr);
  EXPECT_EQ(context->GetTransaction(), QStringLiteral("OPR_SET_BANKACCMODE"));
  EXPECT_EQ(context->GetConfirmation(), QStringLiteral("logoff user"));
  EXPECT_TRUE(context->GetOptions().Contains(table::eoDialog));
  action.SetStore(QStringLiteral("ActionsTest"));
  EXPECT_EQ(action.CreateContext().As<table::IVyxExecuteContext>()->GetStore(), data.store.get());
  action.SetStore(QStringLiteral("Elsewhere"));
  EXPECT_THROW(action.CreateContext(), table::EVyxError);
}

TEST(ContextAction, CopyTakesOnlyThePartsBothKindsHave) {
  EnsureGridApplication();
  TVyxExecuteAction execute;
  execute.setText(QStringLiteral("Withdraw"));
  execute.SetMarket(table::mktCurrency);
  execute.SetRoles({apTrader});
  execute.SetOrderMethods(5);
  execute.SetUpdateCode(9);
  execute.SetTransaction(QStringLiteral("WD_ORDER"));
  execute.Params()->Put(QStringLiteral("ORDERNO"), rtl::Variant(QStringLiteral("%ORDERNO")));
  TVyxBrowseAction browse;
  browse.SetTable(QStringLiteral("ORDERS"));
  browse.SetOrder(QStringLiteral("ORDERNO"));

  // Copying between kinds carries text, market, roles, methods, update code and parameters. The
  // table and order of the browse action have no counterpart in the source and keep their values.
  execute.AssignTo(&browse);
  EXPECT_EQ(browse.text(), QStringLiteral("Withdraw"));
  EXPECT_EQ(browse.Market(), table::mktCurrency);
  EXPECT_EQ(browse.Roles(), TVyxActionRoles{apTrader});
  EXPECT_EQ(browse.OrderMethods(), 5u);
  EXPECT_EQ(browse.UpdateCode(), 9u);
  EXPECT_NE(browse.Params()->Find(QStringLiteral("ORDERNO")), nullptr);
  EXPECT_EQ(browse.Table(), QStringLiteral("ORDERS"));
  EXPECT_EQ(browse.Order(), QStringLiteral("ORDERNO"));

  TVyxExecuteAction target;
  target.SetTransaction(QStringLiteral("KEEP"));
  // Changed from the market copied above, so that the next copy has something new to show.
  browse.SetMarket(table::mktFO);
  browse.AssignTo(&target);
  EXPECT_EQ(target.Market(), table::mktFO);
  EXPECT_EQ(target.Transaction(), QStringLiteral("KEEP"));
  // Between two execute actions the transaction is shared by both kinds, so this time KEEP is
  // replaced.
  execute.AssignTo(&target);
  EXPECT_EQ(target.Transaction(), QStringLiteral("WD_ORDER"));
}

TEST(ContextAction, FindByCodeIgnoresAsciiCaseAndOtherClasses) {
  EnsureGridApplication();
  QObject owner;
  // Has the same name and is the first child, so a search that ignored the class would stop here.
  auto* plain = new QAction(&owner);
  plain->setObjectName(QStringLiteral("actOrders"));
  auto* first = new TVyxSimpleAction(&owner);
  first->setObjectName(QStringLiteral("actOrders"));
  auto* second = new TVyxBrowseAction(&owner);
  second->setObjectName(QStringLiteral("ACTORDERS"));
  // Both context actions match once case is ignored; the earlier child is returned. An unknown
  // code or a null owner gives null.
  EXPECT_EQ(FindContextActionByCode(&owner, QStringLiteral("ACTorders")), first);
  EXPECT_EQ(FindContextActionByCode(&owner, QStringLiteral("actTrades")), nullptr);
  EXPECT_EQ(FindContextActionByCode(nullptr, QStringLiteral("actOrders")), nullptr);
}

TEST(ContextAction, OffersItsMarketAndMethodsToTheRightsManager) {
  EnsureGridApplication();
  TVyxExecuteAction action;
  action.SetMarket(table::mktEquities);
  action.SetOrderMethods(3);
  // Goes through a QAction pointer on purpose: the interface must be reachable by code that knows
  // the object only as a QAction.
  auto* access = dynamic_cast<foundation::IAccessContextAction*>(static_cast<QAction*>(&action));
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->AccessMarket(), table::mktEquities);
  EXPECT_EQ(access->AccessOrderMethods(), 3u);
  access->SetAccessMarket(table::mktNone);
  EXPECT_EQ(action.Market(), table::mktNone);
}

TEST(ContextAction, HostFillsParametersFromTheActiveWindowsRowAndContext) {
  TradingStore data;
  // The null price drives two cases below: a plain reference to it drops the parameter, and a list
  // of alternatives moves past it.
  data.orders->Insert({rtl::Variant(7), rtl::Variant(QStringLiteral("SBER")), rtl::Null()});
  TVyxBrowseAction kind;
  kind.setObjectName(QStringLiteral("Orders"));
  kind.SetStore(QStringLiteral("ActionsTest"));
  kind.SetTable(QStringLiteral("ORDERS"));
  // ORDERS has no ACCOUNT column, so "%ACCOUNT" can be answered only from the context given to the
  // window.
  kind.Params()->Put(QStringLiteral("ACCOUNT"), rtl::Variant(QStringLiteral("A1")));
  TTestHost host;
  TTestTableWindow window(data.orders->DefaultView(), &host);
  window.SetContext(kind.CreateContext());
  window.Choose(0);
  host.fActive = &window;

  TVyxSimpleAction action(&host);
  table::TVyxParams* params = action.Params();
  params->Put(QStringLiteral("SECCODE"), rtl::Variant(QStringLiteral("%SECCODE")));
  params->Put(QStringLiteral("PRICE"), rtl::Variant(QStringLiteral("%PRICE")));
  // LIMIT has no value of its own, only alternatives tried in order: "%PRICE" is null and is
  // skipped because of poSkipNull, then "%ORDERNO" gives 7.
  table::TVyxParam* fallback = params->Put(QStringLiteral("LIMIT"), rtl::Variant());
  fallback->Items()->Add()->SetValue(rtl::Variant(QStringLiteral("%PRICE")));
  fallback->Items()->Add()->SetValue(rtl::Variant(QStringLiteral("%ORDERNO")));
  // The options are read, extended and written back, so those already set are kept.
  table::TVyxParamOptions skipNull = fallback->Options();
  skipNull.Include(table::poSkipNull);
  fallback->SetOptions(skipNull);
  params->Put(QStringLiteral("ACCOUNT"), rtl::Variant(QStringLiteral("%ACCOUNT")));
  // A doubled percent sign does not start a reference; the text passes through unchanged, both
  // signs included.
  params->Put(QStringLiteral("QTY"), rtl::Variant(QStringLiteral("%%5")));

  // Prepare builds and fills the context without executing it, so the parameters can be checked on
  // their own.
  rtl::Ref<table::IVyxContext> context = action.Prepare();
  table::TVyxParams* filled = context->GetParams();
  EXPECT_EQ(filled->Get(QStringLiteral("SECCODE")).ToString(), QStringLiteral("SBER"));
  EXPECT_EQ(filled->Find(QStringLiteral("PRICE")), nullptr);  // a null cell without null options
  EXPECT_EQ(filled->Get(QStringLiteral("LIMIT")).ToInteger(), 7);
  EXPECT_EQ(filled->Get(QStringLiteral("ACCOUNT")).ToString(), QStringLiteral("A1"));
  EXPECT_EQ(filled->Get(QStringLiteral("QTY")).ToString(), QStringLiteral("%%5"));
  EXPECT_EQ(filled->Get(QStringLiteral("MARKETID")).ToString(), QStringLiteral("EQ"));
}
