// Window relations: field lists, the case-blind registry and its invariants,
// and masters driving detail windows that open and close on a real desktop:
// implicit values into a table window's link parameters, explicit ones into
// its own parameters, fakers, renames during a change batch, drops, closing,
// and the translation of linked parameters for lookup editors.
#include "windows/relations.h"

#include "controls/actions/context_action.h"
#include "controls/actions/contexts.h"
#include "controls/actions/display_actions.h"
#include "desktop_host_double.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "table/table.h"
#include "table/view_filter.h"
#include "table_actions/context.h"
#include "vyx_test.h"
#include "windows_test_helpers.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace windows::relations_testing {
namespace {

using rtl::Variant;
using table::TVyxParam;
using table::TVyxParams;

// Gives a text value; a numeric one, such as the -1 of the REPORTNO faker, is built with Variant
// directly.
Variant V(const char* Text) { return Variant(QString::fromLatin1(Text)); }
QString S(const char* Text) { return QString::fromLatin1(Text); }

// "NAME=value" for each parameter of a set, in order.
QStringList Dump(const TVyxParams* Params) {
  QStringList result;
  for (int i = 0; i < Params->Count(); ++i) {
    const TVyxParam* p = Params->GetItem(i);
    // A parameter without a value turns into an empty text, so it shows as "CLIENTFIRM=", while a
    // parameter that is absent leaves no entry at all. The tests below rely on telling these two
    // apart.
    result << p->Name() + u'=' + p->Value().ToString();
  }
  return result;
}

// A data window as the relations see it: a display with the action's context
// and, as a table window, link parameters. It counts the change events of
// both sets, so that a test sees how often the window would react.
class FakeWindow : public QWidget,
                   public controls::IMDIChild,
                   public table::IVyxDisplay,
                   public IVyxLinkedBrowser,
                   public table::TUncountedInterface {
public:
  // The window watches two sets. The link parameters are a member and live as long as the window
  // does; the own parameters belong to the context, which is reference counted and shared, so that
  // handler is added next to whatever else listens there.
  explicit FakeWindow(controls::TVyxContextAction* Action) : fContext(new controls::TVyxContext(Action)) {
    fLinkParams.SetOnUpdate(table::TCollectionEvent(this, &FakeWindow::LinkParamsUpdate));
    fContext->GetParams()->AppendHandler(table::TCollectionEvent(this, &FakeWindow::OwnParamsUpdate));
  }
  ~FakeWindow() override {
    // The handler holds a bare pointer to this window, while others may still hold the context.
    // Left registered, a later change of its parameters would call into a destroyed window.
    fContext->GetParams()->RemoveHandler(table::TCollectionEvent(this, &FakeWindow::OwnParamsUpdate));
  }

  QWidget* Interior() override { return this; }
  // The frame is remembered because a window is closed by deleting its frame; see World::Close.
  void SetFrame(controls::TMDIFrame* Frame) override { fFrame = Frame; }
  QObject* Component() override { return this; }

  void CopyToClipboard(bool) override {}
  rtl::Ref<table::IVyxContext> GetContext() override { return fContext; }
  void SetContext(const rtl::Ref<table::IVyxContext>& Value) override { fContext = Value; }
  void CopyParams(TVyxParams*) override {}
  void FillParams(TVyxParams*) override {}
  uint32_t GetMethods() override { return 0; }
  QString LayoutCode() override { return QString(); }

  // Implicit details write here, explicit ones into the set that Own() returns. Keeping the two
  // apart lets a test check that a relation touches only the set of its kind.
  TVyxParams* GetLinkParams() override { return &fLinkParams; }

  TVyxParams* Own() const { return fContext->GetParams(); }
  controls::TMDIFrame* Frame() const { return fFrame; }
  // Both counters rise once for each update event, so one batch on the master should add exactly
  // 1, however many steps the batch held.
  int fLinkUpdates = 0;
  int fOwnUpdates = 0;

private:
  void LinkParamsUpdate(rtl::TCollection*, rtl::TCollectionItem*) { ++fLinkUpdates; }
  void OwnParamsUpdate(rtl::TCollection*, rtl::TCollectionItem*) { ++fOwnUpdates; }

  rtl::Ref<table::IVyxContext> fContext;
  TVyxParams fLinkParams;
  controls::TMDIFrame* fFrame = nullptr;
};

// A base class and not a member, because bases are constructed before members: the application
// object has to exist before World creates its first QWidget.
struct Application {
  Application() { windows::testing::EnsureApplication(); }
};

// The main window's side in small: a desktop with one board and sheet on a
// shown screen, the relations attached to it as the main window attaches
// them, and the actions of the window kinds.
struct World : Application {
  World() {
    screen->resize(800, 600);
    screen->show();
    controls::TMDIBoard* board = host.Desktop().Append(screen.get());
    sheet = board->Append(S("Orders"), -1, QString());
    board->SetActive(1);
    // Attached once the board and sheet are in place and before a test opens any window, so each
    // opening and closing in a test reaches the relations through the desktop.
    relations.Attach(DesktopHost()->Desktop());
  }

  controls::TVyxBrowseAction* Browse(const char* Code, const char* Table = "") {
    auto* action = new controls::TVyxBrowseAction(&actions);  // owned by actions
    // The object name serves as the code under which the relations file an action. Each call makes
    // a new action, so two calls with "Firms" give two actions that share one code.
    action->setObjectName(S(Code));
    action->SetTable(S(Table));
    return action;
  }
  controls::TVyxContextAction* Plain(const char* Code) {
    // Opens no table window, so it can carry an explicit detail but is refused for an implicit
    // one.
    auto* action = new controls::TVyxSimpleAction(&actions);  // owned by actions
    action->setObjectName(S(Code));
    return action;
  }
  // Opened through the desktop: the frame's opening links the window.
  FakeWindow* Open(controls::TVyxContextAction* Action) {
    auto* window = new FakeWindow(Action);  // owned by its frame
    sheet->Append(window)->Display();
    return window;
  }
  // Frees the frame, which frees the window after telling the desktop.
  void Close(FakeWindow* Window) { delete Window->Frame(); }

  // What the main window does when its firm selection changes: one batch on
  // the master's filter.
  static void Select(TMasterPeer* Master, const char* Field, const char* Value) {
    table::TVyxFilter* filter = Master->Filter();
    // The batch folds clearing, adding and activating into one change. Without it the details
    // could see the empty state in between, and the update counts of 1 per Select that the tests
    // expect would not hold.
    filter->EnterChanges();
    filter->Params()->Clear();
    // With a null Value nothing follows the Clear, so the set stays empty: this is how a test
    // empties the master.
    if (Value) filter->Params()->Add(S(Field), V(Value));
    filter->SetActive(filter->Filled());
    filter->LeaveChanges();
  }

  // Members are destroyed in reverse order: first the relations, which take themselves off the
  // desktop, then the host and the screen, and last the actions that the peers and window contexts
  // refer to. Moving the host below the relations would let them leave a desktop that is already
  // gone.
  QObject actions;
  std::unique_ptr<QWidget> screen = std::make_unique<QWidget>();
  DesktopHostDouble host;
  TRelationsManager relations;
  controls::TMDILayer* sheet = nullptr;
};

TEST(FieldList, SplitsOnCommasAndBlanksAndKeepsQuotedItems) {
  struct Case { const char* text; QStringList expect; };
  // Blanks around a comma belong to the separator, so " INDEXBOARD , INDEXCODE " gives two items,
  // while two commas in a row enclose an empty one. Inside quotes a blank is kept and a doubled
  // quote stands for a single one. An empty text gives no items, not one empty item.
  const Case cases[] = {
      {"BANKACCID", {"BANKACCID"}},
      {"SECBOARD,SECCODE", {"SECBOARD", "SECCODE"}},
      {" INDEXBOARD , INDEXCODE ", {"INDEXBOARD", "INDEXCODE"}},
      {"FIRMID CPFIRMID", {"FIRMID", "CPFIRMID"}},
      {"\"A B\",C", {"A B", "C"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"A,,B", {"A", "", "B"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFieldList(QString::fromUtf8(c.text)), c.expect) << c.text;
}

TEST(RelationsManager, RegistersEachMasterOnceByCodeInAnyCase) {
  World w;
  TMasterPeer* master = w.relations.RegisterMaster(w.Browse("BankAccounts"), S("BANKACCID"));
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->Fields(), QStringList{S("BANKACCID")});
  // The filter exists from registration on, but stays inactive until something is selected.
  ASSERT_NE(master->Filter(), nullptr);
  EXPECT_FALSE(master->Filter()->Active());
  // The code differs only in case and the field list is the same, so the existing peer is returned
  // and the new action adds no second master.
  EXPECT_EQ(w.relations.RegisterMaster(w.Browse("BANKACCOUNTS"), S("BANKACCID")), master);
  EXPECT_EQ(w.relations.FindMaster(S("bankaccounts")), master);
  TMasterPeer* other = w.relations.RegisterMaster(w.Browse("Indices"), S("INDEXBOARD,INDEXCODE"));
  EXPECT_NE(other, master);
  EXPECT_EQ(w.relations.Count(), 2);
  // This context hangs on an action of its own, not on the registered one, so the master can only
  // be found by comparing codes.
  const rtl::Ref<table::IVyxContext> context(new controls::TVyxContext(w.Plain("INDICES")));
  EXPECT_EQ(w.relations.FindMaster(context.get()), other);
  // From here on only the manager is asked; the two peer pointers are not touched again.
  w.relations.ClearRelations();
  EXPECT_EQ(w.relations.Count(), 0);
  EXPECT_EQ(w.relations.FindMaster(S("BankAccounts")), nullptr);
}

TEST(RelationsManager, RefusesBrokenRegistrations) {
  // Each run has to end in an rtl::Exception whose message contains the expected text.
  // Expectations inside a run cover the steps that must still succeed.
  struct Case { const char* name; std::function<void(World&)> run; const char* expect; };
  const Case cases[] = {
      {"an existing master with another field list",
       [](World& w) {
         w.relations.RegisterMaster(w.Browse("Securities"), S("SECBOARD,SECCODE"));
         // The separator differs but both texts parse to the same two fields, so this repeat is
         // accepted. Only the next call, with SECCODE alone, really changes the list and throws.
         EXPECT_NO_THROW(w.relations.RegisterMaster(w.Browse("Securities"), S("SECBOARD SECCODE")));
         w.relations.RegisterMaster(w.Browse("securities"), S("SECCODE"));
       },
       "Hoops!"},
      {"an implicit detail that opens no table window",
       [](World& w) {
         TMasterPeer* master = w.relations.RegisterMaster(w.Browse("Firms"), S("FIRMID"));
         master->Add(w.Plain("SendMessage"), S("FIRMID"), rkImplicit, {}, table::prEQ);
       },
       "Implicit relations are valid only for browsers"},
      {"a second detail of the same code",
       [](World& w) {
         TMasterPeer* master = w.relations.RegisterMaster(w.Browse("Firms"), S("FIRMID"));
         TDetailPeer* first = master->Add(w.Browse("Orders"), S("FIRMID"), rkImplicit, {}, table::prEQ);
         // The guard runs while the exception from the last Add unwinds the lambda, the one moment
         // when the failure has happened and both pointers are still in scope. It shows that the
         // refused Add left the first detail as it was.
         const rtl::ScopeGuard check([&] {
           EXPECT_EQ(master->Count(), 1);
           EXPECT_EQ(master->Find(S("orders")), first);
           EXPECT_EQ(first->Method(), rkImplicit);
         });
         // Kind and fields differ from the first detail, yet the code "ORDERS" equals "Orders"
         // without regard to case, and that alone makes it a duplicate.
         master->Add(w.Plain("ORDERS"), S("CPFIRMID"), rkExplicit, {}, table::prEQ);
       },
       "String list does not allow duplicates"},
  };
  for (const Case& c : cases) {
    // A new world for each case, since two of them register "Firms" and must not meet each other's
    // master.
    World w;
    try {
      c.run(w);
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const rtl::Exception& e) {
      EXPECT_TRUE(e.Message().contains(S(c.expect))) << c.name << ": " << e.Message().toStdString();
    }
  }
}

// A master "Firms" by FIRMID with an implicit detail "Orders" (a table window
// by FIRMID) and an explicit detail "Limits" whose windows carry their own
// CLIENTFIRM parameter, shown as "Firm" and not looked up.
struct FirmWorld : World {
  FirmWorld() {
    firms = relations.RegisterMaster(Browse("Firms", "FIRMS"), S("FIRMID"));
    orders = firms->Add(Browse("Orders", "ORDERS"), S("FIRMID"), rkImplicit,
                        {table::poStorable, table::poFirmId}, table::prEQ);
    controls::TVyxContextAction* limitsAction = Plain("Limits");
    // Windows opened from this action start with the parameter, still without a value: their own
    // set reads "CLIENTFIRM=" before the master has sent anything.
    TVyxParam* own = limitsAction->Params()->Add(S("CLIENTFIRM"), Variant());
    own->SetAlias(S("Firm"));
    own->SetOptions({table::poNoLookup});
    // The options given here differ on purpose from the poNoLookup of the window's parameter, so a
    // case can tell whose options survive an update.
    limits = firms->Add(limitsAction, S("CLIENTFIRM"), rkExplicit, {table::poStorable}, table::prEQ);
  }
  void Select(const char* Value) { World::Select(firms, "FIRMID", Value); }

  TMasterPeer* firms = nullptr;
  TDetailPeer* orders = nullptr;
  TDetailPeer* limits = nullptr;
};

TEST(Relations, EdgeCases) {
  struct Case { const char* name; std::function<void(FirmWorld&)> run; };
  const Case cases[] = {
      {"an emptied master takes the implicit values away and puts the enabled fakers in; explicit ones stay",
       [](FirmWorld& w) {
         FakeWindow* table = w.Open(w.orders->Action());
         FakeWindow* limits = w.Open(w.limits->Action());
         w.Select("F1");
         EXPECT_EQ(Dump(table->GetLinkParams()), QStringList{"FIRMID=F1"});
         EXPECT_EQ(Dump(limits->Own()), QStringList{"CLIENTFIRM=F1"});
         w.Select(nullptr);
         EXPECT_EQ(Dump(table->GetLinkParams()), QStringList{});
         // An explicit relation only fills a parameter that the window already owns. With no new
         // value to give, it leaves F1 there and does not remove the parameter.
         EXPECT_EQ(Dump(limits->Own()), QStringList{"CLIENTFIRM=F1"});
         // The link's own record is emptied together with the window's set and does not linger at
         // F1.
         EXPECT_EQ(w.orders->GetLink(0)->Actual()->Count(), 0);
         // Filling the fakers enables them: the window gets them at once.
         w.orders->Fakers()->Add(S("REPORTNO"), Variant(-1));
         EXPECT_EQ(Dump(table->GetLinkParams()), QStringList{"REPORTNO=-1"});
         // Fakers stand in only while the master is empty: a real value replaces REPORTNO=-1 with
         // FIRMID=F2, and emptying the master again brings the faker back.
         w.Select("F2");
         EXPECT_EQ(Dump(table->GetLinkParams()), QStringList{"FIRMID=F2"});
         w.Select(nullptr);
         EXPECT_EQ(Dump(table->GetLinkParams()), QStringList{"REPORTNO=-1"});
       }},
      {"explicit values keep the window's options and alias",
       [](FirmWorld& w) {
         FakeWindow* limits = w.Open(w.limits->Action());
         w.Select("F1");
         const TVyxParam* p = limits->Own()->Find(S("CLIENTFIRM"));
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(p->Alias(), S("Firm"));
         // The detail was added with poStorable, but only the value is carried over, so the
         // window's poNoLookup remains.
         EXPECT_EQ(p->Options(), table::TVyxParamOptions{table::poNoLookup});
         EXPECT_EQ(limits->fOwnUpdates, 1);
       }},
      {"a rename during a change batch waits for the batch; outside one it is applied at once",
       [](FirmWorld& w) {
         FakeWindow* table = w.Open(w.orders->Action());
         FakeWindow* limits = w.Open(w.limits->Action());
         w.Select("F1");
         w.firms->Filter()->EnterChanges();
         // SetFields returns at once, but with the batch open the new names are only noted as
         // uoRename in Pending(); the windows keep the old name and value until the batch ends.
         w.orders->SetFields({S("OWNERFIRM")});
         w.limits->SetFields({S("LIMITFIRM")});
         EXPECT_EQ(Dump(table->GetLinkParams()), QStringList{"FIRMID=F1"});
         EXPECT_EQ(Dump(limits->Own()), QStringList{"CLIENTFIRM=F1"});
         EXPECT_TRUE(w.orders->Pending().Contains(uoRename));
         // The master's own field is still called FIRMID; only the details were renamed. Leaving
         // the batch then applies name and value together, so FIRMID=F1 becomes OWNERFIRM=F2.
         w.firms->Filter()->Params()->Put(S("FIRMID"), V("F2"));
         w.firms->Filter()->LeaveChanges();
         EXPECT_EQ(Dump(table->GetLinkParams()), QStringList{"OWNERFIRM=F2"});
         EXPECT_EQ(Dump(limits->Own()), QStringList{"LIMITFIRM=F2"});
         EXPECT_EQ(limits->Own()->GetItem(0)->Alias(), S("Firm"));
         EXPECT_TRUE(w.orders->Pending().IsEmpty());
         // No batch is open now, so the name changes immediately and the value F2 stays.
         w.orders->SetFields({S("FIRMID")});
         EXPECT_EQ(Dump(table->GetLinkParams()), QStringList{"FIRMID=F2"});
       }},
      {"an explicit window opened later waits for the next change; an implicit one is served at once",
       [](FirmWorld& w) {
         // The selection comes before both windows open, so what they hold right after opening
         // shows how each kind treats a newcomer.
         w.Select("F1");
         FakeWindow* limits = w.Open(w.limits->Action());
         FakeWindow* table = w.Open(w.orders->Action());
         EXPECT_EQ(Dump(limits->Own()), QStringList{"CLIENTFIRM="});
         EXPECT_EQ(Dump(w.limits->GetLink(0)->Origin()), QStringList{"CLIENTFIRM="});
         EXPECT_EQ(Dump(table->GetLinkParams()), QStringList{"FIRMID=F1"});
         w.Select("F2");
         EXPECT_EQ(Dump(limits->Own()), QStringList{"CLIENTFIRM=F2"});
         // Origin() keeps the parameters as the window brought them, so it still has no value
         // after F2 has gone into the window itself.
         EXPECT_EQ(Dump(w.limits->GetLink(0)->Origin()), QStringList{"CLIENTFIRM="});
       }},
      {"two windows of a kind both follow the master; a drop updates only its window",
       [](FirmWorld& w) {
         FakeWindow* one = w.Open(w.orders->Action());
         FakeWindow* two = w.Open(w.orders->Action());
         w.Select("F1");
         EXPECT_EQ(Dump(one->GetLinkParams()), QStringList{"FIRMID=F1"});
         EXPECT_EQ(Dump(two->GetLinkParams()), QStringList{"FIRMID=F1"});
         EXPECT_EQ(one->fLinkUpdates, 1);
         EXPECT_EQ(two->fLinkUpdates, 1);
         // A filter of its own stands for the dropped value; the master's filter keeps F1, which
         // is why the other window must not change.
         table::TVyxFilter dropped;
         dropped.Params()->Add(S("FIRMID"), V("F9"));
         dropped.SetActive(dropped.Filled());
         // The third argument narrows the update to one window. Without it both windows of the
         // detail would take F9.
         w.orders->Update(TUpdateOptions{uoForce}, &dropped, two);
         EXPECT_EQ(Dump(one->GetLinkParams()), QStringList{"FIRMID=F1"});
         EXPECT_EQ(Dump(two->GetLinkParams()), QStringList{"FIRMID=F9"});
       }},
      {"without uoForce a detail is updated only while its action is enabled",
       [](FirmWorld& w) {
         FakeWindow* table = w.Open(w.orders->Action());
         w.firms->Filter()->Params()->Add(S("FIRMID"), V("F1"));
         w.orders->Action()->setEnabled(false);
         // The call is the same as the one below, with the same empty options. Only the enabled
         // state of the action differs between them, so it alone decides whether the window is
         // served.
         w.orders->Update(TUpdateOptions{}, w.firms->Filter());
         EXPECT_EQ(Dump(table->GetLinkParams()), QStringList{});
         w.orders->Action()->setEnabled(true);
         w.orders->Update(TUpdateOptions{}, w.firms->Filter());
         EXPECT_EQ(Dump(table->GetLinkParams()), QStringList{"FIRMID=F1"});
       }},
      {"values beyond the detail's fields keep the master's names",
       [](FirmWorld& w) {
         FakeWindow* table = w.Open(w.orders->Action());
         // Names are matched by position: the detail has one field, so the first value is called
         // FIRMID after it, and the second, with no field at its place, keeps the name USERID.
         table::TVyxFilter two;
         two.Params()->Add(S("FIRMID"), V("F1"));
         two.Params()->Add(S("USERID"), V("U1"));
         two.SetActive(true);
         w.orders->Update(TUpdateOptions{uoForce}, &two);
         EXPECT_EQ(Dump(table->GetLinkParams()), (QStringList{"FIRMID=F1", "USERID=U1"}));
       }},
      {"a window freed before its frame is dropped, never called",
       [](FirmWorld& w) {
         FakeWindow* gone = w.Open(w.orders->Action());
         FakeWindow* kept = w.Open(w.orders->Action());
         // Deletes the window behind the back of its frame, which stays open, so no closing of the
         // frame announces the loss.
         delete gone;
         w.Select("F1");
         // Counted after the Select, so the test does not settle when the dead link goes, only
         // that it is gone by then and was not written to.
         EXPECT_EQ(w.orders->LinkCount(), 1);
         EXPECT_EQ(Dump(kept->GetLinkParams()), QStringList{"FIRMID=F1"});
       }},
      {"MapLinkedParams for a context that is no detail empties the parameters",
       [](FirmWorld& w) {
         TVyxParams params;
         params.Add(S("FIRMID"), V("F1"));
         // Firms is registered as a master only, so there are no detail fields to translate from.
         // The set is emptied rather than passed on under names that mean nothing to the table.
         const rtl::Ref<table::IVyxContext> context(new controls::TVyxContext(w.firms->Action()));
         table::TVyxTable orders(S("ORDERS"));
         w.relations.MapLinkedParams(context.get(), &orders, &params);
         EXPECT_EQ(params.Count(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FirmWorld w;
    c.run(w);
  }
}

TEST(Relations, MapLinkedParamsTranslatesFromTheLastParameterToTheFirst) {
  World w;
  TMasterPeer* securities = w.relations.RegisterMaster(w.Browse("Securities"), S("SECBOARD,SECCODE"));
  controls::TVyxContextAction* quotes = w.Browse("Quotes", "QUOTES");
  securities->Add(quotes, S("BOARD,CODE"), rkImplicit, {}, table::prEQ);
  securities->Add(w.Browse("Trades", "TRADES"), S("TRADEBOARD,TRADECODE"), rkImplicit, {}, table::prEQ);
  // Also opens TRADES but names only one field. Its code sorts after "Trades", so it must not be
  // the one chosen; it has no name to offer for CODE.
  securities->Add(w.Browse("TradesOfBoard", "TRADES"), S("TBOARD"), rkImplicit, {}, table::prEQ);
  TVyxParams params;
  params.Add(S("BOARD"), V("TQBR"));
  params.Add(S("OTHER"), V("X"));
  params.Add(S("CODE"), V("SBER"));
  const rtl::Ref<table::IVyxContext> context(new controls::TVyxContext(quotes));
  // Written in lower case while the action says TRADES, so the table is found without regard to
  // case.
  table::TVyxTable trades(S("trades"));
  // The first other detail on that table in code order ("Trades") names them;
  // OTHER is no field of the quotes and is dropped.
  w.relations.MapLinkedParams(context.get(), &trades, &params);
  // The walk starts at the end: CODE is the second field of Quotes and becomes TRADECODE, OTHER is
  // skipped, and BOARD, the first field, becomes TRADEBOARD. The result therefore comes out in
  // reverse order.
  EXPECT_EQ(Dump(&params), (QStringList{"TRADECODE=SBER", "TRADEBOARD=TQBR"}));
}

// The firm filter of the main window: registered at session open through the
// bus, with firm-related windows of two kinds added as a module adds them,
// driving three windows opened and closed on the desktop.
TEST(Relations, FirmMasterDrivesThreeWindows) {
  World w;
  TMasterPeer* firm = w.relations.RegisterMaster(w.Browse("Firms", "FIRMS"), S("FIRMID"));
  controls::TVyxBrowseAction* ordersAction = w.Browse("Orders", "ORDERS");
  controls::TVyxBrowseAction* dealsAction = w.Browse("NegDeals", "NEGDEALS");
  {
    // A module's handler of irRegisterRelations.
    TRegisterRelationsBroadcast broadcast(&w.relations, true, firm);
    ASSERT_EQ(broadcast.Reason(), foundation::irRegisterRelations);
    // The true passed to the constructor comes back as Admin().
    ASSERT_TRUE(broadcast.Admin());
    const table::TVyxParamOptions options{table::poStorable, table::poFirmId};
    // A handler reaches the firm master through the broadcast and needs neither its code nor a
    // lookup in the manager.
    broadcast.FirmMaster()->Add(ordersAction, S("FIRMID"), rkImplicit, options, table::prEQ);
    broadcast.FirmMaster()->Add(dealsAction, S("CPFIRMID"), rkImplicit, options, table::prEQ);
  }
  ASSERT_EQ(firm->Count(), 2);
  // Details are kept in code order, not in the order they were added: NegDeals came second and is
  // listed first.
  EXPECT_EQ(firm->GetDetail(0)->Code(), S("NegDeals"));
  EXPECT_EQ(firm->GetDetail(1)->Code(), S("Orders"));

  FakeWindow* orders1 = w.Open(ordersAction);
  FakeWindow* orders2 = w.Open(ordersAction);
  FakeWindow* deals = w.Open(dealsAction);
  TDetailPeer* ordersPeer = firm->Find(S("ORDERS"));
  TDetailPeer* dealsPeer = firm->Find(S("negdeals"));
  EXPECT_EQ(ordersPeer->LinkCount(), 2);
  EXPECT_EQ(dealsPeer->LinkCount(), 1);

  World::Select(firm, "FIRMID", "F1");
  for (FakeWindow* window : {orders1, orders2}) {
    EXPECT_EQ(Dump(window->GetLinkParams()), QStringList{"FIRMID=F1"});
    const TVyxParam* p = window->GetLinkParams()->GetItem(0);
    // Options and relation come from the Add call, since an implicit detail creates the parameter
    // in the window and finds none there to respect.
    EXPECT_EQ(p->Options(), (table::TVyxParamOptions{table::poStorable, table::poFirmId}));
    EXPECT_EQ(p->Relation(), table::prEQ);
    EXPECT_EQ(window->fLinkUpdates, 1);
  }
  EXPECT_EQ(Dump(deals->GetLinkParams()), QStringList{"CPFIRMID=F1"});
  EXPECT_EQ(deals->fLinkUpdates, 1);
  // An implicit detail leaves the window's own parameters alone.
  EXPECT_EQ(Dump(deals->Own()), QStringList{});

  World::Select(firm, "FIRMID", "F2");
  EXPECT_EQ(Dump(orders2->GetLinkParams()), QStringList{"FIRMID=F2"});
  EXPECT_EQ(Dump(deals->GetLinkParams()), QStringList{"CPFIRMID=F2"});
  // One update for each Select; replacing F1 with F2 does not count as a removal and an addition.
  EXPECT_EQ(orders2->fLinkUpdates, 2);

  // A closed window is unlinked; a new one is served at once.
  w.Close(orders1);
  EXPECT_EQ(ordersPeer->LinkCount(), 1);
  FakeWindow* orders3 = w.Open(ordersAction);
  // The new window takes the value in force at its opening, F2, without waiting for another change
  // of the master.
  EXPECT_EQ(Dump(orders3->GetLinkParams()), QStringList{"FIRMID=F2"});
  EXPECT_EQ(ordersPeer->LinkCount(), 2);

  World::Select(firm, "FIRMID", nullptr);
  for (FakeWindow* window : {orders2, orders3, deals}) EXPECT_EQ(Dump(window->GetLinkParams()), QStringList{});

  // Session close: the links go with their peers; closing a window after that is harmless.
  w.relations.ClearRelations();
  w.Close(deals);
  EXPECT_EQ(w.relations.Count(), 0);
}

TEST(RelationsManager, LeavesTheDesktopWhenDestroyed) {
  World w;
  // The world's own relations already observe the desktop, so the counts are compared with this
  // number and not with zero.
  const int before = w.host.Desktop().ObserverCount();
  {
    // The inner scope ends the manager while the desktop lives on. An observer left behind would
    // be a dangling pointer that the next desktop event calls.
    TRelationsManager second;
    second.Attach(w.host.Desktop());
    EXPECT_EQ(w.host.Desktop().ObserverCount(), before + 1);
  }
  EXPECT_EQ(w.host.Desktop().ObserverCount(), before);
}

}  // namespace
}  // namespace windows::relations_testing
