// The found-securities window: one per market of the active board, found
// again through Singleton and made anew once closed; it belongs to no
// market, floats on top, never shows the value-set commands and takes the
// searched security into its context. And the location renderer's answers.
#include "windows/found_securities.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include "browse_test_world.h"
#include "table_actions/action_group.h"
#include "table_actions/contained_action.h"
#include "table/params.h"
#include "table/record.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "windows/browse_menus.h"

namespace found_securities_test {

using namespace windows;
using windows::browse_testing::S;
using windows::browse_testing::V;

// A context-menu action of the window's action list.
struct ListedAction : table::TContainedAction {
  // Name becomes both the object name and the visible text; the menu test reads the text back to
  // tell which commands were kept.
  ListedAction(const char* Name, QObject* Owner) : table::TContainedAction(Owner) {
    setObjectName(QString::fromLatin1(Name));
    setText(QString::fromLatin1(Name));
  }
};

// Extends the browse world with a two-row search result table, an action list of three commands
// and a browse action that ties them together. OpenFound and the menu test's plain window both
// start from that one browse action, so differences between them come from the window class.
struct FoundWorld : browse_testing::BrowseWorld {
  FoundWorld() {
    results = store->Tables()->Add(S("SYS_SEARCHRESULTS"));
    for (const char* name : {"SECBOARD", "SECCODE", "NAME", "LOCATION"})
      results->Columns()->Add(QString::fromLatin1(name), table::dtAnsiString)->SetLength(20);
    // The key needs both columns because the two rows share the code SBER and differ only in
    // board, TQBR and EQOB. With SECCODE alone they would have the same key, while a later test
    // counts on 2 grid rows.
    results->SetPrimaryKey(S("SECBOARD,SECCODE"));
    results->Insert({V("TQBR"), V("SBER"), V("Sberbank"), V("1")});
    results->Insert({V("EQOB"), V("SBER"), V("Sberbank"), V("2")});
    // The value-set commands are the main window's actions, listed with the
    // security's own commands.
    host.fActions[S("EditValueSets")] = &editSets;
    host.fActions[S("UseValueSets")] = &useSets;
    // The ordinary command sits between the two value-set commands, so the menu test covers
    // removal on both sides of it.
    for (table::TContainedAction* action : {static_cast<table::TContainedAction*>(&editSets),
                                            static_cast<table::TContainedAction*>(&orderBook),
                                            static_cast<table::TContainedAction*>(&useSets)})
      actions.Items()->Add()->SetAction(action);
    action = Browse("FoundSecurities", "SYS_SEARCHRESULTS", "Found Securities");
    action->SetActions(&actions);
    // SECCODE starts as null, so a code read back from a window's context later must have been put
    // there by UpdateContext.
    action->Params()->Add(S("SECCODE"), rtl::Variant::Null());
  }
  // The host belongs to the base and outlives this struct's members, so the entries pointing at
  // editSets and useSets must go before those actions are destroyed.
  ~FoundWorld() {
    host.fActions.erase(S("EditValueSets"));
    host.fActions.erase(S("UseValueSets"));
  }

  // Sets the market of the currently active desktop only. Singleton answers by this value, so
  // tests call it before OpenFound to choose which market's window they get.
  void SetMarket(table::TVyxMarketType Market) { host.fMarkets[host.Desktop().Active()] = Market; }

  // As the window manager opens a window of the class: the one Singleton
  // answers, else a new one bound, put on the sheet and shown.
  TfrFoundSecsBrowse* OpenFound() {
    TBaseChildClass clazz = ClassOf<TfrFoundSecsBrowse>();
    // An existing window is returned as it is, with no new context, frame or display call.
    if (TfrBaseChild* single = clazz->Singleton()) return static_cast<TfrFoundSecsBrowse*>(single);
    // The unique_ptr stays the owner until Append has returned, so an exception while binding or
    // framing still frees the window.
    std::unique_ptr<TfrBaseChild> made = clazz->Create(nullptr);
    auto* window = static_cast<TfrFoundSecsBrowse*>(made.get());
    window->SetContext(action->CreateContext());
    controls::TMDIFrame* frame = sheet->Append(window);
    made.release();  // the frame owns the window now
    frames.emplace_back(frame);
    frame->Display();
    window->Display();
    return window;
  }
  // Deferred deletions are sent explicitly because processEvents called outside a running event
  // loop does not carry them out. The rounds repeat since handling one event may post another.
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  table::TVyxTable* results = nullptr;
  // Must stay declared above the three actions: they take its address as owner, and members are
  // destroyed in reverse order, so the actions go while the group still exists.
  table::TVyxActionGroup actions;
  ListedAction editSets{"EditValueSets", &actions};
  ListedAction orderBook{"Orderbook", &actions};
  ListedAction useSets{"UseValueSets", &actions};
  controls::TVyxBrowseAction* action = nullptr;
};

TEST(FoundSecurities, OneWindowPerMarketOfTheActiveBoard) {
  FoundWorld w;
  w.SetMarket(table::mktEquities);
  // Asking for the singleton does not create a window; the slot stays empty until one is opened.
  EXPECT_EQ(TfrFoundSecsBrowse::Singleton(), nullptr);
  TfrFoundSecsBrowse* equities = w.OpenFound();
  EXPECT_EQ(equities->aMarket, table::mktEquities);
  EXPECT_EQ(w.OpenFound(), equities);
  EXPECT_EQ(TfrFoundSecsBrowse::Singleton(), equities);

  w.SetMarket(table::mktFO);
  TfrFoundSecsBrowse* derivatives = w.OpenFound();
  EXPECT_NE(derivatives, equities);
  EXPECT_EQ(derivatives->aMarket, table::mktFO);
  EXPECT_EQ(w.OpenFound(), derivatives);
  // Whatever the board, the window itself belongs to no market.
  EXPECT_EQ(derivatives->Market(), table::mktAnything);

  w.SetMarket(table::mktEquities);
  EXPECT_EQ(w.OpenFound(), equities);
  // SlotWindow takes the market as an argument, so the derivatives window is found even while
  // equities is the active market.
  EXPECT_EQ(TfrFoundSecsBrowse::SlotWindow(table::mktFO), derivatives);
  EXPECT_EQ(ClassOf<TfrFoundSecsBrowse>()->Behaviour(), TChildBehaviour{cbAlwaysOnTop});
}

TEST(FoundSecurities, ClosingClearsTheSlotAndTheNextOpeningMakesANewWindow) {
  FoundWorld w;
  w.SetMarket(table::mktCurrency);
  // QPointer turns null when its object is destroyed, so the test can check the closing without
  // touching a dead window.
  QPointer<TfrFoundSecsBrowse> first = w.OpenFound();
  w.SetMarket(table::mktEquities);
  TfrFoundSecsBrowse* other = w.OpenFound();
  // Deleting the frame takes the window it owns with it.
  delete first->Frame();
  w.Settle();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(TfrFoundSecsBrowse::SlotWindow(table::mktCurrency), nullptr);
  EXPECT_EQ(TfrFoundSecsBrowse::SlotWindow(table::mktEquities), other);
  w.SetMarket(table::mktCurrency);
  EXPECT_EQ(TfrFoundSecsBrowse::Singleton(), nullptr);
  TfrFoundSecsBrowse* again = w.OpenFound();
  EXPECT_EQ(TfrFoundSecsBrowse::SlotWindow(table::mktCurrency), again);
  EXPECT_EQ(again->Grid()->RowCount(), 2);
}

TEST(FoundSecurities, AWindowMadePastSingletonLeavesTheSlotToTheFirst) {
  FoundWorld w;
  w.SetMarket(table::mktEquities);
  TfrFoundSecsBrowse* first = w.OpenFound();
  {
    // Constructed directly, bypassing the Singleton check in OpenFound. The slot is checked while
    // the stray lives and again after it is gone, since its destructor must not clear a slot held
    // by another window.
    TfrFoundSecsBrowse stray;
    EXPECT_EQ(TfrFoundSecsBrowse::Singleton(), first);
  }
  EXPECT_EQ(TfrFoundSecsBrowse::Singleton(), first);
}

TEST(FoundSecurities, TheContextMenuNeverShowsTheValueSetCommands) {
  FoundWorld w;
  w.SetMarket(table::mktEquities);
  TfrFoundSecsBrowse* window = w.OpenFound();
  auto shown = [window] {
    QStringList names;
    for (QAction* item : window->ContentMenu()->actions()) {
      // Stops at the window's own first context item, so only entries from the action list are
      // collected: three are listed, and one name is expected.
      if (item == window->Menus()->FirstCtxMenuItem()) break;
      names << item->text();
    }
    return names;
  };
  EXPECT_EQ(shown(), QStringList{"Orderbook"});
  EXPECT_EQ(window->Menus()->ItemOf(&w.editSets), nullptr);
  // Every rebuild takes them out again, and a rebuild of other parts keeps the rest.
  window->UpdatePopup(TPopupParts{ppActions});
  EXPECT_EQ(shown(), QStringList{"Orderbook"});
  window->UpdatePopup(TPopupParts{ppTemplates, ppFilters});
  EXPECT_EQ(shown(), QStringList{"Orderbook"});
  // A plain table window over the same list shows them.
  TfrBaseBrowse* plain = w.Open(w.action);
  // Without this contrast the checks above would also pass if the commands never reached any menu.
  EXPECT_NE(plain->Menus()->ItemOf(&w.editSets), nullptr);
  EXPECT_NE(plain->Menus()->ItemOf(&w.useSets), nullptr);
}

TEST(FoundSecurities, UpdateContextPutsTheSecurityIntoTheContext) {
  FoundWorld w;
  w.SetMarket(table::mktEquities);
  TfrFoundSecsBrowse* window = w.OpenFound();
  window->UpdateContext(V("SBER"));
  EXPECT_EQ(window->GetContext()->GetParams()->GetValue(S("SECCODE")).ToString(), S("SBER"));
  // The second call shows that an existing value is replaced: SBER gives way to GAZP under the
  // same parameter.
  window->UpdateContext(V("GAZP"));
  EXPECT_EQ(window->GetContext()->GetParams()->GetValue(S("SECCODE")).ToString(), S("GAZP"));
}

TEST(FoundSecurities, TheLocationRendererDrawsNothingAndAnswersWhetherTheTableHasLocation) {
  FoundWorld w;
  RegisterFoundSecuritiesRenderers();
  for (const char* name : {"OztLocation", "SearchRowLocation"}) {
    // The reference is held for the whole pass, since renderer is only a raw pointer into the same
    // object.
    rtl::Ref<rtl::IInterface> found = marketdata::FindRenderer(QString::fromLatin1(name));
    auto* renderer = dynamic_cast<foundation::IVyxRender*>(found.get());
    ASSERT_NE(renderer, nullptr) << name;
    EXPECT_NE(dynamic_cast<TOztLocationRenderer*>(renderer), nullptr) << name;
    // The width is set outright, neither a minimum nor a maximum: 0 and 12 grow to 40, and 400
    // shrinks to it.
    for (int start : {0, 12, 400}) {
      int width = start;
      renderer->AdjustWidth(width);
      EXPECT_EQ(width, 40) << name;
    }
    QImage image(60, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Taken before painting starts; QImage copies on write, so later drawing on image would leave
    // this copy unchanged.
    const QImage before = image;
    QPainter canvas(&image);
    QRect bounds(0, 0, 60, 20);
    table::TVyxRecord* found_row = w.results->DefaultView()->Records()->GetItem(0);
    EXPECT_TRUE(renderer->DrawCell(&canvas, w.results->Columns()->Find(S("LOCATION")), found_row, bounds)) << name;
    table::TVyxRecord* order = w.orders->DefaultView()->Records()->GetItem(0);
    // Same renderer and bounds, but a row of the orders table: the answer turns false, so it
    // depends on the table passed in.
    EXPECT_FALSE(renderer->DrawCell(&canvas, w.orders->Columns()->Find(S("SECCODE")), order, bounds)) << name;
    // Painting is finished before the pixels are compared, so the comparison covers both DrawCell
    // calls.
    canvas.end();
    EXPECT_EQ(image, before) << name;
  }
}

}  // namespace found_securities_test
