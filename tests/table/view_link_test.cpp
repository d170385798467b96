/*
 * Checks how links attach to and detach from a view, what they are told meanwhile, and how an
 * accept component filters the rows of a table. Recorders turn events into text lines, so order
 * and content are compared together. The view's count of ctAlways links has to follow attaching,
 * detaching, a changed call time and the link's destruction. The accept tests let odd IDs through
 * and compare the views while the component is registered and after it is gone.
 */
#include "table/view_link.h"

#include "table/error.h"
#include "view_test_helpers.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace table;

namespace {

using namespace viewtest;
using Lines = std::vector<std::string>;

// Records what a handler link forwards: the sender's name, the reason and how
// many ctAlways links the view counted at that moment.
struct Listener {
  Lines lines;
  void Handle(TVyxView* Sender, PVyxEvent Event) {
    // Sender is null when the link is being detached, hence the line "none source -".
    lines.push_back((Sender ? Sender->Name().toStdString() : std::string("none")) + " " + ReasonText(Event->Reason) +
                    " " + (Sender ? std::to_string(Sender->AlwaysCount()) : std::string("-")));
  }
};

// The caller owns the result. The handler keeps the address of L, so the listener must outlive it;
// the tests declare the listener first for that reason.
TVyxViewHandler* NewHandler(Listener& L, TVyxCallTime Call = ctNormal) {
  auto* handler = new TVyxViewHandler;
  handler->SetCall(Call);
  handler->SetOnHandle(TVyxViewEvent(&L, &Listener::Handle));
  return handler;
}

TEST(ViewLink, AttachingTellsTheLinkBeforeItJoinsAndOnlyOnce) {
  TablePtr table = MakeTable();
  ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
  Listener listener;
  std::unique_ptr<TVyxViewHandler> handler(NewHandler(listener, ctAlways));
  handler->SetView(view.get());
  // Attaching to the same view again must do nothing: a second line or a count of 2 would show a
  // double registration.
  handler->SetView(view.get());
  // Told while not yet counted among the view's links.
  EXPECT_EQ(listener.lines, (Lines{"VW_T source 0"}));
  EXPECT_EQ(view->AlwaysCount(), 1);
  Add(table.get(), 1, 1.0);
  EXPECT_EQ(listener.lines.back(), "VW_T insert 1");
  // The link hears of its own detaching, with no sender, and the view gives back its count.
  handler->SetView(nullptr);
  EXPECT_EQ(listener.lines.back(), "none source -");
  EXPECT_EQ(view->AlwaysCount(), 0);
}

TEST(ViewLink, CallTimeChangesTheViewsCountOnlyWhileAttached) {
  TablePtr table = MakeTable();
  ViewPtr view(table->Select(QString(), QString()));
  Listener listener;
  std::unique_ptr<TVyxViewHandler> handler(NewHandler(listener));
  // Not attached yet, so the view knows nothing of this link and its count stays 0. Attaching then
  // brings the call time along.
  handler->SetCall(ctAlways);
  EXPECT_EQ(view->AlwaysCount(), 0);
  handler->SetView(view.get());
  EXPECT_EQ(view->AlwaysCount(), 1);
  handler->SetCall(ctNormal);
  // Repeated on purpose: a second decrease for the same setting would take the count below 0.
  handler->SetCall(ctNormal);
  EXPECT_EQ(view->AlwaysCount(), 0);
  handler->SetCall(ctAlways);
  // Destroying an attached handler must detach it as SetView(nullptr) does, or the view would keep
  // a dead link and a count of 1.
  handler.reset();
  EXPECT_EQ(view->AlwaysCount(), 0);
  EXPECT_EQ(listener.lines.back(), "none source -");
}

TEST(ViewLink, FreeingTheViewDetachesTheLastAttachedFirst) {
  TablePtr table = MakeTable();
  ViewPtr view(table->Select(QString(), QString()));
  Listener first, second;
  std::unique_ptr<TVyxViewHandler> a(NewHandler(first)), b(NewHandler(second));
  Lines order;
  struct Order {
    // Both recorders write into one shared list, which is what makes the order between the two
    // links visible.
    Lines* order;
    const char* name;
    void Handle(TVyxView*, PVyxEvent) { order->push_back(name); }
  } orderA{&order, "a"}, orderB{&order, "b"};
  a->SetOnHandle(TVyxViewEvent(&orderA, &Order::Handle));
  b->SetOnHandle(TVyxViewEvent(&orderB, &Order::Handle));
  a->SetView(view.get());
  b->SetView(view.get());
  // Drops the lines written while attaching, so that only the detaching order is left.
  order.clear();
  // The view goes first while both handlers live on, so it has to clear their View pointers
  // itself.
  view.reset();
  EXPECT_EQ(order, (Lines{"b", "a"}));
  EXPECT_EQ(a->View(), nullptr);
  EXPECT_EQ(b->View(), nullptr);
}

TEST(ViewLink, AHandlerThatRaisesOnAttachIsAttachedAllTheSame) {
  TablePtr table = MakeTable();
  ViewPtr view(table->Select(QString(), QString()));
  EventLog log;
  // Raised from inside the notice sent while attaching. The error reaches the caller of SetView,
  // yet the link must end up joined to the view.
  log.Also = [](PVyxEvent) { throw EVyxError("busy"); };
  EXPECT_THROW(log.SetView(view.get()), EVyxError);
  EXPECT_EQ(log.View(), view.get());
  // Turned off before the insert, which would otherwise raise as well.
  log.Also = nullptr;
  log.Lines.clear();
  Add(table.get(), 1, 1.0);
  EXPECT_EQ(log.Take(), (Lines{"insert -1 0"}));
}

// ---- accept components ------------------------------------------------------------------

struct OddOnly {
  // The remainder is 1 for odd positive IDs, the only kind used here; in C++ a negative odd number
  // leaves -1 and would be refused.
  void Accept(TVyxView*, TVyxRecord* Row, bool& Accept) { Accept = IdOf(Row) % 2 == 1; }
};

TEST(ViewLink, AcceptComponentIsRegisteredExactlyWhileEnabledWithATable) {
  TablePtr table = MakeTable();
  table->SetPrimaryKey(QStringLiteral("ID"));
  // Price equals ID, so "Price desc" lists 4, 3, 2, 1 and the filter leaves 3, 1.
  for (int i = 1; i <= 4; ++i) Add(table.get(), i, 1.0 * i);
  ViewPtr view(table->Select(QStringLiteral("Price desc"), QString()));
  OddOnly odd;
  auto accept = std::make_unique<TVyxAccept>();
  accept->SetOnAccept(TVyxAcceptRecordEvent(&odd, &OddOnly::Accept));

  // Enabled without a table there is nowhere to register, so the table has no filter list until
  // SetTable.
  accept->SetEnabled(true);
  EXPECT_EQ(table->Filters(), nullptr);
  accept->SetTable(table.get());
  ASSERT_NE(table->Filters(), nullptr);
  EXPECT_EQ(Ids(view.get()), (std::vector<int>{3, 1}));
  // The primary view takes every row; the default view applies the filter.
  EXPECT_EQ(table->PrimaryView()->Records()->Count(), 4);
  EXPECT_EQ(Ids(table->DefaultView()), (std::vector<int>{1, 3}));

  // Removing the last filter drops the list itself, brings the hidden rows back, and makes the
  // default view the primary view again.
  accept->SetEnabled(false);
  EXPECT_EQ(table->Filters(), nullptr);
  EXPECT_EQ(Ids(view.get()), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(table->DefaultView(), table->PrimaryView());

  accept->SetEnabled(true);
  EXPECT_EQ(Ids(view.get()), (std::vector<int>{3, 1}));
  // Destroyed while still enabled, so the destructor has to unregister it and let the views take
  // all rows again.
  accept.reset();
  EXPECT_EQ(table->Filters(), nullptr);
  EXPECT_EQ(Ids(view.get()), (std::vector<int>{4, 3, 2, 1}));
}

TEST(ViewLink, AcceptAnswersFromEnabledTableAndHandler) {
  TablePtr table = MakeTable();
  TVyxRecord* odd = Add(table.get(), 1, 1.0);
  TVyxRecord* even = Add(table.get(), 2, 2.0);
  TVyxAccept accept;
  // Disabled, it refuses the row, and enabling alone is not enough while no table is set.
  EXPECT_FALSE(accept.Accept(nullptr, odd));
  accept.SetEnabled(true);
  EXPECT_FALSE(accept.Accept(nullptr, odd));
  accept.SetTable(table.get());
  // With no handler assigned every row is accepted, so the even one passes here and is refused
  // once the handler is in place.
  EXPECT_TRUE(accept.Accept(nullptr, even));
  OddOnly handler;
  accept.SetOnAccept(TVyxAcceptRecordEvent(&handler, &OddOnly::Accept));
  EXPECT_TRUE(accept.Accept(nullptr, odd));
  EXPECT_FALSE(accept.Accept(nullptr, even));
  // Unregisters while the handler still exists; declared after accept, it would be destroyed
  // before it.
  accept.SetTable(nullptr);
}

TEST(ViewLink, PrimaryViewIsNotRebuiltFromAFilteredDefaultView) {
  TablePtr table = MakeTable();
  table->SetPrimaryKey(QStringLiteral("ID"));
  for (int i = 1; i <= 4; ++i) Add(table.get(), i, 1.0 * i);
  OddOnly odd;
  TVyxAccept accept;
  accept.SetOnAccept(TVyxAcceptRecordEvent(&odd, &OddOnly::Accept));
  accept.SetEnabled(true);
  accept.SetTable(table.get());
  // The default view now holds only IDs 1 and 3, so it must not serve as the source of the primary
  // view.
  ASSERT_EQ(table->DefaultView()->Records()->Count(), 2);
  // Rebuilding from the default view would shrink the primary view to 1 and 3, and a second row
  // with ID 2 would then slip past the key check.
  table->PrimaryView()->Refresh();
  EXPECT_EQ(Ids(table->PrimaryView()), (std::vector<int>{1, 2, 3, 4}));
  // And the key check still sees every row.
  EXPECT_THROW(Add(table.get(), 2, 9.0), EVyxError);
  accept.SetTable(nullptr);
}

}  // namespace
